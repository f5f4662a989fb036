#pragma once

#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tb/TBAnimation.h"

namespace zorva {

namespace events {
struct SimpleEvent;
struct PlayerBoughtShip;
struct UiFullScreenWindowPopped;
} // namespace events

// The hangar's ships screen: the 2D layer over the ship the hangar scene
// shows. It tells the ship's tier and name and what the player can do with
// it (buy, craft, use, sell, upgrade, buy its uniform, read its
// parameters), offers previous/next arrows and swipes, and a preview mode in
// which the hangar's interface fades away so only the model stays visible.
//
// The scene owns the list and the selection; this view only shows what the
// HUD forwards (showShip, setPreviewMode) and asks for changes with
// SimpleEvents (9/10 next/previous, 14 preview, 8 back, 15 upgrade, 16
// uniform). A left mouse drag is a swipe on the desktop.
class ShipsView : public FullScreenWindow, public tb::TBAnimationListener {
public:
    TBOBJECT_SUBCLASS(ShipsView, FullScreenWindow);

    // A swipe: farther than this in pixels, faster than this in pixels per
    // second.
    static constexpr float kSwipeMinDistance = 100.0f;
    static constexpr float kSwipeMinSpeed = 1500.0f;

    explicit ShipsView(grelt::Id firstShip);
    ~ShipsView() override;

    void showShip(grelt::Id ship, bool isFirst, bool isLast);
    void setPreviewMode(bool on);
    void focusBuyButton();
    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    grelt::Id getShownShip() const { return m_shownShip; }
    bool isPreviewMode() const { return m_previewMode; }

private:
    void onSimpleEvent(const events::SimpleEvent& event);
    void onPlayerBoughtShip(const events::PlayerBoughtShip& event);
    void onFullScreenWindowPopped(const events::UiFullScreenWindowPopped& event);
    void onBuyClicked();
    void onSellClicked();
    bool onGesture(const tb::TBWidgetEvent& ev);

    EventBus::Subscription m_simpleEvents;
    EventBus::Subscription m_boughtShips;
    EventBus::Subscription m_poppedWindows;
    tb::TBWidget* m_prevButton = nullptr;
    tb::TBWidget* m_nextButton = nullptr;
    tb::TBWidget* m_caption = nullptr;
    tb::TBWidget* m_priceIcon = nullptr;
    grelt::Id m_shownShip;
    bool m_isFirst = false;
    bool m_isLast = false;
    bool m_previewMode = false;
    tb::TBAnimationObject* m_hudFade = nullptr;
    bool m_pointerDown = false;
    float m_downX = 0.0f;
    float m_downY = 0.0f;
    // When the press began by the engine's frame clock: a swipe's speed
    // is measured in frames drawn, so a recorded drag is the same gesture
    // on a busy machine.
    double m_downSeconds = 0.0;
};

} // namespace zorva
