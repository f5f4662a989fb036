#pragma once

#include "fmod/Common.h"
#include "SampleData.h"

#include <cstddef>
#include <cstdint>

namespace FMOD::detail {

// Decodes a whole sound file held in memory: RIFF WAVE (PCM 8, 16, 24 or
// 32 bit, or 32-bit float; mono or stereo) or Ogg Vorbis, told apart by
// their first bytes. Anything else, or a file cut short, is refused with
// FMOD_ERR_FORMAT or FMOD_ERR_FILE_BAD and leaves `out` empty.
FMOD_RESULT decodeSound(const std::uint8_t* data, std::size_t size, SampleData& out);
FMOD_RESULT decodeWav(const std::uint8_t* data, std::size_t size, SampleData& out);
FMOD_RESULT decodeOgg(const std::uint8_t* data, std::size_t size, SampleData& out);

} // namespace FMOD::detail
