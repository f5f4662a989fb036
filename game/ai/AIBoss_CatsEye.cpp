/*
 * Runs the fight of a boss whose weapons are two launcher groups and a set of mounted turrets.
 * init() builds both groups, finds the turrets and reads the volley interval; until it has
 * succeeded, update() does nothing. Each update() first settles the turrets, then the launchers,
 * and each of these passes collects notices that tell() publishes after the pass has changed its
 * own state. Listeners may remove the boss, so tell() returns whether it still lives and update()
 * stops when it does not. Once both groups and all turrets are gone, the boss gets health of its
 * own, which is also the mark that the end was announced.
 */
#include "game/app/RigidBodies.h"
#include "game/ai/AIBoss_CatsEye.h"

#include <algorithm>
#include <string>
#include <utility>

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/WeaponDescription.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

namespace zorva {

namespace {

constexpr std::array<const char*, 4> kLeftNames{"missile_launcher_left_1", "missile_launcher_left_2",
                                                "missile_launcher_left_3", "missile_launcher_left_4"};
constexpr std::array<const char*, 4> kRightNames{"missile_launcher_right_1", "missile_launcher_right_2",
                                                 "missile_launcher_right_3", "missile_launcher_right_4"};
// The hit boxes are named so the level's script finds them from the boss,
// as it finds the launchers.
constexpr const char* kLeftHitBoxName = "missile_launcher_left_hit_box";
constexpr const char* kRightHitBoxName = "missile_launcher_right_hit_box";
// The two positions mirror each other in x, so the left and right boxes sit evenly about the boss.
const glm::vec3 kLeftHitBox(-0.0754f, -0.0149f, -0.4859f);
const glm::vec3 kRightHitBox(0.0754f, -0.0149f, -0.4859f);
// Half sizes, as Bullet's box shape takes them: before scaling the box measures 0.0188 by 0.121 by
// 0.3356.
const glm::vec3 kHitBoxHalfExtents(0.0094f, 0.0605f, 0.1678f);
// Replaces the missile count from the catalog in init(), so a long fight does not leave the groups
// without volleys.
constexpr std::int32_t kLauncherVolleys = 10000;
constexpr grelt::Id kHitBoxGroup{"obstacle_special"};
constexpr grelt::Id kMissileGroup{"enemy_bullet"};
constexpr grelt::Id kLaunchInterval{"missile_launch_interval"};

// An invisible box that follows its parent and only takes hits.
void giveHitBoxBody(grelt::World& world, grelt::Entity hitBox, const glm::vec3& scale) {
    // Without a physics processor the hit box still has its name, tags and health, but no body.
    grelt::PhysicsComponentProcessor* physics = physicsOf(world);
    if (physics == nullptr) {
        return;
    }
    btBoxShape* shape = physics->createBoxShape(kHitBoxHalfExtents);
    // The half extents are given for an unscaled boss, so the shape takes the boss's scale: at
    // scale 100 the box is 1.88 wide.
    shape->setLocalScaling(btVector3(scale.x, scale.y, scale.z));
    RigidBodySettings settings;
    settings.linearDamping = 0.5f;
    settings.angularDamping = 0.5f;
    settings.friction = 0.0f;
    settings.kinematic = true;
    settings.noContactResponse = true;
    settings.alwaysActive = true;
    physics->addBody(hitBox, buildRigidBody(*physics, hitBox, shape, settings), kHitBoxGroup);
}

} // namespace

AIBoss_CatsEye::LauncherGroup::LauncherGroup(grelt::World& world, grelt::Entity boss,
                                             const std::array<const char*, 4>& names, const char* hitBoxName,
                                             const glm::vec3& hitBoxPosition,
                                             const MissileLauncherWeaponDescription* params,
                                             std::vector<std::string>& missing)
    : m_world(world), m_boss(boss) {
    auto& sceneGraph = world.sceneGraph();
    auto* launchers = world.findProcessor<MissileLauncherComponentProcessor>();
    // With no parameters the names are not even looked up, so nothing lands in "missing" and
    // init() reports the absent weapon alone.
    if (params != nullptr && launchers != nullptr) {
        for (const char* name : names) {
            const grelt::Entity launcher = sceneGraph.getByName(boss, grelt::Id(name));
            // A child that is not there is noted for the report in init() and skipped, so the
            // group goes on with the launchers it has.
            if (!world.alive(launcher)) {
                missing.emplace_back(name);
                continue;
            }
            launchers->add(launcher, *params, kMissileGroup, glm::vec3(0.0f));
            m_launchers.push_back(launcher);
        }
    }
    // The hit box is made even for a group with no launchers. Such a group still counts as alive,
    // and its box must be shot down before the end check in update() can pass.
    m_hitBox = world.spawn();
    sceneGraph.setName(m_hitBox, grelt::Id(hitBoxName));
    sceneGraph.setPosition(m_hitBox, hitBoxPosition);
    sceneGraph.attachChild(boss, m_hitBox);
    giveHitBoxBody(world, m_hitBox, sceneGraph.getLocalScale(boss));
    world.tags().add(m_hitBox, NPC_ENEMY_TAG);
    world.tags().add(m_hitBox, NPC_FREEHUNT_ELITE);
    if (auto* health = world.findProcessor<HealthComponentProcessor>()) {
        health->add(m_hitBox, kHitBoxHealth);
        // The entity has to outlive its health: update() learns of the group's death by reading
        // zero from this component. Were the box destroyed at zero, has() would fail and the group
        // would stay alive for good.
        health->setDestroyWhenNoHealth(m_hitBox, false);
    }
}

bool AIBoss_CatsEye::LauncherGroup::update() {
    // The player is cached and looked up again by name once the cached entity is dead, so a new
    // player under the same name is picked up. fire() does no lookup of its own and relies on
    // this.
    if (!m_world.alive(m_playerEntity)) {
        m_playerEntity = m_world.sceneGraph().getByName(ENTITY_NAME_PLAYER);
    }
    auto* health = m_world.findProcessor<HealthComponentProcessor>();
    // A missing health processor or component counts as "not lost", so the group stays alive then.
    if (!m_alive || health == nullptr || !health->has(m_hitBox) || health->getHealthPercent(m_hitBox) > 0.0f) {
        return false;
    }
    health->remove(m_hitBox);
    m_alive = false;
    return true;
}

bool AIBoss_CatsEye::LauncherGroup::fire(bool isLeft) {
    // Before the first successful lookup in update() the player entity is empty, and the volley is
    // refused here.
    if (!m_world.alive(m_playerEntity) || !m_world.alive(m_boss)) {
        return false;
    }
    const auto& sceneGraph = m_world.sceneGraph();
    const glm::vec3 toPlayer = sceneGraph.getWorldPosition(m_playerEntity) - sceneGraph.getWorldPosition(m_hitBox);
    const float distance = glm::length(toPlayer);
    // Besides keeping the minimum range, this keeps the division by the distance below away from
    // zero.
    if (distance < kNearestVolleyDistance) {
        return false;
    }
    // The side is judged from the boss's right axis. A player 40 to the right and 30 ahead of the
    // box is 50 away and gives 40 / 50 = 0.8 for the right group, which fires, and -0.8 for the
    // left, which does not. Straight ahead gives 0, and neither fires.
    const glm::vec3 side = isLeft ? -sceneGraph.getWorldRight(m_boss) : sceneGraph.getWorldRight(m_boss);
    if (glm::dot(toPlayer / distance, side) <= 0.0f) {
        return false;
    }
    auto* launchers = m_world.findProcessor<MissileLauncherComponentProcessor>();
    // Launchers that have gone or lost their component are passed over. The result says that the
    // player was in reach, not that a missile left, so the timer restarts even if no launcher was
    // able to fire.
    for (const grelt::Entity launcher : m_launchers) {
        if (launchers != nullptr && m_world.alive(launcher) && launchers->has(launcher)) {
            launchers->fire(launcher, m_playerEntity);
        }
    }
    return true;
}

AIBoss_CatsEye::AIBoss_CatsEye() = default;

AIBoss_CatsEye::~AIBoss_CatsEye() = default;

// On an early return here the groups stay null, which update() takes as the sign to do nothing.
void AIBoss_CatsEye::init(AIAgentState* state, const Json::Value&) {
    m_state = state;
    m_world = state != nullptr ? state->world : nullptr;
    if (m_state == nullptr || m_world == nullptr || m_world->hierarchy() == nullptr) {
        return;
    }
    const grelt::Entity boss = m_state->self;
    const WeaponDescription* weapon =
        services().database != nullptr ? services().database->getWeapon(grelt::Id(kLauncherWeapon)) : nullptr;
    // A local copy is enough: the group constructor hands the parameters to the processor and does
    // not keep the pointer.
    MissileLauncherWeaponDescription params;
    if (weapon != nullptr) {
        params = weapon->getMissileLauncherParams();
        params.maxMissiles = kLauncherVolleys;
    } else {
        reportLoaderProblem("ai", std::string("the weapon \"") + kLauncherWeapon +
                                      "\" is not in the catalog; the boss has no missile launchers");
    }
    // Both groups add to the same list, so one report names every absent launcher.
    std::vector<std::string> missing;
    m_leftGroup = std::make_unique<LauncherGroup>(*m_world, boss, kLeftNames, kLeftHitBoxName, kLeftHitBox,
                                                  weapon != nullptr ? &params : nullptr, missing);
    m_rightGroup = std::make_unique<LauncherGroup>(*m_world, boss, kRightNames, kRightHitBoxName, kRightHitBox,
                                                   weapon != nullptr ? &params : nullptr, missing);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            names += (names.empty() ? "" : ", ") + name;
        }
        reportLoaderProblem("ai", "the boss has no child " + names + "; those launchers are left out");
    }
    // Without this value the interval is 0 to 0, which leaves the timer due after each volley and
    // gives one group a turn in every update.
    if (auto* values = m_world->findProcessor<DataComponentProcessor>()) {
        m_launchInterval = values->getVec2(boss, kLaunchInterval, 0.0f, 0.0f);
    }
    m_launchTimer = 1.0f;
    m_currentGroup = m_leftGroup.get();

    m_turrets.find(*m_world, boss);
    m_turrets.configure();
    m_turrets.addTag(NPC_ENEMY_TAG);
    m_turrets.addTag(NPC_FREEHUNT_ELITE);

    // Health already on the boss makes the end check in update() return before it adds any or
    // publishes, because it reads that health as "already done".
    if (auto* health = m_world->findProcessor<HealthComponentProcessor>(); health != nullptr && health->has(boss)) {
        reportLoaderProblem("ai", "the boss already has health: losing every weapon will neither add any nor tell "
                                  "the mission script");
    }
}

bool AIBoss_CatsEye::bossAlive() const {
    return m_state != nullptr && m_world != nullptr && m_world->alive(m_state->self);
}

// Nothing is needed for switching on, since each update() hands the turrets the agent's target
// again. For the same reason switching off lasts only until the next update().
void AIBoss_CatsEye::setActive(bool active) {
    if (!active) {
        m_turrets.setTarget(grelt::Entity());
    }
}

void AIBoss_CatsEye::update(float dt) {
    if (!bossAlive() || !m_leftGroup) {
        return;
    }
    std::vector<Notice> notices;
    std::vector<grelt::Entity> dead;
    updateTurrets(notices, dead);
    const bool told = tell(notices);
    // The lost turrets go after their notices, so that listeners are told of an entity that has
    // not yet been handed over for destruction. This runs even if the boss went meanwhile, as the
    // turrets are already out of m_turrets.
    for (const grelt::Entity turret : dead) {
        m_world->destroyWhenSafe(turret, true);
    }
    if (!told) {
        return;
    }
    notices.clear();
    updateLaunchers(dt, notices);
    if (!tell(notices)) {
        return;
    }
    // The end check.
    if (m_leftGroup->isAlive() || m_rightGroup->isAlive() || !m_turrets.empty()) {
        return;
    }
    // The boss's own health doubles as the "done" flag: it is added before the event goes out, and
    // from then on has() ends the check here, so the event is sent once.
    auto* health = m_world->findProcessor<HealthComponentProcessor>();
    const grelt::Entity boss = m_state->self;
    if (health == nullptr || health->has(boss)) {
        return;
    }
    health->add(boss, kFinalHealth);
    publish(std::string(events::string_event::BOSS3_ALL_WEAPONS_DESTROYED));
}

// Counts down through the losses one by one, as if they had come in separate frames. With two of
// four turrets lost at once, "left" starts at 2 + 2 = 4; the first loss leaves 3 and asks for
// nothing, the second leaves 2 and asks for support.
void AIBoss_CatsEye::updateTurrets(std::vector<Notice>& notices, std::vector<grelt::Entity>& dead) {
    m_turrets.setTarget(m_state->target);
    dead = m_turrets.takeLost();
    std::size_t left = m_turrets.size() + dead.size();
    for (const grelt::Entity turret : dead) {
        --left;
        notices.push_back({Notice::TurretLost, turret, {}, nullptr});
        if (left == 1 || left == 2) {
            notices.push_back({Notice::Text, {}, {}, events::string_event::BOSS3_SUPPORT_REQUEST});
        }
        notices.push_back({Notice::Text, {}, {}, events::string_event::BOSS3_WEAPON_DESTROYED});
    }
}

void AIBoss_CatsEye::updateLaunchers(float dt, std::vector<Notice>& notices) {
    // Both groups are updated whoever's turn it is, because update() also watches the hit box and
    // keeps the player entity current.
    for (LauncherGroup* group : {m_leftGroup.get(), m_rightGroup.get()}) {
        if (group->update()) {
            notices.push_back({Notice::GroupLost, {}, group->getLaunchers(), nullptr});
            notices.push_back({Notice::Text, {}, {}, events::string_event::BOSS3_WEAPON_DESTROYED});
        }
    }
    // The flag belongs to the left group alone. Requests caused by turret losses neither set it
    // nor look at it.
    if (!m_leftGroup->isAlive() && !m_supportRequested) {
        m_supportRequested = true;
        notices.push_back({Notice::Text, {}, {}, events::string_event::BOSS3_SUPPORT_REQUEST});
    }
    m_launchTimer -= dt;
    if (m_launchTimer > 0.0f) {
        return;
    }
    LauncherGroup* group = m_currentGroup;
    const bool isLeft = group == m_leftGroup.get();
    // After a volley, with frames of 0.1 s and a timer that went from 0.04 to -0.06, a drawn
    // interval of 3 s gives 2.94. If the groups were held back for 2 s, the timer stands near -2,
    // is cut to -0.1 and gives 2.9. Without a volley the timer stays due and the other group tries
    // in the next update.
    if (group->isAlive() && group->fire(isLeft)) {
        // The next interval counts from when this volley was due within the
        // frame; one held back by a group that could not fire, from now.
        m_launchTimer = std::max(m_launchTimer, -dt) +
                        grelt::utils::randFloatRange(m_launchInterval.x, m_launchInterval.y);
    }
    // The turn passes also after a refused volley or on a dead group, so one group out of reach
    // does not block the other.
    m_currentGroup = isLeft ? m_rightGroup.get() : m_leftGroup.get();
}

bool AIBoss_CatsEye::tell(const std::vector<Notice>& notices) const {
    const grelt::Entity boss = m_state->self;
    for (const Notice& notice : notices) {
        // Asked again before each notice, because a listener to the one before may have removed
        // the boss.
        if (!bossAlive()) {
            return false;
        }
        switch (notice.kind) {
        case Notice::TurretLost:
            publish(events::Boss_2_TurretDestroyed{notice.turret, boss});
            break;
        case Notice::GroupLost:
            publish(events::Boss_3_MissileLauncherGroupDestroyed{notice.launchers});
            break;
        case Notice::Text:
            publish(std::string(notice.text));
            break;
        }
    }
    // Covers the last notice, whose listeners may have removed the boss after the check in the
    // loop.
    return bossAlive();
}

} // namespace zorva
