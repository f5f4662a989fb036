#pragma once
#include "tb/TBAnimation.h"
#include "tb/TBGeometry.h"
#include "tb/TBWidgetListener.h"

namespace tb {

class TBWidget;

// An animation of one widget; aborted when the widget is deleted.
class TBWidgetAnimationObject : public TBAnimationObject {
public:
    TBOBJECT_SUBCLASS(TBWidgetAnimationObject, TBAnimationObject);
    explicit TBWidgetAnimationObject(TBWidget* widget) : m_widget(widget) {}
    TBWidget* m_widget;
};

// Opacity from src to dst; with die, the widget dies when the animation
// completes (not when it is aborted).
class TBWidgetAnimationOpacity : public TBWidgetAnimationObject {
public:
    TBOBJECT_SUBCLASS(TBWidgetAnimationOpacity, TBWidgetAnimationObject);
    TBWidgetAnimationOpacity(TBWidget* widget, float src_opacity, float dst_opacity, bool die);
    void OnAnimationStart() override;
    void OnAnimationUpdate(float progress) override;
    void OnAnimationStop(bool aborted) override;

private:
    float src_opacity_, dst_opacity_;
    bool die_;
};

// Rectangle from src to dst, or by a delta from the rectangle the widget
// has when the animation starts: DELTA_IN animates from it to it + delta,
// DELTA_OUT from it to it - delta.
class TBWidgetAnimationRect : public TBWidgetAnimationObject {
public:
    TBOBJECT_SUBCLASS(TBWidgetAnimationRect, TBWidgetAnimationObject);
    enum MODE { MODE_SRC_TO_DST, MODE_DELTA_IN, MODE_DELTA_OUT };
    TBWidgetAnimationRect(TBWidget* widget, const TBRect& src_rect, const TBRect& dst_rect);
    TBWidgetAnimationRect(TBWidget* widget, const TBRect& delta_rect, MODE mode);
    void OnAnimationStart() override;
    void OnAnimationUpdate(float progress) override;
    void OnAnimationStop(bool aborted) override;
    const TBRect& GetSrcRect() const { return src_rect_; }
    const TBRect& GetDstRect() const { return dst_rect_; }

private:
    TBRect src_rect_, dst_rect_, delta_rect_;
    MODE mode_;
};

// Keeps widget animations from outliving their widgets.
class TBWidgetsAnimationManager : public TBWidgetListener {
public:
    static void Init();
    static void Shutdown();
    static bool IsInitialized();
    // Aborts (and deletes) every animation of the widget, optionally only of
    // one animation class.
    static void AbortAnimations(TBWidget* widget, TB_TYPE_ID type_id = nullptr);
    static bool HasAnimationsRunning(TBWidget* widget);

    void OnWidgetDelete(TBWidget* widget) override;
};

}  // namespace tb
