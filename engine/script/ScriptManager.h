#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/NonCopyable.h"
#include "squirrel.h"

namespace grelt {

class ResourceManager;

// Owns the process's one Squirrel machine and runs script text in it.
// Script `print` output is discarded. Errors are not: a script that does not
// compile or stops with an error makes doString and doFile return false with
// the reason in getLastError, and the machine's error report (the error with
// the call stack, or the compile error with its line) goes to the log sink.
// Main thread only.
class ScriptManager : public NonCopyable {
public:
    using LogSink = std::function<void(const std::string& line)>;
    // Microseconds of the script's work on any steady scale.
    using Clock = std::function<std::int64_t()>;

    // Scripts are read through the resource manager's installed file system,
    // looked up at each doFile because the game may replace it. Null means
    // the manager installed with ResourceManager::install.
    explicit ScriptManager(ResourceManager* resources = nullptr);
    ~ScriptManager();

    // Opens the machine (stack of 1024 slots) with the math, string and blob
    // libraries in the root table and the standard error handlers. Throws
    // std::runtime_error when a library cannot be registered.
    void createVM();
    // Closes the machine and every script object with it.
    void closeVM();

    // Reads the whole resource and runs it with the path as its source name;
    // false when it cannot be opened, does not compile or stops with an
    // error.
    bool doFile(const std::string& path);
    // Compiles the text and runs it once with the root table as `this`. True
    // when it compiled and ran to its end; a run-time error ends the run
    // early (what ran before it keeps its effects) and gives false.
    bool doString(const std::string& text, const std::string& sourceName = "");
    // Why the last doFile or doString returned false, naming the script;
    // empty after one that succeeded.
    const std::string& getLastError() const { return m_lastError; }
    // One run of the cycle collector; the number of objects it freed.
    std::int64_t gc();

    // The most work one run of script code may do, in the CPU time of the
    // thread that runs it: time the process spends descheduled (a busy
    // machine, a debugger, a stopped process) never counts, so only a script
    // that really works that long is stopped. Each call into the machine
    // from outside it (doString, doFile, a host calling a script function)
    // starts a run; calls that scripts make, also through host functions,
    // belong to the run they started in. Past it the run is stopped with a
    // script error naming its function and script, which the caller sees as
    // any other script error. Zero (the default) sets no limit. Checked from
    // the machine's watch hook every few hundred loop iterations and calls,
    // and as they go inside the library functions that can work long in one
    // call (a blob's copy, a regexp, a sort, a compilestring), so a run
    // overruns its budget by a fraction of a millisecond; the thread's CPU
    // clock is read only once the steady clock says the budget could be
    // spent, which keeps the watch next to free for the scripts.
    void setTimeBudget(std::chrono::microseconds budget);
    std::chrono::microseconds getTimeBudget() const { return m_budget; }
    // What the budget is measured with instead of the thread's CPU time
    // (tests); null for the CPU time.
    void setClock(Clock clock);

    // The most the scripts may hold (strings, arrays, tables, instances,
    // userdata, blob bytes and the compiled code they keep): past it an
    // allocation in a run is refused with a script error, which the caller
    // sees as any other. The default leaves the game's scripts room for data
    // many times larger than theirs, and none for a script filling memory
    // without end. Zero sets no ceiling.
    static constexpr std::size_t kDefaultMemoryCeiling = std::size_t(64) << 20;
    void setMemoryCeiling(std::size_t bytes);
    std::size_t getMemoryCeiling() const { return m_memoryCeiling; }
    // What the scripts hold at the moment.
    std::size_t getMemoryUsed() const;
    // True, once, after a run was stopped because the process itself ran
    // out of memory (std::bad_alloc inside the machine or a host function
    // it called); the run saw the script error "out of memory".
    bool takeOutOfMemory();
    // Between runs: collects the scripts' garbage and gives back the spare
    // memory the machine itself grew (a deep recursion's stack, a large
    // string operation's scratch pad), which no ceiling counts. The bytes
    // the machine gave back besides the garbage.
    std::size_t releaseSpareMemory();

    // Asked before a script adds an entity to a world holding that many:
    // false at kMaxScriptedEntities or more, told in one line the first
    // time (and again only after the world has come back under it).
    bool maySpawn(std::int32_t entitiesInWorld);

    // Where the machine's error reports go, a line at a time; standard
    // error by default.
    void setLogSink(LogSink sink) { m_log = std::move(sink); }
    // Writes a line of the host's about scripts where the error reports go.
    void log(const std::string& line) { report(line); }

    // The manager that opened the machine (or one of its threads); null for
    // a machine opened otherwise.
    static ScriptManager* of(HSQUIRRELVM vm);

    HSQUIRRELVM getVM() const { return m_vm; }

private:
    static void printError(HSQUIRRELVM vm, const SQChar* format, ...);
    static void compileError(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                             SQInteger column);
    static SQInteger watchHook(HSQUIRRELVM vm, SQInteger event);
    // The function and script of the run in progress.
    std::string runName() const;

    ResourceManager* resourceManager() const;
    void report(const std::string& text);
    // Starts the budget of a run; tells whether the run is past it.
    void startRun();
    bool pastBudget();
    void installHook();

    ResourceManager* m_resources;
    HSQUIRRELVM m_vm = nullptr;
    std::string m_lastError;
    // Completed by compileError, read back by doString.
    std::string m_compileError;
    LogSink m_log;
    Clock m_clock;
    std::chrono::microseconds m_budget{0};
    // The run in progress: the thread's CPU time (or the set clock) when it
    // started, the steady time before which it cannot have spent its budget
    // (CPU time never runs ahead of the steady clock), and whether it has
    // used up its budget.
    std::int64_t m_runStart = 0;
    std::int64_t m_noLookBefore = 0;
    bool m_runExpired = false;
    std::size_t m_memoryCeiling = kDefaultMemoryCeiling;
    bool m_spawnRefusalTold = false;
};

}  // namespace grelt
