/*
 * Plays the game's sounds through a real mixer without a sound device and judges them by what
 * comes out. Time passes only when a test calls mix(), which renders a number of frames and then
 * runs the sounds' own update, so each test starts something, mixes past the moment of interest
 * and looks at levels, instance counts or playback states. The fixture installs its own resource
 * manager, bus and services table before it builds the sounds, and takes them down in the opposite
 * direction. A derived fixture swaps the file system to feed in damaged data.
 */
#include "game/app/GameSounds.h"

#include "engine/controller/EngineController.h"
#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"

#include "fmod/Studio.h"
#include "tb/TBButton.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zorva {
namespace {

// Frames to a second of mixing: kRate / 4 is 250 ms, and the plain 4800 and 480 used below are 100
// ms and 10 ms.
constexpr int kRate = 48000;

// Loudness of each channel; inside rms() the fields first gather the sums of squares.
struct Levels {
    double left = 0.0;
    double right = 0.0;
};

// Root mean square of interleaved samples, left before right. The four samples 1, 0, 1, 0 are two
// frames: left is sqrt(2 / 2) = 1, right is 0. It needs at least one frame, as an empty buffer
// divides zero by zero and gives NaN.
Levels rms(const std::vector<float>& stereo) {
    Levels levels;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        levels.left += static_cast<double>(stereo[i * 2]) * stereo[i * 2];
        levels.right += static_cast<double>(stereo[i * 2 + 1]) * stereo[i * 2 + 1];
    }
    levels.left = std::sqrt(levels.left / static_cast<double>(frames));
    levels.right = std::sqrt(levels.right / static_cast<double>(frames));
    return levels;
}

// The game's sounds over the sample banks of the source tree, on the null
// output that mixes when the test asks, with a bus and services of its own.
class GameSoundsTest : public ::testing::Test {
protected:
    // The order matters: the output type is a process-wide default that must be changed before
    // GameSounds creates its system, and the files must be reachable by then too, since the tests
    // find the start banks loaded without asking for them.
    void SetUp() override {
        savedOutput = FMOD::System::getDefaultOutput();
        FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
        resources.setFileSystem(makeFileSystem());
        grelt::ResourceManager::install(&resources);
        installed.eventBus = &bus;
        sounds = std::make_unique<GameSounds>();
        installed.sounds = sounds.get();
        ASSERT_NE(sounds->getStudioSystem(), nullptr);
        sounds->getStudioSystem()->getCoreSystem(&core);
    }

    // The sounds go first, while the resource manager and the bus they use are still there. The
    // table's pointer is then cleared so that it does not dangle, and the saved output type is put
    // back for other tests in the process.
    void TearDown() override {
        sounds.reset();
        installed.sounds = nullptr;
        grelt::ResourceManager::install(nullptr);
        FMOD::System::setDefaultOutput(savedOutput);
    }

    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual std::unique_ptr<grelt::ResourceFileSystem> makeFileSystem() {
        return std::make_unique<grelt::DefaultFileSystem>();
    }

    // Mixes, then runs the frame update the way the game does.
    std::vector<float> mix(int frames) {
        // Two floats to a frame, left and right: 480 frames need 960.
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_EQ(core->mixOutput(out.data(), frames), FMOD_OK);
        // Comes after the mix, so that events which ended within these frames have been through an
        // update before a test counts them.
        sounds->update(grelt::svc().world());
        return out;
    }

    // Gives -1 when the event is unknown, so an expected 0 also proves that the event's bank is
    // loaded and that only its instances are gone.
    int instances(const std::string& path) {
        FMOD::Studio::EventDescription* description = GameSounds::getEventDescription(path);
        int count = -1;
        if (description != nullptr) {
            description->getInstanceCount(&count);
        }
        return count;
    }

    // Starts from a state that none of the tests expect, so a failed query cannot pass for the
    // right answer.
    FMOD_STUDIO_PLAYBACK_STATE state(FMOD::Studio::EventInstance* instance) {
        FMOD_STUDIO_PLAYBACK_STATE s = FMOD_STUDIO_PLAYBACK_STARTING;
        EXPECT_EQ(instance->getPlaybackState(&s), FMOD_OK);
        return s;
    }

    // Gives -1 for a bus that is not found, which lies outside the clamped range of 0 to 1 and so
    // matches no expectation.
    float busVolume(const char* path) {
        FMOD::Studio::Bus* found = nullptr;
        float volume = -1.0f;
        if (sounds->getStudioSystem()->getBus(path, &found) == FMOD_OK) {
            found->getVolume(&volume);
        }
        return volume;
    }

    FMOD_OUTPUTTYPE savedOutput = FMOD_OUTPUTTYPE_AUTODETECT;
    grelt::ResourceManager resources;
    EventBus bus;
    GameServices installed;
    // Must stand after the table it installs: members die in reverse order, so the scope lets go
    // of the table before the table and the bus are destroyed.
    ScopedGameServices scope{installed};
    std::unique_ptr<GameSounds> sounds;
    FMOD::System* core = nullptr;
};

TEST_F(GameSoundsTest, StartBanksLoadAndTheMusicPlays) {
    for (const char* bank : {"Master Bank.bank", "Master Bank.strings.bank", "CommonSounds.bank", "Music.bank"}) {
        EXPECT_TRUE(sounds->isBankLoaded(bank)) << bank;
    }
    // The hangar's music must play all the same: its event does not depend on the scene bank of
    // that name.
    EXPECT_FALSE(sounds->isBankLoaded("Hangar.bank"));
    sounds->playMusic("event:/Music/Hangar");
    EXPECT_EQ(sounds->getMusicPath(), "event:/Music/Hangar");
    const Levels levels = rms(mix(kRate / 2));
    EXPECT_GT(levels.left, 0.05);
    EXPECT_GT(levels.right, 0.05);
}

TEST_F(GameSoundsTest, SamePathKeepsTheTrackRunning) {
    sounds->playMusic("event:/Music/Hangar");
    FMOD::Studio::EventInstance* first = sounds->getMusicInstance();
    mix(kRate / 4);
    int before = 0;
    first->getTimelinePosition(&before);
    sounds->playMusic("event:/Music/Hangar");
    EXPECT_EQ(sounds->getMusicInstance(), first);
    EXPECT_EQ(instances("event:/Music/Hangar"), 1);
    // Ten more milliseconds are enough to tell: a restarted track would stand near 10 ms, well
    // below the 250 ms it had reached before.
    mix(480);
    int after = 0;
    first->getTimelinePosition(&after);
    EXPECT_GT(after, before) << "not restarted";
}

TEST_F(GameSoundsTest, SwitchingMusicFadesTheOldTrackOutAndFreesIt) {
    sounds->playMusic("event:/Music/Hangar");
    FMOD::Studio::EventInstance* hangar = sounds->getMusicInstance();
    mix(4800);
    // The two tracks overlap: the old one is still stopping, with its fade, while the new one
    // already has its instance.
    sounds->playMusic("event:/Music/electric_dream");
    EXPECT_EQ(state(hangar), FMOD_STUDIO_PLAYBACK_STOPPING);
    EXPECT_EQ(instances("event:/Music/electric_dream"), 1);
    mix(kRate * 2);  // longer than the fade-out
    // The handle outlives the instance, so from here on it is only asked whether it is still
    // valid.
    EXPECT_FALSE(hangar->isValid());
    EXPECT_EQ(instances("event:/Music/Hangar"), 0);
    EXPECT_EQ(state(sounds->getMusicInstance()), FMOD_STUDIO_PLAYBACK_PLAYING);

    sounds->playMusic("");
    // The current track is forgotten at once, though its instance still needs mixing before it has
    // faded and is freed.
    EXPECT_EQ(sounds->getMusicInstance(), nullptr);
    EXPECT_EQ(sounds->getMusicPath(), "");
    mix(kRate * 2);
    EXPECT_EQ(instances("event:/Music/electric_dream"), 0);
    EXPECT_EQ(rms(mix(480)).left, 0.0);
}

TEST_F(GameSoundsTest, UnknownMusicPlaysNothing) {
    sounds->playMusic("event:/Music/Hangar");
    sounds->playMusic("event:/Music/no_such_track");
    // A track that cannot be found still ends the one before it: no instance and no path remain,
    // and the old track fades out as in a normal switch.
    EXPECT_EQ(sounds->getMusicInstance(), nullptr);
    EXPECT_EQ(sounds->getMusicPath(), "");
    mix(kRate * 2);
    EXPECT_EQ(instances("event:/Music/Hangar"), 0);
}

TEST_F(GameSoundsTest, BusVolumesAreClamped) {
    struct Case {
        float given;
        float set;
    };
    // NaN needs its own case because every ordered comparison with it is false, so a plain clamp
    // would hand it on to the bus; it has to end up as 0.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-3.0f, 0.0f}, Case{0.4f, 0.4f}, Case{NAN, 0.0f}}) {
        sounds->setSfxVolume(c.given);
        sounds->setMusicVolume(c.given);
        EXPECT_EQ(busVolume("bus:/SFX"), c.set) << c.given;
        EXPECT_EQ(busVolume("bus:/Music"), c.set) << c.given;
    }
}

TEST_F(GameSoundsTest, SfxVolumeSilencesEffectsButNotTheMusic) {
    sounds->setSfxVolume(0.0f);
    // A silenced effect still starts and returns an instance; the silence comes from the bus
    // volume, not from refusing to play.
    ASSERT_NE(GameSounds::playSound("event:/CommonSounds/mission_start"), nullptr);
    EXPECT_EQ(rms(mix(4800)).left, 0.0);
    // Otherwise its tail would be heard once the effects are turned up again, and would spoil the
    // check that the music is silent.
    mix(kRate * 2);  // until it has ended
    sounds->setSfxVolume(1.0f);
    sounds->setMusicVolume(0.0f);
    sounds->playMusic("event:/Music/Hangar");
    EXPECT_EQ(rms(mix(4800)).left, 0.0);
    // The music is running at volume 0, so a level measured now can only come from the effect.
    ASSERT_NE(GameSounds::playSound("event:/CommonSounds/mission_start"), nullptr);
    EXPECT_GT(rms(mix(4800)).left, 0.01);
}

TEST_F(GameSoundsTest, SceneBanks) {
    struct Case {
        const char* scene;
        std::vector<std::string> banks;
    };
    const Case cases[] = {{"hangar", {"Hangar.bank"}},
                          {"level", {"Gameplay.bank"}},
                          {"debug_test_scene", {"Gameplay.bank"}},
                          {"galaxy_map", {"GalaxyMap.bank", "Hangar.bank"}},
                          {"mission_complete_scene", {"MissionComplete.bank"}},
                          {"main_menu", {}},
                          {"asset_loading_scene", {}}};
    // Every bank named in the cases has to be listed here too, because only these names are
    // checked, both for being loaded and for being absent.
    const std::vector<std::string> sceneBankNames = {"Hangar.bank", "Gameplay.bank", "GalaxyMap.bank",
                                                     "MissionComplete.bank"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        sounds->loadSceneBanks(grelt::Id(c.scene));
        for (const std::string& name : sceneBankNames) {
            const bool wanted = std::find(c.banks.begin(), c.banks.end(), name) != c.banks.end();
            EXPECT_EQ(sounds->isBankLoaded(name), wanted) << name;
        }
        // Each scene is unloaded before the next case, so a bank left behind shows up under the
        // scene that left it. The start banks must survive this.
        sounds->unloadSceneBanks(grelt::Id(c.scene));
        for (const std::string& name : sceneBankNames) {
            EXPECT_FALSE(sounds->isBankLoaded(name)) << name;
        }
        EXPECT_TRUE(sounds->isBankLoaded("Music.bank"));
    }
}

TEST_F(GameSoundsTest, GalaxyMapToHangarReloadsTheHangarBank) {
    sounds->loadSceneBanks(grelt::Id("galaxy_map"));
    EXPECT_NE(GameSounds::getEventDescription("event:/GalaxyMap/galaxy_map_2"), nullptr);
    // Hangar.bank belongs to both scenes: it goes with the map and has to be loaded afresh for the
    // hangar, while the map's own events stay gone.
    sounds->unloadSceneBanks(grelt::Id("galaxy_map"));
    sounds->loadSceneBanks(grelt::Id("hangar"));
    EXPECT_TRUE(sounds->isBankLoaded("Hangar.bank"));
    EXPECT_FALSE(sounds->isBankLoaded("GalaxyMap.bank"));
    EXPECT_NE(GameSounds::getEventDescription("event:/Hangar/equip"), nullptr);
    EXPECT_EQ(GameSounds::getEventDescription("event:/GalaxyMap/galaxy_map_2"), nullptr);
}

TEST_F(GameSoundsTest, OneShotIsReleasedWhenItEnds) {
    FMOD::Studio::EventInstance* click = GameSounds::playSound("event:/CommonSounds/click_2");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(instances("event:/CommonSounds/click_2"), 1);
    const Levels levels = rms(mix(kRate / 20));
    EXPECT_GT(levels.left, 0.01);
    EXPECT_NEAR(levels.left, levels.right, 1e-6) << "a 2D sound sits in the middle";
    // Makes 150 ms with the mix above, longer than the click lasts. The test never releases the
    // instance; it goes by itself at its end.
    mix(kRate / 10);
    EXPECT_EQ(instances("event:/CommonSounds/click_2"), 0);
    EXPECT_FALSE(click->isValid());
}

TEST_F(GameSoundsTest, ThreeDOneShotsAreMirroredInZAndPanned) {
    sounds->loadSceneBanks(grelt::Id("level"));
    FMOD::Studio::EventInstance* boom = GameSounds::playSound3D("event:/Gameplay/explosions/1", {1.0f, 2.0f, 3.0f});
    ASSERT_NE(boom, nullptr);
    FMOD_3D_ATTRIBUTES placed;
    ASSERT_EQ(boom->get3DAttributes(&placed), FMOD_OK);
    EXPECT_EQ(placed.position.x, 1.0f);
    EXPECT_EQ(placed.position.y, 2.0f);
    // The engine looks along -z and the audio side along +z, so only z changes sign: 3 becomes -3
    // while x and y stay.
    EXPECT_EQ(placed.position.z, -3.0f);
    EXPECT_EQ(placed.forward.z, 1.0f);
    EXPECT_EQ(placed.up.y, 1.0f);
    // Cut off without a fade, so that it adds nothing to the channel levels measured next.
    boom->stop(FMOD_STUDIO_STOP_IMMEDIATE);

    // The default listener faces +z in the kit, -z in the engine: +x is its right.
    GameSounds::playSound3D("event:/Gameplay/explosions/2", {20.0f, 0.0f, 0.0f});
    const Levels right = rms(mix(kRate / 4));
    EXPECT_GT(right.right, 10.0 * right.left);

    FMOD::Studio::EventDescription* description = GameSounds::getEventDescription("event:/Gameplay/explosions/3");
    ASSERT_NE(description, nullptr);
    // This call returns a result code and no instance, so the test can follow the sound only
    // through the event's instance count.
    EXPECT_EQ(GameSounds::playDescription3D(description, {-20.0f, 0.0f, 0.0f}), FMOD_OK);
    // Three seconds let this sound and the earlier one on the right die away, so the level
    // measured after the second play comes from the left alone. Playing again also shows that a
    // description can be reused.
    mix(kRate * 3);
    EXPECT_EQ(GameSounds::playDescription3D(description, {-20.0f, 0.0f, 0.0f}), FMOD_OK);
    const Levels left = rms(mix(kRate / 4));
    EXPECT_GT(left.left, 10.0 * left.right);
    mix(kRate * 3);
    EXPECT_EQ(instances("event:/Gameplay/explosions/3"), 0);
}

TEST_F(GameSoundsTest, CreatedInstanceBelongsToTheCaller) {
    FMOD::Studio::EventInstance* engine = GameSounds::createEventInstance("event:/Music/Mining");
    ASSERT_NE(engine, nullptr);
    // Unlike playSound(), creating does not start the event: the caller starts it, stops it and
    // releases it, and it can be placed before it is heard.
    EXPECT_EQ(state(engine), FMOD_STUDIO_PLAYBACK_STOPPED);
    GameSounds::setEventPosition(engine, {0.0f, 0.0f, 5.0f});
    FMOD_3D_ATTRIBUTES placed;
    engine->get3DAttributes(&placed);
    EXPECT_EQ(placed.position.z, -5.0f);
    GameSounds::setEventPosition(nullptr, {1.0f, 1.0f, 1.0f});  // no instance: nothing
    engine->start();
    mix(kRate * 12);  // longer than the loop: it keeps playing
    EXPECT_EQ(state(engine), FMOD_STUDIO_PLAYBACK_PLAYING);
    engine->stop(FMOD_STUDIO_STOP_IMMEDIATE);
    engine->release();
    // One short mix with its update lets the stop and the release go through before the instances
    // are counted.
    mix(480);
    EXPECT_EQ(instances("event:/Music/Mining"), 0);
}

TEST_F(GameSoundsTest, UnknownEventsGiveNothing) {
    EXPECT_EQ(GameSounds::playSound("event:/CommonSounds/no_such"), nullptr);
    EXPECT_EQ(GameSounds::startEvent("event:/CommonSounds/no_such"), nullptr);
    EXPECT_EQ(GameSounds::playSound3D("event:/no/such", {1, 2, 3}), nullptr);
    EXPECT_EQ(GameSounds::getEventDescription("event:/no/such"), nullptr);
    EXPECT_EQ(GameSounds::createEventInstance("event:/no/such"), nullptr);
    // Having no instance to return, this one reports a missing description through its result
    // code, where the calls above return null.
    EXPECT_NE(GameSounds::playDescription3D(nullptr, {1, 2, 3}), FMOD_OK);
    // Gameplay sounds exist only while their scene's bank is loaded.
    EXPECT_EQ(GameSounds::playSound("event:/Gameplay/warp_1"), nullptr);
    EXPECT_EQ(sounds->loadBank("No Such.bank"), nullptr);
}

TEST_F(GameSoundsTest, ClicksOnButtonsAndCheckBoxesPlayTheClick) {
    struct Case {
        const char* name;
        std::unique_ptr<tb::TBWidget> widget;
        const char* data;  // null: no data
        tb::EVENT_TYPE type;
        bool clicks;
    };
    std::vector<Case> cases;
    cases.push_back({"button", std::make_unique<tb::TBButton>(), nullptr, tb::EVENT_TYPE_CLICK, true});
    cases.push_back({"check_box", std::make_unique<tb::TBCheckBox>(), nullptr, tb::EVENT_TYPE_CLICK, true});
    // Data made of the word "sound" and an event path marks a button with a sound of its own, so
    // the common click must stay out.
    cases.push_back({"own_sound", std::make_unique<tb::TBButton>(), "sound event:/Hangar/equip", tb::EVENT_TYPE_CLICK, false});
    // Begins with the same letters but is another word, so a bare prefix test would wrongly
    // silence this button.
    cases.push_back({"soundtrack_is_no_sound", std::make_unique<tb::TBButton>(), "soundtrack", tb::EVENT_TYPE_CLICK, true});
    cases.push_back({"other_data", std::make_unique<tb::TBButton>(), "close", tb::EVENT_TYPE_CLICK, true});
    cases.push_back({"plain_widget", std::make_unique<tb::TBWidget>(), nullptr, tb::EVENT_TYPE_CLICK, false});
    cases.push_back({"pointer_down", std::make_unique<tb::TBButton>(), nullptr, tb::EVENT_TYPE_POINTER_DOWN, false});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data != nullptr) {
            c.widget->data.SetString(c.data);
        }
        tb::TBWidgetEvent event(c.type);
        EXPECT_FALSE(sounds->OnWidgetInvokeEvent(c.widget.get(), event)) << "never consumes";
        c.widget->InvokeEvent(event);  // through the toolkit's global listeners
        EXPECT_EQ(instances("event:/CommonSounds/click_2"), c.clicks ? 1 : 0);
        // Lets the click run out, so that the next case starts counting from zero.
        mix(kRate / 5);
        EXPECT_EQ(instances("event:/CommonSounds/click_2"), 0);
    }
}

TEST_F(GameSoundsTest, ClosingWindowPlaysThePopupSound) {
    bus.publish(events::UiDefaultWindowDied{});
    EXPECT_EQ(instances("event:/CommonSounds/popup_closed"), 1);
    EXPECT_GT(rms(mix(4800)).left, 0.01);
    // The bus outlives the sounds here, so their subscription has to end with them; otherwise the
    // next publish would call into a destroyed object. TearDown resets the pointer again, which
    // does nothing when it is already null.
    sounds.reset();
    installed.sounds = nullptr;
    bus.publish(events::UiDefaultWindowDied{});  // nobody listens any more
}

TEST_F(GameSoundsTest, SuspendedMixerHoldsTheMusic) {
    sounds->playMusic("event:/Music/Hangar");
    mix(kRate / 10);
    int before = 0;
    sounds->getMusicInstance()->getTimelinePosition(&before);
    sounds->suspendMixer();
    EXPECT_EQ(rms(mix(kRate / 10)).left, 0.0);
    int during = 0;
    sounds->getMusicInstance()->getTimelinePosition(&during);
    // Equal to the millisecond although a tenth of a second was mixed in between: suspending stops
    // the track's clock as well as its output, and the music goes on from there.
    EXPECT_EQ(during, before);
    sounds->resumeMixer();
    EXPECT_GT(rms(mix(kRate / 10)).left, 0.01);
}

TEST_F(GameSoundsTest, UpdateFollowsTheWorldCameraOnlyWhenThereIsOne) {
    FMOD_3D_ATTRIBUTES marker;
    // An easily recognised place, so any write to the listener by update() shows.
    marker.position = {7.0f, 7.0f, 7.0f};
    sounds->getStudioSystem()->setListenerAttributes(0, &marker);
    FMOD::Studio::EventInstance* click = GameSounds::playSound("event:/CommonSounds/click_2");
    mix(kRate / 5);
    FMOD_3D_ATTRIBUTES listener;
    sounds->getStudioSystem()->getListenerAttributes(0, &listener);
    EXPECT_EQ(listener.position.x, 7.0f) << "no world: the listener stays";
    EXPECT_FALSE(click->isValid()) << "but the audio system was updated";

    // The second case is a world that has no camera yet, which must leave the listener alone just
    // like having no world.
    grelt::svc().createWorld();
    sounds->update(grelt::svc().world());
    sounds->getStudioSystem()->getListenerAttributes(0, &listener);
    EXPECT_EQ(listener.position.x, 7.0f);

    auto camera = std::make_shared<grelt::Camera>(glm::vec3(1.0f, 2.0f, 3.0f), 60.0f, 0.1f, 1000.0f);
    // Turned away from the default view, so a listener that took only the position would not match
    // the directions below.
    camera->setOrientation(glm::vec3(0.0f, 90.0f, 0.0f));
    grelt::svc().world()->setCamera(camera);
    sounds->update(grelt::svc().world());
    sounds->getStudioSystem()->getListenerAttributes(0, &listener);
    EXPECT_EQ(listener.position.x, 1.0f);
    EXPECT_EQ(listener.position.y, 2.0f);
    EXPECT_EQ(listener.position.z, -3.0f);
    const glm::vec3 dir = camera->getDir();
    const glm::vec3 up = camera->getUp();
    EXPECT_FLOAT_EQ(listener.forward.x, dir.x);
    // Directions are mirrored like positions: the z of forward and of up changes sign, the rest is
    // copied.
    EXPECT_FLOAT_EQ(listener.forward.z, -dir.z);
    EXPECT_FLOAT_EQ(listener.up.y, up.y);
    EXPECT_FLOAT_EQ(listener.up.z, -up.z);
    EXPECT_EQ(listener.velocity.x, 0.0f);
    // The world is held by the engine's services and not by the fixture, so it would stay for
    // later tests. The checks above do not return early, so this line is reached.
    grelt::svc().destroyWorld();
}

// The sounds when the data tree lets them down.
class GameSoundsBadDataTest : public GameSoundsTest {
protected:
    // Each file fails in its own way: the strings bank is absent, CommonSounds.bank breaks off in
    // the middle of its JSON, and Music.bank is sound itself but names one truncated and one
    // missing audio file.
    std::unique_ptr<grelt::ResourceFileSystem> makeFileSystem() override {
        auto files = std::make_unique<grelt::MemoryFileSystem>();
        files->write("data/audio/Mobile/Master Bank.bank", R"({"buses": [{"path": "bus:/Music"}, {"path": "bus:/SFX"}]})");
        files->write("data/audio/Mobile/CommonSounds.bank", "{\"events\": [ {\"path\": ");
        files->write("data/audio/Mobile/Music.bank", R"({"events": [
            {"path": "event:/Music/Hangar", "sound": "data/audio/music/cut.wav", "loop": true, "bus": "bus:/Music"},
            {"path": "event:/Music/Lost", "sound": "data/audio/music/missing.ogg", "loop": true, "bus": "bus:/Music"}]})");
        // The length is given because the text holds zero bytes, which would end it early: 4 for
        // RIFF, 4 for the size and 8 for the two tags make 16, and the file stops before any
        // format data.
        files->write("data/audio/music/cut.wav", std::string("RIFF\x24\x10\0\0WAVEfmt ", 16));
        return files;
    }
};

TEST_F(GameSoundsBadDataTest, BrokenBanksAndSoundsLeaveSilenceNotACrash) {
    EXPECT_TRUE(sounds->isBankLoaded("Master Bank.bank"));
    EXPECT_FALSE(sounds->isBankLoaded("Master Bank.strings.bank")) << "missing";
    EXPECT_FALSE(sounds->isBankLoaded("CommonSounds.bank")) << "not JSON";
    EXPECT_TRUE(sounds->isBankLoaded("Music.bank"));
    EXPECT_EQ(GameSounds::playSound("event:/CommonSounds/click_2"), nullptr);
    tb::TBButton button;
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    // With no click event loaded, the handler has nothing to play; getting past this line is the
    // whole check.
    button.InvokeEvent(click);
    for (const char* track : {"event:/Music/Hangar", "event:/Music/Lost"}) {
        sounds->playMusic(track);
        EXPECT_EQ(rms(mix(4800)).left, 0.0) << track;
        // Differs from an unknown track: the event exists, so there is an instance to ask, but
        // without readable audio it is stopped and not playing.
        EXPECT_EQ(state(sounds->getMusicInstance()), FMOD_STUDIO_PLAYBACK_STOPPED) << track;
    }
    sounds->playMusic("");
    mix(480);
    // Instances that never sounded must be freed like any others once the music is switched off.
    EXPECT_EQ(instances("event:/Music/Hangar"), 0);
    EXPECT_EQ(instances("event:/Music/Lost"), 0);
}

} // namespace
} // namespace zorva
