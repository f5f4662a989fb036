/*
 * Checks how soft currency amounts reach the screen: as plain amounts, as prices coloured by what
 * the player can afford, and as the sum missing in the not-enough-money window. The price label
 * and the window compare against the balance in the fixture's game state, so tests that depend on
 * it set slot 0 first. Text fields start with a marker text, which reveals when a call leaves them
 * alone.
 */
#include "game/ui/common/CurrencyDisplay.h"

#include "game/app/Events.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "tb/TBImageWidget.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using CurrencyDisplayTest = UiTest;

TEST_F(CurrencyDisplayTest, SoftCurrencyShowsWithThousandsAndTheCoin) {
    struct Case {
        GameCurrency amount;
        const char* shown;
    };
    const Case cases[] = {
        {MakeCurrency(0, CurrencyKind::SOFT), "0"},
        {MakeCurrency(999, CurrencyKind::SOFT), "999"},
        {MakeCurrency(1000, CurrencyKind::SOFT), "1,000"},
        {MakeCurrency(1234567, CurrencyKind::SOFT), "1,234,567"},
        {GameCurrency{5000}, "untouched"},  // no kind at all
    };
    for (const Case& c : cases) {
        tb::TBTextField text;
        tb::TBSkinImage icon;
        text.SetText("untouched");
        showCurrencyAmount(&text, &icon, c.amount);
        EXPECT_EQ(textOf(&text), c.shown);
        // The icon changes together with the text: an amount without a kind leaves the marker in
        // the field and the icon without a skin.
        EXPECT_EQ(icon.GetSkinBg(), std::string(c.shown) == "untouched" ? tb::TBID() : tb::TBID("IconSoftCurr"));
    }
    tb::TBTextField lone;
    // Without an icon the text isn't written either, so the field keeps its initial empty text.
    showCurrencyAmount(&lone, nullptr, MakeCurrency(5, CurrencyKind::SOFT));
    EXPECT_EQ(textOf(&lone), "") << "nothing without its icon";
}

TEST_F(CurrencyDisplayTest, APriceIsHighlightedOnlyWhenAffordableAndZeroIsAlwaysRed) {
    state->m_currency[0] = MakeCurrency(2000, CurrencyKind::SOFT);
    struct Case {
        GameCurrency price;
        const char* shown;
        const char* skin;
    };
    // With 2000 owned, a price of exactly 2000 still counts as affordable and 2001 is the first
    // that doesn't. Zero is red although the balance covers it.
    const Case cases[] = {
        {MakeCurrency(1999, CurrencyKind::SOFT), "1,999", "HighlightedText"},
        {MakeCurrency(2000, CurrencyKind::SOFT), "2,000", "HighlightedText"},
        {MakeCurrency(2001, CurrencyKind::SOFT), "2,001", "RedText"},
        {MakeCurrency(0, CurrencyKind::SOFT), "0", "RedText"},
        {GameCurrency{5}, "untouched", "RedText"},  // another kind: text and icon stay
    };
    for (const Case& c : cases) {
        tb::TBTextField text;
        tb::TBSkinImage icon;
        text.SetText("untouched");
        utils::setPriceLabelAffordable(&text, &icon, c.price);
        EXPECT_EQ(textOf(&text), c.shown);
        // The skin is set even where the text is left as it was, as the last case shows.
        EXPECT_EQ(text.GetSkinBg(), tb::TBID(c.skin)) << c.shown;
    }
}

TEST_F(CurrencyDisplayTest, NotEnoughMoneyShowsWhatIsMissingNeverBelowZero) {
    state->m_currency[0] = MakeCurrency(2000, CurrencyKind::SOFT);
    // The missing sums below are worked out from this balance, so the test stops if slot 0 isn't
    // what the soft currency getter reads.
    ASSERT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, 2000);
    struct Case {
        std::int64_t price;
        const char* missing;
    };
    // 15000 - 2000 leaves 13,000 to find. For 1999 the difference would be -1, which is shown as
    // 0.
    for (const Case& c : {Case{15000, "13,000"}, Case{1999, "0"}, Case{2000, "0"}}) {
        auto* window = new NotEnoughMoneyWindow(MakeCurrency(c.price, CurrencyKind::SOFT));
        EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("txt_price"))), c.missing) << c.price;
        window->Close();
    }
}

TEST_F(CurrencyDisplayTest, NotEnoughMoneyOffersOnlyToCloseInThisEdition) {
    std::vector<int> heard;
    // Records the id of every SimpleEvent heard while the window is opened and tapped; the list
    // has to stay empty.
    auto subscription = bus.subscribe<events::SimpleEvent>([&](const events::SimpleEvent& e) { heard.push_back(e.id); });
    auto* window = new NotEnoughMoneyWindow(MakeCurrency(100000, CurrencyKind::SOFT));
    EXPECT_EQ(window->GetWidgetByID(tb::TBID("btn_cancel"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("txt_need"))), "You still need");
    // Gives the window frames to open before the button is tapped.
    frames(8);
    tapOn(window->GetWidgetByID(tb::TBID("btn_buy_coins")));
    // One more frame lets the closed window be removed before the search for it.
    frames(1);
    EXPECT_TRUE(all<NotEnoughMoneyWindow>().empty());
    EXPECT_TRUE(heard.empty()) << "the currency store is for the free-to-play edition";
}

} // namespace
} // namespace zorva::test
