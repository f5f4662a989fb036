/*
 * Runs an endless grow and shrink pulse by chaining rect animations: OnProcess starts the first,
 * and each OnAnimationStop starts the opposite one. m_animation is the one being followed, and
 * m_restRect the size the pulse returns to. A click ends the chain for good and puts the button
 * back at rest.
 */
#include "game/ui/common/GooglePlaySignInButton.h"

#include "game/ui/common/UiServices.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWidgetsReader.h"

namespace zorva {

namespace {
constexpr int kGrowDp = 7;
constexpr double kGrowMs = 500.0;
constexpr double kShrinkMs = 800.0;
} // namespace

GooglePlaySignInButton::GooglePlaySignInButton() { SetSkinBg(tb::TBID("BtnGooglePlaySignIn")); }

GooglePlaySignInButton::~GooglePlaySignInButton() {
    // The animation would otherwise keep a pointer to a listener that no longer exists.
    if (tb::TBAnimationObject* animation = m_animation) {
        m_animation = nullptr;
        animation->RemoveListener(this);
    }
}

void GooglePlaySignInButton::registerFactory(tb::TBWidgetsReader& reader) {
    reader.AddFactory("GooglePlaySignInButton", [](tb::INFLATE_INFO*) { return new GooglePlaySignInButton; });
}

void GooglePlaySignInButton::follow(tb::TBAnimationObject* animation) {
    m_animation = animation;
    animation->AddListener(this);
}

void GooglePlaySignInButton::grow() {
    const int d = ui::dp(kGrowDp);
    const tb::TBRect& r = m_restRect;
    // Moving the corner by d and adding 2 * d to the size keeps the centre still: with d = 7, a
    // rest rect of 100, 50, 80, 40 grows to 93, 43, 94, 54.
    auto* animation = new tb::TBWidgetAnimationRect(this, r, tb::TBRect(r.x - d, r.y - d, r.w + 2 * d, r.h + 2 * d));
    tb::TBAnimationManager::StartAnimation(animation, tb::ANIMATION_CURVE_BEZIER, kGrowMs);
    follow(animation);
}

void GooglePlaySignInButton::shrink() {
    auto* animation = new tb::TBWidgetAnimationRect(this, GetRect(), m_restRect);
    tb::TBAnimationManager::StartAnimation(animation, tb::ANIMATION_CURVE_SLOW_DOWN, kShrinkMs);
    follow(animation);
}

void GooglePlaySignInButton::OnProcess() {
    ++m_processedFrames;
    // The first frame is let pass before the rest rect is read. A running animation also stops
    // here, or a half-grown rect would be taken as the rest size.
    if (m_processedFrames < 2 || m_clicked || m_animation != nullptr) return;
    m_restRect = GetRect();
    m_phase = 0;
    grow();
}

void GooglePlaySignInButton::OnAnimationStop(tb::TBAnimationObject* animation, bool /*aborted*/) {
    animation->RemoveListener(this);
    // A stop from an animation no longer followed must not start another pulse.
    if (animation != m_animation) return;
    m_animation = nullptr;
    if (m_clicked) return;
    // Phase 0 is growing and 1 is shrinking, so the end of a growth flips 0 to 1 and shrinks.
    m_phase = 1 - m_phase;
    if (m_phase == 1) {
        shrink();
    } else {
        grow();
    }
}

bool GooglePlaySignInButton::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target == this && !m_clicked) {
        m_clicked = true;
        if (tb::TBAnimationObject* animation = m_animation) {
            // Detached before the abort, so that the abort's stop notice cannot reach
            // OnAnimationStop.
            m_animation = nullptr;
            animation->RemoveListener(this);
            tb::TBAnimationManager::AbortAnimation(animation);
        }
        // Before the second frame m_restRect has not been read yet, and setting it would collapse
        // the button.
        if (m_processedFrames >= 2) SetRect(m_restRect);
    }
    return tb::TBButton::OnEvent(ev);
}

} // namespace zorva
