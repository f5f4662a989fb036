#pragma once

namespace zorva {

class EventBus;
class GameDatabase;
class GameSounds;
class GameState;
class ServerAccessor;
class ServerTime;
class CloudSaveWrapper;
class GameController;
class GameFlow;

// The services every part of the game reaches: the event bus, the game
// database, the sounds, the player's game state and the online services.
// The game controller owns them and installs this set when it starts; tests
// install their own (ScopedGameServices) so that gameplay, AI and screen code
// runs against real services without a controller. Lower layers of the game
// read services() and never include the controller.
//
// A member is null when its service does not exist (before start-up, after
// shutdown, or when a test did not install it); callers that can run in those
// windows check.
struct GameServices {
    EventBus* eventBus = nullptr;
    GameDatabase* database = nullptr;
    GameSounds* sounds = nullptr;
    // Replaced whole when a game is reset or a cloud save is loaded; the
    // owner updates this pointer at once.
    GameState* gameState = nullptr;
    ServerAccessor* server = nullptr;
    ServerTime* serverTime = nullptr;
    CloudSaveWrapper* cloudSaves = nullptr;
    // The controller itself, for the layers above it; null in tests.
    GameController* controller = nullptr;
    // The game's flow as the layers below the controller reach it.
    GameFlow* flow = nullptr;
};

// The installed services; an empty set (all null) when none is installed.
// Main thread only, like everything that uses them.
GameServices& services();

// Installs a set for its lifetime and puts the previous one back after.
class ScopedGameServices {
public:
    explicit ScopedGameServices(GameServices& installed);
    ~ScopedGameServices();
    ScopedGameServices(const ScopedGameServices&) = delete;
    ScopedGameServices& operator=(const ScopedGameServices&) = delete;

private:
    GameServices* previous_;
};

// Installs a set with no end (the controller's, for the life of the game);
// null installs the empty set.
void installGameServices(GameServices* installed);

} // namespace zorva
