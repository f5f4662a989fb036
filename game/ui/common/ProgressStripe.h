#pragma once

#include "tb/TBGeometry.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBAnimationObject;
class TBWidget;
}

namespace zorva {

// A bar that shows a fraction by its width: the widget's rectangle when the
// stripe is made is the full bar; fractions are clamped to [0, 1].
class ProgressStripe {
public:
    explicit ProgressStripe(tb::TBWidget* widget);

    void setProgress(float fraction);
    // From one fraction to another, smooth-step curve; null when the widget
    // is gone.
    tb::TBAnimationObject* animateProgress(float from, float to, float seconds);

    const tb::TBRect& getFullRect() const { return m_full; }

private:
    tb::TBRect widthAt(float fraction) const;

    tb::TBWidgetSafePointer m_widget;
    tb::TBRect m_full;
};

} // namespace zorva
