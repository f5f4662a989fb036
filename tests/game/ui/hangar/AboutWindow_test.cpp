#include "game/ui/hangar/AboutWindow.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_EQ(all<AboutWindow>().size(), 1u);
    about->GetWidgetByID(tb::TBID("btn_ok"))->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<AboutWindow>().empty());
}

} // namespace
} // namespace zorva::test
