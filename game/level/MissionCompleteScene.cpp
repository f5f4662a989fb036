/*
 * Shows how a mission ended and then leads on to the hangar. The constructor takes the outcome out
 * of the creation parameters, loadResources fills the package, and onResourcesLoaded builds the
 * backdrop world and either opens a result window or leaves at once. The deletion of that window,
 * reported through the global widget listener, triggers the departure in the other case. Both ways
 * end in gotoHangar, which lets only its first call through and queues the scene change instead of
 * making it on the spot. onDestroy takes back the listeners and the package.
 */
#include "game/level/MissionCompleteScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/GlobalIds.h"
#include "game/database/Inventory.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/GameState.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerLevel.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/MissionCompleteWindow.h"
#include "game/ui/level/MissionFailedWindow.h"

namespace zorva {

namespace {

constexpr const char* kMusic = "event:/Music/MissionComplete";

} // namespace

SceneDescription MissionCompleteScene::description() {
    SceneDescription scene;
    scene.id = grelt::Id("mission_complete_scene");
    scene.name = "mission_complete_scene";
    const auto music = [](const SceneCreationParams* params) {
        const auto* complete = dynamic_cast<const MissionCompleteSceneCreationParams*>(params);
        // Parameters of another type, or ones without an outcome, leave this null, and the scene's
        // own music is then chosen.
        const MissionDescription* mission =
            complete != nullptr && complete->outcome != nullptr ? complete->outcome->getMission().get() : nullptr;
        const bool keep =
            mission != nullptr && (mission->m_kind == MissionKind::EXPLORATION || mission->m_kind == MissionKind::MINING);
        return std::string(keep ? "" : kMusic);
    };
    scene.music = music;
    scene.musicImmediately = music;
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<MissionCompleteScene>(params);
    };
    return scene;
}

MissionCompleteScene::MissionCompleteScene(const std::shared_ptr<SceneCreationParams>& params)
    : GameScene(grelt::Id("mission_complete_scene")) {
    if (const auto* complete = dynamic_cast<const MissionCompleteSceneCreationParams*>(params.get())) {
        m_outcome = complete->outcome;
    }
}

MissionCompleteScene::~MissionCompleteScene() {
    // onDestroy clears the flag, so this removes the listener only when onDestroy has not done so
    // already.
    if (m_listening) tb::TBWidgetListener::RemoveGlobalListener(this);
}

void MissionCompleteScene::loadResources() {
    std::string why;
    // A manifest problem is only printed and the scene carries on with the names it has. An empty
    // list is neither loaded here nor unloaded in onDestroy.
    loadPackageManifest(kPackage, m_resources, &why);
    if (!why.empty()) std::fprintf(stderr, "zorva: %s\n", why.c_str());
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    if (!m_resources.empty()) {
        resources.loadPackageAsync(m_resources);
        resources.flushLoading();
    }
}

void MissionCompleteScene::onResourcesLoaded() {
    if (m_outcome == nullptr) {
        std::fprintf(stderr, "zorva: the results screen was shown no mission's outcome; on to the hangar\n");
    } else if (m_outcome->isWon()) {
        // Applied and saved by the level when the mission was decided; saved
        // again here, as the results always were.
        if (GameFlow* flow = services().flow) flow->saveGame();
    }
    m_world = &createGenericWorld();
    grelt::World& world = *m_world;
    const grelt::Entity burn = world.spawn();
    world.vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(burn, grelt::Id(kBurnEffect));
    world.setCamera(std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f));
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(burn, glm::vec3(-0.85f, -1.05f, -1.0f));

    // No window is made on this path, so m_resultWindow stays null and no widget deletion can
    // match it later.
    if (m_outcome == nullptr || m_outcome->yieldsNothingToShow()) {
        gotoHangar();
    } else {
        if (m_outcome->isWon()) {
            // windowParams reads m_outcome without a null check; the branch above has already
            // ruled null out.
            m_resultWindow = new MissionCompleteWindow(world, windowParams());
        } else {
            m_resultWindow = new MissionFailedWindow(world, m_outcome->getMission());
        }
        if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(m_resultWindow);
    }
    world.timeManager().registerTimeListener(this);
    tb::TBWidgetListener::AddGlobalListener(this);
    m_listening = true;
}

void MissionCompleteScene::onDestroy() {
    if (!m_resources.empty()) grelt::svc().resourceManager().unloadPackage(m_resources);
    if (m_listening) tb::TBWidgetListener::RemoveGlobalListener(this);
    // Cleared so that the destructor does not remove the listener a second time.
    m_listening = false;
    if (m_world != nullptr) m_world->timeManager().unregisterTimeListener(this);
    // The window is not deleted here, only forgotten; getResultWindow gives null from now on.
    m_resultWindow = nullptr;
}

// A global listener hears of other widgets' deletion too, so only the result window's own end
// counts. The pointer is cleared first because the widget behind it is going away.
void MissionCompleteScene::OnWidgetDelete(tb::TBWidget* widget) {
    if (widget == nullptr || widget != m_resultWindow) return;
    m_resultWindow = nullptr;
    gotoHangar();
}

GameCurrency MissionCompleteScene::getLevelUpReward() {
    const GameState* state = services().gameState;
    if (state != nullptr) return MissionOutcome::levelUpReward(*state);
    return MakeCurrency(0, CurrencyKind::SOFT);
}

grelt::Id MissionCompleteScene::getUnlockedLocation() const {
    return m_outcome != nullptr ? m_outcome->getUnlockedLocation() : grelt::Id();
}

// Needs a non-null m_outcome. The mission's XP is already part of the player's total, so the state
// before the mission is worked out by subtracting it again. Without a game state or level the
// level and experience fields keep their defaults.
MissionCompleteWindowCreationParams MissionCompleteScene::windowParams() const {
    MissionCompleteWindowCreationParams params;
    const std::int32_t xp = m_outcome->getXp();
    params.earnedCurrency = m_outcome->getSoft();
    params.rewards = m_outcome->getLoot();
    const GameState* state = services().gameState;
    if (state != nullptr && state->m_level != nullptr) {
        const PlayerLevel& level = *state->m_level;
        const std::int32_t experience = level.getExperience();
        // With a total of 1500 and 300 earned, this is the level that belongs to 1200.
        const std::int32_t before = level.getLevelForExperience(experience - xp);
        const std::int32_t now = level.getLevel();
        params.levelBefore = before;
        params.levelUp = before != now;
        params.levelIsMax = before == level.getMaxLevel();
        // The bar aims at the level reached or, without a level-up, at the next one: from 4 to 4
        // gives 5, from 4 to 6 gives 6. A player who was at the maximum before gets 0 and no bar
        // values.
        params.levelAfter = params.levelIsMax ? 0 : (params.levelUp ? now : before + 1);
        if (!params.levelIsMax) {
            const std::int32_t base = level.getExperienceForLevel(before);
            const float span = static_cast<float>(level.getExperienceForLevel(params.levelAfter) - base);
            // Both ends of the bar use one span, from the start of the old level to the start of
            // levelAfter. If that runs from 1000 to 2000, going from 1200 to 1500 fills it from
            // 0.2 to 0.5. A total beyond the span is clamped to 1, and a span of zero or less
            // counts as full.
            const auto fill = [&](std::int32_t value) {
                return span > 0.0f ? std::clamp(static_cast<float>(value - base) / span, 0.0f, 1.0f) : 1.0f;
            };
            params.experienceFrom = fill(experience - xp);
            params.experienceTo = fill(experience);
        }
    }
    params.levelUpReward = getLevelUpReward();
    params.unlockedLocation = m_outcome->getUnlockedLocation();
    return params;
}

void MissionCompleteScene::gotoHangar() {
    // The scene change may be queued only once, however often the scene is told to leave.
    if (m_leaving) return;
    m_leaving = true;
    const MissionDescription* mission = m_outcome != nullptr ? m_outcome->getMission().get() : nullptr;
    auto params = std::make_shared<HangarSceneCreationParams>(mission != nullptr ? mission->m_id : grelt::Id(),
                                                              m_outcome != nullptr && m_outcome->isWon());
    // The lambda holds the parameters by shared pointer and does not touch the scene, so it does
    // not depend on the scene's lifetime. The flow is looked up when the lambda runs.
    grelt::svc().timeManager().enqueueForNextUpdate([params] {
        if (GameFlow* flow = services().flow) flow->gotoScene(HANGAR, params);
    });
}

} // namespace zorva
