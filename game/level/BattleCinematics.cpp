/*
 * Supplies the table of factories that turns a cinematic's type name into a new object. Each entry
 * takes the script table and the scene, and hands ownership of the cinematic to the caller;
 * nothing is built until an entry is called. The won and failed outros sit outside the maps and
 * are reached without a name.
 */
#include "game/level/BattleCinematics.h"

#include "game/level/BattleIntroCinematic.h"
#include "game/level/EntityFlybyIntroCinematic.h"
#include "game/level/EntityLookAtOutro.h"
#include "game/level/FlyThruIntroCinematic.h"
#include "game/level/FollowPlayerIntroCinematic.h"
#include "game/level/FreeHuntOutroCinematic.h"
#include "game/level/LevelScene.h"
#include "game/level/NullOutro.h"
#include "game/level/OutroFailCinematic.h"
#include "game/level/OutroWonCinematic.h"
#include "game/level/StartFromPortalCinematic_Script.h"

namespace zorva {

const BattleCinematics& BattleCinematics::standard() {
    // Built on the first call and shared from then on. It is const, so look types up with find:
    // operator[] does not compile on it, and an unknown name has no entry.
    static const BattleCinematics set = [] {
        BattleCinematics made;
        // The makers that read the world from the scene do not test the pointer, so the scene must
        // not be null.
        made.intros["fly_thru"] = [](const Sqrat::Object&, LevelScene* scene) {
            return std::make_unique<FlyThruIntroCinematic>(scene->getWorld(), scene);
        };
        made.intros["from_portal"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<StartFromPortalCinematic_Script>(scene->getWorld(), table);
        };
        made.intros["player_flyby"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<BattleIntroCinematic>(scene->getWorld(), table, scene);
        };
        made.intros["entity_flyby"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<EntityFlybyIntroCinematic>(scene->getWorld(), table, scene);
        };
        made.intros["follow_player"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<FollowPlayerIntroCinematic>(scene->getWorld(), table);
        };
        // This type makes a real object rather than a null pointer, and it is the one maker that
        // uses neither argument.
        made.outros["null"] = [](const Sqrat::Object&, LevelScene*) { return std::make_unique<NullOutro>(); };
        made.outros["entity_lookat"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<EntityLookAtOutro>(scene->getWorld(), scene, table);
        };
        made.outros["freehunt"] = [](const Sqrat::Object& table, LevelScene* scene) {
            return std::make_unique<FreeHuntOutroCinematic>(scene->getWorld(), table);
        };
        // Ignores the table, as the fail outro below does, so neither depends on what the script
        // put there.
        made.wonOutro = [](const Sqrat::Object&, LevelScene* scene) {
            return std::make_unique<OutroWonCinematic>(scene->getWorld());
        };
        made.failOutro = [](const Sqrat::Object&, LevelScene* scene) {
            return std::make_unique<OutroFailCinematic>(scene->getWorld());
        };
        return made;
    }();
    return set;
}

} // namespace zorva
