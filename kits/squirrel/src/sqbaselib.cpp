// Global built-in functions and the default delegates of every type.
#include "sqcompiler.h"
#include "sqvm.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One row of a registration table: the script-visible name, the native function and its argument
// check. RegisterFns walks an array of these until it meets a row whose name is null, so each
// table must end with such a row.
struct RegFn {
    const SQChar *name;
    SQFUNCTION f;
    // Counts `this` as well as the script's arguments. A positive number asks for exactly that
    // many, a negative one for at least its absolute value, and 0 turns the check off; -2
    // therefore means `this` plus one or more arguments.
    SQInteger nparamscheck;
    // One letter group per stack slot, starting with `this`: '.' takes any type and '|' joins
    // alternatives, so "ac|o" is an array followed by a closure or null. A null mask leaves the
    // types unchecked, and the function then has to test them itself.
    const SQChar *typemask;
};

// Slots count from 1: slot 1 is `this` and slot 2 the script's first argument. The result refers
// to the stack slot itself, so functions that call back into script copy it to an SQObjectPtr
// first.
SQObjectPtr &Arg(HSQUIRRELVM v, SQInteger i) { return stack_get(v, i); }

// The returned 1 tells the VM that the value on top of the stack is the result. A built-in that
// returns 0 hands the script null instead.
SQInteger Ret(HSQUIRRELVM v, const SQObject &o) {
    v->Push(o);
    return 1;
}

// A built-in that goes over many values tells the host's watch of the work
// (sq_watchwork): before it when one call's work is bounded by what the
// script holds, or a chunk at a time, as it goes, when it may run long, so
// that a time budget stops a script inside it as it stops a loop.
constexpr SQInteger kValuesPerCheck = 1 << 12;
// Turns a count of values into the watch's units of work. On false the caller returns SQ_ERROR at
// once and throws no error of its own, since the stop has already raised one.
bool WatchValues(HSQUIRRELVM v, SQInteger values) { return v->WatchWork(values / SQ_WATCH_VALUES_PER_UNIT); }
bool WatchBytes(HSQUIRRELVM v, SQInteger bytes) { return v->WatchWork(bytes / SQ_WATCH_BYTES_PER_UNIT); }

// Grows the array to `size` copies of `fill` a chunk at a time; false (the
// error raised) when the watch stopped the run, the array as it was.
bool GrowArray(HSQUIRRELVM v, SQArray *a, SQInteger size, const SQObjectPtr &fill) {
    auto &vals = a->_values;
    const size_t old = vals.size();
    // Reserving the full size first keeps the chunked resizes below from reallocating. That
    // reservation is also why the stopped path has to shrink the storage as well as the length.
    vals.reserve((size_t)size);
    while ((SQInteger)vals.size() < size) {
        // The last chunk is whatever remains: growing from 0 to 10000 takes steps of 4096, 4096
        // and 1808, with the watch asked after each.
        const SQInteger step = std::min<SQInteger>(kValuesPerCheck, size - (SQInteger)vals.size());
        vals.resize(vals.size() + (size_t)step, fill);
        if (!WatchValues(v, step)) {
            vals.resize(old);
            vals.shrink_to_fit();
            return false;
        }
    }
    return true;
}

// Reads a number or bool as an integer. Floats lose their fraction toward zero, so 2.9 gives 2 and
// -2.9 gives -2. For other types it returns false and leaves `out` untouched, and it raises no
// error: the message is the caller's to choose.
bool ToIntAuto(const SQObject &o, SQInteger &out) {
    switch (sq_type(o)) {
    case OT_INTEGER: out = _integer(o); return true;
    case OT_FLOAT: out = (SQInteger)_float(o); return true;
    case OT_BOOL: out = _integer(o) ? 1 : 0; return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- globals
SQInteger base_dummy(HSQUIRRELVM) { return 0; }

SQInteger base_collectgarbage(HSQUIRRELVM v) {
    return Ret(v, SQObjectPtr(sq_collectgarbage(v)));
}

SQInteger base_resurrectunreachable(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_resurrectunreachable(v))) return SQ_ERROR;
    return 1;
}

SQInteger base_getroottable(HSQUIRRELVM v) { return Ret(v, v->_roottable); }
SQInteger base_getconsttable(HSQUIRRELVM v) { return Ret(v, v->_ss->_consts); }

SQInteger base_setroottable(HSQUIRRELVM v) {
    // The old table is copied out before the call replaces it, because the script gets the
    // previous root table back and the local reference keeps it alive until it is pushed.
    SQObjectPtr o = v->_roottable;
    if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
    return Ret(v, o);
}

SQInteger base_setconsttable(HSQUIRRELVM v) {
    SQObjectPtr o = v->_ss->_consts;
    if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
    return Ret(v, o);
}

SQInteger base_seterrorhandler(HSQUIRRELVM v) {
    sq_seterrorhandler(v);
    return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v) {
    sq_setdebughook(v);
    return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
    SQObjectPtr &o = Arg(v, 2);
    // Takes any value and goes by its truthiness, so null and 0 switch debug info off just as
    // false does.
    sq_enabledebuginfo(v, v->IsFalse(o) ? SQFalse : SQTrue);
    return 0;
}

// Pushes the table describing frame 'level' of 'target' (0 is its running
// function) onto v, or nothing when there is no such frame; returns 1 or 0.
SQInteger PushStackInfos(HSQUIRRELVM v, HSQUIRRELVM target, SQInteger level) {
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(target, level, &si))) return 0;
    sq_newtable(v);
    sq_pushstring(v, "func", -1);
    sq_pushstring(v, si.funcname ? si.funcname : "unknown", -1);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "src", -1);
    sq_pushstring(v, si.source ? si.source : "unknown", -1);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "line", -1);
    sq_pushinteger(v, si.line);
    sq_newslot(v, -3, SQFalse);
    // The key stays on the stack under the new locals table while that table is filled. Inside the
    // loop index -3 is the locals table; once the loop ends, the same index in the last sq_newslot
    // is the outer table.
    sq_pushstring(v, "locals", -1);
    sq_newtable(v);
    const SQChar *name;
    for (SQUnsignedInteger seq = 0; (name = sq_getlocal(target, (SQUnsignedInteger)level, seq)); seq++) {
        // the value was pushed on the target's stack; the table is built on v's
        SQObjectPtr val = target->Top();
        // The value has to leave the stack before the name goes on. When target and v are the same
        // VM it would otherwise lie between the locals table and the new pair, and index -3 would
        // hit it instead of the table.
        target->Pop();
        sq_pushstring(v, name, -1);
        v->Push(val);
        sq_newslot(v, -3, SQFalse);
    }
    sq_newslot(v, -3, SQFalse);
    return 1;
}

// Level 0 is getstackinfos itself, 1 the function calling it, and so on.
SQInteger base_getstackinfos(HSQUIRRELVM v) {
    SQInteger level;
    sq_getinteger(v, -1, &level);
    // The thread inspects itself here, so reading the locals and building the table share one
    // stack. A level with no frame gives the script null.
    return PushStackInfos(v, v, level);
}

SQInteger base_assert(HSQUIRRELVM v) {
    if (v->IsFalse(Arg(v, 2))) {
        // Only a string is used as the message; an extra argument of another type falls through to
        // the fixed text.
        if (sq_gettop(v) > 2 && sq_type(Arg(v, 3)) == OT_STRING) return sq_throwerror(v, _stringval(Arg(v, 3)));
        return sq_throwerror(v, "assertion failed");
    }
    return 0;
}

// Shared by the array and string slices. It only reads the bounds: the end defaults to the
// object's size, and negative values are passed on for the caller to count from the end. For a
// length of 10, slice(-3) yields -3 and 10, which the caller turns into 7 and 10; slice(2, -1)
// becomes 2 and 9.
SQInteger get_slice_params(HSQUIRRELVM v, SQInteger &sidx, SQInteger &eidx, SQObjectPtr &o) {
    SQInteger top = sq_gettop(v);
    sidx = 0;
    eidx = 0;
    o = Arg(v, 1);
    if (top > 1) {
        if (!ToIntAuto(Arg(v, 2), sidx)) return sq_throwerror(v, "wrong indexes");
    }
    if (top > 2) {
        if (!ToIntAuto(Arg(v, 3), eidx)) return sq_throwerror(v, "wrong indexes");
    } else {
        eidx = sq_getsize(v, 1);
    }
    return 1;
}

SQInteger base_print(HSQUIRRELVM v) {
    SQObjectPtr s;
    // The conversion can fail, for instance inside a script's own _tostring, and that error goes
    // on to the caller with nothing printed.
    if (!v->ToString(Arg(v, 2), s)) return SQ_ERROR;
    // The text goes through "%s" so that percent signs in a script's string are not read as format
    // directives. With no print function set the text is dropped without an error.
    if (v->_ss->_printfunc) v->_ss->_printfunc(v, "%s", _stringval(s));
    return 0;
}

SQInteger base_error(HSQUIRRELVM v) {
    SQObjectPtr s;
    if (!v->ToString(Arg(v, 2), s)) return SQ_ERROR;
    if (v->_ss->_errorfunc) v->_ss->_errorfunc(v, "%s", _stringval(s));
    return 0;
}

SQInteger base_compilestring(HSQUIRRELVM v) {
    SQInteger nargs = sq_gettop(v);
    const SQChar *src = nullptr, *name = "unnamedbuffer";
    SQInteger size;
    sq_getstringandsize(v, 2, &src, &size);
    // The optional third argument names the source in error messages and stack infos; without it
    // the default above stands.
    if (nargs > 2) sq_getstring(v, 3, &name);
    // SQFalse keeps the compiler error handler from being called. The script still sees the
    // failure as an ordinary error, while success leaves the compiled function on the stack as the
    // result.
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src, size, name, SQFalse))) return 1;
    return SQ_ERROR;
}

SQInteger base_newthread(HSQUIRRELVM v) {
    SQObjectPtr func = Arg(v, 2);
    // Twice the function's own stack need plus 2, but never under 64: a function needing 20 slots
    // would come to 42 and gets 64, one needing 50 gets 102.
    SQInteger stksize = (_closure(func)->proto()->_stacksize << 1) + 2;
    HSQUIRRELVM newv = sq_newthread(v, stksize < 64 ? 64 : stksize);
    // The function becomes the bottom value of the new thread's stack, where thread_call expects
    // it when it pushes the arguments above it. The thread object itself was left on v's stack by
    // sq_newthread and is what the script receives.
    newv->Push(func);
    return 1;
}

// The code from sq_suspendvm must go back to the VM unchanged, since that return value is what
// makes it suspend; nothing may be done after the call.
SQInteger base_suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

SQInteger base_array(HSQUIRRELVM v) {
    SQInteger size;
    if (!ToIntAuto(Arg(v, 2), size)) return sq_throwerror(v, "size must be a number");
    if (size < 0 || size > (1 << 28)) return sq_throwerror(v, "invalid array size");
    // Asked before anything is created, so a refused size costs no memory. The limit of 1 << 28
    // above also keeps this multiplication far from overflowing.
    if (!v->AllocationAllowed((SQUnsignedInteger)size * sizeof(SQObjectPtr))) return SQ_ERROR;
    SQArray *a = SQArray::Create(v->_ss, 0);
    // Owns the new array from here on, so that it is released if GrowArray is stopped half way.
    SQObjectPtr ao(a);
    SQObjectPtr fill;
    if (sq_gettop(v) > 2) fill = Arg(v, 3);
    if (!GrowArray(v, a, size, fill)) return SQ_ERROR;
    return Ret(v, ao);
}

SQInteger base_type(HSQUIRRELVM v) {
    return Ret(v, SQStr(v->_ss, GetTypeName(Arg(v, 2))));
}

SQInteger base_callee(HSQUIRRELVM v) {
    // The top entry of the call stack is this built-in, so the function that called it sits one
    // below: with three calls active, that is index 1.
    if (v->_ncalls > 1) return Ret(v, v->_callsstack[(size_t)v->_ncalls - 2]._closure);
    return sq_throwerror(v, "no closure in the calls stack");
}

// These rows go into the root table. Slot 1 is whatever `this` the script calls with, hence the
// leading '.' in the masks.
const RegFn base_funcs[] = {
    {"seterrorhandler", base_seterrorhandler, 2, nullptr},
    {"setdebughook", base_setdebughook, 2, nullptr},
    {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
    {"getstackinfos", base_getstackinfos, 2, ".n"},
    {"getroottable", base_getroottable, 1, nullptr},
    {"setroottable", base_setroottable, 2, nullptr},
    {"getconsttable", base_getconsttable, 1, nullptr},
    {"setconsttable", base_setconsttable, 2, nullptr},
    {"assert", base_assert, -2, nullptr},
    {"print", base_print, 2, nullptr},
    {"error", base_error, 2, nullptr},
    {"compilestring", base_compilestring, -2, ".ss"},
    {"newthread", base_newthread, 2, ".c"},
    {"suspend", base_suspend, -1, nullptr},
    {"array", base_array, -2, ".n"},
    {"type", base_type, 2, nullptr},
    {"callee", base_callee, 0, nullptr},
    {"dummy", base_dummy, 0, nullptr},
    {"collectgarbage", base_collectgarbage, 0, nullptr},
    {"resurrectunreachable", base_resurrectunreachable, 0, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- shared helpers
SQInteger default_delegate_len(HSQUIRRELVM v) {
    v->Push(SQObjectPtr(sq_getsize(v, 1)));
    return 1;
}

// Floats beyond the integer range clamp to its ends and NaN reads as 0;
// converting them directly is undefined.
SQInteger clampedInteger(double f) {
    // NaN is the only value that differs from itself.
    if (!(f == f)) return 0;
    // The constant is 2 to the power 63, one more than INT64_MAX. The largest integer has no exact
    // double, so the test has to be >= here: a value equal to the constant is already out of
    // range.
    if (f >= 9.2233720368547758e18) return INT64_MAX;
    if (f <= -9.2233720368547758e18) return INT64_MIN;
    return (SQInteger)f;
}

SQInteger default_delegate_tofloat(HSQUIRRELVM v) {
    SQObjectPtr &o = Arg(v, 1);
    switch (sq_type(o)) {
    case OT_STRING: {
        const char *s = _stringval(o);
        char *end;
        // text without a fraction or an exponent is a base-10 integer ("0x10" reads as 0)
        if (!strpbrk(s, ".eE")) {
            // strtoll sets errno on overflow but does not clear it on success, so a leftover
            // ERANGE would send a good number down the float path. For "99999999999999999999" the
            // overflow is real, and strtod below reads it as about 1e20.
            errno = 0;
            long long r = strtoll(s, &end, 10);
            if (end == s) return sq_throwerror(v, "cannot convert the string");
            // digits past the integer range keep their magnitude as a float
            if (errno != ERANGE) return Ret(v, SQObjectPtr((SQFloat)r));
        }
        double d = strtod(s, &end);
        if (end == s) return sq_throwerror(v, "cannot convert the string");
        return Ret(v, SQObjectPtr((SQFloat)d));
    }
    case OT_INTEGER: return Ret(v, SQObjectPtr((SQFloat)_integer(o)));
    case OT_FLOAT: return Ret(v, o);
    case OT_BOOL: return Ret(v, SQObjectPtr((SQFloat)(_integer(o) ? 1.0f : 0.0f)));
    default: v->PushNull(); return 1;
    }
}

SQInteger default_delegate_tointeger(HSQUIRRELVM v) {
    SQObjectPtr &o = Arg(v, 1);
    switch (sq_type(o)) {
    case OT_STRING: {
        SQInteger base = 10;
        if (sq_gettop(v) > 1) sq_getinteger(v, 2, &base);
        // Checked before the parse because strtoll gives base 0 a meaning of its own, guessing the
        // base from the prefix, and does not accept values outside 2 to 36.
        if (base < 2 || base > 36) return sq_throwerror(v, "invalid base");
        const char *s = _stringval(o);
        char *end;
        long long r = strtoll(s, &end, (int)base);
        // Only text with no leading number at all is an error; trailing characters are ignored, so
        // "12abc" gives 12.
        if (end == s) return sq_throwerror(v, "cannot convert the string");
        // The integer parse stopped at a fraction or exponent, so the whole text is read again as
        // a float and then truncated: "1.9" gives 1 and "2e3" gives 2000. In other bases these
        // characters are digits or plain trailing text, so the first result stands.
        if (base == 10 && (*end == '.' || *end == 'e' || *end == 'E')) {
            double d = strtod(s, &end);
            return Ret(v, SQObjectPtr(clampedInteger(d)));
        }
        return Ret(v, SQObjectPtr((SQInteger)r));
    }
    case OT_INTEGER: return Ret(v, o);
    case OT_FLOAT: {
        return Ret(v, SQObjectPtr(clampedInteger(_float(o))));
    }
    case OT_BOOL: return Ret(v, SQObjectPtr((SQInteger)(_integer(o) ? 1 : 0)));
    default: v->PushNull(); return 1;
    }
}

SQInteger default_delegate_tostring(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_tostring(v, 1))) return SQ_ERROR;
    return 1;
}

SQInteger obj_delegate_weakref(HSQUIRRELVM v) {
    sq_weakref(v, 1);
    return 1;
}

// Registered with exactly one parameter, so the object to clear is also the top of the stack.
// Nothing is returned on success.
SQInteger obj_clear(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_clear(v, -1)) ? 0 : SQ_ERROR; }

SQInteger number_delegate_tochar(HSQUIRRELVM v) {
    SQObjectPtr &o = Arg(v, 1);
    SQInteger n = 0;
    ToIntAuto(o, n);
    // Keeps only the low byte, so 65 and 321 both give "A". The length of 1 is passed on the next
    // line so that a zero byte still makes a one-character string.
    char c = (char)n;
    v->Push(SQStr(v->_ss, &c, 1));
    return 1;
}

// ---------------------------------------------------------------- table
SQInteger table_rawdelete(HSQUIRRELVM v) {
    // SQTrue asks for the removed value to be left on the stack, which makes it the result of the
    // call.
    if (SQ_FAILED(sq_rawdeleteslot(v, 1, SQTrue))) return SQ_ERROR;
    return 1;
}

SQInteger container_rawexists(HSQUIRRELVM v) {
    // The key is on top and the container right below it. The fetched value may stay on the stack,
    // because only the bool pushed above it is returned.
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
        sq_pushbool(v, SQTrue);
        return 1;
    }
    // A missing key is an answer here and not a failure, so the error left by the lookup is
    // cleared before returning false.
    sq_reseterror(v);
    sq_pushbool(v, SQFalse);
    return 1;
}

// The parameter count of 3 fixes the layout: container at -3, key at -2, value on top. The raw
// access bypasses metamethods, which is the point of offering it beside normal indexing.
SQInteger container_rawset(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawset(v, -3)) ? 0 : SQ_ERROR; }
SQInteger container_rawget(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawget(v, -2)) ? 1 : SQ_ERROR; }

SQInteger table_setdelegate(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_setdelegate(v, -2))) return SQ_ERROR;
    // Setting the delegate takes it off the stack, which leaves the table on top; pushing the
    // table again returns it, so that calls can be chained.
    sq_push(v, -1);
    return 1;
}

SQInteger table_getdelegate(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getdelegate(v, -1)) ? 1 : SQ_ERROR; }

SQInteger table_keys(HSQUIRRELVM v) {
    SQTable *t = _table(Arg(v, 1));
    // The cost is known up front, so the watch is asked once, before the result array is created.
    if (!WatchValues(v, t->CountUsed())) return SQ_ERROR;
    SQArray *a = SQArray::Create(v->_ss, 0);
    SQObjectPtr ao(a);
    SQObjectPtr k, val;
    // Next takes the position to go on from and returns the following one, negative once the table
    // is exhausted. table_values walks the same way, so the two arrays line up index by index as
    // long as the table is not changed between the calls.
    SQInteger pos = 0;
    while ((pos = t->Next(pos, k, val)) >= 0) a->_values.push_back(k);
    return Ret(v, ao);
}

SQInteger table_values(HSQUIRRELVM v) {
    SQTable *t = _table(Arg(v, 1));
    if (!WatchValues(v, t->CountUsed())) return SQ_ERROR;
    SQArray *a = SQArray::Create(v->_ss, 0);
    SQObjectPtr ao(a);
    SQObjectPtr k, val;
    SQInteger pos = 0;
    while ((pos = t->Next(pos, k, val)) >= 0) a->_values.push_back(val);
    return Ret(v, ao);
}

const RegFn table_funcs[] = {
    {"len", default_delegate_len, 1, "t"},
    {"rawget", container_rawget, 2, "t"},
    {"rawset", container_rawset, 3, "t"},
    {"rawdelete", table_rawdelete, 2, "t"},
    {"rawin", container_rawexists, 2, "t"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"clear", obj_clear, 1, "."},
    {"setdelegate", table_setdelegate, 2, ".t|o"},
    {"getdelegate", table_getdelegate, 1, "."},
    {"keys", table_keys, 1, "t"},
    {"values", table_values, 1, "t"},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- array
SQArray *Arr(HSQUIRRELVM v) { return _array(Arg(v, 1)); }

SQInteger array_append(HSQUIRRELVM v) {
    Arr(v)->_values.push_back(Arg(v, 2));
    return 0;
}

SQInteger array_extend(HSQUIRRELVM v) {
    SQObjectPtr other = Arg(v, 2);
    // The combined length is what gets checked, before the reserve below asks for the memory.
    SQUnsignedInteger grown = (SQUnsignedInteger)(Arr(v)->Size() + _array(other)->Size());
    if (!v->AllocationAllowed(grown * sizeof(SQObjectPtr))) return SQ_ERROR;
    // The source may be this very array: its values are read by index, up to
    // the length it had.
    SQArray *self = Arr(v);
    SQArray *from = _array(other);
    // Both lengths are fixed before the loop. For an array extended with itself, [1, 2] has a
    // count of 2 and ends as [1, 2, 1, 2]; testing the live size instead would never finish.
    const size_t old = self->_values.size(), count = from->_values.size();
    self->_values.reserve(old + count);
    for (size_t i = 0; i < count; i++) {
        if ((i + 1) % kValuesPerCheck == 0 && !WatchValues(v, kValuesPerCheck)) {
            // A stopped run drops the values added so far, so the script sees either the whole
            // extension or none of it.
            self->_values.resize(old);
            return SQ_ERROR;
        }
        self->_values.push_back(from->_values[i]);
    }
    return 0;
}

SQInteger array_reverse(HSQUIRRELVM v) {
    if (!WatchValues(v, Arr(v)->Size())) return SQ_ERROR;
    return SQ_SUCCEEDED(sq_arrayreverse(v, -1)) ? 0 : SQ_ERROR;
}

// SQTrue leaves the removed value on the stack as the result. An empty array makes sq_arraypop
// fail, which reaches the script as an error.
SQInteger array_pop(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR; }

SQInteger array_top(HSQUIRRELVM v) {
    SQArray *a = Arr(v);
    if (a->Size() > 0) return Ret(v, SQObjectPtr(a->_values.back()));
    return sq_throwerror(v, "top() on a empty array");
}

SQInteger array_insert(HSQUIRRELVM v) {
    SQInteger idx;
    if (!ToIntAuto(Arg(v, 2), idx)) return sq_throwerror(v, "wrong index");
    SQArray *a = Arr(v);
    // An index equal to the size is allowed and appends.
    if (idx < 0 || idx > a->Size()) return sq_throwerror(v, "index out of range");
    // The work is the number of elements that have to shift: inserting at 2 in an array of 5 moves
    // 3.
    if (!WatchValues(v, a->Size() - idx)) return SQ_ERROR;
    SQObjectPtr val = Arg(v, 3);
    a->_values.insert(a->_values.begin() + idx, val);
    return 0;
}

SQInteger array_remove(HSQUIRRELVM v) {
    SQInteger idx;
    if (!ToIntAuto(Arg(v, 2), idx)) return sq_throwerror(v, "wrong type");
    SQArray *a = Arr(v);
    if (idx < 0 || idx >= a->Size()) return sq_throwerror(v, "idx out of range");
    if (!WatchValues(v, a->Size() - idx)) return SQ_ERROR;
    // Takes its own reference before the erase, which drops the array's.
    SQObjectPtr val = a->_values[(size_t)idx];
    a->_values.erase(a->_values.begin() + idx);
    return Ret(v, val);
}

SQInteger array_resize(HSQUIRRELVM v) {
    SQInteger size;
    if (!ToIntAuto(Arg(v, 2), size)) return sq_throwerror(v, "size must be a number");
    if (size < 0 || size > (1 << 28)) return sq_throwerror(v, "resizing to negative length");
    // Memory is asked for only when growing, so an array can still be shrunk after the limit on
    // allocations has been reached.
    if (size > Arr(v)->Size() && !v->AllocationAllowed((SQUnsignedInteger)size * sizeof(SQObjectPtr))) return SQ_ERROR;
    SQObjectPtr fill;
    if (sq_gettop(v) > 2) fill = Arg(v, 3);
    if (size > Arr(v)->Size()) return GrowArray(v, Arr(v), size, fill) ? 0 : SQ_ERROR;
    // Shrinking has a cost too: each dropped value is released, and that count is reported before
    // the cut.
    if (!WatchValues(v, Arr(v)->Size() - size)) return SQ_ERROR;
    Arr(v)->_values.resize((size_t)size, fill);
    return 0;
}

// Calls `closure` with `args`, the first of which becomes its `this`. The arguments are raw
// SQObjects that hold no reference, so the caller must keep them alive in SQObjectPtrs. They are
// popped after a failed call as well, which leaves the stack as it was found.
bool ArrayMapCall(HSQUIRRELVM v, SQObjectPtr &closure, SQInteger nargs, const SQObject *args, SQObjectPtr &res) {
    for (SQInteger i = 0; i < nargs; i++) v->Push(args[i]);
    bool ok = v->Call(closure, nargs, v->_top - nargs, res, SQFalse);
    v->Pop(nargs);
    return ok;
}

SQInteger array_map(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1), closure = Arg(v, 2);
    SQInteger size = _array(self)->Size();
    SQArray *ret = SQArray::Create(v->_ss, size);
    SQObjectPtr reto(ret);
    // The callback may shrink the array, so the live size is tested beside the starting one.
    // Elements appended during the run are not visited, and the result keeps the starting length.
    for (SQInteger n = 0; n < size && n < _array(self)->Size(); n++) {
        SQObject args[2] = {v->_roottable, _array(self)->_values[(size_t)n]};
        // The entries of args own nothing. These copies keep the element alive even if the
        // callback overwrites or removes it in the array.
        SQObjectPtr a0 = args[0], a1 = args[1];
        SQObject a[2] = {a0, a1};
        SQObjectPtr res;
        if (!v->WatchWork(1) || !ArrayMapCall(v, closure, 2, a, res)) return SQ_ERROR;
        if (n < ret->Size()) ret->_values[(size_t)n] = res;
    }
    return Ret(v, reto);
}

// Like map, but writes each result back over its element. The size is read anew on each pass, so
// appended elements are visited too. A failing callback leaves the earlier results in place:
// doubling [1, 2, 3] with an error on the last gives [2, 4, 3].
SQInteger array_apply(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1), closure = Arg(v, 2);
    for (SQInteger n = 0; n < _array(self)->Size(); n++) {
        SQObjectPtr a0 = v->_roottable, a1 = _array(self)->_values[(size_t)n];
        SQObject a[2] = {a0, a1};
        SQObjectPtr res;
        if (!v->WatchWork(1) || !ArrayMapCall(v, closure, 2, a, res)) return SQ_ERROR;
        // The callback may have shortened the array, in which case its slot is gone and the result
        // is dropped.
        if (n < _array(self)->Size()) _array(self)->_values[(size_t)n] = res;
    }
    return 0;
}

SQInteger array_reduce(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1), closure = Arg(v, 2);
    SQArray *a = _array(self);
    SQInteger size = a->Size();
    // An empty array has no starting value, so the script gets null and the callback is not
    // called. A single element is returned as it is, also without a call.
    if (size == 0) return 0;
    SQObjectPtr acc = a->_values[0];
    for (SQInteger n = 1; n < a->Size(); n++) {
        SQObjectPtr a0 = v->_roottable, a2 = a->_values[(size_t)n];
        // The callback gets the running value and then the next element. Summing [1, 2, 3] starts
        // with 1, calls with (1, 2) for 3 and then with (3, 3) for 6.
        SQObject args[3] = {a0, acc, a2};
        SQObjectPtr res;
        if (!v->WatchWork(1) || !ArrayMapCall(v, closure, 3, args, res)) return SQ_ERROR;
        acc = res;
    }
    return Ret(v, acc);
}

SQInteger array_filter(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1), closure = Arg(v, 2);
    SQArray *a = _array(self);
    SQArray *ret = SQArray::Create(v->_ss, 0);
    SQObjectPtr reto(ret);
    for (SQInteger n = 0; n < a->Size(); n++) {
        // Unlike map, filter passes the index ahead of the value.
        SQObjectPtr a0 = v->_roottable, a1(n), a2 = a->_values[(size_t)n];
        SQObject args[3] = {a0, a1, a2};
        SQObjectPtr res;
        if (!v->WatchWork(1) || !ArrayMapCall(v, closure, 3, args, res)) return SQ_ERROR;
        // Keeps the value that was handed to the callback, even if the callback has since changed
        // that slot.
        if (!v->IsFalse(res)) ret->_values.push_back(a2);
    }
    return Ret(v, reto);
}

SQInteger array_find(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1), val = Arg(v, 2);
    SQArray *a = _array(self);
    if (!WatchValues(v, a->Size())) return SQ_ERROR;
    for (SQInteger n = 0; n < a->Size(); n++) {
        bool eq;
        v->IsEqual(a->_values[(size_t)n], val, eq);
        // Returns the index of the first match. Without one the function returns 0 values, so the
        // script sees null, which it must tell apart from index 0.
        if (eq) return Ret(v, SQObjectPtr(n));
    }
    return 0;
}

// Comparison used by sort; fails (script error) rather than misbehaving on bad comparators.
struct SortCtx {
    HSQUIRRELVM v;
    SQObjectPtr func;
    // False selects the VM's own ordering through ObjCmp, and `func` is then left null.
    bool hasfunc;
    bool failed = false;
};

// Sets `less` when a must come before b, that is when the comparison is negative. It returns false
// if the comparison itself failed; `less` is then not set and the sort has to stop.
bool SortLess(SortCtx &c, const SQObjectPtr &a, const SQObjectPtr &b, bool &less) {
    SQInteger r;
    if (!c.hasfunc) {
        if (!c.v->ObjCmp(a, b, r)) return false;
    } else {
        SQObjectPtr a0 = c.v->_roottable;
        SQObject args[3] = {a0, a, b};
        SQObjectPtr res;
        if (!ArrayMapCall(c.v, c.func, 3, args, res)) {
            // the comparator's own error text survives; anything else it throws does not
            if (sq_type(c.v->_lasterror) != OT_STRING) c.v->Raise_Error("compare func failed");
            return false;
        }
        if (sq_type(res) != OT_INTEGER) {
            // A float is reduced to its sign and not cast: -0.5 would truncate to 0 and make two
            // different elements count as equal.
            if (sq_type(res) == OT_FLOAT) r = _float(res) < 0 ? -1 : (_float(res) > 0 ? 1 : 0);
            else {
                c.v->Raise_Error("numeric value expected as return value of the compare function");
                return false;
            }
        } else {
            r = _integer(res);
        }
    }
    less = r < 0;
    return true;
}

// Stable merge sort: only ever compares, so inconsistent comparators cannot break it.
// It tells the watch of its work as it goes, so a long sort is stopped at
// the budget like a loop; `less(a, b, result)` is false when it failed.
// kept out of line: inlined, GCC 12 reports a false free-nonheap-object on the swapped buffers
template <class T, class Less>
[[gnu::noinline]] bool MergeSort(HSQUIRRELVM v, std::vector<T> &vals, Less less) {
    size_t n = vals.size();
    std::vector<T> tmp(n);
    SQInteger moved = 0;
    for (size_t width = 1; width < n; width *= 2) {
        // Merges neighbouring runs of `width` elements. The min calls cut off the last pair: with
        // 5 elements and width 2, the second pair has lo 4 and both mid and hi 5, so its right run
        // is empty and the element is just copied.
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                bool isless;
                // Asks whether the right element is less than the left one, so a tie takes the
                // left and equal elements keep their order. Sorting [3, 1, 2] gives [1, 3, 2]
                // after width 1 and [1, 2, 3] after width 2.
                if (!less(vals[j], vals[i], isless)) return false;
                if (isless) tmp[k++] = vals[j++];
                else tmp[k++] = vals[i++];
            }
            while (i < mid) tmp[k++] = vals[i++];
            while (j < hi) tmp[k++] = vals[j++];
            moved += (SQInteger)(hi - lo);
            if (moved >= kValuesPerCheck) {
                if (!WatchValues(v, moved)) return false;
                moved = 0;
            }
        }
        // Each pass fills tmp completely, single leftover runs included, so after the swap vals
        // holds the whole sequence and tmp can be overwritten by the next pass.
        vals.swap(tmp);
    }
    return true;
}

SQInteger array_sort(HSQUIRRELVM v) {
    SQObjectPtr self = Arg(v, 1);
    SQArray *a = _array(self);
    SortCtx c{v, SQObjectPtr(), false};
    // An explicit null counts as no comparator, as the "c|o" in the type mask allows.
    if (sq_gettop(v) > 1 && sq_type(Arg(v, 2)) != OT_NULL) {
        c.func = Arg(v, 2);
        c.hasfunc = true;
    }
    if (!c.hasfunc) {
        // Without a comparator, arrays of a single numeric type are sorted as plain numbers. An
        // empty array leaves both flags true and passes through the integer path with nothing to
        // do; a mix of integers and floats goes to the general path at the end.
        bool allint = true, allfloat = true;
        for (auto &e : a->_values) {
            if (sq_type(e) != OT_INTEGER) allint = false;
            if (sq_type(e) != OT_FLOAT) allfloat = false;
        }
        if (allint) {
            std::vector<SQInteger> keys;
            keys.reserve(a->_values.size());
            for (auto &e : a->_values) keys.push_back(_integer(e));
            const auto ascending = [](SQInteger x, SQInteger y, bool &less) {
                less = x < y;
                return true;
            };
            // The keys are a copy, so a sort stopped by the watch leaves the array in its old
            // order.
            if (!MergeSort(v, keys, ascending)) return SQ_ERROR;
            // Only the payload is written, since each slot is already known to hold an integer and
            // its type tag stays right.
            for (size_t i = 0; i < keys.size(); i++) _integer(a->_values[i]) = keys[i];
            return 0;
        }
        if (allfloat) {
            std::vector<SQFloat> keys;
            for (auto &e : a->_values) keys.push_back(_float(e));
            // NaN-safe ordering
            const auto nanLast = [](SQFloat x, SQFloat y, bool &less) {
                // NaN is not less than anything, and any other number is less than NaN, so [NaN,
                // 2, 1] becomes [1, 2, NaN]. With a plain x < y a NaN would look equal to all its
                // neighbours and keep numbers on its two sides from being ordered.
                bool xn = x != x, yn = y != y;
                less = (xn || yn) ? (!xn && yn) : x < y;
                return true;
            };
            if (!MergeSort(v, keys, nanLast)) return SQ_ERROR;
            for (size_t i = 0; i < keys.size(); i++) a->_values[i] = SQObjectPtr(keys[i]);
            return 0;
        }
    }
    // The comparator is script code and may change the array while it is being sorted. Working on
    // a copy keeps the merge independent of that; on success the sorted copy replaces whatever the
    // array holds by then, and on failure it is thrown away.
    std::vector<SQObjectPtr> vals(a->_values.begin(), a->_values.end());
    // A comparator with no loop of its own still counts once a call.
    const auto scriptLess = [&c](const SQObjectPtr &x, const SQObjectPtr &y, bool &less) {
        // The watch comes first, so a stopped run does not call the comparator again. Its false
        // ends the merge in the same way as a failed comparison.
        return (!c.hasfunc || c.v->WatchWork(1)) && SortLess(c, x, y, less);
    };
    if (!MergeSort(v, vals, scriptLess)) return SQ_ERROR;
    a->_values.assign(std::make_move_iterator(vals.begin()), std::make_move_iterator(vals.end()));
    return 0;
}

SQInteger array_slice(HSQUIRRELVM v) {
    SQInteger sidx, eidx;
    SQObjectPtr o;
    if (get_slice_params(v, sidx, eidx, o) == -1) return -1;
    SQInteger alen = _array(o)->Size();
    if (sidx < 0) sidx = alen + sidx;
    if (eidx < 0) eidx = alen + eidx;
    if (eidx < sidx) return sq_throwerror(v, "wrong indexes");
    // With start <= end already established, these two tests bound both indexes. Equal indexes
    // pass and give an empty array.
    if (eidx > alen || sidx < 0) return sq_throwerror(v, "slice out of range");
    if (!WatchValues(v, eidx - sidx)) return SQ_ERROR;
    SQArray *arr = SQArray::Create(v->_ss, 0);
    SQObjectPtr ao(arr);
    arr->_values.assign(_array(o)->_values.begin() + sidx, _array(o)->_values.begin() + eidx);
    return Ret(v, ao);
}

const RegFn array_funcs[] = {
    {"len", default_delegate_len, 1, "a"},
    {"append", array_append, 2, "a"},
    {"extend", array_extend, 2, "aa"},
    {"push", array_append, 2, "a"},
    {"pop", array_pop, 1, "a"},
    {"top", array_top, 1, "a"},
    {"insert", array_insert, 3, "an"},
    {"remove", array_remove, 2, "an"},
    {"resize", array_resize, -2, "an"},
    {"reverse", array_reverse, 1, "a"},
    {"sort", array_sort, -1, "ac|o"},
    {"slice", array_slice, -1, "ann"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"clear", obj_clear, 1, "."},
    {"map", array_map, 2, "ac"},
    {"apply", array_apply, 2, "ac"},
    {"reduce", array_reduce, 2, "ac"},
    {"filter", array_filter, 2, "ac"},
    {"find", array_find, 2, "a."},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- string
SQInteger string_slice(HSQUIRRELVM v) {
    SQInteger sidx, eidx;
    SQObjectPtr o;
    if (SQ_FAILED(get_slice_params(v, sidx, eidx, o))) return -1;
    SQInteger slen = _string(o)->_len;
    if (sidx < 0) sidx = slen + sidx;
    if (eidx < 0) eidx = slen + eidx;
    if (eidx < sidx) return sq_throwerror(v, "wrong indexes");
    if (eidx > slen || sidx < 0) return sq_throwerror(v, "slice out of range");
    if (!WatchBytes(v, eidx - sidx)) return SQ_ERROR;
    // The length is passed explicitly because the piece usually ends in the middle of the string,
    // with no terminator there.
    v->Push(SQStr(v->_ss, &_stringval(o)[sidx], eidx - sidx));
    return 1;
}

SQInteger string_find(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v), start_idx = 0;
    SQString *s = _string(Arg(v, 1));
    SQString *sub = _string(Arg(v, 2));
    if (top > 2) sq_getinteger(v, 3, &start_idx);
    // a start outside the string finds nothing, not even the empty string at its end
    if (start_idx < 0 || start_idx >= s->_len) {
        // The one exception is an empty needle in an empty string, which is found at 0.
        if (!(start_idx == 0 && sub->_len == 0)) return 0;
    }
    if (sub->_len == 0) return Ret(v, SQObjectPtr(start_idx));
    if (!WatchBytes(v, s->_len - start_idx)) return SQ_ERROR;
    // memmem's search is linear in the text: a plain scan costs the text's
    // length times the needle's, minutes for a script's long strings.
    const char *hay = s->_val + start_idx;
    const void *found = memmem(hay, (size_t)(s->_len - start_idx), sub->_val, (size_t)sub->_len);
    if (found == nullptr) return 0;
    // Measured from the start of the whole string and not from where the search began:
    // "banana".find("an", 2) searches "nana", matches at offset 1 there and returns 3.
    return Ret(v, SQObjectPtr((SQInteger)(static_cast<const char *>(found) - s->_val)));
}

// tolower/toupper([start [, end]]): only the characters in [start, end) change.
SQInteger ChangeCase(HSQUIRRELVM v, int (*conv)(int)) {
    SQString *s = _string(Arg(v, 1));
    SQInteger len = s->_len, sidx = 0, eidx = len;
    if (sq_gettop(v) > 1) sq_getinteger(v, 2, &sidx);
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &eidx);
    if (sidx > eidx) return sq_throwerror(v, "wrong indexes");
    // Negative positions are refused here, unlike in slice, where they count from the end.
    if (sidx < 0 || eidx > len) return sq_throwerror(v, "slice out of range");
    // The whole length is counted even for a narrow range, because the full string is copied
    // first.
    if (!WatchBytes(v, len)) return SQ_ERROR;
    std::string r(s->_val, (size_t)len);
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values, which bytes above 127 become where char is signed.
    for (SQInteger i = sidx; i < eidx; i++) r[(size_t)i] = (char)conv((unsigned char)r[(size_t)i]);
    v->Push(SQStr(v->_ss, r.data(), (SQInteger)r.size()));
    return 1;
}

SQInteger string_tolower(HSQUIRRELVM v) { return ChangeCase(v, tolower); }
SQInteger string_toupper(HSQUIRRELVM v) { return ChangeCase(v, toupper); }

const RegFn string_funcs[] = {
    {"len", default_delegate_len, 1, "s"},
    {"tointeger", default_delegate_tointeger, -1, "sn"},
    {"tofloat", default_delegate_tofloat, 1, "s"},
    {"tostring", default_delegate_tostring, 1, "."},
    {"slice", string_slice, -1, "s n  n"},
    {"find", string_find, -2, "s s n"},
    {"tolower", string_tolower, -1, "snn"},
    {"toupper", string_toupper, -1, "snn"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// The tointeger row takes exactly one parameter, so a base can be given for strings but not for
// numbers and bools.
const RegFn number_funcs[] = {
    {"tointeger", default_delegate_tointeger, 1, "n|b"},
    {"tofloat", default_delegate_tofloat, 1, "n|b"},
    {"tostring", default_delegate_tostring, 1, "."},
    {"tochar", number_delegate_tochar, 1, "n|b"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- closure
SQInteger closure_pcall(HSQUIRRELVM v) {
    // The stack already has the layout sq_call wants: the closure at the bottom, then its
    // arguments beginning with `this`. f.pcall(env, 1, 2) has 4 values, so 3 are parameters. The
    // final SQFalse keeps the error handler from being called; the error itself still reaches the
    // script.
    return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQFalse)) ? 1 : SQ_ERROR;
}

SQInteger closure_call(HSQUIRRELVM v) {
    return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQTrue)) ? 1 : SQ_ERROR;
}

// Calls with the arguments taken from an array whose first element is `this`, so f.acall([env, 1,
// 2]) matches f.call(env, 1, 2). `raiseerror` is the only difference between acall and pacall.
SQInteger _closure_acall(HSQUIRRELVM v, SQBool raiseerror) {
    SQArray *aparams = _array(Arg(v, 2));
    SQInteger nparams = aparams->Size();
    if (nparams < 1) return sq_throwerror(v, "the argument array must contain 'this'");
    // sq_call looks for the function right below its arguments, and the array occupies that place,
    // so the closure is pushed a second time.
    v->Push(Arg(v, 1));
    std::vector<SQObjectPtr> copy(aparams->_values.begin(), aparams->_values.end());
    for (auto &p : copy) v->Push(p);
    return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raiseerror)) ? 1 : SQ_ERROR;
}

SQInteger closure_acall(HSQUIRRELVM v) { return _closure_acall(v, SQTrue); }
SQInteger closure_pacall(HSQUIRRELVM v) { return _closure_acall(v, SQFalse); }

SQInteger closure_bindenv(HSQUIRRELVM v) {
    // Leaves a new closure bound to the given environment on the stack as the result.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}

SQInteger closure_getroot(HSQUIRRELVM v) {
    if (SQ_FAILED(sq_getclosureroot(v, -1))) return SQ_ERROR;
    return 1;
}

SQInteger closure_setroot(HSQUIRRELVM v) {
    // Takes the new root table off the stack, which leaves the closure on top to be returned.
    if (SQ_FAILED(sq_setclosureroot(v, -2))) return SQ_ERROR;
    return 1;
}

SQInteger closure_getinfos(HSQUIRRELVM v) {
    SQObjectPtr o = Arg(v, 1);
    SQTable *res = SQTable::Create(v->_ss, 4);
    SQObjectPtr reso(res);
    SQSharedState *ss = v->_ss;
    // Script and native functions are described with different keys. The "native" slot is present
    // in both tables, so a script can read it first to know which others to expect.
    if (sq_type(o) == OT_CLOSURE) {
        SQFunctionProto *f = _closure(o)->proto();
        SQInteger nparams = f->_nparameters + (f->_varparams ? 1 : 0);
        SQArray *params = SQArray::Create(ss, 0);
        SQObjectPtr po(params);
        for (auto &p : f->_parameters) params->_values.push_back(p);
        // Variable arguments show up as a last parameter named "..." in addition to the "varargs"
        // flag.
        if (f->_varparams) params->_values.push_back(SQStr(ss, "..."));
        SQArray *defparams = SQArray::Create(ss, 0);
        SQObjectPtr dpo(defparams);
        // The values go into a new array, so a script that edits the result does not alter the
        // closure's defaults.
        for (auto &d : _closure(o)->_defaultparams) defparams->_values.push_back(d);
        res->NewSlot(SQStr(ss, "native"), SQObjectPtr(false));
        res->NewSlot(SQStr(ss, "name"), f->_name);
        res->NewSlot(SQStr(ss, "src"), f->_sourcename);
        res->NewSlot(SQStr(ss, "parameters"), po);
        res->NewSlot(SQStr(ss, "varargs"), SQObjectPtr(f->_varparams));
        res->NewSlot(SQStr(ss, "defparams"), dpo);
        (void)nparams;
    } else {
        SQNativeClosure *nc = _nativeclosure(o);
        res->NewSlot(SQStr(ss, "native"), SQObjectPtr(true));
        res->NewSlot(SQStr(ss, "name"), nc->_name);
        res->NewSlot(SQStr(ss, "paramscheck"), SQObjectPtr(nc->_nparamscheck));
        SQArray *tc = SQArray::Create(ss, 0);
        SQObjectPtr tco(tc);
        for (auto t : nc->_typecheck) tc->_values.push_back(SQObjectPtr(t));
        res->NewSlot(SQStr(ss, "typecheck"), tco);
    }
    return Ret(v, reso);
}

const RegFn closure_funcs[] = {
    {"call", closure_call, -1, "c"},
    {"pcall", closure_pcall, -1, "c"},
    {"acall", closure_acall, 2, "ca"},
    {"pacall", closure_pacall, 2, "ca"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"bindenv", closure_bindenv, 2, "c x|y|t|a"},
    {"getinfos", closure_getinfos, 1, "c"},
    {"getroot", closure_getroot, 1, "c"},
    {"setroot", closure_setroot, 2, "ct"},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- generator
SQInteger generator_getstatus(HSQUIRRELVM v) {
    SQGenerator *g = _generator(Arg(v, 1));
    const char *s = g->_state == SQGenerator::eSuspended ? "suspended"
                  : g->_state == SQGenerator::eRunning ? "running" : "dead";
    v->Push(SQStr(v->_ss, s));
    return 1;
}

const RegFn generator_funcs[] = {
    {"getstatus", generator_getstatus, 1, "g"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- thread
// A thread's run started from within another's.
struct ThreadRun {
    SQSharedState *ss;
    explicit ThreadRun(HSQUIRRELVM v) : ss(v->_ss) { ss->_threadruns++; }
    ~ThreadRun() { ss->_threadruns--; }
    // A copy would lower the count a second time without having raised it.
    ThreadRun(const ThreadRun &) = delete;
    ThreadRun &operator=(const ThreadRun &) = delete;
};

SQInteger thread_call(HSQUIRRELVM v) {
    SQObjectPtr o = Arg(v, 1);
    HSQUIRRELVM t = _thread(o);
    if (t->GetVMState() != SQ_VMSTATE_IDLE) return sq_throwerror(v, "wrong thread state");
    // The thread object in v's slot 1 is counted too, and it stands for the root table pushed as
    // `this` on t. For t.call(1, 2) the count is 3: root table, 1 and 2.
    SQInteger nparams = sq_gettop(v);
    t->Push(t->_roottable);
    for (SQInteger i = 2; i < nparams + 1; i++) sq_move(t, v, i);
    ThreadRun run(v);
    if (SQ_SUCCEEDED(sq_call(t, nparams, SQTrue, SQTrue))) {
        // The result is copied to the caller's stack before it is popped from the thread, whose
        // own function stays below it.
        sq_move(v, t, -1);
        sq_pop(t, 1);
        return 1;
    }
    // Each thread has its own error state, so the error is carried over to the caller. The handled
    // flag goes with it, so that an error already reported inside the thread is not reported
    // again.
    v->_lasterror = t->_lasterror;
    v->_errorhandled = t->_errorhandled;
    return SQ_ERROR;
}

// Resumes a suspended thread. With `throwerror` false the optional argument becomes the value of
// the suspend call inside the thread; with it true the argument is thrown at that point. Other
// states are refused before t is touched.
SQInteger thread_wakeup_impl(HSQUIRRELVM v, bool throwerror) {
    SQObjectPtr o = Arg(v, 1);
    HSQUIRRELVM t = _thread(o);
    SQInteger state = sq_getvmstate(t);
    if (state != SQ_VMSTATE_SUSPENDED) {
        switch (state) {
        case SQ_VMSTATE_IDLE: return sq_throwerror(v, "cannot wakeup a idle thread");
        default: return sq_throwerror(v, "cannot wakeup a running thread");
        }
    }
    SQInteger wakeupret = sq_gettop(v) > 1 ? 1 : 0;
    if (throwerror) {
        if (!wakeupret) return sq_throwerror(v, "wakeupthrow needs an object to throw");
        t->_lasterror = Arg(v, 2);
        t->_errorhandled = false;
        // The object travels as the thread's last error and not as a return value, so no value is
        // announced to sq_wakeupvm.
        wakeupret = 0;
        SQBool propagate = SQTrue;
        if (sq_gettop(v) > 2) sq_getbool(v, 3, &propagate);
        // Marking the error as handled in advance keeps the error handler from being called for
        // it.
        if (!propagate) t->_errorhandled = true;
    } else if (wakeupret) {
        sq_move(t, v, 2);
    }
    ThreadRun run(v);
    if (SQ_SUCCEEDED(sq_wakeupvm(t, wakeupret, SQTrue, SQTrue, throwerror ? SQTrue : SQFalse))) {
        sq_move(v, t, -1);
        sq_pop(t, 1);
        // Idle means the function ran to its end and did not suspend again. Only the function in
        // slot 1 is kept, so the thread can be started once more with call; a thread that
        // suspended again still needs its stack.
        if (sq_getvmstate(t) == SQ_VMSTATE_IDLE) sq_settop(t, 1);
        return 1;
    }
    // A failed run is over as well, so its remains are cleared down to the function before the
    // error passes to the caller.
    sq_settop(t, 1);
    v->_lasterror = t->_lasterror;
    v->_errorhandled = t->_errorhandled;
    return SQ_ERROR;
}

SQInteger thread_wakeup(HSQUIRRELVM v) { return thread_wakeup_impl(v, false); }
SQInteger thread_wakeupthrow(HSQUIRRELVM v) { return thread_wakeup_impl(v, true); }

SQInteger thread_getstatus(HSQUIRRELVM v) {
    HSQUIRRELVM t = _thread(Arg(v, 1));
    switch (sq_getvmstate(t)) {
    case SQ_VMSTATE_IDLE: sq_pushstring(v, "idle", -1); break;
    case SQ_VMSTATE_RUNNING: sq_pushstring(v, "running", -1); break;
    case SQ_VMSTATE_SUSPENDED: sq_pushstring(v, "suspended", -1); break;
    default: return sq_throwerror(v, "internal VM error");
    }
    return 1;
}

SQInteger thread_getstackinfos(HSQUIRRELVM v) {
    SQInteger level;
    sq_getinteger(v, 2, &level);
    // Level 0 is the function running in the inspected thread. Seen from another thread, there is
    // no frame for this built-in to step over, unlike in the global getstackinfos.
    return PushStackInfos(v, _thread(Arg(v, 1)), level);
}

const RegFn thread_funcs[] = {
    {"call", thread_call, -1, "v"},
    {"wakeup", thread_wakeup, -1, "v"},
    {"wakeupthrow", thread_wakeupthrow, -2, "v.b"},
    {"getstatus", thread_getstatus, 1, "v"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"getstackinfos", thread_getstackinfos, 2, "vn"},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// ---------------------------------------------------------------- class / instance / weakref
SQInteger class_getattributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getattributes(v, -2)) ? 1 : SQ_ERROR; }
SQInteger class_setattributes(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_setattributes(v, -3)) ? 1 : SQ_ERROR; }
// Creates the instance without running the class constructor.
SQInteger class_instance(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_createinstance(v, -1)) ? 1 : SQ_ERROR; }
SQInteger class_getbase(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getbase(v, -1)) ? 1 : SQ_ERROR; }

// Brings the stack to exactly class, name, value, attributes, so that the class sits at -4. With 5
// values the static flag is read and popped; with 3 a null stands in for the attributes; with 4
// the layout is already right.
SQInteger class_newmember_impl(HSQUIRRELVM v, bool raw) {
    SQInteger top = sq_gettop(v);
    SQBool bstatic = SQFalse;
    if (top == 5) {
        sq_tobool(v, -1, &bstatic);
        sq_pop(v, 1);
    }
    if (top < 4) sq_pushnull(v);
    return SQ_SUCCEEDED(raw ? sq_rawnewmember(v, -4, bstatic) : sq_newmember(v, -4, bstatic)) ? 1 : SQ_ERROR;
}
SQInteger class_newmember(HSQUIRRELVM v) { return class_newmember_impl(v, false); }
SQInteger class_rawnewmember(HSQUIRRELVM v) { return class_newmember_impl(v, true); }

const RegFn class_funcs[] = {
    {"getattributes", class_getattributes, 2, "y."},
    {"setattributes", class_setattributes, 3, "y.."},
    {"rawget", container_rawget, 2, "y"},
    {"rawset", container_rawset, 3, "y"},
    {"rawin", container_rawexists, 2, "y"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"instance", class_instance, 1, "y"},
    {"getbase", class_getbase, 1, "y"},
    {"newmember", class_newmember, -3, "y"},
    {"rawnewmember", class_rawnewmember, -3, "y"},
    {nullptr, nullptr, 0, nullptr}};

SQInteger instance_getclass(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR; }

const RegFn instance_funcs[] = {
    {"getclass", instance_getclass, 1, "x"},
    {"rawget", container_rawget, 2, "x"},
    {"rawset", container_rawset, 3, "x"},
    {"rawin", container_rawexists, 2, "x"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// Gives the object the weak reference points to, or null once that object is gone.
SQInteger weakref_ref(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR; }

const RegFn weakref_funcs[] = {
    {"ref", weakref_ref, 1, "r"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

void RegisterFns(HSQUIRRELVM v, SQTable *t, const RegFn *fns) {
    for (const RegFn *f = fns; f->name; f++) {
        SQNativeClosure *nc = SQNativeClosure::Create(v->_ss, f->f, 0);
        // Owns the closure until the table slot takes its own reference.
        SQObjectPtr nco(nc);
        nc->_name = SQStr(v->_ss, f->name);
        // sq_setparamscheck works on the closure at the top of the stack, so the closure is pushed
        // just for that call and popped straight after.
        v->Push(nco);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        v->Pop();
        t->NewSlot(SQStr(v->_ss, f->name), nco);
    }
}

// Builds a fresh table from the rows. The caller stores the returned reference, which is what
// keeps the table alive.
SQObjectPtr CreateDelegate(HSQUIRRELVM v, const RegFn *fns) {
    SQTable *t = SQTable::Create(v->_ss, 0);
    SQObjectPtr to(t);
    RegisterFns(v, t, fns);
    return to;
}

}  // namespace

// Fills the shared state with one method table per built-in type, used by all values of that type.
// `v` must already have a working stack, because RegisterFns pushes each closure on it.
void sq_init_default_delegates(SQSharedState *ss, HSQUIRRELVM v) {
    ss->_table_default_delegate = CreateDelegate(v, table_funcs);
    ss->_array_default_delegate = CreateDelegate(v, array_funcs);
    ss->_string_default_delegate = CreateDelegate(v, string_funcs);
    ss->_number_default_delegate = CreateDelegate(v, number_funcs);
    ss->_closure_default_delegate = CreateDelegate(v, closure_funcs);
    ss->_generator_default_delegate = CreateDelegate(v, generator_funcs);
    ss->_thread_default_delegate = CreateDelegate(v, thread_funcs);
    ss->_class_default_delegate = CreateDelegate(v, class_funcs);
    ss->_instance_default_delegate = CreateDelegate(v, instance_funcs);
    ss->_weakref_default_delegate = CreateDelegate(v, weakref_funcs);
}

void sq_base_register(HSQUIRRELVM v) {
    // The root table must exist as a table before this call, since it is used without a type
    // check. Functions and constants are added beside whatever it already holds.
    SQTable *root = _table(v->_roottable);
    RegisterFns(v, root, base_funcs);
    SQSharedState *ss = v->_ss;
    root->NewSlot(SQStr(ss, "_versionnumber_"), SQObjectPtr((SQInteger)SQUIRREL_VERSION_NUMBER));
    root->NewSlot(SQStr(ss, "_version_"), SQStr(ss, SQUIRREL_VERSION));
    // The three sizes are in bytes and let a script find out the width of the types this build
    // uses.
    root->NewSlot(SQStr(ss, "_charsize_"), SQObjectPtr((SQInteger)sizeof(SQChar)));
    root->NewSlot(SQStr(ss, "_intsize_"), SQObjectPtr((SQInteger)sizeof(SQInteger)));
    root->NewSlot(SQStr(ss, "_floatsize_"), SQObjectPtr((SQInteger)sizeof(SQFloat)));
}
