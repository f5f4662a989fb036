#pragma once

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// The about box, with a link to the privacy policy (a build setting) that
// the platform opens; the box stays. Appears at once, without the opening
// animation. Layout "data/gui/hangar/about_popup.tb.txt".
class AboutWindow : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(AboutWindow, DefaultWindow);

    static constexpr const char* kLayout = "data/gui/hangar/about_popup.tb.txt";
    static const char* privacyPolicyUrl();

    AboutWindow();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
};

} // namespace zorva
