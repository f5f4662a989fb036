#pragma once

#include <cstdint>
#include <string>

#include "engine/core/NonCopyable.h"
#include "squirrel.h"

namespace grelt {

class ResourceManager;

// Owns the process's one Squirrel machine and runs script text in it.
// Script output and error reports are discarded: the machine's print and
// error-print hooks write nothing, so a failing script is visible only
// through its effects and the results below. Main thread only.
class ScriptManager : public NonCopyable {
public:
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

    // Reads the whole resource and runs it; false when it cannot be opened or
    // does not compile.
    bool doFile(const std::string& path);
    // Compiles the text and runs it once with the root table as `this`.
    // True whenever it compiled: a runtime error ends the run early but is
    // reported only through the machine's (silent) handlers.
    bool doString(const std::string& text);
    // One run of the cycle collector; the number of objects it freed.
    std::int64_t gc();

    HSQUIRRELVM getVM() const { return m_vm; }

private:
    ResourceManager* resourceManager() const;

    ResourceManager* m_resources;
    HSQUIRRELVM m_vm = nullptr;
};

}  // namespace grelt
