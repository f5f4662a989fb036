/*
 * Picks the control scheme in use and keeps the language table's instructions matched to it. After
 * a language load, the touch texts are copied aside, because showing another scheme overwrites
 * them under their own keys. Later switches take the mouse or pad text from the table and the
 * touch text from that copy. A load must therefore be reported before its texts are switched.
 */
#include "game/ui/common/ControlScheme.h"

#include "engine/platform/Platform.h"
#include "game/online/PlatformServices.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBLanguage.h"

namespace zorva {

ControlScheme currentControlScheme() {
    // Pads win even on a device whose screen has been touched.
    if (ui::hasGameControllers() || platform::isTvDevice()) return ControlScheme::PAD;
    if (grelt::platform::touchScreenUsed()) return ControlScheme::TOUCH;
    return ControlScheme::MOUSE_AND_KEYS;
}

bool touchScreenAvailable() { return grelt::platform::touchScreenUsed() || grelt::platform::touchScreenPresent(); }

const std::vector<ControlSchemeTexts::Forms>& ControlSchemeTexts::forms() {
    static const std::vector<Forms> list = {
        {"TAP_TO_CONTINUE", "CLICK_TO_CONTINUE", "PRESS_X_TO_CONTINUE"},
        {"TUTORIAL_INFO_FIRST_ACTION", "TUTORIAL_INFO_FIRST_ACTION_MOUSE", "GAMEPAD_TUTORIAL_TEXT"},
        {"TUTORIAL_INFO_FIRST_SOLAR_SYSTEM", "TUTORIAL_INFO_FIRST_SOLAR_SYSTEM_MOUSE",
         "TUTORIAL_INFO_FIRST_SOLAR_SYSTEM_PAD"},
        {"TUTORIAL_INFO_FIRST_GALAXY_MAP", "TUTORIAL_INFO_FIRST_GALAXY_MAP_MOUSE", "TUTORIAL_INFO_FIRST_GALAXY_MAP_PAD"},
        {"TUTORIAL_INFO_AIM", "TUTORIAL_INFO_AIM_MOUSE", "TUTORIAL_INFO_AIM_PAD"},
        {"TUTORIAL_INFO_FIRST_MINING", "TUTORIAL_INFO_FIRST_MINING_MOUSE", "TUTORIAL_INFO_FIRST_MINING_PAD"},
    };
    return list;
}

// Expects a freshly loaded table: if it already showed the mouse forms, those would be kept as the
// touch ones.
void ControlSchemeTexts::languageLoaded(tb::TBLanguage& table, ControlScheme scheme) {
    m_touchForms.clear();
    for (const Forms& form : forms()) {
        const tb::TBID key(form.key);
        if (table.HasString(key)) m_touchForms[key] = table.GetString(key);
    }
    // Without the reset, a reload under an unchanged scheme would make show return early and leave
    // the new table with its touch forms.
    m_shown.reset();
    show(table, scheme);
}

void ControlSchemeTexts::show(tb::TBLanguage& table, ControlScheme scheme) {
    if (m_shown == scheme) return;
    m_shown = scheme;
    for (const Forms& form : forms()) {
        const tb::TBID key(form.key);
        const auto touch = m_touchForms.find(key);
        // A key the language lacked at load stays absent, even if its mouse or pad form exists.
        if (touch == m_touchForms.end()) continue;
        const char* other = scheme == ControlScheme::MOUSE_AND_KEYS ? form.mouseKey
                            : scheme == ControlScheme::PAD          ? form.padKey
                                                                    : nullptr;
        // A language without the scheme's form says the touch one rather
        // than nothing.
        const bool hasOther = other != nullptr && table.HasString(tb::TBID(other));
        // For TOUCH there is no other key, so the saved text goes back in: moving from PAD to
        // TOUCH restores what the pad form replaced. The string holds its own copy while SetString
        // changes the table.
        const std::string text = hasOther ? std::string(table.GetString(tb::TBID(other))) : touch->second;
        table.SetString(key, text.c_str());
    }
}

} // namespace zorva
