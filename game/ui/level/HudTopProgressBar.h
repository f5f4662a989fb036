#pragma once

#include <functional>

#include "engine/core/NonCopyable.h"

namespace tb {
class TBWidget;
}

namespace zorva {

// A bar of the HUD's top row (health, boost, cargo): a fill fraction, an
// optional caption, visibility, and a tap callback.
class HudTopProgressBar : public grelt::NonCopyable {
public:
    virtual ~HudTopProgressBar() = default;

    virtual void setProgress(float fraction) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setText(const char* text) = 0;
    // The fill, with its caption saying it as a whole percentage (0 to 100),
    // so that the number never tells another story than the bar.
    void setProgressWithPercent(float fraction);

    // Whether a tap on the widget is the bar's: one of its tap targets,
    // while it has an onClick to call.
    virtual bool takesTapOn(const tb::TBWidget* widget) const = 0;

    // Called on a tap of the bar; empty by default.
    std::function<void()> onClick;
};

} // namespace zorva
