#pragma once

#include <array>
#include <utility>

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

class OptionsWindow;

// Picks one of the four languages. The language in use has its button
// disabled; another one asks for a confirmation ("LANGUAGE_CHANGE_CONFIRM",
// or "LANGUAGE_CHANGE_CONFIRM_GAMEPLAY" when the options were opened from a
// level, which starts again), whose OK hands the language to the options
// window and closes both: the options window's opener applies it. Cancel
// only closes the confirmation. Appears at once, without the opening
// animation. Layout "data/gui/hangar/language_change.tb.txt".
class LanguageChangePopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(LanguageChangePopup, DefaultWindow);

    static constexpr const char* kLayout = "data/gui/hangar/language_change.tb.txt";

    explicit LanguageChangePopup(OptionsWindow* owner);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    bool isFromGameplay() const { return m_fromGameplay; }
    // The buttons and their languages, in the layout's order.
    static const std::array<std::pair<const char*, grelt::Id>, 4>& languageByButton();

private:
    // The options window stays open under this modal popup, but it may still
    // go first (a scene change): it is reached only while it exists.
    tb::TBWidgetSafePointer m_owner;
    bool m_fromGameplay;
};

} // namespace zorva
