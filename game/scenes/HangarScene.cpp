#include "game/scenes/HangarScene.h"

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "tb/TBButton.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {
const grelt::Id kLastStoryMission("ss_daar_battle_14");
} // namespace

SceneDescription HangarScene::description() {
    SceneDescription scene;
    scene.id = HANGAR;
    scene.name = "hangar";
    scene.packages = {"data/packages/hangar.package"};
    scene.music = [](const SceneCreationParams* params) {
        const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params);
        const bool finale = after != nullptr && after->missionWon && after->missionId == kLastStoryMission;
        return std::string(finale ? "event:/Music/electric_dream" : kHangarMusic);
    };
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<HangarScene>(params);
    };
    return scene;
}

HangarScene::HangarScene(const std::shared_ptr<SceneCreationParams>& params)
    : MetaGameScene(description(), {"data/worlds/training_grounds.world", "data/gui/hangar_scene.tb.txt"}) {
    if (const auto* after = dynamic_cast<const HangarSceneCreationParams*>(params.get())) {
        m_lastMission = after->missionId;
        m_lastMissionWon = after->missionWon;
        m_cameFromMission = true;
    }
}

HangarScene::~HangarScene() {
    if (m_listening) tb::TBWidgetListener::RemoveGlobalListener(this);
}

void HangarScene::onResourcesLoaded() {
    MetaGameScene::onResourcesLoaded();
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    tb::TBWidget* result = root != nullptr ? root->GetWidgetByID(tb::TBID("txt_mission_result")) : nullptr;
    if (m_cameFromMission && result != nullptr) {
        const GameDatabase* database = services().database;
        const std::shared_ptr<MissionDescription> mission =
            database != nullptr ? database->findMission(m_lastMission) : nullptr;
        const std::string name = mission != nullptr ? mission->m_idText : m_lastMission.toString();
        result->SetText((name + ": " + translate(tb::TBID(m_lastMissionWon ? "MISSION_WON" : "MISSION_LOST"))).c_str());
        result->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        if (tb::TBWidget* hangar = root->GetWidgetByID(tb::TBID("hangar_scene"))) root->OnInflateChild(hangar);
    }
    listMissions();
    if (!m_listening) {
        tb::TBWidgetListener::AddGlobalListener(this);
        m_listening = true;
    }
}

void HangarScene::onDestroy() {
    if (m_listening) {
        tb::TBWidgetListener::RemoveGlobalListener(this);
        m_listening = false;
    }
    MetaGameScene::onDestroy();
}

void HangarScene::listMissions() {
    m_missions.clear();
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    tb::TBWidget* list = root != nullptr ? root->GetWidgetByID(tb::TBID("layout_missions")) : nullptr;
    const GameDatabase* database = services().database;
    if (list == nullptr || database == nullptr) {
        return;
    }
    for (const std::shared_ptr<MissionDescription>& mission : database->getAllMissions()) {
        if (!mission->isAvailable()) continue;
        auto* button = new tb::TBButton;
        button->SetID(tb::TBID(mission->m_idText.c_str()));
        button->SetText(mission->m_idText.c_str());
        list->AddChild(button);
        m_missions.emplace_back(button->GetID(), mission);
    }
    // The hangar's layout was placed before it had the buttons.
    if (tb::TBWidget* hangar = root->GetWidgetByID(tb::TBID("hangar_scene"))) root->OnInflateChild(hangar);
}

std::vector<std::shared_ptr<const MissionDescription>> HangarScene::offeredMissions() const {
    std::vector<std::shared_ptr<const MissionDescription>> missions;
    for (const auto& [id, mission] : m_missions) missions.push_back(mission);
    return missions;
}

bool HangarScene::launchPressed(const tb::TBWidget* button) {
    for (const auto& offered : m_missions) {
        if (button->GetID() != offered.first) continue;
        const std::shared_ptr<const MissionDescription> mission = offered.second;
        Json::Value extra;
        if (mission->m_kind == MissionKind::FREE_HUNT) extra["freehunt_duration"] = kFreeHuntSeconds;
        // Outside the GUI's event dispatch: the hangar and its buttons go
        // with the scene change.
        grelt::svc().timeManager().enqueueForNextUpdate([mission, extra] {
            if (GameFlow* flow = services().flow) flow->launchMission(mission, extra);
        });
        return true;
    }
    return false;
}

bool HangarScene::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) {
        return false;
    }
    if (ev.target->GetID() == tb::TBID("btn_play")) {
        grelt::svc().timeManager().enqueueForNextUpdate([] {
            if (GameFlow* flow = services().flow) flow->gotoScene(GALAXY_MAP, nullptr);
        });
        return true;
    }
    if (ev.target->GetID() != tb::TBID("btn_back")) {
        return ev.target->IsOfType<tb::TBButton>() && launchPressed(ev.target);
    }
    grelt::svc().timeManager().enqueueForNextUpdate([] {
        if (GameFlow* flow = services().flow) flow->gotoScene(MAIN_MENU, std::make_shared<MainMenuCreationParams>(false));
    });
    return true;
}

} // namespace zorva
