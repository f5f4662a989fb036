#include "game/app/EventLog.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zorva {
namespace {

// Lines go to the file as FRAME SECONDS KIND DETAILS, one per event however
// the details break; the listener hears each as KIND DETAILS, in order.
TEST(EventLogTest, TheListenerHearsEveryLineAsKindAndDetails) {
    std::ostringstream text;
    EventLog log(text);
    std::vector<std::string> heard;
    log.setListener([&heard](std::string_view line) { heard.emplace_back(line); });
    log.setFrame(12);
    log.write("sound", "event:/Gameplay/mining_got_ore");
    log.write("scene", "");
    log.setFrame(13);
    log.write("script", "two\nlines");
    EXPECT_EQ(heard, (std::vector<std::string>{"sound event:/Gameplay/mining_got_ore", "scene", "script two lines"}));
    std::istringstream lines(text.str());
    std::vector<std::string> written;
    for (std::string line; std::getline(lines, line);) written.push_back(line);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].rfind("12 ", 0), 0u) << written[0];
    EXPECT_TRUE(written[0].ends_with(" sound event:/Gameplay/mining_got_ore")) << written[0];
    EXPECT_EQ(written[2].rfind("13 ", 0), 0u) << written[2];
    EXPECT_TRUE(written[2].ends_with(" script two lines")) << written[2];

    log.setListener({});
    log.write("sound", "unheard");
    EXPECT_EQ(heard.size(), 3u);
}

} // namespace
} // namespace zorva
