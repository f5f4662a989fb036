#pragma once

#include <string>

#include "engine/script/ScriptManager.h"
#include "game/database/GameDatabase.h"

namespace grelt {
class ResourceFileSystem;
}

namespace zorva {

// The game data without the game: a script machine of its own with the
// engine's and the catalogs' script types, the boot script of a data tree
// run in it, and a database loaded from both. For tools, tests and
// benchmarks; the game itself loads its database during start-up.
class StandaloneGameData {
public:
    // Every "data/..." path is read through files, which must outlive this.
    explicit StandaloneGameData(grelt::ResourceFileSystem& files);
    ~StandaloneGameData();
    StandaloneGameData(const StandaloneGameData&) = delete;
    StandaloneGameData& operator=(const StandaloneGameData&) = delete;

    // Runs a script of the tree; false with the reason when it cannot be
    // read or compiled, or raised an error.
    bool runScript(const std::string& path, std::string& error);
    bool runBootScript(std::string& error) { return runScript("data/script/Boot.nut", error); }
    // GameDatabase::load from this machine and tree (throws as it does).
    void loadDatabase() { m_database.load(m_scripts.getVM(), m_files); }

    GameDatabase& database() { return m_database; }
    grelt::ScriptManager& scripts() { return m_scripts; }
    HSQUIRRELVM vm() const { return m_scripts.getVM(); }

private:
    grelt::ResourceFileSystem& m_files;
    grelt::ScriptManager m_scripts;
    // Destroyed before the machine: it holds script tables.
    GameDatabase m_database;
};

} // namespace zorva
