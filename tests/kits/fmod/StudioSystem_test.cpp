// The Studio system: set-up, banks read through the file callbacks, events,
// buses and what bad input does.
#include "tests/kits/fmod/AudioFixture.h"
#include "tools/soundgen/SoundGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using fmodtest::AudioSystem;
using fmodtest::memoryFiles;
using fmodtest::rms;

// Follows one system through its life, since each result depends on the calls before it: a refused
// version, the output choice, one early load, the first initialize, then the calls that come too
// late.
TEST(StudioSystem, CreateChecksTheVersion) {
    FMOD::Studio::System* system = nullptr;
    EXPECT_EQ(FMOD::Studio::System::create(&system, 0x00020000), FMOD_ERR_HEADER_MISMATCH);
    EXPECT_EQ(system, nullptr);
    ASSERT_EQ(FMOD::Studio::System::create(&system, 0x00020213), FMOD_OK);
    FMOD::System* core = nullptr;
    ASSERT_EQ(system->getCoreSystem(&core), FMOD_OK);
    // The non-real-time output is chosen between create and initialize, the only stretch in which
    // this test sees setOutput succeed.
    EXPECT_EQ(core->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT), FMOD_OK);
    // Nothing loads before initialisation; the output is fixed after it.
    FMOD::Studio::Bank* bank = nullptr;
    EXPECT_EQ(system->loadBankFile("x.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_ERR_UNINITIALIZED);
    ASSERT_EQ(system->initialize(256, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    EXPECT_EQ(system->initialize(256, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(core->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_ERR_INITIALIZED);
    // Starts as a value that neither setOutput call passed, so the comparison below fails if
    // getOutput writes nothing. It also shows that the refused change left the first choice in
    // place.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    core->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND_NRT);
    EXPECT_EQ(system->release(), FMOD_OK);
}

// What the calls in `body` print on standard error.
std::string standardErrorOf(const std::function<void()>& body) {
    // Text already buffered must go to the real standard error before the descriptor is swapped,
    // or it would land in the capture.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    // The body has not run at this point. The caller sees this text in place of the expected
    // message, and its result variable still holds the starting value.
    if (capture == nullptr) return "(no capture file)";
    // The swap is made on descriptor 2 and not on the stream, so output that bypasses stdio is
    // caught too. The saved duplicate is the way back to the real standard error.
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    body();
    // Has to come before descriptor 2 is restored; anything still buffered would otherwise miss
    // the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    // Descriptor 2 and the capture shared one file offset while the body ran, so the position now
    // stands after the last byte written.
    std::rewind(capture);
    // The character is kept as an int so that a 0xFF byte is not mistaken for EOF.
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) text += static_cast<char>(c);
    // Closing a tmpfile also deletes it.
    std::fclose(capture);
    return text;
}

// Sets an environment variable for the length of a scope and puts the earlier state back at its
// end. The environment belongs to the whole process, so other tests would see a value left behind.
class ScopedEnvironment {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change to the environment.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        // A variable that was set to an empty string is set to empty again; one that did not exist
        // is removed.
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals passed in
    // this file do.
    const char* m_name;
    // Empty when the variable did not exist before.
    std::optional<std::string> m_old;
};

TEST(StudioSystem, WithoutASoundDeviceTheOutputIsSilentAndSaysSoInOneLine) {
    // ALSA asked for a card no machine has; where SDL has no ALSA, no audio
    // driver at all. Either way there is no device.
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "alsa");
    const ScopedEnvironment device("AUDIODEV", "hw:99");
    // The default output is static state shared by every system in the process, so it is saved
    // here and put back once initialize has read it.
    const FMOD_OUTPUTTYPE saved = FMOD::System::getDefaultOutput();
    FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_AUTODETECT);
    FMOD::Studio::System* system = nullptr;
    ASSERT_EQ(FMOD::Studio::System::create(&system), FMOD_OK);
    // Starts as an error so that the check for FMOD_OK also fails if the body was never run.
    FMOD_RESULT result = FMOD_ERR_NOTREADY;
    const std::string printed = standardErrorOf(
        [&] { result = system->initialize(32, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr); });
    FMOD::System::setDefaultOutput(saved);
    EXPECT_EQ(result, FMOD_OK);
    FMOD::System* core = nullptr;
    system->getCoreSystem(&core);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    core->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(system->release(), FMOD_OK);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this prefix.
    EXPECT_EQ(printed.rfind("fmod: no sound device (", 0), 0u) << printed;
    // The first newline must also be the last character. For an empty text both sides come out as
    // npos, so it is the prefix check above that notices a missing message.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line only:\n" << printed;
}

TEST(StudioSystem, DefaultOutputAppliesToNewSystems) {
    // Saved because the default is shared by the whole process; the last line of the test restores
    // it after the system is gone.
    const FMOD_OUTPUTTYPE saved = FMOD::System::getDefaultOutput();
    FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND);
    FMOD::Studio::System* system = nullptr;
    FMOD::Studio::System::create(&system);
    // No setOutput call comes before this, so the output read back below can only have come from
    // the default.
    ASSERT_EQ(system->initialize(32, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::System* core = nullptr;
    system->getCoreSystem(&core);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    core->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    // The real-time null output mixes on its own thread, not on demand.
    float buffer[2];
    EXPECT_EQ(core->mixOutput(buffer, 1), FMOD_ERR_UNSUPPORTED);
    // The game's calls while that thread mixes.
    core->setFileSystem(fmodtest::memoryOpen, fmodtest::memoryClose, fmodtest::memoryRead, fmodtest::memorySeek,
                        nullptr, nullptr, -1);
    // At 0.01 seconds, or 480 samples, the tone is short enough for instances to end while the
    // loop below is still starting others.
    memoryFiles()["tone.wav"] = soundgen::encodeWav(soundgen::sineTone(440.0, 0.01, 1.0f, 48000));
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/tone", "sound": "tone.wav", "3d": true},
                                                 {"path": "event:/loop", "sound": "tone.wav", "loop": true}]})";
    FMOD::Studio::Bank* bank = nullptr;
    ASSERT_EQ(system->loadBankFile("test.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
    FMOD::Studio::EventDescription* tone = nullptr;
    FMOD::Studio::EventDescription* loop = nullptr;
    system->getEvent("event:/tone", &tone);
    system->getEvent("event:/loop", &loop);
    FMOD::Studio::EventInstance* looping = nullptr;
    loop->createInstance(&looping);
    // This looping instance keeps playing through all the rounds, so there is a live voice whose
    // pitch can change under the mixer.
    looping->start();
    // Each round creates, places, starts and releases a short instance while the mixer thread
    // runs. The x position cycles through 0 to 6, the pitch through 1.0, 1.1 and 1.2, and the
    // mixer is suspended and resumed in rounds 0, 50, 100 and 150.
    for (int i = 0; i < 200; ++i) {
        FMOD::Studio::EventInstance* instance = nullptr;
        tone->createInstance(&instance);
        FMOD_3D_ATTRIBUTES place;
        place.position = {static_cast<float>(i % 7), 0.0f, 1.0f};
        instance->set3DAttributes(&place);
        instance->start();
        // Releasing straight after start gives up the handle without waiting for the sound, so the
        // system has to free the instance when it ends.
        instance->release();
        looping->setPitch(1.0f + static_cast<float>(i % 3) * 0.1f);
        if (i % 50 == 0) {
            EXPECT_EQ(core->mixerSuspend(), FMOD_OK);
            EXPECT_EQ(core->mixerResume(), FMOD_OK);
        }
        system->update();
    }
    // The looping instance has been neither stopped nor released, so unload and release also run
    // with a voice still active.
    bank->unload();
    system->release();
    // The files are dropped only after the system that reads them through the callbacks has been
    // released.
    memoryFiles().clear();
    FMOD::System::setDefaultOutput(saved);
}

// One unusable bank and the result its load must give. The name becomes the end of the test's
// name, so it has to be unique and made of letters, digits and underscores.
struct BankErrorCase {
    const char* name;
    const char* content;  // null: no such file
    FMOD_RESULT expected;
};

class BankErrors : public ::testing::TestWithParam<BankErrorCase> {};

// A refused bank must leave nothing behind: no bank in the count, no event that resolves and no
// open file.
TEST_P(BankErrors, BadBankIsRefusedAndNothingResolves) {
    AudioSystem audio;
    // A null content adds no entry, which makes the file missing. An empty string still adds one,
    // so a file of zero bytes is a case of its own.
    if (GetParam().content != nullptr) {
        memoryFiles()["bad.bank"] = GetParam().content;
    }
    EXPECT_EQ(audio.load("bad.bank"), nullptr);
    // Has to be read before the instance call below, which stores its own result in lastResult.
    EXPECT_EQ(audio.lastResult, GetParam().expected);
    // Starts at -1 so that a call that writes nothing is not taken for a count of zero.
    int banks = -1;
    audio.studio->getBankCount(&banks);
    EXPECT_EQ(banks, 0);
    // Two of the cases name event:/a in a bank that is refused for its sound entry, so this also
    // shows that no event is kept from a half-read bank.
    EXPECT_EQ(audio.instance("event:/a"), nullptr);
    EXPECT_EQ(audio.lastResult, FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(fmodtest::openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BankErrors,
    ::testing::Values(
        BankErrorCase{"missing", nullptr, FMOD_ERR_FILE_NOTFOUND},
        BankErrorCase{"not_json", "{\"events\": [", FMOD_ERR_FILE_BAD},
        BankErrorCase{"binary", "\x89PNG\r\n\x1a\n", FMOD_ERR_FILE_BAD},
        BankErrorCase{"empty_file", "", FMOD_ERR_FILE_BAD},
        BankErrorCase{"not_an_object", "[1, 2]", FMOD_ERR_FILE_BAD},
        BankErrorCase{"event_without_sound", R"({"events": [{"path": "event:/a"}]})", FMOD_ERR_FILE_BAD},
        BankErrorCase{"sound_outside_the_tree", R"({"events": [{"path": "event:/a", "sound": "../secret.wav"}]})",
                      FMOD_ERR_FILE_BAD}),
    [](const auto& info) { return std::string(info.param.name); });

// Without file callbacks banks are read from disk, with the same size limit
// as through the callbacks: a 300 MiB file (sparse, so it costs no disk) is
// refused before it is read.
TEST(StudioSystem, BanksFromDiskAreReadWhole) {
    // The process id keeps test runs that share a temporary directory out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("fmod_disk_banks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // No a.wav is ever written. The small bank still loads, because a sound is not read until its
    // event needs it.
    const std::string bank = R"({"events": [{"path": "event:/a", "sound": "a.wav"}]})";
    std::ofstream(dir / "small.bank", std::ios::binary) << bank;
    std::ofstream(dir / "huge.bank", std::ios::binary) << bank;
    // The file still begins with the same valid text as the small bank, then grows to 300 *
    // 1,048,576 = 314,572,800 bytes.
    std::filesystem::resize_file(dir / "huge.bank", 300ull << 20);
    FMOD::Studio::System* system = nullptr;
    ASSERT_EQ(FMOD::Studio::System::create(&system), FMOD_OK);
    FMOD::System* core = nullptr;
    system->getCoreSystem(&core);
    // No setFileSystem call is made on this core, and that is what sends the loads below to the
    // disk.
    core->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(system->initialize(32, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Studio::Bank* loaded = nullptr;
    EXPECT_EQ(system->loadBankFile((dir / "small.bank").c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &loaded), FMOD_OK);
    FMOD::Studio::EventDescription* event = nullptr;
    EXPECT_EQ(system->getEvent("event:/a", &event), FMOD_OK);
    EXPECT_EQ(system->loadBankFile((dir / "huge.bank").c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &loaded),
              FMOD_ERR_FILE_BAD);
    EXPECT_EQ(system->loadBankFile((dir / "none.bank").c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &loaded),
              FMOD_ERR_FILE_NOTFOUND);
    system->release();
    std::filesystem::remove_all(dir);
}

// One sound file that cannot be played. The bytes are a std::string because sound data may contain
// zeros, which would cut a C string short.
struct BrokenSoundCase {
    const char* name;
    std::string bytes;  // empty: no such file
};

class BrokenSounds : public ::testing::TestWithParam<BrokenSoundCase> {};

// A bad sound must harm only its own event: the bank loads, start succeeds, the instance ends in
// silence and the other event in the bank plays.
TEST_P(BrokenSounds, EventStaysSilentAndItsInstanceEnds) {
    AudioSystem audio;
    if (!GetParam().bytes.empty()) {
        // The name has no extension, so only the content can tell what kind of file it is.
        memoryFiles()["broken"] = GetParam().bytes;
    }
    memoryFiles()["fine.wav"] = soundgen::encodeWav(soundgen::sineTone(440.0, 1.0, 1.0f, 48000));
    // The broken event loops. If its sound did play, the instance would never end, so the isValid
    // check below can pass only because the sound failed.
    memoryFiles()["test.bank"] = R"({"events": [
        {"path": "event:/broken", "sound": "broken", "loop": true},
        {"path": "event:/fine", "sound": "fine.wav"}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr) << "one bad sound does not refuse the bank";
    FMOD::Studio::EventInstance* broken = audio.instance("event:/broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->start(), FMOD_OK);
    // Released before mixing, so the instance is free to go as soon as it ends.
    broken->release();
    EXPECT_EQ(rms(audio.mix(4800)).left, 0.0);
    EXPECT_FALSE(broken->isValid()) << "a silent instance ends and is freed";
    audio.instance("event:/fine")->start();
    // A full-scale sine has an RMS of about 0.707, so 0.5 separates a playing tone from silence
    // with room to spare.
    EXPECT_GT(rms(audio.mix(4800)).left, 0.5);
}

TEST(StudioSampleData, SoundsAreReadWhenTheirEventFirstNeedsThemNotWithTheBank) {
    AudioSystem audio;
    memoryFiles()["later.bank"] = R"({"events": [{"path": "event:/later", "sound": "later.wav"}]})";
    // later.wav does not exist yet, so a load that read its sounds at once would meet a missing
    // file here.
    ASSERT_NE(audio.load("later.bank"), nullptr);
    // The sound arrives after its bank loaded: the event still plays it.
    memoryFiles()["later.wav"] = soundgen::encodeWav(soundgen::sineTone(440.0, 0.5, 1.0f, 48000));
    FMOD::Studio::EventDescription* description = nullptr;
    ASSERT_EQ(audio.studio->getEvent("event:/later", &description), FMOD_OK);
    int length = 0;
    EXPECT_EQ(description->getLength(&length), FMOD_OK);
    // The tone lasts 0.5 seconds and the length is in milliseconds. This call is the first to need
    // the sound, before any instance exists.
    EXPECT_EQ(length, 500);
    audio.instance("event:/later")->start();
    EXPECT_GT(rms(audio.mix(4800)).left, 0.5);
}

// Three starts of two events share one bad file. Events one and two check that the report is kept
// per sound and not per event; the repeat of one checks that a later start stays quiet.
TEST(StudioSampleData, AnUnreadableSoundIsReportedOnceForAllItsEvents) {
    AudioSystem audio;
    memoryFiles()["noise.ogg"] = "OggS not really";
    memoryFiles()["twice.bank"] = R"({"events": [
        {"path": "event:/one", "sound": "noise.ogg"},
        {"path": "event:/two", "sound": "noise.ogg"}]})";
    ASSERT_NE(audio.load("twice.bank"), nullptr);
    ::testing::internal::CaptureStderr();
    audio.instance("event:/one")->start();
    audio.instance("event:/two")->start();
    audio.instance("event:/one")->start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    // Counts mentions of the file name, not newlines, so other messages on standard error do not
    // disturb the result.
    for (std::size_t at = said.find("noise.ogg"); at != std::string::npos; at = said.find("noise.ogg", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << said;
}

// Cuts encoded data to its first bytes. Keep must not exceed the size, since resize would then pad
// with zeros instead of cutting.
std::string truncated(std::string bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The cases fail at different depths: no file, sound data that stops early, a cut at 40 bytes that
// falls inside the usual 44-byte WAV header, bytes of no format, and an Ogg stream cut to 60
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSounds,
    ::testing::Values(
        BrokenSoundCase{"missing", ""},
        BrokenSoundCase{"truncated_wav",
                        truncated(soundgen::encodeWav(soundgen::sineTone(440.0, 1.0, 1.0f, 48000)), 1000)},
        BrokenSoundCase{"header_only_wav", truncated(soundgen::encodeWav(soundgen::sineTone(440.0, 1.0, 1.0f, 48000)), 40)},
        BrokenSoundCase{"garbage", std::string(4096, '\x5a')},
        BrokenSoundCase{"truncated_ogg", [] {
                            // The lambda is called on the spot because encodeOgg needs a string
                            // variable to write its error to.
                            std::string error;
                            return truncated(soundgen::encodeOgg(soundgen::sineTone(440.0, 1.0, 1.0f, 48000), 0.2f, error), 60);
                        }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StudioSystem, OggSoundsPlay) {
    AudioSystem audio;
    std::string error;
    memoryFiles()["tone.ogg"] = soundgen::encodeOgg(soundgen::sineTone(440.0, 1.0, 1.0f, 44100), 0.5f, error);
    memoryFiles()["test.bank"] = R"({"events": [{"path": "event:/tone", "sound": "tone.ogg"}]})";
    ASSERT_NE(audio.load("test.bank"), nullptr);
    FMOD::Studio::EventDescription* tone = nullptr;
    ASSERT_EQ(audio.studio->getEvent("event:/tone", &tone), FMOD_OK);
    int length = 0;
    tone->getLength(&length);
    // One second of sound; the 2 ms either way leave room for rounding in the encoded length.
    EXPECT_NEAR(length, 1000, 2);
    audio.instance("event:/tone")->start();
    // A sine of amplitude 1 has an RMS of 1/sqrt(2), about 0.707. The tolerance allows for the
    // lossy encoding.
    EXPECT_NEAR(rms(audio.mix(24000)).left, 1.0 / std::sqrt(2.0), 0.02);
}

TEST(StudioSystem, EventsResolveWhileTheirBankIsLoaded) {
    AudioSystem audio;
    memoryFiles()["tone.wav"] = soundgen::encodeWav(soundgen::sineTone(440.0, 0.1, 1.0f, 48000));
    // Both banks define event:/shared and differ in its volume, which shows which bank an instance
    // came from. 0.25 and 0.5 are exact as floats, so plain equality works.
    memoryFiles()["a.bank"] = R"({"events": [{"path": "event:/shared", "sound": "tone.wav", "volume": 0.25},
                                              {"path": "event:/only_a", "sound": "tone.wav"}]})";
    memoryFiles()["b.bank"] = R"({"events": [{"path": "event:/shared", "sound": "tone.wav", "volume": 0.5}]})";
    FMOD::Studio::Bank* a = audio.load("a.bank");
    FMOD::Studio::Bank* b = audio.load("b.bank");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int events = 0;
    a->getEventCount(&events);
    EXPECT_EQ(events, 2);
    char name[16];
    int retrieved = 0;
    EXPECT_EQ(b->getPath(name, sizeof name, &retrieved), FMOD_OK);
    EXPECT_STREQ(name, "b.bank");

    FMOD::Studio::EventInstance* shared = audio.instance("event:/shared");
    float volume = 0.0f;
    float final = 0.0f;
    // The second value includes the volume set by the bank, so it is the one that tells the two
    // banks apart.
    shared->getVolume(&volume, &final);
    EXPECT_EQ(final, 0.25f) << "the earliest loaded bank wins";
    a->unload();
    EXPECT_EQ(audio.instance("event:/only_a"), nullptr);
    // Looked up afresh after the unload: the same path now falls through to the bank that is still
    // loaded.
    shared = audio.instance("event:/shared");
    ASSERT_NE(shared, nullptr);
    shared->getVolume(&volume, &final);
    EXPECT_EQ(final, 0.5f);
    // Unloading ends the handle, and a second unload is answered with an error.
    EXPECT_EQ(a->unload(), FMOD_ERR_INVALID_HANDLE);
}

TEST(StudioSystem, LookupsOfUnknownPathsFail) {
    AudioSystem audio;
    FMOD::Studio::EventDescription* event = nullptr;
    EXPECT_EQ(audio.studio->getEvent("event:/nothing", &event), FMOD_ERR_EVENT_NOTFOUND);
    EXPECT_EQ(event, nullptr);
    FMOD::Studio::Bus* bus = nullptr;
    EXPECT_EQ(audio.studio->getBus("bus:/Nothing", &bus), FMOD_ERR_EVENT_NOTFOUND);
    // The root bus exists even though no bank has been loaded.
    EXPECT_EQ(audio.studio->getBus("bus:/", &bus), FMOD_OK);
    EXPECT_EQ(bus->setVolume(-0.5f), FMOD_ERR_INVALID_PARAM);
    float volume = 0.0f;
    bus->getVolume(&volume);
    // The refused volume was not stored and the bus still has its default of 1.
    EXPECT_EQ(volume, 1.0f);
}

TEST(StudioSystem, BusesOfABankOutliveItAndKeepTheirVolume) {
    AudioSystem audio;
    // Only the child bus:/SFX/UI is listed, never bus:/SFX itself, so finding the parent below
    // shows that it was created along the way.
    memoryFiles()["master.bank"] = R"({"buses": [{"path": "bus:/Music", "volume": 0.8}, {"path": "bus:/SFX/UI"}]})";
    FMOD::Studio::Bank* master = audio.load("master.bank");
    ASSERT_NE(master, nullptr);
    FMOD::Studio::Bus* music = nullptr;
    ASSERT_EQ(audio.studio->getBus("bus:/Music", &music), FMOD_OK);
    FMOD::Studio::Bus* sfx = nullptr;
    EXPECT_EQ(audio.studio->getBus("bus:/SFX", &sfx), FMOD_OK) << "a parent bus comes with its child";
    float volume = 0.0f;
    music->getVolume(&volume);
    EXPECT_EQ(volume, 0.8f);
    // Differs from the bank's 0.8, so the value read after the reload shows whether the bank's
    // volume was applied again.
    music->setVolume(0.3f);
    master->unload();
    audio.load("master.bank");
    FMOD::Studio::Bus* again = nullptr;
    ASSERT_EQ(audio.studio->getBus("bus:/Music", &again), FMOD_OK);
    again->getVolume(&volume);
    EXPECT_EQ(volume, 0.3f);
}

// A read callback that delivers nothing and fails. Its error code is neither of those the bad-bank
// cases expect, so seeing it in the result means it was passed through unchanged.
struct FailingRead {
    static FMOD_RESULT read(void*, void*, unsigned int, unsigned int* count, void*) {
        *count = 0;
        return FMOD_ERR_INVALID_PARAM;
    }
};

TEST(StudioSystem, FileCallbackErrorsReachTheCaller) {
    AudioSystem audio;
    memoryFiles()["a.bank"] = "{}";
    // Only the read callback is replaced. Opening still succeeds, so the failure comes while a
    // file is open and has to be closed.
    ASSERT_EQ(audio.core->setFileSystem(fmodtest::memoryOpen, fmodtest::memoryClose, FailingRead::read,
                                        fmodtest::memorySeek, nullptr, nullptr, -1),
              FMOD_OK);
    EXPECT_EQ(audio.load("a.bank"), nullptr);
    EXPECT_EQ(audio.lastResult, FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(fmodtest::openFiles(), 0) << "a failed read still closes the file";
    // Half a set of callbacks would open what it cannot close.
    EXPECT_EQ(audio.core->setFileSystem(fmodtest::memoryOpen, nullptr, nullptr, nullptr, nullptr, nullptr, -1),
              FMOD_ERR_INVALID_PARAM);
}

TEST(StudioSystem, ListenerAttributesRoundTrip) {
    AudioSystem audio;
    FMOD_3D_ATTRIBUTES set;
    // A negative z would show a sign flipped on the way in or out.
    set.position = {1, 2, -3};
    set.forward = {0, 0, -1};
    ASSERT_EQ(audio.studio->setListenerAttributes(0, &set), FMOD_OK);
    FMOD_3D_ATTRIBUTES got;
    ASSERT_EQ(audio.studio->getListenerAttributes(0, &got), FMOD_OK);
    EXPECT_EQ(got.position.z, -3.0f);
    EXPECT_EQ(got.forward.z, -1.0f);
    // Only listener 0 is available here, so index 1 is already out of range.
    EXPECT_EQ(audio.studio->setListenerAttributes(1, &set), FMOD_ERR_INVALID_PARAM);
}

} // namespace
