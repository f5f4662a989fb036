#include "engine/script/ScriptManager.h"

#include <stdexcept>
#include <vector>

#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "sqrat.h"
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace grelt {

namespace {

constexpr SQInteger kInitialStackSize = 1024;

void discardText(HSQUIRRELVM, const SQChar*, ...) {}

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

    sqstd_seterrorhandlers(m_vm);
    sq_setprintfunc(m_vm, discardText, discardText);
}

void ScriptManager::closeVM() {
    if (m_vm == nullptr) return;
    if (Sqrat::DefaultVM::Get() == m_vm) Sqrat::DefaultVM::Set(nullptr);
    sq_close(m_vm);
    m_vm = nullptr;
}

bool ScriptManager::doFile(const std::string& path) {
    ResourceManager* resources = resourceManager();
    if (resources == nullptr || m_vm == nullptr) return false;

    // Opened and closed through the same file system: the read runs on this
    // thread, so the game cannot swap file systems in between.
    ScopedDataSource source = openScoped(resources->getFileSystem(), path);
    if (!source) return false;
    std::string text(source->getSize(), '\0');
    text.resize(source->read(text.data(), text.size()));
    source.reset();
    return doString(text);
}

bool ScriptManager::doString(const std::string& text) {
    if (m_vm == nullptr) return false;
    if (SQ_FAILED(sq_compilebuffer(m_vm, text.c_str(), static_cast<SQInteger>(text.size()), "", SQTrue)))
        return false;

    HSQOBJECT closure;
    sq_getstackobj(m_vm, -1, &closure);
    sq_addref(m_vm, &closure);
    sq_pop(m_vm, 1);

    const SQInteger top = sq_gettop(m_vm);
    sq_pushobject(m_vm, closure);
    sq_pushroottable(m_vm);
    sq_call(m_vm, 1, SQFalse, SQTrue);
    sq_settop(m_vm, top);

    sq_release(m_vm, &closure);
    return true;
}

std::int64_t ScriptManager::gc() {
    if (m_vm == nullptr) return 0;
    return static_cast<std::int64_t>(sq_collectgarbage(m_vm));
}

}  // namespace grelt
