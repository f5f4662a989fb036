/*
 * Lets audio tests run without a sound device or a disk. A test puts file contents into
 * memoryFiles, creates an AudioSystem, loads banks and makes event instances by name, then calls
 * mix for samples it can measure with rms. The file callbacks share one map and one count of open
 * files across the test program, so tests that use them should not run in parallel.
 */
#pragma once

// A Studio system on the on-demand null output, reading its files from
// memory through the file callbacks, the way the game reads them through its
// resource file system.

#include "fmod/Studio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fmodtest {

// The kit's output rate: every mix in these tests runs at it.
constexpr int kRate = 48000;

// Files by name; the callbacks see only these.
inline std::map<std::string, std::string>& memoryFiles() {
    // Held inside an inline function, so every source file that includes this header shares the
    // same map.
    static std::map<std::string, std::string> files;
    return files;
}

// An open file has its own copy of the bytes, so changing or clearing the map does not disturb it.
// The position never passes the end of the bytes; reading and seeking both keep to that.
struct OpenFile {
    std::string bytes;
    std::size_t position = 0;
};

inline int& openFiles() {
    // Goes up with each open and down with each close, so a test can tell from a value above zero
    // that a file was left open.
    static int count = 0;
    return count;
}

inline FMOD_RESULT memoryOpen(const char* name, unsigned int* size, void** handle, void*) {
    if (name == nullptr) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    auto found = memoryFiles().find(name);
    if (found == memoryFiles().end()) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *size = static_cast<unsigned int>(found->second.size());
    *handle = new OpenFile{found->second, 0};
    ++openFiles();
    return FMOD_OK;
}

inline FMOD_RESULT memoryClose(void* handle, void*) {
    if (handle == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    delete static_cast<OpenFile*>(handle);
    --openFiles();
    return FMOD_OK;
}

// A short read still delivers what is left and reports the end of the file. With 10 bytes and the
// position at 8, asking for 4 copies 2 and returns FMOD_ERR_FILE_EOF, while asking for exactly 2
// returns FMOD_OK.
inline FMOD_RESULT memoryRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*) {
    if (handle == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    auto* file = static_cast<OpenFile*>(handle);
    const std::size_t count = std::min<std::size_t>(size, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    *read = static_cast<unsigned int>(count);
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT memorySeek(void* handle, unsigned int position, void*) {
    if (handle == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    auto* file = static_cast<OpenFile*>(handle);
    // Seeking exactly to the end is allowed; the next read then gets 0 bytes and the end of file
    // result.
    if (position > file->bytes.size()) {
        return FMOD_ERR_INVALID_PARAM;
    }
    file->position = position;
    return FMOD_OK;
}

struct Levels {
    double left = 0.0;
    double right = 0.0;
};

// Root mean square of each channel of interleaved stereo.
inline Levels rms(const std::vector<float>& stereo) {
    Levels levels;
    // Two samples make a frame, and a leftover odd sample is ignored. Left samples of 0.5 and -0.5
    // give squares that average 0.25, so the level is 0.5. No frames at all gives silence instead
    // of a division by zero.
    const std::size_t frames = stereo.size() / 2;
    if (frames == 0) {
        return levels;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        levels.left += static_cast<double>(stereo[i * 2]) * stereo[i * 2];
        levels.right += static_cast<double>(stereo[i * 2 + 1]) * stereo[i * 2 + 1];
    }
    levels.left = std::sqrt(levels.left / static_cast<double>(frames));
    levels.right = std::sqrt(levels.right / static_cast<double>(frames));
    return levels;
}

class AudioSystem {
public:
    explicit AudioSystem(int maxChannels = 64) {
        FMOD::Studio::System::create(&studio);
        studio->getCoreSystem(&core);
        // The output and the file callbacks are chosen before initialize, so the system starts up
        // with them already in place. The result of initialize is kept for the test to check.
        core->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        core->setFileSystem(memoryOpen, memoryClose, memoryRead, memorySeek, nullptr, nullptr, -1);
        initialized = studio->initialize(maxChannels, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
    }

    ~AudioSystem() {
        // The system is released while its files are still there. Clearing the map afterwards
        // keeps one test's files from being found by the next.
        studio->release();
        memoryFiles().clear();
    }

    // A copy would hold the same studio pointer and release it a second time.
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Mixes `frames` frames, then lets the system take the mixer's news.
    std::vector<float> mix(int frames) {
        // Filled with full-scale samples, not zeros, so a mixer that leaves the buffer untouched
        // shows up as loud and cannot pass for silence.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 1.0f);
        core->mixOutput(out.data(), frames);
        studio->update();
        return out;
    }

    FMOD::Studio::Bank* load(const std::string& name) {
        FMOD::Studio::Bank* bank = nullptr;
        // The bank stays null unless the load sets it; lastResult holds the reason for a failure.
        lastResult = studio->loadBankFile(name.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank);
        return bank;
    }

    FMOD::Studio::EventInstance* instance(const std::string& path) {
        FMOD::Studio::EventDescription* description = nullptr;
        // lastResult covers both steps: it holds the lookup's error if the path is unknown, and
        // otherwise the result of creating the instance.
        lastResult = studio->getEvent(path.c_str(), &description);
        if (lastResult != FMOD_OK) {
            return nullptr;
        }
        FMOD::Studio::EventInstance* made = nullptr;
        lastResult = description->createInstance(&made);
        return made;
    }

    FMOD::Studio::System* studio = nullptr;
    FMOD::System* core = nullptr;
    FMOD_RESULT initialized = FMOD_ERR_UNINITIALIZED;
    FMOD_RESULT lastResult = FMOD_OK;
};

} // namespace fmodtest
