/*
 * Converts stack values to C++ integers, floats and strings. The number readers accept integers,
 * floats and bools; for other types ConversionOptions::NonNumberAsZero decides between 0 and an
 * ArgError. ReadString takes strings as they are and has the machine convert the rest.
 */
#include "sqrat/Var.h"

namespace Sqrat::detail {

namespace {
// Being noreturn lets the default branches below end without a return value.
[[noreturn]] void wrongType(HSQUIRRELVM vm, SQInteger idx, const char* expected) {
    throw ArgError(idx, std::string("expected ") + expected + ", got " + TypeName(vm, idx));
}
}  // namespace

SQInteger ReadInteger(HSQUIRRELVM vm, SQInteger idx) {
    switch (sq_gettype(vm, idx)) {
        case OT_INTEGER: {
            SQInteger i = 0;
            sq_getinteger(vm, idx, &i);
            return i;
        }
        case OT_FLOAT: {
            SQFloat f = 0;
            sq_getfloat(vm, idx, &f);
            // Out-of-range floats would be undefined behaviour to convert.
            if (!(f > -9.2e18f && f < 9.2e18f)) return 0;
            // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. NaN fails both
            // comparisons above and has already given 0.
            return static_cast<SQInteger>(f);
        }
        case OT_BOOL: {
            SQBool b = SQFalse;
            sq_getbool(vm, idx, &b);
            return b ? 1 : 0;
        }
        default:
            if (ConversionOptions::NonNumberAsZero()) return 0;
            wrongType(vm, idx, "integer");
    }
}

SQFloat ReadFloat(HSQUIRRELVM vm, SQInteger idx) {
    switch (sq_gettype(vm, idx)) {
        case OT_FLOAT: {
            SQFloat f = 0;
            sq_getfloat(vm, idx, &f);
            return f;
        }
        case OT_INTEGER: {
            SQInteger i = 0;
            sq_getinteger(vm, idx, &i);
            // A 32-bit float holds whole numbers exactly only up to 16777216; 16777217 comes out
            // as 16777216.
            return static_cast<SQFloat>(i);
        }
        case OT_BOOL: {
            SQBool b = SQFalse;
            sq_getbool(vm, idx, &b);
            return b ? 1.0f : 0.0f;
        }
        default:
            if (ConversionOptions::NonNumberAsZero()) return 0;
            wrongType(vm, idx, "float");
    }
}

std::string ReadString(HSQUIRRELVM vm, SQInteger idx) {
    // An absolute index still names the argument after sq_tostring pushes its result, when -1
    // would mean the new text.
    idx = AbsIndex(vm, idx);
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (sq_gettype(vm, idx) == OT_STRING) {
        sq_getstringandsize(vm, idx, &text, &size);
        // Passing the size keeps zero bytes inside the string, which a plain C string copy would
        // cut at.
        return std::string(text ? text : "", text ? static_cast<size_t>(size) : 0);
    }
    StackGuard guard(vm);
    if (SQ_FAILED(sq_tostring(vm, idx)) || SQ_FAILED(sq_getstringandsize(vm, -1, &text, &size)) || !text) {
        throw ArgError(idx, "cannot convert " + TypeName(vm, idx) + " to a string");
    }
    return std::string(text, static_cast<size_t>(size));
}

}  // namespace Sqrat::detail
