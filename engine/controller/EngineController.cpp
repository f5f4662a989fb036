#include "engine/controller/EngineController.h"

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/particles/ParticleComponents.h"
#include "engine/physics/PhysicsAllocator.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsMeshAdapter.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/ConsoleVariables.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshComponentLoaders.h"
#include "engine/scene/SceneComponents.h"
#include "engine/script/ScriptApi.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/DescriptionLoaders.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "engine/world/WorldFileLoader.h"

namespace grelt {

namespace {

constexpr const char* kBulletDebugDrawVariable = "bullet_dbg_draw";
constexpr const char* kPreferredFpsVariable = "pref_fps";

// Declared during static initialisation so that readers see them (and their
// descriptions) before the engine starts.
const bool kVariablesDeclared = [] {
    ConsoleVariables& variables = ConsoleVariables::global();
    variables.declareBool(kBulletDebugDrawVariable, false, "Draw bullet physics debug");
    variables.declareInt(kPreferredFpsVariable, 30, "Preferred FPS");
    variables.declareBool(kObjIndexizeVariable, true, "Indexize obj meshes");
    return true;
}();

} // namespace

EngineController::EngineController() = default;

EngineController::~EngineController() {
    // Whatever a missing stop left behind, world first: its processors hold
    // resources of the managers deleted after it.
    for (const std::unique_ptr<World>& world : m_retired) {
        releaseScriptReferences(*world);
    }
    m_retired.clear();
    if (m_world) {
        releaseScriptReferences(*m_world);
    }
    m_world.reset();
    uninstallWorldBuiltins();
    m_physicsMeshes.reset();
    m_cameraInput.reset();
    m_timer.reset();
    m_timeManager.reset();
    m_scriptManager.reset();
    m_inputManager.reset();
    m_guiManager.reset();
    if (m_resourceManager && ResourceManager::installed() == m_resourceManager.get()) {
        ResourceManager::install(nullptr);
    }
    m_resourceManager.reset();
    m_renderManager.reset();
}

void EngineController::setBackendFactory(RenderManager::BackendFactory factory) {
    m_backendFactory = std::make_unique<RenderManager::BackendFactory>(std::move(factory));
}

void EngineController::initialize(const EngineInitParams& params) {
    (void)kVariablesDeclared;
    m_params = params;
    // Bullet's allocation hooks are process-wide and must be in place before
    // anything (mesh loaders computing hulls included) makes a Bullet object.
    installBulletAllocator();

    m_timer = std::make_unique<Timer>(m_clock);
    m_timeManager = std::make_unique<TimeManager>();
    m_resourceManager = std::make_unique<ResourceManager>();
    m_renderManager = std::make_unique<RenderManager>(m_backendFactory ? *m_backendFactory : metalBackendFactory());
    m_guiManager = std::make_unique<GuiManager>(*m_renderManager);
    m_inputManager = std::make_unique<InputManager>();
    m_inputManager->setGuiRootSource([this] { return m_guiManager ? m_guiManager->getRoot() : nullptr; });
    m_cameraInput = std::make_unique<InputManagerCameraInput>(*m_inputManager);
    m_scriptManager = std::make_unique<ScriptManager>();
    m_suspended = false;

    m_resourceManager->initialize();
    ResourceManager::install(m_resourceManager.get());
    registerRenderResourceHolders(*m_resourceManager, *m_renderManager);
    registerParticleResourceHolders(*m_resourceManager, *m_renderManager);
    m_physicsMeshes = std::make_unique<PhysicsMeshAdapter>(*m_resourceManager);
    checkPhysicsSettings();

    m_renderManager->setFrameHooks(RenderManager::FrameHooks{
        [](RenderManager& render, World& world) { drawWorldParticles(render, world); },
        [this](RenderManager&, const Viewport& viewport) {
            if (m_guiManager) m_guiManager->paint(viewport.width, viewport.height);
        },
        [] { return ConsoleVariables::global().getBool(kBulletDebugDrawVariable, false); },
        [this] { return m_timer ? m_timer->getTimeSinceStart() : 0.0f; },
    });
    m_renderManager->initialize(m_params);
    m_guiManager->init(m_params.windowWidth, m_params.windowHeight);
    // The toolkit's clock is the frame clock: a window's opening animation
    // then takes the same frames in every headless run, and goldens of it
    // repeat.
    m_guiManager->getSystemHooks().setClock([this] { return m_timer ? m_timer->getFrameClockMicros() : 0; });

    registerWorldBuiltins();

    m_scriptManager->createVM();
    registerScriptApi(m_scriptManager->getVM(),
                      ScriptApiHost{[this] { return m_world.get(); }, m_scriptManager.get()});

    m_initialized = true;
    // The first frame runs from here. Start-up is not a frame: its length
    // (longer on a busy machine) must not reach the frame clock the GUI's
    // animations run on, or a recorded run would draw differently.
    m_timer->start();
}

void EngineController::registerWorldBuiltins() {
    m_worldBuiltins = std::make_unique<WorldBuiltins>(WorldBuiltins::withWorldParts());
    WorldBuiltins::install(m_worldBuiltins.get());
    WorldBuiltins& builtins = *m_worldBuiltins;
    registerSceneComponents(builtins);
    registerMeshComponents(builtins, *m_resourceManager, *m_renderManager);
    registerDescriptionLoaders(builtins);
    registerParticleComponents(builtins, *m_resourceManager, *m_renderManager);
    const auto gameFrameTime = [this] { return m_timer ? m_timer->getFrameDelta(Timer::Channel::Game) : 0.0f; };
    PhysicsComponentProcessor::Environment physics;
    // Read through whatever file system the resource manager has when a world
    // is made: the game may replace the one installed at start.
    physics.settings = [this, path = m_params.physicsConfigPath] {
        if (path.empty() || !m_resourceManager) {
            return PhysicsSettings{};
        }
        return PhysicsSettings::readFile(m_resourceManager->getFileSystem(), path);
    };
    physics.meshes = [this](Id meshPath) -> std::optional<PhysicsMeshSource> {
        if (!m_physicsMeshes) {
            return std::nullopt;
        }
        return m_physicsMeshes->find(meshPath);
    };
    physics.frameTime = gameFrameTime;
    registerPhysicsComponents(builtins, std::move(physics));
    RenderQueue::installLightWriter(builtins);
    builtins.setFrameTime(gameFrameTime);
    Camera::setScreenSizeSource([this] { return getScreenSize(); });
}

void EngineController::uninstallWorldBuiltins() {
    if (m_worldBuiltins && &WorldBuiltins::global() == m_worldBuiltins.get()) {
        WorldBuiltins::install(nullptr);
    }
    m_worldBuiltins.reset();
}

void EngineController::checkPhysicsSettings() const {
    const std::string& path = m_params.physicsConfigPath;
    if (path.empty()) {
        return;
    }
    ScopedDataSource source = openScoped(m_resourceManager->getFileSystem(), path);
    if (!source) {
        return;  // no file: no gravity and no collision groups
    }
    if (!JsonUtils::fromSource(*source).isObject()) {
        throw std::runtime_error("Failed to read the physics settings " + path + ": not a JSON object");
    }
}

FPSCamera::Services EngineController::fpsCameraServices() {
    if (!m_world || !m_cameraInput || !m_timer) {
        throw std::logic_error("free-fly camera services need a running engine with a world");
    }
    return FPSCamera::Services{m_world->timeManager(), *m_cameraInput, *m_timer};
}

void EngineController::shutdown() {
    if (m_world) {
        releaseScriptReferences(*m_world);
        m_world->destroyWorld();
        m_world.reset();
    }
    dropRetiredWorlds();
    // After the worlds: bodies still built from it hold what they use.
    m_physicsMeshes.reset();
    // A world made after this stop must not reach the managers about to go
    // through what this engine registered.
    uninstallWorldBuiltins();

    if (m_scriptManager) {
        m_scriptManager->closeVM();
    }
    // Only a GUI that came up goes down: the toolkit's core is process-wide.
    if (m_guiManager && m_guiManager->getRenderer() != nullptr) {
        m_guiManager->shutdown();
    }
    if (m_renderManager) {
        m_renderManager->shutdown();
    }
    if (m_resourceManager) {
        m_resourceManager->shutdown();
        if (ResourceManager::installed() == m_resourceManager.get()) {
            ResourceManager::install(nullptr);
        }
    }

    m_timeManager.reset();
    m_scriptManager.reset();
    m_guiManager.reset();
    m_renderManager.reset();
    m_resourceManager.reset();
    m_cameraInput.reset();
    m_inputManager.reset();
    m_timer.reset();
    m_initialized = false;
    m_suspended = false;
    // A frame or input that ran out of memory belongs to this run, not the
    // next.
    m_outOfMemory = false;
    m_inputOutOfMemory = false;
}

void EngineController::step() {
    if (m_suspended || !m_initialized) {
        return;
    }
    try {
        runFrame();
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
        m_updatingWorld = false;
        dropRetiredWorlds();
        m_inputManager->endFrame();
        m_timeManager->cleanup();
    }
    // A widget deleted in the frame whose listeners ran out could not say so.
    if (GuiManager::takeDroppedWork()) m_outOfMemory = true;
}

void EngineController::inputDelivered(bool failed) {
    if (GuiManager::takeDroppedWork() || failed) m_inputOutOfMemory = true;
}

bool EngineController::takeOutOfMemory() {
    // Both are taken: a file the loader threads could not load for want of
    // memory leaves the scene that asked for it short as a dropped frame does.
    const bool frame = std::exchange(m_outOfMemory, false);
    const bool loading = m_resourceManager != nullptr && m_resourceManager->takeOutOfMemory();
    // A frame the renderer's threads could not draw showed nothing either.
    const bool undrawn = m_renderManager != nullptr && m_renderManager->takeFrameNotDrawn();
    return frame || loading || undrawn;
}

bool EngineController::takeInputOutOfMemory() { return std::exchange(m_inputOutOfMemory, false); }

void EngineController::runFrame() {
    m_timer->update();
    m_guiManager->update();
    if (m_timer->getFixedFrameTime() > 0.0f) {
        // A recorded run (a forced frame time) waits here for the packages
        // it asked for: what they hold arrives in the same frame in every
        // run, however busy the machine keeps the loader threads. A run in
        // real time only takes what is ready and goes on drawing.
        m_resourceManager->flushLoading();
    } else {
        m_resourceManager->poll();
    }
    m_timeManager->update(m_timer->getFrameDelta(Timer::Channel::Real));

    if (m_world) {
        m_updatingWorld = true;
        try {
            m_world->update();
        } catch (...) {
            m_updatingWorld = false;
            dropRetiredWorlds();
            throw;
        }
        m_updatingWorld = false;
        // Worlds that the update destroyed or replaced go only now that no
        // frame of theirs is on the stack.
        dropRetiredWorlds();
        if (m_world) {
            m_renderManager->drawWorld(*m_world);
        }
    }

    m_inputManager->endFrame();
    m_timeManager->cleanup();
}

void EngineController::suspend() {
    if (m_suspended) {
        return;
    }
    if (m_resourceManager) {
        m_resourceManager->suspend();
    }
    m_suspended = true;
}

void EngineController::resume() {
    if (!m_suspended) {
        return;
    }
    if (m_resourceManager) {
        m_resourceManager->resume();
    }
    m_suspended = false;
}

void EngineController::retireWorld() {
    if (!m_world) {
        return;
    }
    // Scripts lose the world the moment it stops being current, even when
    // its teardown has to wait for the end of its update.
    releaseScriptReferences(*m_world);
    if (m_updatingWorld) {
        // Its processors may be on the stack: tear it down after the update.
        m_retired.push_back(std::move(m_world));
    } else {
        m_world->destroyWorld();
        m_world.reset();
    }
}

void EngineController::dropRetiredWorlds() {
    for (std::unique_ptr<World>& world : m_retired) {
        world->destroyWorld();
    }
    m_retired.clear();
}

void EngineController::createWorld() {
    retireWorld();
    m_world = std::make_unique<World>();
}

void EngineController::destroyWorld() { retireWorld(); }

bool EngineController::loadWorld(const std::string& path, std::string* why) {
    if (!m_world) {
        return false;
    }
    return loadWorldFile(path, *m_world, why);
}

glm::vec2 EngineController::getScreenSize() const {
    if (m_renderManager) {
        return m_renderManager->getScreenSize();
    }
    return {static_cast<float>(m_params.windowWidth), static_cast<float>(m_params.windowHeight)};
}

EngineController& svc() {
    static EngineController controller;
    return controller;
}

namespace {
// Why the last start failed, and whether for want of memory.
struct StartFailure {
    std::string text;
    bool outOfMemory = false;
};

StartFailure& startFailure() {
    static StartFailure failure;
    return failure;
}
} // namespace

bool startEngine(EngineInitParams params) {
    StartFailure& failure = startFailure();
    failure.text.clear();
    failure.outOfMemory = false;
    try {
        svc().initialize(params);
        return true;
    } catch (const std::bad_alloc&) {
        failure.outOfMemory = true;
    } catch (const std::exception& e) {
        try {
            failure.text = e.what();
        } catch (const std::bad_alloc&) {
            failure.outOfMemory = true;
        }
    }
    // Short enough to need no memory of its own.
    if (failure.outOfMemory) failure.text = "out of memory";
    // Nothing half made survives a failed start; what cannot be taken down
    // for want of memory goes with the process.
    try {
        svc().shutdown();
    } catch (const std::bad_alloc&) {
    }
    return false;
}

const std::string& lastStartFailure() { return startFailure().text; }

bool lastStartRanOutOfMemory() { return startFailure().outOfMemory; }

void stopEngine() { svc().shutdown(); }

} // namespace grelt
