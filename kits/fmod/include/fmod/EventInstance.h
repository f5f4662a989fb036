#pragma once

#include "fmod/Common.h"

namespace FMOD::Studio {

class EventDescription;

// One playing (or ready) copy of an event. Created stopped; start plays it
// from the beginning (again, when it was playing). A loop plays until
// stopped; a one-shot stops at its end. stop with ALLOWFADEOUT fades over
// the event's fade-out time; IMMEDIATE cuts it. release lets it be freed
// once stopped, after which its handle is invalid.
class EventInstance {
public:
    FMOD_RESULT start();
    FMOD_RESULT stop(FMOD_STUDIO_STOP_MODE mode);
    FMOD_RESULT release();
    FMOD_RESULT getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state) const;
    // A paused instance keeps its position and stays in its state.
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused) const;
    // Multiplies the event's own volume; negative values count as 0.
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume, float* finalvolume = nullptr) const;
    // Multiplies the event's own pitch (speed and frequency); 0 to 100.
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch, float* finalpitch = nullptr) const;
    FMOD_RESULT set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes);
    FMOD_RESULT get3DAttributes(FMOD_3D_ATTRIBUTES* attributes) const;
    // Play position in milliseconds of the sound, as of the last update.
    FMOD_RESULT getTimelinePosition(int* position) const;
    FMOD_RESULT getDescription(EventDescription** description) const;
    bool isValid() const;

    EventInstance() = delete;
    ~EventInstance() = delete;
};

} // namespace FMOD::Studio
