/*
 * Runs a small sample on the engine in place of the game. onAppStarted goes through its steps in a
 * fixed order, resources and world first, then the camera, the HUD and the boot script, and stops
 * at the first failing step with the reason left in m_failure. The camera step needs the world
 * that loadResources creates. The path list filled there is kept, so that onAppEnded can unload
 * the same package. The pause and resume callbacks share m_pausedByResign, which records whether
 * the pause was this delegate's own.
 */
#include "shell/linux/EngineOnlyDelegate.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "SPK/Random.h"
#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/gui/GuiManager.h"
#include "engine/resources/PackageFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/FPSCamera.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "squirrel.h"
#include "tb/TBWidget.h"

namespace shell {

namespace {

constexpr const char* kHudLayout = "data/gui/sample_hud.tb.txt";
constexpr const char* kHudSkin = "data/gui/skins/default/skin.tb.txt";
constexpr const char* kHudFont = "data/gui/fonts/Jura-DemiBold.ttf";
// Set by the boot script as its last statement: a script that stops on an
// error never gets there.
constexpr const char* kBootDoneSlot = "SampleBootDone";
// The free-fly camera: the sample world is a few units across.
constexpr float kCameraMoveSpeed = 4.0f;
constexpr float kCameraDegreesPerPixel = 0.5f;

// Only a boolean true counts: a missing slot or a value of another type, such as the integer 1,
// answers false.
bool rootSlotIsTrue(HSQUIRRELVM vm, const char* name) {
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    SQBool value = SQFalse;
    // The root table lies under the key, hence -2. sq_get takes the key off and pushes the value
    // only on success, so the type check must come after it.
    const bool found = SQ_SUCCEEDED(sq_get(vm, -2)) && sq_gettype(vm, -1) == OT_BOOL &&
                       SQ_SUCCEEDED(sq_getbool(vm, -1, &value));
    // The lookup leaves a different number of entries on success and on failure; going back to the
    // saved top balances the stack either way.
    sq_settop(vm, top);
    return found && value == SQTrue;
}

} // namespace

EngineOnlyDelegate& EngineOnlyDelegate::instance() {
    static EngineOnlyDelegate delegate;
    return delegate;
}

// The size here is only a starting value: GreltView::startupEngine overwrites it with the
// drawable's pixels and leaves the other fields set here as they are.
grelt::EngineInitParams EngineOnlyDelegate::getInitParams() {
    grelt::EngineInitParams params;
    params.windowWidth = 1920;
    params.windowHeight = 1080;
    params.secondOption = true;
    params.physicsConfigPath = "data/configs/physics.json";
    return params;
}

bool EngineOnlyDelegate::loadResources() {
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    m_loadedPaths.clear();
    std::string why;
    if (!grelt::readPackageFile(resources.getFileSystem(), m_package, m_loadedPaths, &why)) {
        m_failure = why;
        return false;
    }
    // A package that does not list the world file gets it added, so it is loaded, and later
    // unloaded, with the rest; one that does list it is not given it twice.
    if (std::find(m_loadedPaths.begin(), m_loadedPaths.end(), m_worldPath) == m_loadedPaths.end()) {
        m_loadedPaths.push_back(m_worldPath);
    }
    // Loader complaints are gathered so that a failed start says one thing.
    std::string firstComplaint;
    // The sink holds a reference to a local variable, so it must be replaced before this function
    // returns, on failure too.
    resources.setLogSink([&firstComplaint](const std::string& line) {
        if (firstComplaint.empty()) firstComplaint = line;
    });
    // Kept in a member so that onAppEnded still unloads the package when a later step of the start
    // fails.
    m_loaded = resources.loadPackageAsync(m_loadedPaths);
    const bool flushed = m_loaded && resources.flushLoading();
    // Put back before the world is loaded: complaints from loadWorld go straight to stderr and are
    // not part of firstComplaint.
    resources.setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    grelt::svc().createWorld();
    if (!flushed || !grelt::svc().loadWorld(m_worldPath)) {
        m_failure = "cannot load the world " + m_worldPath;
        if (!firstComplaint.empty()) {
            m_failure += " (" + firstComplaint + ")";
        }
        return false;
    }
    if (!firstComplaint.empty()) {
        std::fprintf(stderr, "%s\n", firstComplaint.c_str());
    }
    return true;
}

// Replaces the camera placed by the world description with a flying one that takes over its
// position, orientation and lens. A world without a camera is left as it is.
void EngineOnlyDelegate::installFreeFlyCamera() {
    grelt::EngineController& engine = grelt::svc();
    grelt::World& world = *engine.world();
    const std::shared_ptr<grelt::Camera> placed = world.getCamera();
    if (!placed) {
        return;
    }
    auto camera = std::make_shared<grelt::FPSCamera>(engine.fpsCameraServices(), true, placed->getPosition(),
                                                     kCameraMoveSpeed, kCameraDegreesPerPixel, placed->getFov(),
                                                     placed->getNear(), placed->getFar());
    camera->setOrientation(placed->getOrientation());
    // The first turn goes on from where the world description looks.
    const glm::vec3 angles = glm::degrees(glm::eulerAngles(placed->getOrientation()));
    // glm gives pitch in x and yaw in y, while yaw is passed first here, both negated: a yaw of 30
    // and a pitch of 10 become (-30, -10). Roll is not passed on.
    grelt::FPSCamera::setAngles(-angles.y, -angles.x);
    world.setCamera(std::move(camera));
}

bool EngineOnlyDelegate::showHud() {
    grelt::GuiManager& gui = grelt::svc().guiManager();
    // Without the font (it is copied in at configure time) the text is laid
    // out and drawn as boxes; the sample still runs.
    gui.addFont(kHudFont, "Orb");
    const std::int32_t height = gui.getHeight();
    // Text scales with the screen but never below 8: a height of 1080 gives 77, a height of 100
    // would give 7 and is raised to 8.
    gui.setDefaultFont("Orb", static_cast<std::uint32_t>(std::max(8, height / 14)));
    if (!gui.loadSkin(kHudSkin) || !gui.loadLayout(kHudLayout)) {
        m_failure = "cannot show the sample HUD: " + gui.getLastError();
        return false;
    }
    if (tb::TBWidget* hud = gui.getRoot()->GetWidgetByID(tb::TBID("sample_hud"))) {
        // At 1920 x 1080 the margin is 18 and the HUD 1884 wide and 270 high.
        const std::int32_t margin = std::max(2, height / 60);
        hud->SetRect(tb::TBRect(margin, margin, gui.getWidth() - 2 * margin, height / 4));
    }
    return true;
}

bool EngineOnlyDelegate::runBootScript() {
    grelt::ScriptManager& scripts = grelt::svc().scriptManager();
    // A failed start says one thing: the machine's report of the boot
    // script stays out of it, its reason goes into the line.
    scripts.setLogSink([](const std::string&) {});
    const bool ran = scripts.doFile(m_bootScript);
    scripts.setLogSink({});
    // Both checks are needed: the slot shows that the script's last statement was reached,
    // whatever doFile answered.
    if (!ran || !rootSlotIsTrue(scripts.getVM(), kBootDoneSlot)) {
        m_failure = "the boot script " + m_bootScript + " did not run to its end";
        if (!ran) m_failure += " (" + scripts.getLastError() + ")";
        return false;
    }
    return true;
}

bool EngineOnlyDelegate::onAppStarted() {
    m_failure.clear();
    grelt::EngineController& engine = grelt::svc();
    // Timer and both random generators are set before anything loads, so that loading and the boot
    // script already draw from the repeated seeds.
    if (m_fixedFrameTime > 0.0f) {
        engine.timer().setFixedFrameTime(m_fixedFrameTime);
        SPK::setGlobalSeed(1);
        grelt::utils::srand(5489);
    }
    if (!loadResources()) {
        return false;
    }
    installFreeFlyCamera();
    return showHud() && runBootScript();
}

void EngineOnlyDelegate::onAppEnded() {
    grelt::EngineController& engine = grelt::svc();
    if (!engine.isInitialized()) {
        return;
    }
    // The world goes before the package, so that it is not left standing on unloaded resources.
    engine.destroyWorld();
    if (m_loaded) {
        engine.resourceManager().unloadPackage(m_loadedPaths);
        m_loaded = false;
    }
}

void EngineOnlyDelegate::onAppWillResignActive() {
    grelt::World* world = grelt::svc().world();
    // A world that is already paused is not marked, so becoming active again does not end a pause
    // that somebody else began.
    if (world != nullptr && !world->isPaused()) {
        world->pauseSimulation(true);
        m_pausedByResign = true;
    }
}

void EngineOnlyDelegate::onAppDidEnterBackground() { grelt::svc().suspend(); }

void EngineOnlyDelegate::onAppWillEnterForeground() {}

void EngineOnlyDelegate::onAppDidBecomeActive() {
    grelt::svc().resume();
    grelt::World* world = grelt::svc().world();
    if (m_pausedByResign && world != nullptr) {
        world->pauseSimulation(false);
    }
    // Cleared even when the world is gone, so that an old mark cannot unpause a later world.
    m_pausedByResign = false;
}

} // namespace shell
