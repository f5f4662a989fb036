#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "sqrat/Object.h"

namespace Json {
class Value;
}
namespace grelt {
class World;
}

namespace zorva {

class Inventory;
struct FreehuntRespawnParams;

// A cinematic the rules ask for; the level makes and plays it.
struct CinematicRequest {
    enum class Kind {
        // A battle's intro, picked by the type its script's intro table names.
        INTRO,
        // A battle's outro, picked by the type its script's outro table names.
        OUTRO,
        // The outro of a won battle (also when the script names none).
        WON_OUTRO,
        // The outro of a lost ship.
        FAIL_OUTRO,
        // A mining mission's start: the camera placed and turned, looking at
        // the portal the ship comes out of.
        PORTAL_INTRO,
    };

    Kind kind = Kind::INTRO;
    // INTRO and OUTRO: the script's table, and its "type" (compared
    // exactly, letter case included).
    Sqrat::Object table;
    std::string type;
    // PORTAL_INTRO: the camera's place and Euler angles (degrees), and the
    // portal's place.
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraAngles{0.0f};
    glm::vec3 portal{0.0f};
};

// A lost player ship on its way back, as the level runs it; the battle mode
// advances it once a frame while the mission runs and drops it when done.
class MissionRespawn {
public:
    virtual ~MissionRespawn() = default;
    virtual void update(float dt) = 0;
    virtual bool isDone() const = 0;
    // The mission ended while the ship was away: it is back at once.
    virtual void finishNow() = 0;
};

// What a mission's rules tell the player in a banner.
enum class MissionNotice {
    // A missile was asked for with nothing to aim it at.
    NO_TARGET,
    // The hold is full: the objective is the exit portal.
    GO_TO_PORTAL,
    // What the player asked for was refused: its record could not be
    // written (a disk full or read-only).
    NOT_SAVED,
};

// What the mission rules ask of the level that hosts them: everything the
// player sees and touches. The rules declare it and never include the level,
// its interface or a widget; the level scene implements it and hands itself
// to the game mode it makes. Main thread only.
class MissionHost {
public:
    virtual ~MissionHost() = default;

    // The level's world, in which the rules play; it outlives them.
    virtual grelt::World& getWorld() = 0;

    // The level's script object in the machine, as mission scripts know it
    // (the class "LevelScene").
    virtual Sqrat::Object scriptObject(HSQUIRRELVM vm) = 0;
    // The level's extra parameters (an object, or null).
    virtual const Json::Value& getExtraParameters() const = 0;

    // Installs the requested cinematic in place of any running one (whose
    // completion is dropped), hiding the interface and taking the controls
    // until it completes; then onCompleted runs. False, with nothing
    // installed and onCompleted never run, when the level has no cinematic
    // of that kind and type.
    virtual bool playCinematic(const CinematicRequest& request, std::function<void()> onCompleted) = 0;
    virtual void enableControls(bool enabled) = 0;
    virtual void setUiVisible(bool visible) = 0;

    virtual void showNotice(MissionNotice notice) = 0;
    // The ore of the last few seconds listed in the banner, written into
    // the one still up.
    virtual void showCollectedOre(const Inventory& ore) = 0;
    // The full hold shown on the HUD, with its banner.
    virtual void reportCargoFull() = 0;
    // The mining exit's question, asked with room left in the hold:
    // answer(true) leaves the location, answer(false) goes on mining. No
    // answer comes where the level cannot ask.
    virtual void askLeaveMiningLocation(std::function<void(bool leave)> answer) = 0;
    // The hint the tutorial put up goes.
    virtual void hideHint() = 0;

    // The story's introduction over the level, hiding the interface and
    // taking the controls; onFinished runs once it has been read.
    virtual void showGameIntro(std::function<void()> onFinished) = 0;
    // The game pad's lesson, when a pad is there to learn (or the device is
    // one that plays by pad): it pauses the game until it is confirmed.
    // False when there is no pad to teach.
    virtual bool showPadLesson() = 0;

    // The lost ship's wreck, countdown and return, from now on.
    virtual std::unique_ptr<MissionRespawn> startRespawn(grelt::Entity player, const FreehuntRespawnParams& params) = 0;
};

} // namespace zorva
