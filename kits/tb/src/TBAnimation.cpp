#include "tb/TBAnimation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "tb/TBSystem.h"
#include "tb/TBWidget.h"

namespace tb {

float tb_animation_curve(ANIMATION_CURVE curve, float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    switch (curve) {
        case ANIMATION_CURVE_SLOW_DOWN: return 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
        case ANIMATION_CURVE_SPEED_UP: return p * p * p;
        case ANIMATION_CURVE_BEZIER: return p * p * (3.0f - 2.0f * p);
        case ANIMATION_CURVE_SMOOTH: return p * p * p * (p * (p * 6.0f - 15.0f) + 10.0f);
        default: return p;
    }
}

void TBAnimationObject::AddListener(TBAnimationListener* l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void TBAnimationObject::RemoveListener(TBAnimationListener* l) {
    // Leave a hole while callbacks may be iterating; holes are skipped.
    std::replace(listeners_.begin(), listeners_.end(), l, static_cast<TBAnimationListener*>(nullptr));
}

void TBAnimationObject::InvokeStart() {
    OnAnimationStart();
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i]) listeners_[i]->OnAnimationStart(this);
}

void TBAnimationObject::InvokeUpdate(float progress) {
    OnAnimationUpdate(progress);
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i]) listeners_[i]->OnAnimationUpdate(this, progress);
}

void TBAnimationObject::InvokeStop(bool aborted) {
    OnAnimationStop(aborted);
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i]) listeners_[i]->OnAnimationStop(this, aborted);
}

namespace {
std::vector<TBAnimationObject*> g_animations;

bool remove_running(TBAnimationObject* obj) {
    auto it = std::find(g_animations.begin(), g_animations.end(), obj);
    if (it == g_animations.end()) return false;
    g_animations.erase(it);
    return true;
}
}  // namespace

const std::vector<TBAnimationObject*>& TBAnimationManager::GetAnimations() { return g_animations; }

void TBAnimationManager::Update() {
    TBWidget::DeferDeleteScope defer;
    double now = TBSystem::GetTimeMS();
    // Callbacks may start or abort animations; walk a snapshot and skip the
    // ones that are gone.
    std::vector<TBAnimationObject*> snapshot = g_animations;
    for (TBAnimationObject* obj : snapshot) {
        if (!IsAnimationRunning(obj)) continue;
        if (obj->adjust_start_time) {
            obj->animation_start_time = now;
            obj->adjust_start_time = false;
        }
        double elapsed = now - obj->animation_start_time;
        float p = obj->animation_duration > 0 ? static_cast<float>(std::clamp(elapsed / obj->animation_duration, 0.0, 1.0)) : 1.0f;
        obj->InvokeUpdate(tb_animation_curve(obj->animation_curve, p));
        if (p >= 1.0f && remove_running(obj)) {
            // Finished and no longer the manager's: it goes even when a
            // listener of its stop fails (out of memory).
            std::unique_ptr<TBAnimationObject> finished(obj);
            obj->animating_ = false;
            obj->InvokeStop(false);
        }
    }
}

bool TBAnimationManager::HasAnimationsRunning() { return !g_animations.empty(); }

bool TBAnimationManager::IsAnimationRunning(const TBAnimationObject* obj) {
    return std::find(g_animations.begin(), g_animations.end(), obj) != g_animations.end();
}

void TBAnimationManager::StartAnimation(TBAnimationObject* obj, ANIMATION_CURVE curve, double duration, ANIMATION_TIME timing) {
    if (!obj) return;
    if (IsAnimationRunning(obj)) AbortAnimation(obj, false);
    obj->animation_curve = curve;
    obj->animation_duration = std::max(0.0, duration);
    obj->animation_start_time = TBSystem::GetTimeMS();
    obj->adjust_start_time = timing == ANIMATION_TIME_FIRST_UPDATE;
    obj->animating_ = true;
    g_animations.push_back(obj);
    obj->InvokeStart();
}

void TBAnimationManager::AbortAnimation(TBAnimationObject* obj, bool delete_animation) {
    if (!remove_running(obj)) return;
    // No longer the manager's: it goes, when asked, even when a listener of
    // its stop fails (out of memory).
    std::unique_ptr<TBAnimationObject> aborted(delete_animation ? obj : nullptr);
    obj->animating_ = false;
    obj->InvokeStop(true);
}

void TBAnimationManager::AbortAllAnimations() {
    // Every one goes, whatever a listener of a stop meets: the GUI is taken
    // down, and what a listener could not do for want of memory is dropped.
    while (!g_animations.empty()) {
        try {
            AbortAnimation(g_animations.back(), true);
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace tb
