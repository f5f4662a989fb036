#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Entity.h"

class btRigidBody;

namespace grelt {
class World;
}

namespace zorva {

// A probe sent forward from the player's ship that reveals one hidden
// exploration container. It flies for 1.5 s along the ship's current facing
// (with a wobble), bursts in two glow flashes (the level's explosion
// manager's) with a flash line sweeping up the screen; 1.5 s
// later one container not yet revealed gets "EXPLORATION_CONTAINER_HIGHLIGHTED_TAG",
// and 1.0 s after that the launcher is ready again: 4 s per scan.
//
// The player component owns it and updates it every frame. Main thread only.
class ScanningProbeLauncher {
public:
    enum class ScanState : std::int32_t { PROBE_FLYING = 0, SCAN_DELAY = 1, REVEAL = 2 };

    static constexpr float kProbeFlightTime = 1.5f;
    static constexpr float kScanDelay = 1.5f;
    static constexpr float kRevealTime = 1.0f;

    ScanningProbeLauncher(grelt::World& world, grelt::Entity owner);
    // Destroys the probe in flight; the flash line stays until the world goes.
    ~ScanningProbeLauncher();
    ScanningProbeLauncher(const ScanningProbeLauncher&) = delete;
    ScanningProbeLauncher& operator=(const ScanningProbeLauncher&) = delete;

    // False while a scan runs, or when no container is left to reveal.
    bool canLaunch() const;
    // False, launching nothing, when it cannot.
    bool launch();
    void update(float dt);
    // One container not yet revealed, at random; none when none is left.
    void highlightRandomContainer();

    bool isActive() const { return m_active; }
    ScanState getState() const { return m_state; }
    // The probe's entity; null when none flies.
    grelt::Entity getProbe() const;
    grelt::Entity getFlashSprite() const { return m_flashSprite; }

private:
    struct Probe;

    void burst();

    grelt::World& m_world;
    std::unique_ptr<Probe> m_probe;
    grelt::Entity m_owner;
    grelt::Entity m_flashSprite;
    bool m_active = false;
    bool m_highlightDone = false;
    float m_timer = 0.0f;
    ScanState m_state = ScanState::PROBE_FLYING;
};

} // namespace zorva
