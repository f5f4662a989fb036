#pragma once

#include <utility>

#include "game/database/ScriptValue.h"
#include "sqrat.h"

namespace zorva {

// The game data the boot script answers at run time (prices, the
// experience table) comes from the process's script machine. A missing
// machine, a missing function, or a call that fails all answer a null
// value, which every caller turns into its "no answer" default.
template <class... Args>
ScriptValue callScriptFunction(const char* name, Args&&... args) {
    HSQUIRRELVM vm = Sqrat::DefaultVM::Get();
    if (vm == nullptr) return ScriptValue();
    Sqrat::Function function(Sqrat::RootTable(vm), name);
    if (function.IsNull()) return ScriptValue();
    Sqrat::SharedPtr<Sqrat::Object> result = function.Evaluate<Sqrat::Object>(std::forward<Args>(args)...);
    return result ? ScriptValue(*result) : ScriptValue();
}

// A root-table global, or a null value.
inline ScriptValue scriptGlobal(const char* name) {
    HSQUIRRELVM vm = Sqrat::DefaultVM::Get();
    if (vm == nullptr) return ScriptValue();
    return ScriptValue(Sqrat::RootTable(vm)).get(name);
}

} // namespace zorva
