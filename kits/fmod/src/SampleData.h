#pragma once

#include <cstddef>
#include <vector>

namespace FMOD::detail {

// Decoded PCM of one sound file: float frames, interleaved when stereo.
// Shared read-only between the Studio layer and the mixer thread.
struct SampleData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::size_t frameCount() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

} // namespace FMOD::detail
