/*
 * Flies the fighter's attack pass and, independently of it, launches drones in waves. Each update
 * ticks the tree first, then drops dead drones from the live set, then drives the wave leaf by
 * hand, starting it again whenever it stops running. The leaf decides when a drone is due and
 * posts the launch to the time manager; the posted launch later reports the drone back through
 * registerDrone. The live set and the running total filled there are what the leaf tests before it
 * opens another wave.
 */
#include "game/ai/AIMediumDroneSpawner.h"

#include <algorithm>

#include <json/value.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/Pacing.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/AIComponentProcessor.h"

namespace zorva {

namespace {

// Must equal the name given to MyTypeInfo, because the comparison with it guards the cast in
// spawnDrone.
constexpr grelt::Id kSpawnerType{"AIMediumDroneSpawner"};

// The spawner's waves: set up (size and first delay drawn, or closed at once
// by the wave gate), one launch each time the delay runs out, Success when
// the wave is complete.
class AIState_SpawnDrones final : public BrainTree::Leaf {
public:
    // The settings are copied but the owner is held by reference, so the leaf must not be used
    // after its spawner is gone.
    AIState_SpawnDrones(const DroneWaveSettings& settings, AIMediumDroneSpawner& owner)
        : m_settings(settings), m_owner(owner) {}

    void initialize() override {
        m_launched = 0;
        m_waveSize = grelt::utils::randIntRange(m_settings.spawnCountMin, m_settings.spawnCountMax);
        // Needs the wave's settings only. The size and delay are drawn even if the gate below then
        // closes the wave.
        m_toNext.start(nextTimeout());
        // Strictly over the budget: a wave that starts right at it still
        // launches in full.
        if (m_owner.getTotalLaunched() > m_owner.getSettings().dronesBudget || !m_owner.getLiveDrones().empty()) {
            // A closed wave is marked as complete, so the next update reports Success and the
            // owner calls initialize again; the gate is thus retried each frame. With a budget of
            // 10, a total of 10 still opens a wave of 4, and the resulting 14 closes the gate for
            // good, since the total does not go down.
            m_launched = m_waveSize;
        }
    }

    Status update() override {
        if (m_launched >= m_waveSize) {
            return Status::Success;
        }
        // Every launch due within the frame, each timeout counted from the
        // launch before it.
        m_toNext.run(agentOf(blackboard).getFrameTime());
        // Ends even after a very long frame, because spawnDrone raises m_launched on each call,
        // whether or not a drone can be launched.
        while (m_toNext.due() && m_launched < m_waveSize) {
            spawnDrone();
        }
        return Status::Running;
    }

    std::int32_t getLaunched() const { return m_launched; }
    std::int32_t getWaveSize() const { return m_waveSize; }

private:
    // A timeout of nothing launches a drone every tuned frame.
    float nextTimeout() const {
        return std::max(grelt::utils::randFloatRange(m_settings.spawnTimeout.x, m_settings.spawnTimeout.y),
                        utils::kTunedFrameTime);
    }

    void spawnDrone() {
        AIAgent& agent = agentOf(blackboard);
        grelt::World* world = agent.getWorld();
        const grelt::Entity spawner = agent.getEntity();
        // Rearmed and counted before the checks, so a wave still runs to its end when the world or
        // the spawner is gone.
        m_toNext.rearm(nextTimeout());
        ++m_launched;
        if (world == nullptr || !world->alive(spawner)) {
            return;
        }
        const glm::vec3 position = world->sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(spawner);
        const DroneLaunch launch = drawDroneLaunch(m_settings, position);
        // Captures values and not this: the leaf and its behaviour may be destroyed before the
        // launch runs. The behaviour is therefore looked up again from the spawner entity.
        world->timeManager().enqueueForNextUpdate([world, launch, spawner] {
            // A spawner gone since the launch was decided launches nothing.
            auto* ai = world->findProcessor<AIComponentProcessor>();
            if (!world->alive(spawner) || ai == nullptr) {
                return;
            }
            const grelt::Entity drone = launchDrone(*world, launch);
            IAIAgentBehaviour* behaviour = ai->getBehaviour(spawner);
            // The spawner may carry another behaviour by now, so the type name is compared before
            // the cast. A drone that did not come alive is not counted.
            if (world->alive(drone) && behaviour != nullptr && behaviour->getTypeInfo().getName() == kSpawnerType) {
                static_cast<AIMediumDroneSpawner*>(behaviour)->registerDrone(drone);
            }
        });
    }

    DroneWaveSettings m_settings;
    AIMediumDroneSpawner& m_owner;
    std::int32_t m_launched = 0;
    std::int32_t m_waveSize = 0;
    utils::Countdown m_toNext;
};

} // namespace

AIMediumDroneSpawner::AIMediumDroneSpawner() = default;

AIMediumDroneSpawner::~AIMediumDroneSpawner() = default;

void AIMediumDroneSpawner::init(AIAgentState* state, const Json::Value& data) {
    m_agent.setState(state);
    m_params = AIDumbShip::Params(data);
    // The object test comes first because JsonCpp does not allow a lookup by name on an array or a
    // plain value; a null value is passed instead.
    m_settings = DroneWaveSettings(data.isObject() ? data["spawner_data"] : Json::Value(), "ai", m_agent.getWorld());
    m_tree.getBlackboard().setAgent(&m_agent);
    m_tree.setRoot(initBehaviour());
    const bool attackAtOnce = grelt::utils::randFloatRange(0.0f, 1.0f) < m_params.startWithAttackProbability;
    state->setBool(ai_keys::AttackCurrentTarget_forceSuccess, !attackAtOnce);
    m_subscription = subscribe(this, &AIMediumDroneSpawner::onNpcShipWillBeDestroyed);
    // Created after m_settings is read, since the leaf copies it. initialize can precede
    // setBlackboard because it uses just the settings and the owner's counts; update needs the
    // blackboard.
    m_spawnLeaf = std::make_shared<AIState_SpawnDrones>(m_settings, *this);
    m_spawnLeaf->initialize();
    m_spawnLeaf->setBlackboard(&m_tree.getBlackboard());
}

void AIMediumDroneSpawner::update(float dt) {
    AIAgentState* state = m_agent.getState();
    if (state == nullptr) {
        return;
    }
    m_agent.setFrameTime(dt);
    m_tree.update();
    // A drone removed without the ship event (by a script, or with its
    // parent) must not hold the next wave back for good.
    if (const grelt::World* world = m_agent.getWorld()) {
        // Pruned before the leaf runs, so a wave held back by the last dead drone can open in this
        // same frame.
        std::erase_if(m_liveDrones, [world](grelt::Entity drone) { return !world->alive(drone); });
    }
    if (m_spawnLeaf->update() != BrainTree::Node::Status::Running) {
        m_spawnLeaf->initialize();
    }
    state->setBool(ai_keys::AttackCurrentTarget_forceSuccess, false);
}

// Gives 0 before init. A wave closed by the gate reads as complete here, with as many launched as
// its size.
std::int32_t AIMediumDroneSpawner::getWaveLaunched() const {
    return m_spawnLeaf ? static_cast<const AIState_SpawnDrones&>(*m_spawnLeaf).getLaunched() : 0;
}

std::int32_t AIMediumDroneSpawner::getWaveSize() const {
    return m_spawnLeaf ? static_cast<const AIState_SpawnDrones&>(*m_spawnLeaf).getWaveSize() : 0;
}

void AIMediumDroneSpawner::registerDrone(grelt::Entity drone) {
    m_liveDrones.insert(drone);
    ++m_totalLaunched;
}

// Hears of other ships too; erasing an entity that is not in the set does nothing.
void AIMediumDroneSpawner::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    m_liveDrones.erase(event.entity);
}

// The fighter's attack pass without its evasion branch. With no live target the guard stays shut,
// while the waves go on, as they are not part of this tree.
BrainTree::NodePtr AIMediumDroneSpawner::initBehaviour() {
    AIAgentState& state = *m_agent.getState();
    BrainTree::NodePtr root =
        AISelector()
            .addChild(AIGuard([this] { return m_agent.isAlive(m_agent.getState()->target); })
                          .addChild(AIBuilderNode(AIDumbShip::attackPass(m_params, state))))
            .node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva
