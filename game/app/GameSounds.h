#pragma once

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"

#include "fmod/Common.h"
#include "tb/TBWidgetListener.h"

#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace FMOD {
class System;
namespace Studio {
class Bank;
class EventDescription;
class EventInstance;
class System;
} // namespace Studio
} // namespace FMOD

namespace grelt {
class World;
}

namespace zorva {

namespace events {
struct UiDefaultWindowDied;
}

// The game's one sound service over the audio kit: the banks loaded at start
// and per scene, the music, the bus volumes, the 3D listener, and the click
// and popup sounds of the GUI. The game controller owns it and calls update
// every frame; the rest of the game plays sounds through the static
// operations, which reach the installed service (services().sounds).
//
// When the audio system cannot be set up the game runs silent: every member
// then does nothing and the static operations return null (or an error).
// Main thread only; the kit mixes on its own thread and reads the banks
// through the resource file system.
class GameSounds : public grelt::NonCopyable, public tb::TBWidgetListener {
public:
    // Subscribes to closing windows on services().eventBus (when there is
    // one), listens to every widget, sets up the audio system and loads the
    // start banks.
    GameSounds();
    ~GameSounds() override;

    // The listener follows the camera of the world shown (null: none, the
    // listener stays), then the audio system takes its news.
    void update(const grelt::World* shown);

    // A bank of "data/audio/Mobile/"; null on any failure.
    FMOD::Studio::Bank* loadBank(const std::string& name);
    void loadSceneBanks(grelt::Id sceneId);
    void unloadSceneBanks(grelt::Id sceneId);

    // Nothing when the path already plays; otherwise the playing music fades
    // out and the new one starts. An empty path only stops the music.
    void playMusic(const std::string& path);
    // Clamped to [0, 1].
    void setMusicVolume(float volume);
    void setSfxVolume(float volume);
    void suspendMixer();
    void resumeMixer();

    // A click on a button or check box plays the click sound, unless the
    // widget's data is a text starting with "sound ". Never consumes.
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& event) override;
    void OnWidgetDelete(tb::TBWidget* widget) override;
    void onUiDefaultWindowDied(const events::UiDefaultWindowDied& event);

    // Null when the audio system could not be set up.
    FMOD::Studio::System* getStudioSystem() const { return m_studioSystem; }
    const std::string& getMusicPath() const { return m_musicPath; }
    FMOD::Studio::EventInstance* getMusicInstance() const { return m_music; }
    bool isBankLoaded(const std::string& name) const { return m_banks.count(name) != 0; }

    // The game's sound calls. Each does nothing and returns null (0) when
    // there is no service, no audio system, or the event does not resolve.
    static FMOD::Studio::EventInstance* playSound(const std::string& path);
    // Created, started and released: the handle is good until the one-shot
    // ends.
    static FMOD::Studio::EventInstance* startEvent(const std::string& path);
    // startEvent at a world position.
    static FMOD::Studio::EventInstance* playSound3D(const std::string& path, const glm::vec3& position);
    static void setEventPosition(FMOD::Studio::EventInstance* instance, const glm::vec3& position);
    static FMOD::Studio::EventDescription* getEventDescription(const std::string& path);
    // Not started and not released: the caller owns it.
    static FMOD::Studio::EventInstance* createEventInstance(const std::string& path);
    // A line of the run's event log, when one is kept: "sound PATH" for every
    // sound started, "music PATH" at each change of music.
    static void logSound(std::string_view kind, const std::string& path);
    static FMOD_RESULT playDescription3D(FMOD::Studio::EventDescription* description, const glm::vec3& position);
    // Stops and releases an instance the caller owns, then nulls the
    // caller's handle; nothing for null. A fading instance is freed by the
    // audio system once its fade-out is over.
    static void stopAndRelease(FMOD::Studio::EventInstance*& instance, FMOD_STUDIO_STOP_MODE mode);

private:
    EventBus::Subscription m_windowDied;
    FMOD::Studio::System* m_studioSystem = nullptr;
    FMOD::System* m_coreSystem = nullptr;
    FMOD::Studio::EventInstance* m_music = nullptr;
    std::string m_musicPath;
    std::unordered_map<std::string, FMOD::Studio::Bank*> m_banks;
};

} // namespace zorva
