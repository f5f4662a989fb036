#pragma once

#include "fmod/Common.h"
#include "SampleData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace FMOD::detail {

enum class Rolloff { Inverse, Linear };

// What a voice plays and how it is placed; fixed for the voice's life.
struct VoiceSetup {
    std::shared_ptr<const SampleData> sample;
    int bus = 0;
    bool loop = false;
    bool is3D = false;
    float minDistance = 1.0f;
    float maxDistance = 20.0f;
    Rolloff rolloff = Rolloff::Inverse;
};

// What the game may change while a voice plays.
struct VoiceParams {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    FMOD_VECTOR position;
};

// Mixes voices into interleaved stereo float. The Studio layer (main
// thread) only posts commands; the mix (the output's thread, or the caller
// of a non-real-time output) drains them at the start of each block, so the
// voice state belongs to the mixing thread alone. What the game needs back
// (voices that ended, play positions) is reported after each block and
// collected by the Studio update.
class Mixer {
public:
    static constexpr int kChannels = 2;

    struct Report {
        std::vector<std::uint32_t> ended;
        std::vector<std::pair<std::uint32_t, double>> positions;  // source frames
    };

    Mixer(int sampleRate, int maxVoices);

    int sampleRate() const { return m_sampleRate; }

    // Main thread.
    void startVoice(std::uint32_t id, VoiceSetup setup, const VoiceParams& params);
    void updateVoice(std::uint32_t id, const VoiceParams& params);
    // fadeSeconds <= 0 ends the voice at the next block.
    void stopVoice(std::uint32_t id, float fadeSeconds);
    void setBus(int bus, int parent, float volume);
    void setListener(const FMOD_3D_ATTRIBUTES& listener);
    Report collect();
    int playingVoices() const;

    // Mixing thread: overwrites `frames` stereo frames of `out`. Never
    // throws: a block that runs out of memory is silence, and the commands
    // it could not take in are taken in by the next (a start without room
    // for its voice ends at once).
    void mix(float* out, int frames);

private:
    void mixBlock(float* out, int frames);
    struct Start {
        std::uint32_t id;
        VoiceSetup setup;
        VoiceParams params;
    };
    struct Update {
        std::uint32_t id;
        VoiceParams params;
    };
    struct Stop {
        std::uint32_t id;
        float fadeSeconds;
    };
    struct BusSetting {
        int bus;
        int parent;
        float volume;
    };
    using Command = std::variant<Start, Update, Stop, BusSetting, FMOD_3D_ATTRIBUTES>;

    struct Voice {
        std::uint32_t id = 0;
        VoiceSetup setup;
        VoiceParams params;
        double position = 0.0;  // in source frames
        float fadeGain = 1.0f;
        float fadeStep = 0.0f;  // per output frame; > 0 while fading out
        float gainLeft = 0.0f;
        float gainRight = 0.0f;
        bool fresh = true;
        bool ended = false;
    };
    struct Bus {
        int parent = -1;
        float volume = 1.0f;
    };

    void post(Command command);
    void apply(Command& command);
    void targetGains(const Voice& voice, float& left, float& right) const;
    float busGain(int bus) const;
    void mixVoice(Voice& voice, float* out, int frames);

    const int m_sampleRate;
    const int m_maxVoices;

    mutable std::mutex m_inMutex;
    std::vector<Command> m_pending;

    std::mutex m_outMutex;
    Report m_report;

    // Mixing thread only.
    std::vector<Command> m_draining;
    // How many of m_draining are taken in; the rest wait for the next block.
    std::size_t m_applied = 0;
    std::vector<Voice> m_voices;
    std::vector<Bus> m_buses;
    FMOD_3D_ATTRIBUTES m_listener;
    std::vector<std::uint32_t> m_endedScratch;
    std::atomic<int> m_playing{0};
};

} // namespace FMOD::detail
