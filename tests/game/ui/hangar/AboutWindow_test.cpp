/*
 * The privacy button of the about box is clicked with a replaced URL opener, whose return value
 * picks the outcome. True means that the link went out and nothing more is needed; false brings up
 * a popup with the address. The box stays open both times, and a click on OK closes it.
 */
#include "game/ui/hangar/AboutWindow.h"

#include <gtest/gtest.h>

#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using AboutWindowTest = MenuTest;

TEST_F(AboutWindowTest, ThePrivacyLinkOpensItsSecureAddressAndTheBoxStaysUntilOk) {
    std::vector<std::string> opened;
    platformHooks.setUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto* about = new AboutWindow();
    EXPECT_EQ(about->GetOpacity(), 1.0f) << "no opening animation";
    about->GetWidgetByID(tb::TBID("btn_privacy"))->InvokeClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], AboutWindow::privacyPolicyUrl());
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // that the address begins with the secure scheme.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_EQ(all<AboutWindow>().size(), 1u);
    about->GetWidgetByID(tb::TBID("btn_ok"))->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<AboutWindow>().empty());
}

// Where no program opens links, the player is told the address instead of
// a click that does nothing.
TEST_F(AboutWindowTest, APrivacyLinkThatCannotBeOpenedShowsItsAddress) {
    platformHooks.setUrlOpener([](const std::string&) { return false; });
    auto* about = new AboutWindow();
    about->GetWidgetByID(tb::TBID("btn_privacy"))->InvokeClick();
    const auto popups = all<InformationPopup>();
    ASSERT_EQ(popups.size(), 1u);
    // In lines of its own that fit the popup.
    std::string text = textOf(popups[0]->GetWidgetByID(tb::TBID("txt_info")));
    // The popup text is broken into lines, possibly inside the address, so the breaks are taken
    // out before searching for it whole.
    std::erase(text, '\n');
    EXPECT_NE(text.find(AboutWindow::privacyPolicyUrl()), std::string::npos) << text;
    EXPECT_EQ(all<AboutWindow>().size(), 1u) << "the box stays";
}

} // namespace
} // namespace zorva::test
