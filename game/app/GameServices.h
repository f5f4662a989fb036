#pragma once

#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/app/EventLog.h"

namespace grelt {
class World;
}

namespace zorva {

class Accelerometer;
class CloudSaveWrapper;
class EventBus;
class GameDatabase;
class GameFlow;
class GameSounds;
class GameState;
class GameWorlds;
class IAPHelpers;
class InAppPurchases;
class NativeTypes;
class ProgressServices;
class ServerAccessor;
class EventLog;
struct LastSetSettings;
struct LoaderReports;
namespace platform {
class PlatformHooks;
}

// How every part of the game reaches the game's services, and publishes its
// events.
//
// The game has one composition root (GameRoot, at the top of the game in
// game/flow): at start-up it builds what the whole run shares and installs
// one GameServices table for the run; the game controller it is made for
// then brings up its own services, in the start-up order, into the same
// table, and both take theirs down in reverse at shutdown. Code anywhere in
// the game reads the installed table:
//
//   if (GameState* state = services().gameState) state->addCurrency(...);
//   publish(events::MissionComplete{mission, true});
//   publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
//   m_subscription = subscribe(this, &QuestsMenu::onSimpleEvent);
//
// Lower layers name their services here by pointer and never include the
// layers that make them; a new service is one more member below, set by the
// root (or by whatever owns it) and read through services().
//
// Tests fill a table of their own with what they need and install it for a
// scope; what they do not set stays null, and nothing outlives the scope:
//
//   EventBus bus;
//   GameServices table;
//   table.eventBus = &bus;
//   ScopedGameServices installed(table);
//
// A member is null while its service does not exist (before start-up, after
// shutdown, or in a test that did not set it); callers that can run in those
// windows check. Main thread only, like everything that uses them.
struct GameServices {
    // Made by the game controller in start-up order.
    InAppPurchases* purchases = nullptr;
    CloudSaveWrapper* cloudSaves = nullptr;
    ServerAccessor* server = nullptr;
    // The server clock and the achievements, as the progression records see
    // them (progressServices() gives a silent stand-in while this is null).
    const ProgressServices* progress = nullptr;
    EventBus* eventBus = nullptr;
    GameSounds* sounds = nullptr;
    GameDatabase* database = nullptr;
    // Replaced whole when a game is reset or a cloud save is loaded; the
    // owner updates this pointer at once.
    GameState* gameState = nullptr;
    // The in-app store's front (products, purchases, currency packs), made
    // once the database has loaded.
    IAPHelpers* store = nullptr;
    // The right stick as the game controller last heard it; the arcball
    // camera turns with it.
    const glm::vec2* rightStick = nullptr;
    // The game's flow as the layers below the controller reach it: scene
    // changes, launches, the pause, lifecycle listeners, the pad receiver.
    GameFlow* flow = nullptr;

    // Kept by the root for the whole run, filled once at start-up.
    // Native classes by name: entity controllers and AI behaviours.
    const NativeTypes* nativeTypes = nullptr;
    // What the game's worlds are built with (the level processors).
    const GameWorlds* worlds = nullptr;
    // The settings the player chose last in this run; they survive a reset
    // of the game.
    LastSetSettings* lastSetSettings = nullptr;
    Accelerometer* accelerometer = nullptr;
    // Links, the Game Center screen and the store's review page.
    platform::PlatformHooks* platform = nullptr;
    // Where the component loaders say what they left out of an entity file,
    // and which file they are reading (game/gameplay/LoaderReports.h);
    // null: standard error.
    LoaderReports* loaderReports = nullptr;
    // The run's event log (the shell's --event-log); null when none is kept.
    EventLog* eventLog = nullptr;
    // Opens the options window (the menu screens install it): where it is
    // opened from (0: the in-level pause menu), and what to do when it
    // closes, told the language chosen in it (empty when none was).
    std::function<void(int openedFrom, std::function<void(grelt::Id chosenLanguage)> closed)> optionsWindow;
    // Shows one tutorial stage's hint (the interface installs it); the
    // tutorial record marks the stage completed either way.
    std::function<void(grelt::Id stage)> tutorialStage;
    // Makes a non-player ship's portal flash at a position of the world it
    // is given (the caller's) with a uniform scale (the level's entity
    // helpers); the caller removes it. Empty: no flash.
    std::function<grelt::Entity(grelt::World& world, const glm::vec3& position, float scale)> npcPortalVfx;
    // Makes an enemy NPC ship in the world it is given (the caller's) from
    // its entity file, placed and turned (degrees), hunting the player's side
    // (the level's factory installs it); ships that launch drones go through
    // it.
    std::function<grelt::Entity(grelt::World& world, const char* entityFile, const glm::vec3& position,
                                const glm::vec3& eulerDegrees)>
        newEnemyNpcShip;
    // Opens the story's full-screen dialogue (the interface installs it);
    // closed runs when the window goes. False, with nothing shown and closed
    // never run, when the narrative table has no lines for the dialogue.
    std::function<bool(grelt::Id dialogue, std::function<void()> closed)> narrativeWindow;
};

// The installed table; an empty one (all null) when none is installed.
const GameServices& services();

// Installs a table for its lifetime; the newest living scope's table is the
// installed one, so when a scope ends the one before it shows again, in
// whatever order scopes end. The table must outlive the scope.
class ScopedGameServices {
public:
    explicit ScopedGameServices(const GameServices& installed);
    ~ScopedGameServices();
    ScopedGameServices(const ScopedGameServices&) = delete;
    ScopedGameServices& operator=(const ScopedGameServices&) = delete;

private:
    friend const GameServices& services();

    const GameServices& table_;
    ScopedGameServices* previous_;
};

// Says a line on memory that ran out through the installed game flow, which
// may hold it a while (GameFlow::tellOutOfMemory); on standard error at once
// without one. Asks for no memory of its own.
void tellOutOfMemory(const char* line) noexcept;

// Hands an event to every handler of its type on the installed bus, at once;
// nothing when there is no bus. Event types are listed in game/app/Events.h.
// While the bus holds publications back (a transaction being written), the
// event waits there, and so does its line in the event log.
template <class Event>
void publish(const Event& event) {
    EventBus* bus = services().eventBus;
    if (bus != nullptr && bus->isHolding()) {
        bus->holdBack([event] { publish(event); });
        return;
    }
    if (EventLog* log = services().eventLog) {
        log->event(event);
    }
    if (bus != nullptr) {
        bus->publish(event);
    }
}

// Subscribes to an event type on the installed bus, as EventBus::subscribe
// does; an inactive subscription when there is no bus.
template <class Event>
[[nodiscard]] EventBus::Subscription subscribe(std::function<void(const Event&)> handler) {
    EventBus* bus = services().eventBus;
    return bus != nullptr ? bus->subscribe<Event>(std::move(handler)) : EventBus::Subscription();
}
template <class Event, class Owner>
[[nodiscard]] EventBus::Subscription subscribe(Owner* owner, void (Owner::*method)(const Event&)) {
    EventBus* bus = services().eventBus;
    return bus != nullptr ? bus->subscribe(owner, method) : EventBus::Subscription();
}

} // namespace zorva
