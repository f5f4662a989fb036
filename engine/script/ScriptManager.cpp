#include "engine/script/ScriptManager.h"

#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/WorldFileLoader.h"
#include "sqmemory.h"
#include "sqrat.h"
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace grelt {

namespace {

constexpr SQInteger kInitialStackSize = 1024;
// Loop iterations and calls (and the library's chunks of work, which count
// as many) between two looks at the steady clock: a few microseconds of
// script apart, and cheap next to reading the clock at every one.
constexpr SQInteger kEventsPerClockRead = 256;

void discardText(HSQUIRRELVM, const SQChar*, ...) {}

ScriptManager* managerOf(HSQUIRRELVM vm) { return static_cast<ScriptManager*>(sq_getsharedforeignptr(vm)); }

std::string formatText(const SQChar* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0u, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// A script named by its source name; text run without one is "script text".
std::string scriptName(const std::string& sourceName) {
    return sourceName.empty() ? std::string("script text") : sourceName;
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The CPU time the calling thread has used. A system call on most machines,
// some microseconds: read only when the steady clock cannot answer.
std::int64_t threadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1'000;
}

std::string millisecondsText(std::chrono::microseconds budget) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(budget).count()) + " ms";
}

}  // namespace

ScriptManager::ScriptManager(ResourceManager* resources) : m_resources(resources) {}

ScriptManager::~ScriptManager() { closeVM(); }

ResourceManager* ScriptManager::resourceManager() const {
    return m_resources != nullptr ? m_resources : ResourceManager::installed();
}

void ScriptManager::createVM() {
    closeVM();
    m_vm = sq_open(kInitialStackSize);
    if (m_vm == nullptr) throw std::runtime_error("Failed to open the squirrel machine");

    sq_pushroottable(m_vm);
    const auto registerLibrary = [this](SQRESULT (*reg)(HSQUIRRELVM), const char* failure) {
        if (SQ_FAILED(reg(m_vm))) {
            sq_close(m_vm);
            m_vm = nullptr;
            throw std::runtime_error(failure);
        }
    };
    registerLibrary(sqstd_register_mathlib, "Failed to register squirrel math library");
    registerLibrary(sqstd_register_stringlib, "Failed to register squirrel string library");
    registerLibrary(sqstd_register_bloblib, "Failed to register squirrel blob library");
    sq_pop(m_vm, 1);

    // The standard run-time handler writes the error and the call stack
    // through the error-print hook; compile errors are also kept for the
    // caller.
    sqstd_seterrorhandlers(m_vm);
    sq_setcompilererrorhandler(m_vm, compileError);
    sq_setprintfunc(m_vm, discardText, printError);
    sq_setsharedforeignptr(m_vm, this);
    sq_setmemoryceiling(m_vm, m_memoryCeiling);
    installHook();
}

ScriptManager* ScriptManager::of(HSQUIRRELVM vm) { return vm != nullptr ? managerOf(vm) : nullptr; }

void ScriptManager::setMemoryCeiling(std::size_t bytes) {
    m_memoryCeiling = bytes;
    if (m_vm != nullptr) sq_setmemoryceiling(m_vm, bytes);
}

std::size_t ScriptManager::getMemoryUsed() const {
    return m_vm != nullptr ? static_cast<std::size_t>(sq_getmemoryused(m_vm)) : 0;
}

bool ScriptManager::takeOutOfMemory() { return m_vm != nullptr && sq_takeoutofmemory(m_vm); }

std::size_t ScriptManager::releaseSpareMemory() {
    if (m_vm == nullptr) return 0;
    sq_collectgarbage(m_vm);
    return static_cast<std::size_t>(sq_trimmemory(m_vm));
}

bool ScriptManager::maySpawn(std::int32_t entitiesInWorld) {
    if (entitiesInWorld < kMaxScriptedEntities) {
        m_spawnRefusalTold = false;
        return true;
    }
    if (!m_spawnRefusalTold) {
        m_spawnRefusalTold = true;
        report("the world holds " + std::to_string(entitiesInWorld) + " entities, the most scripts may fill it with (" +
               std::to_string(kMaxScriptedEntities) + "); scripts' spawns are refused until it holds fewer");
    }
    return false;
}

void ScriptManager::closeVM() {
    if (m_vm == nullptr) return;
    if (Sqrat::DefaultVM::Get() == m_vm) Sqrat::DefaultVM::Set(nullptr);
    sq_close(m_vm);
    m_vm = nullptr;
}

bool ScriptManager::doFile(const std::string& path) {
    m_lastError.clear();
    ResourceManager* resources = resourceManager();
    if (resources == nullptr || m_vm == nullptr) {
        m_lastError = path + ": no script machine to run it in";
        return false;
    }

    // Opened and closed through the same file system: the read runs on this
    // thread, so the game cannot swap file systems in between.
    ScopedDataSource source = openScoped(resources->getFileSystem(), path);
    if (!source) {
        m_lastError = path + ": cannot be opened";
        return false;
    }
    std::string text(source->getSize(), '\0');
    text.resize(source->read(text.data(), text.size()));
    source.reset();
    return doString(text, path);
}

bool ScriptManager::doString(const std::string& text, const std::string& sourceName) {
    m_lastError.clear();
    if (m_vm == nullptr) {
        m_lastError = scriptName(sourceName) + ": no script machine to run it in";
        return false;
    }
    m_compileError.clear();
    if (SQ_FAILED(sq_compilebuffer(m_vm, text.c_str(), static_cast<SQInteger>(text.size()), sourceName.c_str(),
                                   SQTrue))) {
        m_lastError = scriptName(sourceName) + m_compileError;
        return false;
    }

    HSQOBJECT closure;
    sq_getstackobj(m_vm, -1, &closure);
    sq_addref(m_vm, &closure);
    sq_pop(m_vm, 1);

    const SQInteger top = sq_gettop(m_vm);
    sq_pushobject(m_vm, closure);
    sq_pushroottable(m_vm);
    const bool ran = SQ_SUCCEEDED(sq_call(m_vm, 1, SQFalse, SQTrue));
    if (!ran) m_lastError = scriptName(sourceName) + ": " + Sqrat::Error::LastErrorText(m_vm);
    sq_settop(m_vm, top);

    sq_release(m_vm, &closure);
    return ran;
}

std::int64_t ScriptManager::gc() {
    if (m_vm == nullptr) return 0;
    return static_cast<std::int64_t>(sq_collectgarbage(m_vm));
}

void ScriptManager::setTimeBudget(std::chrono::microseconds budget) {
    m_budget = budget.count() > 0 ? budget : std::chrono::microseconds(0);
    installHook();
}

void ScriptManager::setClock(Clock clock) { m_clock = std::move(clock); }

void ScriptManager::installHook() {
    // The watch hook leaves the machine on its fast paths; without a budget
    // there is none at all.
    if (m_vm != nullptr) sq_setwatchhook(m_vm, m_budget.count() > 0 ? watchHook : nullptr);
}

void ScriptManager::startRun() {
    m_runExpired = false;
    if (m_clock) {
        m_runStart = m_clock();
        return;
    }
    m_runStart = threadCpuMicros();
    m_noLookBefore = steadyMicros() + m_budget.count();
}

bool ScriptManager::pastBudget() {
    if (m_clock) return m_clock() - m_runStart > m_budget.count();
    // The thread cannot have worked longer than the time that passed: until
    // the budget has passed on the steady clock there is nothing to read.
    const std::int64_t steady = steadyMicros();
    if (steady <= m_noLookBefore) return false;
    const std::int64_t used = threadCpuMicros() - m_runStart;
    if (used > m_budget.count()) return true;
    // Descheduled for a while: what is left of the budget cannot be spent
    // before that much more steady time.
    m_noLookBefore = steady + (m_budget.count() - used);
    return false;
}

void ScriptManager::report(const std::string& text) {
    // The handlers write blocks of several lines with blank lines between.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            const std::string line = text.substr(start, end - start);
            if (m_log) {
                m_log(line);
            } else {
                std::fprintf(stderr, "script: %s\n", line.c_str());
            }
        }
        start = end + 1;
    }
}

void ScriptManager::printError(HSQUIRRELVM vm, const SQChar* format, ...) {
    ScriptManager* self = managerOf(vm);
    if (self == nullptr || format == nullptr) return;
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    self->report(text);
}

void ScriptManager::compileError(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                                 SQInteger column) {
    ScriptManager* self = managerOf(vm);
    if (self == nullptr) return;
    self->m_compileError = " line " + std::to_string(line) + " column " + std::to_string(column) +
                           ": does not compile: " + (description != nullptr ? description : "");
    self->report(scriptName(source != nullptr ? source : "") + self->m_compileError);
}

SQInteger ScriptManager::watchHook(HSQUIRRELVM vm, SQInteger event) {
    ScriptManager* self = managerOf(vm);
    if (self == nullptr || self->m_budget.count() <= 0) return kEventsPerClockRead;
    if (event == 'b') {
        // Runs started by threads the scripts made belong to the run that
        // made them.
        if (vm == self->m_vm) self->startRun();
        return kEventsPerClockRead;
    }
    if (!self->m_runExpired) {
        if (!self->pastBudget()) return kEventsPerClockRead;
        self->m_runExpired = true;
    }
    // A run that has used up its budget is stopped at every loop iteration
    // and call from then on, so a script that catches the error cannot go
    // on looping.
    // Where the script was: a run stopped inside a library function (a
    // blob's copy, a regexp) is told by the script line that called it.
    SQStackInfos at{};
    bool known = false;
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(vm, level, &at)); ++level) {
        known = true;
        if (at.line >= 0) break;
    }
    const std::string message = self->runName() + " ran past its time budget of " + millisecondsText(self->m_budget) +
                                "; stopped in " + (known ? at.funcname : "unknown") + "() line " +
                                std::to_string(known ? at.line : 0);
    sq_throwerror(vm, message.c_str());
    return 1;
}

std::string ScriptManager::runName() const {
    // The run is the outermost script frame of the machine's own stack (a
    // thread's frames sit on a stack of their own).
    SQStackInfos frame{};
    SQStackInfos outermost{};
    bool found = false;
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(m_vm, level, &frame)); ++level) {
        if (frame.line >= 0) {
            outermost = frame;
            found = true;
        }
    }
    if (!found) return "unknown() of " + scriptName("");
    return std::string(outermost.funcname != nullptr ? outermost.funcname : "unknown") + "() of " +
           scriptName(outermost.source != nullptr ? outermost.source : "");
}

}  // namespace grelt
