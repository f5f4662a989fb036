#pragma once

// The one place where the windows and widgets of this folder reach the game's
// services and the engine: the event bus, the player's game state, the game
// database, the cloud-save queue, the GUI root, the screen, the frame timer
// and the time managers. Each answers null (or nothing) when its service is
// not up, and callers check.

#include <functional>
#include <string>

#include "game/app/EventBus.h"
#include "game/app/GameServices.h"

namespace grelt {
class World;
}

namespace tb {
class TBWidget;
}

namespace zorva {

class CloudSaveWrapper;
class GameDatabase;
class GameState;

namespace ui {

// The frame delay of every spinning wheel.
inline constexpr int kSpinnerFrameMs = 83;

EventBus* eventBus();
GameState* gameState();
GameDatabase* database();
CloudSaveWrapper* cloudSaves();

// Publishing and subscribing on the game's bus, as everywhere in the game
// (game/app/GameServices.h): nothing, or an inactive subscription, when
// there is no bus. Event types and SimpleEvent ids are in game/app/Events.h.
using ::zorva::publish;
using ::zorva::subscribe;

// The GUI root of the engine's GUI manager; null while the engine is down.
tb::TBWidget* guiRoot();
// The screen in pixels (the GUI's size); 0 while the engine is down.
int screenWidth();
int screenHeight();

// The engine frame timer's frame times of this frame, in seconds.
float realFrameSeconds();
float gameFrameSeconds();
// The engine's frame clock in seconds: the real frame times of every frame
// so far, summed (the forced frame time's when one is set), so what it
// times takes as many frames in every recorded run however busy the
// machine; 0 while the engine is down.
double frameClockSeconds();
// Whether a game controller is connected.
bool hasGameControllers();
// Turns touch, mouse and key input on or off.
void setInputEnabled(bool enabled);

// Runs the task at the start of a later engine update, outside the GUI's
// event dispatch; it runs even while the game is paused.
void postToEngine(std::function<void()> task);
// The same on the time manager of the world the window is shown in (its
// owner hands it down): it waits while that world is paused, and goes with
// it. Without a world the task goes to the engine.
void postToWorld(grelt::World* world, std::function<void()> task);

// Inflates a layout file into the widget; false when the file cannot be
// read (the widget then stays as it was) or the GUI is not up.
bool loadLayout(tb::TBWidget* target, const char* path);

// Loads the skin with a scene's override over it. When that fails the scene
// goes with the base skin alone, and the problem comes back for the scene to
// report; empty when all is well, and also when the base skin cannot be read
// at all (the game said that once at start-up).
std::string loadSceneSkin(const char* base, const char* overrideSkin);

// dp(n): density-independent units in pixels, by the skin's converter
// (n itself when no skin is loaded).
int dp(int units);

} // namespace ui
} // namespace zorva
