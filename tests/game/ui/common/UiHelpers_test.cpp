/*
 * Checks the free helper functions the game's windows share: time texts, the test for clickable
 * widgets, fades and pop-ups, the notification badge, the spinner overlay, and the wrapping and
 * balancing of text. Most tests put bare toolkit widgets under the fixture's root, call a helper
 * and compare rectangles, opacity or lines. Animated results are read after a number of frames,
 * each worth 50 ms, so the counts passed to frames() follow from the durations given to the
 * helpers. Text widths are measured with the widget's own font, so the expectations hold whatever
 * the glyph sizes are.
 */
#include "game/ui/common/UiHelpers.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/InputManager.h"
#include "game/ui/common/InformationPopup.h"
#include "tb/TBButton.h"
#include "tb/TBEditField.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using UiHelpersTest = UiTest;

TEST(UiHelpers, FormatTimeHMSCountsWholeHoursPastADay) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // 3661 s is one hour, one minute and one second. 90000 s is 25 hours and must not wrap to 01,
    // and 360000 s shows that the hours may grow to three digits.
    for (const Case& c : {Case{0, "00:00:00"}, Case{59, "00:00:59"}, Case{3661, "01:01:01"}, Case{90000, "25:00:00"},
                          Case{360000, "100:00:00"}}) {
        EXPECT_EQ(utils::formatTimeHMS(c.seconds), c.text) << c.seconds;
    }
}

// What a press is meant for: a button, a check box, or a widget the keys
// click, while it is enabled and takes input; a plain widget, a text or a
// layout are none, whatever lies inside them.
TEST_F(UiHelpersTest, ClickableWidgetsAreTheEnabledControlsThatTakeInput) {
    struct Case {
        const char* name;
        tb::TBWidget* widget;
        bool clickable;
    };
    auto* keyed = new tb::TBLayout;
    keyed->SetIsFocusable(true);
    keyed->SetClickByKey(true);
    auto* focusOnly = new tb::TBLayout;
    focusOnly->SetIsFocusable(true);
    auto* disabled = new tb::TBButton;
    disabled->SetState(tb::WIDGET_STATE_DISABLED, true);
    // The child button is itself enabled and takes input; only its parent ignores input, so this
    // case fails if the helper looks at the widget alone.
    auto* deaf = new tb::TBWidget;
    deaf->SetIgnoreInput(true);
    auto* inDeaf = new tb::TBButton;
    deaf->AddChild(inDeaf);
    auto* holder = new tb::TBWidget;
    holder->AddChild(new tb::TBButton);
    const Case cases[] = {
        {"a button", new tb::TBButton, true},
        {"a check box", new tb::TBCheckBox, true},
        {"a layout the keys click", keyed, true},
        {"a layout that only takes the focus", focusOnly, false},
        {"a disabled button", disabled, false},
        {"a button in a widget that takes no input", inDeaf, false},
        {"a text", new tb::TBTextField, false},
        {"a widget holding a button", holder, false},
    };
    for (const Case& c : cases) {
        // The button inside the deaf widget already has a parent and must not be given a second
        // one. The others join the root here, which then owns them.
        if (c.widget->GetParent() == nullptr) root()->AddChild(c.widget);
        EXPECT_EQ(utils::isClickable(c.widget), c.clickable) << c.name;
    }
    // Added last, so that the tree owns the deaf widget and the button in it too.
    root()->AddChild(deaf);
    EXPECT_FALSE(utils::isClickable(nullptr));
}

TEST_F(UiHelpersTest, FadingOutWithDieRemovesTheWidgetOnlyWhenTheFadeCompletes) {
    auto* completes = new tb::TBWidget;
    auto* aborted = new tb::TBWidget;
    root()->AddChild(completes);
    root()->AddChild(aborted);
    // The safe pointer turns null once the toolkit deletes the widget, so the test can ask about
    // it without touching freed memory.
    tb::TBWidgetSafePointer completing(completes);
    utils::fadeOutWidget(completes, true, 200.0);
    tb::TBAnimationObject* abortable = utils::fadeOutWidget(aborted, true, 200.0);
    EXPECT_TRUE(completes->GetIgnoreInput()) << "a leaving widget takes no input";
    // 100 of the 200 ms have passed: both fades are half way, and neither widget may be gone yet.
    frames(2);
    EXPECT_NE(completing.Get(), nullptr);
    tb::TBAnimationManager::AbortAnimation(abortable);
    // Five more frames bring the total to 350 ms, well past the end of the fade that was left
    // running.
    frames(5);
    EXPECT_EQ(completing.Get(), nullptr);
    EXPECT_EQ(aborted->GetParent(), root()) << "an aborted fade leaves it in place";
    // The abort leaves the opacity where the fade had brought it, which gives the fade in below
    // something to restore. That call must also undo the ignored input, or the widget would be
    // visible but dead to taps.
    EXPECT_LT(aborted->GetOpacity(), 1.0f);
    utils::fadeInWidget(aborted, 2, 100.0);
    EXPECT_FALSE(aborted->GetIgnoreInput());
    frames(4);
    EXPECT_FLOAT_EQ(aborted->GetOpacity(), 1.0f);
}

TEST_F(UiHelpersTest, APopUpGrowsFromTheCentreBackToItsRectangle) {
    auto* widget = new tb::TBWidget;
    widget->SetRect(tb::TBRect(100, 40, 61, 30));
    root()->AddChild(widget);
    utils::popUpWidget(widget, 150, 1);
    // The centre in whole pixels: 100 + 61 / 2 = 130 and 40 + 30 / 2 = 55. The odd width would
    // show up a final rectangle computed back from the rounded centre, as it would come out a
    // pixel off.
    EXPECT_EQ(widget->GetRect(), tb::TBRect(130, 55, 0, 0));
    // 200 ms, one frame more than the 150 ms the growth takes.
    frames(4);
    EXPECT_EQ(widget->GetRect(), tb::TBRect(100, 40, 61, 30));
}

TEST_F(UiHelpersTest, TheBadgeSitsOnTheTopRightCornerAndIsReplacedNotStacked) {
    auto* button = new tb::TBWidget;
    button->SetSkinBg(tb::TBID("TBButton"));
    button->SetRect(tb::TBRect(50, 50, 80, 30));
    root()->AddChild(button);
    // The second call meets a badge that is already there; the count below must still be one.
    utils::setNotificationIcon(button, true);
    utils::setNotificationIcon(button, true);
    int badges = 0;
    for (tb::TBWidget* c = button->GetFirstChild(); c != nullptr; c = c->GetNext()) {
        // A dying widget can stay in the child list until it is deleted, so a replaced badge is
        // not counted while it is on its way out.
        badges += c->GetID() == tb::TBID("notif_icon") && !c->GetIsDying();
    }
    EXPECT_EQ(badges, 1);
    tb::TBWidget* badge = button->GetWidgetByID(tb::TBID("notif_icon"));
    const tb::TBRect padding = button->GetPaddingRect();
    const tb::TBRect r = badge->GetRect();
    // The badge's centre, not its edge, lies on the corner of the padding rectangle, so half of it
    // stands out over the top and the right side.
    EXPECT_EQ(r.x + r.w / 2, padding.x + padding.w);
    EXPECT_EQ(r.y + r.h / 2, padding.y);
    utils::setNotificationIcon(button, false);
    frames(1);
    EXPECT_EQ(button->GetWidgetByID(tb::TBID("notif_icon")), nullptr);
    // A null widget is accepted by both helpers, so callers may pass on the result of a failed
    // lookup.
    utils::setNotificationIcon(nullptr, true);
    utils::deleteAllChildren(nullptr);
    utils::deleteAllChildren(button);
    EXPECT_EQ(button->GetFirstChild(), nullptr);
}

TEST_F(UiHelpersTest, TheStoreErrorIsAnInformationAndTheSpinnerOverlayIsCentred) {
    utils::createStoreErrorPopup();
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_EQ(textOf(all<InformationPopup>()[0]->GetWidgetByID(tb::TBID("txt_info"))),
              "The store is not available right now.");
    // The overlay comes back without a parent, so the test owns it and has to delete it.
    std::unique_ptr<tb::TBWidget> overlay(utils::createSpinnerOverlay());
    const int size = ui::dp(20);
    EXPECT_EQ(overlay->GetRect(), tb::TBRect(kWidth / 2 - size / 2, kHeight / 2 - size / 2, size, size));
    EXPECT_EQ(overlay->GetParent(), nullptr) << "the caller adds it";
}

// An address in lines that fit: each as wide as the width at most, ended
// after a '/' where that can be, cut between characters where it cannot
// (UTF-8 kept whole); read in order, the lines are the address.
TEST_F(UiHelpersTest, AnAddressIsWrappedAfterItsSlashesToFitItsWidth) {
    tb::TBFontFace* font = root()->GetFont();
    ASSERT_NE(font, nullptr);
    // The length passed to the font is in bytes, not characters: the é of the long address counts
    // as two.
    const auto width = [font](const std::string& text) {
        return font->GetStringWidth(text.c_str(), static_cast<int>(text.size()));
    };
    const std::string address = "https://www.example.com/zorva/privacy";
    const std::string oneWord = "https://www.example.com/averyveryverylongpathwithnoslashatallé/x";
    struct Case {
        std::string address;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {address, width(address), {address}},
        {address, width("https://www.example.com/zorva/") + 1, {"https://www.example.com/zorva/", "privacy"}},
        {address, width("https://www.example.com/"), {"https://www.example.com/", "zorva/privacy"}},
        {address, width("www.example.com/") + 1, {"https://", "www.example.com/", "zorva/privacy"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        std::istringstream text(utils::wrapAddress(c.address, *font, c.width));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.width;
    }

    // A run too long for a line is cut where it must.
    const int narrow = width("averyveryvery");
    std::istringstream text(utils::wrapAddress(oneWord, *font, narrow));
    std::string joined;
    for (std::string line; std::getline(text, line);) {
        EXPECT_LE(width(line), narrow) << line;
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    // Joining without separators shows that wrapping adds only line ends and loses no byte, even
    // where the cut falls near the two-byte é.
    EXPECT_EQ(joined, oneWord);
    // Narrower than one character: one character a line, still whole.
    EXPECT_EQ(utils::wrapAddress("aé/", *font, 1), "a\né\n/");
}

// Where no program opens links, the popup tells the address in lines as
// wide as the popup has room for: the scheme stays with the host when both
// fit a line, whatever the message around them narrowed the text to.
TEST_F(UiHelpersTest, AnAddressThatCannotBeOpenedIsToldInLinesAsWideAsThePopup) {
    // An opener that returns false stands for a system without a browser, which sends openLink to
    // its popup.
    platformHooks.setUrlOpener([](const std::string&) { return false; });
    const std::string address = "https://www.example.com/zorva";
    utils::openLink(address);
    const auto popups = all<InformationPopup>();
    ASSERT_EQ(popups.size(), 1u);
    tb::TBWidget* info = popups[0]->GetWidgetByID(tb::TBID("txt_info"));
    ASSERT_NE(info, nullptr);
    tb::TBFontFace* font = info->GetFont();
    ASSERT_NE(font, nullptr);
    const auto width = [font](const std::string& text) {
        return font->GetStringWidth(text.c_str(), static_cast<int>(text.size()));
    };
    // Without this room the scheme would have to be parted from the host, and the checks below
    // would fail for a reason other than the popup's layout.
    ASSERT_LE(width("https://www.example.com/"), kWidth * 2 / 3) << "the screen holds scheme and host on a line";
    std::vector<std::string> lines;
    std::istringstream text(textOf(info));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    std::string joined;
    for (const std::string& line : lines) {
        // Collecting starts at the line that begins with "https:" and takes every line after it.
        // Message text that follows the address is therefore joined as well, which is why only the
        // first address.size() bytes are compared.
        if (line.rfind("https:", 0) == 0 || !joined.empty()) joined += line;
        EXPECT_NE(line, "https://") << textOf(info);
    }
    EXPECT_EQ(joined.substr(0, address.size()), address) << textOf(info);
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("https:", 0) == 0; });
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(first->rfind("https://www.example.com/", 0), 0u) << textOf(info);
    // The field is as wide as its widest line: nothing of it runs out.
    auto* field = tb::TBSafeCast<tb::TBEditField>(info);
    ASSERT_NE(field, nullptr);
    frames(8);
    const tb::TBRect room = field->GetPaddingRect();
    for (const tb::TBEditField::Line& line : field->LayoutText(room.w)) EXPECT_LE(line.width, room.w) << textOf(info);
}

// A text narrowed to even out its lines keeps its line count, and a word
// that cannot be broken keeps the field as wide as it is.
TEST_F(UiHelpersTest, BalancedLinesKeepTheirCountAndAnUnbreakableWordWhole) {
    auto* field = new tb::TBEditField;
    field->SetMultiline(true);
    root()->AddChild(field);
    tb::TBFontFace* font = field->GetFont();
    ASSERT_NE(font, nullptr);
    const std::string word = "Supercalifragilisticexpialidocious";
    const int wordWidth = font->GetStringWidth(word.c_str(), static_cast<int>(word.size()));
    struct Case {
        std::string text;
        bool unbreakable;
    };
    for (const Case& c : {Case{"one two three four five six seven eight nine ten eleven twelve", false},
                          Case{"see " + word + " and more", true}}) {
        SCOPED_TRACE(c.text);
        tb::LayoutParams params;
        // A third wider than the long word: the word fits on a line with a little room to spare,
        // but neither text fits on one line as a whole.
        params.SetWidth(wordWidth + wordWidth / 3);
        field->SetLayoutParams(params);
        field->SetText(c.text.c_str());
        const tb::TBSkinElement* skin = field->GetSkinBgElement();
        const int padding = skin != nullptr ? skin->GetPaddingH() : 0;
        // The preferred width includes the skin's horizontal padding, so the text itself gets that
        // much less.
        const std::size_t before = field->LayoutText(params.pref_w - padding).size();
        // With a single line there would be nothing to even out.
        ASSERT_GE(before, 2u);
        utils::balanceLines(field);
        // balanceLines hands back its result through the field's layout parameters; laying the
        // text out again at that width shows whether the line count held.
        const int narrowed = field->GetLayoutParams()->pref_w;
        EXPECT_LE(narrowed, params.pref_w);
        const auto lines = field->LayoutText(narrowed - padding);
        EXPECT_EQ(lines.size(), before);
        for (const tb::TBEditField::Line& line : lines) EXPECT_LE(line.width, narrowed - padding);
        if (c.unbreakable) EXPECT_GE(narrowed - padding, wordWidth);
    }
}

} // namespace
} // namespace zorva::test
