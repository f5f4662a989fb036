/*
 * Drives the input script parser and its playback with small scripts and hand-picked frame
 * numbers, with no game running. Text goes through parse, which yields either a script or an
 * error; the tests then act as the run loop, asking take for ordinary events, dueRunnerLine for
 * lines the run itself must carry out, and dueUntil for a line waiting on the log. A script keeps
 * its place between these calls, so their order and frames are part of each test: an earlier line
 * still pending holds back those behind it. Reports such as runnerLineDone and noteLog move the
 * script on.
 */
#include "shell/linux/InputScript.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Id.h"
#include "shell/linux/KeyMap.h"

namespace shell {
namespace {

using Kind = os::Event::Kind;

// One bad line refuses the script as a whole, so the same events are parsed again without it. The
// second half then checks that take returns what has fallen due since the previous call, in script
// order, and does not return it twice.
TEST(InputScript, ParsesEveryEventAndHandsThemOutByFrame) {
    std::string error;
    auto script = InputScript::parse("# a comment\n"
                                     "0 touch began 7 10.6 20.2\n"
                                     "0 key down Space  # trailing comment\n"
                                     "\n"
                                     "2 pad connect 1 Test Pad\n"
                                     "2 pad connect 1\n"
                                     "2 pad button 1 a down\n"
                                     "3 pad axis 1 leftx -0.5\n"
                                     "4 minimise\n"
                                     "6 restore\n"
                                     "9 close\n",
                                     error);
    // Comment lines and blank lines count towards the number in the error: the two-word pad name
    // is on the fifth line of text, though it is only the third line that holds an event.
    ASSERT_FALSE(script) << "a name with a space is two words: refused";
    EXPECT_NE(error.find("line 5"), std::string::npos) << error;

    script = InputScript::parse("0 touch began 7 10.6 20.2\n0 key down Space\n2 pad connect 1 TestPad\n"
                                "2 pad button 1 a down\n3 pad axis 1 leftx -0.5\n4 minimise\n6 restore\n9 close\n",
                                error);
    ASSERT_TRUE(script) << error;
    auto first = script->take(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].kind, Kind::Touch);
    EXPECT_EQ(first[0].touchId, 7);
    EXPECT_DOUBLE_EQ(first[0].x, 10.6);
    EXPECT_EQ(first[0].phase, os::Event::Phase::Began);
    EXPECT_EQ(first[1].kind, Kind::Key);
    EXPECT_EQ(first[1].key, "Space");
    EXPECT_TRUE(first[1].down);
    EXPECT_TRUE(script->take(1).empty());
    // Frame 5 has no line of its own. The call catches up on frames 2, 2, 3 and 4 and leaves the
    // lines at 6 and 9 behind.
    auto later = script->take(5);  // everything due by frame 5, once
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[0].kind, Kind::PadConnected);
    EXPECT_EQ(later[0].name, "TestPad");
    EXPECT_EQ(later[1].kind, Kind::PadButton);
    EXPECT_EQ(later[2].kind, Kind::PadAxis);
    EXPECT_FLOAT_EQ(later[2].value, -0.5f);
    EXPECT_EQ(later[3].kind, Kind::Minimise);
    EXPECT_TRUE(script->take(5).empty());
    EXPECT_FALSE(script->empty());
    // A frame far past the end is fine: the lines at 6 and 9 come out together, and only then does
    // empty turn true.
    EXPECT_EQ(script->take(100).size(), 2u);
    EXPECT_TRUE(script->empty());
}

// Each case is a script of its own, so one that is wrongly accepted cannot hide behind another.
// The cases of several lines show that frames may not go down within one kind of anchor: 5 then 3,
// level+5 then level+4, log+5 then log+4. A log+N line with no until line before it is refused as
// well.
TEST(InputScript, MalformedLinesNameTheLine) {
    const std::vector<std::string> cases = {
        "x touch began 1 0 0",   "-1 minimise",           "0",
        "0 touch began 1 0",     "0 touch pressed 1 0 0", "0 touch began 1 nan 0",
        "0 key sideways A",      "0 pad button 1 a",      "0 pad axis 1 leftx 2",
        "0 pad twist 1",         "0 explode",             "5 minimise\n3 restore",
        "0 minimise now",        "0 pad connect -4",
        "0 key down Spacebar",   "0 key up",
        "0 pad connect 1 P gyro", "0 pad connect 1 P accelerometer x",
        "0 pad accelerometer 1 0 0", "0 pad accelerometer 1 0 inf 0",
        "0 mouse left down 1 1",  "0 mouse right press 1 1", "0 mouse move 1",
        "0 mouse wheel", "0 mouse wheel 1e9", "0 mouse",
        "0 audio interruption", "0 audio interruption paused", "0 audio glitch began",
        "level+ minimise", "+3 minimise", "level+-1 minimise", "level++1 minimise",
        "level+5 minimise\nlevel+4 restore",
        "0 click", "0 click btn_a btn_b", "0 wait", "0 wait btn_a btn_b",
        "0 until", "log+3 minimise", "0 until sound x\nlog+5 minimise\nlog+4 restore",
        "0 kill now",
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string error;
        EXPECT_FALSE(InputScript::parse(cases[i], error)) << "case " << i;
        // Searching backwards from position 0 can match only at the very start, so this requires
        // the message to begin with "line ", not merely to contain it.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << "case " << i << ": " << error;
    }
}

// Key names match whatever their letter case: the script says leftshift, and the lookup below says
// LeftShift. The scancode is then run through KeyMap, so the test also covers the step from
// physical key to engine code.
TEST(InputScript, KeysCarryTheirPhysicalKeyAndPadsTheirAccelerometer) {
    std::string error;
    auto script = InputScript::parse("0 key down leftshift\n"
                                     "0 key up Up\n"
                                     "1 pad connect 2 SensorPad accelerometer\n"
                                     "1 pad connect 3 PlainPad\n"
                                     "2 pad accelerometer 2 0.5 -9.8 1e1\n",
                                     error);
    ASSERT_TRUE(script) << error;
    const auto events = script->take(2);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].scancode, KeyMap::scancodeFromName("LeftShift"));
    EXPECT_EQ(KeyMap::engineCode(events[0].scancode), KeyMap::kShift);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(KeyMap::engineCode(events[1].scancode), KeyMap::kUp);
    EXPECT_FALSE(events[1].down);
    // The word after the pad's name is a flag and not part of the name, which is why the name
    // checked next is still the bare SensorPad. A pad connected without the word reports no
    // accelerometer.
    EXPECT_TRUE(events[2].hasAccelerometer);
    EXPECT_EQ(events[2].name, "SensorPad");
    EXPECT_FALSE(events[3].hasAccelerometer);
    EXPECT_EQ(events[4].kind, Kind::PadAccelerometer);
    EXPECT_EQ(events[4].pad, 2);
    EXPECT_DOUBLE_EQ(events[4].x, 0.5);
    EXPECT_DOUBLE_EQ(events[4].y, -9.8);
    // Numbers may be written with an exponent: 1e1 arrives as 10. The three readings travel in x,
    // y and z, fields that touch and mouse events use for positions.
    EXPECT_DOUBLE_EQ(events[4].z, 10.0);
}

TEST(InputScript, MouseLinesMoveClickAndScroll) {
    std::string error;
    auto script = InputScript::parse("0 mouse move 1.5 2\n0 mouse right down 3 4\n0 mouse middle up 5 6\n"
                                     "0 mouse wheel -2.5\n",
                                     error);
    ASSERT_TRUE(script) << error;
    const auto e = script->take(0);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, Kind::MouseMove);
    EXPECT_DOUBLE_EQ(e[0].x, 1.5);
    EXPECT_DOUBLE_EQ(e[0].y, 2.0);
    EXPECT_EQ(e[1].kind, Kind::MouseButton);
    // Buttons travel as numbers: right is 1 and middle is 2.
    EXPECT_EQ(e[1].button, 1);
    EXPECT_TRUE(e[1].down);
    EXPECT_DOUBLE_EQ(e[1].y, 4.0);
    EXPECT_EQ(e[2].button, 2);
    EXPECT_FALSE(e[2].down);
    EXPECT_DOUBLE_EQ(e[2].x, 5.0);
    EXPECT_EQ(e[3].kind, Kind::MouseWheel);
    // The wheel's movement goes in value, sign kept, rather than in x or y.
    EXPECT_FLOAT_EQ(e[3].value, -2.5f);
}

// Both ends of an interruption share one event kind; down tells them apart, true for began and
// false for ended.
TEST(InputScript, AudioInterruptionsBeginAndEnd) {
    std::string error;
    auto script = InputScript::parse("0 audio interruption began\n1 audio interruption ended\n", error);
    ASSERT_TRUE(script) << error;
    const auto events = script->take(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::AudioInterruption);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[1].kind, Kind::AudioInterruption);
    EXPECT_FALSE(events[1].down);
}

// An anchored line falls due at the frame its scene was shown plus its offset, and only while that
// scene is the one showing. Plain and anchored lines may be mixed, since order is by place in the
// script: the minimise at frame 0 stays behind the two level+2 lines.
TEST(InputScript, LinesAnchoredToASceneWaitForItAndTheLinesBefore) {
    std::string error;
    auto script = InputScript::parse("level+2 key down Space\n"
                                     "level+2 key up Space\n"
                                     "0 minimise\n"  // a plain frame after an anchored line waits its turn
                                     "main_menu+0 restore\n"
                                     "level+1 close\n",
                                     error);
    ASSERT_TRUE(script) << error;
    // The fields are the scene's id, the frame it was shown at, and a running count of scenes
    // shown.
    const ShownScene menu{grelt::Id("main_menu").getId(), 0, 1};
    const ShownScene level{grelt::Id("level").getId(), 10, 2};
    EXPECT_TRUE(script->take(5).empty()) << "no scene reported: anchored lines wait";
    // Frame 20 is well past an offset of 2, but the menu is showing, so the level lines do not
    // count from it.
    EXPECT_TRUE(script->take(20, &menu).empty());
    // The level was shown at frame 10, so level+2 is due at 12 and frame 11 is one too early.
    EXPECT_TRUE(script->take(11, &level).empty());
    const auto atLevel = script->take(12, &level);
    ASSERT_EQ(atLevel.size(), 3u) << "both level+2 lines and the minimise behind them";
    EXPECT_EQ(atLevel[2].kind, Kind::Minimise);
    EXPECT_TRUE(script->take(13, &level).empty()) << "main_menu+0 waits for the menu";
    const ShownScene menuAgain{grelt::Id("main_menu").getId(), 30, 3};
    ASSERT_EQ(script->take(30, &menuAgain).size(), 1u);
    EXPECT_TRUE(script->take(40, &menuAgain).empty());
    const ShownScene levelAgain{grelt::Id("level").getId(), 50, 4};
    // The offset counts from the latest showing: level+1 is due at 50 + 1 = 51. Counted from the
    // first showing at frame 10, it would already have been due here.
    EXPECT_TRUE(script->take(50, &levelAgain).empty());
    ASSERT_EQ(script->take(51, &levelAgain).size(), 1u);
    EXPECT_TRUE(script->empty());
}

// An offset at the 64-bit end waits for ever, and no comparison on the way
// passes that end, however late the scene showed.
TEST(InputScript, AnOffsetAtTheEndOfTheRangeNeverFallsDue) {
    std::string error;
    auto script = InputScript::parse("level+9223372036854775807 key down Space\n", error);
    ASSERT_TRUE(script) << error;
    // Shown at frame 1000, the line would fall due 1000 frames past the largest 64-bit value, so
    // even the last frame there is must not release it.
    const ShownScene late{grelt::Id("level").getId(), 1000, 1};
    EXPECT_TRUE(script->take(std::numeric_limits<std::int64_t>::max(), &late).empty());
    // Shown at frame 0, the sum is exactly the largest value, which can still be reached, so the
    // line is due on that very frame.
    const ShownScene first{grelt::Id("level").getId(), 0, 1};
    EXPECT_EQ(script->take(std::numeric_limits<std::int64_t>::max(), &first).size(), 1u);
}

TEST(InputScript, AClickIsHandedOverWhenDueAndTheLinesAfterItWait) {
    std::string error;
    // A wait is handed over as a click is, marked as one that presses nothing.
    for (const char* verb : {"click", "wait"}) {
        SCOPED_TRACE(verb);
        auto script = InputScript::parse(std::string("1 minimise\n"
                                                     "3 ") + verb + " btn_new_game\n"
                                                     "3 restore\n",
                                         error);
        ASSERT_TRUE(script) << error;
        // Frame 3 has passed, but a runner line is offered only once it is the next line in the
        // script. The caller has to take the events before it first.
        EXPECT_EQ(script->dueRunnerLine(5), nullptr) << "the minimise comes first";
        ASSERT_EQ(script->take(5).size(), 1u) << "the minimise, not the click";
        const ScriptedEvent* click = script->dueRunnerLine(5);
        ASSERT_NE(click, nullptr);
        EXPECT_EQ(click->click, "btn_new_game");
        EXPECT_EQ(click->waitOnly, std::string(verb) == "wait");
        // Asking for the click does not use it up. It stays next, and take returns nothing, until
        // runnerLineDone is called.
        EXPECT_TRUE(script->take(9).empty()) << "the restore waits for the click";
        script->runnerLineDone();
        EXPECT_EQ(script->dueRunnerLine(9), nullptr);
        ASSERT_EQ(script->take(9).size(), 1u);
        EXPECT_TRUE(script->empty());
    }
}

// The hunting hand's lines are the runner's too: handed over when due,
// holding the lines after them until done; a hunt line may have the hand
// stand off.
TEST(InputScript, HuntLinesStartAndStopTheHandInTheirTurn) {
    std::string error;
    auto script = InputScript::parse("level+10 hunt\n"
                                     "level+10 key down LeftShift\n"
                                     "level+90 hunt off\n",
                                     error);
    ASSERT_TRUE(script) << error;
    const ShownScene level{grelt::Id("level").getId(), 100, 1};
    // Shown at frame 100, the lines fall due at 110, 110 and 190.
    EXPECT_EQ(script->dueRunnerLine(105, &level), nullptr);
    const ScriptedEvent* start = script->dueRunnerLine(110, &level);
    ASSERT_NE(start, nullptr);
    // The field has three states: true starts the hand, false stops it, and no value means the
    // line is not a hunt line, as the kill test checks.
    EXPECT_EQ(start->hunt, std::optional<bool>(true));
    EXPECT_TRUE(start->click.empty());
    EXPECT_TRUE(script->take(110, &level).empty()) << "the shift waits for the hunt line";
    script->runnerLineDone();
    // The shift was due at 110 as well, so it comes out on the same frame as soon as the hunt line
    // is done; no frame is lost.
    EXPECT_EQ(script->take(110, &level).size(), 1u);
    const ScriptedEvent* stop = script->dueRunnerLine(190, &level);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->hunt, std::optional<bool>(false));
    script->runnerLineDone();
    EXPECT_TRUE(script->empty());
    // Standing off, the hand hunts and keeps the throttle too.
    for (const auto& [line, standOff] : {std::pair{"1 hunt stand-off\n", true}, std::pair{"1 hunt\n", false}}) {
        auto hunting = InputScript::parse(line, error);
        ASSERT_TRUE(hunting) << error;
        // A line with a plain frame needs no scene, so an empty one will do here.
        const ShownScene none{};
        const ScriptedEvent* hunt = hunting->dueRunnerLine(1, &none);
        ASSERT_NE(hunt, nullptr) << line;
        EXPECT_EQ(hunt->hunt, std::optional<bool>(true)) << line;
        EXPECT_EQ(hunt->standOff, standOff) << line;
    }
    for (const char* bad : {"1 hunt on\n", "1 hunt off now\n", "1 hunt stand\n", "1 hunt stand-off now\n"}) {
        EXPECT_FALSE(InputScript::parse(bad, error)) << bad;
        // A bad hunt line must get the message about what hunt takes, not just some error.
        EXPECT_NE(error.find("hunt takes"), std::string::npos) << error;
    }
}

// A kill line is the runner's to carry out, in its turn after an until line.
TEST(InputScript, AKillLineFallsDueAfterTheLogLineItCountsFrom) {
    std::string error;
    auto script = InputScript::parse("0 until trigger onCompleted\nlog+10 kill\n", error);
    ASSERT_TRUE(script) << error;
    const ShownScene none{};
    EXPECT_NE(script->dueUntil(5, &none), nullptr);
    // The log line comes at frame 40, which puts log+10 at frame 50: not due at 49, due at 50.
    script->noteLog(40, "trigger onCompleted");
    // The until line is satisfied but yields no event, and the kill behind it never comes from
    // take, so the result is empty.
    EXPECT_TRUE(script->take(41, &none).empty());
    EXPECT_EQ(script->dueRunnerLine(49, &none), nullptr);
    const ScriptedEvent* kill = script->dueRunnerLine(50, &none);
    ASSERT_NE(kill, nullptr);
    EXPECT_TRUE(kill->kill);
    EXPECT_TRUE(kill->click.empty());
    EXPECT_FALSE(kill->hunt.has_value());
}

// An until line holds the lines after it until the game's event log writes
// a line that starts with its words (whole words), written once the line
// before it was taken; log+N lines count their frames from that log line.
TEST(InputScript, AnUntilLineWaitsForTheLogAndLogLinesCountFromIt) {
    std::string error;
    auto script = InputScript::parse("level+1 key down Space\n"
                                     "level+2 until sound event:/Gameplay/mining_got_ore\n"
                                     "level+3 key up Space\n"  // long due once the sound came
                                     "log+4 key down Up\n"
                                     "log+9 key up Up\n"
                                     "0 until event MissionComplete ss_flamy_mining\n"
                                     "log+0 close\n",
                                     error);
    ASSERT_TRUE(script) << error;
    const ShownScene level{grelt::Id("level").getId(), 10, 1};
    // The key down has not been taken yet, so the until line is not waiting and this matching log
    // line must not satisfy it in advance.
    script->noteLog(8, "sound event:/Gameplay/mining_got_ore");  // before the line before it: not counted
    ASSERT_EQ(script->take(11, &level).size(), 1u);
    EXPECT_TRUE(script->take(12, &level).empty());
    ASSERT_NE(script->dueUntil(12, &level), nullptr);
    EXPECT_EQ(script->dueUntil(12, &level)->until, "sound event:/Gameplay/mining_got_ore");
    // The text begins with the awaited words, but _02 carries the last word on, so it does not
    // match.
    script->noteLog(20, "sound event:/Gameplay/mining_got_ore_02");  // another word
    script->noteLog(20, "event PlayerGetsOreBunch 1:3");
    // The key up was due at frame 13, yet at 25 it is still held, because no matching log line has
    // been written.
    EXPECT_TRUE(script->take(25, &level).empty());
    script->noteLog(30, "sound event:/Gameplay/mining_got_ore");
    // Were this to move the anchor from 30 to 32, log+4 would fall due at 36 and the take at frame
    // 34 below would come back empty.
    script->noteLog(32, "sound event:/Gameplay/mining_got_ore");  // the first one counts
    const auto after = script->take(31, &level);
    ASSERT_EQ(after.size(), 1u) << "the key up only: log+4 is frame 34";
    EXPECT_FALSE(after[0].down);
    EXPECT_EQ(script->dueUntil(31, &level), nullptr);
    EXPECT_TRUE(script->take(33, &level).empty());
    ASSERT_EQ(script->take(34, &level).size(), 1u);
    // Both log lines count from the same frame, not from each other: 30 + 9 = 39.
    ASSERT_EQ(script->take(39, &level).size(), 1u);

    // A line that does not come keeps the rest waiting.
    script->noteLog(40, "event MissionComplete ss_flamy_mining_2 won=1");
    EXPECT_TRUE(script->take(100, &level).empty());
    ASSERT_NE(script->dueUntil(100, &level), nullptr);
    // Further words after the awaited ones are allowed, so won=1 does not stop the match. The
    // anchor moves to 101, and log+0 is due at once.
    script->noteLog(101, "event MissionComplete ss_flamy_mining won=1");
    const auto last = script->take(102, &level);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].kind, Kind::Close);
    EXPECT_TRUE(script->empty());
    // The answer depends on the script's lines and not on what is left of them: it still holds
    // after the last line has been taken.
    EXPECT_TRUE(script->usesLog());
    EXPECT_FALSE(InputScript::parse("0 minimise\n", error)->usesLog());
}

// A file that cannot be read fails in the same way as a bad script, with no script and a filled
// error, but the message is about reading.
TEST(InputScript, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(InputScript::load("/nonexistent/zorva-input.txt", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace
} // namespace shell
