#pragma once

// The objects behind the kit's handles. Main thread only, except the mixer
// and the output, which own their threading.

#include "fmod/Common.h"

#include "BankReader.h"
#include "Handles.h"
#include "Mixer.h"
#include "Output.h"
#include "SampleData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace FMOD::detail {

struct BankImpl;
struct StudioSystemImpl;

struct EventDescriptionImpl {
    std::uintptr_t handle = 0;
    EventDefinition definition;
    int bus = 0;
    BankImpl* bank = nullptr;
    int instanceCount = 0;

    // The decoded sound, read the first time the event needs it (an instance
    // starts, or its length is asked) as FMOD loads sample data with the
    // first instance, not with the bank. Null: the event is silent.
    const std::shared_ptr<const SampleData>& sampleData();

private:
    std::shared_ptr<const SampleData> m_sample;
    bool m_sampleRead = false;
};

struct EventInstanceImpl {
    std::uintptr_t handle = 0;
    EventDescriptionImpl* description = nullptr;
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    bool released = false;
    bool paused = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    FMOD_3D_ATTRIBUTES attributes;
    std::uint32_t voice = 0;  // 0: no voice in the mixer
    double position = 0.0;    // source frames, as of the last update
};

struct BankImpl {
    std::uintptr_t handle = 0;
    StudioSystemImpl* system = nullptr;
    std::string fileName;
    std::vector<std::unique_ptr<EventDescriptionImpl>> events;
    std::unordered_map<std::string, EventDescriptionImpl*> byPath;
};

struct BusImpl {
    std::uintptr_t handle = 0;
    StudioSystemImpl* system = nullptr;
    std::string path;
    int index = 0;
    int parent = -1;
    float volume = 1.0f;
};

struct CoreSystemImpl {
    std::uintptr_t handle = 0;
    StudioSystemImpl* studio = nullptr;
    FMOD_FILE_OPEN_CALLBACK open = nullptr;
    FMOD_FILE_CLOSE_CALLBACK close = nullptr;
    FMOD_FILE_READ_CALLBACK read = nullptr;
    FMOD_FILE_SEEK_CALLBACK seek = nullptr;
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<Output> output;  // after the mixer: stops before it goes
    bool suspended = false;

    // The whole file, through the callbacks when they are set.
    FMOD_RESULT readFile(const std::string& name, std::vector<std::uint8_t>& bytes) const;
};

struct StudioSystemImpl {
    std::uintptr_t handle = 0;
    CoreSystemImpl core;
    bool initialized = false;
    int maxChannels = 0;
    std::vector<std::unique_ptr<BankImpl>> banks;  // in load order
    std::unordered_map<EventInstanceImpl*, std::unique_ptr<EventInstanceImpl>> instances;
    std::unordered_map<std::uint32_t, EventInstanceImpl*> byVoice;
    std::map<std::string, std::unique_ptr<BusImpl>> buses;
    std::vector<BusImpl*> busByIndex;
    std::unordered_map<std::string, std::weak_ptr<const SampleData>> samples;
    std::unordered_set<std::string> unreadableSamples;  // warned about once, not read again
    FMOD_3D_ATTRIBUTES listener;
    std::uint32_t nextVoice = 1;

    ~StudioSystemImpl();

    BusImpl* ensureBus(const std::string& path, float volume);
    EventDescriptionImpl* findEvent(const std::string& path) const;
    std::shared_ptr<const SampleData> loadSample(const std::string& path);

    // Plays the instance's sound from the start; one that cannot (no sound,
    // out of memory) is stopped at once.
    void startVoice(EventInstanceImpl& instance);
    void startVoiceOf(EventInstanceImpl& instance, const std::shared_ptr<const SampleData>& sample);
    void sendParams(const EventInstanceImpl& instance);
    void stopVoice(EventInstanceImpl& instance, float fadeSeconds);
    // Stops it at once and frees it; its handle becomes invalid.
    void freeInstance(EventInstanceImpl& instance);
    void unloadBank(BankImpl& bank);
    void collectReports();
};

// One line on standard error: what the kit could not load, and why.
void warn(const std::string& what);

// Copies `text` into a caller's buffer the way the getPath calls do.
FMOD_RESULT copyPath(const std::string& text, char* path, int size, int* retrieved);

} // namespace FMOD::detail
