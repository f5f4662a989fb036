// Instance lifecycle: start, pause, stop with and without fade-out, release
// and the handles of freed instances.
#include "tests/kits/fmod/AudioFixture.h"
#include "tools/soundgen/SoundGenerator.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using fmodtest::AudioSystem;
using fmodtest::memoryFiles;
using fmodtest::rms;

using fmodtest::kRate;

// Gives each test a new audio system with three events on one half-second tone: a one-shot, a loop
// that fades out over 100 ms and a loop without a fade. Time moves only as the test mixes frames,
// so the tests count in frames instead of waiting: 480 frames are 10 ms.
class EventInstanceTest : public ::testing::Test {
protected:
    // The files go into the in-memory store before the load, since the bank names its sound by
    // path. The assertions stop a test early if a handle it needs was not found.
    void SetUp() override {
        ASSERT_EQ(audio.initialized, FMOD_OK);
        memoryFiles()["tone.wav"] = soundgen::encodeWav(soundgen::sineTone(440.0, 0.5, 1.0f, kRate));
        memoryFiles()["test.bank"] = R"({"events": [
            {"path": "event:/shot", "sound": "tone.wav"},
            {"path": "event:/loop", "sound": "tone.wav", "loop": true, "fade_out_ms": 100},
            {"path": "event:/hard_loop", "sound": "tone.wav", "loop": true}]})";
        ASSERT_NE(audio.load("test.bank"), nullptr);
        ASSERT_EQ(audio.studio->getEvent("event:/shot", &shot), FMOD_OK);
        ASSERT_EQ(audio.studio->getEvent("event:/loop", &loop), FMOD_OK);
    }

    // Fails the test if the handle is refused, so use it only on instances that should still be
    // valid.
    FMOD_STUDIO_PLAYBACK_STATE state(FMOD::Studio::EventInstance* instance) {
        FMOD_STUDIO_PLAYBACK_STATE s = FMOD_STUDIO_PLAYBACK_STARTING;
        EXPECT_EQ(instance->getPlaybackState(&s), FMOD_OK);
        return s;
    }

    // Starts at -1 so that a call that writes nothing can't pass for a count of zero.
    int count(FMOD::Studio::EventDescription* description) {
        int n = -1;
        description->getInstanceCount(&n);
        return n;
    }

    int position(FMOD::Studio::EventInstance* instance) {
        int ms = -1;
        instance->getTimelinePosition(&ms);
        return ms;
    }

    AudioSystem audio;
    FMOD::Studio::EventDescription* shot = nullptr;
    FMOD::Studio::EventDescription* loop = nullptr;
};

// The release comes while the sound plays, so it must wait for the end. The tone lasts kRate / 2
// frames: after the first quarter second the instance still counts.
TEST_F(EventInstanceTest, ReleasedOneShotIsFreedAfterItEnds) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/shot");
    ASSERT_EQ(instance->start(), FMOD_OK);
    ASSERT_EQ(instance->release(), FMOD_OK);
    EXPECT_EQ(count(shot), 1);
    audio.mix(kRate / 4);
    EXPECT_EQ(count(shot), 1) << "still playing";
    EXPECT_TRUE(instance->isValid());
    // The remaining quarter second plus one block of 480 frames, to get past the end of the tone
    // and not just up to it.
    audio.mix(kRate / 4 + 480);
    EXPECT_EQ(count(shot), 0);
    EXPECT_FALSE(instance->isValid());
    // The pointer is used on purpose after the instance was freed: it serves as a handle, and
    // calls through it must answer with an error.
    EXPECT_EQ(instance->start(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(instance->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(EventInstanceTest, OneShotNotReleasedStopsButStays) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/shot");
    instance->start();
    // Twice the length of the tone, so it has surely ended. Without a release the stopped instance
    // stays in the count.
    audio.mix(kRate);
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_STOPPED);
    EXPECT_EQ(count(shot), 1);
    // It can play again, and is freed by the update after its release.
    instance->start();
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_PLAYING);
    instance->stop(FMOD_STUDIO_STOP_IMMEDIATE);
    instance->release();
    // No frames are mixed here: the update alone must free an instance that is both stopped and
    // released.
    audio.studio->update();
    EXPECT_EQ(count(shot), 0);
}

TEST_F(EventInstanceTest, ReleasedLoopPlaysUntilStopped) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    instance->start();
    instance->release();
    audio.mix(kRate * 2);  // four times its length
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_PLAYING);
    // A full-scale sine has an RMS of about 0.707. Ten milliseconds hold 4.4 cycles of 440 Hz, so
    // the figure wobbles and the bound is kept loose.
    EXPECT_GT(rms(audio.mix(480)).left, 0.5);
    instance->stop(FMOD_STUDIO_STOP_IMMEDIATE);
    audio.studio->update();
    EXPECT_EQ(count(loop), 0);
}

TEST_F(EventInstanceTest, FadeOutReachesSilenceWithinItsTime) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    instance->start();
    // Lets the loop reach its full level first, so that the fade starts from a voice that is
    // really sounding.
    audio.mix(4800);
    ASSERT_EQ(instance->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT), FMOD_OK);
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_STOPPING);
    // 100 ms = 4800 frames: the first half still sounds, fading.
    const auto first = rms(audio.mix(2400)).left;
    EXPECT_GT(first, 0.3);
    // 0.707 is the level with no fade at all. If the fade were linear, the first half would run
    // from gain 1 to 0.5 and give about 0.54, the second half from 0.5 to 0 and give about 0.20,
    // well under the 0.6 ratio below.
    EXPECT_LT(first, 0.707);
    const auto second = rms(audio.mix(2400)).left;
    EXPECT_LT(second, first * 0.6);
    EXPECT_GT(second, 0.0);
    // All 4800 frames of the fade have been mixed, so the output must now be exactly zero, not
    // just quiet.
    EXPECT_EQ(rms(audio.mix(480)).left, 0.0);
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_STOPPED);
}

TEST_F(EventInstanceTest, StopModes) {
    struct Case {
        const char* event;
        FMOD_STUDIO_STOP_MODE mode;
        FMOD_STUDIO_PLAYBACK_STATE right_after;
    };
    // Without a fade-out time an allowed fade is a cut.
    const Case cases[] = {{"event:/loop", FMOD_STUDIO_STOP_IMMEDIATE, FMOD_STUDIO_PLAYBACK_STOPPED},
                          {"event:/hard_loop", FMOD_STUDIO_STOP_ALLOWFADEOUT, FMOD_STUDIO_PLAYBACK_STOPPED},
                          {"event:/loop", FMOD_STUDIO_STOP_ALLOWFADEOUT, FMOD_STUDIO_PLAYBACK_STOPPING}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        FMOD::Studio::EventInstance* instance = audio.instance(c.event);
        instance->start();
        audio.mix(480);
        instance->stop(c.mode);
        EXPECT_EQ(state(instance), c.right_after);
        if (c.right_after == FMOD_STUDIO_PLAYBACK_STOPPED) {
            EXPECT_EQ(rms(audio.mix(480)).left, 0.0);
        }
        // Cuts the fade that the STOPPING case leaves running. With the release and the extra
        // block, no sound from one case can leak into the silence check of another, whatever their
        // order.
        instance->stop(FMOD_STUDIO_STOP_IMMEDIATE);
        instance->release();
        audio.mix(480);
    }
}

TEST_F(EventInstanceTest, PauseHoldsThePosition) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    instance->start();
    audio.mix(kRate / 10);
    const int before = position(instance);
    EXPECT_NEAR(before, 100, 1);
    instance->setPaused(true);
    EXPECT_EQ(rms(audio.mix(kRate / 10)).left, 0.0);
    // Compared exactly: a paused instance may not move by even a millisecond, though 100 ms of
    // output went by. It still reports PLAYING, since pausing is not a playback state of its own.
    EXPECT_EQ(position(instance), before);
    EXPECT_EQ(state(instance), FMOD_STUDIO_PLAYBACK_PLAYING);
    instance->setPaused(false);
    EXPECT_GT(rms(audio.mix(kRate / 10)).left, 0.5);
    // 100 ms before the pause and 100 ms after it. The paused stretch doesn't count, or this would
    // be 300.
    EXPECT_NEAR(position(instance), 200, 1);
}

TEST_F(EventInstanceTest, VolumeScalesAndRestartBeginsAgain) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    // Set before the start, so the very first block should already be at half level: 0.5 x 0.707 =
    // 0.354.
    instance->setVolume(0.5f);
    instance->start();
    EXPECT_NEAR(rms(audio.mix(kRate / 10)).left, 0.5 / std::sqrt(2.0), 0.005);
    // Infinite or NaN gains are refused and change nothing.
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(instance->setVolume(bad), FMOD_ERR_INVALID_PARAM);
    }
    float volume = 0.0f;
    instance->getVolume(&volume, nullptr);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_NEAR(rms(audio.mix(kRate / 10)).left, 0.5 / std::sqrt(2.0), 0.005);
    instance->setVolume(-1.0f);  // negative counts as silence
    audio.mix(480);              // the gain glides down over one block
    EXPECT_EQ(rms(audio.mix(480)).left, 0.0);
    instance->setVolume(1.0f);
    // Starting an instance that is already playing rewinds it. It stood at about 220 ms, and one
    // block of 480 frames after the restart it must be at 10.
    instance->start();
    audio.mix(480);
    EXPECT_EQ(position(instance), 10);
}

TEST_F(EventInstanceTest, SuspendedMixerHoldsEverything) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    instance->start();
    audio.mix(kRate / 10);
    const int before = position(instance);
    // Suspending stops the mixer as a whole, whereas setPaused holds one instance. Mixing may
    // still be called and gives silence, and the position must not move.
    ASSERT_EQ(audio.core->mixerSuspend(), FMOD_OK);
    EXPECT_EQ(rms(audio.mix(kRate / 10)).left, 0.0);
    EXPECT_EQ(position(instance), before);
    ASSERT_EQ(audio.core->mixerResume(), FMOD_OK);
    EXPECT_GT(rms(audio.mix(kRate / 10)).left, 0.5);
    EXPECT_GT(position(instance), before);
}

TEST_F(EventInstanceTest, UnloadingTheBankStopsAndInvalidatesItsInstances) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    instance->start();
    audio.mix(480);
    FMOD::Studio::Bank* bank = nullptr;
    // Loading the bank a second time is refused but still hands back the bank already loaded. The
    // test relies on this to get a handle it can unload.
    ASSERT_EQ(audio.studio->loadBankFile("test.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank),
              FMOD_ERR_EVENT_ALREADY_LOADED);
    ASSERT_EQ(bank->unload(), FMOD_OK);
    EXPECT_FALSE(instance->isValid());
    EXPECT_FALSE(loop->isValid());
    EXPECT_EQ(rms(audio.mix(480)).left, 0.0);
    FMOD::Studio::EventDescription* again = nullptr;
    // The event must be gone by its path too, not just through the old handles, and the output
    // pointer must be left null.
    EXPECT_EQ(audio.studio->getEvent("event:/loop", &again), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(again, nullptr);
}

TEST_F(EventInstanceTest, ReleasingTheSystemInvalidatesEveryHandle) {
    FMOD::Studio::EventInstance* instance = audio.instance("event:/loop");
    FMOD::Studio::Bus* master = nullptr;
    audio.studio->getBus("bus:/", &master);
    // The pointers are kept to be used after the release, when both must be refused as stale
    // handles.
    FMOD::System* core = audio.core;
    FMOD::Studio::System* studio = audio.studio;
    studio->release();
    EXPECT_FALSE(instance->isValid());
    EXPECT_FALSE(loop->isValid());
    EXPECT_FALSE(master->isValid());
    EXPECT_EQ(master->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(core->mixerSuspend(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(studio->update(), FMOD_ERR_INVALID_HANDLE);
    // The fixture releases again: a stale handle is refused, not freed twice.
    FMOD::Studio::System* fresh = nullptr;
    ASSERT_EQ(FMOD::Studio::System::create(&fresh), FMOD_OK);
    // If the new system got the old handle value, the stale pointer would be valid again, and a
    // late release through it would take down the wrong system.
    EXPECT_NE(fresh, studio);
    EXPECT_FALSE(studio->isValid());
    fresh->release();
}

} // namespace
