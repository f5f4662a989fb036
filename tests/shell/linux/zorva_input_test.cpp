// The program as a whole with scripted keys and game pads: runs
// build/bin/zorva headless and reads its trace.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;

using namespace zorva_test;

// Result of one run, with standard output split into lines so a test can compare it as a whole,
// while the error text stays one string to be searched and have its newlines counted.
struct ProgramOutput {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

class ZorvaInput : public ZorvaProgramTest {
protected:
    // Runs the program headless with `script` as its input and a trace.
    ProgramOutput run(const std::string& script, int frames) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program starts and reads the script. Opening it truncates, so a second run in
        // one test replaces the earlier script.
        std::ofstream(dir / "events.input") << script;
        const ProgramRun raw = ZorvaProgramTest::run("--engine-sample --headless --trace --size 16x16 --frames " +
                                                     std::to_string(frames) + " --input '" +
                                                     (dir / "events.input").string() + "'");
        return ProgramOutput{raw.status, lines(raw.out), raw.err};
    }
};

// Each script line opens with the frame it belongs to, and its trace lines must come before that
// frame's "drawn" line. Of the 13 events, four must leave no trace: the button press before pad 0
// connects, the repeated connect, and the button release and second disconnect once the pad is
// gone.
TEST_F(ZorvaInput, KeysMouseAndPadEventsAreDeliveredPadEventsOnlyForConnectedPads) {
    const ProgramOutput result = run("0 pad button 0 a down\n"  // no such pad yet
                           "1 pad connect 0 Pad accelerometer\n"
                           "1 key down LeftShift\n"
                           "1 pad button 0 a down\n"
                           "1 pad axis 0 lefttrigger 0.5\n"
                           "1 pad accelerometer 0 0 9.5 0\n"
                           "1 pad connect 0 Pad accelerometer\n"  // already there
                           "2 pad disconnect 0 Pad\n"
                           "2 pad button 0 a up\n"  // gone
                           "2 pad disconnect 0 Pad\n"
                           "2 mouse move 1 2\n"
                           "2 mouse right down 3 4\n"
                           "2 mouse wheel -1\n",
                           3);
    // An assertion that ends the test here, so a failed run shows its error text instead of a long
    // trace mismatch.
    ASSERT_EQ(result.status, 0) << result.err;
    // One connect gives three lines, a disconnect also three. The right mouse button is traced as
    // 1, and 0.5 as 0.500000.
    const std::vector<std::string> want = {
        "lifecycle active",
        "frame 0 drawn",
        "Controller connected",
        "Name: Pad",
        "pad connected 0 gamepad",
        "key LeftShift down",
        "pad 0 button a down",
        "pad 0 axis lefttrigger 0.500000",
        "pad 0 accelerometer 0.000000 9.500000 0.000000",
        "frame 1 drawn",
        "Controller disconnected:",
        "Pad",
        "pad disconnected 0",
        "mouse move 1 2",
        "mouse button 1 down 3 4",
        "mouse wheel -1.000000",
        "frame 2 drawn",
        "lifecycle terminate",
    };
    // Comparing the whole list checks order and also catches any extra line from an event that
    // should be dropped.
    EXPECT_EQ(result.out, want);
}

TEST_F(ZorvaInput, AudioInterruptionsReachTheRunningProgram) {
    const ProgramOutput result = run("1 audio interruption began\n2 audio interruption ended\n", 3);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> want = {
        "lifecycle active",       "frame 0 drawn",          "audio interruption began", "frame 1 drawn",
        "audio interruption ended", "frame 2 drawn",        "lifecycle terminate",
    };
    EXPECT_EQ(result.out, want);
}

TEST_F(ZorvaInput, AnUnknownKeyNameStopsStartUpWithOneLine) {
    const ProgramOutput result = run("0 key down Up\n3 key down Hyper\n", 5);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("line 2: unknown key \"Hyper\""), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

} // namespace
