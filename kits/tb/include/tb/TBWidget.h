#pragma once
#include <exception>
#include <functional>
#include <string>

#include "tb/TBFont.h"
#include "tb/TBGeometry.h"
#include "tb/TBID.h"
#include "tb/TBSkin.h"
#include "tb/TBStr.h"
#include "tb/TBTypedObject.h"
#include "tb/TBValue.h"
#include "tb/TBWidgetEvent.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {

class TBWindow;
class TBNode;
struct INFLATE_INFO;

enum AXIS { AXIS_X = 0, AXIS_Y = 1 };

enum WIDGET_STATE {
    WIDGET_STATE_NONE = 0,
    WIDGET_STATE_DISABLED = 1,
    WIDGET_STATE_FOCUSED = 2,
    WIDGET_STATE_PRESSED = 4,
    WIDGET_STATE_SELECTED = 8,
    WIDGET_STATE_HOVERED = 16,
    WIDGET_STATE_ALL = 31
};

enum WIDGET_GRAVITY {
    WIDGET_GRAVITY_NONE = 0,
    WIDGET_GRAVITY_LEFT = 1,
    WIDGET_GRAVITY_RIGHT = 2,
    WIDGET_GRAVITY_TOP = 4,
    WIDGET_GRAVITY_BOTTOM = 8,
    WIDGET_GRAVITY_LEFT_RIGHT = 3,
    WIDGET_GRAVITY_TOP_BOTTOM = 12,
    WIDGET_GRAVITY_ALL = 15,
    WIDGET_GRAVITY_DEFAULT = WIDGET_GRAVITY_LEFT | WIDGET_GRAVITY_TOP
};

enum WIDGET_VISIBILITY {
    WIDGET_VISIBILITY_VISIBLE = 0,
    WIDGET_VISIBILITY_INVISIBLE = 1,  // not drawn, keeps its space
    WIDGET_VISIBILITY_GONE = 2        // not drawn, takes no space
};

enum WIDGET_Z { WIDGET_Z_TOP, WIDGET_Z_BOTTOM };
enum WIDGET_Z_REL { WIDGET_Z_REL_BEFORE, WIDGET_Z_REL_AFTER };
enum WIDGET_INVOKE_INFO { WIDGET_INVOKE_INFO_NORMAL, WIDGET_INVOKE_INFO_NO_CALLBACKS };

enum WIDGET_FOCUS_REASON {
    WIDGET_FOCUS_REASON_NAVIGATION = 0,
    WIDGET_FOCUS_REASON_POINTER = 1,
    WIDGET_FOCUS_REASON_UNKNOWN = 2
};

enum INVALIDATE_LAYOUT { INVALIDATE_LAYOUT_TARGET_ONLY, INVALIDATE_LAYOUT_RECURSIVE };

// Text alignment of text widgets.
enum TB_TEXT_ALIGN { TB_TEXT_ALIGN_LEFT, TB_TEXT_ALIGN_RIGHT, TB_TEXT_ALIGN_CENTER };

constexpr int TB_INVALID_DIMENSION = -5555;

// Size limits a parent offers a child when asking its preferred size.
class SizeConstraints {
public:
    static constexpr int NO_RESTRICTION = 10000;
    int available_w = NO_RESTRICTION;
    int available_h = NO_RESTRICTION;
    SizeConstraints() = default;
    SizeConstraints(int w, int h) : available_w(w), available_h(h) {}
    bool IsUnrestricted() const { return available_w == NO_RESTRICTION && available_h == NO_RESTRICTION; }
    bool operator==(const SizeConstraints& o) const { return available_w == o.available_w && available_h == o.available_h; }
};

class PreferredSize {
public:
    int min_w = 0, min_h = 0;
    int max_w = 10000, max_h = 10000;
    int pref_w = 0, pref_h = 0;
    PreferredSize() = default;
    PreferredSize(int w, int h) : min_w(w), min_h(h), pref_w(w), pref_h(h) {}
};

// Overrides of a widget's preferred size; UNSPECIFIED fields keep the
// calculated value.
class LayoutParams {
public:
    static constexpr int UNSPECIFIED = TB_INVALID_DIMENSION;
    int min_w = UNSPECIFIED, min_h = UNSPECIFIED;
    int max_w = UNSPECIFIED, max_h = UNSPECIFIED;
    int pref_w = UNSPECIFIED, pref_h = UNSPECIFIED;
    LayoutParams() = default;
    LayoutParams(int w, int h) { SetWidth(w); SetHeight(h); }
    void SetWidth(int w) { min_w = max_w = pref_w = w; }
    void SetHeight(int h) { min_h = max_h = pref_h = h; }
};

class TBWidget : public TBTypedObject {
public:
    TBOBJECT_SUBCLASS(TBWidget, TBTypedObject);

    TBWidget();
    ~TBWidget() override;

    // Tree ----------------------------------------------------------------
    void AddChild(TBWidget* child, WIDGET_Z z = WIDGET_Z_TOP, WIDGET_INVOKE_INFO info = WIDGET_INVOKE_INFO_NORMAL);
    void AddChildRelative(TBWidget* child, WIDGET_Z_REL z, TBWidget* reference,
                          WIDGET_INVOKE_INFO info = WIDGET_INVOKE_INFO_NORMAL);
    // A callback or listener of the removal that fails (out of memory) does
    // not keep the child: it leaves, and then the failure goes on.
    void RemoveChild(TBWidget* child, WIDGET_INVOKE_INFO info = WIDGET_INVOKE_INFO_NORMAL);
    // Removes and deletes every child.
    void DeleteAllChildren();
    // Moves this widget to the top (last painted) or bottom of its siblings.
    void SetZ(WIDGET_Z z);

    TBWidget* GetParent() const { return parent_; }
    TBWidget* GetFirstChild() const { return first_child_; }
    TBWidget* GetLastChild() const { return last_child_; }
    TBWidget* GetNext() const { return next_; }
    TBWidget* GetPrev() const { return prev_; }
    TBWidget* GetChildFromIndex(int index) const;
    int GetIndexFromChild(TBWidget* child) const;
    int GetNumChildren() const;
    bool IsAncestorOf(const TBWidget* other) const;
    TBWidget* GetRoot();
    TBWindow* GetParentWindow();
    // Where children added by layout files go (a window's content area...).
    virtual TBWidget* GetContentRoot() { return this; }

    // Dying -----------------------------------------------------------------
    // OnDie, then the dying listeners (which may take over), then the widget
    // leaves its parent and is deleted; inside event dispatch, processing or
    // animation updates the deletion waits until they unwind. A callback or
    // listener that fails (out of memory) does not stop the death; its
    // failure goes on once the widget is out of the tree.
    void Die();
    bool GetIsDying() const { return dying_ || (parent_ && parent_->GetIsDying()); }

    // Identity and data -----------------------------------------------------
    void SetID(const TBID& id) { id_ = id; }
    TBID GetID() const { return id_; }
    TBWidget* GetWidgetByID(const TBID& id);
    template <class T>
    T* GetWidgetByIDAndType(const TBID& id) {
        TBWidget* w = GetWidgetByIDAndTypeId(id, GetTypeId<T>());
        return static_cast<T*>(w);
    }
    TBWidget* GetWidgetByIDAndTypeId(const TBID& id, TB_TYPE_ID type_id);
    TBValue data;  // free for the owner: a text, or an owned typed object

    virtual bool SetText(const char* text);
    virtual bool GetText(TBStr& text) { text.Clear(); return true; }
    TBStr GetText() { TBStr s; GetText(s); return s; }
    virtual void SetValue(int value) { (void)value; }
    virtual int GetValue() { return 0; }
    // Beyond the int range the value is clamped to it (NaN gives 0).
    virtual void SetValueDouble(double value) { SetValue(tb_clamp_to_int(value)); }
    // Layout direction, for widgets that have one (layouts, sliders).
    virtual void SetAxis(AXIS axis) { (void)axis; }
    virtual AXIS GetAxis() const { return AXIS_X; }
    virtual double GetValueDouble() { return GetValue(); }

    // Geometry --------------------------------------------------------------
    void SetRect(const TBRect& rect);
    const TBRect& GetRect() const { return rect_; }
    void SetPosition(const TBPoint& pos) { SetRect(TBRect(pos.x, pos.y, rect_.w, rect_.h)); }
    void SetSize(int w, int h) { SetRect(TBRect(rect_.x, rect_.y, w, h)); }
    // The area inside the skin's padding, in the widget's own coordinates.
    virtual TBRect GetPaddingRect();
    void ConvertToRoot(int& x, int& y) const;
    void ConvertFromRoot(int& x, int& y) const;
    // The deepest input-accepting widget at (x, y) in this widget's coordinates.
    TBWidget* GetWidgetAt(int x, int y, bool include_children);
    // A widget that scrolls its children (a scrolling layout) moves them so
    // that the rectangle, in its own coordinates, is in view; others do
    // nothing.
    virtual void ScrollToShow(const TBRect& rect) { (void)rect; }
    // Every scrolling ancestor, the nearest first, brings this widget into
    // view: what gets the focus by key or pad is never left out of sight.
    void ScrollIntoView();

    void SetGravity(uint32_t gravity) { gravity_ = gravity; }
    uint32_t GetGravity() const { return gravity_; }

    // Size ------------------------------------------------------------------
    PreferredSize GetPreferredSize(const SizeConstraints& constraints);
    PreferredSize GetPreferredSize() { return GetPreferredSize(SizeConstraints()); }
    virtual PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints);
    PreferredSize GetPreferredContentSize(const SizeConstraints& constraints);
    void SetLayoutParams(const LayoutParams& lp);
    const LayoutParams* GetLayoutParams() const { return has_layout_params_ ? &layout_params_ : nullptr; }
    virtual void InvalidateLayout(INVALIDATE_LAYOUT il = INVALIDATE_LAYOUT_RECURSIVE);
    // Lays out pending changes now (layouts do it lazily otherwise).
    virtual void ValidateLayout() {}
    // Places a child by its gravity at its preferred size inside the padding rect.
    virtual void OnInflateChild(TBWidget* child);

    // Look and state --------------------------------------------------------
    void SetVisibility(WIDGET_VISIBILITY vis);
    WIDGET_VISIBILITY GetVisibility() const { return visibility_; }
    // Visible itself and through all ancestors.
    bool GetVisibilityCombined() const;
    void SetOpacity(float opacity);
    float GetOpacity() const { return opacity_; }
    void SetState(WIDGET_STATE state, bool on);
    bool GetState(WIDGET_STATE state) const { return (GetAutoState() & state) != 0; }
    void SetStateRaw(uint32_t state);
    uint32_t GetStateRaw() const { return state_; }
    // The raw state plus the automatic ones (pressed, hovered, focused).
    uint32_t GetAutoState() const;
    bool GetDisabled() const;
    void SetIgnoreInput(bool ignore) { ignore_input_ = ignore; }
    bool GetIgnoreInput() const { return ignore_input_; }
    // Ignores input itself or through an ancestor.
    bool GetIgnoreInputCombined() const;
    void SetIsFocusable(bool f) { focusable_ = f; }
    bool GetIsFocusable() const { return focusable_; }
    void SetClickByKey(bool c) { click_by_key_ = c; }
    bool GetClickByKey() const { return click_by_key_; }
    // Whether a disabled widget is painted at the skin's disabled opacity.
    void SetDimWhenDisabled(bool dim) { dim_when_disabled_ = dim; }
    bool GetDimWhenDisabled() const { return dim_when_disabled_; }

    void SetSkinBg(const TBID& skin_bg, WIDGET_INVOKE_INFO info = WIDGET_INVOKE_INFO_NORMAL);
    TBID GetSkinBg() const { return skin_bg_; }
    TBSkinElement* GetSkinBgElement();

    void SetFontDescription(const TBFontDescription& desc);
    TBFontDescription GetFontDescription() const { return font_desc_; }
    // The own description, else the nearest ancestor's, else the default.
    TBFontDescription GetCalculatedFontDescription() const;
    TBFontFace* GetFont() const;

    // Virtual hooks ----------------------------------------------------------
    // Returns true when handled; unhandled events go on to the parent.
    virtual bool OnEvent(const TBWidgetEvent& ev) { (void)ev; return false; }
    virtual void OnPaint(TBSkinPaintProps& props) { (void)props; }
    virtual void OnPaintChildren(TBSkinPaintProps& props);
    virtual void OnProcess() {}
    virtual void OnProcessAfterChildren() {}
    virtual void OnProcessStates() {}
    virtual void OnFocusChanged(bool focused) { (void)focused; }
    virtual void OnResized(int old_w, int old_h);
    virtual void OnDie() {}
    virtual void OnAdded() {}
    virtual void OnRemove() {}
    virtual void OnChildAdded(TBWidget* child) { (void)child; }
    virtual void OnChildRemove(TBWidget* child) { (void)child; }
    virtual void OnSkinChanged() {}
    virtual void OnFontChanged() {}
    virtual void OnVisibilityChanged() {}
    // Reads the widget's own properties from a layout node.
    virtual void OnInflate(const INFLATE_INFO& info);

    // Frame work -------------------------------------------------------------
    void InvokeProcess();
    void InvokeProcessStates(bool force_update = false);
    void InvokePaint(const TBSkinPaintProps& parent_props);

    // Events -----------------------------------------------------------------
    // Global listeners first, then the target and its parents until handled.
    bool InvokeEvent(TBWidgetEvent& ev);
    bool InvokePointerDown(int x, int y, int click_count, MODIFIER_KEYS modifiers, bool touch, int slot = 0);
    bool InvokePointerUp(int x, int y, MODIFIER_KEYS modifiers, bool touch, int slot = 0);
    void InvokePointerMove(int x, int y, MODIFIER_KEYS modifiers, bool touch, int slot = 0);
    // The touch of the slot ended without a release (the system took it).
    void InvokePointerCancel(int slot = 0);
    bool InvokeWheel(int x, int y, int delta_x, int delta_y, MODIFIER_KEYS modifiers);
    // Sends a key event to the focused widget (or this one). Unhandled keys
    // navigate: Enter clicks a click-by-key widget, arrows and w/a/s/d move
    // the focus, Tab moves it in tree order.
    bool InvokeKey(int key, SPECIAL_KEY special_key, MODIFIER_KEYS modifiers, bool down);
    // A click at the widget's centre, count 1, marked as touch.
    bool InvokeClick();
    // The pending click of the primary pointer will not fire on release.
    static void CancelClick() { cancel_click_ = true; }

    // Focus ------------------------------------------------------------------
    bool SetFocus(WIDGET_FOCUS_REASON reason, WIDGET_INVOKE_INFO info = WIDGET_INVOKE_INFO_NORMAL);
    bool GetIsFocused() const { return focused_widget == this; }
    // Focuses this widget or its first focusable descendant (depth first).
    bool SetFocusRecursive(WIDGET_FOCUS_REASON reason = WIDGET_FOCUS_REASON_UNKNOWN);
    // Moves the focus to the next (or previous) focusable widget in tree
    // order, within the focused widget's window; wraps around.
    bool MoveFocus(bool forward);
    // Moves the focus to the nearest focusable widget in that direction.
    // The navigation hook is asked first.
    bool MoveFocusDirectional(AXIS axis, bool forward);
    bool CanReceiveFocus() const;

    static TBWidget* focused_widget;
    static TBWidget* hovered_widget;
    static TBWidget* captured_widget;

    // Whether the focus highlight is shown (on after key navigation).
    static void SetAutoFocusState(bool on);
    static bool GetAutoFocusState() { return auto_focus_state_; }
    // While the predicate answers false, focus highlights are not painted.
    static void SetFocusDisplayPredicate(std::function<bool()> predicate);
    static bool IsFocusDisplayAllowed();
    // Asked before the toolkit moves the focus by direction; true means the
    // hook moved it. An empty function removes the hook.
    static void SetFocusNavigationHook(std::function<bool(AXIS axis, bool forward)> hook);

    // Recursive look-ups and teardown of statics used by the core.
    static void ReleaseAllCaptures();
    static void FlushDeferredDeletes();

    // True while the toolkit is inside its own event, pointer, key or
    // process work (a DeferDeleteScope is open): a widget handler runs now,
    // and the widgets above it on the stack must stay alive.
    static bool IsDispatching();
    // Whether a widget's deletion had to drop work since the last call: a
    // callback or listener of its removal or deletion that failed (out of
    // memory). A destructor cannot pass the failure on; the GUI's owner
    // hears of it here. Removals outside a deletion, and Die, pass theirs on
    // once the widget is out of the tree.
    static bool TakeDroppedWork();

    // Holds deletion of dying widgets until the outermost scope ends.
    class DeferDeleteScope {
    public:
        DeferDeleteScope();
        ~DeferDeleteScope();
    };

protected:
    TBRect rect_;
    uint32_t state_ = WIDGET_STATE_NONE;
    float opacity_ = 1.0f;

private:
    friend class TBWidgetSafePointer;
    // The parent's RemoveChild; what it failed with instead of throwing it.
    static std::exception_ptr RemoveChildCatching(TBWidget* parent, TBWidget* child);
    void RemoveFromParentInternal();
    bool InvokePointerDownSlot0(int x, int y, int click_count, MODIFIER_KEYS modifiers, bool touch);
    void SetCapturedWidget(TBWidget* w);
    void SetHoveredWidget(TBWidget* w);
    void PaintFocusSkin();
    void OnDeleted();
    static bool FocusGate(TBWidget* w);

    TBWidget* parent_ = nullptr;
    TBWidget* first_child_ = nullptr;
    TBWidget* last_child_ = nullptr;
    TBWidget* next_ = nullptr;
    TBWidget* prev_ = nullptr;
    TBID id_;
    TBID skin_bg_;
    uint32_t gravity_ = WIDGET_GRAVITY_DEFAULT;
    WIDGET_VISIBILITY visibility_ = WIDGET_VISIBILITY_VISIBLE;
    TBFontDescription font_desc_;
    LayoutParams layout_params_;
    bool has_layout_params_ = false;
    bool dying_ = false;
    bool ignore_input_ = false;
    bool focusable_ = false;
    bool click_by_key_ = false;
    bool dim_when_disabled_ = true;
    bool cache_valid_ = false;
    SizeConstraints cached_sc_;
    PreferredSize cached_ps_;
    TBWidgetSafePointer* safe_pointers_ = nullptr;

    static bool cancel_click_;
    static bool auto_focus_state_;
    static int pointer_down_x_, pointer_down_y_;
};

}  // namespace tb
