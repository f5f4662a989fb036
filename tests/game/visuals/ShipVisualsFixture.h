#pragma once

// A level world whose visual component makes the game's ship visuals, with a
// visual environment that records what the visuals ask of it: every
// explosion (with the frame it was asked in; its effect is a bare entity
// the test may destroy to end its burning), every glow and every debris
// call.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/world/World.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/LevelPresentation.h"
#include "tests/support/GameplayHarness.h"

namespace zorva::test {

struct RecordedExplosion {
    int frame = 0;
    ExplosionBuilder request;
    grelt::Entity effect;
};

struct RecordedDebris {
    // "fighter", "fighter_directed", "entity", "point"
    std::string kind;
    glm::vec3 position{0.0f};
    int count = 0;
    float scale = 0.0f;
    float speed = 0.0f;
    float spin = 0.0f;
    float lifetime = 0.0f;
    grelt::Entity entity;
};

class RecordingEnvironment final : public ILevelVisualEnvironment, ExplosionManager, IDebrisManager {
public:
    RecordingEnvironment(GameplayHarness& harness) : m_harness(harness) {}

    IDebrisManager& debrisManager() override { return *this; }
    ExplosionManager& explosionManager() override { return *this; }

    grelt::Entity makeExplosion(const ExplosionBuilder& request) override {
        const grelt::Entity effect = m_harness.world().spawn();
        explosions.push_back({m_harness.frame(), request, effect});
        return effect;
    }
    void makeGlow(const glm::vec3& position) override { glows.push_back(position); }

    void update(float) override {}
    void spawnFighterDebris(const glm::vec3& position, float size, int count) override {
        debris.push_back({"fighter", position, count, size, 0.0f, 0.0f, 0.0f, grelt::Entity()});
    }
    void spawnFighterDebrisDirected(const glm::vec3& position, float size, int count, const glm::vec3&) override {
        debris.push_back({"fighter_directed", position, count, size, 0.0f, 0.0f, 0.0f, grelt::Entity()});
    }
    void spawnEntityDebris(grelt::Entity entity, float scale, float speed, float spin, float lifetime) override {
        debris.push_back({"entity", glm::vec3(0.0f), 0, scale, speed, spin, lifetime, entity});
    }
    void spawnDebris(const glm::vec3& position, float scale, float speed, float spin, float lifetime) override {
        debris.push_back({"point", position, 0, scale, speed, spin, lifetime, grelt::Entity()});
    }
    void spawnMicroAsteroids(const glm::vec3&, const glm::vec3&) override {}

    // Ends the burning of every explosion shown so far.
    void burnOut() {
        for (const RecordedExplosion& explosion : explosions) {
            if (m_harness.world().alive(explosion.effect)) m_harness.world().destroyWithChildren(explosion.effect);
        }
    }

    std::vector<RecordedExplosion> explosions;
    std::vector<glm::vec3> glows;
    std::vector<RecordedDebris> debris;

private:
    GameplayHarness& m_harness;
};

// The harness with the game's presentation, ship visuals included, and the
// recording environment installed.
class ShipVisualsFixture {
public:
    static GameplayHarness::Options options(std::vector<std::string> resources = {}, float frameSeconds = 1.0f / 30.0f) {
        GameplayHarness::Options made;
        made.presentation = levelPresentation();
        made.resources = std::move(resources);
        made.frameSeconds = frameSeconds;
        return made;
    }

    explicit ShipVisualsFixture(GameplayHarness::Options harnessOptions = options())
        : harness(std::move(harnessOptions)), environment(harness) {
        visuals().setLevelEnvironment(&environment);
    }
    ~ShipVisualsFixture() { visuals().setLevelEnvironment(nullptr); }

    VisualComponentProcessor& visuals() { return harness.processor<VisualComponentProcessor>(); }

    // Steps until the flag is set or the frames run out; the frames taken.
    int stepUntil(const bool& flag, int maxFrames) {
        int frames = 0;
        while (!flag && frames < maxFrames) {
            harness.step();
            ++frames;
        }
        return frames;
    }

    GameplayHarness harness;
    RecordingEnvironment environment;
};

} // namespace zorva::test
