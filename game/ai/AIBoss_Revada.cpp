/*
 * Turns the turret losses that turretStep returns into string events for the mission script. Each
 * count left is remembered, so its message goes out once although update tests it every tick.
 */
#include "game/ai/AIBoss_Revada.h"

#include "game/app/GameServices.h"

namespace zorva {

AIBoss_Revada::AIBoss_Revada() { m_announced.max_load_factor(1.0f); }

AIBoss_Revada::~AIBoss_Revada() = default;

void AIBoss_Revada::announce(const std::string& text, std::int32_t count) {
    if (m_announced.insert(count).second) {
        publish(text);
    }
}

void AIBoss_Revada::update(float) {
    const std::size_t lost = turretStep();
    if (!shipAlive()) {
        return;
    }
    // A jump from 5 turrets to 3 within one tick matches nothing here, so no request goes out for
    // 4.
    const auto left = static_cast<std::int32_t>(getTurretsCount());
    if (left == 0) {
        announce(events::string_event::BOSS2_ALL_TURRETS_DESTROYED, 0);
    } else if (left == 1 || left == 2 || left == 4) {
        announce(events::string_event::BOSS2_REQUEST_SUPPORT, left);
    }
    for (std::size_t i = 0; i < lost && shipAlive(); ++i) {
        publish(std::string(events::string_event::BOSS2_TURRET_DESTROYED));
    }
}

} // namespace zorva
