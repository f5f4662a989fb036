/*
 * Drives a HangarTopHudCommon through pushes and pops of full-screen windows and checks the widget
 * tree, the bus events and the sound log after each step. The fixture hangs plain widgets under
 * the root with the ids the HUD looks up, so no layout is needed. Windows pass to the HUD on a
 * push, which may destroy them, so the tests hold safe pointers wherever a window or background
 * may vanish. Removal can take frames: a fade or a death shows only after the frames have been
 * run.
 */
#include "game/ui/hangar/HangarTopHudCommon.h"

#include <new>
#include <sstream>

#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tests/game/ui/hangar/MenuFixture.h"
#include "tests/support/AllocationWatch.h"

namespace zorva::test {
namespace {

// Two empty classes are needed because the stack accepts one window per class; a second ScreenB is
// refused while one is stacked.
class ScreenA : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(ScreenA, FullScreenWindow);
};
class ScreenB : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(ScreenB, FullScreenWindow);
};

// A HUD with the two widgets the stack hides and the top bar it sits under.
class HangarTopHudCommonTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        log = std::make_unique<EventLog>(logText);
        installed.eventLog = log.get();
        for (const char* id : {"bottom_panel", "captions_content"}) {
            auto* widget = new tb::TBWidget();
            widget->SetID(tb::TBID(id));
            root()->AddChild(widget);
        }
        // The bar's height decides where windows begin: with 30 here, a pushed window gets y 30
        // and height kHeight - 30.
        auto* bar = new tb::TBWidget();
        bar->SetID(tb::TBID("hud_top_bgr"));
        bar->SetRect(tb::TBRect(0, 0, kWidth, 30));
        root()->AddChild(bar);
    }

    // Counts matches in the whole log since SetUp, so expectations are running totals. It matches
    // by prefix: a longer path starting with the same text would count too.
    int soundsPlayed(const std::string& path) const {
        const std::string text = logText.str();
        int count = 0;
        for (std::size_t at = text.find("sound " + path); at != std::string::npos;
             at = text.find("sound " + path, at + 1)) {
            ++count;
        }
        return count;
    }
    // Looks at the widget's own flag only, not at its parents'.
    static bool visible(tb::TBWidget* widget) { return widget->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE; }
    static tb::TBWidget* underRoot(const char* id) { return root()->GetWidgetByID(tb::TBID(id)); }

    // Declared before the log that writes into it, so the stream is destroyed after the log.
    std::ostringstream logText;
    std::unique_ptr<EventLog> log;
    HangarTopHudCommon hud;
};

TEST_F(HangarTopHudCommonTest, PushesAndPopsShowTheTopWindowAndTheBackgroundItAsksFor) {
    int shown = 0;
    std::vector<std::size_t> stackSizeAtPop;
    auto onShown = bus.subscribe<events::UiFullScreenWindowShown>([&](const auto&) { ++shown; });
    // The size is sampled inside the handler, which shows the order: popping two windows records
    // 2, then 1, so the event goes out while the window still counts.
    auto onPopped = bus.subscribe<events::UiFullScreenWindowPopped>(
        [&](const auto&) { stackSizeAtPop.push_back(hud.stackSize()); });

    auto* a = new ScreenA();
    hud.pushFullScreenWindow(a, false);
    auto* b = new ScreenB();
    hud.pushFullScreenWindow(b, true);
    tb::TBWidget* background = hud.getBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetParent(), root());
    EXPECT_EQ(root()->GetFirstChild(), background) << "the background lies under everything";
    EXPECT_EQ(b->GetRect(), tb::TBRect(0, 30, kWidth, kHeight - 30)) << "below the top bar";
    EXPECT_FALSE(visible(a));
    EXPECT_TRUE(visible(b));
    EXPECT_TRUE(visible(background));
    EXPECT_FALSE(visible(underRoot("bottom_panel")));
    EXPECT_FALSE(visible(underRoot("captions_content")));
    EXPECT_EQ(shown, 2);

    // A second window of a stacked class dies and changes nothing.
    tb::TBWidgetSafePointer refused(new ScreenB());
    // The push deletes the refused window, so only the safe pointer can be asked about it
    // afterwards.
    hud.pushFullScreenWindow(static_cast<FullScreenWindow*>(refused.Get()), false);
    EXPECT_EQ(refused.Get(), nullptr);
    EXPECT_EQ(hud.stackSize(), 2u);
    EXPECT_EQ(hud.getBackground(), background);
    EXPECT_TRUE(visible(background));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(soundsPlayed("event:/CommonSounds/popup_open"), 2);
    EXPECT_FALSE(hud.noWindowOfType(tb::GetTypeId<ScreenB>()));
    // The question covers base classes: ScreenA and ScreenB are both FullScreenWindows, so asking
    // for the base finds one.
    EXPECT_FALSE(hud.noWindowOfType(tb::GetTypeId<FullScreenWindow>()));

    // The window below asked for no background, so it is hidden again, but the panels stay hidden
    // until the stack is empty.
    EXPECT_EQ(hud.popFullScreenWindow(), b);
    EXPECT_TRUE(visible(a));
    EXPECT_FALSE(visible(background));
    EXPECT_FALSE(visible(underRoot("bottom_panel")));
    EXPECT_TRUE(hud.noWindowOfType(tb::GetTypeId<ScreenB>()));

    tb::TBWidgetSafePointer fadingBackground(background);
    EXPECT_EQ(hud.popFullScreenWindow(), a);
    EXPECT_EQ(hud.getBackground(), nullptr) << "forgotten at once";
    EXPECT_NE(fadingBackground.Get(), nullptr) << "still fading";
    EXPECT_TRUE(visible(underRoot("bottom_panel")));
    EXPECT_TRUE(visible(underRoot("captions_content")));
    EXPECT_EQ(stackSizeAtPop, (std::vector<std::size_t>{2, 1}));
    frames(7);  // 350 ms of 50 ms frames
    EXPECT_NE(fadingBackground.Get(), nullptr);
    frames(3);
    EXPECT_EQ(fadingBackground.Get(), nullptr) << "gone after its 400 ms fade";

    // Popping an empty stack returns null and adds neither a sound nor an event.
    EXPECT_EQ(hud.popFullScreenWindow(), nullptr);
    EXPECT_EQ(soundsPlayed("event:/CommonSounds/popup_open"), 2);
    EXPECT_EQ(soundsPlayed("event:/CommonSounds/popup_closed"), 2);
    EXPECT_EQ(stackSizeAtPop.size(), 2u);
}

TEST_F(HangarTopHudCommonTest, WithoutATopBarWindowsStartAtTheTopAndTheLayoutIsReportedOnce) {
    // Die takes effect over a frame, so the bar must be confirmed gone before the first push looks
    // for it.
    underRoot("hud_top_bgr")->Die();
    frame();
    ASSERT_EQ(underRoot("hud_top_bgr"), nullptr);
    auto* a = new ScreenA();
    hud.pushFullScreenWindow(a, false);
    hud.pushFullScreenWindow(new ScreenB(), false);
    EXPECT_EQ(a->GetRect().y, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("hud_top_bgr"), std::string::npos);
}

// A window whose way in runs out of memory, at whatever step, is not opened:
// it is gone, the stack and the screen under it (the window below, or the
// HUD's panels over an empty stack) are as they were, and the failure goes
// on to whoever opened it. Each run refuses one more allocation later, until
// one opens the window whole.
TEST_F(HangarTopHudCommonTest, AWindowThatRunsOutOfMemoryOnItsWayInLeavesTheScreenAsItWas) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    for (const bool overAnother : {false, true}) {
        SCOPED_TRACE(overAnother ? "over another window" : "on an empty stack");
        while (!hud.isStackEmpty()) hud.popFullScreenWindow();
        // Ten frames are 500 ms, longer than the 400 ms fade, so nothing left from the previous
        // case disturbs the counts below.
        frames(10);
        tb::TBWidgetSafePointer below;
        if (overAnother) {
            // Pushed with a background, so a failed push on top has one it could wrongly drop or
            // replace.
            below.Set(new ScreenA());
            hud.pushFullScreenWindow(static_cast<FullScreenWindow*>(below.Get()), true);
        }
        const std::size_t stacked = hud.stackSize();
        tb::TBWidget* const background = hud.getBackground();
        int failures = 0;
        // Grants is how many allocations succeed before one is refused: 0 fails the first, 1 the
        // second. The limit ends the loop if no push ever succeeds.
        for (int grants = 0;; ++grants) {
            ASSERT_LT(grants, 10000) << "the window never opened";
            // Made before the refusals begin, so only allocations inside the push can fail.
            tb::TBWidgetSafePointer window(new ScreenB());
            bool refused = false;
            ::test::AllocationWatch::grants = grants;
            try {
                hud.pushFullScreenWindow(static_cast<FullScreenWindow*>(window.Get()), false);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            ::test::AllocationWatch::grants = -1;
            // Open whole, the failure having come at its announcement, which
            // goes on to whoever opened it.
            if (!refused || (window.Get() != nullptr && hud.getTopWindow() == window.Get())) {
                EXPECT_EQ(hud.getTopWindow(), window.Get());
                EXPECT_EQ(window.Get()->GetParent(), root());
                EXPECT_EQ(hud.stackSize(), stacked + 1);
                if (!refused) break;
                // Takes the opened window off again so the next attempt starts from the same
                // stack.
                hud.popFullScreenWindow();
                frames(10);
                continue;
            }
            ++failures;
            SCOPED_TRACE(grants);
            frames(2);
            EXPECT_EQ(window.Get(), nullptr) << "the window that did not open is gone";
            EXPECT_EQ(hud.stackSize(), stacked);
            EXPECT_EQ(hud.getBackground(), background);
            EXPECT_EQ(visible(underRoot("bottom_panel")), !overAnother);
            EXPECT_EQ(visible(underRoot("captions_content")), !overAnother);
            if (overAnother) {
                EXPECT_TRUE(visible(below.Get()));
                EXPECT_EQ(hud.getTopWindow(), below.Get());
            } else {
                EXPECT_EQ(all<FullScreenWindow>().size(), 0u);
            }
        }
        EXPECT_GT(failures, 2) << "the way in allocates in several steps, each of them tried";
    }
}

TEST_F(HangarTopHudCommonTest, TheCurrencyStoreOpensNothingInThisEdition) {
    hud.showCurrencyStoreWindow();
    EXPECT_TRUE(hud.isStackEmpty());
    EXPECT_TRUE(all<tb::TBWindow>().empty());
}

} // namespace
} // namespace zorva::test
