#pragma once

#include "fmod/Common.h"

namespace FMOD {
class System;
}

namespace FMOD::Studio {

class Bank;
class Bus;
class EventDescription;

// The Studio system: banks, events, buses and the 3D listener, over its own
// core system and mixer. Create, initialise, call update every frame,
// release at the end. Main thread only; the mixer runs on the output's
// thread.
class System {
public:
    // FMOD_ERR_HEADER_MISMATCH unless headerversion is FMOD_VERSION.
    static FMOD_RESULT create(System** system, unsigned int headerversion = FMOD_VERSION);

    // Opens the output (FMOD_ERR_OUTPUT_INIT when it cannot) with room for
    // maxchannels voices; voices beyond them are not heard and end at once.
    FMOD_RESULT initialize(int maxchannels, FMOD_STUDIO_INITFLAGS studioflags, FMOD_INITFLAGS flags,
                           void* extradriverdata);
    // Stops every sound, unloads every bank and invalidates every handle of
    // this system, itself included.
    FMOD_RESULT release();
    // Takes what the mixer reports (ended voices, positions) and frees the
    // released instances that have stopped.
    FMOD_RESULT update();
    FMOD_RESULT getCoreSystem(FMOD::System** core) const;

    // Reads the bank through the core system's file callbacks, with every
    // sound file it names. FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FILE_BAD (not a
    // bank), FMOD_ERR_EVENT_ALREADY_LOADED (the same file is loaded; *bank
    // is that bank). A sound file that cannot be read or decoded leaves its
    // event silent, not the bank unloaded.
    FMOD_RESULT loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank);
    FMOD_RESULT getBankCount(int* count) const;
    // An event resolves while a loaded bank declares it (the earliest loaded
    // one when several do). FMOD_ERR_EVENT_NOTFOUND otherwise.
    FMOD_RESULT getEvent(const char* path, EventDescription** event);
    // "bus:/" is the master bus; other buses exist once a loaded bank named
    // them, and keep their volume after that for the life of the system.
    FMOD_RESULT getBus(const char* path, Bus** bus);
    // One listener (index 0). The attenuation position is not supported and
    // must be null.
    FMOD_RESULT setListenerAttributes(int listener, const FMOD_3D_ATTRIBUTES* attributes,
                                      const FMOD_VECTOR* attenuationposition = nullptr);
    FMOD_RESULT getListenerAttributes(int listener, FMOD_3D_ATTRIBUTES* attributes,
                                      FMOD_VECTOR* attenuationposition = nullptr) const;
    bool isValid() const;

    System() = delete;
    ~System() = delete;
};

} // namespace FMOD::Studio
