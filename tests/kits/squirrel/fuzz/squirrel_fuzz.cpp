// Compiles each input as a script and runs it with the standard libraries.
// Output is discarded; the run stops after a fixed number of debug-hook events
// so that endless loops end instead of stalling the fuzzer, and the memory a
// script asks for (arrays, strings, blobs) is held to a budget, so that time
// goes into the language rather than into huge allocations. Regular
// expressions do their work inside one native call, out of the hook's sight:
// their backtracking steps are held to a budget of their own across all
// calls, so a loop of pathological searches ends as quickly as a plain loop.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kits/squirrel/stdlib/Regex.h"
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::uint64_t kEventBudget = 200000;
constexpr SQUnsignedInteger kLargestAllocation = 16u << 20;
constexpr SQUnsignedInteger kAllocationBudget = 256u << 20;
// About a tenth of a second of backtracking in the sanitizer build.
constexpr std::uint64_t kRegexStepBudget = 1'000'000;

struct Budget {
    std::uint64_t events = 0;
    SQUnsignedInteger allocated = 0;
    std::uint64_t regexSteps = 0;
    SQUserPointer regexTag = nullptr;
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

// Stands in for a method of the regexp class (kept as this closure's free
// variable, the last stack slot): runs it with what is left of the step
// budget as its limit, then charges the steps it took.
SQInteger chargedRegexCall(HSQUIRRELVM v) {
    auto* budget = static_cast<Budget*>(sq_getsharedforeignptr(v));
    const SQInteger top = sq_gettop(v);
    SQUserPointer up = nullptr;
    sqstd::Regex* regex = nullptr;
    if (SQ_SUCCEEDED(sq_getinstanceup(v, 1, &up, budget->regexTag)) && up) regex = static_cast<sqstd::Regex*>(up);
    if (regex) {
        if (budget->regexSteps >= kRegexStepBudget) return sq_throwerror(v, "fuzz budget exhausted");
        regex->setStepLimit(kRegexStepBudget - budget->regexSteps);
    }
    for (SQInteger i = 0; i < top; i++) sq_push(v, i == 0 ? top : i);
    const SQRESULT called = sq_call(v, top - 1, SQTrue, SQFalse);
    if (regex) budget->regexSteps += std::min(regex->stepsTaken(), kRegexStepBudget - budget->regexSteps);
    return SQ_SUCCEEDED(called) ? 1 : SQ_ERROR;
}

void chargeRegexSteps(HSQUIRRELVM v, Budget& budget) {
    sq_pushroottable(v);
    sq_pushstring(v, "regexp", -1);
    if (SQ_SUCCEEDED(sq_rawget(v, -2)) && SQ_SUCCEEDED(sq_gettypetag(v, -1, &budget.regexTag))) {
        for (const char* method : {"search", "match", "capture"}) {
            sq_pushstring(v, method, -1);
            sq_pushstring(v, method, -1);
            if (SQ_FAILED(sq_rawget(v, -3))) __builtin_trap();
            sq_newclosure(v, chargedRegexCall, 1);
            if (SQ_FAILED(sq_rawset(v, -3))) __builtin_trap();
        }
    } else {
        __builtin_trap();  // the string library no longer has the class this target guards
    }
    sq_settop(v, 0);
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
    chargeRegexSteps(v, budget);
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
