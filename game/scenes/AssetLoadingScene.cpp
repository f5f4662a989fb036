/*
 * Builds a window with a status line, progress bar, spinner and retry button, and mirrors the
 * state of a download flow in it. onResourcesLoaded makes the window first, then the sink whose
 * callbacks call showState and showProgress, then starts the flow with that sink; onUpdate moves
 * the flow on by the frame clock. A press on the retry button goes through SceneUI to retry, which
 * starts the same flow again. The callbacks capture the scene itself, so onDestroy and the
 * destructor let go of the sink before they end the flow.
 */
#include "game/scenes/AssetLoadingScene.h"

#include "engine/controller/EngineController.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer.h"
#include "engine/gui/GuiManager.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/LoaderReports.h"
#include "game/ui/common/ProgressStripe.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

constexpr const char* kLoadingSkin = "data/gui/skins/default/skin.tb.txt";
constexpr const char* kLoadingSkinOverride = "data/gui/skins/hangar/skin.tb.txt";

// The scene's window: the retry button and Escape. The scene lets go of it
// when it goes; the window outlives it until the GUI root is replaced.
class SceneUI : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(SceneUI, tb::TBWindow);

    // It takes the focus itself while nothing in it can (the keys reach it).
    explicit SceneUI(AssetLoadingScene* scene) : m_scene(scene) {
        SetSkinBg(tb::TBID());
        SetIsFocusable(true);
    }
    // Called from onDestroy; afterwards a press on retry is still taken, but goes nowhere.
    void detach() { m_scene = nullptr; }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_retry")) {
            ev.target->SetState(tb::WIDGET_STATE_DISABLED, true);
            if (m_scene != nullptr) m_scene->retry();
            return true;
        }
        if (ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ESC) {
            new QuitGameWindow;
            return true;
        }
        return tb::TBWindow::OnEvent(ev);
    }

private:
    AssetLoadingScene* m_scene;
};

void setShown(tb::TBWidget* widget, bool shown) {
    // GONE, unlike INVISIBLE, gives up the widget's room in the layout, so the blocks still shown
    // can use it.
    if (widget != nullptr) widget->SetVisibility(shown ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_GONE);
}

} // namespace

SceneDescription AssetLoadingScene::description() {
    SceneDescription scene;
    scene.id = ASSET_LOADING_SCENE;
    scene.name = "asset_loading_scene";
    scene.music = [](const SceneCreationParams*) { return std::string("event:/Music/Hangar"); };
    scene.rebuild = [] { return std::shared_ptr<SceneCreationParams>(); };
    scene.make = [](const std::shared_ptr<SceneCreationParams>&) { return std::make_unique<AssetLoadingScene>(); };
    return scene;
}

AssetLoadingScene::AssetLoadingScene(AssetDownloadingFlow::Sleep sleep, AssetDownloadingFlow::Spawn spawn)
    : GameScene(ASSET_LOADING_SCENE), m_sleep(std::move(sleep)), m_spawn(std::move(spawn)) {}

AssetLoadingScene::~AssetLoadingScene() {
    // Also a scene dropped without onDestroy takes its thread along.
    m_sink.reset();
    // Members are destroyed in reverse order of declaration, which would end the flow while the
    // sink is still held; the explicit resets turn that order round.
    m_flow.reset();
}

// States 0 to 14 and 16 to 18 have keys of their own; 15 and whatever lies outside that range
// share the general failure key.
const char* AssetLoadingScene::stateKey(int state) {
    switch (state) {
    case 0: return "LOADING";
    case 1: return "ASSET_DOWNLOAD_STATE_IDLE";
    case 2: return "ASSET_DOWNLOAD_STATE_FETCHING_URL";
    case 3: return "ASSET_DOWNLOAD_STATE_CONNECTING";
    case 4: return "ASSET_DOWNLOAD_STATE_DOWNLOADING";
    case 5: return "ASSET_DOWNLOAD_STATE_COMPLETED";
    case 6: return "ASSET_DOWNLOAD_STATE_PAUSED_NETWORK_UNAVAILABLE";
    case 7: return "ASSET_DOWNLOAD_STATE_PAUSED_BY_REQUEST";
    case 8: return "ASSET_DOWNLOAD_STATE_PAUSED_WIFI_DISABLED_NEED_CELLULAR_PERMISSION";
    case 9: return "ASSET_DOWNLOAD_STATE_PAUSED_NEED_CELLULAR_PERMISSION";
    case 10: return "ASSET_DOWNLOAD_STATE_PAUSED_WIFI_DISABLED";
    case 11: return "ASSET_DOWNLOAD_STATE_PAUSED_NEED_WIFI";
    case 12: return "ASSET_DOWNLOAD_STATE_PAUSED_ROAMING";
    case 13: return "ASSET_DOWNLOAD_STATE_PAUSED_NETWORK_SETUP_FAILURE";
    case 14: return "ASSET_DOWNLOAD_STATE_PAUSED_SDCARD_UNAVAILABLE";
    case 16: return "ASSET_DOWNLOAD_STATE_FAILED_FETCHING_URL";
    case 17: return "ASSET_DOWNLOAD_STATE_FAILED_SDCARD_FULL";
    case 18: return "ASSET_DOWNLOAD_STATE_FAILED_CANCELED";
    default: return "ASSET_DOWNLOAD_STATE_FAILED";
    }
}

// The safe pointer turns null when the window is deleted, so callers must expect null both for a
// missing window and for an id the layout lacks.
tb::TBWidget* AssetLoadingScene::widget(const char* id) const {
    tb::TBWidget* window = m_window.Get();
    return window != nullptr ? window->GetWidgetByID(tb::TBID(id)) : nullptr;
}

void AssetLoadingScene::onResourcesLoaded() {
    grelt::EngineController& engine = grelt::svc();
    grelt::GuiManager& gui = engine.guiManager();
    // A skin or layout that cannot be read is reported but does not stop the scene: the lookups
    // below skip widgets that are not there.
    if (const std::string problem = ui::loadSceneSkin(kLoadingSkin, kLoadingSkinOverride); !problem.empty()) {
        reportLoaderProblem("asset_loading_scene", problem);
    }
    auto* window = new SceneUI(this);
    m_window.Set(window);
    window->SetGravity(tb::WIDGET_GRAVITY_ALL);
    if (!ui::loadLayout(window, kLayout)) {
        reportLoaderProblem("asset_loading_scene", std::string(kLayout) + " cannot be read");
    }
    // Escape is left to SceneUI::OnEvent, which asks about quitting instead of closing this
    // window.
    window->SetCloseOnEscape(false);
    tb::TBWidget* root = gui.getRoot();
    root->AddChild(window);
    root->OnInflateChild(window);
    window->EnsureFocus();

    const int width = ui::screenWidth();
    const int height = ui::screenHeight();
    if (auto* splash = window->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_splash"))) {
        splash->SetImage(kSplashPicture);
        // The picture must be set before its size is read. One of 1024 by 512 on a screen of 1920
        // by 1080 gets w = 1080 * 1024 / 512 = 2160 and a left edge of 960 - 1080 = -120, so 120
        // pixels fall outside at either side. A picture of no height takes the screen's width
        // instead of dividing by zero.
        const tb::TBImage& image = splash->GetImage();
        // The height of the screen, the picture's shape kept, centred.
        const int w = image.Height() > 0 ? height * image.Width() / image.Height() : width;
        splash->SetRect(tb::TBRect(width / 2 - w / 2, 0, w, height));
    }
    if (tb::TBWidget* spinnerLayout = widget("layout_spinner")) {
        spinnerLayout->AddChild(utils::createSpinnerOverlay());
    }
    if (tb::TBWidget* stripe = widget("progress_bar_stripe")) {
        // The bar's full width once the layout has placed it.
        if (tb::TBWidget* parent = stripe->GetParent()) parent->InvalidateLayout();
        window->ValidateLayout();
        m_progressStripe = std::make_unique<ProgressStripe>(stripe);
        m_progressStripe->setProgress(0.0f);
    }
    showState(0, false);
    // The game controller made this scene's world before the scene and keeps
    // it until the scene is destroyed.
    m_world = engine.world();
    if (m_world != nullptr) {
        m_world->timeManager().registerTimeListener(this);
        m_listening = true;
    }
    m_sink = std::make_shared<AssetDownloadingFlow::Sink>();
    // A state above 5 counts as failed, so the paused states 6 to 14 bring up the retry button
    // just as the failures do: 4 passes false, 6 and 17 pass true.
    m_sink->state = [this](int state) { showState(state, state > 5); };
    m_sink->progress = [this](const std::string& text, float fraction) { showProgress(text, fraction); };
    startDownload();
}

void AssetLoadingScene::startDownload() {
    // Built once and kept, so a retry starts the same flow with the same sink.
    if (m_flow == nullptr) {
        m_flow = std::make_unique<AssetDownloadingFlow>(grelt::svc().timeManager(), m_sink, m_sleep, m_spawn);
    }
    const grelt::Timer& timer = grelt::svc().timer();
    if (timer.getFixedFrameTime() > 0.0f) {
        // A recorded run shows each state at the same frame however fast
        // the machine or the download's thread.
        m_flow->paceBy(timer.getFrameClockMicros());
    }
    if (!m_flow->start()) {
        // No thread for the download: the player sees it fail and may retry.
        showState(AssetDownloadingFlow::kFinalState, true);
    }
}

void AssetLoadingScene::onUpdate() {
    if (m_flow != nullptr) m_flow->advance(grelt::svc().timer().getFrameClockMicros());
}

void AssetLoadingScene::retry() {
    // The sink is null before onResourcesLoaded and after onDestroy; a press that comes then must
    // not start the download.
    if (m_sink == nullptr) {
        return;
    }
    // Disabled before the start, not after: when no thread can be had, startDownload calls
    // showState at once, which enables the button again, and the reverse order would leave it
    // dead.
    if (tb::TBWidget* button = widget("btn_retry")) button->SetState(tb::WIDGET_STATE_DISABLED, true);
    startDownload();
}

void AssetLoadingScene::showState(int state, bool failed) {
    if (tb::TBWidget* status = widget("txt_status")) {
        status->SetSkinBg(tb::TBID(state >= 6 ? "RedText" : "WhiteText"));
        status->SetText(translate(tb::TBID(stateKey(state))).c_str());
    }
    tb::TBWidget* progress = widget("progress_layout");
    tb::TBWidget* spinner = widget("layout_spinner");
    tb::TBWidget* buttons = widget("layout_button");
    if (failed) {
        setShown(progress, false);
        setShown(spinner, false);
        setShown(buttons, true);
        if (tb::TBWidget* button = widget("btn_retry")) button->SetState(tb::WIDGET_STATE_DISABLED, false);
    } else {
        setShown(buttons, false);
        // From the sink, states above 5 arrive as failed, so here only 4 shows the bar, while 0 to
        // 3 and 5 show the spinner. The second condition matters to a direct caller that passes
        // such a state as not failed.
        const bool withProgress = state == 4 || state >= 6;
        setShown(progress, withProgress);
        setShown(spinner, !withProgress);
    }
}

void AssetLoadingScene::showProgress(const std::string& text, float fraction) {
    if (tb::TBWidget* progress = widget("txt_progress")) progress->SetText(text.c_str());
    if (m_progressStripe != nullptr) m_progressStripe->setProgress(fraction);
}

void AssetLoadingScene::onDestroy() {
    if (m_listening) {
        m_world->timeManager().unregisterTimeListener(this);
        m_listening = false;
    }
    // What the thread already posted finds no scene; the thread itself ends
    // here, woken from its wait.
    m_sink.reset();
    if (m_flow != nullptr) m_flow->stop();
    if (auto* window = static_cast<SceneUI*>(m_window.Get())) window->detach();
}

} // namespace zorva
