#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Id.h"
#include "game/app/GameHold.h"

namespace Json {
class Value;
}

namespace zorva {

class GamepadListener;
class MissionDescription;
struct SceneCreationParams;

// Told when the application leaves and comes back to the foreground.
class IAppLifecycleListener {
public:
    virtual ~IAppLifecycleListener() = default;
    virtual void onAppPaused() = 0;
    virtual void onAppResumed() = 0;
};

// What the layers below the game controller may ask of the game's flow:
// switch scenes, pause the game, hear of the application's activity,
// receive the game pad's reports, and start, load or save the player's
// game. The controller implements it and installs itself in the services
// table (services().flow); tests install their own. Main thread only.
class GameFlow {
public:
    virtual ~GameFlow() = default;

    // Behind the loading screen; dropped while a switch runs.
    virtual void gotoScene(grelt::Id id, std::shared_ptr<SceneCreationParams> params) = 0;
    // At once, without a loading screen.
    virtual void gotoSceneImmediately(grelt::Id id, std::shared_ptr<SceneCreationParams> params) = 0;
    // The one way a mission starts (the controller announces it and goes to
    // its level), for the screens below the flow that offer missions.
    virtual void launchMission(std::shared_ptr<const MissionDescription> mission, const Json::Value& extraParameters) = 0;
    // The game paused outright, or not; it pauses and resumes the current
    // world. Holds on the game (holdGame) keep it paused whatever this says.
    virtual void setPaused(bool paused) = 0;
    // Paused outright or held.
    virtual bool isPaused() const = 0;
    // A hold of the caller's own: the game stands still until it and every
    // other hold have let go and the game is not paused outright. The holds
    // of a scene end with it.
    virtual GameHold holdGame() = 0;
    // Drops the fade from black that follows a scene switch, if one still
    // runs: a screen starting its own fade must not show through another.
    virtual void removeScreenFade() {}
    // Registered once; told before the world is paused on resign.
    virtual void addLifecycleListener(IAppLifecycleListener* listener) = 0;
    virtual void removeLifecycleListener(IAppLifecycleListener* listener) = 0;
    // The one receiver of the pad's reports: set by the receiver itself,
    // cleared in its destructor.
    virtual void setGamepadListener(GamepadListener* listener) = 0;
    virtual GamepadListener* getGamepadListener() const = 0;

    // The player's game: a new one with new-game defaults in place of the
    // current one; the one a saved-game record decodes to (false, with the
    // current one kept, when the bytes do not decode); the current one
    // written to its storage.
    virtual void resetGame() = 0;
    virtual bool loadGameFromBytes(const std::vector<std::uint8_t>& bytes) = 0;
    // True when the record was written, or the run keeps none. A record
    // that could not be written is told to the player at the next frame,
    // once for each kind of failure: progress is not kept until a later
    // save succeeds. A transaction, which takes its change back and shows
    // its own refusal, asks that it not be told as well.
    enum class FailureNotice { Told, ToldByCaller };
    virtual bool saveGame(FailureNotice notice = FailureNotice::Told) = 0;
    // The boot script failed: the game goes on with what it defined. That
    // was said once at start-up; screens missing a script definition say
    // nothing more of it.
    virtual bool bootScriptFailed() const = 0;
    // A line on memory that ran out (a save not made, an announcement not
    // heard), without "zorva: ". The controller holds such lines until the
    // game is sure to go on, so that a run that ends for want of memory
    // says so in one line. Standard error, at once, by default.
    virtual void tellOutOfMemory(const char* line) noexcept { std::fprintf(stderr, "zorva: %s\n", line); }
};

} // namespace zorva
