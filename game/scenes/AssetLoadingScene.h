#pragma once

#include <memory>
#include <string>

#include "engine/core/ITimeListener.h"
#include "game/scenes/AssetDownloadingFlow.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneRegistry.h"
#include "tb/TBWidgetSafePointer.h"

namespace grelt {
class World;
}

namespace zorva {

class ProgressStripe;

// Where the game would fetch the assets it lacks: a splash picture, a status
// line, the progress (a text and a bar) or a spinner, and a retry button
// after a failure. The download is simulated (AssetDownloadingFlow) and
// always ends in failure 17 with the retry button; a retry runs it again.
// Escape asks whether to quit. Nothing in the game leads here: only its
// scene id does (the shell's --scene). It loads no package and never leaves
// by itself.
//
// The scene owns the download's thread and stops and joins it when it goes;
// what the thread posts reaches the scene only while it exists. Layout
// "data/gui/asset_loading.tb.txt".
class AssetLoadingScene final : public GameScene, public grelt::ITimeListener {
public:
    // "asset_loading_scene": the hangar music; built again after a
    // render-context loss.
    static SceneDescription description();

    static constexpr const char* kLayout = "data/gui/asset_loading.tb.txt";
    static constexpr const char* kSplashPicture = "data/gui/logos/splash.texture";

    // The download's waits and thread: real ones unless a test gives its own.
    explicit AssetLoadingScene(AssetDownloadingFlow::Sleep sleep = {}, AssetDownloadingFlow::Spawn spawn = {});
    ~AssetLoadingScene() override;

    void loadResources() override {}
    void onResourcesLoaded() override;
    void onDestroy() override;
    // A recorded run (a forced frame time) moves the download with the
    // frames: its waits end by the engine's frame clock.
    void onUpdate() override;

    // The status line and which block shows; failed shows the retry button.
    void showState(int state, bool failed);
    void showProgress(const std::string& text, float fraction);
    // The retry button was pressed: it is disabled and the download starts
    // over.
    void retry();

    // The status line's language key for a state.
    static const char* stateKey(int state);
    tb::TBWidget* getWindow() const { return m_window.Get(); }

private:
    void startDownload();
    tb::TBWidget* widget(const char* id) const;

    tb::TBWidgetSafePointer m_window;
    std::unique_ptr<ProgressStripe> m_progressStripe;
    std::shared_ptr<AssetDownloadingFlow::Sink> m_sink;
    std::unique_ptr<AssetDownloadingFlow> m_flow;
    AssetDownloadingFlow::Sleep m_sleep;
    AssetDownloadingFlow::Spawn m_spawn;
    // The world the scene was built in; null until then.
    grelt::World* m_world = nullptr;
    bool m_listening = false;
};

} // namespace zorva
