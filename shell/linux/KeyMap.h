#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// The one table between physical keys and the engine's key codes (the
// 81-entry key array of grelt::InputManager). Physical keys are USB HID
// keyboard usages, which is SDL's scancode numbering; scripts name them.
// Both shift keys are the fast key, both control and both alt keys share
// a code, and the keypad's Enter is Return.
class KeyMap {
public:
    static constexpr int kUnmapped = -1;

    // Engine codes the shell itself cares about; the rest are in the table.
    static constexpr int kEscape = 1;
    static constexpr int kReturn = 2;
    static constexpr int kTab = 3;
    static constexpr int kSpace = 4;
    static constexpr int kDigit0 = 12;
    static constexpr int kLetterA = 22;
    static constexpr int kF1 = 48;
    static constexpr int kF11 = 58;
    static constexpr int kLeft = 62;
    static constexpr int kRight = 63;
    static constexpr int kUp = 64;
    static constexpr int kDown = 65;
    static constexpr int kShift = 75;
    static constexpr int kAlt = 77;

    // kUnmapped for keys the engine has no code for.
    static int engineCode(std::int32_t scancode);
    // The scancode of a script's key name ("A", "Up", "LeftShift", "F3"...),
    // letters in either case; nothing for a name the table lacks.
    static std::optional<std::int32_t> scancodeFromName(std::string_view name);
};

} // namespace shell
