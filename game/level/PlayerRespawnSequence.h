#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/mission/FreehuntRespawnParams.h"
#include "game/mission/MissionHost.h"
#include "tb/TBWidget.h"

namespace grelt {
class Camera;
class World;
}

namespace zorva {

class LevelUi;

// A lost player ship that comes back: the wreck burns for a second, seen
// through a look-at camera, while it spins and drifts; then it explodes and
// hides, a widget counts the respawn time down, and the ship returns whole
// where the mission script says, with the interface, the controls and the
// follow camera given back. The level makes it when the battle mode asks;
// the mode runs it once a frame while the mission runs and deletes it when
// it is done (or with itself), before the level's world goes.
class PlayerRespawnSequence : public MissionRespawn, public grelt::NonCopyable {
public:
    enum Phase : int { WRECK = 0, COUNTDOWN = 1, DONE = 2 };

    // The wreck's flame; deleting it destroys its entity with its children.
    struct Flame {
        explicit Flame(grelt::World& world, grelt::Entity entity) : world(world), entity(entity) {}
        ~Flame();
        grelt::World& world;
        grelt::Entity entity;
        bool done = false;
        float secondsLeft = 1.0f;
    };

    static constexpr const char* kFlameEffect = "data/vfx/flame_heavy.vfx";

    PlayerRespawnSequence(grelt::World& world, grelt::Entity player, LevelUi* ui, const FreehuntRespawnParams& params);
    // Neither the camera, the interface nor the ship is given back here.
    ~PlayerRespawnSequence() override;

    void update(float dt) override;
    bool isDone() const override { return m_phase == DONE; }
    // The mission ended while the ship was away: it is back at once, whole
    // and shown, with the camera and the interface, and no countdown stays
    // on screen.
    void finishNow() override;

    int getPhase() const { return m_phase; }
    float getSecondsLeft() const { return m_secondsLeft; }
    // Null before the countdown and once it faded out.
    tb::TBWidget* getWidget() const { return m_widget.Get(); }

private:
    void finish();

    int m_phase = WRECK;
    std::shared_ptr<grelt::Camera> m_savedCamera;
    grelt::Entity m_player;
    float m_secondsLeft = 0.0f;
    FreehuntRespawnParams m_params;
    tb::TBWidgetSafePointer m_widget;
    LevelUi* m_ui;
    std::unique_ptr<Flame> m_flame;
    grelt::World& m_world;
};

} // namespace zorva
