/*
 * Every replaced operator new form goes through allocate(), which decides from the calling
 * thread's switches whether to refuse or to pass the request to malloc. The throwing forms turn
 * its null into std::bad_alloc, and the nothrow forms return it as it is. The switches are
 * thread-local, so a test limits and counts only its own thread.
 */
#include "tests/support/AllocationWatch.h"

#include <cstdlib>
#include <new>

namespace test {

thread_local int AllocationWatch::count = 0;
thread_local bool AllocationWatch::counting = false;
thread_local bool AllocationWatch::failing = false;
thread_local int AllocationWatch::grants = -1;
thread_local int AllocationWatch::refusals = -1;
thread_local int AllocationWatch::refused = 0;

#ifndef TEST_ALLOCATIONS_UNWATCHED
namespace {

void* allocate(std::size_t size) noexcept {
    // This test comes first, so refusals made here use up neither grants nor refusals.
    if (AllocationWatch::failing) {
        ++AllocationWatch::refused;
        return nullptr;
    }
    // With grants 1 and refusals 2, the first allocation passes, the next two are refused, and the
    // fourth lifts the limit and passes.
    if (AllocationWatch::grants == 0) {
        if (AllocationWatch::refusals == 0) {
            AllocationWatch::grants = -1;  // the memory is back
        } else {
            if (AllocationWatch::refusals > 0) --AllocationWatch::refusals;
            ++AllocationWatch::refused;
            return nullptr;
        }
    }
    if (AllocationWatch::grants > 0) --AllocationWatch::grants;
    if (AllocationWatch::counting) ++AllocationWatch::count;
    // malloc(0) may return null, which callers would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* memory = allocate(size)) return memory;
    throw std::bad_alloc();
}

} // namespace
#endif
} // namespace test

// Every plain form is replaced, so that what one form allocates another frees.
#ifndef TEST_ALLOCATIONS_UNWATCHED
void* operator new(std::size_t size) { return test::allocateOrThrow(size); }
void* operator new[](std::size_t size) { return test::allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return test::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return test::allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#endif
