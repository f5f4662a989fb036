#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/fwd.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "engine/world/World.h"
#include "game/state/MissionResult.h"
#include "game/mission/PlayerShipControlsState.h"

namespace zorva {

class MissionDescription;
class MissionHost;
class PlayerComponentProcessor;
class ShipMovementComponentProcessor;

// The driver of one mission inside the level that hosts it: it decides when
// the intro is over, what the player's input does, when the mission is
// decided and what it yields. The modes derive from it (battle, mining); the
// base holds what they share: the mission, the host, the player's ship, the
// state, the ship's movement and player processors, the steering of the
// ship from the controls and the destruction of the ship. What the player
// sees it asks of its host (game/mission/MissionHost.h), and it reads the
// player's input only from the controls state it is handed.
//
// What a mode leaves behind to run later (world timers, posted tasks, the
// visuals' completion callbacks) is wrapped by whileAlive, so it does
// nothing once the mode is gone: the level deletes the mode in the frame the
// mission ends, while such work may still be queued.
class GameMode : public grelt::NonCopyable {
public:
    // Only ever moves forward along intro, running, outro, finished (mining
    // may go from running to finished); constructed is overwritten by every
    // mode's constructor.
    enum class State : std::int32_t { INTRO = 0, RUNNING = 1, OUTRO = 2, FINISHED = 3, CONSTRUCTED = 4 };

    using Factory = std::function<std::unique_ptr<GameMode>(std::shared_ptr<const MissionDescription> mission,
                                                            MissionHost* host, grelt::Entity player)>;

    // The host is not null: the mode plays in its world.
    GameMode(std::shared_ptr<const MissionDescription> mission, MissionHost* host, grelt::Entity player);
    virtual ~GameMode();

    virtual MissionResult getResult() const = 0;
    virtual void onUpdate(const PlayerShipControlsState& controls) = 0;

    // The mode of the mission's type; null for a type without one (the level
    // then runs until it is left).
    static std::unique_ptr<GameMode> create(std::shared_ptr<const MissionDescription> mission, MissionHost* host,
                                            grelt::Entity player);

    State getState() const { return m_state; }
    // The mission is decided (its outro plays, or it has finished): the
    // result is then what getResult gives, whenever it is asked.
    bool isDecided() const { return m_state == State::OUTRO || m_state == State::FINISHED; }
    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    grelt::Entity getPlayer() const { return m_player; }

    // The steering of the player's ship from a controls state, once a frame;
    // nothing once the ship has no movement (after playerDestroy). A
    // stick's steering goes through its shaping (a dead zone, then a turn
    // that grows without a cap) and rolls the ship into its turns; a
    // pointer's is the turn itself, up to the stick's full rate, with the
    // ship banking into the turn and levelling out (see bankTorque).
    void applyControls(float steerX, float steerY, bool throttleChanged, std::int32_t throttle, bool boost,
                       PlayerShipControlsState::Steering steering = PlayerShipControlsState::Steering::STICK);
    // The ship is lost: it takes no more damage, the controls go, it dies
    // and explodes through its visuals, then stays hidden and inert.
    void playerDestroy();

    // The steering curve: past 0.98 a deflection grows to its square root.
    static float shapeSteering(float value);
    // The turn rate (in the torque's units) of a stick at full deflection,
    // for a sensitivity of 0 to 1: a pointer's full turn.
    static float fullTurnRate(float sensitivity);
    // A ship's bank: the angle (radians, about its back axis; negative with
    // the right wing down) between its up and level, the world's up seen
    // across its heading; and how much that level means, 1 with the nose on
    // the horizon fading to 0 as it points straight up or down, where no
    // bank is level, and as the bank grows past kLevelLimit (a ship rolled
    // over, say by a loop, is not rolled back).
    struct Bank {
        float angle = 0.0f;
        float weight = 0.0f;
    };
    static Bank bankOf(const glm::quat& orientation);
    // The banked ship's roll, for a pointer's steering: the roll torque
    // (about the ship's own back axis) that brings the ship to a bank of
    // kMaxBank times the turn fraction `turn` (right positive: the right
    // wing goes down) and, as the turn ends, back to level. Where level
    // fades out (the nose up or down) the ship only stops rolling.
    // `rollRate` is its turn rate about its back axis.
    static float bankTorque(float turn, const glm::quat& orientation, float rollRate);
    static constexpr float kMaxBank = 0.6f;     // radians, some 35 degrees
    static constexpr float kLevelLimit = 1.0f;  // radians, some 57 degrees

protected:
    void setState(State state) { m_state = state; }
    MissionHost* host() const { return m_host; }
    grelt::World& world() const { return m_world; }
    // The world's processor of that type; null without one.
    template <class P>
    P* processor() const;
    ShipMovementComponentProcessor* movement() const { return m_movement; }
    PlayerComponentProcessor* playerProcessor() const { return m_playerProcessor; }

    // The function, made harmless once this mode is deleted.
    std::function<void()> whileAlive(std::function<void()> work) const;

private:
    void onDeathAnimationDone();
    void onExplosionDone();

    std::shared_ptr<const MissionDescription> m_mission;
    MissionHost* m_host;
    grelt::World& m_world;
    State m_state = State::CONSTRUCTED;
    grelt::Entity m_player;
    ShipMovementComponentProcessor* m_movement = nullptr;
    PlayerComponentProcessor* m_playerProcessor = nullptr;
    // Whoever holds a weak copy can tell whether the mode still lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

template <class P>
P* GameMode::processor() const {
    return m_world.template findProcessor<P>();
}

} // namespace zorva
