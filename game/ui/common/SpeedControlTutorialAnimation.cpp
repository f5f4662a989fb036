#include "game/ui/common/SpeedControlTutorialAnimation.h"

#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

constexpr double kPanelSlideMs = 400.0;
constexpr double kPressMs = 400.0;
constexpr double kFingerFadeInMs = 100.0;
constexpr double kDragMs = 1000.0;
constexpr double kLiftMs = 1000.0;

int truncated(float value) { return static_cast<int>(value); }

} // namespace

SpeedControlTutorialAnimation::SpeedControlTutorialAnimation(const char* layout) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, layout);
    utils::layOutChildren(this);
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
    m_finger.Set(GetWidgetByID(tb::TBID("img_finger")));
    if (tb::TBWidget* finger = m_finger.Get()) m_fingerRest = finger->GetRect();
    startPhase(PRESS);
    if (tb::TBWidget* panel = GetWidgetByID(tb::TBID("tutorial_rect"))) {
        const tb::TBRect to = panel->GetRect();
        const tb::TBRect from(to.x - to.w, to.y, to.w, to.h);
        panel->SetRect(from);
        tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(panel, from, to),
                                               tb::ANIMATION_CURVE_SLOW_DOWN, kPanelSlideMs);
    }
}

SpeedControlTutorialAnimation::~SpeedControlTutorialAnimation() {
    // The finger goes after this part of the overlay; its animations are
    // aborted then and must not call back in here.
    if (tb::TBAnimationObject* running = m_current) {
        m_current = nullptr;
        running->RemoveListener(this);
    }
}

void SpeedControlTutorialAnimation::follow(tb::TBAnimationObject* animation) {
    m_current = animation;
    animation->AddListener(this);
}

void SpeedControlTutorialAnimation::startPhase(int phase) {
    m_phase = phase;
    tb::TBWidget* finger = m_finger.Get();
    if (finger == nullptr) return;
    const tb::TBRect& here = GetRect();
    const float rw = static_cast<float>(m_fingerRest.w);
    const float rh = static_cast<float>(m_fingerRest.h);
    switch (phase) {
    case PRESS: {
        const int top = here.h / 2 - m_fingerRest.h / 2;
        const tb::TBRect from(here.w / 2 + truncated(0.1f * rw), top - truncated(0.1f * rh), truncated(1.2f * rw),
                              truncated(1.2f * rh));
        const tb::TBRect to(here.w / 2 - m_fingerRest.w / 2, top, m_fingerRest.w, m_fingerRest.h);
        auto* press = new tb::TBWidgetAnimationRect(finger, from, to);
        tb::TBAnimationManager::StartAnimation(press, tb::ANIMATION_CURVE_SLOW_DOWN, kPressMs);
        follow(press);
        utils::fadeInWidget(finger, tb::ANIMATION_CURVE_SPEED_UP, kFingerFadeInMs);
        break;
    }
    case DRAG: {
        const tb::TBRect from = finger->GetRect();
        const tb::TBRect to(from.x, truncated(1.7f * static_cast<float>(from.y)), from.w, from.h);
        auto* drag = new tb::TBWidgetAnimationRect(finger, from, to);
        tb::TBAnimationManager::StartAnimation(drag, tb::ANIMATION_CURVE_BEZIER, kDragMs);
        follow(drag);
        break;
    }
    default: follow(utils::fadeOutWidget(finger, false, kLiftMs)); break;
    }
}

void SpeedControlTutorialAnimation::OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) {
    animation->RemoveListener(this);
    if (animation != m_current) return;
    m_current = nullptr;
    // An aborted step means the finger is going: the cycle ends with it.
    if (aborted || GetIsDying()) return;
    startPhase((m_phase + 1) % 3);
}

void SpeedControlTutorialAnimation::OnProcess() {
    tb::TBWidget::OnProcess();
    m_timeLeft -= ui::gameFrameSeconds();
    if (m_timeLeft < 0.0f) m_timeLeft = 0.0f;
}

bool SpeedControlTutorialAnimation::OnEvent(const tb::TBWidgetEvent& ev) {
    const bool down = ev.type == tb::EVENT_TYPE_TOUCH_DOWN || ev.type == tb::EVENT_TYPE_POINTER_DOWN;
    const bool up = ev.type == tb::EVENT_TYPE_TOUCH_UP || ev.type == tb::EVENT_TYPE_POINTER_UP;
    const bool wheel = ev.type == tb::EVENT_TYPE_WHEEL && (ev.delta_y != 0 || ev.delta_x != 0);
    if (!down && !up && !wheel) return false;
    if (!m_closing && m_timeLeft <= 0.0f) {
        // A press closes the lesson as it is let go, so the button is up
        // again when the game goes on and fires nothing; a finger already
        // down when the lesson came is not one. The wheel the lesson
        // speaks of closes it at once.
        if (down) m_pressed = true;
        if (wheel || (up && m_pressed)) close();
    }
    // The lesson's presses and turns are its own: none reaches the level.
    return true;
}

void SpeedControlTutorialAnimation::close() {
    m_closing = true;
    tb::TBWidgetSafePointer self(this);
    ui::postToEngine([self] {
        if (tb::TBWidget* overlay = self.Get()) overlay->Die();
    });
}

void SpeedControlTutorialAnimation::OnDie() {
    if (onClosed) {
        std::function<void()> closed = onClosed;
        closed();
    }
}

} // namespace zorva
