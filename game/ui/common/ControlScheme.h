#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBID.h"

namespace tb {
class TBLanguage;
}

namespace zorva {

// How the player plays: the desktop's mouse and keys, a game pad, or a
// touch screen. The lessons, the prompts and the options' Controls tab
// speak of the scheme in use, as the level's controls follow it.
enum class ControlScheme { MOUSE_AND_KEYS, PAD, TOUCH };

// A connected pad (or a TV device's remote) first, then a touch screen
// touched in this run; else the mouse and keys.
ControlScheme currentControlScheme();

// Whether a touch screen is there (one was touched in this run, or the
// platform reports one): the touch and tilt steering choice is offered then.
bool touchScreenAvailable();

// The language table's texts that tell how to play are its touch forms (the
// language files hold them under their own keys); ControlSchemeTexts puts
// the scheme's forms in their place, so that every screen, layout file and
// prompt asking for the key reads the one that fits.
class ControlSchemeTexts {
public:
    struct Forms {
        const char* key;       // holds the touch form
        const char* mouseKey;  // the form for the mouse and keys
        const char* padKey;    // the form for a pad
    };
    static const std::vector<Forms>& forms();

    // The table was (re)loaded: its touch forms are kept, then the scheme's
    // are put in.
    void languageLoaded(tb::TBLanguage& table, ControlScheme scheme);
    // Puts in the scheme's forms when the table holds another scheme's.
    void show(tb::TBLanguage& table, ControlScheme scheme);
    std::optional<ControlScheme> shown() const { return m_shown; }

private:
    std::unordered_map<tb::TBID, std::string> m_touchForms;
    std::optional<ControlScheme> m_shown;
};

} // namespace zorva
