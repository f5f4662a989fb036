#pragma once
// A machine with the math, string and blob libraries and the aux error
// handlers, whose print and error output are captured for the assertions.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace sqtest {

struct Captured {
    std::string out;
    std::string err;
};

inline void appendFormatted(std::string& to, const SQChar* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return;
    std::string buf(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    buf.resize(static_cast<std::size_t>(n));
    to += buf;
}

inline void captureOut(HSQUIRRELVM v, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatted(static_cast<Captured*>(sq_getforeignptr(v))->out, fmt, args);
    va_end(args);
}

inline void captureErr(HSQUIRRELVM v, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatted(static_cast<Captured*>(sq_getforeignptr(v))->err, fmt, args);
    va_end(args);
}

class Machine {
public:
    Machine() : v(sq_open(1024)) {
        sq_setforeignptr(v, &captured);
        sq_setprintfunc(v, captureOut, captureErr);
        sq_pushroottable(v);
        registered = SQ_SUCCEEDED(sqstd_register_mathlib(v)) && SQ_SUCCEEDED(sqstd_register_stringlib(v)) &&
                     SQ_SUCCEEDED(sqstd_register_bloblib(v));
        sq_pop(v, 1);
        sqstd_seterrorhandlers(v);
    }
    ~Machine() { sq_close(v); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Compiles and runs `source` with the root table as this; false on a
    // compile or runtime error.
    bool run(const std::string& source, const char* name = "test.nut") {
        SQInteger top = sq_gettop(v);
        if (SQ_FAILED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), name, SQTrue)))
            return false;
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
        sq_settop(v, top);
        return ok;
    }

    HSQUIRRELVM v;
    Captured captured;
    bool registered = false;
};

}  // namespace sqtest
