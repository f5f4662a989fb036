#pragma once

// Whether script text compiles in a machine, for fuzz targets that refuse
// text that does not compile before they build a machine of their own for
// it: most mutated scripts do not compile, and the check costs a compile
// where a fresh machine costs every binding the engine and the game make.
//
// Compiling reads one thing of the machine, its constant table (constants
// and enumerations that expressions and other constants name), and writes
// to it (a script's own "const" and "enum"). Each check compiles against a
// copy of the table as it was when the checker was made, so the answer is
// the one a machine set up the same way would give, and nothing of one
// text is left for the next.

#include <cstddef>
#include <string_view>

#include "squirrel.h"

namespace zorva::test {

class ScriptCompileCheck {
public:
    // `vm` must outlive the checker and be set up as the machines the
    // checked texts are meant for (the same bindings and scripts run).
    explicit ScriptCompileCheck(HSQUIRRELVM vm) : m_vm(vm) {
        sq_resetobject(&m_constants);
        sq_pushconsttable(m_vm);
        sq_getstackobj(m_vm, -1, &m_constants);
        sq_addref(m_vm, &m_constants);
        sq_pop(m_vm, 1);
    }
    ~ScriptCompileCheck() {
        restoreConstants();
        sq_release(m_vm, &m_constants);
    }
    ScriptCompileCheck(const ScriptCompileCheck&) = delete;
    ScriptCompileCheck& operator=(const ScriptCompileCheck&) = delete;

    bool compiles(std::string_view text, const char* sourceName) {
        const SQInteger top = sq_gettop(m_vm);
        sq_pushobject(m_vm, m_constants);
        sq_clone(m_vm, -1);
        sq_setconsttable(m_vm);
        sq_settop(m_vm, top);
        const bool compiled = SQ_SUCCEEDED(
            sq_compilebuffer(m_vm, text.data(), static_cast<SQInteger>(text.size()), sourceName, SQFalse));
        sq_settop(m_vm, top);
        restoreConstants();
        return compiled;
    }

private:
    void restoreConstants() {
        sq_pushobject(m_vm, m_constants);
        sq_setconsttable(m_vm);
    }

    HSQUIRRELVM m_vm;
    HSQOBJECT m_constants;
};

} // namespace zorva::test
