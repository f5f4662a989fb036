/*
 * Builds small WAV and Ogg Vorbis files in memory and runs them through the sound decoder. The WAV
 * helpers write headers field by field, so one table can cover the sample formats and another the
 * refusals, often by damaging a good file with cut or withDataSize. The Ogg tests encode a real
 * tone first, then check the decoded result or overwrite single header fields at computed offsets.
 * Refused files must give the right error code and leave no samples behind.
 */
#include "kits/fmod/src/SoundDecoder.h"
#include "tools/soundgen/SoundGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using FMOD::detail::SampleData;

// Writes the low byte first whatever the host, as WAV and Ogg fields want it: 0x1234 becomes 34
// 12. Higher bits are dropped.
void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A WAV file with the given format fields and raw sample bytes, with an
// optional chunk before "fmt " that readers must skip.
std::string wav(unsigned format, unsigned channels, unsigned bits, const std::string& data, bool extraChunk = false,
                unsigned rate = 8000) {
    std::string fmt;
    const bool extensible = format == 0xFFFE;
    put16(fmt, format);
    put16(fmt, channels);
    put32(fmt, rate);
    // Bytes per second, then bytes per frame. For 16-bit mono at 8000 Hz these are 16000 and 2.
    put32(fmt, rate * channels * bits / 8);
    put16(fmt, channels * bits / 8);
    put16(fmt, bits);
    if (extensible) {
        // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the
        // sub-format. The sub-format is its two-byte code plus 14 zeros here, so the decoder must
        // not insist on the usual tail.
        put16(fmt, 22);
        put16(fmt, bits);
        put32(fmt, 3);
        put16(fmt, 1);  // sub-format: PCM
        fmt.append(14, '\0');
    }
    std::string body = "WAVE";
    if (extraChunk) {
        body += "LIST";
        // The size says 3 although four bytes follow: chunks are padded to an even length and the
        // pad isn't counted. A reader that skips just 3 bytes would miss "fmt " by one.
        put32(body, 3);
        body += "abc";
        body.push_back('\0');  // padding to an even size
    }
    body += "fmt ";
    put32(body, static_cast<unsigned>(fmt.size()));
    body += fmt;
    body += "data";
    put32(body, static_cast<unsigned>(data.size()));
    body += data;
    std::string out = "RIFF";
    // The RIFF size counts what follows it, starting with "WAVE", and leaves out the first eight
    // bytes.
    put32(out, static_cast<unsigned>(body.size()));
    return out + body;
}

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Returns the output even when the file is refused, so that callers can check that nothing was
// left in it. The check is an EXPECT because ASSERT can't be used in a function that returns a
// value.
SampleData decode(const std::string& file, FMOD_RESULT expected = FMOD_OK) {
    SampleData out;
    EXPECT_EQ(FMOD::detail::decodeSound(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), out), expected);
    return out;
}

// The file is a std::string and not a C string, since sample data and header fields contain zero
// bytes.
struct FormatCase {
    const char* name;
    std::string file;
    int channels;
    std::vector<float> samples;
};

class WavFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WavFormats, DecodeToFloat) {
    const SampleData out = decode(GetParam().file);
    EXPECT_EQ(out.sampleRate, 8000);
    EXPECT_EQ(out.channels, GetParam().channels);
    // Must stop the test on a mismatch, or the loop would index past the shorter list.
    ASSERT_EQ(out.samples.size(), GetParam().samples.size());
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        EXPECT_NEAR(out.samples[i], GetParam().samples[i], 1e-6) << i;
    }
}

// Copies the floats as the host stores them, which matches the WAV layout on a little-endian
// machine.
std::string floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        char raw[4];
        std::memcpy(raw, &v, 4);
        out.append(raw, 4);
    }
    return out;
}

// 8-bit samples are unsigned around 0x80: (0xC0 - 0x80) / 128 = 0.5 and 0x00 gives -1. The wider
// ones are signed, low byte first, and divided by their full scale: 0x4000 is 16384 / 32768 = 0.5,
// and the 24-bit 0xC00000 is -4194304 / 8388608 = -0.5.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavFormats,
    ::testing::Values(
        FormatCase{"pcm8", wav(1, 1, 8, bytes({0x80, 0xC0, 0x00})), 1, {0.0f, 0.5f, -1.0f}},
        FormatCase{"pcm16", wav(1, 1, 16, bytes({0x00, 0x40, 0x00, 0x80})), 1, {0.5f, -1.0f}},
        FormatCase{"pcm24", wav(1, 1, 24, bytes({0x00, 0x00, 0xC0})), 1, {-0.5f}},
        FormatCase{"pcm32", wav(1, 1, 32, bytes({0x00, 0x00, 0x00, 0x40})), 1, {0.5f}},
        FormatCase{"float", wav(3, 1, 32, floats({0.25f, -0.75f})), 1, {0.25f, -0.75f}},
        FormatCase{"stereo16", wav(1, 2, 16, bytes({0x00, 0x40, 0x00, 0xC0})), 2, {0.5f, -0.5f}},
        FormatCase{"extensible", wav(0xFFFE, 1, 16, bytes({0x00, 0x20})), 1, {0.25f}},
        FormatCase{"chunk_before_fmt", wav(1, 1, 16, bytes({0x00, 0x40}), true), 1, {0.5f}},
        // A trailing half frame is dropped, not read past.
        FormatCase{"odd_data", wav(1, 1, 16, bytes({0x00, 0x40, 0x11})), 1, {0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string file;
    FMOD_RESULT expected;
};

class BadWavs : public ::testing::TestWithParam<BadCase> {};

// The channel count must be back at 0 as well, so a header that was read before the failure leaves
// no trace.
TEST_P(BadWavs, AreRefusedAndLeaveNothing) {
    const SampleData out = decode(GetParam().file, GetParam().expected);
    EXPECT_TRUE(out.samples.empty());
    EXPECT_EQ(out.channels, 0);
}

// Keep must not exceed the file's size, since resize would then add zero bytes instead of cutting.
std::string cut(std::string file, std::size_t keep) {
    file.resize(keep);
    return file;
}

// Overwrites the four size bytes right after the first "data" and leaves the real data alone. The
// file must contain that tag, and nothing before the chunk may spell it.
std::string withDataSize(std::string file, unsigned size) {
    const std::size_t at = file.find("data") + 4;
    std::string field;
    put32(field, size);
    file.replace(at, 4, field);
    return file;
}

// FMOD_ERR_FORMAT goes with input that isn't a supported kind of sound, FMOD_ERR_FILE_BAD with a
// WAV whose chunks are missing, misplaced or cut. Keeping 36 bytes leaves the 12-byte RIFF header
// and the 24-byte "fmt " chunk. The size 0xFFFFFFF0 is chosen to wrap: added to the data offset of
// 44 in 32 bits it gives 28, which would look like it fits.
INSTANTIATE_TEST_SUITE_P(
    Files, BadWavs,
    ::testing::Values(
        BadCase{"empty", "", FMOD_ERR_FORMAT},
        BadCase{"not_riff", "RIFX0000WAVE", FMOD_ERR_FORMAT},
        BadCase{"riff_not_wave", "RIFF\x04\0\0\0AVI ", FMOD_ERR_FORMAT},
        BadCase{"no_data_chunk", cut(wav(1, 1, 16, ""), 36), FMOD_ERR_FILE_BAD},
        BadCase{"data_cut_short", cut(wav(1, 1, 16, std::string(100, '\1')), 80), FMOD_ERR_FILE_BAD},
        BadCase{"data_size_past_the_end", withDataSize(wav(1, 1, 16, "abcd"), 0xFFFFFFF0u), FMOD_ERR_FILE_BAD},
        BadCase{"data_before_fmt", std::string("RIFF\x10\0\0\0WAVEdata\x02\0\0\0ab", 22), FMOD_ERR_FILE_BAD},
        BadCase{"twelve_bits", wav(1, 1, 12, "ab"), FMOD_ERR_FORMAT},
        BadCase{"six_channels", wav(1, 6, 16, std::string(12, '\0')), FMOD_ERR_FORMAT},
        BadCase{"zero_channels", wav(1, 0, 16, "ab"), FMOD_ERR_FORMAT},
        BadCase{"zero_rate", wav(1, 1, 16, "ab", false, 0), FMOD_ERR_FORMAT},
        BadCase{"adpcm", wav(2, 1, 4, "ab"), FMOD_ERR_FORMAT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundDecoder, OggVorbisDecodesToTheSameTone) {
    soundgen::Pcm tone = soundgen::sineTone(1000.0, 0.5, 0.5f, 44100);
    std::string error;
    const std::string ogg = soundgen::encodeOgg(tone, 0.6f, error);
    ASSERT_FALSE(ogg.empty()) << error;
    const SampleData out = decode(ogg);
    EXPECT_EQ(out.sampleRate, 44100);
    EXPECT_EQ(out.channels, 1);
    // Vorbis is lossy, so single samples can't be compared. The frame count must still match
    // exactly, with no padding left at the end, and the level is checked through the RMS.
    EXPECT_EQ(out.frameCount(), tone.frames());
    double sum = 0.0;
    for (float s : out.samples) {
        sum += static_cast<double>(s) * s;
    }
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(out.samples.size())), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(SoundDecoder, BrokenOggIsRefused) {
    std::string error;
    const std::string ogg = soundgen::encodeOgg(soundgen::sineTone(1000.0, 0.5, 0.5f, 44100), 0.6f, error);
    // 100 bytes get past the 58-byte first page, so the file is recognized as Ogg and fails later.
    decode(cut(ogg, 100), FMOD_ERR_FILE_BAD);
    std::string scrambled = ogg;
    for (std::size_t i = 0; i < scrambled.size(); i += 7) {
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x55);
    }
    // The loop also changed byte 0. Restoring the "OggS" mark keeps the file recognizable as Ogg,
    // so the refusal comes from the damage further in.
    scrambled.replace(0, 4, "OggS");
    const SampleData out = decode(scrambled, FMOD_ERR_FILE_BAD);
    EXPECT_TRUE(out.samples.empty());
}

// Where the comment packet's body starts in an Ogg Vorbis file whose
// identification header fills the first page alone.
std::size_t oggCommentPacket(const std::string& ogg) {
    // A page header is 27 bytes plus one length byte per segment. The first page has one segment
    // holding the 30-byte identification header, 58 bytes in all. Byte 26 of the next page is its
    // segment count, read as unsigned because counts go up to 255.
    const std::size_t page = 27 + 1 + 30;
    return page + 27 + static_cast<unsigned char>(ogg[page + 26]);
}

// Replaces four bytes, so the offsets after them stay right. The page checksum isn't renewed: the
// reasons expected below must be found without a checksum error getting in first.
std::string withField(std::string file, std::size_t at, unsigned value) {
    std::string field;
    put32(field, value);
    file.replace(at, 4, field);
    return file;
}

struct OggHeaderCase {
    const char* name;
    // Builds the damaged file from a good one.
    std::string (*damage)(const std::string& ogg);
    // Compared as a whole, so a change to the wording in the decoder has to be made here too.
    const char* reason;
};

class DamagedOggHeaders : public ::testing::TestWithParam<OggHeaderCase> {};

// The system's stb_vorbis trusts these fields (a huge comment count makes it
// free pointers it never set), so the file must be refused before it gets
// there, with a reason a data author can act on.
TEST_P(DamagedOggHeaders, AreRefusedWithTheirReason) {
    std::string error;
    const std::string ogg = soundgen::encodeOgg(soundgen::sineTone(440.0, 0.1, 0.5f, 22050), 0.4f, error);
    ASSERT_FALSE(ogg.empty()) << error;
    // The undamaged file must pass the header check, which shows that the refusal below is due to
    // the damage alone.
    ASSERT_EQ(FMOD::detail::checkOggHeaders(reinterpret_cast<const std::uint8_t*>(ogg.data()), ogg.size()), nullptr);
    const std::string damaged = GetParam().damage(ogg);
    SampleData out;
    std::string reason;
    EXPECT_EQ(FMOD::detail::decodeSound(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(), out,
                                        &reason),
              FMOD_ERR_FILE_BAD);
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_TRUE(out.samples.empty());
}

// The packet opens with a type byte and "vorbis", 7 bytes, then the vendor length in 4 bytes and
// the vendor text. The comment count follows: a 20-byte vendor puts it at body + 31.
std::size_t oggCommentCount(const std::string& ogg) {
    const std::size_t body = oggCommentPacket(ogg);
    std::uint32_t vendor = 0;
    std::memcpy(&vendor, ogg.data() + body + 7, 4);  // little-endian, as the tests run
    return body + 11 + vendor;
}

// 0x20000000 entries of 8 bytes come to 2^32, which is 0 in 32 bits, so a size computed that way
// would look tiny. 0xFFFFFFFF is -1 when read as signed, and 0x7FFFFFFF is the largest positive
// value, which overflows once something is added.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedOggHeaders,
    ::testing::Values(
        OggHeaderCase{"comment_count_overflows",
                      [](const std::string& ogg) { return withField(ogg, oggCommentCount(ogg), 0x20000000u); },
                      "the Vorbis comment count is larger than its header can hold"},
        OggHeaderCase{"comment_count_one_too_many",
                      [](const std::string& ogg) {
                          // One more than the true count is small enough to get past a plain size
                          // limit. It shows up when the comment that isn't there is read.
                          const std::size_t at = oggCommentCount(ogg);
                          std::uint32_t count = 0;
                          std::memcpy(&count, ogg.data() + at, 4);
                          return withField(ogg, at, count + 1);
                      },
                      "a Vorbis comment runs past the end of its header"},
        OggHeaderCase{"vendor_length_negative",
                      [](const std::string& ogg) { return withField(ogg, oggCommentPacket(ogg) + 7, 0xFFFFFFFFu); },
                      "the Vorbis vendor string runs past the end of its header"},
        OggHeaderCase{"comment_length_past_end",
                      [](const std::string& ogg) { return withField(ogg, oggCommentCount(ogg) + 4, 0x7FFFFFFFu); },
                      "a Vorbis comment runs past the end of its header"},
        OggHeaderCase{"cut_inside_comment_page",
                      [](const std::string& ogg) { return cut(ogg, oggCommentPacket(ogg) + 20); },
                      "the Ogg stream ends inside the Vorbis comment header"},
        OggHeaderCase{"comment_packet_of_another_type",
                      [](const std::string& ogg) {
                          std::string out = ogg;
                          // The type byte of a comment header is 3; 5 belongs to the setup header.
                          // The rest of the packet is left as it was.
                          out[oggCommentPacket(ogg)] = 5;
                          return out;
                      },
                      "the second Ogg packet is not a Vorbis comment header"},
        OggHeaderCase{"first_packet_not_vorbis",
                      [](const std::string& ogg) {
                          std::string out = ogg;
                          // Skips the 28 bytes of page header and the packet's type byte. The new
                          // word has six letters like "vorbis", so nothing moves.
                          out.replace(28 + 1, 6, "theora");
                          return out;
                      },
                      "the first Ogg packet is not a Vorbis identification header"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
