/*
 * Builds a behaviour tree from JSON tuning values and ticks it to move, aim and shoot a defence
 * craft. The tree's nodes pass values through the AI state: a data node writes a key and the leaf
 * after it reads that key in initialize, so the order of siblings matters. init has to come first,
 * as it sets the state, builds the tree and collects the missile launchers; update then hands the
 * frame time to the agent and ticks the tree. Moving goes on with or without a target, while
 * turning and attacking sit behind targetInReach.
 */
#include "game/ai/AiParamReader.h"
#include "game/ai/AITurretDefender.h"

#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ai/AIState_AttackCurrentTarget.h"
#include "game/ai/AIState_FaceToTarget.h"
#include "game/ai/AIState_MaintainTargetUp.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/AIState_Callback.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/app/LenientJson.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/LoaderReports.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"

namespace zorva {

namespace {

constexpr grelt::Id kBasePos{"base_pos"};
// This id, kForce and kAttackWait spell the same keys that initBehaviour writes as string
// literals; a rename on one side only would leave the leaf reading its fallback.
constexpr grelt::Id kTargetPoint{"Turret_MoveToPoint_targetPt"};
constexpr grelt::Id kForce{"Turret_MoveToPoint_force"};
// The attack branch has its own wait key because the moving branch runs beside it on the same
// state and writes Wait_waitTime.
constexpr grelt::Id kAttackWait{"attack_wait"};
// A move ends this near its point.
constexpr float kArrivalDistance = 10.0f;

// Pushes the craft towards the point the tree wrote, without steering or
// braking, until it is within 10 units of it.
class Turret_MoveToPoint final : public BrainTree::Leaf {
public:
    // Point and force are fixed for the whole move, so a base that shifts meanwhile affects only
    // the next one.
    void initialize() override {
        const AIAgentState& state = agentStateOf(blackboard);
        m_targetPoint = state.getVec3(kTargetPoint, glm::vec3(0.0f));
        m_force = state.getFloat(kForce, 0.0f);
    }

    Status update() override {
        AIAgent& agent = agentOf(blackboard);
        const glm::vec3 toPoint = m_targetPoint - agent.getState()->position;
        const float distance = glm::length(toPoint);
        // Returning here also keeps a zero distance away from the division below.
        if (distance <= kArrivalDistance) {
            return Status::Success;
        }
        // The force has the same strength at any distance, as toPoint is reduced to unit length
        // first.
        agent.applyForce(toPoint / distance * m_force);
        return Status::Running;
    }

private:
    glm::vec3 m_targetPoint{0.0f};
    float m_force = 0.0f;
};

} // namespace

AITurretDefender::AITurretDefender() = default;

AITurretDefender::~AITurretDefender() = default;

// Reads the parameters, then builds the tree, then looks for launchers. The parameters must come
// first because the tree copies most of them while it is built; a later change to such a member
// would not reach the nodes.
void AITurretDefender::init(AIAgentState* state, const Json::Value& data) {
    if (state == nullptr) {
        return;
    }
    const Json::Value& json = data.isObject() ? data : Json::Value::nullSingleton();
    if (json.isObject()) {
        const AiParamReader read(json);
        const auto number = [&json](const char* key, float& field) {
            // The field's present value is the fallback, so a missing key leaves the member's
            // default, such as 10 for m_awareRadius.
            field = lenient::readFloat(json, key, field, AiParamReader::reportWrongType);
        };
        number("maintain_up", m_maintainUp);
        number("facing", m_facing);
        number("force_moving", m_movingForce);
        number("radius_moving", m_movingRadius);
        number("aware_rad", m_awareRadius);
        m_movingTimeout = read.range("moving_timeout", m_movingTimeout);
        m_distStartShoot = read.range("dist_start_shoot", m_distStartShoot);
        m_attackShootTime = read.range("attack_shoot_time", m_attackShootTime);
        m_attackWait = read.range("attack_wait", m_attackWait);
        const Json::Value& missiles = json["missile_launcher_data"];
        if (missiles.isObject()) {
            m_missileProbability = lenient::readFloat(missiles, "probability", 0.0f, AiParamReader::reportWrongType);
            const glm::vec2 shots = AiParamReader(missiles).range("max_shots");
            // The casts cut off fractions, so a range of 1.5 to 3.9 becomes 1 to 3.
            m_missileShotsMin = static_cast<std::int32_t>(shots.x);
            m_missileShotsMax = static_cast<std::int32_t>(shots.y);
        }
    }
    // The state has to be set before initBehaviour, which dereferences it.
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    m_tree.setRoot(initBehaviour());

    grelt::World* world = m_agent.getWorld();
    // The tree is already in place, so without a world hierarchy the craft still gets its
    // behaviour and merely has no launchers.
    if (world == nullptr || world->hierarchy() == nullptr) {
        return;
    }
    auto* launchers = world->findProcessor<MissileLauncherComponentProcessor>();
    if (launchers == nullptr) {
        return;
    }
    for (const grelt::Entity child : world->sceneGraph().getChildren(state->self)) {
        if (launchers->has(child)) {
            // Each launcher gets its own draw, so two on one craft can run dry at different times.
            launchers->setMissilesLeft(child, grelt::utils::randIntRange(m_missileShotsMin, m_missileShotsMax));
            m_missileLaunchers.push_back(child);
        }
    }
}

void AITurretDefender::update(float dt) {
    // The state stays null until init has been given one, and the leaves and targetInReach
    // dereference it unchecked.
    if (m_agent.getState() == nullptr) {
        return;
    }
    // Must precede the tick: the leaves take their time step from the agent, and would otherwise
    // count with the previous frame's.
    m_agent.setFrameTime(dt);
    m_tree.update();
}

// Dereferences the state without a check, which holds because it is called from the tree's guards,
// and update does not tick the tree without a state.
bool AITurretDefender::targetInReach() const {
    const AIAgentState& state = *m_agent.getState();
    return m_agent.isAlive(state.target) && state.distanceToTarget < m_awareRadius;
}

// Repeats the checks on state and target because it is public and can be called without passing
// the tree's guard.
void AITurretDefender::fireMissiles() {
    const AIAgentState* state = m_agent.getState();
    grelt::World* world = m_agent.getWorld();
    if (state == nullptr || world == nullptr || !m_agent.isAlive(state->target)) {
        return;
    }
    // One draw decides for the whole volley, so either all remaining launchers are told to fire or
    // none; a probability of 0 never fires.
    if (grelt::utils::randFloatRange(0.0f, 1.0f) >= m_missileProbability) {
        return;
    }
    auto* launchers = world->findProcessor<MissileLauncherComponentProcessor>();
    if (launchers == nullptr) {
        return;
    }
    const grelt::Entity target = state->target;
    for (const grelt::Entity launcher : m_missileLaunchers) {
        // A launcher shot off since init is passed over.
        if (world->alive(launcher) && launchers->has(launcher)) {
            launchers->fire(launcher, target);
        }
    }
}

// The lambdas in the tree keep this and a reference to the state, so the state must outlive the
// ticking and the object must stay at its address.
BrainTree::NodePtr AITurretDefender::initBehaviour() {
    AIAgentState& state = *m_agent.getState();
    // Turns a pair of bounds into a function that draws a new value on each call, so (2, 5) can
    // give 2.7 for one pass and 4.1 for the next. The pair is captured by copy.
    const auto range = [](const glm::vec2& r) { return [r] { return grelt::utils::randFloatRange(r.x, r.y); }; };
    BrainTree::NodePtr root =
        AIParallelSequence(10, 10, true)
            .addChildren({
                AIGuard([this] { return targetInReach(); })
                    .addChild(AIParallelSequence(10, 10, false).addChildren({
                        AISetData<float>("MaintainTargetUp_coeff", m_maintainUp),
                        AILeafNode(std::make_shared<AIState_MaintainTargetUp>()),
                        AISetData<float>("FaceToTarget_coeff", m_facing),
                        AILeafNode(std::make_shared<AIState_FaceToTarget>()),
                    })),
                AISequence().addChildren({
                    AISetData<float>("Wait_waitTime", range(m_movingTimeout)),
                    AILeafNode(std::make_shared<AIState_Wait>()),
                    AISetData<float>("Turret_MoveToPoint_force", m_movingForce),
                    AISetData<glm::vec3>("Turret_MoveToPoint_targetPt",
                                         [&state, radius = m_movingRadius] {
                                             // The offset has the full length of the radius, so
                                             // with 50 the points lie on a sphere 50 units from
                                             // the base. base_pos is looked up when the lambda
                                             // runs, so a script can set it after init.
                                             return state.getVec3(kBasePos, glm::vec3(0.0f)) +
                                                    radius * utils::randomUnitVector();
                                         }),
                    AILeafNode(std::make_shared<Turret_MoveToPoint>()),
                }),
                AIGuard([this] { return targetInReach(); })
                    .addChild(AISequence().addChildren({
                        AISetData<float>("AttackCurrentTarget_distWhenStartShoot", range(m_distStartShoot)),
                        AISetData<float>("AttackCurrentTarget_shootTime", range(m_attackShootTime)),
                        AISetData<float>("AttackCurrentTarget_minShootingDist", 5.0f),
                        AILeafNode(std::make_shared<AIState_AttackCurrentTarget>()),
                        AISetData<float>("attack_wait", range(m_attackWait)),
                        AILeafNode(std::make_shared<AIState_Wait>(kAttackWait)),
                        AILeafNode(std::make_shared<AIState_Callback>([this] { fireMissiles(); })),
                    })),
            })
            .node;
    // The leaves reach the agent through the blackboard, so the assembled tree needs it before its
    // first tick.
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva
