// Any bytes as a sound file (WAV or Ogg Vorbis): decoded, or refused with
// nothing left behind; never a read outside the input.
#include "kits/fmod/src/SoundDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FMOD::detail::SampleData out;
    const FMOD_RESULT result = FMOD::detail::decodeSound(data, size, out);
    if (result == FMOD_OK) {
        if (out.channels < 1 || out.channels > 2 || out.sampleRate <= 0 ||
            out.samples.size() % static_cast<size_t>(out.channels) != 0) {
            std::abort();
        }
    } else if (!out.samples.empty()) {
        std::abort();
    }
    return 0;
}
