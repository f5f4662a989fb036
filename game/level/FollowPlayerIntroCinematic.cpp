/*
 * Lets the ship fly on by itself while the screen clears, without touching the camera. The
 * constructor sets a fixed thrust and disables the controller that would otherwise change it;
 * update runs the time and the fade side by side, and the destructor enables the controller again.
 */
#include "game/level/FollowPlayerIntroCinematic.h"

#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/level/CinematicSupport.h"
#include "sqrat/Object.h"

namespace zorva {

namespace {

constexpr float kThrust = 10.0f;

} // namespace

// A table without "time" gives an intro that counts as completed from the start.
FollowPlayerIntroCinematic::FollowPlayerIntroCinematic(grelt::World& world, const Sqrat::Object& intro)
    : FollowPlayerIntroCinematic(world, cinematic::tableNumber(intro, "fade_time"),
                                 cinematic::tableNumber(intro, "time")) {}

FollowPlayerIntroCinematic::FollowPlayerIntroCinematic(grelt::World& world, float fadeSeconds, float seconds)
    : m_world(world), m_remaining(seconds) {
    m_fade = std::make_unique<utils::ScreenFade>(&m_world, &utils::EaseIn<float>, 1.0f, 0.0f, fadeSeconds);
    const grelt::Entity ship = cinematic::findPlayerShip(world);
    auto* movement = world.findProcessor<ShipMovementComponentProcessor>();
    // The thrust is not reset when the intro ends; the controller sets its own once released.
    if (movement != nullptr && movement->has(ship)) movement->setThrust(ship, kThrust);
    // Not stopped first: the ship keeps what speed it has.
    auto* player = world.findProcessor<PlayerComponentProcessor>();
    if (PlayerAccelerationController* boost = player != nullptr ? player->getAccelerationController() : nullptr) {
        boost->setDisabled(true);
    }
}

FollowPlayerIntroCinematic::~FollowPlayerIntroCinematic() {
    cinematic::releaseShip(m_world);
}

void FollowPlayerIntroCinematic::update(float dt) {
    m_remaining -= dt;
    if (m_fade != nullptr) {
        m_fade->update(dt);
        // From here getFade returns null. The fade and the time do not wait for each other: with a
        // fade of 2 s and a time of 5 s, the intro runs 3 s more on a clear screen.
        if (m_fade->isFinished()) m_fade.reset();
    }
}

} // namespace zorva
