#include "game/ui/common/DefaultWindow.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "game/app/Events.h"
#include "game/ui/common/Dimmer.h"
#include "tb/TBButton.h"
#include "tb/TBNode.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/game/ui/common/UiFixture.h"
#include "tests/support/AllocationWatch.h"

namespace zorva::test {
namespace {

class DefaultWindowTest : public UiTest {
protected:
    // A window over the GUI root with the layout text, not yet opened.
    static DefaultWindow* windowWith(const std::string& layout) {
        auto* window = new DefaultWindow(nullptr);
        tb::TBNode node;
        EXPECT_TRUE(node.ReadData(layout.c_str()));
        window->loadLayoutFromNode(node);
        return window;
    }
    static int runningAnimationsOf(tb::TBWidget* widget) {
        int count = 0;
        for (tb::TBAnimationObject* a : tb::TBAnimationManager::GetAnimations()) {
            auto* wa = tb::TBSafeCast<tb::TBWidgetAnimationObject>(a);
            count += wa != nullptr && wa->m_widget == widget;
        }
        return count;
    }
};

constexpr const char* kContent = "TBLayout: axis: y\n\tTBButton: id: btn_a, text: \"A\", lp: width: 100px, height: 40px\n";

TEST_F(DefaultWindowTest, PlacementFollowsWindowInfo) {
    struct Case {
        const char* name;
        std::string info;
        // Expected rectangle; a width or height of 0 means "the preferred
        // one", and x or y of -1 "centred".
        tb::TBRect rect;
    };
    const std::vector<Case> cases = {
        {"no WindowInfo", "", {-1, -1, 0, 0}},
        {"oversize is clipped", "WindowInfo\n\tsize 2000px 1000px\n", {0, 0, kWidth, kHeight}},
        {"partly outside moves in", "WindowInfo\n\tsize 100px 60px\n\tposition 300px 150px\n",
         {kWidth - 100, kHeight - 60, 100, 60}},
        {"a three-value size is ignored", "WindowInfo\n\tsize 100px 60px 70px\n", {-1, -1, 0, 0}},
        {"dp sizes scale with the skin", "WindowInfo\n\tsize 200 100\n\tposition 10px 20px\n",
         {10, 20, ui::dp(200), ui::dp(100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultWindow* window = windowWith(c.info + kContent);
        const tb::PreferredSize preferred = window->GetPreferredSize();
        const int w = c.rect.w != 0 ? c.rect.w : std::min(preferred.pref_w, kWidth);
        const int h = c.rect.h != 0 ? c.rect.h : std::min(preferred.pref_h, kHeight);
        const int x = c.rect.x >= 0 ? c.rect.x : (kWidth - w) / 2;
        const int y = c.rect.y >= 0 ? c.rect.y : (kHeight - h) / 2;
        EXPECT_EQ(window->GetRect(), tb::TBRect(x, y, w, h));
        EXPECT_EQ(textOf(window), "") << "no title without one in the layout";
        window->Close();
    }
    DefaultWindow* titled = windowWith(std::string("WindowInfo\n\ttitle: \"Cargo\"\n") + kContent);
    EXPECT_EQ(textOf(titled), "Cargo");
    // A title that names a language key shows the language's text, as every
    // layout text does; "@@" keeps an "@".
    for (const auto& [title, shown] : {std::pair<std::string, std::string>{"@SAMPLE_TITLE", "Sample window"},
                                       {"@@SAMPLE_TITLE", "@SAMPLE_TITLE"}}) {
        DefaultWindow* keyed = windowWith("WindowInfo\n\ttitle " + title + "\n" + kContent);
        EXPECT_EQ(textOf(keyed), shown);
        keyed->Close();
    }
    // The preferred size holds the content, the window's padding and the
    // title strip.
    EXPECT_GE(titled->GetPreferredSize().pref_h, 40 + ui::dp(22));
}

// A window sized by its content holds the title strip once: what it has
// beyond the strip and the content is its padding, no blank strip-high band.
TEST_F(DefaultWindowTest, AWindowSizedByItsContentHasNoBlankBand) {
    DefaultWindow* window = windowWith(std::string("WindowInfo\n\ttitle: \"Cargo\"\n") + kContent);
    window->show();
    frames(10);
    const int padding = ui::dp(8) + ui::dp(10);  // the frame's, the content's
    // The close button's row, at least as tall as the strip, tops the content.
    tb::TBWidget* closeRow = window->GetWidgetByID(tb::TBID("main_top_layout"));
    ASSERT_NE(closeRow, nullptr);
    const int beyond = window->GetRect().h - closeRow->GetPreferredSize().pref_h - 40;
    EXPECT_LT(beyond - 2 * padding, window->titleStripHeight() / 2) << "its paddings, and no strip more";
}

// A title wider than the content sizes the window: whole, centred, and
// clear of the close button by a gap, not touching it.
TEST_F(DefaultWindowTest, ALongTitleIsCentredAndKeepsClearOfTheCloseButton) {
    DefaultWindow* window =
        windowWith(std::string("WindowInfo\n\ttitle: \"A title wider than its content\"\n") + kContent);
    window->show();
    frames(10);
    tb::TBWidget* title = window->GetWidgetByID(tb::TBID("window_title"));
    tb::TBWidget* close = window->getCloseButton();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    const auto inWindow = [window](tb::TBWidget* widget) {
        int x = 0;
        int y = 0;
        widget->ConvertToRoot(x, y);
        int wx = 0;
        int wy = 0;
        window->ConvertToRoot(wx, wy);
        return tb::TBRect(x - wx, y - wy, widget->GetRect().w, widget->GetRect().h);
    };
    const tb::TBRect text = inWindow(title);
    const int textWidth = title->GetPreferredSize().pref_w;
    EXPECT_GE(text.w, textWidth) << "the whole title has its room";
    const int textLeft = text.x + (text.w - textWidth) / 2;
    EXPECT_LE(textLeft + textWidth + ui::dp(4), inWindow(close).x) << "a gap before the close button";
    EXPECT_NEAR(textLeft + textWidth / 2, window->GetRect().w / 2, 2) << "centred in the window";
}

// Text written into a window after its layout was read has its room once
// the window opens.
TEST_F(DefaultWindowTest, OpeningFitsWhatWasWrittenSinceTheLayout) {
    DefaultWindow* window = windowWith("TBLayout: axis: y, gravity: all\n\tTBTextField: id: txt, text: \"\"\n");
    tb::TBWidget* text = window->GetWidgetByID(tb::TBID("txt"));
    ASSERT_NE(text, nullptr);
    text->SetText("A name written once the layout was read");
    window->show();
    frames(10);
    EXPECT_GE(window->GetRect().w, text->GetPreferredSize().pref_w);
    EXPECT_GE(text->GetRect().w, text->GetPreferredSize().pref_w);
}

TEST_F(DefaultWindowTest, TheFocusSkipsTheCloseButton) {
    DefaultWindow* window = windowWith(kContent);
    ASSERT_NE(tb::TBWidget::focused_widget, nullptr);
    EXPECT_EQ(tb::TBWidget::focused_widget->GetID(), tb::TBID("btn_a"));
    EXPECT_TRUE(window->IsAncestorOf(tb::TBWidget::focused_widget));
}

// The close button is drawn at a size that grows with the screen, as the
// title strip does, and sits inside that strip however much taller than
// its content the window is.
TEST_F(DefaultWindowTest, TheCloseButtonSitsInTheTitleStripAtTheScreensScale) {
    for (const std::string info : {"", "WindowInfo\n\tsize 200 300\n"}) {
        SCOPED_TRACE(info);
        DefaultWindow* window = windowWith(info + kContent);
        window->InvokeProcess();
        tb::TBButton* close = window->getCloseButton();
        int x = 0;
        int y = 0;
        close->ConvertToRoot(x, y);
        window->ConvertFromRoot(x, y);
        EXPECT_EQ(close->GetRect().w, ui::dp(22));
        EXPECT_EQ(close->GetRect().h, ui::dp(22));
        EXPECT_GE(y, 0);
        EXPECT_LE(y + close->GetRect().h, window->titleStripHeight());
        EXPECT_GE(x + close->GetRect().w, window->GetRect().w - ui::dp(8)) << "at the strip's right end";
        window->Close();
    }
}

TEST_F(DefaultWindowTest, EachWayOfClosingIsOneDeathOneSoundAndNoDimmerLeft) {
    struct Way {
        const char* name;
        void (*close)(DefaultWindow&);
    };
    const Way ways[] = {
        {"close button", [](DefaultWindow& w) { tapOn(w.getCloseButton()); }},
        {"Escape", [](DefaultWindow&) { keyUp(tb::TB_KEY_ESC); }},
        {"dimmer tap", [](DefaultWindow&) { tap(2, 2); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        int died = 0;
        DefaultWindow* seen = nullptr;
        auto subscription = bus.subscribe<events::UiDefaultWindowDied>([&](const events::UiDefaultWindowDied& e) {
            ++died;
            seen = e.window;
        });
        DefaultWindow* window = windowWith(kContent);
        window->show();
        frames(8);  // opened
        const int closedSounds = soundInstances("event:/CommonSounds/popup_closed");
        tb::TBWidgetSafePointer alive(window);
        way.close(*window);
        frames(1);
        EXPECT_EQ(died, 1);
        EXPECT_EQ(seen, window);
        EXPECT_EQ(soundInstances("event:/CommonSounds/popup_closed"), closedSounds + 1);
        EXPECT_EQ(alive.Get(), nullptr) << "deleted by the toolkit";
        EXPECT_TRUE(all<Dimmer>().empty());
    }
}

// A window made and opened while memory runs out, at whatever step, is
// either open whole (in place, opaque, its dimmer under it) or gone with its
// dimmer: no shade is left over the screen swallowing every click. Each run
// refuses one more allocation later, until one opens the window.
TEST_F(DefaultWindowTest, AWindowThatRunsOutOfMemoryOpeningLeavesNoDimmerBehind) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    tb::TBNode node;
    ASSERT_TRUE(node.ReadData(kContent));
    int failures = 0;
    for (int grants = 0;; ++grants) {
        ASSERT_LT(grants, 20000) << "the window never opened";
        SCOPED_TRACE(grants);
        tb::TBWidgetSafePointer made;
        bool refused = false;
        ::test::AllocationWatch::grants = grants;
        try {
            auto* window = new DefaultWindow(nullptr);
            made.Set(window);
            window->loadLayoutFromNode(node);
            window->show();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        ::test::AllocationWatch::grants = -1;
        frames(8);
        if (!refused) {
            ASSERT_NE(made.Get(), nullptr);
            EXPECT_FLOAT_EQ(made.Get()->GetOpacity(), 1.0f);
            EXPECT_EQ(all<Dimmer>().size(), 1u);
            static_cast<DefaultWindow*>(made.Get())->Close();
            frames(1);
            break;
        }
        ++failures;
        // Cut short after it was made, it can still be closed like any
        // other; before, nothing of it is left.
        if (made.Get() != nullptr) {
            EXPECT_EQ(all<Dimmer>().size(), 1u);
            static_cast<DefaultWindow*>(made.Get())->Close();
            frames(1);
        }
        EXPECT_TRUE(all<DefaultWindow>().empty());
        EXPECT_TRUE(all<Dimmer>().empty()) << "no shade left over the screen";
    }
    EXPECT_GT(failures, 10);
}

// A dimmer whose window went without it (deleted by its owner) goes at the
// next update rather than shading the screen for good.
TEST_F(DefaultWindowTest, ADimmerLeftWithoutItsWindowGoes) {
    auto* owner = new tb::TBWindow();
    auto* dimmer = new Dimmer(owner);
    root()->AddChild(dimmer);
    root()->AddChild(owner);
    frames(1);
    EXPECT_EQ(all<Dimmer>().size(), 1u) << "kept while its window is there";
    delete owner;
    frames(1);
    EXPECT_TRUE(all<Dimmer>().empty());
}

TEST_F(DefaultWindowTest, WithCloseOnClickClearedADimmerTapReachesNothing) {
    auto* below = new tb::TBButton;
    below->SetRect(tb::TBRect(0, 0, 40, 40));
    root()->AddChild(below);
    int clicks = 0;
    struct Counter : tb::TBWidgetListener {
        tb::TBWidget* watched;
        int* clicks;
        bool OnWidgetInvokeEvent(tb::TBWidget* w, const tb::TBWidgetEvent& ev) override {
            if (w == watched && ev.type == tb::EVENT_TYPE_CLICK) ++*clicks;
            return false;
        }
    } counter;
    counter.watched = below;
    counter.clicks = &clicks;
    tb::TBWidgetListener::AddGlobalListener(&counter);

    DefaultWindow* window = windowWith(kContent);
    window->getDimmer()->closeOnClick = false;
    tap(5, 5);
    frames(1);
    EXPECT_EQ(all<DefaultWindow>().size(), 1u) << "still open";
    EXPECT_EQ(clicks, 0);
    tb::TBWidgetListener::RemoveGlobalListener(&counter);
}

TEST_F(DefaultWindowTest, OpeningAgainRestartsTheOpeningAndEndsInPlace) {
    DefaultWindow* window = windowWith(kContent);
    const tb::TBRect placed = window->GetRect();
    window->show();
    frames(2);
    window->show();
    EXPECT_EQ(runningAnimationsOf(window), 2) << "one slide and one fade, the first pair aborted";
    frames(8);
    EXPECT_EQ(runningAnimationsOf(window), 0);
    EXPECT_EQ(window->GetRect(), placed);
    EXPECT_FLOAT_EQ(window->GetOpacity(), 1.0f);
}

TEST_F(DefaultWindowTest, AMissingLayoutLeavesAnEmptyWindowThatStillCloses) {
    auto* window = new DefaultWindow(nullptr);
    EXPECT_FALSE(window->loadLayout("data/gui/no_such_layout.tb.txt"));
    window->show();
    frames(2);
    tb::TBWidgetSafePointer alive(window);
    keyUp(tb::TB_KEY_ESC);
    frames(1);
    EXPECT_EQ(alive.Get(), nullptr);
}

} // namespace
} // namespace zorva::test
