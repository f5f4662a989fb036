/*
 * Runs the opening screens as a small timeline driven by OnProcess(). The constructor queues
 * actions with their times; each frame adds the frame time to a clock and runs what has come due,
 * which fades the logos and then swaps in the second screen. After that a state number takes over:
 * 0 waits for both the second screen and the resources, 1 shows the prompt and waits for a tap or
 * the pad, 2 lets the closing fade run out. Leaving goes through the same queue, so the finished
 * flag is also set by a timed action.
 */
#include "game/scenes/SplashAnimation.h"

#include <string>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/online/PlatformServices.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

constexpr const char* kFirstScreen = "data/gui/splash_scr.tb.txt";
constexpr const char* kSecondScreen = "data/gui/splash_scr_2.tb.txt";
constexpr float kPulseLowOpacity = 0.25f;
constexpr double kPulseDownMs = 1500.0;
constexpr double kPulseUpMs = 500.0;

// Fades from whatever opacity the widget has now, so a fade that starts in the middle of another
// does not jump. The last constructor argument, false, leaves the widget in the tree when the fade
// ends.
tb::TBAnimationObject* fadeOpacity(tb::TBWidget* widget, float to, tb::ANIMATION_CURVE curve, double ms) {
    auto* fade = new tb::TBWidgetAnimationOpacity(widget, widget->GetOpacity(), to, false);
    tb::TBAnimationManager::StartAnimation(fade, curve, ms);
    return fade;
}

} // namespace

SplashAnimation::SplashAnimation(grelt::World* world) : m_world(world) {
    ui::loadLayout(this, kFirstScreen);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    m_logo1 = GetWidgetByID(tb::TBID("logo_1"));
    m_logo2 = GetWidgetByID(tb::TBID("logo_2"));
    // Hidden at once, so that neither logo is seen before its own fade starts. The layout may lack
    // either one, hence the null checks here and in the actions.
    for (tb::TBWidget* logo : {m_logo1, m_logo2}) {
        if (logo != nullptr) logo->SetOpacity(0.0f);
    }
    m_timedActions.push_back({[this] {
                                  if (m_logo1 != nullptr) utils::fadeInWidget(m_logo1, 2, 500);
                              },
                              0.0f});
    m_timedActions.push_back({[this] {
                                  if (m_logo2 != nullptr) utils::fadeInWidget(m_logo2, 2, 400);
                              },
                              kSecondLogoSeconds});
    // The fade out starts at 2.5 s and takes 400 ms, so it is over at 2.9 s, just before the
    // second screen replaces the logos at 3.0 s.
    m_timedActions.push_back({[this] {
                                  for (tb::TBWidget* logo : {m_logo1, m_logo2}) {
                                      if (logo != nullptr) fadeOpacity(logo, 0.001f, tb::ANIMATION_CURVE_BEZIER, 400);
                                  }
                              },
                              kLogosOutSeconds});
    m_timedActions.push_back({[this] { showSecondScreen(); }, kSecondScreenSeconds});
    if (GameFlow* flow = services().flow) flow->setGamepadListener(this);
}

SplashAnimation::~SplashAnimation() {
    if (m_burnEntity.isValid()) {
        if (m_world != nullptr && m_world->alive(m_burnEntity)) m_world->destroyWithChildren(m_burnEntity);
    }
    // Another screen may have taken the pad since; only our own hold goes.
    if (GameFlow* flow = services().flow; flow != nullptr && flow->getGamepadListener() == this) {
        flow->setGamepadListener(nullptr);
    }
    m_timedActions.clear();
    // Stops the pulse while the prompt still exists: the child widgets go later, in the base class
    // destructor.
    m_pulse.reset();
}

void SplashAnimation::onButtonA(bool /*pressed*/) { m_continuePressed = true; }

void SplashAnimation::OnProcess() {
    m_elapsed += ui::gameFrameSeconds();
    // An action may add another; those run from the next frame. Frame times
    // summed land a hair off the exact times: that hair still counts as due.
    constexpr double kDueSlack = 1e-4;
    // Due actions are moved out of the queue before any of them runs. leave() and the actions may
    // add to m_timedActions, and an insertion during the loop would invalidate its iterator.
    std::vector<std::function<void()>> due;
    for (auto it = m_timedActions.begin(); it != m_timedActions.end();) {
        if (it->at <= m_elapsed + kDueSlack) {
            due.push_back(std::move(it->action));
            it = m_timedActions.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::function<void()>& action : due) {
        action();
    }
    // The resources may be ready long before the screen is: if they come at 1 s, the flag waits
    // and the prompt still appears only with the second screen. The code then goes on to the input
    // test in the same frame, so a pad button pressed earlier ends the splash at once.
    if (m_secondScreenShown && m_resourcesReady && m_state == 0) {
        showContinuePrompt();
        m_state = 1;
    } else if (m_state != 1) {
        return;
    }
    const bool tapped = grelt::svc().isInitialized() && grelt::svc().inputManager().mouseButtonWasReleased(0);
    if (tapped || m_continuePressed) {
        leave();
    }
}

void SplashAnimation::showSecondScreen() {
    for (tb::TBWidget* logo : {m_logo1, m_logo2}) {
        if (logo != nullptr) logo->Die();
    }
    // The logos are about to be deleted with the other children, and the queued actions test these
    // pointers.
    m_logo1 = nullptr;
    m_logo2 = nullptr;
    // The whole splash is made transparent while its content is swapped, and fades in again below
    // once the new layout is complete.
    SetOpacity(0.0f);
    utils::deleteAllChildren(this);
    ui::loadLayout(this, kSecondScreen);
    if (tb::TBWidget* version = GetWidgetByID(tb::TBID("txt_build_ver"))) {
        version->SetText(platform::getAppVersion().c_str());
        if (tb::TBWidget* parent = version->GetParent()) parent->InvalidateLayout();
    }
    tb::TBWidget* spinner = utils::createSpinnerOverlay();
    // showContinuePrompt() finds the spinner again by this id.
    spinner->SetID(tb::TBID("spinner"));
    if (tb::TBWidget* loading = GetWidgetByID(tb::TBID("layout_loading"))) {
        loading->AddChild(spinner);
    } else {
        AddChild(spinner);
    }
    utils::fadeInWidget(this, 2, 200);

    if (grelt::World* world = m_world) {
        const grelt::Entity burn = world->spawn();
        world->vfx().addWithResource(burn, grelt::Id(kBurnEffect));
        world->setCamera(std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 6500.0f));
        world->sceneGraph().setPosition(burn, glm::vec3(-0.75f, -1.25f, -1.0f));
        // Kept so that leave() can pause the effect and the destructor can remove it.
        m_burnEntity = burn;
    }
    m_secondScreenShown = true;
}

void SplashAnimation::showContinuePrompt() {
    if (tb::TBWidget* spinner = GetWidgetByID(tb::TBID("spinner"))) {
        // Invisible rather than gone: the spinner keeps its space, so the layout around it does
        // not shift.
        spinner->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    tb::TBWidget* prompt = GetWidgetByID(tb::TBID("txt_press_x"));
    // Without the text the splash still moves to state 1, and a tap or the pad ends it as usual.
    if (prompt == nullptr) {
        return;
    }
    const bool pad = ui::hasGameControllers() || platform::isTvDevice();
    prompt->SetText(translate(tb::TBID(pad ? "PRESS_X_TO_CONTINUE" : "TAP_TO_CONTINUE")).c_str());
    m_pulse = std::make_unique<FadeinFadeoutPeriodicAnim>(prompt);
}

void SplashAnimation::leave() {
    GameSounds::playSound("event:/CommonSounds/mission_start");
    GameSounds::playSound("event:/CommonSounds/popup_closed");
    utils::fadeOutWidget(this, false, 100);
    if (m_world != nullptr && m_world->alive(m_burnEntity)) m_world->vfx().pause(m_burnEntity, true);
    // Due 0.1 s from now, as long as the 100 ms fade: a tap at 5.0 s finishes at 5.1 s. State 2
    // keeps further taps from calling leave() again, while OnProcess() still runs the queue.
    m_timedActions.push_back({[this] { m_finished = true; }, m_elapsed + kLeaveSeconds});
    m_state = 2;
}

SplashAnimation::FadeinFadeoutPeriodicAnim::FadeinFadeoutPeriodicAnim(tb::TBWidget* widget) {
    m_widget.Set(widget);
    m_fadeInNext = false;
    start();
}

SplashAnimation::FadeinFadeoutPeriodicAnim::~FadeinFadeoutPeriodicAnim() {
    tb::TBAnimationObject* animation = m_animation;
    m_animation = nullptr;
    // A fade that has ended is deleted by the animation manager, so the pointer is used only if
    // the manager still lists it. The listener goes first, or the abort would call back into an
    // object being destroyed.
    if (animation != nullptr && tb::TBAnimationManager::IsAnimationRunning(animation)) {
        animation->RemoveListener(this);
        tb::TBAnimationManager::AbortAnimation(animation, true);
    }
}

void SplashAnimation::FadeinFadeoutPeriodicAnim::start() {
    // The safe pointer turns null when the prompt is deleted, which ends the pulse here.
    tb::TBWidget* widget = m_widget.Get();
    if (widget == nullptr) {
        m_animation = nullptr;
        return;
    }
    auto* fade = m_fadeInNext
                     ? new tb::TBWidgetAnimationOpacity(widget, kPulseLowOpacity, 1.0f, false)
                     : new tb::TBWidgetAnimationOpacity(widget, widget->GetOpacity(), kPulseLowOpacity, false);
    fade->AddListener(this);
    tb::TBAnimationManager::StartAnimation(fade, tb::ANIMATION_CURVE_SPEED_UP, m_fadeInNext ? kPulseUpMs : kPulseDownMs);
    m_animation = fade;
    // Flipped only after both the fade and its duration were chosen by it. The first run goes down
    // to 0.25 in 1500 ms, the next up to 1 in 500 ms, so a full cycle takes 2 s.
    m_fadeInNext = !m_fadeInNext;
}

void SplashAnimation::FadeinFadeoutPeriodicAnim::OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) {
    animation->RemoveListener(this);
    // Only the fade now in charge may start the next one; otherwise two chains would run on the
    // same widget.
    if (animation != m_animation) {
        return;
    }
    m_animation = nullptr;
    // An abort comes from the text going away (or someone stopping it): the
    // pulse ends with it instead of starting over on a dying widget.
    if (!aborted) {
        start();
    }
}

} // namespace zorva
