#include "game/ui/common/WindowEventLog.h"

#include <sstream>
#include <string>

#include "game/app/EventLog.h"
#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using WindowEventLogTest = UiTest;

// Each window is written with its own class, whether it lives on past the
// next update or dies before it.
TEST_F(WindowEventLogTest, AWindowIsWrittenWithItsClassHoweverShortItLived) {
    struct Case {
        int framesOpen;
    };
    for (const Case c : {Case{2}, Case{0}}) {
        SCOPED_TRACE(c.framesOpen);
        std::ostringstream text;
        EventLog log(text);
        WindowEventLog windows(log);
        InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
        frames(c.framesOpen);
        popup->Die();
        frames(1);
        const std::string written = text.str();
        EXPECT_NE(written.find("window open InformationPopup"), std::string::npos) << written;
        EXPECT_NE(written.find("window close InformationPopup"), std::string::npos) << written;
        EXPECT_EQ(written.find("TBWidget"), std::string::npos) << written;
    }
}

} // namespace
} // namespace zorva::test
