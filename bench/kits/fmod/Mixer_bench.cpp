// What mixing costs: N looping 3D voices (44.1 kHz sources resampled to the
// 48 kHz output, panned and attenuated from the listener) that move every
// block. "core_per_audio_s" is the share of one core that one second of
// audio takes.
#include "tests/kits/fmod/AudioFixture.h"
#include "tools/soundgen/SoundGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Frames mixed per iteration: 1024 at 48 kHz is about 21.3 ms of audio.
constexpr int kBlock = 1024;

void BM_Mix3DVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    fmodtest::AudioSystem audio(256);
    fmodtest::memoryFiles()["hum.wav"] = soundgen::encodeWav(soundgen::sineTone(220.0, 1.0, 0.5f, 44100));
    fmodtest::memoryFiles()["bench.bank"] = R"({"events": [{"path": "event:/hum", "sound": "hum.wav", "loop": true,
        "3d": {"min_distance": 5, "max_distance": 250}}]})";
    audio.load("bench.bank");
    std::vector<FMOD::Studio::EventInstance*> instances;
    for (int i = 0; i < voices; ++i) {
        FMOD::Studio::EventInstance* instance = audio.instance("event:/hum");
        // Pitches run from 0.5 up to just under 1.5 (1.4375 for the last of 16), so no two voices
        // resample at the same ratio.
        instance->setPitch(0.5f + static_cast<float>(i) / static_cast<float>(voices));
        instance->start();
        instances.push_back(instance);
    }
    // Two floats a frame, for interleaved stereo.
    std::vector<float> out(kBlock * 2);
    float time = 0.0f;
    for (auto _ : state) {
        time += static_cast<float>(kBlock) / 48000.0f;
        for (int i = 0; i < voices; ++i) {
            FMOD_3D_ATTRIBUTES place;
            // Voices sit one radian apart on a circle of radius 40 about the origin, between the
            // event's minimum distance of 5 and maximum of 250.
            const float angle = time + static_cast<float>(i);
            place.position = {40.0f * std::cos(angle), 0.0f, 40.0f * std::sin(angle)};
            instances[static_cast<std::size_t>(i)]->set3DAttributes(&place);
        }
        audio.core->mixOutput(out.data(), kBlock);
        audio.studio->update();
        benchmark::DoNotOptimize(out.data());
    }
    // A voice that had stopped would make the mix cheaper, so the figure counts only if all still
    // play.
    int playing = 0;
    audio.core->getChannelsPlaying(&playing);
    if (playing != voices) {
        state.SkipWithError("not every voice played");
    }
    // The rate is audio seconds per CPU second, and inverting it gives the share: 100 s mixed in 1
    // s reads 0.01.
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / 48000.0;
    state.counters["core_per_audio_s"] =
        benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Mix3DVoices)->Arg(16)->Arg(64);

} // namespace
