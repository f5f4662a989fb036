/*
 * Measures what a call across the boundary between Squirrel and C++ costs through Sqrat bindings,
 * in both directions. Machine opens a virtual machine, binds a native function and a Vec3 class,
 * and compiles the script functions that the benchmarks look up by name in the root table. Three
 * benchmarks put the loop in the script, so one entry from C++ covers many crossings; the last
 * calls a small script function once per iteration.
 */
#include <benchmark/benchmark.h>

#include "sqrat.h"

namespace {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    void Add(float dx) { x += dx; }
};

void discardPrint(HSQUIRRELVM, const SQChar*, ...) {}

struct Machine {
    HSQUIRRELVM vm = sq_open(1024);
    Machine() {
        sq_setprintfunc(vm, &discardPrint, &discardPrint);
        Sqrat::RootTable root(vm);
        root.Func("add", [](int a, int b) { return a + b; });
        Sqrat::Class<Vec3> vec(vm, "Vec3");
        vec.Func("add", &Vec3::Add).Var("x", &Vec3::x);
        root.Bind("Vec3", vec);
        Sqrat::Script script(vm);
        script.CompileString(
            "function callNative(n) { local s = 0; for (local i = 0; i < n; i++) s = add(s, 1); return s }\n"
            "function callMember(n) { local v = Vec3(); for (local i = 0; i < n; i++) v.add(1); return v.x }\n"
            "function readProperty(n) { local v = Vec3(); local s = 0.0; for (local i = 0; i < n; i++) s += v.x;"
            " return s }\n"
            "function twice(a) { return a * 2 }\n");
        script.Run();
    }
    ~Machine() { sq_close(vm); }
};

constexpr int kCallsPerRun = 1000;

void runScriptLoop(benchmark::State& state, const char* name) {
    // Declared before f, so that f lets go of its script function before the machine closes.
    Machine m;
    Sqrat::Function f(Sqrat::RootTable(m.vm), name);
    for (auto _ : state) {
        auto r = f.Evaluate<float>(kCallsPerRun);
        benchmark::DoNotOptimize(r);
    }
    // Counts passes of the script's loop, not Evaluate calls: 1,000 items per iteration spread the
    // cost of entering the script thin.
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// A native function called from a script loop.
void BM_NativeCallFromScript(benchmark::State& state) { runScriptLoop(state, "callNative"); }
BENCHMARK(BM_NativeCallFromScript);

// A bound member function called from a script loop.
void BM_NativeMemberCallFromScript(benchmark::State& state) { runScriptLoop(state, "callMember"); }
BENCHMARK(BM_NativeMemberCallFromScript);

// A bound variable read from a script loop.
void BM_PropertyReadFromScript(benchmark::State& state) { runScriptLoop(state, "readProperty"); }
BENCHMARK(BM_PropertyReadFromScript);

// A script function called from native code.
void BM_ScriptCallFromNative(benchmark::State& state) {
    Machine m;
    Sqrat::Function f(Sqrat::RootTable(m.vm), "twice");
    int i = 0;
    for (auto _ : state) {
        auto r = f.Evaluate<int>(i++);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptCallFromNative);

}  // namespace
