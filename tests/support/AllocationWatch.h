// This thread's allocations through the global allocation operators, which
// AllocationWatch.cpp replaces in the test programs that link it: counted
// while `counting` is on, refused while `failing` is on (std::bad_alloc, or
// null from the nothrow forms), as memory running out would refuse them.
// While `grants` is 0 or more, that many more are granted and every one
// after them is refused, as when memory runs out part way through a piece
// of work (-1, the default: no such limit). With `refusals` 0 or more, only
// that many are refused once the grants have run out, and every one after
// them is granted again, as when memory runs out for a moment (-1, the
// default: refused for good). `refused` counts the allocations refused,
// whichever way.
// Replacing the operators is how a test sees every allocation, from any
// library. ThreadSanitizer's run-time owns them: there nothing is watched
// (kAllocationsWatched is false) and a test that needs the watch is skipped.
#pragma once

namespace test {

struct AllocationWatch {
    static thread_local int count;
    static thread_local bool counting;
    static thread_local bool failing;
    static thread_local int grants;
    static thread_local int refusals;
    static thread_local int refused;
};

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TEST_ALLOCATIONS_UNWATCHED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TEST_ALLOCATIONS_UNWATCHED 1
#endif

#ifdef TEST_ALLOCATIONS_UNWATCHED
inline constexpr bool kAllocationsWatched = false;
#else
inline constexpr bool kAllocationsWatched = true;
#endif

// Runs the work with memory running out after `granted` of its allocations,
// for good or for `refusals` of them; whether an exception left the work.
template <class Work>
bool escapesWhenMemoryRunsOut(int granted, Work&& work, int refusals = -1) {
    bool escaped = false;
    AllocationWatch::grants = granted;
    AllocationWatch::refusals = refusals;
    try {
        work();
    } catch (...) {
        escaped = true;
    }
    AllocationWatch::grants = -1;
    AllocationWatch::refusals = -1;
    return escaped;
}

} // namespace test
