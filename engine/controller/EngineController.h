#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/NonCopyable.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer.h"
#include "engine/render/EngineInitParams.h"
#include "engine/render/RenderManager.h"
#include "engine/scene/FPSCamera.h"

namespace grelt {

class GuiManager;
class InputManager;
class PhysicsMeshAdapter;
class ResourceManager;
class ScriptManager;
class World;
class WorldBuiltins;

// The engine's one services object (grelt::svc): owns every engine manager
// and the current world, brings them up and down in a fixed order and runs
// one frame per call of step. Main thread only; other threads may only post
// tasks to a time manager.
class EngineController : public NonCopyable {
public:
    EngineController();
    ~EngineController();

    // Start: copies the parameters, makes the timer, time manager, resource,
    // render, GUI, input and script managers, initialises them, registers
    // what every world is built with (scene, mesh, particle and physics
    // components) and the script table "grelt". Failures leave as
    // exceptions; a physics settings file that exists but is not a JSON
    // object is one (a missing file means no gravity and no groups).
    void initialize(const EngineInitParams& params);
    // Stop: the world first, then every manager; safe to call when not
    // started. Asks for no memory it could fail to get: no step of it
    // throws, however little is left.
    void shutdown();

    // One frame; nothing at all while suspended or not started. With a
    // forced frame time a frame waits for the package loading in flight.
    // A frame that runs out of memory (std::bad_alloc) is dropped where it
    // stood, the world's and the timers' bookkeeping closed as after any
    // frame, and the engine says so once (takeOutOfMemory): the game decides
    // what the scene it was running is still worth.
    void step();
    // Whether a frame (its drawing on the renderer's threads too, a widget
    // deleted in it), or the loading of a file, ran out of memory since the
    // last call.
    bool takeOutOfMemory();
    // Input between frames (a touch, a key, a pad's button) runs the GUI's
    // and the game's handlers, a window opening among them: a delivery that
    // runs out of memory is dropped where it stood, and the engine says so
    // once (takeInputOutOfMemory), as it does of a frame.
    template <class Delivery>
    void deliverInput(Delivery&& delivery) {
        bool failed = false;
        try {
            delivery();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        inputDelivered(failed);
    }
    // Whether input ran out of memory since the last call.
    bool takeInputOutOfMemory();

    // Both idempotent. Suspending pauses the resource loader threads.
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspended; }
    bool isInitialized() const { return m_initialized; }
    // True while the current world updates: the scene, its components and
    // the scripts it calls are running and must not be deleted.
    bool isUpdatingWorld() const { return m_updatingWorld; }

    // A fresh empty world replaces the current one. Called while the current
    // world updates, the old world is only retired: it is deleted once its
    // update has returned. Script references to a world (and to its
    // processors, camera and rendering parameters) are released as soon as
    // it is replaced or destroyed: using one is a script error.
    void createWorld();
    void destroyWorld();
    // Fills the current world from a loaded ".world" description; false when
    // there is no world or the description is missing or bad (why a loaded
    // one was refused goes into `why` when given, see loadWorldFile).
    bool loadWorld(const std::string& path, std::string* why = nullptr);

    // The render manager's viewport: the init parameters' size.
    glm::vec2 getScreenSize() const;

    // The members; valid between initialize and shutdown.
    RenderManager& renderManager() { return *m_renderManager; }
    ResourceManager& resourceManager() { return *m_resourceManager; }
    GuiManager& guiManager() { return *m_guiManager; }
    InputManager& inputManager() { return *m_inputManager; }
    ScriptManager& scriptManager() { return *m_scriptManager; }
    TimeManager& timeManager() { return *m_timeManager; }
    Timer& timer() { return *m_timer; }
    World* world() const { return m_world.get(); }
    const EngineInitParams& initParams() const { return m_params; }

    // What a free-fly camera of the current world reads: the world's time
    // manager, the input manager and the frame timer. Needs a current world.
    FPSCamera::Services fpsCameraServices();
    // The meshes the physics bodies of every world are shaped from.
    PhysicsMeshAdapter& physicsMeshes() { return *m_physicsMeshes; }

    // Test and tooling seams, read at the next initialize: the timer's
    // clock, and how the render manager makes its back end (default: Metal).
    void setTimerClock(Timer::Clock clock) { m_clock = std::move(clock); }
    void setBackendFactory(RenderManager::BackendFactory factory);

private:
    void registerWorldBuiltins();
    void uninstallWorldBuiltins();
    void checkPhysicsSettings() const;
    void retireWorld();
    void dropRetiredWorlds();
    void runFrame();
    // After an input: whether it, or a widget deleted on its way, ran out.
    void inputDelivered(bool failed);

    EngineInitParams m_params;
    Timer::Clock m_clock;
    std::unique_ptr<RenderManager::BackendFactory> m_backendFactory;

    std::unique_ptr<RenderManager> m_renderManager;
    std::unique_ptr<ResourceManager> m_resourceManager;
    std::unique_ptr<GuiManager> m_guiManager;
    std::unique_ptr<InputManager> m_inputManager;
    std::unique_ptr<ScriptManager> m_scriptManager;
    std::unique_ptr<TimeManager> m_timeManager;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<PhysicsMeshAdapter> m_physicsMeshes;
    std::unique_ptr<InputManagerCameraInput> m_cameraInput;
    // What every world of this engine is built with; installed as
    // WorldBuiltins::global() from start to stop.
    std::unique_ptr<WorldBuiltins> m_worldBuiltins;
    std::unique_ptr<World> m_world;
    // Worlds destroyed or replaced while a world update runs; deleted after it.
    std::vector<std::unique_ptr<World>> m_retired;
    bool m_updatingWorld = false;
    bool m_outOfMemory = false;
    bool m_inputOutOfMemory = false;
    bool m_initialized = false;
    bool m_suspended = false;
};

// The one services object; exists before start and after stop.
EngineController& svc();
// Copies the parameters and starts the engine; false when start-up threw.
// A failed start leaves nothing half made.
bool startEngine(EngineInitParams params);
// Why the last startEngine returned false; empty after a good start.
const std::string& lastStartFailure();
// Whether that failure was for want of memory.
bool lastStartRanOutOfMemory();
void stopEngine();

} // namespace grelt
