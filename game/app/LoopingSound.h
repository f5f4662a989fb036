#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "fmod/Common.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace zorva {

// A sound its owner keeps playing (an engine hum, a beam, a drill): the
// handle makes and starts an instance of the event, places it, and stops and
// releases it when it is stopped, reassigned or destroyed, so an owner that
// goes never leaves a loop playing. An empty handle (no audio system, no
// such event) does nothing. Main thread only.
class LoopingSound {
public:
    LoopingSound() = default;
    // Starts an instance of the event (through the installed game sounds).
    explicit LoopingSound(const std::string& eventPath);
    // Fades out.
    ~LoopingSound();
    LoopingSound(LoopingSound&& other) noexcept;
    // The sound held before fades out.
    LoopingSound& operator=(LoopingSound&& other) noexcept;
    LoopingSound(const LoopingSound&) = delete;
    LoopingSound& operator=(const LoopingSound&) = delete;

    // Stops and releases the sound; the handle is empty afterwards.
    void stop(FMOD_STUDIO_STOP_MODE mode = FMOD_STUDIO_STOP_ALLOWFADEOUT);
    void setPosition(const glm::vec3& position);

    explicit operator bool() const { return m_instance != nullptr; }
    FMOD::Studio::EventInstance* instance() const { return m_instance; }

private:
    FMOD::Studio::EventInstance* m_instance = nullptr;
};

} // namespace zorva
