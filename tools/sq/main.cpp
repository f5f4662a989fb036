// sq: runs one Squirrel script with the math, string, blob and system
// libraries (clock, time, date, getenv, remove, rename, system), as the
// language's own command-line interpreter does, so scripts that time
// themselves with clock() run unchanged.
//   sq script.nut [args...]    the extra arguments reach the script as vargv
// print() goes to standard output as it is; errors and the call stack go to
// standard error, and a compile error of the script is also printed to standard
// output as "Error [message]"; the exit status is non-zero after a compile or
// runtime error.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"

namespace {

void printToStdout(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stdout, fmt, args);
    va_end(args);
}

void printToStderr(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

bool registerLibraries(HSQUIRRELVM v) {
    sq_pushroottable(v);
    bool ok = SQ_SUCCEEDED(sqstd_register_mathlib(v)) && SQ_SUCCEEDED(sqstd_register_stringlib(v)) &&
              SQ_SUCCEEDED(sqstd_register_bloblib(v)) && SQ_SUCCEEDED(sqstd_register_systemlib(v));
    sq_pop(v, 1);
    return ok;
}

int run(HSQUIRRELVM v, const char* path, int argc, char** argv) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sq: cannot open '%s'\n", path);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), path, SQTrue))) {
        // the compile error of the main script also goes to standard output,
        // as "Error [message]"
        const SQChar* message = "unknown error";
        sq_getlasterror(v);
        if (sq_gettype(v, -1) == OT_STRING) sq_getstring(v, -1, &message);
        std::printf("Error [%s]\n", message);
        sq_pop(v, 1);
        std::fflush(stdout);
        return 1;
    }
    sq_pushroottable(v);
    for (int i = 0; i < argc; ++i) sq_pushstring(v, argv[i], -1);
    SQRESULT r = sq_call(v, argc + 1, SQFalse, SQTrue);
    sq_pop(v, 1);  // the closure
    std::fflush(stdout);
    return SQ_SUCCEEDED(r) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sq <script.nut> [arguments...]\n");
        return 2;
    }
    HSQUIRRELVM v = sq_open(1024);
    if (!v) {
        std::fprintf(stderr, "sq: cannot open the virtual machine\n");
        return 1;
    }
    sq_setprintfunc(v, printToStdout, printToStderr);
    int status = 1;
    if (!registerLibraries(v)) {
        std::fprintf(stderr, "sq: cannot register the standard libraries\n");
    } else {
        sqstd_seterrorhandlers(v);
        status = run(v, argv[1], argc - 2, argv + 2);
    }
    sq_close(v);
    return status;
}
