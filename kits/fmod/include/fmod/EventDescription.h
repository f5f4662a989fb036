#pragma once

#include "fmod/Common.h"

namespace FMOD::Studio {

class EventInstance;

// An event of a loaded bank.
class EventDescription {
public:
    FMOD_RESULT createInstance(EventInstance** instance);
    // Instances of this event that are not yet freed (a released instance
    // is freed by the update after it stops).
    FMOD_RESULT getInstanceCount(int* count) const;
    FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
    FMOD_RESULT is3D(bool* is3d) const;
    FMOD_RESULT isOneshot(bool* oneshot) const;
    // Length of the sound in milliseconds at pitch 1; 0 when it has none.
    FMOD_RESULT getLength(int* length) const;
    bool isValid() const;

    EventDescription() = delete;
    ~EventDescription() = delete;
};

} // namespace FMOD::Studio
