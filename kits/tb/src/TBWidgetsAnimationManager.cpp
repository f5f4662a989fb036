/*
 * Fades and moves widgets over time, and drops those animations when their widget is deleted. An
 * animation object writes its start value when it starts, an interpolated value on update and the
 * exact end value on a normal stop. One manager instance is registered as a global widget
 * listener, so a widget's deletion arrives at OnWidgetDelete and aborts whatever still points at
 * that widget. That link exists only between Init and Shutdown.
 */
#include "tb/TBWidgetsAnimationManager.h"

#include <memory>

#include "tb/TBWidget.h"

namespace tb {

TBWidgetAnimationOpacity::TBWidgetAnimationOpacity(TBWidget* widget, float src, float dst, bool die)
    : TBWidgetAnimationObject(widget), src_opacity_(src), dst_opacity_(dst), die_(die) {}

void TBWidgetAnimationOpacity::OnAnimationStart() {
    if (m_widget) m_widget->SetOpacity(src_opacity_);
}

void TBWidgetAnimationOpacity::OnAnimationUpdate(float p) {
    if (m_widget) m_widget->SetOpacity(src_opacity_ + (dst_opacity_ - src_opacity_) * p);
}

void TBWidgetAnimationOpacity::OnAnimationStop(bool aborted) {
    // An aborted fade keeps the opacity of its last update, and the widget is not told to die even
    // when die_ is set.
    if (!m_widget || aborted) return;
    m_widget->SetOpacity(dst_opacity_);
    if (die_) {
        TBWidget* w = m_widget;
        m_widget = nullptr;  // the widget's deletion must not find us again
        w->Die();
    }
}

TBWidgetAnimationRect::TBWidgetAnimationRect(TBWidget* widget, const TBRect& src, const TBRect& dst)
    : TBWidgetAnimationObject(widget), src_rect_(src), dst_rect_(dst), mode_(MODE_SRC_TO_DST) {}

TBWidgetAnimationRect::TBWidgetAnimationRect(TBWidget* widget, const TBRect& delta, MODE mode)
    : TBWidgetAnimationObject(widget), delta_rect_(delta), mode_(mode) {}

void TBWidgetAnimationRect::OnAnimationStart() {
    if (!m_widget) return;
    // The delta modes read the widget's rect at start, not at construction, so they begin from
    // wherever it is by then. With x at 10 and a delta x of 5, MODE_DELTA_IN runs from 10 to 15
    // and the other delta mode from 10 to 5.
    if (mode_ != MODE_SRC_TO_DST) {
        TBRect r = m_widget->GetRect();
        int s = mode_ == MODE_DELTA_IN ? 1 : -1;
        src_rect_ = r;
        dst_rect_ = TBRect(r.x + s * delta_rect_.x, r.y + s * delta_rect_.y, r.w + s * delta_rect_.w, r.h + s * delta_rect_.h);
    }
    m_widget->SetRect(src_rect_);
}

void TBWidgetAnimationRect::OnAnimationUpdate(float p) {
    if (!m_widget) return;
    // The difference is taken in double because two far-apart ints could overflow an int
    // subtraction.
    auto lerp = [p](int a, int b) { return tb_clamp_to_int(a + (static_cast<double>(b) - a) * p); };
    m_widget->SetRect(TBRect(lerp(src_rect_.x, dst_rect_.x), lerp(src_rect_.y, dst_rect_.y), lerp(src_rect_.w, dst_rect_.w),
                             lerp(src_rect_.h, dst_rect_.h)));
}

void TBWidgetAnimationRect::OnAnimationStop(bool aborted) {
    if (m_widget && !aborted) m_widget->SetRect(dst_rect_);
}

namespace {
std::unique_ptr<TBWidgetsAnimationManager> g_widgets_animation_manager;
}

void TBWidgetsAnimationManager::Init() {
    if (g_widgets_animation_manager) return;
    g_widgets_animation_manager = std::make_unique<TBWidgetsAnimationManager>();
    TBWidgetListener::AddGlobalListener(g_widgets_animation_manager.get());
}

void TBWidgetsAnimationManager::Shutdown() {
    // Animations go first, while the manager still listens, so a widget deleted by a stop callback
    // still has its other animations aborted.
    TBAnimationManager::AbortAllAnimations();
    g_widgets_animation_manager.reset();  // its destructor leaves the listener list
}

bool TBWidgetsAnimationManager::IsInitialized() { return g_widgets_animation_manager != nullptr; }

// A type_id of zero matches every type. The loop ends only because AbortAnimation takes the object
// out of the list; one that stayed would be found again forever.
void TBWidgetsAnimationManager::AbortAnimations(TBWidget* widget, TB_TYPE_ID type_id) {
    // Aborting runs callbacks that may abort others; look again each time.
    for (;;) {
        TBAnimationObject* found = nullptr;
        for (TBAnimationObject* a : TBAnimationManager::GetAnimations()) {
            auto* wa = TBSafeCast<TBWidgetAnimationObject>(a);
            if (wa && wa->m_widget == widget && (!type_id || a->IsOfTypeId(type_id))) {
                found = a;
                // Leaving the range loop before aborting keeps its iterators from being used after
                // the list has changed.
                break;
            }
        }
        if (!found) return;
        TBAnimationManager::AbortAnimation(found, true);
    }
}

bool TBWidgetsAnimationManager::HasAnimationsRunning(TBWidget* widget) {
    for (TBAnimationObject* a : TBAnimationManager::GetAnimations()) {
        auto* wa = TBSafeCast<TBWidgetAnimationObject>(a);
        if (wa && wa->m_widget == widget) return true;
    }
    return false;
}

void TBWidgetsAnimationManager::OnWidgetDelete(TBWidget* widget) { AbortAnimations(widget); }

}  // namespace tb
