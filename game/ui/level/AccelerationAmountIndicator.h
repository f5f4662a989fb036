#pragma once

#include <list>
#include <memory>

#include "engine/core/Entity.h"
#include "game/app/Easing.h"
#include "tb/TBAnimation.h"
#include "tb/TBImageManager.h"
#include "tb/TBImageWidget.h"

namespace grelt {
class World;
}

namespace tb {
class TBSkinImage;
class TBTextField;
} // namespace tb

namespace zorva {

struct PlayerShipControlsState;

// The throttle gauge beside the crosshair: an image revealed from the
// bottom in proportion to the throttle (0 to 100) and, while the ship
// boosts, up into a boost zone (to 125). The left gauge carries the number
// on an arc beside it with an arrow that turns red in the boost zone; the
// right one is the mirror image without digits. It fades in when the
// throttle moves or the ship boosts and out after 1.5 s of rest, together
// with the two stripes of its centre part.
class AccelerationAmountIndicator final : public tb::TBImageWidget {
public:
    TBOBJECT_SUBCLASS(AccelerationAmountIndicator, tb::TBImageWidget);

    static constexpr const char* kImage = "data/gui/skins/gameplay/acceleration_control.texture";
    static constexpr int kMaxValue = 125;

    // Places itself in the parent's rectangle; the creator adds it to the
    // parent.
    AccelerationAmountIndicator(tb::TBWidget* parent, bool rightSide);
    ~AccelerationAmountIndicator() override;

    // One frame of the gauge; the boost is read from the player's ship in
    // the level's world. The HUD hands it the world each time: the gauge, a
    // widget of the GUI tree, may outlive the HUD and its world.
    void update(grelt::World& world, const PlayerShipControlsState& state);
    void OnPaint(tb::TBSkinPaintProps& props) override;

    // The number shown for a gauge value: the throttle up to 100, the boost
    // zone above it counted on to 200.
    static int displayNumber(int value);

    int getValue() const { return m_value; }
    int getTarget() const { return m_target; }
    bool isHidden() const { return m_hidden; }
    bool isMirrored() const { return m_mirrored; }
    // Seconds of the running change, 0 when the value stands.
    float getEaseDuration() const { return m_eased ? m_eased->duration : 0.0f; }
    tb::TBTextField* valueText() const { return m_text; }
    tb::TBSkinImage* arrow() const { return m_arrow; }

private:
    // Listens to one fade and forgets it when it stops.
    class AnimWrapper final : public tb::TBAnimationListener {
    public:
        explicit AnimWrapper(tb::TBAnimationObject* animation);
        ~AnimWrapper() override;
        void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;
        tb::TBAnimationObject* animation() const { return m_animation; }

    private:
        tb::TBAnimationObject* m_animation;
    };

    void setTarget(int value, float dt);
    void show(float dt);
    void countDown(float dt);
    void abortFades();
    void fade(tb::TBAnimationObject* animation);

    tb::TBImage m_image;
    bool m_mirrored = false;
    tb::TBWidgetSafePointer m_topStripe;
    tb::TBWidgetSafePointer m_bottomStripe;
    tb::TBRect m_rest;
    std::unique_ptr<utils::Tween<float>> m_eased;
    int m_value = 100;
    int m_target = 100;
    bool m_boosting = false;
    float m_hideTimer = 0.0f;
    grelt::Entity m_player;
    bool m_hidden = true;
    std::list<std::unique_ptr<AnimWrapper>> m_fades;
    tb::TBTextField* m_text = nullptr;
    tb::TBSkinImage* m_arrow = nullptr;
    bool m_digitsHidden = false;
};

} // namespace zorva
