#pragma once

// Types shared by the core and the Studio layers of the audio kit: result
// codes, vectors and 3D attributes, flags, output kinds and the file
// callbacks through which every bank and sound file is read.

#include <cstdint>

// The kit's version, checked by FMOD::Studio::System::create.
constexpr unsigned int FMOD_VERSION = 0x00020213;

// File callbacks and their callers depend on 0, 16, 18 and 31; the other
// values are this kit's own.
enum FMOD_RESULT : int {
    FMOD_OK = 0,
    FMOD_ERR_FILE_BAD = 13,
    FMOD_ERR_FILE_EOF = 16,
    FMOD_ERR_FILE_NOTFOUND = 18,
    FMOD_ERR_FORMAT = 19,
    FMOD_ERR_HEADER_MISMATCH = 20,
    FMOD_ERR_INITIALIZED = 21,
    FMOD_ERR_INVALID_HANDLE = 30,
    FMOD_ERR_INVALID_PARAM = 31,
    FMOD_ERR_NOTREADY = 46,
    FMOD_ERR_OUTPUT_INIT = 53,
    FMOD_ERR_UNINITIALIZED = 67,
    FMOD_ERR_UNSUPPORTED = 68,
    FMOD_ERR_EVENT_ALREADY_LOADED = 73,
    FMOD_ERR_EVENT_NOTFOUND = 74,
};

// A readable name for a result, for logs.
const char* FMOD_ErrorString(FMOD_RESULT result);

struct FMOD_VECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Left-handed: x right, y up, z forward.
struct FMOD_3D_ATTRIBUTES {
    FMOD_VECTOR position;
    FMOD_VECTOR velocity;
    FMOD_VECTOR forward{0.0f, 0.0f, 1.0f};
    FMOD_VECTOR up{0.0f, 1.0f, 0.0f};
};

using FMOD_INITFLAGS = unsigned int;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;
using FMOD_STUDIO_INITFLAGS = unsigned int;
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0;
using FMOD_STUDIO_LOAD_BANK_FLAGS = unsigned int;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NORMAL = 0;

enum FMOD_STUDIO_STOP_MODE : int {
    FMOD_STUDIO_STOP_ALLOWFADEOUT = 0,
    FMOD_STUDIO_STOP_IMMEDIATE = 1,
};

enum FMOD_STUDIO_PLAYBACK_STATE : int {
    FMOD_STUDIO_PLAYBACK_PLAYING = 0,
    FMOD_STUDIO_PLAYBACK_SUSTAINING = 1,
    FMOD_STUDIO_PLAYBACK_STOPPED = 2,
    FMOD_STUDIO_PLAYBACK_STARTING = 3,
    FMOD_STUDIO_PLAYBACK_STOPPING = 4,
};

// Where the mix goes. AUTODETECT opens the default SDL audio device and
// falls back to NOSOUND when there is none. NOSOUND mixes in real time on
// its own thread and discards the result (headless runs); NOSOUND_NRT mixes
// only when FMOD::System::mixOutput asks (tests, tools).
enum FMOD_OUTPUTTYPE : int {
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
    FMOD_OUTPUTTYPE_NOSOUND_NRT = 4,
    FMOD_OUTPUTTYPE_SDL = 100,
};

struct FMOD_ASYNCREADINFO;

// A file handle is whatever the open callback hands back; the kit only
// passes it to the other callbacks of the same set.
using FMOD_FILE_OPEN_CALLBACK = FMOD_RESULT (*)(const char* name, unsigned int* filesize, void** handle,
                                                void* userdata);
using FMOD_FILE_CLOSE_CALLBACK = FMOD_RESULT (*)(void* handle, void* userdata);
using FMOD_FILE_READ_CALLBACK = FMOD_RESULT (*)(void* handle, void* buffer, unsigned int sizebytes,
                                                unsigned int* bytesread, void* userdata);
using FMOD_FILE_SEEK_CALLBACK = FMOD_RESULT (*)(void* handle, unsigned int pos, void* userdata);
using FMOD_FILE_ASYNCREAD_CALLBACK = FMOD_RESULT (*)(FMOD_ASYNCREADINFO* info, void* userdata);
using FMOD_FILE_ASYNCCANCEL_CALLBACK = FMOD_RESULT (*)(FMOD_ASYNCREADINFO* info, void* userdata);
