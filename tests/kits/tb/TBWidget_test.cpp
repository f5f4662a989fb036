/*
 * Drives a small widget tree through the root's input calls and checks what widgets and listeners
 * hear, in which order, and what is left of the tree afterwards. In WidgetTest, recorders append
 * to the shared g_log, whose lines are compared as text; FocusTest builds a window with a grid of
 * buttons and follows TBWidget's static focus pointer. Long clicks are timed by the fixture's
 * clock, which a test advances by hand before it processes messages. Listeners are registered
 * globally, so they have to be taken out again before the objects go away.
 */
#include "tb/TBWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "TBCoreFixture.h"
#include "tb/TBButton.h"
#include "tb/TBMessageHandler.h"
#include "tb/TBWindow.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

// Shared by the recorders, listeners and local widgets here and alive across tests, so both
// fixtures clear it in SetUp; a test with several phases clears it between them.
std::vector<std::string> g_log;

// Writes one line per event as name, type and target: inner hearing its own custom event gives
// "inner:15@inner", and outer hearing the same event as it bubbles gives "outer:15@inner". The
// handle flag is the return value, which decides whether the event goes on to the parent.
class Recorder : public TBWidget {
public:
    TBOBJECT_SUBCLASS(Recorder, TBWidget);
    Recorder(const char* name, bool handle = false) : name_(name), handle_(handle) {}
    bool OnEvent(const TBWidgetEvent& ev) override {
        // The cast is valid just for Recorder targets, so a widget of another type placed under a
        // Recorder has to return true from OnEvent and keep its events from bubbling up to here.
        g_log.push_back(name_ + ":" + std::to_string(ev.type) + (ev.target ? "@" + std::string(static_cast<Recorder*>(ev.target)->name_) : ""));
        // The member handle_ is read after Die, so this relies on a dying widget staying in memory
        // until the dispatch has unwound.
        if (die_on_event_) Die();
        return handle_;
    }
    void OnFocusChanged(bool focused) override { g_log.push_back(name_ + (focused ? ":focus" : ":blur")); }
    std::string name_;
    bool handle_;
    bool die_on_event_ = false;
};

// Logs events and focus changes but merely counts tree changes, so adding or deleting widgets does
// not disturb comparisons of g_log. The consume and veto flags are its answers to an event and to
// a dying widget.
class LogListener : public TBWidgetListener {
public:
    bool consume = false;
    bool OnWidgetInvokeEvent(TBWidget*, const TBWidgetEvent& ev) override {
        g_log.push_back("listener:" + std::to_string(ev.type));
        return consume;
    }
    void OnWidgetAdded(TBWidget*, TBWidget*) override { ++added; }
    void OnWidgetRemove(TBWidget*, TBWidget*) override { ++removed; }
    void OnWidgetDelete(TBWidget*) override { ++deleted; }
    bool OnWidgetDying(TBWidget*) override { ++dying; return veto; }
    void OnWidgetFocusChanged(TBWidget*, bool f) override { g_log.push_back(f ? "lfocus" : "lblur"); }
    int added = 0, removed = 0, deleted = 0, dying = 0;
    bool veto = false;
};

// Rectangles are relative to the parent: outer covers 100 to 299 on both axes of root, and inner,
// placed at 10 inside it, covers 110 to 159. Both recorders leave events unhandled unless a test
// says otherwise.
class WidgetTest : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_log.clear();
        outer = new Recorder("outer");
        inner = new Recorder("inner");
        outer->SetRect(TBRect(100, 100, 200, 200));
        inner->SetRect(TBRect(10, 10, 50, 50));
        outer->AddChild(inner);
        root.AddChild(outer);
    }
    Recorder* outer;
    Recorder* inner;
};

TEST_F(WidgetTest, EventGoesToListenersThenTargetThenParents) {
    LogListener l;
    TBWidgetListener::AddGlobalListener(&l);
    TBWidgetEvent ev(EVENT_TYPE_CUSTOM);
    EXPECT_FALSE(inner->InvokeEvent(ev));
    EXPECT_EQ(g_log, (std::vector<std::string>{"listener:15", "inner:15@inner", "outer:15@inner"}));

    g_log.clear();
    // A consuming listener ends the dispatch, so not even the target hears the event.
    l.consume = true;
    EXPECT_TRUE(inner->InvokeEvent(ev));
    EXPECT_EQ(g_log, (std::vector<std::string>{"listener:15"}));
    TBWidgetListener::RemoveGlobalListener(&l);

    g_log.clear();
    inner->handle_ = true;
    EXPECT_TRUE(inner->InvokeEvent(ev));
    EXPECT_EQ(g_log, (std::vector<std::string>{"inner:15@inner"}));
}

// A handler can ask whether it runs inside the toolkit's dispatch (and so
// must not delete the widgets above it); outside, nothing is dispatching.
TEST_F(WidgetTest, HandlersRunWhileTheToolkitIsDispatching) {
    // Lies outside outer and handles its events itself, so the log holds nothing but its own
    // answers.
    class Asks : public TBWidget {
    public:
        bool OnEvent(const TBWidgetEvent&) override {
            g_log.push_back(TBWidget::IsDispatching() ? "dispatching" : "idle");
            return true;
        }
    };
    Asks* asks = new Asks;
    asks->SetRect(TBRect(300, 300, 20, 20));
    root.AddChild(asks);
    EXPECT_FALSE(TBWidget::IsDispatching());
    TBWidgetEvent ev(EVENT_TYPE_CUSTOM);
    asks->InvokeEvent(ev);
    root.InvokePointerDown(305, 305, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(305, 305, TB_MODIFIER_NONE, true);
    EXPECT_FALSE(TBWidget::IsDispatching());
    ASSERT_FALSE(g_log.empty());
    for (const std::string& line : g_log) EXPECT_EQ(line, "dispatching");
}

TEST_F(WidgetTest, PointerDownUpOnSameWidgetClicks) {
    // (115, 115) is inside inner at (5, 5).
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(116, 117, TB_MODIFIER_NONE, true);
    // Types 2, 3 and 0 are press, release and click here. The click comes after the release, goes
    // to inner and bubbles like the others; a drift of 1 and 2 px between press and release does
    // not spoil it.
    std::vector<std::string> want = {"inner:2@inner", "outer:2@inner", "inner:3@inner", "outer:3@inner", "inner:0@inner",
                                     "outer:0@inner"};
    EXPECT_EQ(g_log, want);
}

TEST_F(WidgetTest, ReleaseOutsideOrCancelledClickDoesNotClick) {
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(250, 250, TB_MODIFIER_NONE, true);  // on outer, not inner
    for (const auto& s : g_log) EXPECT_EQ(s.find(":0@"), std::string::npos) << s;

    g_log.clear();
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    TBWidget::CancelClick();
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    for (const auto& s : g_log) EXPECT_EQ(s.find(":0@"), std::string::npos) << s;

    g_log.clear();
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerCancel(0);
    // After the cancel no press is left, so the release is not taken and logs nothing; the cancel
    // event, type 8, stays last.
    EXPECT_FALSE(root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true));
    EXPECT_EQ(g_log.back(), "outer:8@inner");
}

TEST_F(WidgetTest, HoldingStillGivesLongClickWhichCancelsTheClick) {
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    // The long click is due 500 after the press: 499 gives none, one more gives it. It comes
    // through the message queue, so the clock must be advanced before ProcessMessages.
    clock.Advance(499);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:1@inner"), 0);
    clock.Advance(1);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:1@inner"), 1);
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:0@inner"), 1);  // not handled: the click still comes

    g_log.clear();
    // Now inner takes the long click, and a handled long click uses up the press: the release
    // gives no click.
    inner->handle_ = true;
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    clock.Advance(500);
    TBMessageHandler::ProcessMessages();
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:1@inner"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:0@inner"), 0);

    g_log.clear();
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    // Both points lie inside inner, so it is the 25 px of travel on each axis, not leaving the
    // widget, that stops the long click.
    root.InvokePointerMove(140, 140, TB_MODIFIER_NONE, true);  // moved beyond the pan threshold
    clock.Advance(500);
    TBMessageHandler::ProcessMessages();
    root.InvokePointerUp(140, 140, TB_MODIFIER_NONE, true);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:1@inner"), 0);
}

TEST_F(WidgetTest, PointerPositionIsInTargetCoordinates) {
    struct PosRecorder : TBWidget {
        int x = -1, y = -1;
        bool OnEvent(const TBWidgetEvent& ev) override {
            if (ev.type == EVENT_TYPE_POINTER_DOWN) { x = ev.target_x; y = ev.target_y; }
            return true;
        }
    };
    auto* w = new PosRecorder();
    w->SetRect(TBRect(20, 30, 10, 10));
    inner->AddChild(w);
    // The sum walks down the tree: outer's offset, inner's, the widget's own, then the point
    // inside it. Root position (133, 144) therefore has to arrive as (3, 4).
    root.InvokePointerDown(100 + 10 + 20 + 3, 100 + 10 + 30 + 4, 1, TB_MODIFIER_NONE, true);
    EXPECT_EQ(w->x, 3);
    EXPECT_EQ(w->y, 4);
    root.InvokePointerUp(0, 0, TB_MODIFIER_NONE, true);
}

TEST_F(WidgetTest, DisabledAndIgnoredWidgetsGetNoPointerInput) {
    inner->SetState(WIDGET_STATE_DISABLED, true);
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    // With position 0, rfind matches at the start alone, so this asks whether inner itself logged;
    // outer may still log the press.
    for (const auto& s : g_log) EXPECT_EQ(s.rfind("inner", 0), std::string::npos) << s;

    g_log.clear();
    inner->SetState(WIDGET_STATE_DISABLED, false);
    // Ignoring input covers the subtree: inner is enabled again, yet neither widget hears
    // anything.
    outer->SetIgnoreInput(true);
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WidgetTest, SecondarySlotsSendTouchEventsToTheirOwnCapture) {
    auto* other = new Recorder("other");
    other->SetRect(TBRect(400, 400, 50, 50));
    root.AddChild(other);
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true, 0);
    root.InvokePointerDown(410, 410, 0, TB_MODIFIER_NONE, true, 3);
    root.InvokePointerMove(420, 420, TB_MODIFIER_NONE, true, 3);
    // Far outside other, yet the release still goes there, since the slot's capture and not the
    // position picks the target.
    root.InvokePointerUp(999, 999, TB_MODIFIER_NONE, true, 3);
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true, 0);
    std::vector<std::string> other_events;
    for (const auto& s : g_log)
        if (s.rfind("other", 0) == 0) other_events.push_back(s);
    // Types 5, 7 and 6 follow the calls: touch down, move and up, with no click from this slot.
    EXPECT_EQ(other_events, (std::vector<std::string>{"other:5@other", "other:7@other", "other:6@other"}));
    EXPECT_EQ(g_log.back(), "outer:0@inner");  // slot 0 still clicks
    EXPECT_FALSE(root.InvokePointerDown(1, 1, 0, TB_MODIFIER_NONE, true, 15));  // out of range: ignored
}

TEST_F(WidgetTest, SafePointerClearsOnDeleteAndDieDefersInsideDispatch) {
    TBWidgetSafePointer p(inner);
    inner->die_on_event_ = true;
    TBWidgetEvent ev(EVENT_TYPE_CUSTOM);
    inner->InvokeEvent(ev);
    // It left the tree at once, so the event stopped bubbling; the deletion
    // waited until the dispatch unwound.
    EXPECT_EQ(g_log, (std::vector<std::string>{"inner:15@inner"}));
    EXPECT_EQ(p.Get(), nullptr);
    EXPECT_EQ(outer->GetFirstChild(), nullptr);

    TBWidgetSafePointer q(outer);
    delete outer;
    EXPECT_EQ(q.Get(), nullptr);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

TEST_F(WidgetTest, ListenersSeeTreeChangesAndCanVetoDeath) {
    LogListener l;
    TBWidgetListener::AddGlobalListener(&l);
    auto* w = new TBWidget();
    outer->AddChild(w);
    EXPECT_EQ(l.added, 1);
    // The veto makes Die leave w in its parent, marked as dying, and whoever vetoed takes on the
    // deletion, here the test itself.
    l.veto = true;
    w->Die();
    EXPECT_EQ(l.dying, 1);
    EXPECT_EQ(w->GetParent(), outer);  // the listener took over
    EXPECT_TRUE(w->GetIsDying());
    l.veto = false;
    // Deleting an attached widget tells listeners of the removal as well as of the deletion, so
    // both counts rise.
    delete w;
    EXPECT_EQ(l.removed, 1);
    EXPECT_EQ(l.deleted, 1);
    TBWidgetListener::RemoveGlobalListener(&l);
}

TEST_F(WidgetTest, ListenerRemovingItselfDuringCallbackIsSafe) {
    struct SelfRemover : TBWidgetListener {
        int calls = 0;
        bool OnWidgetInvokeEvent(TBWidget*, const TBWidgetEvent&) override {
            ++calls;
            RemoveGlobalListener(this);
            return false;
        }
    };
    // On the heap, so that it can go right after the first event; if its removal had not taken
    // hold, the second event would reach a deleted listener.
    auto* a = new SelfRemover();
    LogListener b;
    TBWidgetListener::AddGlobalListener(a);
    TBWidgetListener::AddGlobalListener(&b);
    TBWidgetEvent ev(EVENT_TYPE_CUSTOM);
    inner->InvokeEvent(ev);
    delete a;
    inner->InvokeEvent(ev);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "listener:15"), 2);
    TBWidgetListener::RemoveGlobalListener(&b);
}

// A click whose handler fails (out of memory: std::bad_alloc leaves it)
// lets the pointer go all the same: the next press reaches the widget under
// it, not the one that failed, and clicks it.
TEST_F(WidgetTest, AClickWhoseHandlerFailsLetsThePointerGo) {
    class Failing : public TBWidget {
    public:
        bool OnEvent(const TBWidgetEvent& ev) override {
            if (ev.type == EVENT_TYPE_CLICK) throw std::bad_alloc();
            return false;
        }
    };
    auto* failing = new Failing;
    // Starts at 300, just past outer's last pixel at 299, so the presses hit this widget and no
    // Recorder logs them.
    failing->SetRect(TBRect(300, 300, 20, 20));
    root.AddChild(failing);
    root.InvokePointerDown(305, 305, 1, TB_MODIFIER_NONE, true);
    EXPECT_THROW(root.InvokePointerUp(305, 305, TB_MODIFIER_NONE, true), std::bad_alloc);
    // The exception passes through the dispatch, so both the capture and the dispatching state
    // must be undone on the way out; a leftover capture would draw the next press to the failed
    // widget.
    EXPECT_EQ(TBWidget::captured_widget, nullptr);
    EXPECT_FALSE(TBWidget::IsDispatching());

    g_log.clear();
    root.InvokePointerDown(115, 115, 1, TB_MODIFIER_NONE, true);
    root.InvokePointerUp(115, 115, TB_MODIFIER_NONE, true);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "inner:0@inner"), 1) << "clicked";
}

// Callbacks and listeners of a removal, a death or a deletion that fail
// (out of memory) never keep a widget in the tree its owner let go of, and
// never keep the other listeners from hearing: a removal and a death pass
// the failure on once the widget is out; a deletion, which cannot, leaves
// it to TakeDroppedWork.
TEST_F(WidgetTest, FailingListenersNeverKeepAWidgetInTheTree) {
    struct Failing : TBWidgetListener {
        bool onRemove = false, onDelete = false, onDying = false;
        void OnWidgetRemove(TBWidget*, TBWidget*) override {
            if (onRemove) throw std::bad_alloc();
        }
        void OnWidgetDelete(TBWidget*) override {
            if (onDelete) throw std::bad_alloc();
        }
        bool OnWidgetDying(TBWidget*) override {
            if (onDying) throw std::bad_alloc();
            return false;
        }
    } failing;
    LogListener heard;
    // Order matters: heard is added after failing, so it hears of something only if an earlier
    // listener's exception does not end the round.
    TBWidgetListener::AddGlobalListener(&failing);
    TBWidgetListener::AddGlobalListener(&heard);
    EXPECT_FALSE(TBWidget::TakeDroppedWork());

    failing.onRemove = true;
    auto* removed = new TBWidget();
    outer->AddChild(removed);
    // The exception arrives after the widget is out, and a removed widget belongs to the caller,
    // who deletes it below.
    EXPECT_THROW(outer->RemoveChild(removed), std::bad_alloc);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(outer->GetIndexFromChild(removed), -1);
    EXPECT_EQ(heard.removed, 1) << "the listener after the failing one heard too";
    delete removed;

    failing.onRemove = false;
    failing.onDying = true;
    TBWidgetSafePointer dying(inner);
    EXPECT_THROW(inner->Die(), std::bad_alloc);
    EXPECT_EQ(dying.Get(), nullptr) << "died all the same, deleted outside any dispatch";
    EXPECT_EQ(outer->GetFirstChild(), nullptr);

    failing.onDying = false;
    failing.onDelete = true;
    failing.onRemove = true;
    auto* child = new TBWidget();
    outer->AddChild(child);
    // Earlier deletions in this test are already counted, so the check compares with a baseline:
    // outer and child add two.
    const int deletedBefore = heard.deleted;
    TBWidgetSafePointer gone(child);
    delete outer;  // from a destructor: the failures cannot leave
    outer = nullptr;
    EXPECT_EQ(gone.Get(), nullptr);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    EXPECT_EQ(heard.deleted, deletedBefore + 2) << "the parent and its child, each heard of";
    EXPECT_TRUE(TBWidget::TakeDroppedWork());
    EXPECT_FALSE(TBWidget::TakeDroppedWork()) << "told once";
    TBWidgetListener::RemoveGlobalListener(&failing);
    TBWidgetListener::RemoveGlobalListener(&heard);
}

TEST_F(WidgetTest, GetWidgetByIdIsDepthFirstAndTyped) {
    auto* btn = new TBButton();
    btn->SetID(TBID("x"));
    auto* plain = new TBWidget();
    plain->SetID(TBID("x"));
    inner->AddChild(plain);
    outer->AddChild(btn);
    // The widget plain hangs under inner, outer's first child, so a depth-first walk meets it
    // before btn, even though btn is nearer to root. The typed lookup passes over plain and goes
    // on to btn.
    EXPECT_EQ(root.GetWidgetByID(TBID("x")), plain);
    EXPECT_EQ(root.GetWidgetByIDAndType<TBButton>(TBID("x")), btn);
    EXPECT_EQ(root.GetWidgetByIDAndType<TBWindow>(TBID("x")), nullptr);
    EXPECT_EQ(root.GetWidgetByID(TBID("missing")), nullptr);
}

TEST_F(WidgetTest, ChildOrderAndZ) {
    auto* a = new TBWidget();
    auto* b = new TBWidget();
    auto* c = new TBWidget();
    inner->AddChild(a);
    // Bottom puts b before a in index order, and c then goes in just before a, which gives b, c,
    // a. Raising b to the top later makes it c, a, b.
    inner->AddChild(b, WIDGET_Z_BOTTOM);
    inner->AddChildRelative(c, WIDGET_Z_REL_BEFORE, a);
    EXPECT_EQ(inner->GetChildFromIndex(0), b);
    EXPECT_EQ(inner->GetChildFromIndex(1), c);
    EXPECT_EQ(inner->GetChildFromIndex(2), a);
    b->SetZ(WIDGET_Z_TOP);
    EXPECT_EQ(inner->GetLastChild(), b);
    EXPECT_EQ(inner->GetIndexFromChild(a), 1);
    EXPECT_TRUE(outer->IsAncestorOf(b));
    inner->AddChild(outer);  // a cycle is refused
    EXPECT_EQ(outer->GetParent(), &root);
}

// Buttons keep the order of their letters, so buttons[4] is e, and the button below another is
// three further on. Rows and columns are 100 px apart, which puts e at (110, 110) with a size of
// 80x40.
class FocusTest : public TBCoreFixture {
protected:
    // A 3x2 grid of buttons inside a window:
    //   a b c
    //   d e f
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_log.clear();
        window = new TBWindow();
        window->SetRect(TBRect(0, 0, 400, 300));
        root.AddChild(window);
        const char* names = "abcdef";
        for (int i = 0; i < 6; ++i) {
            auto* b = new TBButton();
            b->SetID(TBID(std::string(1, names[i])));
            b->SetRect(TBRect(10 + (i % 3) * 100, 10 + (i / 3) * 100, 80, 40));
            window->AddChild(b);
            buttons.push_back(b);
        }
    }
    TBWidget* Focused() { return TBWidget::focused_widget; }
    TBWindow* window;
    std::vector<TBButton*> buttons;
};

TEST_F(FocusTest, TabOrderWrapsAndDirectionalMovesSpatially) {
    ASSERT_TRUE(window->EnsureFocus());
    EXPECT_EQ(Focused(), buttons[0]);
    EXPECT_TRUE(root.InvokeKey(0, TB_KEY_TAB, TB_MODIFIER_NONE, true));
    EXPECT_EQ(Focused(), buttons[1]);
    root.InvokeKey(0, TB_KEY_TAB, TB_SHIFT, true);
    root.InvokeKey(0, TB_KEY_TAB, TB_SHIFT, true);
    EXPECT_EQ(Focused(), buttons[5]);  // wrapped backwards

    struct Case { int key; SPECIAL_KEY special; int expect; };
    buttons[4]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);  // e
    // Each step starts where the last one ended: Up goes from e to b, the D key right to c, the S
    // key down to f, Left back to e, and the A key left to d. Letter keys thus act as arrows while
    // a button has focus.
    for (Case c : {Case{0, TB_KEY_UP, 1}, Case{'d', TB_KEY_UNDEFINED, 2}, Case{'s', TB_KEY_UNDEFINED, 5},
                   Case{0, TB_KEY_LEFT, 4}, Case{'a', TB_KEY_UNDEFINED, 3}}) {
        EXPECT_TRUE(root.InvokeKey(c.key, c.special, TB_MODIFIER_NONE, true));
        EXPECT_EQ(Focused(), buttons[c.expect]) << c.key << "/" << c.special;
    }
    // Nothing further left: the focus stays.
    EXPECT_FALSE(root.InvokeKey(0, TB_KEY_LEFT, TB_MODIFIER_NONE, true));
    EXPECT_EQ(Focused(), buttons[3]);
    EXPECT_TRUE(TBWidget::GetAutoFocusState());
}

TEST_F(FocusTest, NavigationHookIsAskedFirst) {
    buttons[0]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    std::vector<std::pair<AXIS, bool>> asked;
    // Down leads from a to d by position, so landing on f shows that the hook decided.
    TBWidget::SetFocusNavigationHook([&](AXIS axis, bool forward) {
        asked.push_back({axis, forward});
        return buttons[5]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
    });
    root.InvokeKey(0, TB_KEY_DOWN, TB_MODIFIER_NONE, true);
    EXPECT_EQ(Focused(), buttons[5]);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, AXIS_Y);
    EXPECT_TRUE(asked[0].second);
    // The hook captures a local by reference, so it must be gone before the test returns.
    TBWidget::SetFocusNavigationHook(nullptr);  // removed: spatial again
    root.InvokeKey(0, TB_KEY_LEFT, TB_MODIFIER_NONE, true);
    EXPECT_EQ(Focused(), buttons[4]);
}

TEST_F(FocusTest, EnterClicksClickByKeyWidgetAndFocusSkipsDisabled) {
    int clicks = 0;
    struct ClickListener : TBWidgetListener {
        int* n;
        bool OnWidgetInvokeEvent(TBWidget*, const TBWidgetEvent& ev) override {
            if (ev.type == EVENT_TYPE_CLICK) ++*n;
            return false;
        }
    } l;
    l.n = &clicks;
    TBWidgetListener::AddGlobalListener(&l);
    buttons[1]->SetState(WIDGET_STATE_DISABLED, true);
    EXPECT_FALSE(buttons[1]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN));
    buttons[0]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    // Tab passes over the disabled b, which also refused SetFocus above, and lands on c.
    root.InvokeKey(0, TB_KEY_TAB, TB_MODIFIER_NONE, true);
    EXPECT_EQ(Focused(), buttons[2]);
    root.InvokeKey(0, TB_KEY_ENTER, TB_MODIFIER_NONE, true);
    EXPECT_EQ(clicks, 1);
    buttons[2]->SetClickByKey(false);
    root.InvokeKey(0, TB_KEY_ENTER, TB_MODIFIER_NONE, true);
    EXPECT_EQ(clicks, 1);
    TBWidgetListener::RemoveGlobalListener(&l);
}

TEST_F(FocusTest, EscapeKeyUpClosesWindowUnlessSwitchedOff) {
    buttons[0]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    window->SetCloseOnEscape(false);
    // The last argument false means key up, which is what closes a window; while that is switched
    // off, the key is not taken and the window stays.
    EXPECT_FALSE(root.InvokeKey(0, TB_KEY_ESC, TB_MODIFIER_NONE, false));
    EXPECT_EQ(window->GetParent(), &root);
    window->SetCloseOnEscape(true);
    TBWidgetSafePointer w(window);
    EXPECT_TRUE(root.InvokeKey(0, TB_KEY_ESC, TB_MODIFIER_NONE, false));
    // The window is already deleted when InvokeKey returns, and the focused button inside it went
    // with it, so the focus has to be cleared.
    EXPECT_EQ(w.Get(), nullptr);
    EXPECT_EQ(Focused(), nullptr);
}

TEST_F(FocusTest, ClosingPopupReturnsFocusToWindowBelow) {
    buttons[4]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    auto* popup = new TBWindow();
    popup->SetRect(TBRect(50, 50, 100, 100));
    auto* ok = new TBButton();
    ok->SetRect(TBRect(10, 10, 50, 20));
    popup->AddChild(ok);
    root.AddChild(popup);
    ASSERT_TRUE(popup->EnsureFocus());
    EXPECT_EQ(Focused(), ok);
    // Focus goes back to e, which had it before the popup, and not to a, the button that a fresh
    // window picks first.
    popup->Close();
    EXPECT_EQ(Focused(), buttons[4]);
}

TEST_F(FocusTest, FocusCallbacksAndPointerFocus) {
    struct L : TBWidgetListener {
        std::vector<std::pair<TBWidget*, bool>> seen;
        void OnWidgetFocusChanged(TBWidget* w, bool f) override { seen.push_back({w, f}); }
    } l;
    TBWidgetListener::AddGlobalListener(&l);
    buttons[0]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    root.InvokePointerDown(120, 120, 1, TB_MODIFIER_NONE, true);  // on e
    root.InvokePointerUp(120, 120, TB_MODIFIER_NONE, true);
    EXPECT_EQ(Focused(), buttons[4]);
    // Focusing a gives one entry; the press on e adds two, first a losing focus and then e gaining
    // it.
    ASSERT_EQ(l.seen.size(), 3u);
    EXPECT_EQ(l.seen[1], std::make_pair(static_cast<TBWidget*>(buttons[0]), false));
    EXPECT_EQ(l.seen[2], std::make_pair(static_cast<TBWidget*>(buttons[4]), true));
    EXPECT_FALSE(TBWidget::GetAutoFocusState());
    buttons[1]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN, WIDGET_INVOKE_INFO_NO_CALLBACKS);
    EXPECT_EQ(l.seen.size(), 3u);
    EXPECT_EQ(Focused(), buttons[1]);
    TBWidgetListener::RemoveGlobalListener(&l);
}

TEST_F(FocusTest, HidingOrDeletingFocusedWidgetClearsFocus) {
    buttons[2]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    // Neither hiding nor deleting the focused button passes the focus on to another one; it ends
    // up empty.
    buttons[2]->SetVisibility(WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_EQ(Focused(), nullptr);
    buttons[3]->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    delete buttons[3];
    EXPECT_EQ(Focused(), nullptr);
}

}  // namespace
