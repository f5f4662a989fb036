#pragma once
#include "tb/TBID.h"
#include "tb/TBTypedObject.h"

namespace tb {

class TBWidget;

enum EVENT_TYPE {
    EVENT_TYPE_CLICK = 0,
    EVENT_TYPE_LONG_CLICK = 1,
    EVENT_TYPE_POINTER_DOWN = 2,
    EVENT_TYPE_POINTER_UP = 3,
    EVENT_TYPE_POINTER_MOVE = 4,
    EVENT_TYPE_TOUCH_DOWN = 5,
    EVENT_TYPE_TOUCH_UP = 6,
    EVENT_TYPE_TOUCH_MOVE = 7,
    EVENT_TYPE_TOUCH_CANCEL = 8,
    EVENT_TYPE_WHEEL = 9,
    EVENT_TYPE_CHANGED = 10,
    EVENT_TYPE_KEY_DOWN = 11,
    EVENT_TYPE_KEY_UP = 12,
    EVENT_TYPE_SHORTCUT = 13,
    EVENT_TYPE_CONTEXT_MENU = 14,
    EVENT_TYPE_CUSTOM = 15
};

enum MODIFIER_KEYS {
    TB_MODIFIER_NONE = 0,
    TB_CTRL = 1,
    TB_SHIFT = 2,
    TB_ALT = 4,
    TB_SUPER = 8
};

enum SPECIAL_KEY {
    TB_KEY_UNDEFINED = 0,
    TB_KEY_UP = 1,
    TB_KEY_DOWN = 2,
    TB_KEY_LEFT = 3,
    TB_KEY_RIGHT = 4,
    TB_KEY_PAGE_UP = 5,
    TB_KEY_PAGE_DOWN = 6,
    TB_KEY_HOME = 7,
    TB_KEY_END = 8,
    TB_KEY_TAB = 9,
    TB_KEY_BACKSPACE = 10,
    TB_KEY_INSERT = 11,
    TB_KEY_DELETE = 12,
    TB_KEY_ENTER = 13,
    TB_KEY_ESC = 14,
    TB_KEY_F1, TB_KEY_F2, TB_KEY_F3, TB_KEY_F4, TB_KEY_F5, TB_KEY_F6,
    TB_KEY_F7, TB_KEY_F8, TB_KEY_F9, TB_KEY_F10, TB_KEY_F11, TB_KEY_F12
};

// The number of pointer slots (touches) tracked at once; slot 0 is the
// primary pointer that drives clicks, hover and focus.
constexpr int TB_MAX_POINTER_SLOTS = 15;

class TBWidgetEvent : public TBTypedObject {
public:
    TBOBJECT_SUBCLASS(TBWidgetEvent, TBTypedObject);

    TBWidget* target = nullptr;
    EVENT_TYPE type;
    int target_x = 0;  // pointer position in the target's coordinates
    int target_y = 0;
    int delta_x = 0;  // wheel
    int delta_y = 0;
    int count = 1;  // click count
    int key = 0;
    SPECIAL_KEY special_key = TB_KEY_UNDEFINED;
    MODIFIER_KEYS modifierkeys = TB_MODIFIER_NONE;
    TBID ref_id;  // the id of the widget that caused a click or change
    bool touch = false;  // the event comes from a touch
    int touch_id = 0;    // the pointer slot (0..14)

    explicit TBWidgetEvent(EVENT_TYPE type_) : type(type_) {}
    TBWidgetEvent(EVENT_TYPE type_, int x, int y, bool touch_ = false, MODIFIER_KEYS mods = TB_MODIFIER_NONE)
        : type(type_), target_x(x), target_y(y), modifierkeys(mods), touch(touch_) {}

    bool IsPointerEvent() const {
        return type == EVENT_TYPE_POINTER_DOWN || type == EVENT_TYPE_POINTER_UP || type == EVENT_TYPE_POINTER_MOVE;
    }
    bool IsTouchEvent() const {
        return type == EVENT_TYPE_TOUCH_DOWN || type == EVENT_TYPE_TOUCH_UP || type == EVENT_TYPE_TOUCH_MOVE ||
               type == EVENT_TYPE_TOUCH_CANCEL;
    }
    bool IsKeyEvent() const { return type == EVENT_TYPE_KEY_DOWN || type == EVENT_TYPE_KEY_UP; }
};

}  // namespace tb
