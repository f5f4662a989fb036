#pragma once

#include <functional>

#include "engine/core/NonCopyable.h"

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

    // Called on a tap of the bar; empty by default.
    std::function<void()> onClick;
};

} // namespace zorva
