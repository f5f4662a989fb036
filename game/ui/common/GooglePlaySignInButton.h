#pragma once

#include "tb/TBAnimation.h"
#include "tb/TBButton.h"

namespace tb {
class TBWidgetsReader;
}

namespace zorva {

// The sign-in button of the platform's social service: it pulses (grows by
// dp(7) on every side and shrinks back) to draw the eye until it is pressed;
// the screen holding it handles the press as any button's.
class GooglePlaySignInButton : public tb::TBButton, public tb::TBAnimationListener {
public:
    TBOBJECT_SUBCLASS(GooglePlaySignInButton, tb::TBButton);

    GooglePlaySignInButton();
    ~GooglePlaySignInButton() override;

    // Layout files make it by the class name "GooglePlaySignInButton".
    static void registerFactory(tb::TBWidgetsReader& reader);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    bool isClicked() const { return m_clicked; }
    const tb::TBRect& getRestRect() const { return m_restRect; }

private:
    void grow();
    void shrink();
    void follow(tb::TBAnimationObject* animation);

    int m_processedFrames = 0;
    tb::TBAnimationObject* m_animation = nullptr;
    int m_phase = 0;
    bool m_clicked = false;
    tb::TBRect m_restRect;
};

} // namespace zorva
