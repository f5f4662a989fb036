#pragma once

// A headless level world for gameplay, AI and level tests.
//
//   zorva::test::GameplayHarness::Options options;
//   options.resources = {"data/entities/enemy_fighter.entity"};
//   zorva::test::GameplayHarness harness(options);
//   const auto& hits = harness.record<zorva::events::BulletCollision>();    // before stepping
//   grelt::Entity ship = harness.spawnFile("data/entities/enemy_fighter.entity", {0, 0, -50});
//   grelt::Entity other = harness.spawn(R"({"components": [...]})", {0, 0, 0});
//   harness.processor<zorva::WeaponComponentProcessor>().fire(other, {0, 0, -1});
//   harness.step(30);                                                        // one second at 1/30 s
//   EXPECT_EQ(hits.size(), 1u);
//
// AI tests append the AI driver (addAiProcessor) before spawning agents; the
// behaviours their "ai" components name must be registered: the game's are
// (registerNativeTypes), a test's own class goes into nativeTypes().
//
// What it builds, once per harness (one at a time per process; the engine is
// a process-wide object):
//  - the real engine on a headless Metal view (32 x 24), its frame timer held
//    at a fixed game frame time (1/30 s unless Options say otherwise) and the
//    engine's and the particle kit's random generators seeded;
//  - the boot script "data/script/Boot.nut", then the Options' script (test
//    weapons, render data...), then the game database from both;
//  - an event bus, the database, the game sounds and the native types of
//    the game (registerNativeTypes) installed as the game's services; the
//    sounds run on the audio kit's null output and hold the gameplay bank;
//  - a level world: the generic, gameplay and in-level visuals' processors,
//    physics with the collision groups of "data/configs/physics.json" and the
//    Options' gravity (none by default: space), and the Options'
//    presentation (by default projectiles, trails, sounds, effects and the
//    mining's debris are there, beams and entity visuals are not);
//  - the resources the Options name (entity files bring their meshes and
//    effects), loaded before the first frame; load() adds more later.
//
// step(n) runs n whole engine frames: physics, the world's time manager, the
// game processors, the engine's late processors and a render. What it
// records for tests to assert on:
//  - events: record<T>() subscribes to T on the bus and returns the list of
//    every T published from then on (call it before stepping);
//  - sounds: soundCount(path) is how many instances of the event were made.
//    The null output never mixes here and the sounds' update never runs, so
//    no instance ends or is freed and the count only grows;
//  - particle effects: every particle system an entity gets, with the frame,
//    the entity's position and the ".vfx" file it is a copy of (named when
//    exactly one loaded effect has the same group names);
//  - loader reports: what the gameplay component loaders left out of entity
//    files;
//  - the picture: screenshot() is the last frame drawn;
//  - database reports: what the database skipped while loading.
// Construction throws std::runtime_error when any of this cannot be set up.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/world/TypeId.h"
#include "engine/world/World.h"
#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/NativeTypes.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/LoaderReports.h"

namespace MTK {
class View;
}

namespace zorva {
class AIComponentProcessor;
class GameDatabase;
class GameSounds;
} // namespace zorva

namespace zorva::test {

class GameplayHarness {
public:
    // The game's projectile renderers, trails, sounds and effects, without
    // beams or entity visuals.
    static GameplayPresentation defaultPresentation();

    struct Options {
        float frameSeconds = 1.0f / 30.0f;
        std::uint32_t seed = 1;
        // Paths of resources (entity files, meshes, effects) to load, with
        // their dependencies, before the first frame.
        std::vector<std::string> resources;
        // Squirrel text run after the boot script and before the database
        // loads; it may replace tables and functions of the boot script.
        std::string script;
        glm::vec3 gravity{0.0f};
        // Size of the headless view, in pixels.
        int viewWidth = 32;
        int viewHeight = 24;
        // What the level world's visual component makes and shows: by
        // default all of the game's but the beams and the entity visuals
        // (defaultPresentation()).
        GameplayPresentation presentation = defaultPresentation();
    };

    struct ParticleEffect {
        // The frame (count of steps so far) after which it was seen.
        int frame = 0;
        grelt::Entity entity;
        glm::vec3 position{0.0f};
        // The ".vfx" path, or empty when it cannot be told.
        std::string effect;
    };

    GameplayHarness();
    explicit GameplayHarness(Options options);
    ~GameplayHarness();
    GameplayHarness(const GameplayHarness&) = delete;
    GameplayHarness& operator=(const GameplayHarness&) = delete;

    grelt::World& world() const;
    EventBus& bus() { return m_bus; }
    GameDatabase& database() { return *m_database; }
    GameSounds& sounds() { return *m_sounds; }
    // The installed native types; tests register classes of their own here.
    NativeTypes& nativeTypes() { return m_nativeTypes; }
    // The world's processor of that type (throws when it has none).
    template <class P>
    P& processor() const {
        return world().getProcessor<P>();
    }

    // Loads the resources with their dependencies; throws when one of them
    // does not load.
    void load(const std::vector<std::string>& paths);

    // An entity from the text of an entity description, placed at the
    // position and turned by the Euler angles (degrees); the null entity
    // when the description makes none.
    grelt::Entity spawn(const std::string& description, const glm::vec3& position = glm::vec3(0.0f),
                        const glm::vec3& rotationDegrees = glm::vec3(0.0f));
    // The same from an ".entity" file, loaded first when it is not yet.
    grelt::Entity spawnFile(const std::string& path, const glm::vec3& position = glm::vec3(0.0f),
                            const glm::vec3& rotationDegrees = glm::vec3(0.0f));

    // Appends the AI driver to the world, as a level does once the player's
    // ship exists (the null entity: a world without a player). Call it before
    // spawning the agents: in a world without the driver the "ai" component
    // is skipped.
    AIComponentProcessor& addAiProcessor(grelt::Entity player = grelt::Entity());

    // Replaces the world by a fresh level world (the AI driver is to be
    // appended again), forgetting the effects seen and the loader reports
    // of the old one; the resources loaded stay.
    void newWorld();
    // Destroys the current world and forgets what was seen of it, leaving
    // no world until newWorld: a fuzz input ends holding nothing it made.
    void endWorld();

    void step(int frames = 1);
    int frame() const { return m_frame; }
    float frameSeconds() const { return m_options.frameSeconds; }

    glm::vec3 position(grelt::Entity entity) const;

    // Every T published on the bus since the first call for T; the list
    // stays where it is for the harness's life (tests may clear it).
    template <class T>
    std::vector<T>& record() {
        std::unique_ptr<RecorderBase>& slot = m_recorders[grelt::utils::getTypeId<T>()];
        if (!slot) {
            auto recorder = std::make_unique<Recorder<T>>();
            std::vector<T>* log = &recorder->events;
            recorder->subscription = m_bus.subscribe<T>([log](const T& event) { log->push_back(event); });
            slot = std::move(recorder);
        }
        return static_cast<Recorder<T>&>(*slot).events;
    }

    int soundCount(const std::string& eventPath) const;
    // The last frame drawn: RGBA rows from the top, viewWidth x viewHeight;
    // empty before the first step.
    std::vector<std::uint8_t> screenshot() const;
    const std::vector<ParticleEffect>& particleEffects() const { return m_particleEffects; }
    std::vector<std::string>& loaderReports() { return m_loaderReports; }
    const std::vector<std::string>& databaseReports() const { return m_databaseReports; }

private:
    struct RecorderBase {
        virtual ~RecorderBase() = default;
        EventBus::Subscription subscription;
    };
    template <class T>
    struct Recorder final : RecorderBase {
        std::vector<T> events;
    };

    // Undoes whatever the constructor got done; safe to run twice.
    void tearDown();
    void startEngine();
    void loadGameData();
    void buildWorld();
    void makeLevelWorld();
    void collectParticleEffects();
    std::string effectNameOf(const void* system) const;
    void place(grelt::Entity entity, const glm::vec3& position, const glm::vec3& rotationDegrees);

    Options m_options;
    std::int64_t m_nowMicros = 1'000'000;
    int m_frame = 0;
    bool m_engineStarted = false;
    bool m_outputChosen = false;
    int m_previousOutput = 0;
    std::unique_ptr<MTK::View> m_view;

    EventBus m_bus;
    NativeTypes m_nativeTypes;
    GameWorlds m_worlds;
    GameServices m_services;
    std::unique_ptr<ScopedGameServices> m_installed;
    std::unique_ptr<GameDatabase> m_database;
    std::unique_ptr<GameSounds> m_sounds;

    std::unordered_map<std::uint64_t, std::unique_ptr<RecorderBase>> m_recorders;
    std::vector<std::string> m_loaderReports;
    LoaderReports m_loaderReportSink;
    std::vector<std::string> m_databaseReports;
    // Effects loaded through the harness, for naming the systems seen.
    std::vector<std::string> m_effectPaths;
    // The particle system each entity had after the last step.
    std::unordered_map<grelt::Entity, const void*> m_seenSystems;
    std::vector<ParticleEffect> m_particleEffects;
};

} // namespace zorva::test
