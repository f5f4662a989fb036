#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/level/MissionCinematic.h"
#include "sqrat/Object.h"

namespace zorva {

class LevelScene;

// The cinematics the level plays when a mission's rules ask for them: the
// intros a battle's intro table's "type" picks, the outros its outro
// table's "type" picks, the outro of a won mission (also when the script
// names none) and the outro of a lost ship (any mission's). Types are
// compared exactly, letter case included.
struct BattleCinematics {
    using Maker = std::function<std::unique_ptr<MissionCinematic>(const Sqrat::Object& table, LevelScene* scene)>;

    std::map<std::string, Maker> intros;
    std::map<std::string, Maker> outros;
    Maker wonOutro;
    Maker failOutro;

    // The game's own set.
    static const BattleCinematics& standard();
};

} // namespace zorva
