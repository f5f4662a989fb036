/*
 * Drives the AI agents of a world: every frame it refreshes an agent's shared state and then lets
 * the agent's behaviour act on it. The loader turns entity data into a record, and the behaviour's
 * init waits for the agent's first update. Damage events write into the same state and can
 * redirect the target, which the next refresh checks again. Calls into a behaviour can change the
 * record store, so shared pointers are held across them and records are looked up again before
 * further use.
 */
#include "game/gameplay/AIComponentProcessor.h"

#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldFileLoader.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameServices.h"
#include "game/app/Events.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"

namespace zorva {

namespace {

// Compared with playerDamage divided by maximum health, so the value is a fraction: 0.25 means a
// quarter of the hit points.
constexpr grelt::Id kFocusOnPlayerDamagePerc{"focus_on_player_damage_perc"};
constexpr grelt::Id kDefaultThrust{"default_thrust"};

} // namespace

// The three processors are looked up once, here; one added to the world later stays null for this
// object, and without health no target ever counts as valid.
AIComponentProcessor::AIComponentProcessor(grelt::World& world, grelt::Entity player)
    : m_world(world),
      m_health(world.findProcessor<HealthComponentProcessor>()),
      m_movement(world.findProcessor<ShipMovementComponentProcessor>()),
      m_player(world.findProcessor<PlayerComponentProcessor>()),
      m_playerEntity(player),
      m_walk(&world) {
    m_damageApplied = subscribe(this, &AIComponentProcessor::onEntityDamageApplied);
}

AIComponentProcessor::~AIComponentProcessor() = default;

void AIComponentProcessor::add(grelt::Entity entity, const Json::Value& data, std::string sourceFile) {
    if (m_store.has(entity)) {
        return;
    }
    auto state = std::make_shared<AIAgentState>();
    state->world = &m_world;
    state->defaultThrust = 1.0f;
    // Full thrust of 1 applies both when the world has no data processor and when the entity
    // stores no such value.
    if (auto* values = m_world.findProcessor<DataComponentProcessor>()) {
        state->defaultThrust = values->getFloat(entity, kDefaultThrust, 1.0f);
    }
    updateAgentState(entity, *state);
    Data record;
    record.behaviourJson = data;
    record.agentState = std::move(state);
    record.behaviour = IAIAgentBehaviour::create(data);
    record.serial = m_walk.nextSerial();
    record.sourceFile = std::move(sourceFile);
    m_store.add(entity, std::move(record));
}

void AIComponentProcessor::update(float frameTime) {
    if (m_store.empty()) {
        return;
    }
    const float dt = frameTime;
    m_walk.run(m_store, [this, dt](grelt::Entity entity, Data& record) {
        // Held here: a behaviour may remove its own agent (and so the record)
        // from inside its calls.
        const std::shared_ptr<AIAgentState> state = record.agentState;
        const std::shared_ptr<IAIAgentBehaviour> behaviour = record.behaviour;
        // Runs for inactive agents and for those without a behaviour too, so their state stays
        // current for whoever reads it through getAgentState.
        updateAgentState(entity, *state);
        if (!behaviour) {
            return;
        }
        // Comes before the active check, so an agent that is inactive on its first frame is still
        // initialised then. The flag is set and the data moved out before the call, because init
        // may remove the agent and the record with it.
        if (!record.initialized) {
            record.initialized = true;
            const Json::Value data = std::exchange(record.behaviourJson, Json::Value());
            const ScopedLoaderReportFile reports(std::exchange(record.sourceFile, std::string()));
            behaviour->init(state.get(), data);
        }
        // Looked up afresh because init may have removed or deactivated the agent; the record
        // reference must not be used past that call.
        const Data* after = m_store.find(entity);
        if (after != nullptr && after->active) {
            behaviour->update(dt);
        }
    });
}

bool AIComponentProcessor::isActive(grelt::Entity entity) const {
    const Data* record = m_store.find(entity);
    return record != nullptr && record->active;
}

void AIComponentProcessor::setActive(grelt::Entity entity, bool active) {
    Data* record = m_store.find(entity);
    if (record == nullptr || record->active == active) {
        return;
    }
    // The behaviour is told before the flag changes, so isActive still gives the old answer during
    // its call.
    if (const std::shared_ptr<IAIAgentBehaviour> behaviour = record->behaviour) {
        behaviour->setActive(active);
        // The call may have removed the agent, which would leave the earlier pointer dangling.
        record = m_store.find(entity);
        if (record == nullptr) {
            return;
        }
    }
    record->active = active;
}

void AIComponentProcessor::setTarget(grelt::Entity entity, grelt::Entity target) {
    Data* record = m_store.find(entity);
    if (record == nullptr) {
        return;
    }
    // The refresh below clears the target again if the agent has no targets tag, so set the tag
    // first. With a tag, an invalid target is replaced by a random carrier.
    record->agentState->target = target;
    updateAgentState(entity, *record->agentState);
}

// Does not refresh. A valid target already held is kept even if it lacks the new tag; an empty tag
// drops it at the next refresh.
void AIComponentProcessor::setTargetsTag(grelt::Entity entity, grelt::Id tag) {
    if (Data* record = m_store.find(entity)) {
        record->agentState->targetsTag = tag;
    }
}

bool AIComponentProcessor::wasDamagedByPlayer(grelt::Entity entity) const {
    const Data* record = m_store.find(entity);
    return record != nullptr && record->agentState->damagedByPlayer;
}

void AIComponentProcessor::sendEvent(const std::string& eventName) {
    const grelt::Id event(eventName);
    // A copy: a behaviour may add or remove agents while it handles the event.
    const std::vector<grelt::Entity> agents = m_store.entities();
    // Agents removed by an earlier handler are skipped, and agents added by one do not get this
    // event.
    for (grelt::Entity agent : agents) {
        const Data* record = m_store.find(agent);
        if (record == nullptr) {
            continue;
        }
        if (const std::shared_ptr<IAIAgentBehaviour> behaviour = record->behaviour) {
            behaviour->onEvent(event);
        }
    }
}

void AIComponentProcessor::sendEvent2(grelt::Entity entity, const std::string& eventName) {
    const Data* record = m_store.find(entity);
    if (record == nullptr) {
        return;
    }
    if (const std::shared_ptr<IAIAgentBehaviour> behaviour = record->behaviour) {
        behaviour->onEvent(grelt::Id(eventName));
    }
}

// The pointer is borrowed from the record: do not keep it past the agent's removal. The same goes
// for getBehaviour.
AIAgentState* AIComponentProcessor::getAgentState(grelt::Entity entity) const {
    const Data* record = m_store.find(entity);
    return record == nullptr ? nullptr : record->agentState.get();
}

IAIAgentBehaviour* AIComponentProcessor::getBehaviour(grelt::Entity entity) const {
    const Data* record = m_store.find(entity);
    return record == nullptr ? nullptr : record->behaviour.get();
}

// The order matters: the target is settled first, then its placement is read, then the direction
// and distance are derived, and facingTarget last, since it needs both direction and toTarget.
void AIComponentProcessor::updateAgentState(grelt::Entity entity, AIAgentState& state) {
    const auto& sceneGraph = m_world.sceneGraph();
    const glm::vec3 position = sceneGraph.getWorldPosition(entity);
    state.self = entity;
    if (state.targetsTag == grelt::Id()) {
        state.target = grelt::Entity();
    }
    if (m_movement != nullptr && m_movement->has(entity)) {
        state.velocity = m_movement->getLinearVelocity(entity);
    }
    // A target is kept for as long as it stays valid; a new one is drawn only once it is lost, so
    // agents do not switch at random from frame to frame.
    if (!isValidTarget(state.target)) {
        state.target = grelt::Entity();
        if (state.targetsTag != grelt::Id()) {
            state.target = findRandomTarget(state.targetsTag);
        }
    }

    const grelt::Entity target = state.target;
    if (target.isValid()) {
        state.targetPosition = sceneGraph.getWorldPosition(target);
        state.targetVelocity = m_movement != nullptr && m_movement->has(target) ? m_movement->getLinearVelocity(target)
                                                                                 : glm::vec3(0.0f);
        state.targetDirection = sceneGraph.getWorldDirection(target);
        state.targetUp = sceneGraph.getWorldUp(target);
    } else {
        // The offset is along the world's +Z, not the agent's heading. An agent at (5, 0, 0) gets
        // the point (5, 0, 10), a distance of 10 and toTarget (0, 0, 1), so test target itself to
        // learn whether there is one.
        state.targetPosition = position + glm::vec3(0.0f, 0.0f, kNoTargetDistance);
        state.targetVelocity = glm::vec3(0.0f);
        state.targetDirection = glm::vec3(0.0f, 0.0f, 1.0f);
        state.targetUp = glm::vec3(0.0f, 1.0f, 0.0f);
    }

    const glm::vec3 toTarget = state.targetPosition - position;
    const float length = glm::length(toTarget);
    // Dividing by a length of zero would put NaN into toTarget and facingTarget, so coinciding
    // positions get +X as an arbitrary unit vector.
    state.toTarget = length > std::numeric_limits<float>::epsilon() ? toTarget / length : glm::vec3(1.0f, 0.0f, 0.0f);
    state.distanceToTarget = length;
    state.position = position;

    state.direction = sceneGraph.getWorldDirection(entity);
    state.up = sceneGraph.getWorldUp(entity);
    state.facingTarget = glm::dot(state.direction, state.toTarget);

    state.health = m_health != nullptr ? m_health->getHealthPercent(entity) : 0.0f;

    state.targetIsBoostingPlayer = false;
    if (target.isValid() && target == m_playerEntity && m_player != nullptr) {
        const PlayerAccelerationController* boost = m_player->getAccelerationController();
        state.targetIsBoostingPlayer =
            boost != nullptr && boost->getState() == PlayerAccelerationController::State::BOOSTING;
    }
}

// An entity that is not an agent passes the activity check and is judged by its health alone.
bool AIComponentProcessor::isValidTarget(grelt::Entity entity) const {
    if (!entity.isValid() || !m_world.alive(entity)) {
        return false;
    }
    if (const Data* agent = m_store.find(entity); agent != nullptr && !agent->active) {
        return false;
    }
    // No health record reads as no health left.
    return m_health != nullptr && m_health->getHealthPercent(entity) > 0.0f;
}

// Each rejected carrier leaves the list, so the loop ends after at most as many draws as there are
// carriers. The scratch list is shared by all calls, so isValidTarget must not lead back here.
grelt::Entity AIComponentProcessor::findRandomTarget(grelt::Id tag) const {
    const grelt::TagComponentProcessor::EntitySet& carriers = m_world.tags().getEntitiesWithTag(tag);
    // The draws index the remaining carriers in the set's order, so a
    // rejected one is erased rather than swapped out.
    std::vector<grelt::Entity>& candidates = m_candidates;
    candidates.assign(carriers.begin(), carriers.end());
    while (!candidates.empty()) {
        // With 5 candidates a draw of 17 picks index 2.
        const auto pick = static_cast<std::size_t>(grelt::utils::rand()) % candidates.size();
        const grelt::Entity candidate = candidates[pick];
        if (isValidTarget(candidate)) {
            return candidate;
        }
        // Rejecting B from A, B, C, D leaves A, C, D; swapping in the last one would leave A, D, C
        // and change what the next draw picks.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return grelt::Entity();
}

// Hits on an inactive agent are ignored entirely: they neither add to playerDamage nor mark the
// agent as damaged by the player.
void AIComponentProcessor::onEntityDamageApplied(const events::EntityDamageApplied& event) {
    Data* record = m_store.find(event.entity);
    if (record == nullptr || !record->active) {
        return;
    }
    const std::shared_ptr<AIAgentState> state = record->agentState;
    const std::shared_ptr<IAIAgentBehaviour> behaviour = record->behaviour;
    // A hit without a source is nobody's, even in a level that gave no player.
    const bool byPlayer = event.source.isValid() && event.source == m_playerEntity;
    state->lastHitByPlayer = byPlayer;
    if (!state->damagedByPlayer) {
        state->damagedByPlayer = byPlayer;
    }
    if (byPlayer) {
        state->playerDamage += event.damage;
        const float maxHitPoints = m_health != nullptr ? m_health->getMaxHealth(event.entity) : 0.0f;
        // With 200 maximum hit points and a value of 0.25, a first hit of 30 gives 0.15 and
        // changes nothing; a further 20 gives 0.25 and turns the agent on the player. The default
        // of 0 makes the first hit enough.
        const float threshold = state->getFloat(kFocusOnPlayerDamagePerc, 0.0f);
        // Without hit points to share, any hit by the player is enough.
        if (maxHitPoints <= 0.0f || state->playerDamage / maxHitPoints >= threshold) {
            // Only the target changes here; position, direction and distance describe the previous
            // one until the next refresh, which also drops the player again if the agent has no
            // targets tag.
            state->target = m_playerEntity;
        }
    }
    // Taken from the event so that the behaviour sees the health left after this hit while it
    // handles the event, without waiting for a refresh.
    state->health = event.healthFraction;
    if (behaviour) {
        behaviour->onEvent(IAIAgentBehaviour::kTakingFire);
    }
}

void AIComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    auto* processor = world.findProcessor<AIComponentProcessor>();
    if (processor == nullptr) {
        return;
    }
    const ScopedLoaderReportFile reports(world.spawningFile());
    if (!data.isObject()) {
        reportLoaderProblem("ai", "the component is not an object; left out");
        return;
    }
    const Json::Value& name = data["behaviour"];
    if (name.isNull()) {
        reportLoaderProblem("ai", "\"behaviour\" is missing; the agent has no behaviour");
    } else if (!name.isString()) {
        reportLoaderProblem("ai", "\"behaviour\" is not a text; the agent has no behaviour");
    }
    // Asked before add, which leaves an existing record alone: for an entity that already is an
    // agent, the behaviour found below would come from earlier data and say nothing about this
    // name.
    const bool known = processor->has(entity);
    processor->add(entity, data, world.spawningFile());
    // The isString test also keeps a missing or non-text name, reported above, from being reported
    // twice.
    if (!known && name.isString() && processor->getBehaviour(entity) == nullptr) {
        reportLoaderProblem("ai",
                            "\"behaviour\": \"" + name.asString() + "\" names no AI behaviour; the agent has none");
    }
}

bool AIComponentProcessor::mayAddShip() {
    const std::int32_t count = m_world.getEntitiesCount();
    if (count < grelt::kMaxScriptedEntities) {
        // Dropping below the ceiling re-arms the message, so each new spell at the limit is told
        // once, however many launches are refused during it.
        m_ceilingTold = false;
        return true;
    }
    if (!m_ceilingTold) {
        m_ceilingTold = true;
        std::fprintf(stderr,
                     "zorva: the world holds %d entities, the most it may be filled with (%d); the ships' own "
                     "launches are refused until it holds fewer\n",
                     static_cast<int>(count), grelt::kMaxScriptedEntities);
    }
    return false;
}

} // namespace zorva
