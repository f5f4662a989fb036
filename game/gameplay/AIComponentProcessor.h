#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/app/EventBus.h"
#include "game/app/RecordWalk.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace grelt {
class World;
}

namespace zorva {

class HealthComponentProcessor;
class PlayerComponentProcessor;
class ShipMovementComponentProcessor;

namespace events {
struct EntityDamageApplied;
}

// The driver of every AI-controlled entity of a level. Each agent has a
// behaviour (chosen by name from its "ai" component, made by the AI layer)
// and an AIAgentState. Every frame the state is refreshed first: the agent's
// own placement, velocity and health, its target (a target that is no
// longer valid is replaced by a random valid carrier of the agent's targets
// tag, or dropped) and the geometry towards it. Then the behaviour is
// initialised, once, on the agent's first frame, and updated while the
// agent is active.
//
// Damage from the player counts towards the agent's
// "focus_on_player_damage_perc" share of its maximum health; once reached,
// the agent turns on the player. An agent without a targets tag never keeps
// a target, the player included: it looks 10 units ahead along +Z.
//
// The level adds the processor last, once the player's ship exists. Main
// thread only; behaviours may add and remove agents from their calls.
class AIComponentProcessor final : public grelt::EntityComponentProcessor {
public:

    struct Data {
        // The component's data object until the behaviour's init, then null.
        Json::Value behaviourJson;
        std::shared_ptr<AIAgentState> agentState;
        // Empty when the name is not registered.
        std::shared_ptr<IAIAgentBehaviour> behaviour;
        bool active = true;
        bool initialized = false;
        // From the update walk: tells agents added during an update apart.
        std::uint64_t serial = 0;
        // The entity file the component came from, named by what the
        // behaviour reports of its data in init; empty after init.
        std::string sourceFile;
    };

    static constexpr float kNoTargetDistance = 10.0f;

    // Finds the health, movement and player processors of the world (each
    // may be missing) and listens to damage on the installed bus.
    AIComponentProcessor(grelt::World& world, grelt::Entity player);
    ~AIComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    // The record's state and behaviour go with it (unless shared elsewhere).
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // An entity that already is an agent keeps its record. The source file,
    // when known, names the data in the behaviour's reports.
    void add(grelt::Entity entity, const Json::Value& data, std::string sourceFile = std::string());
    // Tells the behaviour only when the flag changes.
    void setActive(grelt::Entity entity, bool active);
    // False for an entity without an agent.
    bool isActive(grelt::Entity entity) const;
    // The target is checked (and maybe replaced) by a refresh at once.
    void setTarget(grelt::Entity entity, grelt::Entity target);
    void setTargetsTag(grelt::Entity entity, grelt::Id tag);
    bool wasDamagedByPlayer(grelt::Entity entity) const;
    // To every agent's behaviour, active or not, in storage order.
    void sendEvent(const std::string& eventName);
    void sendEvent2(grelt::Entity entity, const std::string& eventName);
    // Null for an entity without the component.
    AIAgentState* getAgentState(grelt::Entity entity) const;
    IAIAgentBehaviour* getBehaviour(grelt::Entity entity) const;

    void updateAgentState(grelt::Entity entity, AIAgentState& state);
    // Alive, an active agent when it is one, and with health above 0.
    bool isValidTarget(grelt::Entity entity) const;
    // A valid carrier of the tag, drawn at random until one is valid; null
    // when none is.
    grelt::Entity findRandomTarget(grelt::Id tag) const;

    void onEntityDamageApplied(const events::EntityDamageApplied& event);

    // The world's one entity ceiling (grelt::kMaxScriptedEntities, the one
    // scripts' spawns stop at) for the ships the AI makes itself (drones of
    // a carrier, a spawner, a boss): false at it or above, told in one line
    // the first time (and again only after the world has come back under
    // it).
    bool mayAddShip();

private:
    grelt::World& m_world;
    HealthComponentProcessor* m_health;
    ShipMovementComponentProcessor* m_movement;
    PlayerComponentProcessor* m_player;
    grelt::ComponentDataStore<Data> m_store;
    // The candidates of findRandomTarget, kept to spare an allocation per
    // draw.
    mutable std::vector<grelt::Entity> m_candidates;
    grelt::Entity m_playerEntity;
    RecordWalk m_walk;
    EventBus::Subscription m_damageApplied;
    bool m_ceilingTold = false;
};

// The component "ai": {"behaviour": "<registered class name>", ...the
// behaviour's own keys}. A component that is not an object is left out and
// reported; a "behaviour" that is missing, not a text or names no behaviour
// class leaves the agent without a behaviour, with one report. Reports name
// the entity file. In a world without the processor the component is
// skipped.
class AIComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
