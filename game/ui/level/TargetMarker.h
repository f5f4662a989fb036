#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/ui/level/EntityHealthBar.h"
#include "game/ui/level/EntityIndicators.h"

namespace zorva {

// The battle HUD's mark on its current target: a sprite at the point where
// the player's guns would meet the target (so the player leads a moving
// target), and the target's health bar centred under its projected point.
// White while unlocked; red and a little larger while the crosshair holds
// it; faint while the target is beyond the reach of the guns (their shots
// end short of it), solid within it. Both show wherever the target is on
// the screen, not only near the crosshair: the HUD picks its target in a
// cone wider than the crosshair area. Off the screen the HUD points to it.
// Marker and bar never shrink below a size a player can make out.
class TargetMarker : public grelt::NonCopyable {
public:
    static constexpr const char* kMarkerTexture = "data/textures/ui/in_game/enemy_ind.texture";

    TargetMarker(grelt::World& world, const glm::vec2& areaSize, float healthBarFactor, float normalFactor,
                 float lockedFactor);
    ~TargetMarker();

    // Places the marker and the bar for this frame; with the target off the
    // screen (or behind the camera) both are hidden. Whether they show.
    bool setTarget(grelt::Entity target);
    // The least widths, in the GUI's points, of the marker unlocked and
    // locked and of the health bar.
    static constexpr int kMarkerMinPoints = 16;
    static constexpr int kLockedMinPoints = 20;
    static constexpr int kBarMinPoints = 44;
    // As faint as an enemy's mark beyond reach: one look for one meaning.
    static constexpr float kBeyondReachAlpha = EntityIndicators::kFaintAlpha;

    void setVisible(bool visible);
    // Takes effect with the next setLocked.
    void setInReach(bool inReach) { m_inReach = inReach; }
    bool isInReach() const { return m_inReach; }
    void setLocked(bool locked);
    float getHalfWidth() const;
    // Half the marker's width as its factor of the crosshair area gives it:
    // how close to the crosshair's rim the lock reaches, however large the
    // marker is drawn to be seen.
    float getLockHalfWidth() const;
    // Screen pixels, y down.
    glm::vec2 getMarkerPosition() const;
    grelt::Entity marker() const { return m_marker; }
    const EntityHealthBar& healthBar() const { return m_healthBar; }

private:
    grelt::World& m_world;
    EntityHealthBar m_healthBar;
    grelt::Entity m_marker;
    grelt::Entity m_player;
    glm::vec2 m_area;
    float m_normalFactor;
    float m_lockedFactor;
    bool m_inReach = true;
    bool m_locked = false;
};

} // namespace zorva
