#pragma once

#include "engine/core/NonCopyable.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/NativeTypes.h"
#include "game/gameplay/LoaderReports.h"
#include "game/online/Accelerometer.h"
#include "game/online/PlatformHooks.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/LastSetSettings.h"

namespace zorva {

class EventLog;

// The game as one program: the one place that builds what the whole run
// shares, registers it once and installs the services table every part of
// the game reads (services(), game/app/GameServices.h). In start-up order:
// the native types by name (registerNativeTypes), the game's worlds with the
// generic and gameplay component loaders and the level processors, the
// in-level visuals the simulation asks for, the scenes the game switches to,
// the run's last-set settings,
// the accelerometer, the platform hooks and where the component loaders
// report. The game controller, made next
// over services(), adds the services it owns to the same table while it
// runs.
//
// Needs a started engine: the component loaders join the engine's world
// table. Destroyed after the controller: the table is uninstalled first,
// then everything goes in reverse. Tests make one exactly as the game does.
class GameRoot : public grelt::NonCopyable {
public:
    GameRoot();
    ~GameRoot();

    // The installed table, which the game controller fills.
    GameServices& services() { return m_services; }
    const NativeTypes& nativeTypes() const { return m_nativeTypes; }
    // The registries; what joins them does so at start-up, before the
    // controller runs.
    GameWorlds& worlds() { return m_worlds; }
    SceneRegistry& scenes() { return m_scenes; }
    // The run's event log (the shell's --event-log), given the words of the
    // game's events; null takes it away. The log must outlive the root or
    // be taken away first.
    void setEventLog(EventLog* log);

private:
    NativeTypes m_nativeTypes;
    GameWorlds m_worlds;
    SceneRegistry m_scenes;
    LastSetSettings m_lastSet;
    Accelerometer m_accelerometer;
    platform::PlatformHooks m_platform;
    LoaderReports m_loaderReports;
    GameServices m_services;
    // Last: installed once everything above exists, uninstalled first.
    ScopedGameServices m_installed{m_services};
};

// The native entity controllers and AI behaviours by the names entity files
// use, in one list: "BombController", "TurretController", the AI
// behaviours (registerAiBehaviours); the visuals add theirs here. Once at
// start-up.
void registerNativeTypes(NativeTypes& types);

} // namespace zorva
