#include "sqcstack.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// A quarter of the stack is kept, within these bounds: enough for a host
// function and an error report even in a sanitizer's frames, without
// taking much from the scripts on the 8 MiB a thread has by default.
constexpr std::size_t kMinReserve = std::size_t(64) << 10;
constexpr std::size_t kMaxReserve = std::size_t(2) << 20;

// Per thread and plain values only: a machine may still run from a
// destructor at thread exit, after thread-local objects are gone.
struct Bounds {
    std::uintptr_t base;  // the lowest address of the stack
    std::uintptr_t top;   // one past the highest
    std::uintptr_t low;   // below it, only the reserve is left
    std::uintptr_t lowWithHeadroom;
    int headroom;
    bool probed;
};
thread_local Bounds t_stack;

void probe(Bounds &b) {
    b.probed = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void *addr = nullptr;
    std::size_t size = 0;
    const int got = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    if (got != 0 || addr == nullptr || size == 0) return;
    const std::size_t reserve = std::min(std::clamp(size / 4, kMinReserve, kMaxReserve), size / 2);
    b.base = reinterpret_cast<std::uintptr_t>(addr);
    b.top = b.base + size;
    b.low = b.base + reserve;
    b.lowWithHeadroom = b.base + reserve / 2;
}

}  // namespace

bool SQCStack::Low() {
    Bounds &b = t_stack;
    if (!b.probed) probe(b);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // Off the thread's own stack (or on one that could not be told) the
    // stack cannot be measured; the recursions' level counts still hold.
    if (here < b.base || here >= b.top) return false;
    return here < (b.headroom > 0 ? b.lowWithHeadroom : b.low);
}

SQCStack::Headroom::Headroom() { t_stack.headroom++; }

SQCStack::Headroom::~Headroom() { t_stack.headroom--; }
