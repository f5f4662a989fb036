#pragma once

#include "fmod/Common.h"

namespace FMOD {

// The core system under a Studio system (FMOD::Studio::System::getCoreSystem):
// file access, output and the mixer. Like every object of the kit it is a
// handle: calls through a handle whose system was released fail with
// FMOD_ERR_INVALID_HANDLE. Main thread only.
class System {
public:
    // Every bank and sound file is read through these. Without them files
    // are read from the working directory. Asynchronous reads are not
    // supported: both async callbacks must be null. blockalign is ignored.
    FMOD_RESULT setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                              FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                              FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                              FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int blockalign);
    // Before the Studio system is initialised; FMOD_ERR_INITIALIZED after.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    // After initialisation: the output actually in use (AUTODETECT resolved).
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getSoftwareFormat(int* samplerate, int* channels);
    // Stops and restarts the output. While suspended nothing mixes and no
    // voice moves on.
    FMOD_RESULT mixerSuspend();
    FMOD_RESULT mixerResume();
    // Voices the mixer played in its last block.
    FMOD_RESULT getChannelsPlaying(int* channels);
    // The NOSOUND_NRT output: mixes `frames` interleaved stereo float frames
    // into `buffer` now, on the calling thread; silence while suspended.
    // FMOD_ERR_UNSUPPORTED for any other output.
    FMOD_RESULT mixOutput(float* buffer, int frames);

    // The output a Studio system created from now on starts with, for the
    // whole process (tests and headless runs choose NOSOUND or NOSOUND_NRT).
    static void setDefaultOutput(FMOD_OUTPUTTYPE output);
    static FMOD_OUTPUTTYPE getDefaultOutput();

    System() = delete;
    ~System() = delete;
};

} // namespace FMOD
