#include "game/scenes/MainMenuScene.h"

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/gui/GuiManager.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/ui/common/QuitGameWindow.h"
#include "tb/TBButton.h"
#include "tb/TBWindow.h"

namespace zorva {

SceneDescription MainMenuScene::description() {
    SceneDescription scene;
    scene.id = MAIN_MENU;
    scene.name = "main_menu";
    scene.packages = {"data/packages/main_menu.package"};
    scene.music = [](const SceneCreationParams*) { return std::string(kHangarMusic); };
    scene.rebuild = [] { return std::make_shared<MainMenuCreationParams>(false); };
    // The menu's own windows answer the pause button.
    scene.pauseIsEscape = true;
    scene.make = [](const std::shared_ptr<SceneCreationParams>& params) {
        return std::make_unique<MainMenuScene>(params);
    };
    return scene;
}

MainMenuScene::MainMenuScene(const std::shared_ptr<SceneCreationParams>& params)
    : MetaGameScene(description(), {"data/worlds/sample.world", "data/gui/main_menu_scene.tb.txt"}) {
    const auto* menu = dynamic_cast<const MainMenuCreationParams*>(params.get());
    m_showSplash = menu != nullptr && menu->showSplash;
}

MainMenuScene::~MainMenuScene() {
    if (m_listening) tb::TBWidgetListener::RemoveGlobalListener(this);
}

void MainMenuScene::onResourcesLoaded() {
    MetaGameScene::onResourcesLoaded();
    listMissions();
    if (!m_listening) {
        tb::TBWidgetListener::AddGlobalListener(this);
        m_listening = true;
    }
}

void MainMenuScene::onDestroy() {
    if (m_listening) {
        tb::TBWidgetListener::RemoveGlobalListener(this);
        m_listening = false;
    }
    MetaGameScene::onDestroy();
}

void MainMenuScene::listMissions() {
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
    // The menu's layout was placed before it had the buttons.
    if (tb::TBWidget* menu = root->GetWidgetByID(tb::TBID("main_menu_scene"))) root->OnInflateChild(menu);
}

std::vector<std::shared_ptr<const MissionDescription>> MainMenuScene::offeredMissions() const {
    std::vector<std::shared_ptr<const MissionDescription>> missions;
    for (const auto& [id, mission] : m_missions) missions.push_back(mission);
    return missions;
}

bool MainMenuScene::launchPressed(const tb::TBWidget* button) {
    for (const auto& offered : m_missions) {
        if (button->GetID() != offered.first) continue;
        const std::shared_ptr<const MissionDescription> mission = offered.second;
        Json::Value extra;
        if (mission->m_kind == MissionKind::FREE_HUNT) extra["freehunt_duration"] = kFreeHuntSeconds;
        // Outside the GUI's event dispatch: the menu and its buttons go with
        // the scene change.
        grelt::svc().timeManager().enqueueForNextUpdate([mission, extra] {
            if (GameFlow* flow = services().flow) flow->launchMission(mission, extra);
        });
        return true;
    }
    return false;
}

bool MainMenuScene::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->IsOfType<tb::TBButton>()) {
        return launchPressed(ev.target);
    }
    if (ev.type != tb::EVENT_TYPE_KEY_UP || ev.special_key != tb::TB_KEY_ESC) {
        return false;
    }
    // Only a key nothing has the focus for reaches the menu itself; a window
    // or a panel that holds the focus answers it on its own.
    tb::TBWidget* root = grelt::svc().guiManager().getRoot();
    if (widget == nullptr || widget != root) {
        return false;
    }
    for (tb::TBWidget* child = root->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (child->IsOfType<tb::TBWindow>() && !child->GetIsDying()) {
            return false;
        }
    }
    new QuitGameWindow;
    return true;
}

} // namespace zorva
