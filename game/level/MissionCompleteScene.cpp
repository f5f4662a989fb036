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
        const bool keep = complete != nullptr && complete->mission != nullptr &&
                          (complete->mission->m_kind == MissionKind::EXPLORATION ||
                           complete->mission->m_kind == MissionKind::MINING);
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
        m_mission = complete->mission;
        m_loot = complete->loot;
        m_xp = complete->xp;
        m_soft = complete->soft;
        m_won = complete->won;
        m_explorationContainers = complete->explorationContainers;
        m_outcome = complete->outcome;
    }
    // A mission handed over without the level's outcome (the level run's
    // one, which it may have applied already) gets one of its own.
    if (m_outcome == nullptr) {
        m_outcome = std::make_shared<MissionOutcome>(m_mission, m_won, m_loot != nullptr ? *m_loot : Inventory(), m_xp,
                                                     m_soft, m_explorationContainers);
    }
}

MissionCompleteScene::~MissionCompleteScene() {
    if (m_listening) tb::TBWidgetListener::RemoveGlobalListener(this);
}

void MissionCompleteScene::loadResources() {
    std::string why;
    loadPackageManifest(kPackage, m_resources, &why);
    if (!why.empty()) std::fprintf(stderr, "zorva: %s\n", why.c_str());
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    if (!m_resources.empty()) {
        resources.loadPackageAsync(m_resources);
        resources.flushLoading();
    }
}

void MissionCompleteScene::onResourcesLoaded() {
    applyResults();
    m_world = &createGenericWorld();
    grelt::World& world = *m_world;
    const grelt::Entity burn = world.spawn();
    world.vfx<grelt::ParticleSystemComponentProcessor>().addWithResource(burn, grelt::Id(kBurnEffect));
    world.setCamera(std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f));
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(burn, glm::vec3(-0.85f, -1.05f, -1.0f));

    const bool nothingToShow = m_won && m_soft == 0 && (m_loot == nullptr || m_loot->getTotalCount() == 0);
    if (nothingToShow) {
        gotoHangar();
    } else {
        if (m_won) {
            m_resultWindow = new MissionCompleteWindow(world, windowParams());
        } else {
            m_resultWindow = new MissionFailedWindow(world, m_mission);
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
    m_listening = false;
    if (m_world != nullptr) m_world->timeManager().unregisterTimeListener(this);
    m_resultWindow = nullptr;
}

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

void MissionCompleteScene::applyResults() {
    // Once per level run: a run that ended before this scene came (and a
    // scene made twice for it) finds it applied.
    if (GameState* state = services().gameState) m_outcome->apply(*state);
    m_unlockedLocation = m_outcome->getUnlockedLocation();
}

MissionCompleteWindowCreationParams MissionCompleteScene::windowParams() const {
    MissionCompleteWindowCreationParams params;
    params.earnedCurrency = m_soft;
    if (m_loot != nullptr) params.rewards = *m_loot;
    const GameState* state = services().gameState;
    if (state != nullptr && state->m_level != nullptr) {
        const PlayerLevel& level = *state->m_level;
        const std::int32_t experience = level.getExperience();
        const std::int32_t before = level.getLevelForExperience(experience - m_xp);
        const std::int32_t now = level.getLevel();
        params.levelBefore = before;
        params.levelUp = before != now;
        params.levelIsMax = before == level.getMaxLevel();
        params.levelAfter = params.levelIsMax ? 0 : (params.levelUp ? now : before + 1);
        if (!params.levelIsMax) {
            const std::int32_t base = level.getExperienceForLevel(before);
            const float span = static_cast<float>(level.getExperienceForLevel(params.levelAfter) - base);
            const auto fill = [&](std::int32_t value) {
                return span > 0.0f ? std::clamp(static_cast<float>(value - base) / span, 0.0f, 1.0f) : 1.0f;
            };
            params.experienceFrom = fill(experience - m_xp);
            params.experienceTo = fill(experience);
        }
    }
    params.levelUpReward = getLevelUpReward();
    params.unlockedLocation = m_unlockedLocation;
    return params;
}

void MissionCompleteScene::gotoHangar() {
    if (m_leaving) return;
    m_leaving = true;
    auto params = std::make_shared<HangarSceneCreationParams>(m_mission != nullptr ? m_mission->m_id : grelt::Id(), m_won);
    grelt::svc().timeManager().enqueueForNextUpdate([params] {
        if (GameFlow* flow = services().flow) flow->gotoScene(HANGAR, params);
    });
}

} // namespace zorva
