#include "SoundDecoder.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
// The Vorbis decoder's working memory: its setup tables take about 180 KiB
// for a 44.1 kHz stereo stream.
constexpr std::size_t kFirstArena = 512u * 1024u;
constexpr std::size_t kLargestArena = 16u * 1024u * 1024u;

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

// Walks an Ogg stream's pages and hands out whole packets, gathering a
// packet that runs on over the next page. A page or packet that the file
// cuts short ends the walk.
class OggPacketReader {
public:
    OggPacketReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next packet, starting on a fresh page when `freshPage` (as the
    // decoder expects of the comment packet). False at the end of the data.
    bool next(std::vector<std::uint8_t>& packet, bool freshPage) {
        packet.clear();
        if (freshPage) {
            segment_ = segments_;
        }
        for (;;) {
            // a page may hold no segments at all
            while (segment_ == segments_) {
                if (!nextPage()) {
                    return false;
                }
            }
            const std::size_t length = table_[segment_++];
            packet.insert(packet.end(), data_ + body_, data_ + body_ + length);
            body_ += length;
            if (length < 255) {
                return true;
            }
        }
    }

private:
    bool nextPage() {
        const std::size_t page = nextPage_;
        if (size_ - page < 27 || std::memcmp(data_ + page, "OggS", 4) != 0) {
            return false;
        }
        segments_ = data_[page + 26];
        if (size_ - page - 27 < segments_) {
            return false;
        }
        table_ = data_ + page + 27;
        body_ = page + 27 + segments_;
        std::size_t bodySize = 0;
        for (std::size_t i = 0; i < segments_; ++i) {
            bodySize += table_[i];
        }
        if (size_ - body_ < bodySize) {
            return false;
        }
        nextPage_ = body_ + bodySize;
        segment_ = 0;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t nextPage_ = 0;
    const std::uint8_t* table_ = nullptr;
    std::size_t segments_ = 0;
    std::size_t segment_ = 0;
    std::size_t body_ = 0;
};

// Reads the little-endian 32-bit length at `at` and moves past it; false
// when the packet ends first.
bool packetLength(const std::vector<std::uint8_t>& packet, std::size_t& at, std::uint64_t& value) {
    if (packet.size() - at < 4) {
        return false;
    }
    value = le32(packet.data() + at);
    at += 4;
    return true;
}

} // namespace

const char* checkOggHeaders(const std::uint8_t* data, std::size_t size) {
    // stb_vorbis trusts the comment packet's counts: it multiplies the
    // comment count in an int and reads lengths past the packet's end, so a
    // crafted header makes it write out of bounds or free garbage. Every
    // count and length is held against the bytes the packet really has
    // before the file reaches it.
    OggPacketReader reader(data, size);
    std::vector<std::uint8_t> packet;
    if (!reader.next(packet, false)) {
        return "the Ogg stream ends inside its first page";
    }
    if (packet.size() < 7 || packet[0] != 1 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) {
        return "the first Ogg packet is not a Vorbis identification header";
    }
    if (!reader.next(packet, true)) {
        return "the Ogg stream ends inside the Vorbis comment header";
    }
    if (packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) {
        return "the second Ogg packet is not a Vorbis comment header";
    }
    std::size_t at = 7;
    std::uint64_t length = 0;
    if (!packetLength(packet, at, length) || length > packet.size() - at) {
        return "the Vorbis vendor string runs past the end of its header";
    }
    at += static_cast<std::size_t>(length);
    std::uint64_t count = 0;
    // Each comment takes at least its four-byte length.
    if (!packetLength(packet, at, count) || count > (packet.size() - at) / 4) {
        return "the Vorbis comment count is larger than its header can hold";
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!packetLength(packet, at, length) || length > packet.size() - at) {
            return "a Vorbis comment runs past the end of its header";
        }
        at += static_cast<std::size_t>(length);
    }
    if (at == packet.size()) {
        return "the Vorbis comment header has no framing bit";
    }
    return nullptr;
}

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

FMOD_RESULT decodeOgg(const std::uint8_t* data, std::size_t size, SampleData& out, std::string* reason) {
    out = SampleData{};
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return FMOD_ERR_FORMAT;
    }
    if (const char* why = checkOggHeaders(data, size)) {
        if (reason != nullptr) {
            *reason = why;
        }
        return FMOD_ERR_FILE_BAD;
    }
    // stb_vorbis draws all its memory from a buffer we own: on some broken
    // setup headers it returns without freeing what it took from the heap,
    // and a buffer leaves nothing behind. Too small a buffer only fails the
    // open, so it grows until the stream fits or passes what any sound of
    // ours needs (a few hundred KiB).
    std::unique_ptr<char[]> arena;
    stb_vorbis* vorbis = nullptr;
    for (std::size_t bytes = kFirstArena; vorbis == nullptr; bytes *= 2) {
        if (bytes > kLargestArena) {
            if (reason != nullptr) {
                *reason = "the Vorbis setup asks for more memory than a sound may use";
            }
            return FMOD_ERR_FORMAT;
        }
        arena = std::make_unique_for_overwrite<char[]>(bytes);
        const stb_vorbis_alloc buffer{arena.get(), static_cast<int>(bytes)};
        int error = 0;
        vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, &buffer);
        if (vorbis == nullptr && error != VORBIS_outofmem) {
            if (reason != nullptr) {
                *reason = "the Vorbis decoder refused the stream (error " + std::to_string(error) + ")";
            }
            return FMOD_ERR_FILE_BAD;
        }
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

FMOD_RESULT decodeSound(const std::uint8_t* data, std::size_t size, SampleData& out, std::string* reason) {
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
        return decodeWav(data, size, out);
    }
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        return decodeOgg(data, size, out, reason);
    }
    out = SampleData{};
    return FMOD_ERR_FORMAT;
}

} // namespace FMOD::detail
