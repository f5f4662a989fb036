#pragma once

#include "fmod/Common.h"
#include "SampleData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace FMOD::detail {

// Decodes a whole sound file held in memory: RIFF WAVE (PCM 8, 16, 24 or
// 32 bit, or 32-bit float; mono or stereo) or Ogg Vorbis, told apart by
// their first bytes. Anything else, or a file cut short, is refused with
// FMOD_ERR_FORMAT or FMOD_ERR_FILE_BAD and leaves `out` empty; where the
// decoder can say more than the result code, it sets `reason`.
FMOD_RESULT decodeSound(const std::uint8_t* data, std::size_t size, SampleData& out, std::string* reason = nullptr);
FMOD_RESULT decodeWav(const std::uint8_t* data, std::size_t size, SampleData& out);
FMOD_RESULT decodeOgg(const std::uint8_t* data, std::size_t size, SampleData& out, std::string* reason = nullptr);

// Why the Vorbis identification and comment headers of an Ogg file cannot
// be decoded safely (a packet cut short, a count or length larger than the
// bytes the packet holds), or null when they can.
const char* checkOggHeaders(const std::uint8_t* data, std::size_t size);

} // namespace FMOD::detail
