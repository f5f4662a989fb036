/*
 * Builds and runs a behaviour tree that alternates laser passes with break-aways, and decides how
 * many bombs each break-away drops. init reads the parameters and builds the tree; update hands
 * the frame time to the agent and ticks it. Within a pass the nodes talk through the blackboard:
 * the bomb count is drawn after the attack, stored under bombs_count, and read by the bomb leaf
 * when it starts. Without a live target the guarded pass gives way to a leaf that fails.
 */
#include "game/ai/AttackRun.h"
#include "game/ai/AIDaarElite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <json/value.h>

#include "engine/core/FileSystemHelpers.h"
#include "engine/core/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIDataKeys.h"
#include "game/ai/AIState_ApproachToTarget.h"
#include "game/ai/AIState_AttackLaser.h"
#include "game/ai/AIState_MoveToPoint.h"
#include "game/ai/AIState_Wait.h"
#include "game/ai/DroneLaunch.h"
#include "game/ai/AiParamReader.h"
#include "game/ai/tree/AIBuilderNode.h"
#include "game/ai/tree/Blackboard.h"
#include "game/app/Geometry.h"
#include "game/app/Pacing.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/EngineAccess.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {

namespace {


constexpr float kEliteBreakAwayLongestWait = 12.0f;
constexpr float kEliteBreakAwayWaitAtRest = 1.0f;
// Tailing: the target flies nearly the elite's way, close behind it.
constexpr float kEliteTailingDot = 0.7f;
constexpr float kEliteTailingDistance = 60.0f;
constexpr float kEliteTailingSeconds = 1.5f;
constexpr float kEliteTailingBonusChance = 0.8f;

// The bombs of one break-away, dropped in salvos of one to three every 1 to
// 1.5 s while the break-away lasts. The count it drops over its whole life
// is checked against "max_bombs" before each salvo.
class AIDaarDropBombs final : public BrainTree::Leaf {
public:
    explicit AIDaarDropBombs(const AIDaarElite::Params& params) : m_params(params) {}

    Status update() override;
    void initialize() override;

private:
    void dropOneBomb(AIAgent& agent, const glm::vec3& where);

    glm::vec2 m_salvoInterval{1.0f, 1.5f};
    std::int32_t m_salvoSizeMin = 1;
    std::int32_t m_salvoSizeMax = 3;
    AIDaarElite::Params m_params;
    // Bombs still owed in this break-away. Salvos are drawn without regard to it, so it can go
    // below zero: from 4, two salvos of three leave -2 and six bombs fall.
    std::int32_t m_pending = 0;
    // Not reset by initialize, so it adds up over all break-aways this leaf serves.
    std::int32_t m_dropped = 0;
    utils::Countdown m_salvoTimer;
    float m_tailTime = 0.0f;
    // Set once the tailing draw was made, won or lost, so a break-away makes it at most once.
    bool m_tailTriggered = false;
    bool m_missingReported = false;
};

// Needs bombs_count to be written before the leaf starts; without it the count is 0 and only the
// tailing bonus can bring bombs. The timer starts with a full interval, so the first salvo falls
// no sooner than 1 s into the break-away.
void AIDaarDropBombs::initialize() {
    const AIAgentState& state = agentStateOf(blackboard);
    m_pending = state.getInt(ai_keys::bombs_count, 0);
    m_salvoTimer.start(grelt::utils::randFloatRange(m_salvoInterval.x, m_salvoInterval.y));
    m_tailTriggered = false;
    m_tailTime = 0.0f;
}

BrainTree::Node::Status AIDaarDropBombs::update() {
    AIAgent& agent = agentOf(blackboard);
    const AIAgentState& state = *agent.getState();
    const float dt = agent.getFrameTime();

    const bool tailed =
        glm::dot(state.direction, state.targetDirection) > kEliteTailingDot && state.distanceToTarget < kEliteTailingDistance;
    if (tailed) {
        m_tailTime += dt;
        // The 1.5 s must run without a break, as an untailed frame sets m_tailTime back to 0. Time
        // gathered while bombs are still owed counts too, so the bonus may come as soon as they
        // run out.
        if (m_tailTime >= kEliteTailingSeconds && m_pending <= 0 && !m_tailTriggered) {
            if (grelt::utils::randFloatRange(0.0f, 1.0f) < kEliteTailingBonusChance) {
                m_pending = grelt::utils::randIntRange(m_params.bombCountMin, m_params.bombCountMax);
            }
            m_tailTriggered = true;
        }
    } else {
        m_tailTime = 0.0f;
    }

    // The timer stands still while nothing is owed, so a tailing bonus first waits out what was
    // left of the current interval.
    if (m_pending >= 1 && m_dropped <= m_params.maxBombs) {
        // Every salvo due within the frame, each interval counted from the
        // salvo before it and each dropped where the elite was when it was
        // due: the salvos keep their pace and places at any frame time.
        m_salvoTimer.run(dt);
        while (m_salvoTimer.due() && m_pending >= 1 && m_dropped <= m_params.maxBombs) {
            const std::int32_t salvo = grelt::utils::randIntRange(m_salvoSizeMin, m_salvoSizeMax);
            // With overdue at 0.2 s and a speed of 50, the salvo is placed 10 units back along the
            // current velocity.
            const glm::vec3 where = state.position - state.velocity * m_salvoTimer.overdue();
            for (std::int32_t i = 0; i < salvo; ++i) {
                dropOneBomb(agent, where);
            }
            m_salvoTimer.rearm(grelt::utils::randFloatRange(m_salvoInterval.x, m_salvoInterval.y));
            m_pending -= salvo;
        }
    }
    // The leaf never succeeds or fails by itself; it runs for as long as its parent keeps ticking
    // it.
    return Status::Running;
}

void AIDaarDropBombs::dropOneBomb(AIAgent& agent, const glm::vec3& where) {
    grelt::World* world = agent.getWorld();
    if (world == nullptr) {
        return;
    }
    if (m_params.bombEntity.empty()) {
        m_dropped += 1;
        return;
    }
    if (!dropBomb(*world, m_params.bombEntity, where, m_params.bombAutoDestruct).isValid()) {
        // A salvo still counts; the fight goes on without the bomb.
        if (!m_missingReported) {
            m_missingReported = true;
            reportLoaderProblem("ai", "the bomb \"" + m_params.bombEntity + "\" is not loaded; no bombs fall");
        }
    }
    m_dropped += 1;
}

// The branch taken without a live target: it fails, so the elite gives no
// new orders until there is one.
class AIDaarElite_Escape final : public BrainTree::Leaf {
public:
    Status update() override { return Status::Failure; }
};

} // namespace

AIDaarElite::Params::Params(const Json::Value& data) {
    const AiParamReader read(data);
    distWhenShoot = read.range("distWhenShoot");
    breakaway = read.range("breakaway");
    shootTime = read.range("shootTime");
    tooNearTarget = read.number("tooNearTarget");
    tooNearPoint = read.number("tooNearPoint");
    thrustMultiplierWhenBreakingAway = read.number("thrustMultiplierWhenBreakingAway");
    faceCoeff = read.number("faceCoeff");
    bombEntity = read.text("bomb_entity");
    if (!bombEntity.empty() && !grelt::FileSystemHelpers::isSafeRelativePath(bombEntity)) {
        reportLoaderProblem("ai", "\"bomb_entity\" \"" + bombEntity + "\" leaves the data tree; no bombs fall");
        bombEntity.clear();
    }
    const glm::vec2 count = read.range("bomb_count");
    bombCountMin = static_cast<std::int32_t>(count.x);
    bombCountMax = static_cast<std::int32_t>(count.y);
    maxBombs = read.integer("max_bombs");
    bombAutoDestruct = read.range("bomb_auto_destruct");
    ultraDropMultiplier = read.number("ultra_drop_multiplier", 1.0f);
    baseDropChance = read.number("base_drop_chance");
}

// Later rules overrule earlier ones. At distance 80 with 0.3 s of firing and health 0.4, the
// chance goes from baseDropChance to 0.8 and then to 1, with ultraDropMultiplier. firstDrop lifts
// only the chance: a healthy elite's first drop keeps the multiplier 1.
AIDaarElite::DropOdds AIDaarElite::dropOdds(const Params& params, float distanceToTarget, float laserSeconds,
                                            float health, bool firstDrop) {
    DropOdds odds;
    odds.chance = distanceToTarget > 50.0f ? params.baseDropChance : 0.4f;
    // A run that hardly fired: the elite makes up for it with bombs.
    if (laserSeconds <= 0.5f) {
        odds.chance = 0.8f;
    }
    if (health < 0.5f) {
        odds.multiplier = params.ultraDropMultiplier;
        odds.chance = 1.0f;
    }
    if (firstDrop) {
        odds.chance = 1.0f;
    }
    return odds;
}

std::int32_t AIDaarElite::drawBombCount(const Params& params, const DropOdds& odds) {
    if (grelt::utils::randFloatRange(0.0f, 1.0f) >= odds.chance) {
        return 0;
    }
    const std::int32_t n = grelt::utils::randIntRange(params.bombCountMin, params.bombCountMax);
    const float bombs = odds.multiplier * static_cast<float>(n);
    // The fraction is dropped: 3 bombs at a multiplier of 1.5 make 4.5, so 4. The clamp comes
    // before the cast because converting a float outside the range of std::int32_t is undefined;
    // NaN or infinity gives 0.
    return std::isfinite(bombs) ? static_cast<std::int32_t>(std::clamp(bombs, -1.0e6f, 1.0e6f)) : 0;
}

AIDaarElite::AIDaarElite() = default;

AIDaarElite::~AIDaarElite() = default;

// The parameters must be read and the agent given its state before initBehaviour, which uses both.
// Without a state no tree is built and update returns early.
void AIDaarElite::init(AIAgentState* state, const Json::Value& data) {
    m_params = Params(data);
    m_agent.setState(state);
    m_tree.getBlackboard().setAgent(&m_agent);
    if (state != nullptr) {
        m_tree.setRoot(initBehaviour());
    }
}

void AIDaarElite::update(float dt) {
    if (m_agent.getState() == nullptr) {
        return;
    }
    m_agent.setFrameTime(dt);
    m_tree.update();
}

// Reads the firing time from the laser leaf after the attack, and clears m_firstDrop whether or
// not bombs are drawn, so a second call may work with different odds.
std::int32_t AIDaarElite::bombsForThisBreakaway() {
    const AIAgentState& state = *m_agent.getState();
    const float laserSeconds = m_laserLeaf != nullptr ? m_laserLeaf->getShootingTime() : 0.0f;
    const DropOdds odds = dropOdds(m_params, state.distanceToTarget, laserSeconds, state.health, m_firstDrop);
    m_firstDrop = false;
    return drawBombCount(m_params, odds);
}

BrainTree::NodePtr AIDaarElite::initBehaviour() {
    const Params& p = m_params;
    AIAgentState& state = *m_agent.getState();
    auto laser = std::make_shared<AIState_AttackLaser>();
    // The tree shares ownership of the leaf; the raw pointer lets bombsForThisBreakaway read the
    // firing time and is valid while the tree stands.
    m_laserLeaf = laser.get();
    AIBuilderNode pass = AISequence();
    addAttackRunData(pass, {drawFrom(p.distWhenShoot), drawFrom(p.shootTime), p.tooNearTarget, p.tooNearTarget,
                            p.faceCoeff, std::nullopt});
    pass.addChild(AIParallelSequence().addChildren({
        AILeafNode(laser),
        AILeafNode(std::make_shared<AIState_ApproachToTarget>()),
    }));
    addBreakawayData(pass, state,
                     {p.breakaway, p.tooNearPoint, p.thrustMultiplierWhenBreakingAway, p.faceCoeff,
                      BreakawaySettings::Heading::AHEAD, kEliteBreakAwayLongestWait, kEliteBreakAwayWaitAtRest});
    // The count is set by a step of its own before the parallel group, because AIDaarDropBombs
    // reads it once, in initialize.
    pass.addChildren({
        AISetData<std::int32_t>("bombs_count", [this] { return bombsForThisBreakaway(); }),
        AIParallelSequence().addChildren({
            AILeafNode(std::make_shared<AIState_Wait>()),
            AILeafNode(std::make_shared<AIState_MoveToPoint>()),
            AILeafNode(std::make_shared<AIDaarDropBombs>(p)),
        }),
    });

    BrainTree::NodePtr root =
        AISelector()
            .addChildren({
                AIGuard([this] { return m_agent.isAlive(m_agent.getState()->target); }).addChild(pass),
                AISequence().addChildren({
                    AILeafNode(std::make_shared<AIDaarElite_Escape>()),
                }),
            })
            .node;
    root->setBlackboard(&m_tree.getBlackboard());
    return root;
}

} // namespace zorva
