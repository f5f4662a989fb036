/*
 * Reads script values into plain C++ ones and looks up slots in tables, arrays and instances. The
 * conversions switch on the value's type and fall back to a fixed result rather than failing. The
 * slot lookups push the object and a key onto the machine's stack, read raw, and let a StackMark
 * put the height back on each way out. has, require and get are built on find and differ in what
 * they make of an absent key.
 */
#include "game/database/ScriptValue.h"

namespace zorva {

namespace {

// Restores the stack height of the machine when it goes out of scope.
class StackMark {
public:
    explicit StackMark(HSQUIRRELVM vm) : m_vm(vm), m_top(sq_gettop(vm)) {}
    ~StackMark() { sq_settop(m_vm, m_top); }
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;

private:
    HSQUIRRELVM m_vm;
    SQInteger m_top;
};

// Floats beyond the 64-bit range have no truncated value; they read as 0
// rather than as undefined behaviour.
std::int64_t truncate(SQFloat f) {
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // gives 0. Inside the range 2.9 gives 2 and -2.9 gives -2.
    if (!(f > -9.2e18f && f < 9.2e18f)) return 0;
    return static_cast<std::int64_t>(f);
}

} // namespace

bool ScriptValue::hasSlots() const {
    const SQObjectType t = type();
    return t == OT_TABLE || t == OT_ARRAY || t == OT_INSTANCE;
}

std::int64_t ScriptValue::toInteger() const {
    const HSQOBJECT& o = m_object.GetObject();
    switch (sq_type(o)) {
        case OT_INTEGER: return sq_objtointeger(&o);
        case OT_FLOAT: return truncate(sq_objtofloat(&o));
        case OT_BOOL: return sq_objtobool(&o) ? 1 : 0;
        default: return 0;
    }
}

float ScriptValue::toFloat() const {
    const HSQOBJECT& o = m_object.GetObject();
    switch (sq_type(o)) {
        case OT_FLOAT: return static_cast<float>(sq_objtofloat(&o));
        case OT_INTEGER: return static_cast<float>(sq_objtointeger(&o));
        case OT_BOOL: return sq_objtobool(&o) ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

bool ScriptValue::toBool() const {
    const HSQOBJECT& o = m_object.GetObject();
    switch (sq_type(o)) {
        case OT_NULL: return false;
        case OT_BOOL: return sq_objtobool(&o) != SQFalse;
        case OT_INTEGER: return sq_objtointeger(&o) != 0;
        case OT_FLOAT: return sq_objtofloat(&o) != 0.0f;
        // Whatever else has a value counts as true, an empty string or an empty table included.
        default: return true;
    }
}

std::string ScriptValue::toText() const {
    if (vm() == nullptr) return "null";
    StackMark mark(vm());
    m_object.PushOnStack(vm());
    if (SQ_FAILED(sq_tostring(vm(), -1))) return std::string();
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (SQ_FAILED(sq_getstringandsize(vm(), -1, &text, &size)) || text == nullptr) return std::string();
    // Copied by its size, and before the mark pops the converted string that the text pointer
    // belongs to.
    return std::string(text, static_cast<std::size_t>(size));
}

bool ScriptValue::find(const char* key, ScriptValue& out) const {
    if (vm() == nullptr || !hasSlots()) return false;
    StackMark mark(vm());
    m_object.PushOnStack(vm());
    sq_pushstring(vm(), key, -1);
    // The raw get replaces the key with the slot's value, or fails and leaves none. out is written
    // only on success, which get relies on to return a null value for an absent key.
    if (SQ_FAILED(sq_rawget(vm(), -2))) {
        // A missing key is an answer here, not an error of the script.
        sq_reseterror(vm());
        return false;
    }
    out = ScriptValue(Sqrat::Object::FromStack(vm(), -1));
    return true;
}

bool ScriptValue::has(const char* key) const {
    ScriptValue ignored;
    return find(key, ignored);
}

ScriptValue ScriptValue::require(const char* key) const {
    ScriptValue value;
    if (!find(key, value)) throw ScriptDataError(std::string("missing \"") + key + "\"");
    return value;
}

ScriptValue ScriptValue::get(const char* key) const {
    ScriptValue value;
    find(key, value);
    return value;
}

ScriptValue ScriptValue::at(SQInteger index) const {
    if (vm() == nullptr || !hasSlots()) return ScriptValue();
    StackMark mark(vm());
    m_object.PushOnStack(vm());
    sq_pushinteger(vm(), index);
    if (SQ_FAILED(sq_rawget(vm(), -2))) {
        sq_reseterror(vm());
        return ScriptValue();
    }
    return ScriptValue(Sqrat::Object::FromStack(vm(), -1));
}

} // namespace zorva
