// Compiles each input as a script and runs it with the standard libraries.
// Output is discarded; the run stops after a fixed number of debug-hook events
// so that endless loops end instead of stalling the fuzzer, and the memory a
// script asks for (arrays, strings, blobs) is held to a budget, so that time
// goes into the language rather than into huge allocations.
#include <cstddef>
#include <cstdint>

#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::uint64_t kEventBudget = 200000;
constexpr SQUnsignedInteger kLargestAllocation = 16u << 20;
constexpr SQUnsignedInteger kAllocationBudget = 256u << 20;

struct Budget {
    std::uint64_t events = 0;
    SQUnsignedInteger allocated = 0;
};

void discard(HSQUIRRELVM, const SQChar*, ...) {}

void countEvents(HSQUIRRELVM v, SQInteger, const SQChar*, SQInteger, const SQChar*) {
    auto* budget = static_cast<Budget*>(sq_getsharedforeignptr(v));
    // Past the budget every event raises again, so a script that catches the
    // error inside its own endless loop still ends.
    if (budget && ++budget->events >= kEventBudget) sq_throwerror(v, "fuzz budget exhausted");
}

// Every request counts against the run's total, whether or not it is freed
// again later: that bounds both the peak and the time spent copying.
SQBool withinBudget(HSQUIRRELVM v, SQUnsignedInteger size) {
    auto* budget = static_cast<Budget*>(sq_getsharedforeignptr(v));
    if (!budget) return SQTrue;
    if (size > kLargestAllocation || size > kAllocationBudget - budget->allocated) return SQFalse;
    budget->allocated += size;
    return SQTrue;
}

}  // namespace

// Returns -1 for inputs refused before compiling (over the size limit).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 0;
    Budget budget;
    sq_setsharedforeignptr(v, &budget);
    sq_setprintfunc(v, discard, discard);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_register_bloblib(v);
    sq_pop(v, 1);
    sqstd_seterrorhandlers(v);
    sq_enabledebuginfo(v, SQTrue);
    sq_setnativedebughook(v, countEvents);
    sq_setallocationhook(v, withinBudget);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const SQChar*>(data), static_cast<SQInteger>(size),
                                      "fuzz", SQTrue))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQTrue);
        sq_pop(v, 1);
    }
    sq_collectgarbage(v);
    sq_close(v);
    return 0;
}
