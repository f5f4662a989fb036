/*
 * Checks the keyboard mapping in its two steps, from a key's name to a scancode and from the
 * scancode to the engine's key code. The first two tests chain both steps through one helper. The
 * code range and the unknown inputs are tested on each step alone, so a bad scancode needs no name
 * to reach it.
 */
#include "shell/linux/KeyMap.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/InputManager.h"
#include "engine/scene/FPSCamera.h"

namespace shell {
namespace {

int codeOf(const std::string& name) {
    // The expectation is non-fatal, so an unknown name is reported here and the caller's loop
    // still goes on to its remaining keys.
    const auto scancode = KeyMap::scancodeFromName(name);
    EXPECT_TRUE(scancode) << name;
    return scancode ? KeyMap::engineCode(*scancode) : KeyMap::kUnmapped;
}

TEST(KeyMap, TheFreeFlyCameraKeysSitWhereTheCameraReadsThem) {
    using grelt::FPSCamera;
    struct Case {
        const char* name;
        int code;
    };
    // Expected codes come from the camera's own constants, so renumbering them there without
    // changing the map fails here.
    const Case cases[] = {
        {"Up", FPSCamera::kKeysForward[0]},   {"W", FPSCamera::kKeysForward[1]},
        {"Down", FPSCamera::kKeysBack[0]},    {"S", FPSCamera::kKeysBack[1]},
        {"Left", FPSCamera::kKeysLeft[0]},    {"A", FPSCamera::kKeysLeft[1]},
        {"Right", FPSCamera::kKeysRight[0]},  {"D", FPSCamera::kKeysRight[1]},
        {"LeftShift", FPSCamera::kKeyFast},   {"RightShift", FPSCamera::kKeyFast},
        {"E", 26},  // the game's probe key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf(c.name), c.code) << c.name;
    }
}

TEST(KeyMap, LettersAndDigitsRunInOrderAndEveryCodeFitsTheKeyArray) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        EXPECT_EQ(codeOf(std::string(1, letter)), KeyMap::kLetterA + (letter - 'A')) << letter;
        // Case must not matter: "C" and "c" both expect kLetterA + 2.
        EXPECT_EQ(codeOf(std::string(1, char(letter - 'A' + 'a'))), KeyMap::kLetterA + (letter - 'A'))
            << "lower-case " << letter;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        EXPECT_EQ(codeOf(std::string(1, digit)), KeyMap::kDigit0 + (digit - '0')) << digit;
    }
    for (int f = 1; f <= 12; ++f) {
        const std::string number = std::to_string(f);
        // Function keys count from one, so F1 expects kF1 itself and F12 expects kF1 + 11.
        EXPECT_EQ(codeOf("F" + number), KeyMap::kF1 + f - 1) << f;
    }
    // Every physical key lands inside the input manager's array or nowhere.
    for (std::int32_t scancode = -5; scancode < 1024; ++scancode) {
        const int code = KeyMap::engineCode(scancode);
        if (code != KeyMap::kUnmapped) {
            EXPECT_GE(code, 1) << scancode;
            EXPECT_LT(code, grelt::InputManager::kKeyCount) << scancode;
        }
    }
}

TEST(KeyMap, UnknownNamesAndScancodesMapToNothing) {
    for (const char* name : {"", "Spacebar", "F13", "AA", "Shift", "up arrow"}) {
        EXPECT_FALSE(KeyMap::scancodeFromName(name)) << name;
    }
    // The extremes check that engineCode copes with values far outside any table, negative ones
    // included.
    for (std::int32_t scancode : {-1, 0, INT32_MIN, INT32_MAX, 100000}) {
        EXPECT_EQ(KeyMap::engineCode(scancode), KeyMap::kUnmapped) << scancode;
    }
}

} // namespace
} // namespace shell
