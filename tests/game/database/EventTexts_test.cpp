/*
 * Checks the text the event log writes for boss losses. Each event goes through a real EventLog
 * into a string, and the part of the line after the word "event" is compared.
 */
#include "game/database/EventTexts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/app/EventLog.h"
#include "game/app/Events.h"

namespace zorva {
namespace {

// The words after "event" on the line the log writes for the event.
template <class Event>
std::string lineOf(const Event& event) {
    std::ostringstream out;
    EventLog log(out);
    addEventTexts(log);
    log.event(event);
    const std::string line = out.str();
    const std::size_t at = line.find(" event ");
    // " event " has 7 characters and the line ends in one more, the newline. For "1 event A\n", at
    // is 1 and the size is 10, so 10 - 1 - 8 = 1 character is kept: "A".
    return at == std::string::npos ? line : line.substr(at + 7, line.size() - at - 8);
}

TEST(EventTextsTest, BossLossesNameTheirEntities) {
    EXPECT_EQ(lineOf(events::Boss_2_TurretDestroyed{grelt::Entity(12), grelt::Entity(7)}),
              "Boss_2_TurretDestroyed turret=12 ship=7");
    EXPECT_EQ(lineOf(events::Boss_3_MissileLauncherGroupDestroyed{{grelt::Entity(3), grelt::Entity(4), grelt::Entity(9)}}),
              "Boss_3_MissileLauncherGroupDestroyed launchers=3,4,9");
    EXPECT_EQ(lineOf(events::Boss_3_MissileLauncherGroupDestroyed{}), "Boss_3_MissileLauncherGroupDestroyed launchers=none");
}

} // namespace
} // namespace zorva
