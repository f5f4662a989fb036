/*
 * Keeps a failed script function from running again: finish records it and reports one line, and
 * hasFailed then matches later calls against that record.
 */
#include "engine/script/ScriptCallback.h"

#include <cstdio>

#include "engine/script/ScriptManager.h"

namespace grelt {

bool ScriptCallback::hasFailed(const Sqrat::Function& function) const {
    if (m_failed.empty() || function.IsNull()) return false;
    const HSQOBJECT& now = function.GetFunc().GetObject();
    for (const Sqrat::Object& object : m_failed) {
        const HSQOBJECT& failed = object.GetObject();
        // Compares identity, not code: another closure made from the same source still gets its
        // own chance.
        if (failed._type == now._type && failed._unVal.raw == now._unVal.raw) return true;
    }
    return false;
}

bool ScriptCallback::finish(const std::string& name, const Sqrat::Function& function, bool succeeded) {
    if (succeeded) return true;
    HSQUIRRELVM vm = function.GetVM();
    // evaluate judges success by the machine's pending error, so one left here could condemn the
    // next function.
    Sqrat::Error::Clear(vm);
    m_failed.push_back(function.GetFunc());
    const std::string line = "\"" + name + "\" failed; it is not called again";
    if (m_report) {
        m_report(line);
    } else if (ScriptManager* scripts = ScriptManager::of(vm)) {
        scripts->log(line);
    } else {
        std::fprintf(stderr, "script: %s\n", line.c_str());
    }
    return false;
}

}  // namespace grelt
