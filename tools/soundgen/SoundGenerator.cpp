/*
 * Turns short sound descriptions into finished WAV or Ogg Vorbis files, computing every sample
 * from formulas and seeded noise so no recordings are needed. writeSampleSounds walks the list of
 * specs; for each one, synthesize picks a recipe, fades one-shots at the edges and levels the
 * result, and encodeSound chooses the container by the path's ending. Recipes may overshoot the
 * range -1 to 1, because levelling comes after them and before encoding. Samples are interleaved
 * floats throughout, and seeds and stream serial are fixed so that a rerun repeats the same sound.
 */
#include "tools/soundgen/SoundGenerator.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace soundgen {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 44100;

// Appends the low byte first, as WAV fields require, whatever the byte order of the machine: 44100
// (0xAC44) becomes 44 AC.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A small generator of our own, so the same seed makes the same sound with
// any standard library.
class Noise {
public:
    // The added 1 gives seed 0 a state of 1; a zero state would stay zero through every shift and
    // xor in next(). The multiplication spreads neighbouring seeds far apart.
    explicit Noise(std::uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    // One xorshift step, then the 32-bit state is scaled to -1 to 1. Rounding to float lets both
    // ends occur, so a caller that derives an index from the value must allow for exactly 1.
    float next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

// Silence of the given length, the frame count rounded down. The recipes add or write into it, so
// its length is final from here on.
Pcm blank(double seconds, int channels = 1) {
    Pcm pcm;
    pcm.sampleRate = kRate;
    pcm.channels = channels;
    pcm.samples.assign(static_cast<std::size_t>(seconds * kRate) * static_cast<std::size_t>(channels), 0.0f);
    return pcm;
}

// Fades the first and last few milliseconds so one-shots start and end
// without a click.
void softEdges(Pcm& pcm) {
    const std::size_t frames = pcm.frames();
    // At most 220 frames, about 5 ms, and never over a quarter of the sound, so the two fades
    // cannot overlap. Under four frames the ramp is 0 and the loop, with its division, is skipped.
    const std::size_t ramp = std::min<std::size_t>(frames / 4, kRate / 200);
    for (std::size_t i = 0; i < ramp; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(ramp);
        for (int c = 0; c < pcm.channels; ++c) {
            pcm.samples[i * pcm.channels + c] *= g;
            pcm.samples[(frames - 1 - i) * pcm.channels + c] *= g;
        }
    }
}

// Scales the whole sound so its loudest sample lands on the peak: with a loudest of 2.8 and a peak
// of 0.7, everything is multiplied by 0.25. Silence is left alone, which avoids dividing by zero.
void normalise(Pcm& pcm, float peak) {
    float most = 0.0f;
    for (float s : pcm.samples) {
        most = std::max(most, std::fabs(s));
    }
    if (most > 0.0f) {
        for (float& s : pcm.samples) {
            s *= peak / most;
        }
    }
}

Pcm click(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    for (std::size_t i = 0; i < pcm.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The decay is fixed and not tied to the length: after 50 ms the tone is down to about 5
        // percent, so a longer spec mostly adds silence.
        pcm.samples[i] = static_cast<float>(std::sin(kTwoPi * spec.a * t) * std::exp(-t * 60.0));
    }
    return pcm;
}

Pcm chime(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    const int notes = std::max(1, static_cast<int>(spec.b));
    // Dividing by one more than the note count leaves the last note two steps to ring: three notes
    // in one second start at 0, 0.25 and 0.5 s. Each note sounds on to the end under the later
    // ones, hence the += below.
    const double step = spec.seconds / (notes + 1);
    for (int n = 0; n < notes; ++n) {
        const double f = spec.a * std::pow(2.0, (n * 4.0) / 12.0);  // rising thirds
        const std::size_t begin = static_cast<std::size_t>(n * step * kRate);
        for (std::size_t i = begin; i < pcm.frames(); ++i) {
            const double t = static_cast<double>(i - begin) / kRate;
            const double env = std::exp(-t * 6.0);
            pcm.samples[i] += static_cast<float>(env * (std::sin(kTwoPi * f * t) + 0.3 * std::sin(kTwoPi * 2 * f * t)));
        }
    }
    return pcm;
}

Pcm sweep(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    double phase = 0.0;
    const std::size_t frames = pcm.frames();
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(frames);
        // Glides by equal ratios, so the pitch moves evenly to the ear: from 200 to 800 Hz it
        // passes 400 halfway. Both frequencies must be above zero.
        const double f = spec.a * std::pow(spec.b / spec.a, x);
        // The phase is summed step by step because the frequency changes with each sample;
        // computing it as frequency times time would bend the pitch away from the intended glide.
        phase += kTwoPi * f / kRate;
        const double env = std::sin(3.14159265 * x);
        pcm.samples[i] = static_cast<float>(env * (std::sin(phase) + 0.25 * std::sin(3 * phase)));
    }
    return pcm;
}

Pcm noiseBurst(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    Noise noise(spec.seed);
    float low = 0.0f;
    const float keep = std::clamp(spec.a, 0.0f, 0.99f);
    for (std::size_t i = 0; i < pcm.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A one-pole low-pass: the closer keep is to 1, the duller the noise. The clamp to 0.99
        // above makes sure some fresh noise still enters.
        low = keep * low + (1.0f - keep) * noise.next();
        // Dividing by the length makes every burst end at the same level, about 2 percent, however
        // long it is.
        const double env = std::exp(-t * 4.0 / spec.seconds);
        const double rumble = spec.b > 0.0f ? 0.5 * std::sin(kTwoPi * spec.b * t) : 0.0;
        pcm.samples[i] = static_cast<float>(env * (low * 4.0 + rumble));
    }
    return pcm;
}

// Whole cycles of every partial fit the loop, so it repeats without a seam.
double loopFrequency(double wanted, double seconds) { return std::max(1.0, std::round(wanted * seconds)) / seconds; }

Pcm hum(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    // Shifts the pitch slightly to close the loop: 55.3 Hz over 2 s would be 110.6 cycles, so it
    // becomes 111 cycles, or 55.5 Hz. The double and triple partials then close as well.
    const double f = loopFrequency(spec.a, spec.seconds);
    const double wobble = loopFrequency(spec.b, spec.seconds);
    for (std::size_t i = 0; i < pcm.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double depth = 1.0 + 0.2 * std::sin(kTwoPi * wobble * t);
        pcm.samples[i] = static_cast<float>(depth * (std::sin(kTwoPi * f * t) + 0.5 * std::sin(kTwoPi * 2 * f * t) +
                                                     0.25 * std::sin(kTwoPi * 3 * f * t)));
    }
    return pcm;
}

Pcm ambience(const SoundSpec& spec) {
    Pcm pcm = blank(spec.seconds);
    Noise noise(spec.seed);
    const std::size_t frames = pcm.frames();
    // The noise is made in full before mixing, since the crossfade below reads half a loop ahead.
    std::vector<float> air(frames);
    float low = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        low = 0.98f * low + 0.02f * noise.next();
        air[i] = low;
    }
    const double f = loopFrequency(spec.a, spec.seconds);
    const double slow = loopFrequency(0.25, spec.seconds);
    // The noise crossfades (at equal power) with itself half a loop away:
    // at both ends only the shifted copy sounds, and there it runs on from
    // the loop's last sample to its first.
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = static_cast<double>(i) / static_cast<double>(frames);
        const float wash = static_cast<float>(std::sin(3.14159265 * x)) * air[i] +
                           static_cast<float>(std::fabs(std::cos(3.14159265 * x))) * air[(i + frames / 2) % frames];
        pcm.samples[i] = static_cast<float>(wash * 3.0 + 0.4 * (1.0 + 0.5 * std::sin(kTwoPi * slow * t)) *
                                                              (std::sin(kTwoPi * f * t) + 0.5 * std::sin(kTwoPi * 1.5 * f * t)));
    }
    return pcm;
}

Pcm music(const SoundSpec& spec) {
    const double beat = 60.0 / spec.b;
    // Rounds to whole beats so the loop keeps time, which means the length can differ from the one
    // asked for: 10 s at 100 beats a minute gives 17 beats, or 10.2 s.
    const int beats = std::max(4, static_cast<int>(std::round(spec.seconds / beat)));
    Pcm pcm = blank(beats * beat, 2);
    const std::size_t frames = pcm.frames();
    Noise noise(spec.seed);
    static const int kScale[] = {0, 3, 5, 7, 10, 12, 15};  // minor pentatonic and octave
    // Mixes one note into both channels, cut off at the end of the piece. It rises over 5 ms to
    // avoid a click and has decayed to about 5 percent when its length is up. A pan of 0.3 gives
    // gains of 0.7 left and 1.3 right.
    auto addNote = [&](double start, double length, double frequency, float gain, float pan, int harmonics) {
        const std::size_t begin = static_cast<std::size_t>(start * kRate);
        const std::size_t end = std::min(frames, begin + static_cast<std::size_t>(length * kRate));
        for (std::size_t i = begin; i < end; ++i) {
            const double t = static_cast<double>(i - begin) / kRate;
            const double env = std::exp(-t * 3.0 / length) * std::min(1.0, t * 200.0);
            double s = 0.0;
            for (int h = 1; h <= harmonics; ++h) {
                s += std::sin(kTwoPi * frequency * h * t) / h;
            }
            const float v = static_cast<float>(env * s) * gain;
            pcm.samples[i * 2] += v * (1.0f - pan);
            pcm.samples[i * 2 + 1] += v * (1.0f + pan);
        }
    };
    // Melody and hats draw from the same generator, so adding, removing or reordering a draw
    // changes everything after it for the same seed.
    for (int b = 0; b < beats; ++b) {
        const double at = b * beat;
        // Bass on the root and the fifth, a melody note on most beats, a hat
        // on every half beat.
        addNote(at, beat, spec.a / 2 * ((b / 4) % 2 ? 1.4983 : 1.0), 0.5f, 0.0f, 3);
        // True for about four beats in five; the others have no melody note.
        if (noise.next() > -0.6f) {
            // The factor is just under 3.5 so that a draw of exactly 1 gives 6.998 and thus index
            // 6, the last of the seven scale entries.
            const int degree = static_cast<int>((noise.next() + 1.0f) * 3.499f);
            addNote(at, beat * 0.9, spec.a * std::pow(2.0, kScale[degree] / 12.0), 0.35f,
                    (b % 2) ? 0.3f : -0.3f, 2);
        }
        for (int half = 0; half < 2; ++half) {
            const std::size_t begin = static_cast<std::size_t>((at + half * beat / 2) * kRate);
            // Each hat is 40 ms of noise with a straight fade, shortened if the piece ends first.
            const std::size_t end = std::min(frames, begin + kRate / 25);
            for (std::size_t i = begin; i < end; ++i) {
                const float env = 1.0f - static_cast<float>(i - begin) / static_cast<float>(end - begin);
                const float v = noise.next() * env * 0.08f;
                pcm.samples[i * 2] += v;
                pcm.samples[i * 2 + 1] += v;
            }
        }
    }
    return pcm;
}

} // namespace

std::string encodeWav(const Pcm& pcm) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes, so it is the remaining 36 of the 44 header bytes
    // plus the data.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(pcm.channels));
    put32(out, static_cast<std::uint32_t>(pcm.sampleRate));
    // Bytes per second, at two bytes a sample: 176400 for 44100 Hz stereo. The next field is the
    // size of one frame, 4 bytes in that case.
    put32(out, static_cast<std::uint32_t>(pcm.sampleRate * pcm.channels * 2));
    put16(out, static_cast<std::uint16_t>(pcm.channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float s : pcm.samples) {
        // Clamping comes first because a value beyond the range would wrap to the opposite sign in
        // the 16-bit cast and be heard as a loud crack.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    return out;
}

// Returns the whole Ogg stream in memory, or an empty string with the error set when the encoder
// does not accept the rate, channels and quality.
std::string encodeOgg(const Pcm& pcm, float quality, std::string& error) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.sampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refused the format";
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "soundgen");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5A0E);  // a fixed serial: the same input gives the same file

    std::string out;
    // Moves finished pages into the output. Without flush only pages that have filled up come out;
    // with it, a partly filled page is forced out too. The page points into the stream's own
    // memory, so it is copied at once.
    auto drainPages = [&](bool flush) {
        ogg_page page;
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing here makes the audio begin on a fresh page, as the Vorbis mapping for Ogg demands.
    drainPages(true);

    const std::size_t frames = pcm.frames();
    constexpr std::size_t kChunk = 1024;
    for (std::size_t done = 0;; done += kChunk) {
        // Runs one extra round with a count of 0 after the last samples: 2500 frames go in as
        // 1024, 1024, 452 and 0. That round must still pass through the packet loop below, which
        // collects what the encoder held back.
        const std::size_t count = done < frames ? std::min(kChunk, frames - done) : 0;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i) {
                for (int c = 0; c < pcm.channels; ++c) {
                    // The encoder wants one array per channel, so the interleaved samples are
                    // separated here.
                    buffer[c][i] = pcm.samples[(done + i) * static_cast<std::size_t>(pcm.channels) + c];
                }
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));  // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                drainPages(false);
            }
        }
        if (count == 0) {
            break;
        }
    }
    drainPages(true);
    ogg_stream_clear(&stream);
    // The block and the analysis state go before the info they were set up from, which is cleared
    // last.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Unlike synthesize, this neither fades nor levels, so the tone keeps exactly the amplitude asked
// for.
Pcm sineTone(double frequency, double seconds, float amplitude, int sampleRate) {
    Pcm pcm;
    pcm.sampleRate = sampleRate;
    pcm.channels = 1;
    pcm.samples.resize(static_cast<std::size_t>(std::llround(seconds * sampleRate)));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = amplitude * static_cast<float>(std::sin(kTwoPi * frequency * static_cast<double>(i) / sampleRate));
    }
    return pcm;
}

Pcm synthesize(const SoundSpec& spec) {
    Pcm pcm;
    bool loops = false;
    switch (spec.recipe) {
    case Recipe::Click: pcm = click(spec); break;
    case Recipe::Chime: pcm = chime(spec); break;
    case Recipe::Sweep: pcm = sweep(spec); break;
    case Recipe::Noise: pcm = noiseBurst(spec); break;
    case Recipe::Hum: pcm = hum(spec); loops = true; break;
    case Recipe::Ambience: pcm = ambience(spec); loops = true; break;
    case Recipe::Music: pcm = music(spec); loops = true; break;
    }
    // Loops skip the fades, which would put a dip in the sound at every repeat.
    if (!loops) {
        softEdges(pcm);
    }
    // Comes after the fades, since they may lower the loudest sample. The peak of 0.7 leaves
    // headroom below full scale.
    normalise(pcm, 0.7f);
    return pcm;
}

std::string encodeSound(const SoundSpec& spec, std::string& error) {
    const Pcm pcm = synthesize(spec);
    // The match is case-sensitive, and any other ending gives a WAV.
    const bool ogg = spec.path.size() > 4 && spec.path.compare(spec.path.size() - 4, 4, ".ogg") == 0;
    return ogg ? encodeOgg(pcm, 0.2f, error) : encodeWav(pcm);
}

// Stops at the first sound that fails and names it in the error; files replaced before that stay
// in place.
bool writeSampleSounds(const std::filesystem::path& root, std::string& error) {
    for (const SoundSpec& spec : sampleSounds()) {
        const std::string bytes = encodeSound(spec, error);
        // Only the Ogg path can come back empty, as a WAV has at least its 44 header bytes.
        if (bytes.empty()) {
            error = spec.path + ": " + error;
            return false;
        }
        const std::filesystem::path target = root / spec.path;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        // A unique temporary beside the target, then one rename.
        const std::filesystem::path temporary = target.string() + ".tmp" + std::to_string(::getpid());
        {
            // The enclosing block closes the stream before the rename, so that buffered bytes
            // reach the temporary before it takes the target's name.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                error = "cannot write " + temporary.string();
                return false;
            }
        }
        // Both names are in one directory, so the rename swaps the file in one step and a reader
        // finds either the old sound or the new one.
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            error = "cannot replace " + target.string();
            return false;
        }
    }
    return true;
}

} // namespace soundgen
