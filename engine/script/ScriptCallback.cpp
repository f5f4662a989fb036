#include "engine/script/ScriptCallback.h"

#include <cstdio>

#include "engine/script/ScriptManager.h"

namespace grelt {

bool ScriptCallback::hasFailed(const Sqrat::Function& function) const {
    if (m_failed.IsNull() || function.IsNull()) return false;
    const HSQOBJECT& failed = m_failed.GetObject();
    const HSQOBJECT& now = function.GetFunc().GetObject();
    return failed._type == now._type && failed._unVal.raw == now._unVal.raw;
}

bool ScriptCallback::finish(const Sqrat::Function& function, bool succeeded) {
    if (succeeded) return true;
    HSQUIRRELVM vm = function.GetVM();
    Sqrat::Error::Clear(vm);
    m_failed = function.GetFunc();
    const std::string line = "\"" + m_name + "\" failed; it is not called again";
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
