/*
 * Runs a tree of widgets: links and ownership, preferred sizes, painting, focus and input. Pointer
 * entry points hit-test down the tree from the widget they are called on, convert the position
 * through root coordinates, and hand an event to InvokeEvent, which bubbles it up the parents
 * until a handler takes it. Focus, hover and primary capture are statics shared by the whole
 * program, so removing, hiding or disabling a subtree has to clear the ones that point into it.
 * Die takes a widget out of the tree at once but, while a DeferDeleteScope is open, queues the
 * deletion until the outermost scope closes.
 */
#include "tb/TBWidget.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "tb/TBCore.h"
#include "tb/TBMessageHandler.h"
#include "tb/TBRenderer.h"
#include "tb/TBSystem.h"
#include "tb/TBWindow.h"

namespace tb {

TBWidget* TBWidget::focused_widget = nullptr;
TBWidget* TBWidget::hovered_widget = nullptr;
TBWidget* TBWidget::captured_widget = nullptr;
// When this is true at pointer up, no click event follows. A primary press, release or cancel
// resets it.
bool TBWidget::cancel_click_ = false;
// Gates the focus highlight: Tab and focus navigation turn it on, a primary press turns it off.
bool TBWidget::auto_focus_state_ = false;
// The press position, in the coordinates of the widget InvokePointerDown was called on, not in
// root coordinates.
int TBWidget::pointer_down_x_ = 0;
int TBWidget::pointer_down_y_ = 0;

namespace {

// Widgets captured by the secondary pointer slots (slot 0 uses captured_widget).
TBWidget* g_slot_capture[TB_MAX_POINTER_SLOTS] = {};
// While empty, it puts no restriction on the focus highlight.
std::function<bool()> g_focus_display_predicate;
// Asked before the built-in directional search; returning true ends the move there.
std::function<bool(AXIS, bool)> g_navigation_hook;
// Number of open DeferDeleteScopes. They nest, since a handler may send further events, and the
// queue is emptied only when this is back at 0.
int g_defer_depth = 0;
std::vector<TBWidget*> g_pending_delete;
// Work a widget's deletion had to drop since the last TakeDroppedWork.
bool g_dropped_work = false;

// Fires a long click on the primary pointer's widget when it is held still
// for the long-click delay; a handled long click cancels the click.
class LongClickTimer : public TBMessageHandler {
public:
    // The position is in root coordinates, because the message arrives later with no receiving
    // widget to relate it to. A new press replaces a wait still running.
    void Start(TBWidget* target, int x, int y) {
        DeleteAllMessages();
        target_.Set(target);
        x_ = x;
        y_ = y;
        // A negative delay is raised to 0 first; cast to uint32_t it would become a wait of weeks.
        PostMessageDelayed(TBID("long_click"), nullptr, static_cast<uint32_t>(std::max(0, TBSystem::GetLongClickDelayMS())));
    }
    void Stop() {
        DeleteAllMessages();
        target_.Set(nullptr);
    }
    // The axes are compared separately and the threshold is at least 1. With a threshold of 10 and
    // a press at x 100, moving to 110 keeps the wait going and 111 ends it.
    void Moved(int x, int y) {
        int t = std::max(1, TBSystem::GetPanThreshold());
        if (std::abs(x - x_) > t || std::abs(y - y_) > t) Stop();
    }
    void OnMessageReceived(TBMessage*) override {
        TBWidget* w = target_.Get();
        target_.Set(nullptr);
        // The target may have been deleted, or the press may have ended or passed to another
        // widget, since the timer was started.
        if (!w || TBWidget::captured_widget != w) return;
        TBWidgetEvent ev(EVENT_TYPE_LONG_CLICK, x_, y_, true);
        // Turns the stored root position into the widget's own coordinates, in place.
        w->ConvertFromRoot(ev.target_x, ev.target_y);
        // An unhandled long click leaves the normal click to follow at pointer up.
        if (w->InvokeEvent(ev)) TBWidget::CancelClick();
    }

private:
    TBWidgetSafePointer target_;
    int x_ = 0, y_ = 0;
};

// A local static is built on first use, so it does not depend on the order in which globals are
// initialised.
LongClickTimer& long_click() {
    static LongClickTimer timer;
    return timer;
}

}  // namespace

// --- safe pointers -----------------------------------------------------------

void TBWidgetSafePointer::Set(TBWidget* widget) {
    // Each widget heads a linked list of the pointers aimed at it, which is how OnDeleted can null
    // them. Set leaves the old widget's list and joins the new one's; null just leaves.
    if (widget_ == widget) return;
    if (widget_) {
        // Without a previous entry this pointer is the head, so the widget's own list head has to
        // move on.
        if (prev_) prev_->next_ = next_;
        else widget_->safe_pointers_ = next_;
        if (next_) next_->prev_ = prev_;
        next_ = prev_ = nullptr;
    }
    widget_ = widget;
    if (widget_) {
        // Joins at the front; prev_ is already null here, as the head requires.
        next_ = widget_->safe_pointers_;
        if (next_) next_->prev_ = this;
        widget_->safe_pointers_ = this;
    }
}

// --- deferred deletion ----------------------------------------------------------

TBWidget::DeferDeleteScope::DeferDeleteScope() { ++g_defer_depth; }
TBWidget::DeferDeleteScope::~DeferDeleteScope() {
    // Inner scopes just count down. Flushing there would delete widgets that an outer event loop
    // is still using.
    if (--g_defer_depth == 0) FlushDeferredDeletes();
}

bool TBWidget::IsDispatching() { return g_defer_depth > 0; }

void TBWidget::FlushDeferredDeletes() {
    if (g_defer_depth) return;
    // Each widget is popped before its deletion and the queue is read afresh every round, because
    // a destructor erases from the queue and its callbacks may change it.
    while (!g_pending_delete.empty()) {
        TBWidget* w = g_pending_delete.back();
        g_pending_delete.pop_back();
        delete w;
    }
}

// --- construction --------------------------------------------------------------

TBWidget::TBWidget() {}

// Leaves the parent first, then tells listeners, deletes the children and clears outside
// references. Parts of derived classes are already destroyed by now, so their overrides do not run
// on this widget.
TBWidget::~TBWidget() {
    // A widget deleted while queued (by its owner) must leave the queue.
    g_pending_delete.erase(std::remove(g_pending_delete.begin(), g_pending_delete.end(), this), g_pending_delete.end());
    // A destructor cannot pass a failure on (a callback or listener out of
    // memory): the widget goes all the same, and the failure is noted for
    // the GUI's owner (TakeDroppedWork).
    const auto noting = [](std::exception_ptr failure) {
        if (failure) g_dropped_work = true;
    };
    if (parent_) noting(RemoveChildCatching(parent_, this));
    noting(TBWidgetListener::InvokeWidgetDelete(this));
    // Removal unlinks the head, so first_child_ is the next child on the following round.
    while (TBWidget* child = first_child_) {
        noting(RemoveChildCatching(this, child));
        delete child;
    }
    // Comes last, so safe pointers to this widget still hold it during the callbacks above.
    OnDeleted();
}

// Returns null on success. On failure the child is out of the parent all the same, since
// RemoveChild unlinks it before rethrowing.
std::exception_ptr TBWidget::RemoveChildCatching(TBWidget* parent, TBWidget* child) {
    try {
        parent->RemoveChild(child, WIDGET_INVOKE_INFO_NORMAL);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Reads and resets the flag in one go, so a failure is reported once.
bool TBWidget::TakeDroppedWork() { return std::exchange(g_dropped_work, false); }

// Setting the head pointer to null also unlinks it, which moves safe_pointers_ on and ends the
// loop.
void TBWidget::OnDeleted() {
    while (safe_pointers_) safe_pointers_->Set(nullptr);
    if (focused_widget == this) focused_widget = nullptr;
    if (hovered_widget == this) hovered_widget = nullptr;
    if (captured_widget == this) captured_widget = nullptr;
    for (TBWidget*& w : g_slot_capture)
        if (w == this) w = nullptr;
}

// --- tree ------------------------------------------------------------------------

void TBWidget::AddChild(TBWidget* child, WIDGET_Z z, WIDGET_INVOKE_INFO info) {
    // Top means last in the list: later siblings are painted over earlier ones and are hit-tested
    // first.
    AddChildRelative(child, z == WIDGET_Z_TOP ? WIDGET_Z_REL_AFTER : WIDGET_Z_REL_BEFORE,
                     z == WIDGET_Z_TOP ? last_child_ : first_child_, info);
}

// Refuses without a report a null child, one that still has a parent, and one that is this widget
// or an ancestor of it, which would close the tree into a loop. A child must be removed from its
// old parent before it can be added here.
void TBWidget::AddChildRelative(TBWidget* child, WIDGET_Z_REL z, TBWidget* reference, WIDGET_INVOKE_INFO info) {
    if (!child || child == this || child->parent_ || child->IsAncestorOf(this)) return;
    // A reference from another parent counts as none, so the child goes to one end of the list
    // instead of being linked into a foreign one.
    if (reference && reference->parent_ != this) reference = nullptr;
    child->parent_ = this;
    if (!reference) {
        // With children A and B, AFTER gives A, B, child and BEFORE gives child, A, B. An empty
        // parent takes this branch for both, as the other one writes through first_child_.
        if (z == WIDGET_Z_REL_AFTER || !first_child_) {
            child->prev_ = last_child_;
            if (last_child_) last_child_->next_ = child;
            else first_child_ = child;
            last_child_ = child;
        } else {
            child->next_ = first_child_;
            first_child_->prev_ = child;
            first_child_ = child;
        }
    } else if (z == WIDGET_Z_REL_BEFORE) {
        child->next_ = reference;
        child->prev_ = reference->prev_;
        if (reference->prev_) reference->prev_->next_ = child;
        else first_child_ = child;
        reference->prev_ = child;
    } else {
        child->prev_ = reference;
        child->next_ = reference->next_;
        if (reference->next_) reference->next_->prev_ = child;
        else last_child_ = child;
        reference->next_ = child;
    }
    // The links are complete by now, so callbacks can walk the tree and find the child in place.
    if (info == WIDGET_INVOKE_INFO_NORMAL) {
        OnChildAdded(child);
        child->OnAdded();
        TBWidgetListener::InvokeWidgetAdded(this, child);
    }
    InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
}

// Unlinks without deleting: the child belongs to the caller afterwards. A child of another parent
// is ignored.
void TBWidget::RemoveChild(TBWidget* child, WIDGET_INVOKE_INFO info) {
    if (!child || child->parent_ != this) return;
    // The child leaves even when a callback fails (out of memory), which
    // then goes on to the caller: a child left behind would stay in the
    // tree after its owner has let it go (or deleted it).
    std::exception_ptr failure;
    // Runs a group of callbacks and keeps the first exception; later ones are dropped so that the
    // remaining steps still run.
    const auto hearing = [&failure](auto&& callbacks) {
        try {
            callbacks();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    if (info == WIDGET_INVOKE_INFO_NORMAL) {
        // These two share one guard: if OnChildRemove throws, OnRemove is skipped, but the
        // listeners below are still told.
        hearing([&] {
            OnChildRemove(child);
            child->OnRemove();
        });
        hearing([&] { TBWidgetListener::InvokeWidgetRemove(this, child); });
    }
    if (child->parent_ == this) {  // unless a callback moved it already
        // Input state must not point into a subtree that left the tree.
        if (focused_widget && child->IsAncestorOf(focused_widget)) {
            TBWidget* old = focused_widget;
            // Cleared before the callbacks, so they see no focused widget and may focus another
            // one.
            focused_widget = nullptr;
            hearing([&] {
                old->OnFocusChanged(false);
                TBWidgetListener::InvokeWidgetFocusChanged(old, false);
            });
        }
    }
    // Asked again because the focus callbacks may have moved the child too. Unlinking it here
    // would then damage another parent's list.
    if (child->parent_ == this) {
        if (hovered_widget && child->IsAncestorOf(hovered_widget)) hovered_widget = nullptr;
        if (captured_widget && child->IsAncestorOf(captured_widget)) captured_widget = nullptr;
        for (TBWidget*& w : g_slot_capture)
            if (w && child->IsAncestorOf(w)) w = nullptr;
        child->RemoveFromParentInternal();
        InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    }
    // Thrown last, when the links and input state are already in order, so a caller that catches
    // it finds a consistent tree.
    if (failure) std::rethrow_exception(failure);
}

// Repairs the links and nothing else: no callbacks, no input state, no layout. The widget must
// have a parent, as an end child writes to it.
void TBWidget::RemoveFromParentInternal() {
    TBWidget* p = parent_;
    if (prev_) prev_->next_ = next_;
    else p->first_child_ = next_;
    if (next_) next_->prev_ = prev_;
    else p->last_child_ = prev_;
    // With parent_ null the widget can be given to AddChildRelative again.
    parent_ = next_ = prev_ = nullptr;
}

void TBWidget::DeleteAllChildren() {
    // When a removal throws, this child is deleted, the exception leaves the loop and the later
    // children stay attached.
    while (TBWidget* child = first_child_) {
        // Deleted even when its removal failed: it is out of the tree.
        std::unique_ptr<TBWidget> owned(child);
        RemoveChild(child);
    }
}

void TBWidget::SetZ(WIDGET_Z z) {
    if (!parent_) return;
    // Already at the wanted end: returning here spares the ancestors a needless layout
    // invalidation.
    if ((z == WIDGET_Z_TOP && parent_->last_child_ == this) || (z == WIDGET_Z_BOTTOM && parent_->first_child_ == this)) return;
    TBWidget* p = parent_;
    // Unlinked directly rather than through RemoveChild, so that focus, hover and capture survive
    // the reordering and no remove callbacks run.
    RemoveFromParentInternal();
    // The end child is read after the unlinking, so it cannot be this widget itself.
    p->AddChildRelative(this, z == WIDGET_Z_TOP ? WIDGET_Z_REL_AFTER : WIDGET_Z_REL_BEFORE,
                        z == WIDGET_Z_TOP ? p->last_child_ : p->first_child_, WIDGET_INVOKE_INFO_NO_CALLBACKS);
}

// Walks the list, so the cost grows with the index. A negative index or one past the end gives
// null.
TBWidget* TBWidget::GetChildFromIndex(int index) const {
    int i = 0;
    for (TBWidget* c = first_child_; c; c = c->next_, ++i)
        if (i == index) return c;
    return nullptr;
}

// Gives -1 when the widget is not a direct child.
int TBWidget::GetIndexFromChild(TBWidget* child) const {
    int i = 0;
    for (TBWidget* c = first_child_; c; c = c->next_, ++i)
        if (c == child) return i;
    return -1;
}

int TBWidget::GetNumChildren() const {
    int n = 0;
    for (TBWidget* c = first_child_; c; c = c->next_) ++n;
    return n;
}

// A widget counts as its own ancestor here, which lets the focus and capture checks cover a whole
// subtree including its top. Null gives false.
bool TBWidget::IsAncestorOf(const TBWidget* other) const {
    for (; other; other = other->parent_)
        if (other == this) return true;
    return false;
}

TBWidget* TBWidget::GetRoot() {
    TBWidget* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

TBWindow* TBWidget::GetParentWindow() {
    // Starts at the widget itself, so a window returns itself.
    for (TBWidget* w = this; w; w = w->parent_)
        if (TBWindow* win = TBSafeCast<TBWindow>(w)) return win;
    return nullptr;
}

// --- dying -------------------------------------------------------------------------

void TBWidget::Die() {
    // Covers a second call as well as one made from inside OnDie or a listener.
    if (dying_) return;
    dying_ = true;
    // A death whose callbacks fail (out of memory) still happens, and the
    // failure goes on after it: a widget left dying in the tree could never
    // be closed again (a popup's dimmer over everything).
    std::exception_ptr failure;
    bool taken_over = false;
    try {
        OnDie();
        // With a true result the widget stays in the tree and dying_ stays set. Later Die calls
        // return at once, so removal and deletion are then up to the listener.
        taken_over = TBWidgetListener::InvokeWidgetDying(this);  // a listener takes over
    } catch (...) {
        failure = std::current_exception();
    }
    if (!taken_over) {
        if (parent_) {
            if (std::exception_ptr removal = RemoveChildCatching(parent_, this); removal && !failure) failure = removal;
        }
        if (!g_defer_depth) {
            // No member may be touched from here on; the code below uses just the local failure.
            delete this;
        } else if (std::find(g_pending_delete.begin(), g_pending_delete.end(), this) == g_pending_delete.end()) {
            try {
                g_pending_delete.push_back(this);
            } catch (...) {
                // No room in the queue: the widget is out of the tree and
                // nothing refers to it, but a handler of its may be running,
                // so it is left undeleted rather than deleted under it.
                if (!failure) failure = std::current_exception();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// --- identity ------------------------------------------------------------------------

TBWidget* TBWidget::GetWidgetByID(const TBID& id) {
    // A null type id matches widgets of every type.
    return GetWidgetByIDAndTypeId(id, nullptr);
}

// Searches depth first and does not test the widget it is called on. If the first child holds a
// grandchild with the id and the second child has the id too, the grandchild is returned.
TBWidget* TBWidget::GetWidgetByIDAndTypeId(const TBID& id, TB_TYPE_ID type_id) {
    for (TBWidget* c = first_child_; c; c = c->next_) {
        if (c->id_ == id && (!type_id || c->IsOfTypeId(type_id))) return c;
        if (TBWidget* found = c->GetWidgetByIDAndTypeId(id, type_id)) return found;
    }
    return nullptr;
}

bool TBWidget::SetText(const char* text) {
    (void)text;
    // The base class stores no text and reports success regardless.
    return true;
}

// --- geometry ------------------------------------------------------------------------

void TBWidget::SetRect(const TBRect& rect) {
    if (rect_ == rect) return;
    TBRect old = rect_;
    rect_ = rect;
    // A plain move skips this: child rects are relative to the parent and stay right.
    if (old.w != rect.w || old.h != rect.h) OnResized(old.w, old.h);
}

// Applies the size change by gravity. If the parent grows from 100 to 120 wide, a child with left
// and right gravity gets 20 wider, one with right alone moves 20 to the right, and the others keep
// their x and width.
void TBWidget::OnResized(int old_w, int old_h) {
    int dw = rect_.w - old_w, dh = rect_.h - old_h;
    for (TBWidget* c = first_child_; c; c = c->next_) {
        // Gone children do not follow the resize and keep their old rect.
        if (c->visibility_ == WIDGET_VISIBILITY_GONE) continue;
        TBRect r = c->rect_;
        uint32_t g = c->gravity_;
        if ((g & WIDGET_GRAVITY_LEFT) && (g & WIDGET_GRAVITY_RIGHT)) r.w += dw;
        else if (g & WIDGET_GRAVITY_RIGHT) r.x += dw;
        if ((g & WIDGET_GRAVITY_TOP) && (g & WIDGET_GRAVITY_BOTTOM)) r.h += dh;
        else if (g & WIDGET_GRAVITY_BOTTOM) r.y += dh;
        c->SetRect(r);
    }
}

TBRect TBWidget::GetPaddingRect() {
    // In the widget's own coordinates, so it starts at 0,0 before the skin's padding is taken off.
    TBRect r(0, 0, rect_.w, rect_.h);
    if (TBSkinElement* e = GetSkinBgElement())
        r = r.Shrink(e->padding_left, e->padding_top, e->padding_right, e->padding_bottom);
    return r;
}

// Stops before the root, whose own position is not added. For a button at 5,5 in a window at 10,20
// under the root, 0,0 becomes 15,25.
void TBWidget::ConvertToRoot(int& x, int& y) const {
    for (const TBWidget* w = this; w->parent_; w = w->parent_) {
        x += w->rect_.x;
        y += w->rect_.y;
    }
}

// The exact inverse of ConvertToRoot. The entry points use the two in turn to get from one
// widget's coordinates to another's.
void TBWidget::ConvertFromRoot(int& x, int& y) const {
    for (const TBWidget* w = this; w->parent_; w = w->parent_) {
        x -= w->rect_.x;
        y -= w->rect_.y;
    }
}

TBWidget* TBWidget::GetWidgetAt(int x, int y, bool include_children) {
    // A hidden widget or one ignoring input takes its whole subtree out of the hit test. Disabled
    // ones are still found; pointer down deals with those.
    if (visibility_ != WIDGET_VISIBILITY_VISIBLE || ignore_input_) return nullptr;
    // The right and bottom edges are outside. Children are tested after this, so a part sticking
    // out of its parent cannot be hit.
    if (x < 0 || y < 0 || x >= rect_.w || y >= rect_.h) return nullptr;
    if (include_children) {
        // Last child first, the reverse of the paint order, so the one on top wins.
        for (TBWidget* c = last_child_; c; c = c->prev_) {
            if (TBWidget* hit = c->GetWidgetAt(x - c->rect_.x, y - c->rect_.y, true)) return hit;
        }
    }
    return this;
}

// --- size -------------------------------------------------------------------------------

PreferredSize TBWidget::GetPreferredContentSize(const SizeConstraints& sc) {
    PreferredSize ps;
    // Starts at 0 so that std::max below finds the largest maximum among the children.
    ps.max_w = ps.max_h = 0;
    bool any = false;
    TBWidget* content = GetContentRoot();
    for (TBWidget* c = content->first_child_; c; c = c->next_) {
        if (c->visibility_ == WIDGET_VISIBILITY_GONE) continue;
        PreferredSize cps = c->GetPreferredSize(sc);
        // Children are measured as lying over one another, so the largest value of each field
        // counts and nothing is added up.
        ps.min_w = std::max(ps.min_w, cps.min_w);
        ps.min_h = std::max(ps.min_h, cps.min_h);
        ps.pref_w = std::max(ps.pref_w, cps.pref_w);
        ps.pref_h = std::max(ps.pref_h, cps.pref_h);
        ps.max_w = std::max(ps.max_w, cps.max_w);
        ps.max_h = std::max(ps.max_h, cps.max_h);
        any = true;
    }
    // Without a counted child the maximum would stay 0. OnCalculatePreferredSize adds no padding
    // to a maximum of 10000 or more.
    if (!any) ps.max_w = ps.max_h = 10000;
    return ps;
}

PreferredSize TBWidget::OnCalculatePreferredSize(const SizeConstraints& sc) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    // Padding comes off the room offered and is added back to the answer. With 200 available and
    // 20 of padding, the content is offered 180, and a content wish of 150 becomes 170.
    // NO_RESTRICTION passes unchanged, as subtracting would make an ordinary limit of it.
    SizeConstraints inner(sc.available_w == SizeConstraints::NO_RESTRICTION ? sc.available_w : std::max(0, sc.available_w - pad_w),
                          sc.available_h == SizeConstraints::NO_RESTRICTION ? sc.available_h : std::max(0, sc.available_h - pad_h));
    PreferredSize ps = GetPreferredContentSize(inner);
    ps.min_w += pad_w;
    ps.pref_w += pad_w;
    ps.min_h += pad_h;
    ps.pref_h += pad_h;
    if (ps.max_w < 10000) ps.max_w += pad_w;
    if (ps.max_h < 10000) ps.max_h += pad_h;
    if (e) {
        int iw = e->GetPrefWidth(), ih = e->GetPrefHeight();
        // The skin element's size can raise the preferred size but not lower it; a negative value
        // means it has none.
        if (iw >= 0) ps.pref_w = std::max(ps.pref_w, iw);
        if (ih >= 0) ps.pref_h = std::max(ps.pref_h, ih);
    }
    return ps;
}

PreferredSize TBWidget::GetPreferredSize(const SizeConstraints& sc) {
    // One result is kept, for the last constraints asked about. Whatever affects the size has to
    // go through InvalidateLayout or the old answer is returned.
    if (cache_valid_ && cached_sc_ == sc) return cached_ps_;
    // A widget never gets wider or taller than its own limits, so the room it
    // is offered ends there too: a wrapping text limited to a width wraps at
    // that width and asks for the height that takes.
    SizeConstraints own = sc;
    if (has_layout_params_) {
        const LayoutParams& lp = layout_params_;
        // An explicit maximum limits the room; failing that, a preferred width equal to the
        // minimum does, as the width is then fixed. With min_w and pref_w both 120 and no max_w,
        // at most 120 is offered.
        const int max_w = lp.max_w != LayoutParams::UNSPECIFIED ? lp.max_w
                          : lp.pref_w != LayoutParams::UNSPECIFIED && lp.min_w == lp.pref_w ? lp.pref_w
                                                                                           : LayoutParams::UNSPECIFIED;
        const int max_h = lp.max_h != LayoutParams::UNSPECIFIED ? lp.max_h
                          : lp.pref_h != LayoutParams::UNSPECIFIED && lp.min_h == lp.pref_h ? lp.pref_h
                                                                                           : LayoutParams::UNSPECIFIED;
        if (max_w != LayoutParams::UNSPECIFIED) own.available_w = std::min(own.available_w, std::max(0, max_w));
        if (max_h != LayoutParams::UNSPECIFIED) own.available_h = std::min(own.available_h, std::max(0, max_h));
    }
    PreferredSize ps = OnCalculatePreferredSize(own);
    if (TBSkinElement* e = GetSkinBgElement()) {
        // Negative skin values are unset. The skin's minimum can only raise the computed one,
        // while its maximum and preferred size replace it.
        if (e->min_width >= 0) ps.min_w = std::max(ps.min_w, e->min_width);
        if (e->min_height >= 0) ps.min_h = std::max(ps.min_h, e->min_height);
        if (e->max_width >= 0) ps.max_w = e->max_width;
        if (e->max_height >= 0) ps.max_h = e->max_height;
        if (e->pref_width >= 0) ps.pref_w = e->pref_width;
        if (e->pref_height >= 0) ps.pref_h = e->pref_height;
    }
    // Applied after the skin, so layout params override it.
    if (has_layout_params_) {
        const LayoutParams& lp = layout_params_;
        if (lp.max_w != LayoutParams::UNSPECIFIED) ps.max_w = lp.max_w;
        if (lp.max_h != LayoutParams::UNSPECIFIED) ps.max_h = lp.max_h;
        if (lp.pref_w != LayoutParams::UNSPECIFIED) ps.pref_w = lp.pref_w;
        if (lp.pref_h != LayoutParams::UNSPECIFIED) ps.pref_h = lp.pref_h;
        if (lp.min_w != LayoutParams::UNSPECIFIED) ps.min_w = lp.min_w;
        if (lp.min_h != LayoutParams::UNSPECIFIED) ps.min_h = lp.min_h;
        // An explicit preferred size wins over limits that were not given.
        if (lp.pref_w != LayoutParams::UNSPECIFIED) {
            // With pref_w 50 and a computed minimum of 80, the minimum drops to 50; otherwise the
            // clamp below would push the width back to 80.
            if (lp.min_w == LayoutParams::UNSPECIFIED) ps.min_w = std::min(ps.min_w, ps.pref_w);
            if (lp.max_w == LayoutParams::UNSPECIFIED) ps.max_w = std::max(ps.max_w, ps.pref_w);
        }
        if (lp.pref_h != LayoutParams::UNSPECIFIED) {
            if (lp.min_h == LayoutParams::UNSPECIFIED) ps.min_h = std::min(ps.min_h, ps.pref_h);
            if (lp.max_h == LayoutParams::UNSPECIFIED) ps.max_h = std::max(ps.max_h, ps.pref_h);
        }
    }
    // std::clamp needs a minimum no larger than the maximum. On a conflict the minimum wins: 100
    // and 60 give a maximum of 100.
    ps.max_w = std::max(ps.max_w, ps.min_w);
    ps.max_h = std::max(ps.max_h, ps.min_h);
    ps.pref_w = std::clamp(ps.pref_w, ps.min_w, ps.max_w);
    ps.pref_h = std::clamp(ps.pref_h, ps.min_h, ps.max_h);
    // Stored under the constraints passed in, not the narrowed ones, because the lookup at the top
    // compares those.
    cached_sc_ = sc;
    cached_ps_ = ps;
    cache_valid_ = true;
    return ps;
}

void TBWidget::SetLayoutParams(const LayoutParams& lp) {
    layout_params_ = lp;
    has_layout_params_ = true;
    InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
}

// Drops the cached size. The recursive form does so up to the root, since the sizes of ancestors
// are computed from this one; the other form leaves their caches alone.
void TBWidget::InvalidateLayout(INVALIDATE_LAYOUT il) {
    cache_valid_ = false;
    if (il == INVALIDATE_LAYOUT_RECURSIVE && parent_) parent_->InvalidateLayout(il);
}

void TBWidget::OnInflateChild(TBWidget* child) {
    if (child->visibility_ == WIDGET_VISIBILITY_GONE) return;
    TBRect pad = GetPaddingRect();
    PreferredSize ps = child->GetPreferredSize(SizeConstraints(pad.w, pad.h));
    uint32_t g = child->gravity_;
    // Opposite gravities fill the padding rect, otherwise the preferred size is used, cut to fit.
    int w = ((g & WIDGET_GRAVITY_LEFT) && (g & WIDGET_GRAVITY_RIGHT)) ? pad.w : std::min(pad.w, ps.pref_w);
    int h = ((g & WIDGET_GRAVITY_TOP) && (g & WIDGET_GRAVITY_BOTTOM)) ? pad.h : std::min(pad.h, ps.pref_h);
    int x = pad.x, y = pad.y;
    // In a padding rect at x 10 and 200 wide, a child 50 wide goes to 160 with right gravity
    // alone, to 85 with neither, and to 10 with left.
    if (!(g & WIDGET_GRAVITY_LEFT) && (g & WIDGET_GRAVITY_RIGHT)) x = pad.x + pad.w - w;
    else if (!(g & WIDGET_GRAVITY_LEFT)) x = pad.x + (pad.w - w) / 2;
    if (!(g & WIDGET_GRAVITY_TOP) && (g & WIDGET_GRAVITY_BOTTOM)) y = pad.y + pad.h - h;
    else if (!(g & WIDGET_GRAVITY_TOP)) y = pad.y + (pad.h - h) / 2;
    child->SetRect(TBRect(x, y, w, h));
}

// --- look and state --------------------------------------------------------------------

void TBWidget::SetVisibility(WIDGET_VISIBILITY vis) {
    if (visibility_ == vis) return;
    WIDGET_VISIBILITY old = visibility_;
    visibility_ = vis;
    if (vis != WIDGET_VISIBILITY_VISIBLE) {
        // Hidden widgets lose focus, hover and capture.
        if (focused_widget && IsAncestorOf(focused_widget)) {
            TBWidget* f = focused_widget;
            // Cleared before the callbacks, so they do not find the hidden widget still focused.
            focused_widget = nullptr;
            f->OnFocusChanged(false);
            TBWidgetListener::InvokeWidgetFocusChanged(f, false);
        }
        if (hovered_widget && IsAncestorOf(hovered_widget)) hovered_widget = nullptr;
        if (captured_widget && IsAncestorOf(captured_widget)) captured_widget = nullptr;
    }
    // A widget that is merely invisible keeps its room, as size calculation skips gone ones alone.
    // Other changes therefore leave the layout valid.
    if (old == WIDGET_VISIBILITY_GONE || vis == WIDGET_VISIBILITY_GONE) InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    OnVisibilityChanged();
}

bool TBWidget::GetVisibilityCombined() const {
    for (const TBWidget* w = this; w; w = w->parent_)
        if (w->visibility_ != WIDGET_VISIBILITY_VISIBLE) return false;
    return true;
}

// NaN needs its own test, as std::clamp would let it through.
void TBWidget::SetOpacity(float opacity) { opacity_ = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f); }

void TBWidget::SetState(WIDGET_STATE state, bool on) {
    uint32_t s = on ? (state_ | state) : (state_ & ~static_cast<uint32_t>(state));
    SetStateRaw(s);
}

void TBWidget::SetStateRaw(uint32_t state) {
    if (state_ == state) return;
    state_ = state;
    // True through an ancestor as well. Focus and primary capture are taken from the whole
    // subtree, because disabling a widget disables its descendants.
    if (GetDisabled()) {
        if (focused_widget && IsAncestorOf(focused_widget)) {
            TBWidget* f = focused_widget;
            focused_widget = nullptr;
            f->OnFocusChanged(false);
            TBWidgetListener::InvokeWidgetFocusChanged(f, false);
        }
        if (captured_widget && IsAncestorOf(captured_widget)) captured_widget = nullptr;
    }
    // A state change drops this widget's own cached size and leaves those of its ancestors valid.
    InvalidateLayout(INVALIDATE_LAYOUT_TARGET_ONLY);
}

// Adds to the stored bits those that follow from the shared input state, so these need no updating
// when focus or the pointer moves.
uint32_t TBWidget::GetAutoState() const {
    uint32_t s = state_;
    if (focused_widget == this) s |= WIDGET_STATE_FOCUSED;
    // Needs both: dragging off a held widget ends the pressed look, and coming back restores it.
    if (captured_widget == this && hovered_widget == this) s |= WIDGET_STATE_PRESSED;
    // While one widget holds the pointer, others under it do not look hovered.
    if (hovered_widget == this && (!captured_widget || captured_widget == this)) s |= WIDGET_STATE_HOVERED;
    return s;
}

bool TBWidget::GetDisabled() const {
    for (const TBWidget* w = this; w; w = w->parent_)
        if (w->state_ & WIDGET_STATE_DISABLED) return true;
    return false;
}

bool TBWidget::GetIgnoreInputCombined() const {
    for (const TBWidget* w = this; w; w = w->parent_)
        if (w->ignore_input_) return true;
    return false;
}

void TBWidget::SetSkinBg(const TBID& skin_bg, WIDGET_INVOKE_INFO info) {
    if (skin_bg_ == skin_bg) return;
    skin_bg_ = skin_bg;
    // The skin supplies padding and size limits, so the sizes of ancestors can change with it.
    InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    if (info == WIDGET_INVOKE_INFO_NORMAL) OnSkinChanged();
}

TBSkinElement* TBWidget::GetSkinBgElement() {
    // Callers must expect null: there may be no skin system or no skin set on this widget.
    return g_tb_skin && skin_bg_ ? g_tb_skin->GetSkinElement(skin_bg_) : nullptr;
}

void TBWidget::SetFontDescription(const TBFontDescription& desc) {
    if (font_desc_ == desc) return;
    font_desc_ = desc;
    InvalidateLayout(INVALIDATE_LAYOUT_RECURSIVE);
    OnFontChanged();
}

// Takes the nearest widget upwards that sets a font id or a size, and fills the other half from
// the default, not from further up. A widget with just size 20 under a parent with just a font id
// gets the default font at 20.
TBFontDescription TBWidget::GetCalculatedFontDescription() const {
    for (const TBWidget* w = this; w; w = w->parent_)
        if (w->font_desc_.GetID() != TBID() || w->font_desc_.GetSize() != 0) {
            TBFontDescription d = w->font_desc_;
            if (g_font_manager) {
                const TBFontDescription& def = g_font_manager->GetDefaultFontDescription();
                if (d.GetID() == TBID()) d.SetID(def.GetID());
                if (d.GetSize() == 0) d.SetSize(def.GetSize());
            }
            return d;
        }
    return g_font_manager ? g_font_manager->GetDefaultFontDescription() : TBFontDescription();
}

TBFontFace* TBWidget::GetFont() const {
    return g_font_manager ? g_font_manager->GetFontFace(GetCalculatedFontDescription()) : nullptr;
}

// --- frame work ----------------------------------------------------------------------------

void TBWidget::InvokeProcess() {
    DeferDeleteScope scope;
    ValidateLayout();
    OnProcess();
    TBWidgetSafePointer self(this);
    for (TBWidget* c = first_child_; c;) {
        // Fetched before the child runs, since a child that leaves the tree has its next_ cleared.
        // If the sibling itself gets deleted, this turns null and the loop ends.
        TBWidgetSafePointer next(c->next_);
        c->InvokeProcess();
        // A child's processing may have deleted this widget, in which case no member can be used
        // any more.
        if (!self.Get()) return;
        c = next.Get();
    }
    OnProcessAfterChildren();
}

void TBWidget::InvokeProcessStates(bool force_update) {
    (void)force_update;
    DeferDeleteScope scope;
    OnProcessStates();
    for (TBWidget* c = first_child_; c; c = c->next_) c->InvokeProcessStates(force_update);
}

void TBWidget::OnPaintChildren(TBSkinPaintProps& props) {
    // First to last, so later siblings are drawn on top.
    for (TBWidget* c = first_child_; c; c = c->next_) c->InvokePaint(props);
}

void TBWidget::InvokePaint(const TBSkinPaintProps& parent_props) {
    if (visibility_ != WIDGET_VISIBILITY_VISIBLE || !g_renderer) return;
    float opacity = opacity_;
    // Tests the widget's own bit alone: the opacity of its ancestors already reaches it through
    // the renderer.
    if (dim_when_disabled_ && (state_ & WIDGET_STATE_DISABLED))
        opacity *= g_tb_skin ? g_tb_skin->GetDefaultDisabledOpacity() : 0.3f;
    // Skips the children too, as they would be drawn with the same zero factor.
    if (opacity <= 0.0f) return;
    ValidateLayout();
    float old_opacity = g_renderer->GetOpacity();
    // Opacities multiply down the tree: a widget at 0.5 inside a parent at 0.5 is drawn at 0.25.
    g_renderer->SetOpacity(old_opacity * opacity);
    // From here the widget's top left corner is 0,0 for its own painting, and children add their
    // positions to that. The shift is undone at the end for the next sibling.
    g_renderer->Translate(rect_.x, rect_.y);

    // Works on a copy, so a text colour set by this skin reaches the children but not the
    // siblings.
    TBSkinPaintProps props = parent_props;
    uint32_t state = GetAutoState();
    if (!IsFocusDisplayAllowed()) state &= ~static_cast<uint32_t>(WIDGET_STATE_FOCUSED);
    if (g_tb_skin && skin_bg_) {
        TBSkinElement* used = g_tb_skin->PaintSkin(TBRect(0, 0, rect_.w, rect_.h), skin_bg_, state, props);
        if (used && used->has_text_color) props.text_color = used->text_color;
    }
    OnPaint(props);
    OnPaintChildren(props);
    // After the children, so that they do not cover the focus mark.
    if (focused_widget == this) PaintFocusSkin();

    g_renderer->Translate(-rect_.x, -rect_.y);
    g_renderer->SetOpacity(old_opacity);
}

void TBWidget::PaintFocusSkin() {
    if (!g_tb_skin || !IsFocusDisplayAllowed()) return;
    TBSkinElement* e = g_tb_skin->GetSkinElement(TBID("generic_focus"));
    if (!e) return;
    // A widget skinned to draw its own focus (or none) opts out.
    if (TBSkinElement* own = GetSkinBgElement())
        if (own->HasState(SKIN_STATE_FOCUSED) || own->name == "DontDrawFocus") return;
    TBSkinPaintProps props;
    g_tb_skin->PaintSkin(TBRect(0, 0, rect_.w, rect_.h), e, SKIN_STATE_NONE, props);
}

// --- events ------------------------------------------------------------------------------------

bool TBWidget::InvokeEvent(TBWidgetEvent& ev) {
    // Holds back queued deletions while the event bubbles. A handler that kills its widget leaves
    // the object readable but without a parent, so the bubbling ends there.
    DeferDeleteScope scope;
    // Stays the same while bubbling. The position is not converted for the parents either, so they
    // get it in the target's coordinates.
    ev.target = this;
    // A ref_id filled in by the sender is kept.
    if (!ev.ref_id) ev.ref_id = id_;
    // Listeners come before the widgets and can stop an event from reaching them.
    if (TBWidgetListener::InvokeWidgetInvokeEvent(this, ev)) return true;
    for (TBWidget* w = this; w; w = w->parent_) {
        if (w->OnEvent(ev)) return true;
    }
    return false;
}

void TBWidget::SetCapturedWidget(TBWidget* w) { captured_widget = w; }
void TBWidget::SetHoveredWidget(TBWidget* w) { hovered_widget = w; }

bool TBWidget::InvokePointerDown(int x, int y, int click_count, MODIFIER_KEYS modifiers, bool touch, int slot) {
    if (slot < 0 || slot >= TB_MAX_POINTER_SLOTS) return false;
    DeferDeleteScope scope;
    // The primary slot alone deals with focus, hover, long clicks and clicks; the others just
    // capture and send touch events.
    if (slot == 0) return InvokePointerDownSlot0(x, y, click_count, modifiers, touch);
    TBWidget* target = GetWidgetAt(x, y, true);
    while (target && target->GetDisabled()) target = target->parent_;
    // Stored even when null, so that later moves and the release of this slot go nowhere.
    g_slot_capture[slot] = target;
    if (!target) return false;
    int tx = x, ty = y;
    ConvertToRoot(tx, ty);
    target->ConvertFromRoot(tx, ty);
    TBWidgetEvent ev(EVENT_TYPE_TOUCH_DOWN, tx, ty, touch, modifiers);
    ev.touch_id = slot;
    ev.count = click_count;
    return target->InvokeEvent(ev);
}

bool TBWidget::InvokePointerDownSlot0(int x, int y, int click_count, MODIFIER_KEYS modifiers, bool touch) {
    // A capture still in force is kept, and the press goes to that widget wherever it lands.
    // Otherwise a press on a disabled widget goes to its nearest enabled ancestor.
    if (!captured_widget) {
        TBWidget* target = GetWidgetAt(x, y, true);
        while (target && target->GetDisabled()) target = target->parent_;
        SetCapturedWidget(target);
        SetHoveredWidget(target);
    }
    if (!captured_widget) return false;
    cancel_click_ = false;
    pointer_down_x_ = x;
    pointer_down_y_ = y;
    // Pointer use hides the keyboard focus highlight and focuses the
    // nearest focusable widget under the pointer.
    SetAutoFocusState(false);
    // Moving the focus runs callbacks, which may delete the pressed widget.
    TBWidgetSafePointer target(captured_widget);
    for (TBWidget* w = captured_widget; w; w = w->parent_)
        if (w->CanReceiveFocus()) {
            w->SetFocus(WIDGET_FOCUS_REASON_POINTER);
            break;
        }
    // The press still counts as taken, though nobody is left to receive it.
    if (!target.Get()) return true;
    int tx = x, ty = y;
    ConvertToRoot(tx, ty);
    target->ConvertFromRoot(tx, ty);
    TBWidgetEvent ev(EVENT_TYPE_POINTER_DOWN, tx, ty, touch, modifiers);
    ev.count = click_count;
    ev.touch_id = 0;
    int rx = x, ry = y;
    ConvertToRoot(rx, ry);
    // Started before the event goes out, so a handler that calls ReleaseAllCaptures still stops
    // it.
    long_click().Start(target.Get(), rx, ry);
    // The result is not used: a press that found a widget is reported as taken even if no handler
    // wanted it.
    target->InvokeEvent(ev);
    return true;
}

bool TBWidget::InvokePointerUp(int x, int y, MODIFIER_KEYS modifiers, bool touch, int slot) {
    if (slot < 0 || slot >= TB_MAX_POINTER_SLOTS) return false;
    DeferDeleteScope scope;
    TBWidget* target = slot == 0 ? captured_widget : g_slot_capture[slot];
    // Secondary slots are let go before the event, while the primary capture lasts until the
    // handlers are done.
    if (slot != 0) g_slot_capture[slot] = nullptr;
    if (!target) return false;
    // The pointer is let go however its handlers end: one that throws (out
    // of memory) would otherwise leave the widget holding every later press.
    struct Release {
        int slot;
        bool touch;
        // Runs when the function returns, after the click, so handlers still see the widget as
        // captured. As it was declared after the scope, it runs before the queued deletions.
        ~Release() {
            if (slot != 0) return;
            captured_widget = nullptr;
            cancel_click_ = false;
            long_click().Stop();
            // On touch screens nothing stays hovered after the finger lifts.
            if (touch) hovered_widget = nullptr;
        }
    } release{slot, touch};
    // The pointer up handlers may delete the target before the click is due.
    TBWidgetSafePointer safe(target);
    int tx = x, ty = y;
    ConvertToRoot(tx, ty);
    target->ConvertFromRoot(tx, ty);
    TBWidgetEvent ev(slot == 0 ? EVENT_TYPE_POINTER_UP : EVENT_TYPE_TOUCH_UP, tx, ty, touch, modifiers);
    ev.touch_id = slot;
    target->InvokeEvent(ev);
    if (slot == 0) {
        TBWidget* still = safe.Get();
        TBWidget* hit = GetWidgetAt(x, y, true);
        // A click needs the release to be over the pressed widget or something inside it. Pressing
        // a button and letting go over its neighbour gives a pointer up and no click.
        if (still && !cancel_click_ && hit && still->IsAncestorOf(hit) && !still->GetDisabled() &&
            !still->GetIgnoreInputCombined()) {
            TBWidgetEvent click(EVENT_TYPE_CLICK, tx, ty, touch, modifiers);
            click.count = 1;
            click.touch_id = 0;
            still->InvokeEvent(click);
        }
    }
    return true;
}

void TBWidget::InvokePointerMove(int x, int y, MODIFIER_KEYS modifiers, bool touch, int slot) {
    if (slot < 0 || slot >= TB_MAX_POINTER_SLOTS) return;
    DeferDeleteScope scope;
    TBWidget* target = nullptr;
    if (slot == 0) {
        TBWidget* hit = GetWidgetAt(x, y, true);
        // Follows the pointer even during a capture, which is what lets GetAutoState drop the
        // pressed look when the pointer leaves.
        SetHoveredWidget(hit);
        if (captured_widget) {
            int rx = x, ry = y;
            ConvertToRoot(rx, ry);
            // Root coordinates, the same space that Start was given.
            long_click().Moved(rx, ry);
        }
        // A captured widget keeps getting moves after the pointer has left it.
        target = captured_widget ? captured_widget : hit;
    } else {
        target = g_slot_capture[slot];
    }
    if (!target) return;
    int tx = x, ty = y;
    ConvertToRoot(tx, ty);
    target->ConvertFromRoot(tx, ty);
    TBWidgetEvent ev(slot == 0 ? EVENT_TYPE_POINTER_MOVE : EVENT_TYPE_TOUCH_MOVE, tx, ty, touch, modifiers);
    ev.touch_id = slot;
    target->InvokeEvent(ev);
}

void TBWidget::InvokePointerCancel(int slot) {
    if (slot < 0 || slot >= TB_MAX_POINTER_SLOTS) return;
    DeferDeleteScope scope;
    TBWidget* target = slot == 0 ? captured_widget : g_slot_capture[slot];
    if (slot == 0) {
        // Cleared before the event, unlike in InvokePointerUp, so the handler no longer sees a
        // capture. No click follows a cancel.
        captured_widget = nullptr;
        hovered_widget = nullptr;
        cancel_click_ = false;
        long_click().Stop();
    } else {
        g_slot_capture[slot] = nullptr;
    }
    if (!target) return;
    // Carries no real position; handlers get 0,0. The primary slot sends this same event type.
    TBWidgetEvent ev(EVENT_TYPE_TOUCH_CANCEL, 0, 0, true);
    ev.touch_id = slot;
    target->InvokeEvent(ev);
}

bool TBWidget::InvokeWheel(int x, int y, int delta_x, int delta_y, MODIFIER_KEYS modifiers) {
    DeferDeleteScope scope;
    // Goes to what lies under the pointer, without regard to capture or focus.
    TBWidget* target = GetWidgetAt(x, y, true);
    if (!target) return false;
    int tx = x, ty = y;
    ConvertToRoot(tx, ty);
    target->ConvertFromRoot(tx, ty);
    TBWidgetEvent ev(EVENT_TYPE_WHEEL, tx, ty, false, modifiers);
    ev.delta_x = delta_x;
    ev.delta_y = delta_y;
    return target->InvokeEvent(ev);
}

bool TBWidget::InvokeKey(int key, SPECIAL_KEY special_key, MODIFIER_KEYS modifiers, bool down) {
    DeferDeleteScope scope;
    // Focus outside this subtree is ignored and the widget itself gets the key.
    TBWidget* target = (focused_widget && IsAncestorOf(focused_widget)) ? focused_widget : this;
    if (target->GetDisabled() || target->GetIgnoreInputCombined()) return false;
    TBWidgetEvent ev(down ? EVENT_TYPE_KEY_DOWN : EVENT_TYPE_KEY_UP);
    ev.key = key;
    ev.special_key = special_key;
    ev.modifierkeys = modifiers;
    if (target->InvokeEvent(ev)) return true;
    // The built-in key actions run on key down alone, and after the handlers have passed on the
    // key.
    if (!down) return false;

    if (special_key == TB_KEY_ENTER || key == ' ') {
        // Read again, because a handler may have moved the focus without taking the key.
        TBWidget* f = focused_widget;
        if (f && IsAncestorOf(f) && f->click_by_key_ && !f->GetDisabled()) {
            // A key has no position, so the click is placed at the widget's centre.
            TBWidgetEvent click(EVENT_TYPE_CLICK, f->rect_.w / 2, f->rect_.h / 2);
            click.count = 1;
            f->InvokeEvent(click);
            return true;
        }
        return false;
    }
    if (special_key == TB_KEY_TAB) {
        // The highlight comes on even if no widget can take the focus. Shift reverses the
        // direction.
        SetAutoFocusState(true);
        return MoveFocus(!(modifiers & TB_SHIFT));
    }
    AXIS axis = AXIS_X;
    bool forward = true;
    // The letters are matched in lower case, so a capital A moves nothing by itself.
    if (special_key == TB_KEY_LEFT || key == 'a') { axis = AXIS_X; forward = false; }
    else if (special_key == TB_KEY_RIGHT || key == 'd') { axis = AXIS_X; forward = true; }
    else if (special_key == TB_KEY_UP || key == 'w') { axis = AXIS_Y; forward = false; }
    else if (special_key == TB_KEY_DOWN || key == 's') { axis = AXIS_Y; forward = true; }
    else return false;
    return MoveFocusDirectional(axis, forward);
}

bool TBWidget::InvokeClick() {
    // The centre in the widget's own coordinates: 50,20 for one of 100 by 40.
    TBWidgetEvent ev(EVENT_TYPE_CLICK, rect_.w / 2, rect_.h / 2, true);
    ev.count = 1;
    return InvokeEvent(ev);
}

// --- focus --------------------------------------------------------------------------------------

bool TBWidget::CanReceiveFocus() const {
    // Disabling, ignored input and hiding count from ancestors too, whereas focusable and dying
    // are looked up on this widget alone.
    return focusable_ && !GetDisabled() && !GetIgnoreInputCombined() && GetVisibilityCombined() && !GetIsDying();
}

bool TBWidget::SetFocus(WIDGET_FOCUS_REASON reason, WIDGET_INVOKE_INFO info) {
    if (focused_widget == this) return true;
    if (!CanReceiveFocus()) return false;
    TBWidgetSafePointer self(this);
    TBWidget* old = focused_widget;
    // Set before the callbacks, so both the old and the new widget's handlers find the new focus
    // in place.
    focused_widget = this;
    if (reason == WIDGET_FOCUS_REASON_NAVIGATION) SetAutoFocusState(true);
    if (TBWindow* win = GetParentWindow()) win->SetLastFocus(this);
    // A pointer only focuses what it can reach; a key or a pad may move the
    // focus to a row scrolled out of view, which comes into view with it.
    if (reason != WIDGET_FOCUS_REASON_POINTER) ScrollIntoView();
    if (info == WIDGET_INVOKE_INFO_NORMAL) {
        TBWidgetSafePointer old_safe(old);
        if (old_safe.Get()) {
            old->OnFocusChanged(false);
            if (old_safe.Get()) TBWidgetListener::InvokeWidgetFocusChanged(old, false);
        }
        // The old widget's handlers may have deleted this one or moved the focus on; telling it
        // that it gained focus would then be wrong.
        if (self.Get() && focused_widget == this) {
            OnFocusChanged(true);
            if (self.Get()) TBWidgetListener::InvokeWidgetFocusChanged(this, true);
        }
    }
    // True only if the focus is still here after the callbacks.
    return self.Get() && focused_widget == this;
}

void TBWidget::ScrollIntoView() {
    // Works from the nearest ancestor outwards, because an inner scroll changes where the widget
    // lies for the outer ones.
    for (TBWidget* p = parent_; p; p = p->parent_) {
        p->ValidateLayout();
        // Where this widget lies in p's coordinates, now that any nearer
        // ancestor has scrolled.
        TBRect r(0, 0, rect_.w, rect_.h);
        // Sums the positions below p and leaves out p's own. A widget at y 30 in a row at y 400 of
        // p gives 430.
        for (const TBWidget* w = this; w != p; w = w->parent_) {
            r.x += w->rect_.x;
            r.y += w->rect_.y;
        }
        p->ScrollToShow(r);
    }
}

bool TBWidget::SetFocusRecursive(WIDGET_FOCUS_REASON reason) {
    // A focusable widget takes the focus itself; its children are tried only when it cannot.
    if (CanReceiveFocus()) return SetFocus(reason);
    for (TBWidget* c = first_child_; c; c = c->next_)
        if (c->GetVisibilityCombined() && c->SetFocusRecursive(reason)) return true;
    return false;
}

namespace {

// Parents come before their children and siblings in list order, which makes this the Tab order. A
// hidden widget leaves out its whole subtree.
void collect_focusable(TBWidget* w, std::vector<TBWidget*>& out) {
    if (w->GetVisibility() != WIDGET_VISIBILITY_VISIBLE) return;
    if (w->CanReceiveFocus()) out.push_back(w);
    for (TBWidget* c = w->GetFirstChild(); c; c = c->GetNext()) collect_focusable(c, out);
}

TBWidget* focus_scope(TBWidget* from) {
    if (!from) return nullptr;
    // Keeps focus moves inside the nearest window; without one the whole tree is searched.
    if (TBWindow* win = from->GetParentWindow()) return win;
    return from->GetRoot();
}

}  // namespace

bool TBWidget::MoveFocus(bool forward) {
    TBWidget* origin = focused_widget ? focused_widget : this;
    TBWidget* scope = focus_scope(origin);
    std::vector<TBWidget*> list;
    collect_focusable(scope, list);
    if (list.empty()) return false;
    auto it = std::find(list.begin(), list.end(), focused_widget);
    size_t idx;
    // Nothing focused, or a focused widget that can no longer take focus: start at the first entry
    // going forward, at the last going back.
    if (it == list.end()) idx = forward ? 0 : list.size() - 1;
    else {
        size_t cur = static_cast<size_t>(it - list.begin());
        // Wraps at both ends. Adding the size first keeps the unsigned value from going below 0:
        // from entry 0 of 3 backwards, (0 + 3 - 1) % 3 is 2.
        idx = forward ? (cur + 1) % list.size() : (cur + list.size() - 1) % list.size();
    }
    return list[idx]->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
}

bool TBWidget::MoveFocusDirectional(AXIS axis, bool forward) {
    if (g_navigation_hook && g_navigation_hook(axis, forward)) return true;
    TBWidget* origin = focused_widget;
    // With no starting point to measure from, the first focusable widget in this subtree is taken.
    if (!origin) return SetFocusRecursive(WIDGET_FOCUS_REASON_NAVIGATION);
    TBWidget* scope = focus_scope(origin);
    std::vector<TBWidget*> list;
    collect_focusable(scope, list);
    int ox = 0, oy = 0;
    // Candidates may have different parents, so rects are compared in root coordinates.
    origin->ConvertToRoot(ox, oy);
    TBRect o(ox, oy, origin->rect_.w, origin->rect_.h);
    TBWidget* best = nullptr;
    long long best_score = LLONG_MAX;
    for (TBWidget* w : list) {
        if (w == origin) continue;
        int x = 0, y = 0;
        w->ConvertToRoot(x, y);
        TBRect r(x, y, w->rect_.w, w->rect_.h);
        // Distance along the axis (edge to edge) and the offset across it.
        long long along, across;
        if (axis == AXIS_X) {
            along = forward ? r.x - (o.x + o.w) : o.x - (r.x + r.w);
            // Skips widgets that do not reach past the origin's edge in the wanted direction. One
            // that overlaps the origin but sticks out further still counts.
            if (forward ? r.x + r.w <= o.x + o.w : r.x >= o.x) continue;
            across = std::abs((r.y + r.h / 2) - (o.y + o.h / 2));
        } else {
            along = forward ? r.y - (o.y + o.h) : o.y - (r.y + r.h);
            if (forward ? r.y + r.h <= o.y + o.h : r.y >= o.y) continue;
            across = std::abs((r.x + r.w / 2) - (o.x + o.w / 2));
        }
        // An overlap counts as distance 0, and sideways offset weighs double. A widget 50 ahead in
        // line scores 50 and beats one 10 ahead but 40 to the side, which scores 90.
        long long score = std::max(0LL, along) + across * 2;
        // On equal scores the earlier widget in Tab order stays.
        if (score < best_score) {
            best_score = score;
            best = w;
        }
    }
    return best && best->SetFocus(WIDGET_FOCUS_REASON_NAVIGATION);
}

void TBWidget::SetAutoFocusState(bool on) { auto_focus_state_ = on; }

void TBWidget::SetFocusDisplayPredicate(std::function<bool()> predicate) {
    g_focus_display_predicate = std::move(predicate);
}

bool TBWidget::IsFocusDisplayAllowed() {
    if (!auto_focus_state_) return false;
    // Asked at paint time, and just while the highlight is on, so a changed answer shows at the
    // next paint.
    return !g_focus_display_predicate || g_focus_display_predicate();
}

void TBWidget::SetFocusNavigationHook(std::function<bool(AXIS, bool)> hook) { g_navigation_hook = std::move(hook); }

// Lets go without telling the widgets; InvokePointerCancel is the one that sends an event. Focus
// is left as it is.
void TBWidget::ReleaseAllCaptures() {
    long_click().Stop();
    captured_widget = nullptr;
    hovered_widget = nullptr;
    for (TBWidget*& w : g_slot_capture) w = nullptr;
}

}  // namespace tb
