#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Entity.h"
#include "game/scenes/GamepadListener.h"
#include "tb/TBAnimation.h"
#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

// The screens that open every launch: two logos, then a second screen with
// the version, a spinner and a burning effect in the world behind the GUI,
// and, once the main menu says its backdrop is in (setResourcesReady), a
// pulsing prompt to tap (or, with a game controller, to press X). A tap or
// the pad's primary button then ends it with two sounds and a short fade;
// the main menu deletes it when it reports finished.
//
// Only a tap while the prompt shows counts; the pad's primary button counts
// whenever it was pressed, and ends the splash as soon as the prompt shows.
// The splash is the pad receiver while it lives. Its timing follows the
// engine's game frame time; "data/vfx/splash_burn.vfx" must be loaded. The
// effect burns in the world it is given (none: no effect), which outlives
// it: the GUI it lives in is replaced before its scene's world goes.
class SplashAnimation : public tb::TBWidget, public GamepadListener {
public:
    TBOBJECT_SUBCLASS(SplashAnimation, tb::TBWidget);

    static constexpr const char* kBurnEffect = "data/vfx/splash_burn.vfx";
    // When the logos come in and go, and when the second screen replaces
    // them, in seconds from construction.
    static constexpr float kSecondLogoSeconds = 0.25f;
    static constexpr float kLogosOutSeconds = 2.5f;
    static constexpr float kSecondScreenSeconds = 3.0f;
    // From the tap to finished.
    static constexpr float kLeaveSeconds = 0.1f;

    explicit SplashAnimation(grelt::World* world);
    ~SplashAnimation() override;

    void OnProcess() override;

    // GamepadListener: the primary button is remembered, pressed or not.
    void onButtonA(bool pressed) override;
    void onButtonX(bool) override {}
    void onButtonB(bool) override {}
    void onLeftShoulder(bool, float) override {}
    void onRightShoulder(bool, float) override {}
    void onLeftTrigger(bool, float) override {}
    void onRightTrigger(bool, float) override {}
    void onLeftStick(float, float) override {}
    void onRightStick(float, float) override {}

    void setResourcesReady() { m_resourcesReady = true; }
    bool isFinished() const { return m_finished; }
    bool isSecondScreenShown() const { return m_secondScreenShown; }
    // 0 waiting, 1 asking to continue, 2 leaving.
    int getState() const { return m_state; }
    grelt::Entity getBurnEntity() const { return m_burnEntity; }

private:
    // Pulses the prompt: down to a quarter over 1.5 s, back up over 0.5 s,
    // for as long as it lives. Deleting it stops the pulse without further
    // callbacks.
    class FadeinFadeoutPeriodicAnim : public tb::TBAnimationListener {
    public:
        explicit FadeinFadeoutPeriodicAnim(tb::TBWidget* widget);
        ~FadeinFadeoutPeriodicAnim() override;
        void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    private:
        void start();

        bool m_fadeInNext = false;
        tb::TBAnimationObject* m_animation = nullptr;
        tb::TBWidgetSafePointer m_widget;
    };

    struct TimedAction {
        std::function<void()> action;
        // Seconds from construction.
        double at = 0.0;
    };

    void showSecondScreen();
    void showContinuePrompt();
    void leave();

    tb::TBWidget* m_logo1 = nullptr;
    tb::TBWidget* m_logo2 = nullptr;
    std::unique_ptr<FadeinFadeoutPeriodicAnim> m_pulse;
    bool m_secondScreenShown = false;
    bool m_resourcesReady = false;
    bool m_finished = false;
    bool m_continuePressed = false;
    grelt::World* m_world;
    grelt::Entity m_burnEntity;
    int m_state = 0;
    double m_elapsed = 0.0;
    std::vector<TimedAction> m_timedActions;
};

} // namespace zorva
