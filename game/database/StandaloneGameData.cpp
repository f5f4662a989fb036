/*
 * Sets up a script machine with the engine's and the catalogs' types and runs scripts from the
 * resource files in it, reporting a failure as false with a text in error.
 */
#include "game/database/StandaloneGameData.h"

#include "engine/resources/ResourceFileSystem.h"
#include "engine/script/ScriptApi.h"
#include "game/database/CatalogScriptApi.h"

namespace zorva {

StandaloneGameData::StandaloneGameData(grelt::ResourceFileSystem& files) : m_files(files) {
    // The machine must exist before the types can be registered in it.
    m_scripts.createVM();
    // No world and no file execution: the data scripts only build tables.
    grelt::registerScriptApi(m_scripts.getVM(), grelt::ScriptApiHost{[] { return nullptr; }, nullptr});
    registerCatalogScriptTypes(m_scripts.getVM());
}

StandaloneGameData::~StandaloneGameData() = default;

bool StandaloneGameData::runScript(const std::string& path, std::string& error) {
    grelt::ScopedDataSource source = grelt::openScoped(m_files, path);
    if (!source) {
        error = path + ": not found";
        return false;
    }
    std::string text(source->getSize(), '\0');
    // Cut to the bytes actually read, so that no unread zeros reach the compiler.
    text.resize(source->read(text.data(), text.size()));
    source.reset();

    Sqrat::Script script(vm());
    if (!script.CompileString(text, error, path)) return false;
    return script.Run(error);
}

} // namespace zorva
