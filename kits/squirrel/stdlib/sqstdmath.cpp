/*
 * Adds numeric functions and the constants RAND_MAX and PI to the table or class on top of the
 * Squirrel stack. Wrappers read their arguments from index 2 up, since index 1 holds `this`, and
 * push one result. The random functions also find a generator state in a userdata bound to their
 * closures, so registration must build that userdata before the closures.
 */
#include "sqstdmath.h"

#include <cmath>
#include <cstdint>

#include "Registration.h"

namespace {

// Largest value rand can return, 2^31 - 1; it must stay in step with the shift in math_rand.
constexpr SQInteger kRandMax = 2147483647;

// Each machine gets its own generator, held as a free variable of rand and
// srand, so runs are reproducible after srand and machines do not disturb
// each other.
struct RandomState {
    std::uint64_t state;
};

// Steps the state by an odd constant, so it passes through all 2^64 values before repeating and
// any seed works, 0 included.
std::uint64_t nextRandom(RandomState& r) {
    // splitmix64: cheap, well mixed and identical on every platform.
    std::uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Free variables of a native closure are pushed after its arguments, so the state is on top only
// until the caller pushes something; call this first.
RandomState* randomState(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getuserdata(v, sq_gettop(v), &p, nullptr))) return nullptr;
    return static_cast<RandomState*>(p);
}

// Integers are converted to float; f stays 0 if the value cannot be read, which the "n" masks
// below rule out.
SQFloat argFloat(HSQUIRRELVM v, SQInteger idx) {
    SQFloat f = 0;
    sq_getfloat(v, idx, &f);
    return f;
}

// Input outside a function's domain raises no script error: sqrt(-1) pushes NaN.
#define SQSTD_MATH_UNARY(name)                                       \
    SQInteger math_##name(HSQUIRRELVM v) {                           \
        sq_pushfloat(v, static_cast<SQFloat>(std::name(argFloat(v, 2)))); \
        return 1;                                                    \
    }

SQSTD_MATH_UNARY(sqrt)
SQSTD_MATH_UNARY(fabs)
SQSTD_MATH_UNARY(sin)
SQSTD_MATH_UNARY(cos)
SQSTD_MATH_UNARY(asin)
SQSTD_MATH_UNARY(acos)
SQSTD_MATH_UNARY(log)
SQSTD_MATH_UNARY(log10)
SQSTD_MATH_UNARY(tan)
SQSTD_MATH_UNARY(atan)
SQSTD_MATH_UNARY(floor)
SQSTD_MATH_UNARY(ceil)
SQSTD_MATH_UNARY(exp)
#undef SQSTD_MATH_UNARY

SQInteger math_atan2(HSQUIRRELVM v) {
    sq_pushfloat(v, static_cast<SQFloat>(std::atan2(argFloat(v, 2), argFloat(v, 3))));
    return 1;
}

SQInteger math_pow(HSQUIRRELVM v) {
    sq_pushfloat(v, static_cast<SQFloat>(std::pow(argFloat(v, 2), argFloat(v, 3))));
    return 1;
}

// Works on integers, so a float loses its fraction first: abs(-2.7) gives 2. Use fabs to keep it.
SQInteger math_abs(HSQUIRRELVM v) {
    SQInteger n = 0;
    sq_getinteger(v, 2, &n);
    // The most negative integer has no positive counterpart; it stays as is
    // rather than overflowing.
    sq_pushinteger(v, n < 0 && n != INT64_MIN ? -n : n);
    return 1;
}

SQInteger math_srand(HSQUIRRELVM v) {
    RandomState* r = randomState(v);
    if (!r) return sq_throwerror(v, "random state missing");
    SQInteger seed = 0;
    sq_getinteger(v, 2, &seed);
    r->state = static_cast<std::uint64_t>(seed);
    return 0;
}

SQInteger math_rand(HSQUIRRELVM v) {
    RandomState* r = randomState(v);
    if (!r) return sq_throwerror(v, "random state missing");
    // Dropping 33 of 64 bits leaves the top 31, so results run from 0 to RAND_MAX inclusive and
    // are never negative.
    sq_pushinteger(v, static_cast<SQInteger>(nextRandom(*r) >> 33));
    return 1;
}

// Parameter counts include `this`: 2 with ".n" means anything as `this`, then one number. The null
// entry ends the list.
const SQRegFunction kMathFunctions[] = {
    {"sqrt", math_sqrt, 2, ".n"},   {"sin", math_sin, 2, ".n"},     {"cos", math_cos, 2, ".n"},
    {"asin", math_asin, 2, ".n"},   {"acos", math_acos, 2, ".n"},   {"log", math_log, 2, ".n"},
    {"log10", math_log10, 2, ".n"}, {"tan", math_tan, 2, ".n"},     {"atan", math_atan, 2, ".n"},
    {"atan2", math_atan2, 3, ".nn"}, {"pow", math_pow, 3, ".nn"},   {"floor", math_floor, 2, ".n"},
    {"ceil", math_ceil, 2, ".n"},   {"exp", math_exp, 2, ".n"},     {"fabs", math_fabs, 2, ".n"},
    {"abs", math_abs, 2, ".n"},     {nullptr, nullptr, 0, nullptr},
};

// Expects the target table at -2 and the userdata at -1, and leaves them so. With name and closure
// pushed on top, the table is at -4 when the slot is made.
void registerRandom(HSQUIRRELVM v, const char* name, SQFUNCTION f, SQInteger nparams, const char* mask) {
    sq_pushstring(v, name, -1);
    sq_push(v, -2);  // the shared state userdata becomes the free variable
    sq_newclosure(v, f, 1);
    sq_setparamscheck(v, nparams, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -4, SQFalse);
}

}  // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    if (sq_gettype(v, -1) != OT_TABLE && sq_gettype(v, -1) != OT_CLASS) return SQ_ERROR;
    sqstd::registerFunctions(v, kMathFunctions);

    auto* state = static_cast<RandomState*>(sq_newuserdata(v, sizeof(RandomState)));
    if (!state) return SQ_ERROR;
    // The userdata memory starts without a set value; a fixed 1 gives every machine the same
    // sequence until srand is called.
    state->state = 1;
    registerRandom(v, "srand", math_srand, 2, ".n");
    registerRandom(v, "rand", math_rand, 1, nullptr);
    // Drops the userdata from the stack, bringing the table back to the top for the constants; the
    // two closures keep the state alive.
    sq_pop(v, 1);

    sq_pushstring(v, "RAND_MAX", -1);
    sq_pushinteger(v, kRandMax);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "PI", -1);
    sq_pushfloat(v, static_cast<SQFloat>(3.14159265358979323846));
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}
