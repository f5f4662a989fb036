/*
 * Checks how the bank reader turns JSON text into a BankDefinition, and how it turns bad text
 * down. One test reads a full bank and compares the parsed fields, defaults included. A table of
 * bad texts then goes through a parameterized test that wants an error code, a telling message and
 * an emptied result. The last test runs the path check on its own, with paths written for both
 * kinds of separator.
 */
#include "kits/fmod/src/BankReader.h"

#include <gtest/gtest.h>

namespace {

using FMOD::detail::BankDefinition;
using FMOD::detail::readBank;

TEST(BankReader, ReadsEverySetting) {
    BankDefinition bank;
    std::string error;
    ASSERT_EQ(readBank(R"({
        // comments are allowed
        "buses": [{"path": "bus:/Music", "volume": 0.5}],
        "events": [
          {"path": "event:/Music/Hangar", "sound": "data/audio/music/Hangar.ogg", "bus": "bus:/Music",
           "loop": true, "volume": 0.8, "pitch": 1.5, "fade_out_ms": 1500},
          {"path": "event:/Gameplay/boom", "sound": "data/audio/sfx/boom.wav",
           "3d": {"min_distance": 5, "max_distance": 250, "rolloff": "linear"}},
          {"path": "event:/Gameplay/beep", "sound": "data/audio/sfx/beep.wav", "3d": true}]})",
                       bank, error),
              FMOD_OK)
        << error;
    // The sizes are asserted, not just expected, because the lines below index into the lists.
    ASSERT_EQ(bank.buses.size(), 1u);
    EXPECT_EQ(bank.buses[0].path, "bus:/Music");
    EXPECT_EQ(bank.buses[0].volume, 0.5f);
    ASSERT_EQ(bank.events.size(), 3u);
    const auto& music = bank.events[0];
    EXPECT_EQ(music.path, "event:/Music/Hangar");
    EXPECT_EQ(music.sound, "data/audio/music/Hangar.ogg");
    EXPECT_EQ(music.bus, "bus:/Music");
    EXPECT_TRUE(music.loop);
    EXPECT_EQ(music.volume, 0.8f);
    EXPECT_EQ(music.pitch, 1.5f);
    // The bank gives milliseconds and the definition holds seconds: 1500 / 1000 = 1.5.
    EXPECT_EQ(music.fadeOutSeconds, 1.5f);
    EXPECT_FALSE(music.is3D);
    const auto& boom = bank.events[1];
    EXPECT_EQ(boom.bus, "bus:/") << "events without a bus go to the master";
    EXPECT_FALSE(boom.loop);
    EXPECT_TRUE(boom.is3D);
    EXPECT_EQ(boom.minDistance, 5.0f);
    EXPECT_EQ(boom.maxDistance, 250.0f);
    EXPECT_EQ(boom.rolloff, FMOD::detail::Rolloff::Linear);
    // "3d" may be an object with settings or a plain true. With true the event is 3D with the
    // default settings, so the rolloff is Inverse.
    EXPECT_TRUE(bank.events[2].is3D);
    EXPECT_EQ(bank.events[2].rolloff, FMOD::detail::Rolloff::Inverse);
}

struct BadBank {
    const char* name;
    const char* text;
    const char* says;  // a piece of the error text
};

// Arrays nested far deeper than any bank needs.
const std::string kBankReaderDeepNesting = R"({"buses": )" + std::string(5000, '[');

class BadBanks : public ::testing::TestWithParam<BadBank> {};

TEST_P(BadBanks, AreRefusedWithAReason) {
    BankDefinition bank;
    // The definition starts with one leftover event, so the emptiness check at the end proves that
    // a refused read clears what was there, not merely that it added nothing.
    bank.events.emplace_back();
    std::string error;
    EXPECT_EQ(readBank(GetParam().text, bank, error), FMOD_ERR_FILE_BAD);
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_TRUE(bank.events.empty());
}

// The deep-nesting case keeps a bare pointer into kBankReaderDeepNesting, so that string has to be
// a namespace-scope object, defined above, that outlives the tests. The name of a case becomes
// part of the test name: it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadBanks,
    ::testing::Values(
        BadBank{"truncated", R"({"events": [{"path": )", "not valid JSON"},
        BadBank{"deeply_nested", kBankReaderDeepNesting.c_str(), "not valid JSON"},
        BadBank{"array", "[]", "not a JSON object"},
        BadBank{"events_not_list", R"({"events": {}})", "\"events\" is not a list"},
        BadBank{"buses_not_list", R"({"buses": "bus:/"})", "\"buses\" is not a list"},
        BadBank{"bus_bad_path", R"({"buses": [{"path": "Music"}]})", "bus:/"},
        BadBank{"bus_too_loud", R"({"buses": [{"path": "bus:/M", "volume": 2}]})", "volume"},
        BadBank{"event_not_object", R"({"events": [3]})", "needs a \"path\""},
        BadBank{"event_bad_prefix", R"({"events": [{"path": "evt:/a", "sound": "a.wav"}]})", "event:/"},
        BadBank{"event_empty_name", R"({"events": [{"path": "event:/", "sound": "a.wav"}]})", "event:/"},
        BadBank{"absolute_sound", R"({"events": [{"path": "event:/a", "sound": "/etc/passwd"}]})", "outside"},
        BadBank{"parent_sound", R"({"events": [{"path": "event:/a", "sound": "data/../../x.wav"}]})", "outside"},
        BadBank{"bad_bus", R"({"events": [{"path": "event:/a", "sound": "a.wav", "bus": "SFX"}]})", "bus"},
        BadBank{"loop_not_bool", R"({"events": [{"path": "event:/a", "sound": "a.wav", "loop": 1}]})", "wrong type"},
        BadBank{"negative_volume", R"({"events": [{"path": "event:/a", "sound": "a.wav", "volume": -1}]})", "range"},
        BadBank{"zero_pitch", R"({"events": [{"path": "event:/a", "sound": "a.wav", "pitch": 0}]})", "range"},
        BadBank{"min_above_max",
                R"({"events": [{"path": "event:/a", "sound": "a.wav", "3d": {"min_distance": 9, "max_distance": 2}}]})",
                "distances"},
        BadBank{"unknown_rolloff", R"({"events": [{"path": "event:/a", "sound": "a.wav", "3d": {"rolloff": "log"}}]})",
                "rolloff"},
        BadBank{"3d_string", R"({"events": [{"path": "event:/a", "sound": "a.wav", "3d": "yes"}]})", "\"3d\""},
        BadBank{"duplicate",
                R"({"events": [{"path": "event:/a", "sound": "a.wav"}, {"path": "event:/a", "sound": "b.wav"}]})",
                "twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BankReader, SafeDataPaths) {
    struct Case {
        const char* path;
        bool safe;
    };
    // A ".." is refused only as a whole path component: "data/..x/a.wav" passes while "data/.."
    // does not. Backslashes count as separators too, so "data\..\a" is refused like its
    // forward-slash twin. The empty path, a leading separator and a drive prefix are refused as
    // well.
    const Case cases[] = {{"data/audio/sfx/a.wav", true}, {"a.wav", true},        {"data/..x/a.wav", true},
                          {"", false},                    {"/abs/a.wav", false},  {"\\abs\\a.wav", false},
                          {"../a.wav", false},            {"data/../a", false},   {"data\\..\\a", false},
                          {"data/..", false},             {"C:/a.wav", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FMOD::detail::isSafeDataPath(c.path), c.safe) << c.path;
    }
}

} // namespace
