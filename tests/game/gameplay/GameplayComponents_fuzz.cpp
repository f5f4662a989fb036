// Any world file goes through the world loader into a level world with the
// game's component loaders (ai, weapon, missile launcher, health, movement,
// data, visuals, trails) and plays a few frames around the player's ship:
// whatever its components hold, each is loaded or refused with a report,
// and the world runs. Text that is no JSON is not worth keeping.
//
// One harness serves every input (the engine is a process-wide object):
// the level packages and the sample tree's world files are loaded once, so
// the meshes and effects their entities name are there; each input gets a
// fresh level world, ended before the input returns so that nothing it made
// outlives it (libFuzzer re-runs an input that ends holding more memory
// than it started with, and scans the heap for leaks).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Metal/MTLTypes.h"
#include "engine/core/JsonUtils.h"
#include "engine/resources/PackageFile.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/WorldFileLoader.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/support/GameplayHarness.h"

namespace {

constexpr const char* kPackages[] = {"data/packages/level_common.package", "data/packages/battle.package",
                                     "data/packages/mining.package"};
constexpr const char* kPlayerShip = "data/entities/ships/endurance.entity";
constexpr int kFrames = 8;

zorva::test::GameplayHarness& harness() {
    static const std::unique_ptr<zorva::test::GameplayHarness> made = [] {
        // The picture is drawn on one thread: workers shading side by side
        // (the engine's shader functions are instrumented) fight over the
        // fuzzer's shared comparison tables and draw several times slower,
        // and one thread keeps an input's coverage the same from run to run.
        MTL::setWorkerThreadCount(1);
        zorva::test::GameplayHarness::Options options;
        for (const char* package : kPackages) grelt::readPackageFile(package, options.resources);
        for (const char* world : {"data/worlds/missions/ss_flamy_battle_1.world", "data/worlds/missions/ss_daar_boss.world",
                                  "data/worlds/missions/ss_big_planet_catseye.world",
                                  "data/worlds/missions/ss_flamy_mining.world", "data/worlds/training_grounds.world"}) {
            options.resources.push_back(world);
        }
        options.resources.push_back(kPlayerShip);
        return std::make_unique<zorva::test::GameplayHarness>(options);
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json::Value description =
        grelt::JsonUtils::fromString(std::string(reinterpret_cast<const char*>(data), size));
    if (!description.isObject()) {
        return -1;
    }
    zorva::test::GameplayHarness& level = harness();
    level.newWorld();
    // The player's ship first, the AI driver after it, then the world file:
    // the order a level makes them in.
    const grelt::Entity player = level.spawnFile(kPlayerShip);
    if (!player.isValid()) std::abort();
    level.processor<zorva::PlayerComponentProcessor>().setPlayer(player);
    level.processor<zorva::ShipMovementComponentProcessor>().add(player);
    level.world().tags().add(player, zorva::NPC_TEAM_PLAYER);
    level.world().tags().add(player, zorva::PLAYER_TAG);
    level.addAiProcessor(player);
    grelt::applyWorldDescription(description, level.world(), "data/fuzz/main.world");
    level.step(kFrames);
    level.endWorld();
    return 0;
}
