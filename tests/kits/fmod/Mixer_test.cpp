// Mixing through the public API on the on-demand null output: levels, bus
// volumes, resampling, 3D panning and distance attenuation.
#include "tests/kits/fmod/AudioFixture.h"
#include "kits/fmod/src/Mixer.h"
#include "tests/support/AllocationWatch.h"
#include "tools/soundgen/SoundGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using fmodtest::AudioSystem;
using fmodtest::memoryFiles;
using fmodtest::rms;

using fmodtest::kRate;

// Puts a full-scale sine into the in-memory files, replacing a file of the same name. The default
// two seconds outlast the stretches the level tests measure, so the end of the tone doesn't lower
// their RMS.
void addTone(const std::string& name, int sampleRate, double seconds = 2.0, double frequency = 440.0) {
    memoryFiles()[name] = soundgen::encodeWav(soundgen::sineTone(frequency, seconds, 1.0f, sampleRate));
}

struct RateCase {
    int sampleRate;
};

class ToneLevel : public ::testing::TestWithParam<RateCase> {};

// The event volume comes from the bank and the bus volume from the API, so the test covers both
// ways of setting a gain and their product.
TEST_P(ToneLevel, ToneAtHalfVolumeThroughBusAtHalfHasExpectedRms) {
    AudioSystem audio;
    ASSERT_EQ(audio.initialized, FMOD_OK);
    addTone("tone.wav", GetParam().sampleRate);
    memoryFiles()["test.bank"] = R"({"buses": [{"path": "bus:/Test"}],
        "events": [{"path": "event:/tone", "sound": "tone.wav", "volume": 0.5, "bus": "bus:/Test"}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    FMOD::Studio::Bus* bus = nullptr;
    ASSERT_EQ(audio.studio->getBus("bus:/Test", &bus), FMOD_OK);
    ASSERT_EQ(bus->setVolume(0.5f), FMOD_OK);
    FMOD::Studio::EventInstance* tone = audio.instance("event:/tone");
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->start(), FMOD_OK);

    // One second holds 440 whole cycles, so no partial cycle skews the RMS.
    const auto levels = rms(audio.mix(kRate));
    // A full-scale sine has an RMS of 1/sqrt(2); 0.5 x 0.5 scales it by a quarter.
    const double expected = 0.25 / std::sqrt(2.0);
    EXPECT_NEAR(levels.left, expected, expected * 0.01);
    EXPECT_NEAR(levels.right, expected, expected * 0.01);
}

// The first rate equals the output rate. The other two need resampling, which must keep the level
// within the same one percent.
INSTANTIATE_TEST_SUITE_P(SampleRates, ToneLevel,
                         ::testing::Values(RateCase{48000}, RateCase{44100}, RateCase{22050}));

TEST(Mixer, MasterAndChildBusVolumesMultiply) {
    AudioSystem audio;
    addTone("tone.wav", kRate);
    // The bank lists no buses. Naming one in an event is enough for getBus to find it afterwards.
    memoryFiles()["test.bank"] = R"({"events": [
        {"path": "event:/sfx", "sound": "tone.wav", "bus": "bus:/SFX"},
        {"path": "event:/music", "sound": "tone.wav", "bus": "bus:/Music"}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    FMOD::Studio::Bus* master = nullptr;
    FMOD::Studio::Bus* sfx = nullptr;
    ASSERT_EQ(audio.studio->getBus("bus:/", &master), FMOD_OK);
    ASSERT_EQ(audio.studio->getBus("bus:/SFX", &sfx), FMOD_OK);
    master->setVolume(0.5f);
    sfx->setVolume(0.0f);

    audio.instance("event:/sfx")->start();
    // Only the muted event plays here, so exact silence shows that its bus really scales by zero.
    EXPECT_EQ(rms(audio.mix(4800)).left, 0.0);
    audio.instance("event:/music")->start();
    // The muted event is still running. The level is the music alone, at its own bus gain of 1
    // times the master's 0.5: 0.354.
    EXPECT_NEAR(rms(audio.mix(kRate)).left, 0.5 / std::sqrt(2.0), 0.005);
}

// One source position around a listener at the origin. For the two hard sides the ratio merely
// picks the branch in the test: 1000 stands for right only and 0 for left only.
struct PanCase {
    const char* name;
    FMOD_VECTOR position;
    double rightOverLeft;  // expected ratio of the channel levels
};

class Panning : public ::testing::TestWithParam<PanCase> {};

// The sources lie 10 to 14.2 units away, well inside the minimum distance of 100, so distance
// takes nothing off and the levels show the panning alone.
TEST_P(Panning, SourceSideDecidesTheLouderChannel) {
    AudioSystem audio;
    addTone("tone.wav", kRate);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/beep", "sound": "tone.wav",
        "3d": {"min_distance": 100, "max_distance": 1000}}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    FMOD_3D_ATTRIBUTES listener;  // at the origin, facing +z, up +y
    ASSERT_EQ(audio.studio->setListenerAttributes(0, &listener), FMOD_OK);
    FMOD::Studio::EventInstance* beep = audio.instance("event:/beep");
    FMOD_3D_ATTRIBUTES source;
    source.position = GetParam().position;
    beep->set3DAttributes(&source);
    beep->start();

    const auto levels = rms(audio.mix(9600));
    // A hard-panned source leaves almost nothing in the far channel, and a ratio over a value near
    // zero means little. These cases check bounds on each channel; the others compare the ratio
    // itself.
    if (GetParam().rightOverLeft > 100.0) {
        EXPECT_GT(levels.right, 0.5);
        EXPECT_LT(levels.left, levels.right * 0.01);
    } else if (GetParam().rightOverLeft < 0.01) {
        EXPECT_GT(levels.left, 0.5);
        EXPECT_LT(levels.right, levels.left * 0.01);
    } else {
        EXPECT_NEAR(levels.right / levels.left, GetParam().rightOverLeft, 0.01);
    }
}

// The ratio is tan of the pan angle, (1 + pan) x 45 degrees. Straight ahead, pan is 0 and tan 45 =
// 1. For ahead_right the angle is 1.707 x 45 = 76.8 degrees, so right is about 4.27 times left.
INSTANTIATE_TEST_SUITE_P(
    Sides, Panning,
    ::testing::Values(PanCase{"right", {10, 0, 0}, 1000.0}, PanCase{"left", {-10, 0, 0}, 0.0},
                      PanCase{"ahead", {0, 0, 10}, 1.0}, PanCase{"behind", {0, 0, -10}, 1.0},
                      // 45 degrees to the right: pan 0.707, gains cos/sin of 0.854 x 90 degrees
                      PanCase{"ahead_right", {10, 0, 10}, std::tan((1.0 + std::sqrt(0.5)) * 0.25 * 3.14159265358979)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mixer, ListenerTurnedAroundSwapsTheSides) {
    AudioSystem audio;
    addTone("tone.wav", kRate);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/beep", "sound": "tone.wav", "3d": true}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    FMOD_3D_ATTRIBUTES listener;
    // Facing -z with up unchanged puts +x on the listener's left, so a source at x = 1 must come
    // out of the left channel.
    listener.forward = {0, 0, -1};
    audio.studio->setListenerAttributes(0, &listener);
    FMOD::Studio::EventInstance* beep = audio.instance("event:/beep");
    FMOD_3D_ATTRIBUTES source;
    source.position = {1, 0, 0};
    beep->set3DAttributes(&source);
    beep->start();
    const auto levels = rms(audio.mix(4800));
    // Written as a product so that a right channel of exactly zero needs no division.
    EXPECT_GT(levels.left, 100 * levels.right);
}

// One point on a rolloff curve. The gain is the distance factor alone; the test adds the sine's
// RMS and the centre panning itself.
struct DistanceCase {
    const char* name;
    const char* rolloff;
    float minDistance;
    float maxDistance;
    float distance;
    double gain;
};

class Attenuation : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(Attenuation, LevelFollowsTheRolloff) {
    const DistanceCase& c = GetParam();
    AudioSystem audio;
    addTone("tone.wav", kRate);
    // The text is built per case. The numbers come out as "2.000000", which is valid JSON.
    memoryFiles()["test.bank"] = std::string(R"({"events": [{"path": "event:/beep", "sound": "tone.wav", "3d": {"rolloff": ")") +
                                 c.rolloff + R"(", "min_distance": )" + std::to_string(c.minDistance) +
                                 R"(, "max_distance": )" + std::to_string(c.maxDistance) + "}}]}";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    // No listener is set, so the case also relies on the default one: at the origin, with +z
    // straight ahead.
    FMOD::Studio::EventInstance* beep = audio.instance("event:/beep");
    FMOD_3D_ATTRIBUTES source;
    source.position = {0, 0, c.distance};  // straight ahead: both channels at 1/sqrt(2)
    beep->set3DAttributes(&source);
    beep->start();
    const auto levels = rms(audio.mix(kRate));
    const double expected = c.gain * 0.5;  // sine RMS 1/sqrt(2) times the centre gain 1/sqrt(2)
    // The fixed part of the tolerance, 0.005, is what the silent case runs on, since one percent
    // of zero would allow no error at all.
    EXPECT_NEAR(levels.left, expected, 0.01 * 0.5 + expected * 0.01);
}

// Inverse is min / distance: 2 / 8 = 0.25. Nearer than the minimum it stays at 1, and past the
// maximum the distance is held there: 2 / 10 = 0.2 instead of 2 / 40. Linear is (max - distance) /
// (max - min): (12 - 7) / (12 - 2) = 0.5, and 0 past the maximum.
INSTANTIATE_TEST_SUITE_P(
    Rolloffs, Attenuation,
    ::testing::Values(DistanceCase{"inverse_inside_min", "inverse", 2, 100, 1, 1.0},
                      DistanceCase{"inverse_four_times_min", "inverse", 2, 100, 8, 0.25},
                      DistanceCase{"inverse_beyond_max_holds", "inverse", 2, 10, 40, 0.2},
                      DistanceCase{"linear_halfway", "linear", 2, 12, 7, 0.5},
                      DistanceCase{"linear_beyond_max_is_silent", "linear", 2, 12, 20, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames until the one-shot ends at the given pitch.
int playedFrames(float pitch, int sampleRate) {
    AudioSystem audio;
    addTone("tone.wav", sampleRate, 0.5);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/beep", "sound": "tone.wav"}]})";
    audio.load("test.bank");
    FMOD::Studio::EventInstance* beep = audio.instance("event:/beep");
    beep->setPitch(pitch);
    beep->start();
    // Stays -1 if nothing sounds, which makes the result 0.
    int last = -1;
    // At most 200 x 480 = 96000 frames, or two seconds. The slowest caller, pitch 0.5, needs one
    // second, so the limit just keeps a sound that never ends from hanging the test.
    for (int block = 0; block < 200; ++block) {
        const std::vector<float> out = audio.mix(480);
        for (int i = 0; i < 480; ++i) {
            // Looks for the last frame that isn't zero, not the first that is, because a sine
            // passes through zero along the way. The output is interleaved, so frame i has its
            // left sample at i * 2.
            if (out[static_cast<std::size_t>(i) * 2] != 0.0f) {
                last = block * 480 + i;
            }
        }
        FMOD_STUDIO_PLAYBACK_STATE state;
        beep->getPlaybackState(&state);
        // Checked after the block was scanned, so the last, partly filled block is still counted.
        if (state == FMOD_STUDIO_PLAYBACK_STOPPED) {
            break;
        }
    }
    return last + 1;
}

// Half a second is 24000 frames, so pitch 2 gives 12000 and pitch 0.5 gives 48000. The slack of
// two frames covers a sine that starts or ends on a zero sample, which the count can't see.
TEST(Mixer, PitchChangesTheLength) {
    const int normal = playedFrames(1.0f, kRate);
    EXPECT_NEAR(normal, kRate / 2, 2);
    EXPECT_NEAR(playedFrames(2.0f, kRate), normal / 2, 2);
    EXPECT_NEAR(playedFrames(0.5f, kRate), normal * 2, 2);
    // A 44.1 kHz file lasts as long at the 48 kHz output.
    EXPECT_NEAR(playedFrames(1.0f, 44100), kRate / 2, 2);
}

TEST(Mixer, PitchRaisesTheFrequency) {
    AudioSystem audio;
    addTone("tone.wav", kRate, 2.0, 100.0);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/beep", "sound": "tone.wav", "pitch": 2.0}]})";
    audio.load("test.bank");
    audio.instance("event:/beep")->start();
    const std::vector<float> out = audio.mix(kRate / 2);
    int crossings = 0;
    for (std::size_t i = 1; i < out.size() / 2; ++i) {
        // Adds 1 where the sign of the left channel differs between neighbouring frames. Zero
        // counts as positive, so touching it on the way up is one crossing, not two.
        crossings += (out[(i - 1) * 2] < 0.0f) != (out[i * 2] < 0.0f);
    }
    // 100 Hz at pitch 2 for half a second: 100 cycles, two crossings each.
    EXPECT_NEAR(crossings, 200, 2);
}

// The system is made with room for two channels and three loops are started. Loops don't end by
// themselves, so a stopped instance can only be the dropped one.
TEST(Mixer, VoicesBeyondTheChannelLimitAreDroppedAndTheirInstancesStop) {
    AudioSystem audio(2);
    addTone("tone.wav", kRate);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/beep", "sound": "tone.wav", "loop": true}]})";
    audio.load("test.bank");
    std::vector<FMOD::Studio::EventInstance*> beeps;
    for (int i = 0; i < 3; ++i) {
        beeps.push_back(audio.instance("event:/beep"));
        beeps.back()->start();
    }
    audio.mix(480);
    int channels = 0;
    audio.core->getChannelsPlaying(&channels);
    EXPECT_EQ(channels, 2);
    FMOD_STUDIO_PLAYBACK_STATE state;
    beeps[2]->getPlaybackState(&state);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STOPPED);
    beeps[0]->getPlaybackState(&state);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
}

// A block that runs out of memory as it takes in its commands is silence,
// and the next block takes them in: a voice stopped then still stops, and
// one started then still starts.
TEST(Mixer, WhatABlockOutOfMemoryCouldNotTakeInTheNextTakesIn) {
    if (!test::kAllocationsWatched) GTEST_SKIP() << "the sanitizer's run-time owns the allocation operators";
    FMOD::detail::Mixer mixer(kRate, 8);
    auto sample = std::make_shared<FMOD::detail::SampleData>();
    sample->sampleRate = kRate;
    sample->channels = 1;
    // A constant, not a sine: a voice that sounds leaves no zero samples of its own, so the
    // silence check below can't pass by chance.
    sample->samples.assign(kRate, 0.5f);
    FMOD::detail::VoiceSetup looping;
    looping.sample = sample;
    looping.loop = true;
    std::vector<float> block(256 * FMOD::detail::Mixer::kChannels);
    mixer.startVoice(1, looping, FMOD::detail::VoiceParams{});
    mixer.mix(block.data(), 256);
    ASSERT_EQ(mixer.playingVoices(), 1);
    // Settles the starting point: voice 1 is playing and has not been reported as ended, so a
    // later report of its end must come from the stop below.
    ASSERT_TRUE(mixer.collect().ended.empty());

    mixer.stopVoice(1, 0.0f);
    mixer.startVoice(2, looping, FMOD::detail::VoiceParams{});
    // Failing is switched on around the mix alone. The commands are queued before it, and the
    // checks after it may need memory themselves.
    test::AllocationWatch::failing = true;
    mixer.mix(block.data(), 256);
    test::AllocationWatch::failing = false;
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; })) << "silence";

    mixer.mix(block.data(), 256);
    const FMOD::detail::Mixer::Report report = mixer.collect();
    EXPECT_EQ(report.ended, std::vector<std::uint32_t>{1}) << "the stop was taken in";
    EXPECT_EQ(mixer.playingVoices(), 1) << "the start was taken in";
    ASSERT_EQ(report.positions.size(), 1u);
    // A count of one playing voice would also fit voice 1 still running. The id in the position
    // report shows that it is voice 2.
    EXPECT_EQ(report.positions.front().first, 2u);
}

} // namespace
