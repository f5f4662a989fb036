// Runs the scripts of bench/kits/squirrel/scripts through the machine, each
// compiled once and called once per iteration with the standard libraries
// registered; the same scripts run unchanged with build/bin/sq.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

void discard(HSQUIRRELVM, const SQChar*, ...) {}

void reportError(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

// A file that cannot be opened yields an empty string, which runScript reports as a missing
// script.
std::string readScript(const char* name) {
    std::string path = std::string(GRELT_SOURCE_DIR) + "/bench/kits/squirrel/scripts/" + name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void runScript(benchmark::State& state, const char* name) {
    std::string source = readScript(name);
    if (source.empty()) {
        state.SkipWithError("script not found");
        return;
    }
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, discard, reportError);
    // The register functions add their entries to the table on top of the stack, so the root table
    // stays there while they run.
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sqstd_register_bloblib(v);
    sq_pop(v, 1);
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), name, SQFalse))) {
        state.SkipWithError("script does not compile");
        sq_close(v);
        return;
    }
    HSQOBJECT closure;
    sq_getstackobj(v, -1, &closure);
    // The handle alone does not keep the closure alive once it is popped from the stack; this
    // reference does, until sq_release below.
    sq_addref(v, &closure);
    sq_pop(v, 1);
    for (auto _ : state) {
        SQInteger top = sq_gettop(v);
        sq_pushobject(v, closure);
        // The root table is the call's one argument, the script's this.
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
            state.SkipWithError("script failed");
            sq_settop(v, top);
            // Leaves the loop rather than the function, so the closure is still released and the
            // machine closed.
            break;
        }
        // sq_call pops its arguments but leaves the closure, so without this the stack would grow
        // by one slot each iteration.
        sq_settop(v, top);
    }
    sq_release(v, &closure);
    sq_close(v);
}

// Each benchmark names only a script; the workload sizes in the names are not passed in, so they
// have to be kept in step with the scripts by hand.
void BM_Fib27(benchmark::State& state) { runScript(state, "fib.nut"); }
void BM_NumericLoop20M(benchmark::State& state) { runScript(state, "loop.nut"); }
void BM_Table1MKeys(benchmark::State& state) { runScript(state, "tables.nut"); }
void BM_StringsAndFormat(benchmark::State& state) { runScript(state, "strings.nut"); }
void BM_MethodCalls5M(benchmark::State& state) { runScript(state, "methods.nut"); }
void BM_Sort1M(benchmark::State& state) { runScript(state, "sort.nut"); }
void BM_TableStringAndIntKeys(benchmark::State& state) { runScript(state, "table_keys.nut"); }

BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumericLoop20M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table1MKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsAndFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCalls5M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStringAndIntKeys)->Unit(benchmark::kMillisecond);

}  // namespace
