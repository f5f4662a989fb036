#pragma once

#include "fmod/Common.h"
#include "Mixer.h"

#include <string>
#include <string_view>
#include <vector>

namespace FMOD::detail {

struct BusDefinition {
    std::string path;  // "bus:/..."
    float volume = 1.0f;
};

struct EventDefinition {
    std::string path;   // "event:/..."
    std::string sound;  // a path inside the data tree
    std::string bus = "bus:/";
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool is3D = false;
    float minDistance = 1.0f;
    float maxDistance = 20.0f;
    Rolloff rolloff = Rolloff::Inverse;
    float fadeOutSeconds = 0.0f;
};

struct BankDefinition {
    std::vector<BusDefinition> buses;
    std::vector<EventDefinition> events;
};

// Reads a bank file: a JSON object
//   {"buses": [{"path": "bus:/Music", "volume": 1.0}, ...],
//    "events": [{"path": "event:/Music/Hangar", "sound": "data/audio/music/hangar.ogg",
//                "bus": "bus:/Music", "loop": true, "volume": 1.0, "pitch": 1.0,
//                "3d": {"min_distance": 1, "max_distance": 20, "rolloff": "inverse"},
//                "fade_out_ms": 1500}, ...]}
// Both lists are optional; an empty object is a bank with nothing in it.
// Anything malformed refuses the whole bank with FMOD_ERR_FILE_BAD and
// says why in `error`.
FMOD_RESULT readBank(std::string_view text, BankDefinition& out, std::string& error);

// True for a relative path inside the data tree: no "..", no absolute path.
bool isSafeDataPath(std::string_view path);

} // namespace FMOD::detail
