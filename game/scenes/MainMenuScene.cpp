#include "game/scenes/MainMenuScene.h"

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "game/app/GlobalIds.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/ui/common/QuitGameWindow.h"
#include "tb/TBWindow.h"

namespace zorva {

SceneDescription MainMenuScene::description() {
    SceneDescription scene;
    scene.id = MAIN_MENU;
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

bool MainMenuScene::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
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
