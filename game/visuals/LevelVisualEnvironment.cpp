/*
 * Builds a level's surroundings from a script table, answers gameplay events with effects and
 * sounds, and keeps it all in step with the camera. The constructor makes the debris and explosion
 * managers first, reads the table's entries one by one so that a bad one is reported and left out,
 * and then subscribes to the events. Transient effects pass through spawnTransientEffect() into
 * two parallel lists, which update() ages and prunes. The explosion manager calls back into this
 * object for its effects, so it is destroyed before the environment is gone.
 */
#include "game/visuals/LevelVisualEnvironment.h"

#include <cstddef>
#include <string>

#include <glm/geometric.hpp>

#include "SPK/Group.h"
#include "SPK/System.h"
#include "engine/core/FileSystemHelpers.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/DebrisManagers.h"
#include "game/visuals/GraphicsQuality.h"
#include "game/visuals/LensFlare.h"
#include "game/visuals/LevelExplosionManager.h"
#include "game/visuals/SceneVisualTable.h"
#include "game/visuals/SpaceParticles.h"
#include "game/visuals/SunFlare.h"

namespace zorva {

namespace {

// The light that update() turns with the camera; a level that has none of this name is left as it
// is.
constexpr grelt::Id kCamLight{"cam_light"};
constexpr const char* kReports = "scene_visual";
constexpr const char* kEffectReports = "level_effects";

// A player's bullet impact looks the same whatever the weapon: a list of
// one, drawn from as the other effect lists are.
const grelt::Id kPlayerImpactEffects[] = {grelt::Id(LevelVisualEnvironment::kPlayerImpactEffect)};

// Script class instances are accepted beside plain tables; arrays, numbers and null are not.
bool isTable(const ScriptValue& value) { return value.type() == OT_TABLE || value.type() == OT_INSTANCE; }

} // namespace

LevelVisualEnvironment::LevelVisualEnvironment(grelt::World& world, const ScriptValue& sceneVisual)
    : m_world(world) {
    m_debris = createDebrisManager(world);
    // The manager's constructor only stores the reference. It must not call back from there, as
    // this environment is still being built.
    m_explosions = std::make_unique<LevelExplosionManager>(world, *this);

    const SceneVisualTable table(sceneVisual);
    ScriptValue value;
    // An entry missing from the table leaves its feature out silently; only one that is present
    // but unusable is reported.
    if (table.find("sunFlareSettings", value)) {
        readSunFlare(value);
    }
    if (table.find("spaceVfxSettings", value)) {
        readSpaceParticles(value);
    }
    if (table.find("skybox", value)) {
        readSkybox(value);
    }
    // Looked up once, before the generator runs, and kept for the level. With no such entity the
    // handle is null, which the event handlers test for.
    m_player = m_world.sceneGraph().getByName(ENTITY_NAME_PLAYER);
    if (table.find("environmentGenerator", value)) {
        runGenerator(value, sceneVisual);
    }

    // The subscriptions call methods of this object, so they are kept here for the destructor to
    // end.
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onBulletCollision));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onPlayerCollidesWithObstacle));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onPlayerGetsPowerup));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onRocketExplosion));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onPlayerGetsExplorationContainer));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onMiningAsteroidDepleted));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onPlayerGetsOreBunch));
    m_subscriptions.push_back(subscribe(this, &LevelVisualEnvironment::onBombDetonated));

    for (const char* sound : kShieldHitSounds) {
        // Resolved once at the start so that a hit needs no lookup by name. onBulletCollision()
        // takes a remainder by this list's size, so the list of names must not be empty.
        m_shieldHitSounds.push_back(GameSounds::getEventDescription(sound));
    }
    // The ambience plays for the whole level.
    m_ambience = LoopingSound(kAmbientSound);
}

LevelVisualEnvironment::~LevelVisualEnvironment() {
    // Comes first so that the simulation can't reach an environment that is being taken apart. The
    // comparison leaves the processor alone if another environment has been set in the meantime.
    if (auto* visuals = m_world.findProcessor<VisualComponentProcessor>();
        visuals != nullptr && visuals->getLevelEnvironment() == this) {
        visuals->setLevelEnvironment(nullptr);
    }
    m_ambience.stop(FMOD_STUDIO_STOP_IMMEDIATE);
    // Must precede the resets below: onBombDetonated(), for one, dereferences the explosion
    // manager.
    m_subscriptions.clear();
    m_transientEffects.clear();
    m_transientAges.clear();
    m_lensFlare.reset();
    // Removes the dust in the reverse order of its creation, an order that clearing a vector does
    // not promise.
    while (!m_spaceParticles.empty()) {
        m_spaceParticles.pop_back();
    }
    m_sunFlare.reset();
    m_explosions.reset();
    m_debris.reset();
}

IDebrisManager& LevelVisualEnvironment::debrisManager() { return *m_debris; }

ExplosionManager& LevelVisualEnvironment::explosionManager() { return *m_explosions; }

void LevelVisualEnvironment::readSunFlare(const ScriptValue& value) {
    if (!isTable(value)) {
        reportLoaderProblem(kReports, "\"sunFlareSettings\" is not a table; no sun flare");
        return;
    }
    // The lens flare has no entry of its own: it comes with the sun flare, so a level has both or
    // neither.
    m_sunFlare = std::make_unique<SunFlare>(m_world, SunFlare::Settings::read(SceneVisualTable(value)));
    m_lensFlare = std::make_unique<LensFlare>(m_world);
}

void LevelVisualEnvironment::readSpaceParticles(const ScriptValue& value) {
    if (value.type() != OT_ARRAY) {
        reportLoaderProblem(kReports, "\"spaceVfxSettings\" is not an array; no speed dust");
        return;
    }
    HSQUIRRELVM vm = value.vm();
    // The length is read through the machine's stack, and the pop takes the array off again so
    // that the stack is left as it was found.
    value.object().PushOnStack(vm);
    const SQInteger count = sq_getsize(vm, -1);
    sq_pop(vm, 1);
    for (SQInteger i = 0; i < count; ++i) {
        const std::string name = "\"spaceVfxSettings\"[" + std::to_string(i) + "]";
        // Elements are independent. If the second of three is not a table, the report names it as
        // "spaceVfxSettings"[1] and the other two are still made.
        const ScriptValue element = value.at(i);
        if (!isTable(element)) {
            reportLoaderProblem(kReports, name + " is not a table; left out");
            continue;
        }
        const SpaceParticles::Settings settings = SpaceParticles::Settings::read(SceneVisualTable(element));
        auto dust = std::make_unique<SpaceParticles>(m_world, settings);
        // Unlike an element that isn't a table, this one is reported but kept, and takes part in
        // update() and setSpaceParticlesEnabled() like the rest.
        if (!dust->hasSystem()) {
            reportLoaderProblem(kReports, name + ": \"" + settings.path + "\" is not a loaded dust effect");
        }
        m_spaceParticles.push_back(std::move(dust));
    }
}

void LevelVisualEnvironment::readSkybox(const ScriptValue& value) {
    const std::string path = value.toText();
    // The path is text from the level's table, so it is checked before it is used to look anything
    // up.
    if (!grelt::FileSystemHelpers::isSafeRelativePath(path)) {
        reportLoaderProblem(kReports, "\"skybox\" \"" + path + "\" is outside the data tree; no skybox");
        return;
    }
    const grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    // Checked before anything is spawned. On failure the skybox handle stays null and update()
    // skips it.
    if (resources == nullptr || resources->getResource(grelt::Id(path)) == nullptr) {
        reportLoaderProblem(kReports, "\"skybox\" \"" + path + "\" is not loaded; no skybox");
        return;
    }
    m_skybox = m_world.spawn();
    m_world.sceneGraph().scale(m_skybox, kSkyboxScale);
    m_world.staticMesh().add(m_skybox, grelt::Id(path));
}

void LevelVisualEnvironment::runGenerator(const ScriptValue& generator, const ScriptValue& table) {
    const SQObjectType type = generator.type();
    // Functions written in script and those bound from native code are both accepted.
    if (type != OT_CLOSURE && type != OT_NATIVECLOSURE) {
        reportLoaderProblem(kReports, "\"environmentGenerator\" is not a function; nothing generated");
        return;
    }
    // A script error goes to the machine's error handler, which reports it
    // with its call stack; the level goes on without what was not made.
    HSQUIRRELVM vm = generator.vm();
    // Remembered so that the stack can be brought back to this height whatever the call leaves
    // behind.
    const SQInteger top = sq_gettop(vm);
    generator.object().PushOnStack(vm);
    // The one argument of the call is the table, which Squirrel takes as the function's "this":
    // the generator can reach the level's own entries by their bare names.
    table.object().PushOnStack(vm);
    sq_call(vm, 1, SQFalse, SQTrue);
    // sq_call leaves the function on the stack even when it succeeds; this drops it, and does the
    // same after an error.
    sq_settop(vm, top);
}

void LevelVisualEnvironment::update(float frameTime) {
    for (const std::unique_ptr<SpaceParticles>& dust : m_spaceParticles) {
        dust->update();
    }
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (camera) {
        grelt::WorldRenderingParams& lights = m_world.getRenderingParams();
        if (grelt::Light* light = lights.getLightByName(kCamLight)) {
            light->direction = glm::normalize(camera->getDir());
        }
        if (m_world.alive(m_skybox)) {
            // Moving with the camera keeps the skybox at the same distance on all sides, so the
            // player can never fly up to it.
            m_world.sceneGraph().setPosition(m_skybox, camera->getPosition());
        }
        // A level without a sun updates neither flare.
        if (const std::optional<glm::vec3> toSun = sunDirectionOf(m_world)) {
            if (m_sunFlare) m_sunFlare->update(*toSun);
            if (m_lensFlare) m_lensFlare->update(*toSun);
        }
    }

    // Effects whose particles stopped (or that never had any) go, and so
    // does one whose file gives it no lifetime once it has played
    // kEndlessEffectSeconds: it would play until the level ends, and a big
    // ship's dying sequence waiting for its burst to end would never end.
    auto& particles = m_world.vfx();
    // Both lists are compacted with the same index, so that entry i of one still belongs to entry
    // i of the other. Survivors keep their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_transientEffects.size(); ++i) {
        const grelt::Entity effect = m_transientEffects[i];
        TransientAge age = m_transientAges[i];
        age.seconds += frameTime;
        bool playing = particles.isPlaying(effect);
        // An effect with a lifetime, say 12 s, is never cut short here, however old; only one that
        // reports zero or less is held against the limit.
        if (playing && particles.getSystemLifeTime(effect) <= 0.0f && age.seconds >= kEndlessEffectSeconds) {
            // Comes before the destruction below, because the report reads the group's name from
            // the entity's particle system.
            reportEndless(effect, age.effect);
            playing = false;
        }
        if (playing) {
            m_transientEffects[kept] = effect;
            m_transientAges[kept] = age;
            ++kept;
        } else {
            m_world.destroyWithChildren(effect);
        }
    }
    m_transientEffects.resize(kept);
    m_transientAges.resize(kept);

    if (camera) {
        // Placed at the camera each frame, so the ambience sounds the same wherever the player
        // flies.
        m_ambience.setPosition(camera->getPosition());
    }
    m_debris->update(frameTime);
}

void LevelVisualEnvironment::setSpaceParticlesEnabled(bool enabled) {
    for (const std::unique_ptr<SpaceParticles>& dust : m_spaceParticles) {
        dust->setEnabled(enabled);
    }
}

// The only place that adds to the two lists, and it adds to both, which keeps their indices
// matched. The entity belongs to update() from here on: callers place or scale it but must not
// count on it beyond the end of its particles.
grelt::Entity LevelVisualEnvironment::spawnTransientEffect(grelt::Id effect) {
    const grelt::Entity entity = m_world.spawn();
    m_world.vfx().addWithResource(entity, effect);
    m_transientEffects.push_back(entity);
    m_transientAges.push_back({effect, 0.0f});
    return entity;
}

void LevelVisualEnvironment::reportEndless(grelt::Entity entity, grelt::Id effect) {
    // The insertion fails for an effect already in the set, so each one is reported once however
    // often it is spawned.
    if (!m_endlessReported.insert(effect).second) return;
    // The file's name is gone with the hash; its first group's name tells
    // which effect it is.
    std::string group;
    // The system can be missing or have no groups; the report then shows an empty name but still
    // gives the number.
    if (const auto system = m_world.vfx().getSystem(entity); system && system->getNbGroups() > 0) {
        group = system->getGroup(0)->getName();
    }
    reportLoaderProblem(kEffectReports, "effect " + std::to_string(effect.getId()) + " (group \"" + group +
                                            "\") plays without a lifetime of its own; removed after " +
                                            std::to_string(static_cast<int>(kEndlessEffectSeconds)) + " s");
}

// As a child of the player the effect travels with the ship. Without a living player it is still
// spawned and ages like the others, only unattached.
void LevelVisualEnvironment::showOnPlayer(grelt::Id effect) {
    const grelt::Entity shown = spawnTransientEffect(effect);
    if (m_world.alive(m_player)) {
        m_world.sceneGraph().attachChild(m_player, shown);
    }
}

void LevelVisualEnvironment::onBulletCollision(const events::BulletCollision& event) {
    grelt::Id effect;
    // The validity test matters when the level has no player: the null handle would otherwise
    // equal the target of a hit that names none. A hit on the player ignores the event's own
    // effect and adds a shield sound; another hit shows the event's effect without a sound from
    // here, or nothing if it names none.
    if (m_player.isValid() && event.target == m_player) {
        GameSounds::playDescription3D(m_shieldHitSounds[static_cast<std::size_t>(grelt::utils::rand()) % m_shieldHitSounds.size()], event.position);
        effect = kPlayerImpactEffects[static_cast<std::size_t>(grelt::utils::rand()) % std::size(kPlayerImpactEffects)];
    } else if (!event.impactEffect.empty()) {
        effect = event.impactEffect;
    } else {
        return;
    }
    m_world.sceneGraph().setPosition(spawnTransientEffect(effect), event.position);
}

void LevelVisualEnvironment::onPlayerCollidesWithObstacle(const events::PlayerCollidesWithObstacle& event) {
    // The scrape is decoration only, so at lower quality no entity is spawned for it at all.
    if (isHighQualityGraphics()) {
        m_world.sceneGraph().setPosition(spawnTransientEffect(grelt::Id(kScrapeEffect)), event.position);
    }
}

void LevelVisualEnvironment::onPlayerGetsPowerup(const events::PlayerGetsPowerup&) {
    showOnPlayer(grelt::Id(kPickupEffect));
}

void LevelVisualEnvironment::onPlayerGetsExplorationContainer(const events::PlayerGetsExplorationContainer&) {
    showOnPlayer(grelt::Id(kPickupEffect));
}

void LevelVisualEnvironment::onPlayerGetsOreBunch(const events::PlayerGetsOreBunch&) {
    showOnPlayer(grelt::Id(kPickupEffect));
}

void LevelVisualEnvironment::onRocketExplosion(const events::RocketExplosion& event) {
    const grelt::Entity shown = spawnTransientEffect(grelt::Id(kRocketEffect));
    m_world.sceneGraph().setPosition(shown, event.position);
    m_world.sceneGraph().setScale(shown, 2.0f);
    GameSounds::playSound3D(kRocketSound, event.position);
}

void LevelVisualEnvironment::onMiningAsteroidDepleted(const events::MiningAsteroidDepleted& event) {
    // Position and scale are read from the asteroid itself, so the event has to arrive while it
    // still exists; afterwards nothing is shown.
    if (!m_world.alive(event.asteroid)) {
        return;
    }
    auto& graph = m_world.sceneGraph();
    const grelt::Entity shown = spawnTransientEffect(grelt::Id(kAsteroidEffect));
    graph.setPosition(shown, graph.getWorldPosition(event.asteroid));
    // Sizes the burst by the asteroid, so a larger rock breaks up in a larger effect.
    graph.scale(shown, graph.getLocalScale(event.asteroid));
}

void LevelVisualEnvironment::onBombDetonated(const events::BombDetonated& event) {
    ExplosionBuilder explosion;
    // Naming the targets makes applyDamage() use this list as it stands, without measuring
    // distances. If the list is empty, it falls back on whatever tags the builder starts with.
    explosion.entities = event.targets;
    explosion.damage = event.damage;
    explosion.setPosition(event.position).setVfxID(kBombEffect).setScale(event.scale);
    // Goes through the manager rather than spawnTransientEffect() directly, so a bomb gets its
    // damage and log line like other explosions, and a random loaded effect if its own is not
    // loaded.
    m_explosions->makeExplosion(explosion);
}

} // namespace zorva
