#include "game/level/MissionCompleteScene.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/GlobalIds.h"
#include "game/database/Inventory.h"
#include "game/database/MissionDescription.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/state/ExplorationState.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/ScriptData.h"
#include "game/state/UnlockNextLocations.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/MissionCompleteWindow.h"
#include "game/ui/level/MissionFailedWindow.h"

namespace zorva {

namespace {

constexpr const char* kMusic = "event:/Music/MissionComplete";

struct LocationReward {
    grelt::Id location;
    std::int32_t bonus;
    grelt::Id achievement;
};

constexpr LocationReward kLocationRewards[] = {
    {SS_FLAMY, 0, grelt::Id("ACHIEVEMENT_COMPLETE_FLAMY")},
    {SS_BIG_PLANET, 1, grelt::Id("ACHIEVEMENT_COMPLETE_BIG_PLANET")},
    {SS_FOGGY, 2, grelt::Id("ACHIEVEMENT_COMPLETE_FOGGY")},
    {SS_COLD, 3, grelt::Id("ACHIEVEMENT_COMPLETE_COLD")},
    {SS_CLOUDY, 4, grelt::Id("ACHIEVEMENT_COMPLETE_CLOUDY")},
    {SS_DAAR, 5, grelt::Id("ACHIEVEMENT_COMPLETE_DAAR_COLONY")},
};

const LocationReward* rewardOf(grelt::Id location) {
    for (const LocationReward& reward : kLocationRewards) {
        if (reward.location == location) return &reward;
    }
    return nullptr;
}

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
    const std::int32_t level = state != nullptr && state->m_level != nullptr ? state->m_level->getLevel() : 0;
    const ScriptValue answer = callScriptFunction("GetLevelUpReward", level);
    if (const GameCurrency* reward = answer.instanceOf<GameCurrency>()) return *reward;
    std::fprintf(stderr, "zorva: GetLevelUpReward gave no reward for level %d; none is given\n", level);
    return MakeCurrency(0, CurrencyKind::SOFT);
}

void MissionCompleteScene::applyResults() {
    GameState* state = services().gameState;
    if (!m_won || state == nullptr || m_mission == nullptr) return;
    if (m_mission->m_kind == MissionKind::FREE_HUNT) {
        state->m_freeHuntJustWon = true;
        // A counter at its end (a save edited to it) stays there.
        if (state->m_freeHuntCounter < std::numeric_limits<std::int32_t>::max()) {
            state->m_freeHuntCounter += 1;
        } else {
            std::fprintf(stderr, "zorva: the free-hunt count is at its end (%d); it is kept\n",
                         state->m_freeHuntCounter);
        }
    }
    state->markMissionComplete(*m_mission);
    if (m_soft > 0) state->addCurrency(MakeCurrency(m_soft, CurrencyKind::SOFT));
    if (m_loot != nullptr && m_loot->getTotalCount() != 0 && state->m_playerInventory != nullptr) {
        // Item by item, so that a weapon in the loot becomes an owned weapon
        // rather than holding the whole loot back.
        for (const auto& [item, count] : m_loot->getItems()) state->m_playerInventory->addItem(item, count, true);
    }
    if (m_mission->m_kind == MissionKind::EXPLORATION && state->m_explorationState != nullptr) {
        for (std::int32_t index : m_explorationContainers) state->m_explorationState->add(m_mission->m_id, index);
    }
    if (state->m_level != nullptr) {
        const std::int32_t before = state->m_level->getLevel();
        state->m_level->addExperience(m_xp);
        if (state->m_level->getLevel() != before) {
            state->addCurrency(getLevelUpReward());
            publish(events::SimpleEvent{events::simple_event::PLAYER_LEVEL_UP});
        }
    }
    const grelt::Id location = state->getLastVisitedSolarSystem();
    const LocationReward* reward = rewardOf(location);
    const bool complete = state->isLocationComplete(location);
    if (complete && reward != nullptr && state->m_playerProgressState != nullptr) {
        PlayerProgressState& progress = *state->m_playerProgressState;
        const bool queued = std::find(progress.bonusQueue.begin(), progress.bonusQueue.end(), reward->bonus) !=
                            progress.bonusQueue.end();
        if (!queued && progress.bonusesGiven.count(reward->bonus) == 0) progress.bonusQueue.push_back(reward->bonus);
    }
    m_unlockedLocation = unlockNextLocations();
    if (complete && reward != nullptr) SocialGamingHelpers::unlockAchievement(reward->achievement);
    if (GameFlow* flow = services().flow) flow->saveGame();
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
