/*
 * Translates keys two ways from one table, kKeys: a scancode to the engine's key code, and a key's
 * name to its scancode. engineCode() reads an array filled from the table on first use, while
 * scancodeFromName() searches the table itself. A scripted key name thus becomes a scancode first
 * and needs engineCode() to become a code, so a key added to kKeys is known to both.
 */
#include "shell/linux/KeyMap.h"

#include <SDL_scancode.h>

#include <array>
#include <cctype>

namespace shell {

namespace {

// One row for each physical key. Scancodes and names are unique in the table, but codes are not.
struct Key {
    SDL_Scancode scancode;
    // Shared by keys the engine does not tell apart: both Enter keys give 2, both Shift keys 75. A
    // code therefore cannot be turned back into one scancode.
    int code;
    // The spelling scripts use, in any letter case.
    std::string_view name;
};

// Codes 0-80. Letters are 22-47 and the arrows 62-65, where the free-fly
// camera reads them; 75 is the key that makes it fly fast. 0 is never set.
constexpr Key kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1, "Escape"},
    {SDL_SCANCODE_RETURN, 2, "Return"},
    {SDL_SCANCODE_KP_ENTER, 2, "KeypadEnter"},
    {SDL_SCANCODE_TAB, 3, "Tab"},
    {SDL_SCANCODE_SPACE, 4, "Space"},
    {SDL_SCANCODE_BACKSPACE, 5, "Backspace"},
    {SDL_SCANCODE_INSERT, 6, "Insert"},
    {SDL_SCANCODE_DELETE, 7, "Delete"},
    {SDL_SCANCODE_HOME, 8, "Home"},
    {SDL_SCANCODE_END, 9, "End"},
    {SDL_SCANCODE_PAGEUP, 10, "PageUp"},
    {SDL_SCANCODE_PAGEDOWN, 11, "PageDown"},
    {SDL_SCANCODE_0, 12, "0"},
    {SDL_SCANCODE_1, 13, "1"},
    {SDL_SCANCODE_2, 14, "2"},
    {SDL_SCANCODE_3, 15, "3"},
    {SDL_SCANCODE_4, 16, "4"},
    {SDL_SCANCODE_5, 17, "5"},
    {SDL_SCANCODE_6, 18, "6"},
    {SDL_SCANCODE_7, 19, "7"},
    {SDL_SCANCODE_8, 20, "8"},
    {SDL_SCANCODE_9, 21, "9"},
    {SDL_SCANCODE_A, 22, "A"},
    {SDL_SCANCODE_B, 23, "B"},
    {SDL_SCANCODE_C, 24, "C"},
    {SDL_SCANCODE_D, 25, "D"},
    {SDL_SCANCODE_E, 26, "E"},
    {SDL_SCANCODE_F, 27, "F"},
    {SDL_SCANCODE_G, 28, "G"},
    {SDL_SCANCODE_H, 29, "H"},
    {SDL_SCANCODE_I, 30, "I"},
    {SDL_SCANCODE_J, 31, "J"},
    {SDL_SCANCODE_K, 32, "K"},
    {SDL_SCANCODE_L, 33, "L"},
    {SDL_SCANCODE_M, 34, "M"},
    {SDL_SCANCODE_N, 35, "N"},
    {SDL_SCANCODE_O, 36, "O"},
    {SDL_SCANCODE_P, 37, "P"},
    {SDL_SCANCODE_Q, 38, "Q"},
    {SDL_SCANCODE_R, 39, "R"},
    {SDL_SCANCODE_S, 40, "S"},
    {SDL_SCANCODE_T, 41, "T"},
    {SDL_SCANCODE_U, 42, "U"},
    {SDL_SCANCODE_V, 43, "V"},
    {SDL_SCANCODE_W, 44, "W"},
    {SDL_SCANCODE_X, 45, "X"},
    {SDL_SCANCODE_Y, 46, "Y"},
    {SDL_SCANCODE_Z, 47, "Z"},
    {SDL_SCANCODE_F1, 48, "F1"},
    {SDL_SCANCODE_F2, 49, "F2"},
    {SDL_SCANCODE_F3, 50, "F3"},
    {SDL_SCANCODE_F4, 51, "F4"},
    {SDL_SCANCODE_F5, 52, "F5"},
    {SDL_SCANCODE_F6, 53, "F6"},
    {SDL_SCANCODE_F7, 54, "F7"},
    {SDL_SCANCODE_F8, 55, "F8"},
    {SDL_SCANCODE_F9, 56, "F9"},
    {SDL_SCANCODE_F10, 57, "F10"},
    {SDL_SCANCODE_F11, 58, "F11"},
    {SDL_SCANCODE_F12, 59, "F12"},
    {SDL_SCANCODE_MINUS, 60, "Minus"},
    {SDL_SCANCODE_EQUALS, 61, "Equals"},
    {SDL_SCANCODE_LEFT, 62, "Left"},
    {SDL_SCANCODE_RIGHT, 63, "Right"},
    {SDL_SCANCODE_UP, 64, "Up"},
    {SDL_SCANCODE_DOWN, 65, "Down"},
    {SDL_SCANCODE_LEFTBRACKET, 66, "LeftBracket"},
    {SDL_SCANCODE_RIGHTBRACKET, 67, "RightBracket"},
    {SDL_SCANCODE_SEMICOLON, 68, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, 69, "Apostrophe"},
    {SDL_SCANCODE_GRAVE, 70, "Grave"},
    {SDL_SCANCODE_BACKSLASH, 71, "Backslash"},
    {SDL_SCANCODE_COMMA, 72, "Comma"},
    {SDL_SCANCODE_PERIOD, 73, "Period"},
    {SDL_SCANCODE_SLASH, 74, "Slash"},
    {SDL_SCANCODE_LSHIFT, 75, "LeftShift"},
    {SDL_SCANCODE_RSHIFT, 75, "RightShift"},
    {SDL_SCANCODE_LCTRL, 76, "LeftCtrl"},
    {SDL_SCANCODE_RCTRL, 76, "RightCtrl"},
    {SDL_SCANCODE_LALT, 77, "LeftAlt"},
    {SDL_SCANCODE_RALT, 77, "RightAlt"},
    {SDL_SCANCODE_CAPSLOCK, 78, "CapsLock"},
    {SDL_SCANCODE_PAUSE, 79, "Pause"},
    {SDL_SCANCODE_APPLICATION, 80, "Menu"},
};

// Scancode -> code, built once; scancodes are below SDL_NUM_SCANCODES.
const std::array<std::int8_t, SDL_NUM_SCANCODES>& codeByScancode() {
    static const auto table = [] {
        std::array<std::int8_t, SDL_NUM_SCANCODES> t{};
        // The fill must come before the loop: the array starts as zeros, and scancodes without a
        // row would otherwise read as code 0 instead of kUnmapped.
        t.fill(static_cast<std::int8_t>(KeyMap::kUnmapped));
        for (const Key& key : kKeys) {
            // Codes are narrowed to 8 bits, which holds up to 127; the highest in the table is 80.
            t[static_cast<std::size_t>(key.scancode)] = static_cast<std::int8_t>(key.code);
        }
        return t;
    }();
    return table;
}

// Compares without regard to case, so "leftshift" matches "LeftShift". Lengths must be equal, so a
// prefix does not match.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // tolower() is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

int KeyMap::engineCode(std::int32_t scancode) {
    // The scancode comes from events and scripts: anything is possible.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
        // Returned for a scancode outside the array, just as for one inside it that has no row, so
        // callers have one value to test for.
        return kUnmapped;
    }
    return codeByScancode()[static_cast<std::size_t>(scancode)];
}

// Gives the key's own scancode, not its code: "KeypadEnter" and "Return" yield different
// scancodes, though engineCode() maps both to 2. An unknown or empty name gives nothing, which
// makes the script parser refuse the line.
std::optional<std::int32_t> KeyMap::scancodeFromName(std::string_view name) {
    for (const Key& key : kKeys) {
        if (sameName(key.name, name)) {
            return static_cast<std::int32_t>(key.scancode);
        }
    }
    return std::nullopt;
}

} // namespace shell
