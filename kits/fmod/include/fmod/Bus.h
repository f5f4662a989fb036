#pragma once

#include "fmod/Common.h"

namespace FMOD::Studio {

// A mixing bus; its volume scales every event routed to it or to a bus
// below it ("bus:/SFX" is below the master "bus:/").
class Bus {
public:
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume) const;
    FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
    bool isValid() const;

    Bus() = delete;
    ~Bus() = delete;
};

} // namespace FMOD::Studio
