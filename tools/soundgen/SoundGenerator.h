#pragma once

// Synthesises the sample tree's sounds (effects as WAV, music loops as Ogg
// Vorbis) and the test tones the audio tests mix. Everything is made from
// oscillators, seeded noise and envelopes: the same build makes the same
// bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

struct Pcm {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved when stereo, in [-1, 1]

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// RIFF WAVE, 16-bit PCM.
std::string encodeWav(const Pcm& pcm);
// Ogg Vorbis at the given quality (-0.1 .. 1.0); empty with a reason on
// failure.
std::string encodeOgg(const Pcm& pcm, float quality, std::string& error);

// A sine of the given frequency and peak amplitude, mono.
Pcm sineTone(double frequency, double seconds, float amplitude, int sampleRate);

enum class Recipe {
    Click,     // a: frequency
    Chime,     // a: base frequency, b: notes (rising)
    Sweep,     // a: start frequency, b: end frequency
    Noise,     // a: low-pass amount (0..1, higher is darker), b: rumble frequency
    Hum,       // a: base frequency, b: wobble rate (loops seamlessly)
    Ambience,  // a: drone frequency (loops seamlessly)
    Music,     // a: root frequency, b: beats per minute (stereo, loops on the bar)
};

struct SoundSpec {
    std::string path;  // relative to the bundle root: "data/audio/..."
    Recipe recipe;
    double seconds;
    float a = 0.0f;
    float b = 0.0f;
    std::uint32_t seed = 1;
};

// Every sound the sample banks name.
const std::vector<SoundSpec>& sampleSounds();
Pcm synthesize(const SoundSpec& spec);
// The file's bytes: WAV, or Ogg Vorbis for ".ogg" paths.
std::string encodeSound(const SoundSpec& spec, std::string& error);

// Writes every sample sound under `root`, each file replaced in one step so
// that builds running at the same time never see half a file.
bool writeSampleSounds(const std::filesystem::path& root, std::string& error);

} // namespace soundgen
