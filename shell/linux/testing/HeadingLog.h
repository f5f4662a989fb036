#pragma once

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

namespace zorva {

class EventLog;
class GameController;

// Where a level's player ship points, for the run's event log (a test run
// reads from it how far the ship turned, whatever the frame rate): a
// "heading" line with the nose's yaw (degrees, right of the world's -z
// positive) and pitch (up positive), when the level's ship first shows and
// again each time the nose has turned kStepDegrees or more from the last
// line. Banking along the nose's line changes nothing. Nothing is written
// outside a level.
class HeadingLog {
public:
    static constexpr float kStepDegrees = 1.0f;

    // Once a frame, before it runs, with the game's controller (null before
    // the game has one).
    void onFrame(EventLog& log, const GameController* controller);

    // The level's player ship's nose, a unit vector; none outside a level or
    // before its ship exists.
    static std::optional<glm::vec3> playerNose(const GameController* controller);

private:
    // The level and the ship the last line was about (null while none is),
    // and where its nose pointed then.
    const void* m_level = nullptr;
    std::uint32_t m_ship = 0;
    glm::vec3 m_logged{0.0f};
};

} // namespace zorva
