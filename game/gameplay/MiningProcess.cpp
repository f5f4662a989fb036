/*
 * Drives the player's mining beam and what it knocks loose. Each update zeroes the debris flow,
 * aims, casts a ray and turns what it meets into a beam state, a push and damage to the asteroid's
 * stored record. Lost hit points release ore bunches, and losing the last of them breaks the
 * asteroid into pieces. Bunches near the player are then pulled in and loaded, or left to age when
 * the hold is full. The beam's look, the mining sound and the debris flow follow setBeamState.
 * Records from miningDataOf may move when entities are spawned, which fixes the order of several
 * steps.
 */
#include "game/app/RigidBodies.h"
#include "game/gameplay/MiningProcess.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "fmod/EventInstance.h"
#include "game/app/CollidesWithCallback.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/database/PlayerShipDescription.h"
#include "game/gameplay/EngineAccess.h"
#include "game/app/Events.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ShipUpgradeState.h"

namespace zorva {

namespace {

constexpr grelt::Id kPlayerName{"entity_name_player"};
constexpr grelt::Id kMiningData{"mining_data"};
constexpr grelt::Id kLifetime{"lifetime"};
constexpr grelt::Id kOreCrystal{"goods_ore_crystal"};
constexpr grelt::Id kBunchGroup{"player_only_collision"};
constexpr grelt::Id kPieceGroup{"obstacle"};

constexpr const char* kDebrisEffect = "data/vfx/mining/asteroid_debris.vfx";
constexpr const char* kSparksEffect = "data/vfx/mining_sparks.vfx";
constexpr const char* kOreBunchEffect = "data/vfx/mining/asteroid_ore_bunch.vfx";
constexpr const char* kMuzzleIdle = "data/vfx/mining/beam_muzzle.vfx";
constexpr const char* kMuzzleHit = "data/vfx/mining/beam_muzzle_hit.vfx";
constexpr const char* kTextureIdle = "data/textures/vfx_atlas/weapons/plasma_beam_stream_green.texture";
constexpr const char* kTextureMining = "data/textures/vfx_atlas/weapons/plasma_beam_heavy_red.texture";
constexpr const char* kBeamMaterials = "data/materials/mining_materials.mtl";
constexpr const char* kBeamMaterial = "MiningRay";

constexpr const char* kBeamSound = "event:/Gameplay/weapon_energy_beam_002";
constexpr const char* kMiningSound = "event:/Gameplay/mining_process";
constexpr const char* kOreSoundPrefix = "event:/Gameplay/mining_got_ore_0";
constexpr const char* kExplosionSoundPrefix = "event:/Gameplay/mining_asteroid_explosion_0";

constexpr float kBeamLength = 1000.0f;
constexpr float kBeamWidth = 0.2f;
constexpr float kRayLength = 1000.0f;
constexpr float kPushPerFrame = 0.01f;
constexpr float kFirstAsteroidHP = 40.0f;
constexpr float kPullStrength = 25.0f;
constexpr float kBunchRadius = 3.0f;
constexpr float kPieceSpin = 6.0f;
constexpr std::size_t kMinOreBunches = 60;

// One of three numbered variants of a sound, with equal chances.
std::string numberedSound(const char* prefix) { return prefix + std::to_string(grelt::utils::rand() % 3 + 1); }

// A loop already playing goes on.
void startSound(const grelt::World& world, LoopingSound& sound, const char* path) {
    if (!sound) sound = startLoop(world, path);
}

PlayerProgressState* progressState() {
    GameState* state = services().gameState;
    return state != nullptr ? state->m_playerProgressState.get() : nullptr;
}

} // namespace

MiningProcess::MiningProcess(grelt::World& world, const PlayerShipDescription& ship, const ShipUpgradeState& upgrades)
    : m_world(world),
      m_values(world.findProcessor<DataComponentProcessor>()),
      m_goods(world.findProcessor<GoodsComponentProcessor>()),
      m_reportAchievement(&SocialGamingHelpers::unlockAchievement) {
    m_miningLevel = upgrades.getUpgradeLevel(ShipUpgrade::MINING);
    m_miningDamage = ship.getMiningDamage(m_miningLevel);
    // With w = 1 the player's world transform also moves this point, not just turns it, so update
    // gets the beam's origin in world space.
    m_miningToolPosition = glm::vec4(glm::vec3(ship.m_miningToolPosition), 1.0f);
    const glm::vec2 bonus = ship.getMiningAddResources(m_miningLevel);
    // x is the lower and y the upper bound of the extra bunches drawn per asteroid; the casts cut
    // fractions off, so 1.9 counts as 1.
    m_bonusBunchesMin = static_cast<std::int32_t>(bonus.x);
    m_bonusBunchesMax = static_cast<std::int32_t>(bonus.y);
    m_probabilityModifier = ship.getMiningProbModifier(m_miningLevel);

    m_player = world.sceneGraph().getByName(kPlayerName);
    const std::uint32_t cargo =
        ship.getCargo(upgrades.getUpgradeLevel(ShipUpgrade::CARGO), upgrades.getCurrentSkin());
    // Room for two bunches per unit of cargo, but not under the floor: cargo 20 gives max(40, 60)
    // = 60, cargo 50 gives 100. updateOreBunches destroys the oldest bunches beyond this number.
    m_maxOreBunches = std::max<std::size_t>(std::size_t{2} * cargo, kMinOreBunches);

    // The debris effect lives as long as the process; its emission is
    // switched by the emitter's rate rather than by making and destroying it.
    m_debris = world.spawn();
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.miningDebris) {
        m_debrisEffect = presentation.miningDebris(world, m_debris, grelt::Id(kDebrisEffect));
    }
    // The effect's own rate is kept as the flow for BEAM_MINING before emission is turned down to
    // zero. The effect pointer stays null when the presentation offers no mining debris, so each
    // use of it checks first.
    if (m_debrisEffect != nullptr) m_debrisFlow = m_debrisEffect->getNominalRate();
    setDebrisRate(0.0f);
}

// Both loops fade out with their handles.
MiningProcess::~MiningProcess() = default;

void MiningProcess::setDebrisRate(float rate) {
    if (m_debrisEffect != nullptr) m_debrisEffect->setRate(rate);
}

float MiningProcess::getDebrisRate() const { return m_debrisEffect != nullptr ? m_debrisEffect->getRate() : 0.0f; }

bool MiningProcess::hasTag(grelt::Entity entity, grelt::Id tag) const { return m_world.tags().hasTag(entity, tag); }

AsteroidMiningData* MiningProcess::miningDataOf(grelt::Entity entity) const {
    return m_values != nullptr ? m_values->getObject<AsteroidMiningData>(entity, kMiningData) : nullptr;
}

void MiningProcess::destroySparks() {
    if (m_world.alive(m_sparks)) m_world.destroyWithChildren(m_sparks);
    m_sparks = grelt::Entity();
}

void MiningProcess::setBeamEnabled(bool on) {
    if (!on) {
        // The two loops are not stopped here: the next update finds no beam and stops them, and it
        // zeroes the debris rate as well.
        m_beam.reset();
        m_beamState = BEAM_OFF;
        destroySparks();
        return;
    }
    // Switching on twice keeps the running beam and its current state, so a repeated call does not
    // throw an ongoing BEAM_MINING back to idle.
    if (m_beam) return;
    m_beam = LaserBeam::create(m_world, 1, grelt::Id(kBeamMaterials), grelt::Id(kBeamMaterial), kBeamLength, kBeamWidth);
    // Without the visuals' factory there is no beam to mine with.
    if (!m_beam) return;
    m_beam->setMuzzleVfx(grelt::Id(kMuzzleIdle));
    setBeamState(BEAM_IDLE, nullptr);
    startSound(m_world, m_beamSound, kBeamSound);
}

void MiningProcess::setBeamState(BeamState state, const utils::RayHit* hit) {
    // Has to stand before the same-state return: update sets the rate to zero every time, so a
    // beam that stays on ore must raise it again on each call, even though nothing else changes.
    if (state == BEAM_MINING) setDebrisRate(m_debrisFlow);
    if (state == m_beamState) return;
    // The state is recorded only while a beam exists, which is why setBeamEnabled creates the beam
    // before it asks for BEAM_IDLE.
    if (m_beam) m_beamState = state;
    if (state == BEAM_IDLE) {
        setDebrisRate(0.0f);
        if (m_beam) {
            m_beam->setTexture(grelt::Id(kTextureIdle));
            m_beam->setEffectParams(0.8f, 20.0f);
            m_world.sceneGraph().setScale(m_beam->getRoot(), 1.0f);
            m_beam->setMuzzleVfx(grelt::Id(kMuzzleIdle));
        }
        m_miningSound.stop();
    } else if (state == BEAM_MINING) {
        if (m_beam) {
            m_beam->setTexture(grelt::Id(kTextureMining));
            // The distance is read once, on entering the state: a hit at 50 units gives 1.8 x 50 =
            // 90, and without a hit 100 units are assumed.
            m_beam->setEffectParams(5.0f, 1.8f * (hit != nullptr ? hit->distance : 100.0f));
            m_world.sceneGraph().setScale(m_beam->getRoot(), 2.0f);
            m_beam->setMuzzleVfx(grelt::Id(kMuzzleHit));
        }
        startSound(m_world, m_miningSound, kMiningSound);
    }
}

glm::vec3 MiningProcess::aimDirection() const {
    const glm::vec3 fallback = m_world.sceneGraph().getWorldDirection(m_player);
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (!camera) return fallback;
    // The same screen point is taken at depth 0 and depth 1; the line from one to the other is the
    // view ray under the aim point.
    const glm::vec3 nearPoint = camera->screenToWorldPoint(m_aimPoint.x, m_aimPoint.y, 0.0f);
    const glm::vec3 farPoint = camera->screenToWorldPoint(m_aimPoint.x, m_aimPoint.y, 1.0f);
    const glm::vec3 along = farPoint - nearPoint;
    const float length = glm::length(along);
    // A degenerate camera can make both points equal or not finite; the player's own facing then
    // stands in, so no NaN reaches the beam transform or the ray.
    return length > 0.0f && std::isfinite(length) ? along / length : fallback;
}

void MiningProcess::update(float dt, const glm::vec2& aim) {
    m_aimPoint = aim;
    // Off unless this update proves otherwise: only a setBeamState call with BEAM_MINING further
    // down turns the flow on again, so debris ends in the same update in which the beam leaves the
    // ore or is gone.
    setDebrisRate(0.0f);

    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    const glm::vec3 playerPosition = graph.getWorldPosition(m_player);
    m_miningSound.setPosition(playerPosition);
    m_beamSound.setPosition(playerPosition);

    if (m_beam) {
        const glm::vec3 direction = aimDirection();
        const glm::vec3 origin = glm::vec3(graph.getWorldTransform(m_player) * m_miningToolPosition);
        m_beam->setTransform(origin, direction, graph.getWorldUp(m_player));

        const utils::RayHit hit = utils::rayTestClosest(
            m_world.physics(), origin, origin + direction * kRayLength, [this](grelt::Entity entity) {
                // Entities of the player's team and loose bunches let the ray through. Without the
                // bunch test, ore just thrown from the surface would cover the asteroid and
                // interrupt the mining.
                return m_world.alive(entity) && !hasTag(entity, NPC_TEAM_PLAYER) && !hasTag(entity, ORE_BUNCH_TAG);
            });
        if (hit.entity.isValid() && m_world.alive(hit.entity)) {
            AsteroidMiningData* data = onBeamHit(hit, direction);
            // True means the hit points are used up. destroyAsteroid still reads the asteroid's
            // record and transform, so the entity itself may go only after it.
            if (data != nullptr && applyMiningDamage(hit, *data, dt)) {
                destroyAsteroid(hit.entity);
                m_world.destroyWithChildren(hit.entity);
            }
        } else {
            destroySparks();
            setBeamState(BEAM_IDLE, nullptr);
        }
    } else {
        m_miningSound.stop();
        m_beamSound.stop();
    }

    // Runs with the beam off too, so bunches already released can still be collected or run out of
    // time.
    updateOreBunches(dt);

    if (!m_achievementReported && m_world.tags().getCountByTag(ASTEROID_WITH_ORE_TAG) == 0) {
        m_achievementReported = true;
        if (m_reportAchievement) m_reportAchievement(ACHIEVEMENT_DESTROY_ALL_ASTEROIDS_ON_MINING_FIELD);
    }
}

AsteroidMiningData* MiningProcess::onBeamHit(const utils::RayHit& hit, const glm::vec3& direction) {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    if (!m_world.alive(m_sparks)) {
        m_sparks = m_world.spawn();
        showEffect(m_world, m_sparks, grelt::Id(kSparksEffect));
    }
    graph.setPosition(m_sparks, hit.point);

    AsteroidMiningData* data = nullptr;
    if (hasTag(hit.entity, ASTEROID_WITH_ORE_TAG)) {
        setBeamState(BEAM_MINING, &hit);
        graph.setPosition(m_debris, hit.point);
        // An entity with the ore tag but no record shows the mining beam, yet null goes back to
        // update and it takes no damage.
        data = miningDataOf(hit.entity);
        if (data != nullptr) setDebrisTextureRange(*data);
    } else {
        setBeamState(BEAM_IDLE, nullptr);
    }

    // A separate test from the ore tag: the pieces made by destroyAsteroid carry this tag without
    // the ore one, so the beam pushes them about but cannot mine them.
    if (hasTag(hit.entity, ASTEROID_TAG)) {
        btRigidBody* body = m_world.physics().getBody(hit.entity);
        // Bullet gives static and kinematic bodies an inverse mass of zero; an impulse cannot move
        // them.
        if (body != nullptr && body->getInvMass() != 0.0f) {
            // The hit point in the body's own frame stands for the offset
            // from its centre: a slight push and spin every frame of contact.
            body->applyImpulse(toBullet(direction * kPushPerFrame), toBullet(hit.localPoint));
        }
    }
    return data;
}

void MiningProcess::setDebrisTextureRange(const AsteroidMiningData& data) {
    const glm::ivec2 range(static_cast<int>(data.debrisTextureIndexMin), static_cast<int>(data.debrisTextureIndexMax));
    // Called on every update spent on ore, so the emitter is touched only when the range differs
    // from the last one, as when the beam moves to another kind of asteroid.
    if (range == m_debrisTextureRange) return;
    m_debrisTextureRange = range;
    if (m_debrisEffect != nullptr) {
        m_debrisEffect->setTextureRange(data.debrisTextureIndexMin, data.debrisTextureIndexMax);
    }
}

bool MiningProcess::applyMiningDamage(const utils::RayHit& hit, AsteroidMiningData& hitData, float dt) {
    AsteroidMiningData* data = &hitData;
    // The number of bunches is settled once, at first contact. Drawing it again later would change
    // the share of hit points each bunch stands for while some are already out.
    if (!data->miningStarted) {
        data->oreBunchesTotal = data->oreBunches + grelt::utils::randIntRange(m_bonusBunchesMin, m_bonusBunchesMax);
        data->miningStarted = true;
        // The first asteroid a player ever mines is a short one.
        if (PlayerProgressState* progress = progressState(); progress != nullptr && !progress->usedNewMiningSystem) {
            // Both values are replaced before this update's damage is taken off, so the shares
            // below are worked out from the shortened total. The progress flag then keeps later
            // asteroids at their own hit points.
            data->miningHP = kFirstAsteroidHP;
            data->miningHPLeft = kFirstAsteroidHP;
            progress->usedNewMiningSystem = true;
        }
    }
    // Kept between 0 and miningHP: a damage of 20 per second over 0.05 s takes off 1, and a last
    // step larger than what is left ends at exactly 0.
    data->miningHPLeft = std::min(std::max(data->miningHPLeft - m_miningDamage * dt, 0.0f), data->miningHP);

    // The k-th bunch comes out once k / total of the hit points are gone.
    std::int32_t due = 0;
    if (data->oreBunchesTotal > 0) {
        if (data->miningHP > 0.0f) {
            const float share = data->miningHP / static_cast<float>(data->oreBunchesTotal);
            // With 40 hit points and 4 bunches a share is 10; at 25 left, 15 / 10 = 1.5 shares are
            // gone. The upper bound keeps rounding from giving more bunches than the total.
            const float released = std::min((data->miningHP - data->miningHPLeft) / share,
                                            static_cast<float>(data->oreBunchesTotal));
            // The fraction is dropped and what is already out is taken off: 1.5 released with 0
            // spawned makes 1 due. A long frame may owe several, and the loop below spawns them
            // all in this update.
            due = static_cast<std::int32_t>(released) - data->oreBunchesSpawned;
        } else {
            // No hit points to share out: all of them are gone at once.
            due = data->oreBunchesTotal - data->oreBunchesSpawned;
        }
    }
    // Read before the loop, since the record may be gone after it; the answer to update then still
    // holds.
    const bool usedUp = data->miningHPLeft <= 0.0f;
    for (; due > 0; --due) {
        spawnOreBunch(hit, *data);
        // Spawning gives new entities data of their own; look the record up
        // again rather than trust the earlier address.
        data = miningDataOf(hit.entity);
        if (data == nullptr) break;
        data->oreBunchesSpawned += 1;
    }
    return usedUp;
}

void MiningProcess::spawnOreBunch(const utils::RayHit& hit, const AsteroidMiningData& data) {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    grelt::PhysicsComponentProcessor& physics = m_world.physics();
    // Rolled before the first spawn: data refers to a stored record that may move once new
    // entities get data of their own.
    const Inventory goods = rollOreBunchGoods(data);

    const grelt::Entity bunch = m_world.spawn();
    m_world.tags().add(bunch, ORE_BUNCH_TAG);
    graph.setPosition(bunch, hit.point);
    graph.setScale(bunch, 0.5f);
    graph.setOrientation2(bunch, utils::randomUnitVector() * 360.0f);
    m_world.staticMesh().add(bunch, MICRO_ASTEROID_MESHES[grelt::utils::rand() % 2]);

    btRigidBody* body =
        buildRigidBody(physics, bunch, physics.createSphereShape(kBunchRadius), RigidBodySettings::pickup());
    physics.addBody(bunch, body, kBunchGroup);

    const grelt::Entity glow = m_world.spawn();
    graph.setScale(glow, 6.0f);
    showEffect(m_world, glow, grelt::Id(kOreBunchEffect));
    graph.attachChild(bunch, glow);

    if (m_goods != nullptr) {
        m_goods->add(bunch);
        m_goods->addInventory(bunch, goods);
    }
    if (m_values != nullptr) m_values->setFloat(bunch, kLifetime, grelt::utils::randFloatRange(4.0f, 7.0f));

    // One draw after the other: the operands of one expression are drawn in
    // an order each compiler picks, and a run must not depend on the build.
    const glm::vec3 scatter = utils::randomUnitVector();
    const float speed = grelt::utils::randFloatRange(7.0f, 8.0f);
    // For a unit normal the sum never points into the surface: the scatter can at worst cancel the
    // normal, leaving no throw at all, and at best double it, for an impulse of up to 16.
    const glm::vec3 thrown = (hit.normal + scatter) * speed;
    body->applyCentralImpulse(toBullet(thrown));

    playSound3D(m_world, numberedSound(kOreSoundPrefix), hit.point);
    m_bunches.push_back(bunch);
}

Inventory MiningProcess::rollOreBunchGoods(const AsteroidMiningData& data) const {
    Inventory goods;
    // For a modifier of zero or more the chance runs from 0.03 to 0.13: 0.07 gives 0.02 + 0.03 =
    // 0.05, and from 0.35 on the cap of 0.1 holds. A crystal replaces the ordinary goods instead
    // of adding to them.
    const float crystalChance = std::min(m_probabilityModifier / 3.5f, 0.1f) + 0.03f;
    if (grelt::utils::randFloatRange(0.0f, 1.0f) < crystalChance) {
        goods.addItem(kOreCrystal, 1);
        return goods;
    }
    const float draw = grelt::utils::randFloatRange(0.0f, 0.99f);
    for (const AsteroidMiningData::GoodsDrop& drop : data.goods) {
        // The first entry that reaches the draw wins, so the list's order matters and
        // probabilities work as rising thresholds. With 0.3 and 0.7, a draw of 0.35 takes the
        // second entry; a modifier of 0.1 lifts the first to 0.4 and it wins instead. If no entry
        // reaches the draw, the bunch is empty.
        if (drop.probability + m_probabilityModifier >= draw) {
            const std::int32_t count = grelt::utils::randIntRange(drop.minCount, drop.maxCount);
            if (count > 0) goods.addItem(drop.id, count);
            break;
        }
    }
    return goods;
}

bool MiningProcess::collectOreBunch(grelt::Entity bunch) {
    GoodsComponentProcessor* goods = m_goods;
    if (goods == nullptr) return false;
    const std::int32_t space = goods->getFreeCargoSpace(m_player);
    // False leaves the bunch in the world. Space is asked for again for every bunch, because one
    // collected earlier in the same update may have filled the hold.
    if (space < 1) return false;

    auto loaded = std::make_shared<Inventory>();
    if (Inventory* held = goods->getInventory(bunch)) {
        // What does not fit stays in the bunch and goes with it.
        for (std::int32_t taken = 0; taken < space && held->getTotalCount() >= 1; ++taken) {
            loaded->addItem(held->takeRandomItem(), 1);
        }
    }
    goods->addCargo(m_player, loaded->getTotalCount());
    goods->addInventory(m_player, *loaded);
    // Published while the bunch is still alive, as its position goes into the event; the caller
    // destroys it afterwards.
    publish(events::PlayerGetsOreBunch{loaded, m_world.sceneGraph().getWorldPosition(bunch)});
    return true;
}

void MiningProcess::destroyAsteroid(grelt::Entity asteroid) {
    const AsteroidMiningData* data = miningDataOf(asteroid);
    if (data == nullptr) return;
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    grelt::PhysicsComponentProcessor& physics = m_world.physics();
    const glm::vec3 position = graph.getWorldPosition(asteroid);
    const glm::vec3 scale = graph.getLocalScale(asteroid);
    const glm::quat orientation = graph.getLocalOrientation(asteroid);

    // An asteroid without mesh sets breaks without pieces.
    std::vector<grelt::Id> pieces;
    if (!data->destructedMeshes.empty()) {
        // Copied out of the record, not referred to, because the pieces spawned below may move it.
        // The cast comes before the remainder so that the index is taken with unsigned numbers.
        pieces = data->destructedMeshes[static_cast<std::size_t>(grelt::utils::rand()) % data->destructedMeshes.size()];
    }
    grelt::PhysicsComponentCreationParams params;
    params.groupId = kPieceGroup;
    params.shape = grelt::PhysicsComponentCreationParams::ConvexHull;
    params.mass = 0.3f;
    params.friction = 0.4f;
    params.restitution = 0.1f;
    params.linearDamping = 0.1f;
    params.angularDamping = 0.5f;
    params.disableDeactivation = false;
    params.noContactResponse = false;
    for (const grelt::Id mesh : pieces) {
        const grelt::Entity piece = m_world.spawn();
        // Every piece starts with the asteroid's own place, scale and orientation, so the set
        // stands where the whole body was.
        graph.setPosition(piece, position);
        graph.setScale(piece, scale);
        graph.setOrientation(piece, orientation);
        m_world.staticMesh().add(piece, mesh);
        physics.add(piece, params, mesh);
        m_world.tags().add(piece, OBSTACLE_TAG);
        m_world.tags().add(piece, ASTEROID_TAG);
        if (btRigidBody* body = physics.getBody(piece)) {
            // The sum Bullet's applyTorqueImpulse makes: a randomly directed torque impulse of
            // size 6 through the inverse inertia, so pieces with less inertia spin faster.
            const btVector3 spin = body->getInvInertiaTensorWorld() * toBullet(utils::randomUnitVector() * kPieceSpin) *
                                   body->getAngularFactor();
            body->setAngularVelocity(body->getAngularVelocity() + spin);
        }
    }

    // Sent before update destroys the asteroid, so listeners called during the publish get an
    // entity that is still alive.
    publish(events::MiningAsteroidDepleted{asteroid});
    DebrisMgr(m_world).spawnMicroAsteroids(position, scale);
    playSound3D(m_world, numberedSound(kExplosionSoundPrefix), position);
}

void MiningProcess::updateOreBunches(float dt) {
    grelt::PhysicsComponentProcessor& physics = m_world.physics();
    btRigidBody* playerBody = physics.getBody(m_player);
    if (playerBody == nullptr) return;

    const auto& tagged = m_world.tags().getEntitiesWithTag(ORE_BUNCH_TAG);
    GoodsComponentProcessor* goods = m_goods;
    DataComponentProcessor* values = m_values;
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();

    if (goods == nullptr || !goods->has(m_player) || goods->getFreeCargoSpace(m_player) < 1) {
        // No room: bunches age where they are and vanish when their time is up.
        for (const grelt::Entity bunch : tagged) {
            // A bunch without a stored lifetime reads 0 and goes at once. Otherwise the test comes
            // before the subtraction: 0.01 left and a 0.02 s update store -0.01, and the next
            // update with a full hold removes it.
            const float life = values != nullptr ? values->getFloat(bunch, kLifetime, 0.0f) : 0.0f;
            if (life <= 0.0f) {
                m_world.destroySoon(bunch);
            } else if (values != nullptr) {
                values->setFloat(bunch, kLifetime, life - dt);
            }
        }
        // The tag's set is not walked any more: what is done goes now.
        m_world.destroyQueued();
        return;
    }

    const glm::vec3 playerPosition = graph.getWorldPosition(m_player);
    for (const grelt::Entity bunch : tagged) {
        const glm::vec3 position = graph.getWorldPosition(bunch);
        // Bunches out of reach are neither pulled nor tested for contact. Written as a negated
        // comparison, it also skips a distance that is NaN.
        if (!(glm::distance(playerPosition, position) < kPullRadius)) continue;
        btRigidBody* body = physics.getBody(bunch);
        if (body == nullptr) continue;
        // A central force for the next step, growing with the distance.
        body->applyCentralForce(toBullet((playerPosition - position) * kPullStrength));
        utils::CollidesWithCallback contact;
        physics.getPhysicsWorld()->contactPairTest(body, playerBody, contact);
        // Only marked here, because the loop is still walking the tag's entities; destroyQueued
        // removes the marked ones after it. A touching bunch that was refused for lack of space
        // stays.
        if (contact.collided && collectOreBunch(bunch)) m_world.destroySoon(bunch);
    }
    m_world.destroyQueued();

    // Dead handles go first so that the size counts living bunches only. New bunches are added at
    // the back, so the front is the oldest: with a limit of 60 and 63 alive, the three oldest are
    // destroyed.
    m_bunches.remove_if([this](grelt::Entity bunch) { return !m_world.alive(bunch); });
    while (m_bunches.size() > m_maxOreBunches) {
        m_world.destroyWithChildren(m_bunches.front());
        m_bunches.pop_front();
    }
}

} // namespace zorva
