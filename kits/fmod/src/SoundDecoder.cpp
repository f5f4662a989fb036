#include "SoundDecoder.h"

#include <cstring>
#include <limits>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace FMOD::detail {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Ten minutes of 48 kHz stereo: far above any sound of the game, and a
// bound on what a hostile file can make us allocate.
constexpr std::size_t kMaxSamples = 10u * 60u * 48000u * 2u;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float pcmSample(const std::uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float value;
        const std::uint32_t raw = le32(p);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (bits) {
    case 8:
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
    case 24: {
        std::int32_t v = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
        if (v & 0x800000) {
            v -= 0x1000000;
        }
        return static_cast<float>(v) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<std::int32_t>(le32(p))) / 2147483648.0f;
    }
}

} // namespace

FMOD_RESULT decodeWav(const std::uint8_t* data, std::size_t size, SampleData& out) {
    out = SampleData{};
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return FMOD_ERR_FORMAT;
    }
    std::uint16_t format = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    while (size - at >= 8) {
        const std::uint8_t* chunk = data + at;
        const std::uint32_t chunkSize = le32(chunk + 4);
        const std::size_t body = at + 8;
        if (chunkSize > size - body) {
            return FMOD_ERR_FILE_BAD;  // cut short
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) {
                return FMOD_ERR_FILE_BAD;
            }
            format = le16(data + body);
            channels = le16(data + body + 2);
            rate = le32(data + body + 4);
            bits = le16(data + body + 14);
            if (format == kFormatExtensible) {
                if (chunkSize < 26) {
                    return FMOD_ERR_FILE_BAD;
                }
                format = le16(data + body + 24);  // the sub-format's tag
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return FMOD_ERR_FILE_BAD;
            }
            const bool isFloat = format == kFormatFloat;
            const bool supported = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                                   (isFloat && bits == 32);
            if (!supported || channels < 1 || channels > 2 || rate == 0 || rate > 384000) {
                return FMOD_ERR_FORMAT;
            }
            const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
            const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
            const std::size_t frames = chunkSize / frameBytes;
            if (frames * static_cast<std::size_t>(channels) > kMaxSamples) {
                return FMOD_ERR_FORMAT;
            }
            out.sampleRate = static_cast<int>(rate);
            out.channels = channels;
            out.samples.resize(frames * static_cast<std::size_t>(channels));
            const std::uint8_t* p = data + body;
            for (std::size_t i = 0; i < out.samples.size(); ++i, p += bytesPerSample) {
                out.samples[i] = pcmSample(p, bits, isFloat);
            }
            return FMOD_OK;
        }
        at = body + chunkSize + (chunkSize & 1u);  // chunks are padded to even sizes
        if (at > size) {
            break;
        }
    }
    return FMOD_ERR_FILE_BAD;  // no data chunk
}

FMOD_RESULT decodeOgg(const std::uint8_t* data, std::size_t size, SampleData& out) {
    out = SampleData{};
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return FMOD_ERR_FORMAT;
    }
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (vorbis == nullptr) {
        return FMOD_ERR_FILE_BAD;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > 2 || info.sample_rate == 0 || info.sample_rate > 384000) {
        stb_vorbis_close(vorbis);
        return FMOD_ERR_FORMAT;
    }
    out.sampleRate = static_cast<int>(info.sample_rate);
    out.channels = info.channels;
    float block[4096];
    const int blockFrames = static_cast<int>(sizeof block / sizeof block[0]) / info.channels;
    for (;;) {
        const int got = stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, block,
                                                                 blockFrames * info.channels);
        if (got <= 0) {
            break;
        }
        const std::size_t count = static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels);
        if (out.samples.size() + count > kMaxSamples) {
            stb_vorbis_close(vorbis);
            out = SampleData{};
            return FMOD_ERR_FORMAT;
        }
        out.samples.insert(out.samples.end(), block, block + count);
    }
    stb_vorbis_close(vorbis);
    if (out.samples.empty()) {
        out = SampleData{};
        return FMOD_ERR_FILE_BAD;
    }
    return FMOD_OK;
}

FMOD_RESULT decodeSound(const std::uint8_t* data, std::size_t size, SampleData& out) {
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
        return decodeWav(data, size, out);
    }
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        return decodeOgg(data, size, out);
    }
    out = SampleData{};
    return FMOD_ERR_FORMAT;
}

} // namespace FMOD::detail
