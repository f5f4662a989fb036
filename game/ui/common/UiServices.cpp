/*
 * Passes calls from windows and widgets on to the game's services, the engine and the toolkit,
 * keeping no state of its own. The engine-backed functions test isInitialized() on every call
 * before they touch a manager, and otherwise give an empty result or do nothing. Layout loading
 * and unit conversion look at the toolkit's globals instead.
 */
#include "game/ui/common/UiServices.h"

#include <string>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/world/World.h"
#include "game/app/GameServices.h"
#include "tb/TBCore.h"
#include "tb/TBSkin.h"
#include "tb/TBWidgetsReader.h"

namespace zorva::ui {

EventBus* eventBus() { return services().eventBus; }
GameState* gameState() { return services().gameState; }
GameDatabase* database() { return services().database; }
CloudSaveWrapper* cloudSaves() { return services().cloudSaves; }

tb::TBWidget* guiRoot() {
    return grelt::svc().isInitialized() ? grelt::svc().guiManager().getRoot() : nullptr;
}

int screenWidth() { return grelt::svc().isInitialized() ? grelt::svc().guiManager().getWidth() : 0; }

int screenHeight() { return grelt::svc().isInitialized() ? grelt::svc().guiManager().getHeight() : 0; }

float realFrameSeconds() {
    return grelt::svc().isInitialized() ? grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Real) : 0.0f;
}

float gameFrameSeconds() {
    return grelt::svc().isInitialized() ? grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game) : 0.0f;
}

// The clock counts microseconds: 2500000 comes back as 2.5.
double frameClockSeconds() {
    return grelt::svc().isInitialized() ? static_cast<double>(grelt::svc().timer().getFrameClockMicros()) / 1e6 : 0.0;
}

bool hasGameControllers() {
    return grelt::svc().isInitialized() && grelt::svc().inputManager().hasControllers();
}

void setInputEnabled(bool enabled) {
    if (grelt::svc().isInitialized()) grelt::svc().inputManager().setEnabled(enabled);
}

// With the engine down the task is dropped without running, so nothing essential may depend on it.
void postToEngine(std::function<void()> task) {
    if (grelt::svc().isInitialized()) grelt::svc().timeManager().enqueueForNextUpdate(std::move(task));
}

void postToWorld(grelt::World* world, std::function<void()> task) {
    if (world != nullptr) {
        world->timeManager().enqueueForNextUpdate(std::move(task));
    } else {
        postToEngine(std::move(task));
    }
}

// The tests run left to right, so LoadFile is reached only with a target, a path and a reader.
bool loadLayout(tb::TBWidget* target, const char* path) {
    return target != nullptr && path != nullptr && tb::g_widgets_reader != nullptr &&
           tb::g_widgets_reader->LoadFile(target, path);
}

std::string loadSceneSkin(const char* base, const char* overrideSkin) {
    if (!grelt::svc().isInitialized()) return {};
    grelt::GuiManager& gui = grelt::svc().guiManager();
    if (gui.loadSkin(base, overrideSkin)) return {};
    // Copied before the retry, since another loadSkin may replace the manager's last error.
    std::string problem = gui.getLastError();
    return gui.loadSkin(base) ? problem : std::string();
}

// Without a skin there is no converter, so dp(8) is simply 8.
int dp(int units) {
    return tb::g_tb_skin != nullptr ? tb::g_tb_skin->GetDimensionConverter()->DpToPx(units) : units;
}

} // namespace zorva::ui
