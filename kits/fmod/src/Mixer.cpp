/*
 * Mixes the playing voices into interleaved stereo blocks. Callers never touch a voice: they post
 * commands to a queue under one mutex, and mixBlock takes them in, in order, at the start of a
 * block. Voices, buses and the listener are used by the mixing side alone and need no lock. What
 * happened to the voices travels back in a Report under a second mutex, which collect empties.
 */
#include "Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace FMOD::detail {

namespace {

constexpr float kHalfPi = 1.57079632679f;

FMOD_VECTOR sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// With a minimum of 2 and a maximum of 10, a source at 6 gets 1 - 4/8 = 0.5 when linear and 2/6,
// about 0.33, when inverse. At 40 the linear gain is 0, while the inverse one stays at 2/10 = 0.2.
float attenuation(Rolloff rolloff, float distance, float minDistance, float maxDistance) {
    // The floor keeps the inverse formula from dividing by zero, and the next line keeps the range
    // from being reversed.
    minDistance = std::max(minDistance, 1e-4f);
    maxDistance = std::max(maxDistance, minDistance);
    if (distance <= minDistance) {
        return 1.0f;
    }
    if (rolloff == Rolloff::Linear) {
        if (distance >= maxDistance || maxDistance <= minDistance) {
            return 0.0f;
        }
        return 1.0f - (distance - minDistance) / (maxDistance - minDistance);
    }
    // Inverse distance, held at its value at the maximum distance beyond it.
    return minDistance / std::min(distance, maxDistance);
}

} // namespace

Mixer::Mixer(int sampleRate, int maxVoices) : m_sampleRate(sampleRate), m_maxVoices(maxVoices) {
    m_buses.push_back(Bus{});  // the master bus
}

void Mixer::post(Command command) {
    std::lock_guard lock(m_inMutex);
    m_pending.push_back(std::move(command));
}

void Mixer::startVoice(std::uint32_t id, VoiceSetup setup, const VoiceParams& params) {
    post(Start{id, std::move(setup), params});
}

void Mixer::updateVoice(std::uint32_t id, const VoiceParams& params) { post(Update{id, params}); }

void Mixer::stopVoice(std::uint32_t id, float fadeSeconds) { post(Stop{id, fadeSeconds}); }

void Mixer::setBus(int bus, int parent, float volume) { post(BusSetting{bus, parent, volume}); }

void Mixer::setListener(const FMOD_3D_ATTRIBUTES& listener) { post(listener); }

// Taking the report leaves an empty one behind, so an ended voice is handed over once.
Mixer::Report Mixer::collect() {
    std::lock_guard lock(m_outMutex);
    Report taken = std::move(m_report);
    m_report = Report{};
    return taken;
}

// Relaxed order is enough: the count is only a number to show, and no other data is read on the
// strength of it.
int Mixer::playingVoices() const { return m_playing.load(std::memory_order_relaxed); }

void Mixer::apply(Command& command) {
    if (auto* start = std::get_if<Start>(&command)) {
        const bool playable = start->setup.sample && start->setup.sample->frameCount() > 0 &&
                              start->setup.sample->sampleRate > 0;
        // Voices ended by an earlier command of this block are still in the list, so they are left
        // out of the count and their places can be taken at once.
        const auto live = std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return !v.ended; });
        if (!playable || live >= m_maxVoices) {
            // Nothing to hear: the voice ends at once, so its instance stops.
            m_endedScratch.push_back(start->id);
            return;
        }
        Voice voice;
        voice.id = start->id;
        voice.setup = std::move(start->setup);
        voice.params = start->params;
        try {
            m_voices.push_back(std::move(voice));
        } catch (const std::bad_alloc&) {
            // No room for the voice: it ends at once, as one not heard.
            m_endedScratch.push_back(start->id);
        }
    } else if (auto* update = std::get_if<Update>(&command)) {
        // An update for a voice that has already ended matches nothing and is dropped, which is
        // normal because callers learn of the end later.
        for (Voice& voice : m_voices) {
            if (voice.id == update->id && !voice.ended) {
                voice.params = update->params;
            }
        }
    } else if (auto* stop = std::get_if<Stop>(&command)) {
        for (Voice& voice : m_voices) {
            if (voice.id != stop->id || voice.ended) {
                continue;
            }
            // The voice is only marked here; the end of the block reports and erases it.
            if (stop->fadeSeconds <= 0.0f) {
                voice.ended = true;
            } else if (voice.fadeStep == 0.0f) {
                // The loss per output frame: half a second at 48000 Hz takes 1/24000 each frame. A
                // fade already running keeps its step, so a second stop cannot stretch it.
                voice.fadeStep = 1.0f / (stop->fadeSeconds * static_cast<float>(m_sampleRate));
            }
        }
    } else if (auto* bus = std::get_if<BusSetting>(&command)) {
        if (bus->bus >= 0) {
            // If this growth runs out of memory, the command has not been counted as applied and
            // is tried again in the next block.
            if (static_cast<std::size_t>(bus->bus) >= m_buses.size()) {
                m_buses.resize(static_cast<std::size_t>(bus->bus) + 1);
            }
            // A parent must be an earlier bus, so the chain always ends.
            m_buses[static_cast<std::size_t>(bus->bus)].parent = bus->parent < bus->bus ? bus->parent : -1;
            m_buses[static_cast<std::size_t>(bus->bus)].volume = bus->volume;
        }
    } else if (auto* listener = std::get_if<FMOD_3D_ATTRIBUTES>(&command)) {
        m_listener = *listener;
    }
}

// Multiplies the volumes up the chain: a bus at 0.8 under a master at 0.5 gives 0.4. An index with
// no bus ends the walk and adds no change.
float Mixer::busGain(int bus) const {
    float gain = 1.0f;
    while (bus >= 0 && static_cast<std::size_t>(bus) < m_buses.size()) {
        gain *= m_buses[static_cast<std::size_t>(bus)].volume;
        bus = m_buses[static_cast<std::size_t>(bus)].parent;
    }
    return gain;
}

// Works out where the gains should be by the end of the block; mixVoice does the gliding. Voices
// that are not 3D get the same gain on both sides.
void Mixer::targetGains(const Voice& voice, float& left, float& right) const {
    const float gain = voice.params.volume * busGain(voice.setup.bus);
    if (!voice.setup.is3D) {
        left = gain;
        right = gain;
        return;
    }
    const FMOD_VECTOR offset = sub(voice.params.position, m_listener.position);
    const float distance = std::sqrt(dot(offset, offset));
    const float level = gain * attenuation(voice.setup.rolloff, distance, voice.setup.minDistance,
                                           voice.setup.maxDistance);
    float pan = 0.0f;
    // Points to the listener's right: up (0,1,0) and forward (0,0,1) give (1,0,0). A source
    // straight along it has pan 1, which makes the left gain 0 and the right one the full level; a
    // source dead ahead gets about 0.707 of the level on each side.
    FMOD_VECTOR side = cross(m_listener.up, m_listener.forward);
    const float sideLength = std::sqrt(dot(side, side));
    // A source at the listener, or up and forward vectors that are parallel, give no direction;
    // the pan stays in the centre and nothing is divided by zero.
    if (distance > 1e-6f && sideLength > 1e-6f) {
        pan = std::clamp(dot(offset, side) / (distance * sideLength), -1.0f, 1.0f);
    }
    // Constant power: the sum of the squared gains does not depend on the pan.
    const float angle = (pan + 1.0f) * 0.5f * kHalfPi;
    left = level * std::cos(angle);
    right = level * std::sin(angle);
}

// Adds one voice to `out`, which must be cleared beforehand. Relies on frames being above 0, as
// the slopes divide by it, and on a sample with frames and a rate, which apply has checked.
void Mixer::mixVoice(Voice& voice, float* out, int frames) {
    const SampleData& sample = *voice.setup.sample;
    const std::size_t length = sample.frameCount();
    const int channels = sample.channels;
    const float* data = sample.samples.data();
    // Sample frames to advance per output frame: a 44100 Hz sample at pitch 1 in a 48000 Hz mix
    // moves by 0.91875. The fractional part is covered by interpolation below.
    const double step = static_cast<double>(std::max(voice.params.pitch, 0.0f)) * sample.sampleRate / m_sampleRate;

    float left = 0.0f;
    float right = 0.0f;
    targetGains(voice, left, right);
    // A new voice begins at its target, as there is no earlier gain to glide from.
    if (voice.fresh) {
        voice.gainLeft = left;
        voice.gainRight = right;
        voice.fresh = false;
    }
    // Gains glide to their new values over the block, so moving sources
    // and volume changes do not click.
    const float slopeLeft = (left - voice.gainLeft) / static_cast<float>(frames);
    const float slopeRight = (right - voice.gainRight) / static_cast<float>(frames);
    float gl = voice.gainLeft;
    float gr = voice.gainRight;
    double position = voice.position;
    float fade = voice.fadeGain;

    for (int i = 0; i < frames; ++i) {
        if (position >= static_cast<double>(length)) {
            if (!voice.setup.loop || step <= 0.0) {
                voice.ended = true;
                break;
            }
            // Keeps the overshoot so the loop stays in time: with 100 frames, position 100.5
            // becomes 0.5. The remainder also covers a step longer than the whole sample.
            position = std::fmod(position, static_cast<double>(length));
        }
        const std::size_t index = static_cast<std::size_t>(position);
        const float t = static_cast<float>(position - static_cast<double>(index));
        std::size_t next = index + 1;
        // The last frame of a loop blends into the first one, so the seam is smooth; a one-shot
        // holds its last frame and does not read past the end.
        if (next >= length) {
            next = voice.setup.loop ? 0 : index;
        }
        float a;
        float b;
        if (channels == 1) {
            const float s0 = data[index];
            a = s0 + (data[next] - s0) * t;
            b = a;
        } else {
            const float l0 = data[index * 2];
            const float r0 = data[index * 2 + 1];
            a = l0 + (data[next * 2] - l0) * t;
            b = r0 + (data[next * 2 + 1] - r0) * t;
            // A 3D source is a single point, so its two channels are averaged before the pan
            // spreads them.
            if (voice.setup.is3D) {
                a = b = 0.5f * (a + b);
            }
        }
        out[i * 2] += a * gl * fade;
        out[i * 2 + 1] += b * gr * fade;
        gl += slopeLeft;
        gr += slopeRight;
        position += step;
        if (voice.fadeStep > 0.0f) {
            fade -= voice.fadeStep;
            // With a step of 0.25 the fade runs 0.75, 0.5, 0.25 and ends at the fourth frame, even
            // if rounding leaves a little above 0 there.
            if (fade <= voice.fadeStep * 0.5f) {  // rounding must not leave one last step
                voice.ended = true;
                break;
            }
        }
    }
    // The targets are stored, not the summed gains, so rounding in the glide does not build up
    // from block to block.
    voice.gainLeft = left;
    voice.gainRight = right;
    voice.position = position;
    voice.fadeGain = fade;
}

void Mixer::mix(float* out, int frames) {
    try {
        mixBlock(out, frames);
    } catch (const std::bad_alloc&) {
        // Out of memory on the output's thread, which must not end for it:
        // this block is silence, and the next takes in what this one could
        // not before it mixes as usual.
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(std::max(frames, 0)) * kChannels);
    }
}

void Mixer::mixBlock(float* out, int frames) {
    {
        // Held just for the swap, so posting never waits for the mixing. The swap also hands the
        // emptied vector back, and its memory is used again.
        std::lock_guard lock(m_inMutex);
        // Commands a block cut short left are taken in first; the new ones
        // wait their turn.
        if (m_draining.empty()) m_draining.swap(m_pending);
    }
    // Room for every voice and every start to end in this block, so that no
    // stop or update needs memory; without it nothing is taken in yet.
    m_endedScratch.reserve(m_endedScratch.size() + m_draining.size() + m_voices.size());
    // The counter is a member so that it survives an exception: the next block resumes at the
    // command that failed and does not repeat the ones before it.
    for (; m_applied < m_draining.size(); ++m_applied) {
        apply(m_draining[m_applied]);
    }
    m_draining.clear();
    m_applied = 0;

    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    for (Voice& voice : m_voices) {
        // A paused voice is skipped entirely, so its position and any fade stand still, but it is
        // kept and its position still reported.
        if (!voice.ended && !voice.params.paused && frames > 0) {
            mixVoice(voice, out, frames);
        }
    }

    Report report;
    for (const Voice& voice : m_voices) {
        if (voice.ended) {
            m_endedScratch.push_back(voice.id);
        } else {
            report.positions.emplace_back(voice.id, voice.position);
        }
    }
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.ended; }),
                   m_voices.end());
    m_playing.store(static_cast<int>(m_voices.size()), std::memory_order_relaxed);

    std::lock_guard lock(m_outMutex);
    // Ends are appended and positions replaced: if several blocks pass before collect is called,
    // it gets every end but only the latest positions.
    m_report.ended.insert(m_report.ended.end(), m_endedScratch.begin(), m_endedScratch.end());
    m_report.positions = std::move(report.positions);
    m_endedScratch.clear();
}

} // namespace FMOD::detail
