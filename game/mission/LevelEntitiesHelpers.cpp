/*
 * Builds enemy ships, switches NPC ships off and on, stages their arrival through a portal flash
 * and hands them loot. A ship's state is spread over the world's component processors, so the
 * switching functions look up each processor and touch the ship where it has that component. The
 * portal arrival is built from the other functions: setNpcActive now, spawnNpcPortalVfx from one
 * timer and setNpcActive again from another. Nothing is kept between calls here; what is still
 * pending sits in the world's timers.
 */
#include "game/mission/LevelEntitiesHelpers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/mission/LevelEntitiesFactory.h"

namespace zorva {

// A ship without an AI component still gets both tags; huntThePlayer then leaves it as it is.
grelt::Entity LevelEntitiesHelpers::newEnemyNpcShip(grelt::World& world, const char* entityPath,
                                                    const glm::vec3& position, const glm::vec3& eulerDegrees) {
    const grelt::Entity e = LevelEntitiesFactory::newNpcShip(world, entityPath, position, eulerDegrees);
    auto& tags = world.tags<grelt::TagComponentProcessor>();
    tags.add(e, NPC_TAG);
    tags.add(e, NPC_ENEMY_TAG);
    huntThePlayer(world, e);
    return e;
}

void LevelEntitiesHelpers::huntThePlayer(grelt::World& world, grelt::Entity npc) {
    auto* ai = world.findProcessor<AIComponentProcessor>();
    if (ai != nullptr && ai->has(npc)) ai->setTargetsTag(npc, NPC_TEAM_PLAYER);
}

// Parts the ship lacks are skipped. Whether the ship is still alive is not tested here, so a
// delayed call checks that first, as the timer in animateNpcFromSimplePortal does.
void LevelEntitiesHelpers::setNpcActive(grelt::World& world, grelt::Entity npc, bool active) {
    if (auto* ai = world.findProcessor<AIComponentProcessor>(); ai != nullptr && ai->has(npc)) {
        ai->setActive(npc, active);
    }
    auto& meshes = world.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (meshes.has(npc)) meshes.setVisible(npc, active);
    if (auto* visuals = world.findProcessor<VisualComponentProcessor>(); visuals != nullptr && visuals->has(npc)) {
        visuals->setEnginesEnabled(npc, active);
    }
    if (auto* health = world.findProcessor<HealthComponentProcessor>(); health != nullptr && health->has(npc)) {
        // God mode runs opposite to active, so switching a ship on also clears a god mode that
        // something else had set.
        health->setGodMode(npc, !active);
    }
    if (auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
        movement != nullptr && movement->has(npc)) {
        auto* data = world.findProcessor<DataComponentProcessor>();
        // Switching on does not bring back the thrust the ship had before: it sets the default
        // kept in the ship's data, or 0 when there is no data processor.
        const float thrust = data != nullptr ? data->getFloat(npc, ai_keys::default_thrust, 0.0f) : 0.0f;
        movement->setThrust(npc, active ? thrust : 0.0f);
    }
}

// Goes down the scene graph depth first. An entity that is already gone ends its branch at once,
// so a dead handle does no harm.
void LevelEntitiesHelpers::setNpcVisible(grelt::World& world, grelt::Entity entity, bool visible) {
    if (!world.alive(entity)) return;
    auto& meshes = world.staticMesh<grelt::StaticMeshComponentProcessor>();
    if (meshes.has(entity)) meshes.setVisible(entity, visible);
    if (auto* visuals = world.findProcessor<VisualComponentProcessor>(); visuals != nullptr && visuals->has(entity)) {
        visuals->setEnginesEnabled(entity, visible);
    }
    auto& effects = world.vfx<grelt::ParticleSystemComponentProcessor>();
    if (effects.has(entity)) effects.setVisible(entity, visible);
    // A copy: nothing here changes the children, but the list belongs to the
    // scene graph.
    const std::vector<grelt::Entity> children =
        world.sceneGraph<grelt::SceneGraphComponentProcessor>().getChildren(entity);
    for (grelt::Entity child : children) setNpcVisible(world, child, visible);
}

grelt::Entity LevelEntitiesHelpers::spawnNpcPortalVfx(grelt::World& world, const glm::vec3& position, float scale) {
    const grelt::Entity e = world.spawn();
    world.vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(e, grelt::Id(kNpcPortalVfx));
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    graph.setPosition(e, position);
    graph.setScale(e, scale);
    return e;
}

void LevelEntitiesHelpers::animateNpcFromSimplePortal(grelt::World& world, grelt::Entity npc) {
    setNpcActive(world, npc, false);
    // Both delays count from this call: a flash at 0.5 s with a further 1.5 s switches the ship on
    // at 2.0 s. Over the two ranges the ship appears between 1.4 and 3.7 s from now.
    const float flashAt = grelt::utils::randFloatRange(0.2f, 1.9f);
    // Read now and copied into the timer, so the flash has its place even if the ship is destroyed
    // before it goes off.
    const glm::vec3 at = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(npc);
    // The timers belong to the world's own time manager, which drops them
    // unrun when the world goes: the world they hold is alive whenever they
    // run.
    grelt::World* home = &world;
    grelt::TimeManager& timers = world.timeManager();
    timers.addTimer(
        [home, at] {
            const grelt::Entity flash = spawnNpcPortalVfx(*home, at, 5.0f);
            GameSounds::playSound3D(kNpcPortalSound, at);
            // The lifetime is read from the running effect, so the timer that removes the flash
            // can only be set from inside this one.
            const float lifeTime = home->vfx<grelt::ParticleSystemComponentProcessor>().getSystemLifeTime(flash);
            home->timeManager().addTimer(
                [home, flash] {
                    // The flash may have been destroyed by other means before its time is up.
                    if (home->alive(flash)) home->destroyWithChildren(flash);
                },
                lifeTime);
        },
        flashAt);
    const float appearAfter = grelt::utils::randFloatRange(1.2f, 1.8f);
    timers.addTimer(
        [home, npc] {
            // A ship destroyed meanwhile stays gone.
            if (home->alive(npc)) setNpcActive(*home, npc, true);
        },
        flashAt + appearAfter);
}

void LevelEntitiesHelpers::addLootToNpc(grelt::World& world, grelt::Entity npc, const Sqrat::Object& list) {
    auto* powerups = world.findProcessor<PowerupComponentProcessor>();
    if (powerups == nullptr || list.IsNull()) return;
    HSQUIRRELVM vm = list.GetVM();
    std::vector<PowerupCreationParams> loot;
    Sqrat::Object::iterator it;
    int index = 0;
    std::string skipped;
    while (list.Next(it)) {
        const PowerupCreationParams* params = nullptr;
        {
            // The stack top is put back after each entry, so a long list does not pile values up
            // on the script stack.
            const SQInteger top = sq_gettop(vm);
            it.getValue().PushOnStack(vm);
            params = Sqrat::GetInstance<PowerupCreationParams>(vm, -1);
            sq_settop(vm, top);
        }
        if (params != nullptr) {
            // Copied, since the pointer leads into an instance the script owns.
            loot.push_back(*params);
        } else {
            // Positions count from 0 in the order of iteration, for a table too: with a good entry
            // followed by two bad ones the line names "1, 2".
            skipped += (skipped.empty() ? "" : ", ") + std::to_string(index);
        }
        ++index;
    }
    // The good entries drop all the same; the bad ones are told once.
    if (!skipped.empty()) {
        std::fprintf(stderr, "zorva: addLootToNpc: entries %s are no PowerupCreationParams, skipped\n",
                     skipped.c_str());
    }
    powerups->addLoot(npc, loot);
}

} // namespace zorva
