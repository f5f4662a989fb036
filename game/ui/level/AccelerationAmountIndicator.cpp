/*
 * Turns throttle and boost into one eased value, m_value, that both the picture and the digits are
 * drawn from. Each update() first advances the running tween, then either sets a target, shows the
 * gauge or counts down to hiding it, and last places the digits. Setting a target goes through
 * show(), which restarts the rest timer; countDown() starts the fade-out when the timer runs out.
 * m_hidden keeps either fade from being started twice in a row.
 */
#include "game/ui/level/AccelerationAmountIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/mission/PlayerShipControlsState.h"
#include "tb/TBCore.h"
#include "tb/TBRenderer.h"
#include "tb/TBTextField.h"

namespace zorva {

namespace {

constexpr float kRestSeconds = 1.5f;
// Between the number's arrow and the gauge, in dp.
constexpr int kArrowGapDp = 2;

// Left and right stripes lie side by side: both are 26% of the parent's width, the left one starts
// at 24.5% and the right one where the left ends. centreY is the stripe's middle as a fraction of
// the parent's height. The opacity starts at 0, so the first show() has something to fade in.
void placeStripe(tb::TBWidget* stripe, const tb::TBRect& parent, float centreY, bool right) {
    if (stripe == nullptr) return;
    const tb::TBRect& own = stripe->GetRect();
    const int sw = static_cast<int>(static_cast<float>(parent.w) * 0.26f);
    // Keeps the stripe's proportions: 100 by 20 brought to a width of 50 becomes 10 high. A stripe
    // without width keeps its height, which avoids dividing by zero.
    const int sh = own.w > 0 ? own.h * sw / own.w : own.h;
    const int x = static_cast<int>(static_cast<float>(parent.w) * 0.245f) + (right ? sw : 0);
    const int y = static_cast<int>(static_cast<float>(parent.h) * centreY - static_cast<float>(sh) * 0.5f);
    stripe->SetRect(tb::TBRect(x, y, sw, sh));
    stripe->SetOpacity(0.0f);
}

} // namespace

AccelerationAmountIndicator::AnimWrapper::AnimWrapper(tb::TBAnimationObject* animation) : m_animation(animation) {
    if (m_animation != nullptr) m_animation->AddListener(this);
}

// The running check comes before the pointer is used, since the animation belongs to the animation
// manager and not to this wrapper.
AccelerationAmountIndicator::AnimWrapper::~AnimWrapper() {
    if (m_animation != nullptr && tb::TBAnimationManager::IsAnimationRunning(m_animation)) {
        m_animation->RemoveListener(this);
    }
}

// Only forgets the animation. The wrapper itself stays in m_fades until update() sweeps it,
// because erasing it here would destroy it inside its own method.
void AccelerationAmountIndicator::AnimWrapper::OnAnimationStop(tb::TBAnimationObject* animation, bool) {
    animation->RemoveListener(this);
    m_animation = nullptr;
}

AccelerationAmountIndicator::AccelerationAmountIndicator(tb::TBWidget* parent, bool rightSide)
    : m_mirrored(rightSide), m_digitsHidden(rightSide) {
    if (tb::g_image_manager != nullptr) m_image = tb::g_image_manager->GetImage(kImage);
    SetImage(m_image);
    const tb::TBRect p = parent != nullptr ? parent->GetRect() : tb::TBRect();
    const float aspect = m_image.Height() > 0 ? static_cast<float>(m_image.Width()) / m_image.Height() : 0.5f;
    const int h = static_cast<int>(static_cast<float>(p.h) * 0.61f);
    const int w = static_cast<int>(aspect * static_cast<float>(h));
    // Worked through for a parent 200 high and a picture half as wide as high: h is 122, w is 61,
    // y is 39, and x is -6 on the left or 55 on the right, one gauge width further.
    const int x = static_cast<int>(-0.11f * static_cast<float>(w)) + (rightSide ? w : 0);
    const int y = static_cast<int>(static_cast<float>(p.h) * 0.5f - static_cast<float>(h) * 0.5f);
    SetRect(tb::TBRect(x, y, w, h));
    // Kept as the reference for the clip in OnPaint() and for the height the digits travel in
    // update().
    m_rest = GetRect();
    if (parent != nullptr) {
        m_topStripe.Set(parent->GetWidgetByID(tb::TBID("top_stripe")));
        m_bottomStripe.Set(parent->GetWidgetByID(tb::TBID("bottom_stripe")));
    }
    placeStripe(m_topStripe.Get(), p, 0.195f, rightSide);
    placeStripe(m_bottomStripe.Get(), p, 0.805f, rightSide);
    SetOpacity(0.0f);
    SetIgnoreInput(true);

    m_text = new tb::TBTextField;
    m_text->SetSkinBg(tb::TBID("WhiteText"));
    m_text->SetText("1000");
    AddChild(m_text);
    OnInflateChild(m_text);
    // The gauge is narrower than four digits, which its child gravity keeps
    // the field within: the field gets the whole width of "1000". Its digits
    // end at its right edge, where the arrow starts, so that "0" points at
    // the bar as closely as "200" does.
    const tb::TBRect& sized = m_text->GetRect();
    m_text->SetRect(tb::TBRect(sized.x, sized.y, m_text->GetPreferredSize().pref_w, sized.h));
    m_text->SetTextAlign(tb::TB_TEXT_ALIGN_RIGHT);
    // Agrees with the starting m_value of 100; update() rewrites the digits only in frames where a
    // tween moves.
    m_text->SetText("100");
    m_arrow = new tb::TBSkinImage(tb::TBID("AccelIndicatorArrow"));
    m_text->AddChild(m_arrow);
    m_text->OnInflateChild(m_arrow);
    if (m_digitsHidden) {
        m_text->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        m_arrow->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

// Destroying the wrappers takes them off fades that are still running, so no animation is left
// with a dead listener.
AccelerationAmountIndicator::~AccelerationAmountIndicator() { m_fades.clear(); }

int AccelerationAmountIndicator::displayNumber(int value) {
    const float f = static_cast<float>(value) / kMaxValue;
    if (f > 0.801f) return 100 + std::min(static_cast<int>((f - 0.8f) / 0.2f * 100.0f + 0.5f), 100);
    return std::min(value, 100);
}

void AccelerationAmountIndicator::fade(tb::TBAnimationObject* animation) {
    if (animation != nullptr) m_fades.push_back(std::make_unique<AnimWrapper>(animation));
}

// The list is swapped out before the first abort, so the listeners called back during it work on
// wrappers that stay alive until this method returns, and m_fades is empty for the fades that
// follow.
void AccelerationAmountIndicator::abortFades() {
    std::list<std::unique_ptr<AnimWrapper>> fades;
    fades.swap(m_fades);
    for (const auto& wrapper : fades) {
        if (tb::TBAnimationObject* animation = wrapper->animation()) tb::TBAnimationManager::AbortAnimation(animation);
    }
}

// Called in every frame that should keep the gauge up, not just once. The fade-in starts only on
// the way out of hiding, after a fade-out still under way has been aborted, so the two do not
// fight over the opacity.
void AccelerationAmountIndicator::show(float dt) {
    if (m_hidden) {
        abortFades();
        for (tb::TBWidget* widget : {m_topStripe.Get(), m_bottomStripe.Get(), static_cast<tb::TBWidget*>(this)}) {
            if (widget != nullptr) fade(utils::fadeInWidget(widget, tb::ANIMATION_CURVE_BEZIER, 200.0));
        }
        m_hidden = false;
    }
    m_hideTimer = kRestSeconds;
    if (!m_eased) countDown(dt);
}

// A running tween holds the timer, so the gauge cannot fade while its value is moving. Once
// hidden, further calls leave the timer at 0 and start no second fade.
void AccelerationAmountIndicator::countDown(float dt) {
    if (m_eased) return;
    m_hideTimer -= dt;
    if (m_hideTimer > 0.0f) return;
    m_hideTimer = 0.0f;
    if (m_hidden) return;
    abortFades();
    for (tb::TBWidget* widget : {m_topStripe.Get(), m_bottomStripe.Get(), static_cast<tb::TBWidget*>(this)}) {
        if (widget != nullptr) fade(utils::fadeOutWidget(widget, false, 1500.0));
    }
    m_hidden = true;
}

// The tween starts from the value on show, not from the old target, so a change in mid-course does
// not jump. Its length grows with the distance up to a cap: 10 points take 0.4 s, while 25 would
// take 1 s and are cut to 0.7 s. Repeating the same target leaves the tween alone and merely keeps
// the gauge shown.
void AccelerationAmountIndicator::setTarget(int value, float dt) {
    if (value != m_target) {
        const float change = static_cast<float>(value - m_value);
        const float seconds = std::min(std::fabs(change) / 100.0f * 4.0f, 0.7f);
        m_eased = std::make_unique<utils::Tween<float>>(&utils::EaseOut<float>, static_cast<float>(m_value), change,
                                                        seconds);
        m_target = value;
    }
    show(dt);
}

void AccelerationAmountIndicator::update(grelt::World& world, const PlayerShipControlsState& state) {
    const float dt = ui::gameFrameSeconds();
    m_fades.remove_if([](const std::unique_ptr<AnimWrapper>& wrapper) { return wrapper->animation() == nullptr; });
    // The player is looked up by name only when the entity held is no longer alive, so a newly
    // spawned ship is picked up without a search in every frame.
    if (!world.alive(m_player)) {
        m_player = world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
    }

    std::string text;
    if (m_eased) {
        m_eased->update(dt);
        m_value = std::clamp(static_cast<int>(m_eased->current), 0, kMaxValue);
        text = std::to_string(displayNumber(m_value));
        if (m_eased->done) {
            m_eased.reset();
            // The rest time begins when the value arrives, not when the throttle was moved.
            m_hideTimer = kRestSeconds;
        }
    }

    const auto* players = world.findProcessor<PlayerComponentProcessor>();
    const PlayerAccelerationController* boost =
        players != nullptr && world.alive(m_player) && players->has(m_player) ? players->getAccelerationController()
                                                                                : nullptr;
    if (boost != nullptr && boost->getState() == PlayerAccelerationController::State::BOOSTING) {
        m_boosting = true;
        setTarget(kMaxValue, dt);
    } else {
        const bool changed = state.throttleChanged;
        const int t = changed ? state.throttle : 0;
        // A throttle change in the frame the boost ends wins over the return to 100. Clearing
        // m_boosting makes that return happen once, after which the countdown can run.
        if (m_boosting && !changed) {
            // Back to full throttle once the boost is over.
            m_boosting = false;
            setTarget(100, dt);
        } else {
            m_boosting = false;
            if (changed) {
                setTarget(t, dt);
            } else if (state.throttleAdjusted) {
                show(dt);
            } else {
                countDown(dt);
            }
        }
    }

    if (GetOpacity() != 0.0f && !m_digitsHidden) {
        if (!text.empty()) m_text->SetText(text.c_str());
        const float f = static_cast<float>(m_value) / kMaxValue;
        const tb::TBRect& r = m_text->GetRect();
        const tb::TBRect& a = m_arrow->GetRect();
        const int arrowX = r.w + ui::dp(kArrowGapDp);
        // The number rides an arc beside the gauge, but its arrow's tip
        // stays left of the bar: near the arc's ends (full throttle, the
        // boost zone) the arc alone would lay the digits over the bar.
        const int arc = static_cast<int>(std::sin(f * 3.14159265f) * -static_cast<float>(ui::dp(57)));
        const int x = std::min(arc, -(arrowX + a.w + ui::dp(kArrowGapDp)));
        // The value sets the height of the number's middle: at 100 of 125 in a gauge 122 high that
        // is 24 from the top, so a field 20 high sits at y 14.
        const int y = static_cast<int>((1.0f - f) * static_cast<float>(m_rest.h) - static_cast<float>(r.h / 2));
        m_text->SetRect(tb::TBRect(x, y, r.w, r.h));
        m_arrow->SetRect(tb::TBRect(arrowX, r.h / 2 - a.h / 2, a.w, a.h));
        // The same limit as in displayNumber(), so the arrow turns red together with the first
        // number above 100.
        m_arrow->SetSkinBg(tb::TBID(f > 0.801f ? "AccelIndicatorArrowRed" : "AccelIndicatorArrow"));
    }
    if (m_digitsHidden) {
        m_text->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        m_arrow->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

void AccelerationAmountIndicator::OnPaint(tb::TBSkinPaintProps&) {
    tb::TBBitmapFragment* bitmap = m_image.GetBitmap();
    if (bitmap == nullptr || tb::g_renderer == nullptr) return;
    // Clips away the empty part at the top: a value of 100 in a gauge 122 high leaves out the
    // first 24 rows. The rectangle reaches past the bottom, but it is intersected with the clip
    // already in force.
    const int top = static_cast<int>((1.0f - static_cast<float>(m_value) / kMaxValue) * static_cast<float>(m_rest.h));
    const tb::TBRect old = tb::g_renderer->SetClipRect(tb::TBRect(0, top, m_rest.w, m_rest.h), true);
    const int w = m_image.Width();
    // A source that starts at the right edge with a negative width draws the picture mirrored.
    const tb::TBRect source = m_mirrored ? tb::TBRect(w, 0, -w, m_image.Height()) : tb::TBRect(0, 0, w, m_image.Height());
    tb::g_renderer->DrawBitmap(GetPaddingRect(), source, bitmap);
    tb::g_renderer->SetClipRect(old, false);
}

} // namespace zorva
