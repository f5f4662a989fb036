/*
 * Runs compiled Squirrel functions and defines what each operation does to each kind of value.
 * Execute loops over the instructions of the innermost frame, whose registers are offsets from
 * _stackbase in one value stack shared by all frames; script calls push a SQCallInfo and re-enter
 * that loop at exec_frame, while native functions, metamethods and generator resumes nest through
 * Call, CallNative or another Execute. A failure travels as a false return with the error value in
 * _lasterror, until exception_trap finds a trap or unwinds the call's frames. The stack may be
 * reallocated whenever frames or values are pushed, so references into it last only until the next
 * operation that can run code, and open outers are aimed again by RelocateOuters.
 */
#include "sqvm.h"

#include "sqcstack.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {
// The direct write is allowed only over a value that holds no reference. A counted old value goes
// through the assignment operator instead, which releases it; overwriting its payload here would
// leak that reference.
SQ_INLINE void SetInt(SQObjectPtr &d, SQInteger v) {
    if (ISREFCOUNTED(d._type)) { d = v; return; }
    d._type = OT_INTEGER;
    d._unVal.nInteger = v;
}
SQ_INLINE void SetFloat(SQObjectPtr &d, SQFloat v) {
    if (ISREFCOUNTED(d._type)) { d = v; return; }
    d._type = OT_FLOAT;
    // The whole payload word is cleared first, so bits that the float does not cover cannot keep
    // remains of the previous value.
    d._unVal.raw = 0;
    d._unVal.fFloat = v;
}
SQ_INLINE void SetBool(SQObjectPtr &d, bool v) {
    if (ISREFCOUNTED(d._type)) { d = v; return; }
    d._type = OT_BOOL;
    d._unVal.raw = v ? 1 : 0;
}
// The fast paths of the ordering jumps; the compiler emits only the four
// ordering comparisons there, anything else reads as '>='.
template <class T>
inline bool Ordered(unsigned op, T a, T b) {
    switch (op) {
    case CMP_LT: return a < b;
    case CMP_LE: return a <= b;
    case CMP_GT: return a > b;
    default: return a >= b;
    }
}

// Precondition: o is a number. Whatever is not an integer is read as a float without a test, so
// callers check with BothNumeric or sq_isnumeric first.
inline SQFloat ToFloat(const SQObject &o) {
    return sq_type(o) == OT_INTEGER ? (SQFloat)_integer(o) : _float(o);
}
// A float is truncated toward zero, so the index 2.9 reads slot 2 and -0.5 reads slot 0. As with
// ToFloat, the caller has already made sure that the value is numeric.
inline SQInteger ToInteger(const SQObject &o) {
    return sq_type(o) == OT_INTEGER ? _integer(o) : (SQInteger)_float(o);
}
inline bool BothNumeric(const SQObject &a, const SQObject &b) {
    return (sq_type(a) & SQOBJECT_NUMERIC) && (sq_type(b) & SQOBJECT_NUMERIC);
}
// Wraps a pointer without touching its reference count. The result is a borrowed view for a short
// use such as a visitor call, and must not outlive the object.
inline SQObject ObjFromPtr(SQObjectType t, SQRefCounted *p) {
    SQObject o;
    o._type = t;
    o._unVal.raw = 0;
    o._unVal.pRefCounted = p;
    return o;
}
}  // namespace

// ---------------------------------------------------------------- lifecycle
SQVM::SQVM(SQSharedState *ss) : _ss(ss) {}

// Finalize runs first because it copies captured variables out of the stack while the slots still
// exist. The slots are then destroyed one by one, since the array comes from malloc and its
// elements were built with placement new, which free knows nothing about.
SQVM::~SQVM() {
    Finalize();
    for (SQInteger i = 0; i < _stackcap; i++) _stack[i].~SQObjectPtr();
    free(_stack);
    _stack = nullptr;
    _stackcap = 0;
}

// A new machine starts with at least 64 slots plus the headroom GrowStack adds. With a friendvm it
// shares that machine's root table, error handler and hooks, so globals set in one are seen in the
// other; without one it gets an empty root table of its own.
bool SQVM::Init(SQVM *friendvm, SQInteger stacksize) {
    if (stacksize < 64) stacksize = 64;
    GrowStack(stacksize);
    _top = 0;
    _stackbase = 0;
    _callsstack.resize(16);
    _ncalls = 0;
    ci = nullptr;
    if (friendvm) {
        _roottable = friendvm->_roottable;
        _errorhandler = friendvm->_errorhandler;
        _debughook_closure = friendvm->_debughook_closure;
        _debughook_native = friendvm->_debughook_native;
        _debughook = friendvm->_debughook;
        _watchhook = friendvm->_watchhook;
    } else {
        _roottable = SQTable::Create(_ss, 0);
    }
    return true;
}

void SQVM::Traverse(SQVisitFn fn, void *ud) {
    // The walk covers the full capacity, not just the part below _top, so a value is reported
    // wherever it sits in the stack. The call frames, by contrast, are visited only up to _ncalls.
    for (SQInteger i = 0; i < _stackcap; i++) SQ_VISIT(_stack[i]);
    for (SQInteger i = 0; i < _ncalls; i++) SQ_VISIT(_callsstack[(size_t)i]._closure);
    SQ_VISIT(_roottable);
    SQ_VISIT(_lasterror);
    SQ_VISIT(_errorhandler);
    SQ_VISIT(_debughook_closure);
    SQ_VISIT(_temp);
    // The open list links bare SQOuter pointers rather than SQObjectPtr values, so each one is
    // wrapped in a temporary object for the visitor.
    for (SQOuter *o = _openouters; o; o = o->_next) {
        SQObject oo = ObjFromPtr(OT_OUTER, o);
        fn(oo, ud);
    }
}

// Closing the outers has to come first: closures that survive the machine keep their captured
// variables, and these must be copied out before the slots are nulled below. The stack memory
// itself stays allocated, and a second call finds nothing left to release.
void SQVM::Finalize() {
    CloseOuters(0);
    _roottable.Null();
    _lasterror.Null();
    _errorhandler.Null();
    _debughook_closure.Null();
    _temp.Null();
    for (auto &c : _callsstack) c._closure.Null();
    _ncalls = 0;
    ci = nullptr;
    for (SQInteger i = 0; i < _stackcap; i++) _stack[i].Null();
    _top = 0;
    _stackbase = 0;
}

// Replaces the stack with one at least twice as large that holds needed slots plus
// SQ_MIN_STACK_OVERHEAD. Every pointer or reference into the old array is dead afterwards,
// including the interpreter's stk, which is why callers index _stack again or use RELOAD. If
// malloc fails the exception leaves before anything has changed, so the old stack is still usable.
void SQVM::GrowStack(SQInteger needed) {
    SQInteger newcap = _stackcap ? _stackcap * 2 : 64;
    while (newcap < needed + SQ_MIN_STACK_OVERHEAD) newcap *= 2;
    SQObjectPtr *ns = (SQObjectPtr *)malloc(sizeof(SQObjectPtr) * (size_t)newcap);
    if (!ns) throw std::bad_alloc();
    // values are moved bitwise: reference counts do not change
    if (_stack) memcpy((void *)ns, (void *)_stack, sizeof(SQObjectPtr) * (size_t)_stackcap);
    for (SQInteger i = _stackcap; i < newcap; i++) new (&ns[i]) SQObjectPtr();
    SQObjectPtr *old = _stack;
    _stack = ns;
    _stackcap = newcap;
    RelocateOuters(old);
    // Only the memory is given back. The values now live in the new array, and running destructors
    // on the old slots would drop references that the new slots own.
    free(old);
}

SQUnsignedInteger SQVM::Trim() {
    // Shrinking is done only while no frame is active, because a running frame holds pointers into
    // both arrays. The return value is the number of bytes given back, and 0 means nothing was
    // done.
    if (_ncalls != 0) return 0;
    SQUnsignedInteger freed = 0;
    SQInteger newcap = 1024;
    while (newcap < _top + SQ_MIN_STACK_OVERHEAD) newcap *= 2;
    if (newcap < _stackcap) {
        SQObjectPtr *ns = (SQObjectPtr *)malloc(sizeof(SQObjectPtr) * (size_t)newcap);
        if (ns) {
            // values are moved bitwise; above the top every slot is null
            memcpy((void *)ns, (void *)_stack, sizeof(SQObjectPtr) * (size_t)newcap);
            // Only the slots that were not copied are destroyed. Those below newcap were moved
            // bitwise and now belong to ns. If malloc fails the larger stack is kept, which is not
            // an error.
            for (SQInteger i = newcap; i < _stackcap; i++) _stack[i].~SQObjectPtr();
            SQObjectPtr *old = _stack;
            freed += (SQUnsignedInteger)(_stackcap - newcap) * sizeof(SQObjectPtr);
            _stack = ns;
            _stackcap = newcap;
            RelocateOuters(old);
            free(old);
        }
    }
    if (_callsstack.capacity() > 16) {
        freed += (SQUnsignedInteger)(_callsstack.capacity() - 16) * sizeof(SQCallInfo);
        // Swapping with a fresh vector of 16 entries gives the memory back, which resize alone
        // would not do since it leaves the capacity as it is. ci pointed into the old storage and
        // is cleared with it.
        std::vector<SQCallInfo>(16).swap(_callsstack);
        ci = nullptr;
    }
    return freed;
}

// An open outer remembers its absolute slot number besides the pointer, so the pointer can be
// rebuilt from _idx after the stack has moved. Closed outers are no longer in the list and point
// at their own _value, so they need nothing.
void SQVM::RelocateOuters(SQObjectPtr *) {
    for (SQOuter *o = _openouters; o; o = o->_next) o->_valptr = &_stack[o->_idx];
}

// Detaches each captured variable at or above stackidx from the stack. The list is sorted by
// falling _idx, so the loop can stop at the first smaller one: with open outers at 12, 9 and 4,
// closing from 9 handles 12 and 9 and leaves 4. Closures that share an outer go on sharing it, now
// through the copy held in _value.
void SQVM::CloseOuters(SQInteger stackidx) {
    while (_openouters && _openouters->_idx >= stackidx) {
        SQOuter *o = _openouters;
        o->_value = *o->_valptr;
        o->_valptr = &o->_value;
        _openouters = o->_next;
        o->_next = nullptr;
        // This drops the reference the open list held. If no closure kept the outer, it is
        // released right here, so o must not be used afterwards.
        if (--o->_uiRef == 0) o->Release();
    }
}

// Returns the open outer for a slot, creating it only if none exists, so that two closures
// capturing the same variable see each other's writes. pp walks the link fields themselves, which
// lets a new outer go in at the head or the middle alike. With outers at 12 and 4, a request for 9
// is linked between them and keeps the falling order that CloseOuters depends on.
void SQVM::FindOuter(SQObjectPtr &target, SQInteger stackidx) {
    SQOuter **pp = &_openouters;
    while (*pp && (*pp)->_idx > stackidx) pp = &(*pp)->_next;
    if (*pp && (*pp)->_idx == stackidx) {
        target = SQObjectPtr(*pp);
        return;
    }
    SQOuter *o = new SQOuter();
    o->Link(_ss);
    o->_idx = stackidx;
    o->_valptr = &_stack[stackidx];
    o->_next = *pp;
    *pp = o;
    o->_uiRef++;  // held by the open list
    target = SQObjectPtr(o);
}

SQInteger SQVM::GetVMState() const {
    // Suspension is tested first, because a suspended machine still keeps its call frames and
    // would otherwise be reported as running.
    if (_suspended) return SQ_VMSTATE_SUSPENDED;
    if (_ncalls != 0) return SQ_VMSTATE_RUNNING;
    return SQ_VMSTATE_IDLE;
}

// ---------------------------------------------------------------- errors
void SQVM::Raise_Error(const SQChar *s, ...) {
    // The guard lasts for the whole function. Storing the message interns a string and so
    // allocates, which must remain possible when the error being reported is that the memory
    // ceiling was reached.
    SQCeilingSuspended reporting(_ss);
    char buf[512];
    va_list vl;
    va_start(vl, s);
    // The text is cut at 511 characters plus the terminator, so long values in a message are
    // shortened rather than overflowing buf.
    vsnprintf(buf, sizeof(buf), s, vl);
    va_end(vl);
    _lasterror = SQStr(_ss, buf);
    _errorhandled = false;
    // The counter goes up with every raise. CallDebugHook and CallWatchHook compare it before and
    // after a host hook to learn whether the hook raised an error, which works even when the new
    // error equals the old one.
    _errorgen++;
}

void SQVM::Raise_Error(const SQObjectPtr &desc) {
    _lasterror = desc;
    _errorhandled = false;
    _errorgen++;
}

// Gives the text used for a value in error messages, without running metamethods: strings and
// numbers show themselves, other values their type name. The result is a bare pointer, so the
// callers here store it in a SQObjectPtr at once to keep the string alive while it is printed.
SQString *SQVM::PrintObjVal(const SQObjectPtr &o) {
    SQCeilingSuspended reporting(_ss);
    char buf[64];
    switch (sq_type(o)) {
    case OT_STRING: return _string(o);
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%lld", (long long)_integer(o)); return _ss->Str(buf);
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%.14g", (double)_float(o)); return _ss->Str(buf);
    default: return _ss->Str(GetTypeName(o));
    }
}

void SQVM::Raise_IdxError(const SQObjectPtr &o) {
    SQObjectPtr s = PrintObjVal(o);
    Raise_Error("the index '%.50s' does not exist", _stringval(s));
}

void SQVM::Raise_CompareError(const SQObject &o1, const SQObject &o2) {
    // numbers and strings show their values, other objects their type
    SQObjectPtr a = PrintObjVal(o1), b = PrintObjVal(o2);
    Raise_Error("comparison between '%.50s' and '%.50s'", _stringval(a), _stringval(b));
}

static void TypeMaskToString(SQInteger typemask, std::string &out) {
    static const SQObjectType types[] = {OT_NULL, OT_INTEGER, OT_FLOAT, OT_BOOL, OT_STRING, OT_TABLE,
                                         OT_ARRAY, OT_USERDATA, OT_CLOSURE, OT_NATIVECLOSURE, OT_GENERATOR,
                                         OT_USERPOINTER, OT_THREAD, OT_FUNCPROTO, OT_CLASS, OT_INSTANCE,
                                         OT_WEAKREF};
    // names joined with '|'; closures and native closures share the name "function"
    const SQChar *last = nullptr;
    for (SQObjectType t : types) {
        if (!(typemask & _RAW_TYPE(t))) continue;
        const SQChar *name = IdType2Name(t);
        // Only neighbouring duplicates are dropped, so OT_CLOSURE and OT_NATIVECLOSURE have to
        // stay next to each other in the table above. The order of the names follows that table
        // and not the mask.
        if (last && strcmp(last, name) == 0) continue;
        if (last) out += "|";
        out += name;
        last = name;
    }
}

// Turns a C++ allocation exception into a script error; Execute and CallNative call it from their
// catch blocks. A refusal by the memory ceiling gets its own message, while a real failure of the
// system also sets _outofmemory in the shared state.
void SQVM::RaiseAllocationFailure(const std::bad_alloc &e) {
    if (dynamic_cast<const SQMemoryCeilingReached *>(&e)) {
        Raise_MemoryCeiling();
        return;
    }
    _ss->_outofmemory = true;
    Raise_Error("out of memory");
}

// Adds the size of a function and of the functions nested in it to the memory count. It collects
// first and charges last, so a refusal leaves nothing half charged: a function of 3000 bytes with
// one nested of 1000 is tested once, as 4000. A set _memcount marks code already charged, which is
// skipped along with what it nests. The explicit work list keeps deep nesting off the C stack.
bool SQVM::ChargeCode(SQFunctionProto *code) {
    std::vector<SQFunctionProto *> pending{code}, uncharged;
    SQUnsignedInteger total = 0;
    while (!pending.empty()) {
        SQFunctionProto *f = pending.back();
        pending.pop_back();
        if (f->_memcount) continue;
        uncharged.push_back(f);
        total += f->CodeSize();
        for (auto &nested : f->_functions)
            if (sq_type(nested) == OT_FUNCPROTO) pending.push_back(_funcproto(nested));
    }
    // The ceiling applies only while scripts run and no guard suspends it. Code handed over by an
    // idle host is therefore added to the count but not refused.
    if (_ss->_memceiling && _ss->_running > 0 && _ss->_ceilingsuspended == 0 && !_ss->WithinCeiling(total)) {
        Raise_MemoryCeiling();
        return false;
    }
    for (SQFunctionProto *f : uncharged) {
        f->_memcount = _ss->_memcount;
        f->_charged = f->CodeSize();
        _ss->_memused += f->_charged;
    }
    return true;
}

void SQVM::Raise_MemoryCeiling() {
    // The shift turns bytes into MiB and rounds down, so 67108864 is shown as 64.
    Raise_Error("out of memory: the scripts' memory ceiling of %lld MiB is reached",
                (long long)(_ss->_memceiling >> 20));
}

// CallNative passes the zero-based argument slot, where 0 is 'this', so number 1 in the message is
// the first argument written in the call.
void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type) {
    std::string exp;
    TypeMaskToString(typemask, exp);
    Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", (int)nparam,
                IdType2Name((SQObjectType)type), exp.c_str());
}

void SQVM::CallErrorHandler(SQObjectPtr &error) {
    // Reports an error to the installed handler, with the root table as 'this' and the error as
    // its argument. _errorhandled is set before the handler runs so that outer calls, which test
    // it, do not report the same error again.
    SQCeilingSuspended reporting(_ss);
    _errorhandled = true;
    if (sq_type(_errorhandler) != OT_NULL) {
        // the handler runs even when the error was a stack overflow, of the
        // machine's or of the C stack
        SQCStack::Headroom cstack;
        // Raises the depth limit by 64 levels while the handler runs, and the destructor restores
        // it however the scope is left. EnterFrame derives its slot limit from the same number, so
        // the handler gains stack room as well as call depth.
        struct Headroom {
            SQInteger &m;
            explicit Headroom(SQInteger &mm) : m(mm) { m += 64; }
            ~Headroom() { m -= 64; }
        } headroom(_maxcalls);
        SQObjectPtr out;
        // The handler is held by a local reference, because the script it runs may install another
        // one and release this one in the middle of the call.
        SQObjectPtr h = _errorhandler;
        SQObjectPtr saved = _lasterror;
        Push(_roottable);
        Push(error);
        Call(h, 2, _top - 2, out, SQFalse);
        Pop(2);
        // Anything the handler raised is dropped in favour of the error being reported. The flag
        // is set again too, since raising an error inside the handler clears it.
        _lasterror = saved;
        _errorhandled = true;
    }
}

// Returns false when the hook raised an error; the error then stops the script
// (a host can end runaway scripts from its hook).
bool SQVM::CallDebugHook(SQInteger type, SQInteger forcedline) {
    if (!_debughook) return true;
    _debughook = false;  // no hook events from inside the hook
    SQUnsignedInteger gen = _errorgen;
    bool ok = true;
    // A forcedline of 0 means that the line is unknown and is looked up from the instruction
    // pointer below. OP_LINE passes the line it carries instead.
    SQInteger line = forcedline;
    const SQChar *src = nullptr, *fname = nullptr;
    if (ci && sq_type(ci->_closure) == OT_CLOSURE) {
        SQFunctionProto *p = _closure(ci->_closure)->proto();
        src = sq_type(p->_sourcename) == OT_STRING ? _stringval(p->_sourcename) : nullptr;
        fname = sq_type(p->_name) == OT_STRING ? _stringval(p->_name) : nullptr;
        // The saved pointer is already one past the instruction being run, so the lookup steps
        // back by one. In a frame that has just been entered it still equals the start of the
        // code, and is used as it stands.
        if (!line && ci->_ip) line = p->GetLine(ci->_ip > p->_instructions.data() ? ci->_ip - 1 : ci->_ip);
    }
    if (_debughook_native) {
        _debughook_native(this, type, src, line, fname);
        // A native hook has no result to report failure with, so a change of _errorgen stands for
        // it. A script hook reports through the result of Call.
        if (_errorgen != gen) ok = false;
    } else if (sq_type(_debughook_closure) != OT_NULL) {
        SQObjectPtr hook = _debughook_closure, out;
        SQInteger nparams = 5;
        Push(_roottable);
        Push(SQObjectPtr(type));
        if (src) Push(SQStr(_ss, src)); else PushNull();
        Push(SQObjectPtr(line));
        if (fname) Push(SQStr(_ss, fname)); else PushNull();
        ok = Call(hook, nparams, _top - nparams, out, SQFalse);
        Pop(nparams);
    }
    // The switch is worked out again instead of simply being set to true, because the hook may
    // have removed or replaced itself while it ran.
    _debughook = _debughook_native != nullptr || sq_type(_debughook_closure) != OT_NULL;
    return ok;
}

// Reached when the countdown of calls and backward jumps runs out. The hook returns how much more
// work may pass before it is asked again: 1000 means that the thousandth following event asks, and
// zero or less is treated as 1. It stops the script by raising an error, which is seen through
// _errorgen. Without a hook the countdown is set to kWatchIdle and the work goes on.
__attribute__((noinline, cold)) bool SQVM::CallWatchHook() {
    if (!_watchhook) {
        _watchcountdown = kWatchIdle;
        return true;
    }
    SQUnsignedInteger gen = _errorgen;
    SQInteger next = _watchhook(this, 'i');
    _watchcountdown = next > 0 ? next : 1;
    return _errorgen == gen;
}

// Answers like CallWatchHook, with false meaning stop, but for work done inside native code. The
// frames are searched from the innermost outward for a script closure, and only if one is found
// does the hook get asked.
__attribute__((noinline, cold)) bool SQVM::WatchNativeWork() {
    if (!_watchhook) {
        _watchcountdown = kWatchIdle;
        return true;
    }
    // Only work done within a run of script code is watched: a host calling
    // a native function itself, outside any run, is never stopped by it.
    for (SQInteger i = _ncalls - 1; i >= 0; i--)
        if (sq_type(_callsstack[(size_t)i]._closure) == OT_CLOSURE) return CallWatchHook();
    _watchcountdown = kWatchIdle;
    return true;
}

// Tells the hook with 'b' that a new run of script code begins, and takes the first countdown from
// its answer. below is the number of frames that existed before the call; a metamethod started by
// a script finds a script frame among them and returns, so it cannot renew the allowance of the
// run it belongs to. The caller has checked that _watchhook is set.
void SQVM::StartWatchedRun(SQInteger below) {
    // A run starts where no script frame lies below the call: nothing but
    // host functions called it.
    for (SQInteger i = 0; i < below; i++)
        if (sq_type(_callsstack[(size_t)i]._closure) == OT_CLOSURE) return;
    SQInteger next = _watchhook(this, 'b');
    _watchcountdown = next > 0 ? next : 1;
}

// ---------------------------------------------------------------- object protocol
enum { FALLBACK_OK, FALLBACK_NO_MATCH, FALLBACK_ERROR };

// Decides whether one more level of native recursion may start; Execute and CallNative ask before
// they raise _nnativecalls. The metamethod marker is read and reset at once, so it names only the
// call it was set for and cannot mislabel a deeper, unrelated one.
bool SQVM::NativeLevelLeft(SQExecType et) {
    const SQInteger mm = _callingmetamethod;
    _callingmetamethod = -1;
    if (_nnativecalls + 1 <= SQ_MAX_NATIVE_CALLS && !SQCStack::Low()) return true;
    // Named by what went deeper: a metamethod whose work calls another (a
    // _tostring printing a value that has one, a _cmp comparing two), a
    // generator resumed from within the one it resumes, or threads calling
    // threads, each counting only its own calls, until the C stack they
    // share runs low.
    if (mm >= 0) Raise_Error("metamethod chain too deep (%s)", _stringval(_ss->_metamethodnames[(size_t)mm]));
    else if (et == ET_RESUME_GENERATOR) Raise_Error("generator resume chain too deep");
    else if (_ss->_threadruns > _nnativecalls) Raise_Error("thread call chain too deep");
    else Raise_Error("native call chain too deep");
    return false;
}

// The caller has pushed nparams values, the first being 'this', and this function pops them
// whether the call succeeds or not, so callers must not pop them again. Errors are passed up
// without calling the error handler, which is left to the outer call.
bool SQVM::CallMetaMethod(SQObjectPtr &closure, SQMetaMethod mm, SQInteger nparams, SQObjectPtr &outres) {
    _nmetamethodscall++;
    SQObjectPtr cl = closure;
    _callingmetamethod = mm;
    bool ok = Call(cl, nparams, _top - nparams, outres, SQFalse);
    _callingmetamethod = -1;
    _nmetamethodscall--;
    Pop(nparams);
    return ok;
}

// Looks beyond an object's own slots: first in its delegate, then through a _get metamethod. The
// result has three values so that Get can tell a plain miss, after which it goes on searching,
// from an error that must end the access.
int SQVM::FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
    switch (sq_type(self)) {
    case OT_TABLE:
    case OT_USERDATA:
        if (_delegable(self)->_delegate) {
            // Each delegate is looked up by a nested call: a chain longer than
            // setdelegate allows (built from its head) ends here.
            if (_delegatedepth >= SQ_MAX_DELEGATE_CHAIN || SQCStack::Low()) {
                Raise_Error("delegate chain too deep");
                return FALLBACK_ERROR;
            }
            // The local reference keeps the delegate alive during the lookup, which may run a _get
            // that gives the object another delegate.
            SQObjectPtr d(_delegable(self)->_delegate);
            struct Deeper {
                SQInteger &depth;
                explicit Deeper(SQInteger &d) : depth(d) { depth++; }
                ~Deeper() { depth--; }
            } deeper(_delegatedepth);
            if (Get(d, key, dest, false, false)) return FALLBACK_OK;
            // A failed lookup in the delegate leaves an index error in _lasterror even if it was
            // an ordinary miss. _lasterror_isreal tells the two apart, so a mere miss still
            // reaches the _get handling below.
            if (sq_type(_lasterror) != OT_NULL && _lasterror_isreal) return FALLBACK_ERROR;
        } else {
            return FALLBACK_NO_MATCH;
        }
        [[fallthrough]];  // look for _get in the delegate
    case OT_INSTANCE: {
        SQObjectPtr closure;
        bool has = sq_type(self) == OT_INSTANCE ? _instance(self)->GetMetaMethod(this, MT_GET, closure)
                                               : _delegable(self)->GetMetaMethod(this, MT_GET, closure);
        if (has) {
            // The metamethod receives the object that was indexed as 'this', not the delegate in
            // which _get was found.
            Push(self);
            Push(key);
            if (CallMetaMethod(closure, MT_GET, 2, dest)) return FALLBACK_OK;
            if (sq_type(_lasterror) != OT_NULL) return FALLBACK_ERROR;  // 'throw null' is a clean miss
        }
        break;
    }
    default: break;
    }
    return FALLBACK_NO_MATCH;
}

// Finds the built-in methods of a type, such as those that every array or string has. These come
// after the object's own members and its metamethods, so a script's own definition wins. Types not
// listed have no such table and report a miss.
bool SQVM::InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest) {
    SQTable *ddel = nullptr;
    switch (sq_type(self)) {
    case OT_CLASS: ddel = _table(_ss->_class_default_delegate); break;
    case OT_TABLE: ddel = _table(_ss->_table_default_delegate); break;
    case OT_ARRAY: ddel = _table(_ss->_array_default_delegate); break;
    case OT_STRING: ddel = _table(_ss->_string_default_delegate); break;
    case OT_INSTANCE: ddel = _table(_ss->_instance_default_delegate); break;
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: ddel = _table(_ss->_number_default_delegate); break;
    case OT_GENERATOR: ddel = _table(_ss->_generator_default_delegate); break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: ddel = _table(_ss->_closure_default_delegate); break;
    case OT_THREAD: ddel = _table(_ss->_thread_default_delegate); break;
    case OT_WEAKREF: ddel = _table(_ss->_weakref_default_delegate); break;
    default: return false;
    }
    return ddel && ddel->Get(key, dest);
}

// Searches in a fixed order: the object's own data, delegates and _get, the built-in methods of
// the type, and finally the root table if thisfallback allows it. raw skips the two middle steps.
// A miss at the end also raises the index error, so callers that go on after a false return leave
// a stale _lasterror behind, and _lasterror_isreal says whether it was more than a miss.
bool SQVM::Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool thisfallback) {
    _lasterror_isreal = false;
    switch (sq_type(self)) {
    case OT_TABLE:
        if (_table(self)->Get(key, dest)) return true;
        break;
    case OT_ARRAY:
        if (sq_isnumeric(key)) {
            // Float keys are truncated, so the key 1.7 reads element 1. Negative indexes are out
            // of range for arrays, unlike for strings below.
            SQInteger idx = ToInteger(key);
            SQArray *a = _array(self);
            if (idx >= 0 && idx < a->Size()) {
                dest = _realval(a->_values[(size_t)idx]);
                return true;
            }
            Raise_IdxError(key);
            // A numeric index outside the array is final: neither the built-in methods nor the
            // root table are tried for it, and an enclosing delegate lookup treats it as an error.
            _lasterror_isreal = true;
            return false;
        }
        break;
    case OT_INSTANCE:
        if (_instance(self)->Get(key, dest)) return true;
        break;
    case OT_CLASS:
        if (_class(self)->Get(key, dest)) return true;
        break;
    case OT_STRING:
        if (sq_isnumeric(key)) {
            SQInteger idx = ToInteger(key);
            SQString *s = _string(self);
            // Negative indexes count from the end. In a string of 5 characters -1 becomes 4, while
            // -6 becomes -1 and fails the range test below.
            if (idx < 0) idx += s->_len;
            if (idx >= 0 && idx < s->_len) {
                // The byte is read as signed, so characters from 0x80 up give negative numbers:
                // 0xE9 yields -23. ForeachStep uses the same conversion, so both ways of reading a
                // string agree.
                dest = SQObjectPtr((SQInteger)(signed char)s->_val[idx]);
                return true;
            }
            Raise_IdxError(key);
            _lasterror_isreal = true;
            return false;
        }
        break;
    default: break;
    }
    if (!raw) {
        switch (FallBackGet(self, key, dest)) {
        case FALLBACK_OK: return true;
        case FALLBACK_NO_MATCH: break;
        case FALLBACK_ERROR: _lasterror_isreal = true; return false;
        }
        if (InvokeDefaultDelegate(self, key, dest)) return true;
    }
    if (thisfallback && sq_type(_roottable) == OT_TABLE) {
        if (_table(_roottable)->Get(key, dest)) return true;
    }
    Raise_IdxError(key);
    return false;
}

// Assignment to a key the object lacks. For a table the delegates are tried first, nearest first:
// if t has no x but its delegate does, t.x = 1 changes the delegate. Only then is _set called, and
// its return value is ignored.
int SQVM::FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val) {
    switch (sq_type(self)) {
    case OT_TABLE:
        // an existing slot anywhere along the delegate chain takes the value
        for (SQTable *d = _table(self)->_delegate; d; d = d->_delegate) {
            if (d->Set(key, val)) return FALLBACK_OK;
        }
        [[fallthrough]];
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr closure, t;
        bool has = sq_type(self) == OT_INSTANCE ? _instance(self)->GetMetaMethod(this, MT_SET, closure)
                                               : _delegable(self)->GetMetaMethod(this, MT_SET, closure);
        if (has) {
            Push(self);
            Push(key);
            Push(val);
            if (CallMetaMethod(closure, MT_SET, 3, t)) return FALLBACK_OK;
            if (sq_type(_lasterror) != OT_NULL) return FALLBACK_ERROR;
        }
        break;
    }
    default: break;
    }
    return FALLBACK_NO_MATCH;
}

// Assigns to existing members only; creating a slot is the work of NewSlot. Arrays and classes are
// settled inside the switch, so an index out of range or a write to a class never reaches a
// metamethod or the root table.
bool SQVM::Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool thisfallback) {
    switch (sq_type(self)) {
    case OT_TABLE:
        if (_table(self)->Set(key, val)) return true;
        break;
    case OT_INSTANCE:
        if (_instance(self)->Set(key, val)) return true;
        break;
    case OT_ARRAY:
        if (!sq_isnumeric(key)) {
            Raise_Error("indexing %s with %s", GetTypeName(self), GetTypeName(key));
            return false;
        } else {
            SQInteger idx = ToInteger(key);
            SQArray *a = _array(self);
            if (idx >= 0 && idx < a->Size()) {
                a->_values[(size_t)idx] = val;
                return true;
            }
            Raise_IdxError(key);
            return false;
        }
    case OT_CLASS:
        // members of a class are only added or replaced with '<-'
        Raise_Error("trying to set '%s'", GetTypeName(self));
        return false;
    default: break;
    }
    switch (FallBackSet(self, key, val)) {
    case FALLBACK_OK: return true;
    case FALLBACK_NO_MATCH: break;
    case FALLBACK_ERROR: return false;
    }
    if (thisfallback && sq_type(_roottable) == OT_TABLE) {
        if (_table(_roottable)->Set(key, val)) return true;
    }
    Raise_IdxError(key);
    return false;
}

// Implements the '<-' operator. A null key is refused for every type before the object is looked
// at.
bool SQVM::NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
    if (sq_type(key) == OT_NULL) {
        Raise_Error("null cannot be used as index");
        return false;
    }
    switch (sq_type(self)) {
    case OT_TABLE: {
        bool rawcall = true;
        if (_table(self)->_delegate) {
            SQObjectPtr res;
            // _newslot is asked only when the key is not yet present in the table itself; an
            // existing slot is simply overwritten. When the metamethod does run, nothing is stored
            // here, and it is up to the metamethod whether the value ends up in the table.
            if (!_table(self)->Get(key, res)) {
                SQObjectPtr closure;
                if (_delegable(self)->GetMetaMethod(this, MT_NEWSLOT, closure)) {
                    Push(self);
                    Push(key);
                    Push(val);
                    if (!CallMetaMethod(closure, MT_NEWSLOT, 3, res)) return false;
                    rawcall = false;
                }
            }
        }
        if (rawcall) _table(self)->NewSlot(key, val);
        break;
    }
    case OT_INSTANCE: {
        SQObjectPtr res, closure;
        if (_instance(self)->GetMetaMethod(this, MT_NEWSLOT, closure)) {
            Push(self);
            Push(key);
            Push(val);
            if (!CallMetaMethod(closure, MT_NEWSLOT, 3, res)) return false;
            break;
        }
        Raise_Error("class instances do not support the new slot operator");
        return false;
    }
    case OT_CLASS:
        if (!_class(self)->NewSlot(_ss, key, val, bstatic)) {
            // The class refuses a new member either because it is locked or because the name is
            // taken. The lock is tested to pick the matching message.
            if (_class(self)->_locked) {
                Raise_Error("trying to modify a class that has already been instantiated");
            } else {
                SQObjectPtr oval = PrintObjVal(key);
                Raise_Error("the property '%s' already exists", _stringval(oval));
            }
            return false;
        }
        break;
    default:
        Raise_Error("indexing %s with %s", GetTypeName(self), GetTypeName(key));
        return false;
    }
    return true;
}

// Adds a class member together with optional attributes. A _newmember metamethod takes over the
// whole job unless raw is set: it receives the class, key, value, attributes and the static flag,
// and neither the member nor the attributes are stored here.
bool SQVM::NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val,
                    const SQObjectPtr &attrs, bool bstatic, bool raw) {
    if (sq_type(self) != OT_CLASS) {
        Raise_Error("object must be a class");
        return false;
    }
    SQClass *c = _class(self);
    if (!raw) {
        SQObjectPtr mm = c->_metamethods[MT_NEWMEMBER];
        if (sq_type(mm) != OT_NULL) {
            SQObjectPtr res;
            Push(self);
            Push(key);
            Push(val);
            Push(attrs);
            Push(SQObjectPtr(bstatic));
            return CallMetaMethod(mm, MT_NEWMEMBER, 5, res);
        }
    }
    if (!NewSlot(self, key, val, bstatic)) return false;
    if (sq_type(attrs) != OT_NULL) c->SetAttributes(key, attrs);
    return true;
}

// _delslot is asked first, and what it returns becomes the result of the expression. Without it
// only tables can lose a slot.
bool SQVM::DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res) {
    switch (sq_type(self)) {
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr t, closure;
        bool has = sq_type(self) == OT_INSTANCE ? _instance(self)->GetMetaMethod(this, MT_DELSLOT, closure)
                                               : _delegable(self)->GetMetaMethod(this, MT_DELSLOT, closure);
        if (has) {
            Push(self);
            Push(key);
            return CallMetaMethod(closure, MT_DELSLOT, 2, res);
        }
        if (sq_type(self) == OT_TABLE) {
            // The value is read into t before the slot is removed, because the delete expression
            // yields the removed value. A missing key is an error, not a silent success.
            if (_table(self)->Get(key, t)) {
                _table(self)->Remove(key);
            } else {
                Raise_IdxError(key);
                return false;
            }
        } else {
            Raise_Error("cannot delete a slot from %s", GetTypeName(self));
            return false;
        }
        res = t;
        return true;
    }
    default:
        Raise_Error("attempt to delete a slot from a %s", GetTypeName(self));
        return false;
    }
}

bool SQVM::Clone(const SQObjectPtr &self, SQObjectPtr &target) {
    // A copy costs a pass over what it copies.
    SQInteger values = 0;
    // Each used table slot counts twice, once for its key and once for its value, so a table of
    // 500 slots is charged as 1000 values. Instances are not weighed and pass with 0.
    if (sq_type(self) == OT_TABLE) values = _table(self)->CountUsed() * 2;
    else if (sq_type(self) == OT_ARRAY) values = _array(self)->Size();
    if (!WatchWork(values / SQ_WATCH_VALUES_PER_UNIT)) return false;
    switch (sq_type(self)) {
    case OT_TABLE: {
        SQObjectPtr newobj(_table(self)->Clone());
        SQObjectPtr closure;
        // _cloned runs on the finished copy as 'this', with the original as its argument. If it
        // fails, target is left untouched.
        if (_table(self)->GetMetaMethod(this, MT_CLONED, closure)) {
            SQObjectPtr res;
            Push(newobj);
            Push(self);
            if (!CallMetaMethod(closure, MT_CLONED, 2, res)) return false;
        }
        target = newobj;
        break;
    }
    case OT_INSTANCE: {
        SQObjectPtr newobj(_instance(self)->Clone(_ss));
        SQObjectPtr closure;
        if (_instance(self)->GetMetaMethod(this, MT_CLONED, closure)) {
            SQObjectPtr res;
            Push(newobj);
            Push(self);
            if (!CallMetaMethod(closure, MT_CLONED, 2, res)) return false;
        }
        target = newobj;
        break;
    }
    case OT_ARRAY:
        target = SQObjectPtr(_array(self)->Clone());
        break;
    default:
        Raise_Error("cloning a %s", GetTypeName(self));
        return false;
    }
    return true;
}

// Puts two values in order and returns -1, 0 or 1, or whatever integer a _cmp metamethod gives. A
// false return means that an error was raised, not that one value is smaller.
bool SQVM::ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &result) {
    SQObjectType t1 = sq_type(o1), t2 = sq_type(o2);
    if (t1 == t2) {
        if (_rawval(o1) == _rawval(o2) && t1 != OT_FLOAT) { result = 0; return true; }
        switch (t1) {
        case OT_STRING: {
            SQString *a = _string(o1), *b = _string(o2);
            // Compares bytes over the common length and lets the shorter string come first if
            // these are equal: "ab" sorts before "abc", and "b" after both.
            int c = memcmp(a->_val, b->_val, (size_t)std::min(a->_len, b->_len));
            if (c == 0) c = a->_len < b->_len ? -1 : (a->_len > b->_len ? 1 : 0);
            result = c < 0 ? -1 : (c > 0 ? 1 : 0);
            return true;
        }
        case OT_INTEGER: result = _integer(o1) < _integer(o2) ? -1 : (_integer(o1) > _integer(o2) ? 1 : 0); return true;
        case OT_FLOAT: result = _float(o1) < _float(o2) ? -1 : (_float(o1) > _float(o2) ? 1 : 0); return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE: {
            SQObjectPtr closure;
            bool has = t1 == OT_INSTANCE ? _instance(o1)->GetMetaMethod(this, MT_CMP, closure)
                                        : _delegable(o1)->GetMetaMethod(this, MT_CMP, closure);
            if (has) {
                SQObjectPtr res;
                Push(o1);
                Push(o2);
                if (!CallMetaMethod(closure, MT_CMP, 2, res)) return false;
                if (sq_type(res) != OT_INTEGER) {
                    Raise_Error("_cmp must return an integer");
                    return false;
                }
                // The number is passed on as it is, so callers test its sign and must not expect
                // just -1, 0 or 1.
                result = _integer(res);
                return true;
            }
        }
            // fall through
        default:
            // Objects without an order of their own are ranked by their raw payload, which for
            // counted objects is the address. Such an order holds only as long as the objects
            // live. For booleans it puts false before true.
            result = _rawval(o1) < _rawval(o2) ? -1 : 1;
            return true;
        }
    }
    if (BothNumeric(o1, o2)) {
        // An integer meeting a float is compared as a float, so large integers can lose low digits
        // and compare equal to a near neighbour.
        SQFloat a = ToFloat(o1), b = ToFloat(o2);
        result = a < b ? -1 : (a > b ? 1 : 0);
        return true;
    }
    // Null sorts below every value of another type, which lets containers with gaps be sorted. All
    // other mixed pairs are an error.
    if (t1 == OT_NULL) { result = -1; return true; }
    if (t2 == OT_NULL) { result = 1; return true; }
    Raise_CompareError(o1, o2);
    return false;
}

bool SQVM::CMP_OP_B(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res) {
    SQInteger r;
    if (!ObjCmp(o1, o2, r)) return false;
    switch (op) {
    case CMP_LT: res = r < 0; break;
    case CMP_LE: res = r <= 0; break;
    case CMP_GT: res = r > 0; break;
    case CMP_GE: res = r >= 0; break;
    default: res = false;
    }
    return true;
}

bool SQVM::CMP_OP(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res) {
    if (op == CMP_3W) {
        SQInteger r;
        if (!ObjCmp(o1, o2, r)) return false;
        res = SQObjectPtr(r);
        return true;
    }
    bool b;
    if (!CMP_OP_B(op, o1, o2, b)) return false;
    res = SQObjectPtr(b);
    return true;
}

// Equality never calls metamethods and cannot fail. Values of one type compare by payload, which
// is enough for strings because equal texts are interned as one object. Floats compare as numbers,
// so 0.0 equals -0.0 and a NaN differs even from itself. Across types only numbers can match, so 1
// == 1.0 holds.
bool SQVM::IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res) {
    if (sq_type(o1) == sq_type(o2)) {
        if (sq_type(o1) == OT_FLOAT) res = _float(o1) == _float(o2);
        else res = _rawval(o1) == _rawval(o2);
    } else if (BothNumeric(o1, o2)) {
        res = ToFloat(o1) == ToFloat(o2);
    } else {
        res = false;
    }
    return true;
}

// The text of a value that prints without metamethods, written to buf (at
// least 64 bytes); returns its length, or -1 for values that need ToString.
static SQInteger PlainText(const SQObject &o, char *buf) {
    const char *word;
    switch (sq_type(o)) {
    // A 64-bit integer needs at most 20 characters, so it fits. to_chars writes no terminator;
    // callers must use the returned length and not treat buf as a C string.
    case OT_INTEGER: return std::to_chars(buf, buf + 64, (long long)_integer(o)).ptr - buf;
    case OT_FLOAT: return snprintf(buf, 64, "%g", (double)_float(o));
    case OT_BOOL: word = _integer(o) ? "true" : "false"; break;
    case OT_NULL: word = "null"; break;
    default: return -1;
    }
    size_t n = strlen(word);
    memcpy(buf, word, n);
    return (SQInteger)n;
}

// Gives the printable text of a value, with _tostring consulted for tables, userdata and instances
// only. It returns false just when that metamethod fails.
bool SQVM::ToString(const SQObjectPtr &o, SQObjectPtr &res) {
    char buf[64];
    if (sq_type(o) == OT_STRING) {
        res = o;
        return true;
    }
    SQInteger n = PlainText(o, buf);
    if (n >= 0) {
        res = SQStr(_ss, buf, n);
        return true;
    }
    if (sq_type(o) == OT_TABLE || sq_type(o) == OT_USERDATA || sq_type(o) == OT_INSTANCE) {
        SQObjectPtr closure;
        bool has = sq_type(o) == OT_INSTANCE ? _instance(o)->GetMetaMethod(this, MT_TOSTRING, closure)
                                            : _delegable(o)->GetMetaMethod(this, MT_TOSTRING, closure);
        if (has) {
            Push(o);
            if (!CallMetaMethod(closure, MT_TOSTRING, 1, res)) return false;
            // A result that is not a string is ignored, and the default text with the type and
            // address is used instead.
            if (sq_type(res) == OT_STRING) return true;
        }
    }
    snprintf(buf, sizeof(buf), "(%s : 0x%p)", GetTypeName(o), (void *)_rawval(o));
    res = SQStr(_ss, buf);
    return true;
}

bool SQVM::StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest) {
    // Numbers and other plain values are formatted straight into the result, so
    // that "key" + i interns one string, not two.
    char abuf[64], bbuf[64];
    // These hold the strings made by ToString, since as and bs point into their characters until
    // the copy is done.
    SQObjectPtr a, b;
    const SQChar *as, *bs;
    SQInteger l, ol;
    if (sq_type(str) == OT_STRING) { as = _stringval(str); l = _string(str)->_len; }
    else if ((l = PlainText(str, abuf)) >= 0) as = abuf;
    else if (!ToString(str, a)) return false;
    else { as = _stringval(a); l = _string(a)->_len; }
    if (sq_type(obj) == OT_STRING) { bs = _stringval(obj); ol = _string(obj)->_len; }
    else if ((ol = PlainText(obj, bbuf)) >= 0) bs = bbuf;
    else if (!ToString(obj, b)) return false;
    else { bs = _stringval(b); ol = _string(b)->_len; }
    // The size is checked against the allowance before the buffer is requested, so a script that
    // keeps doubling a string is stopped before the memory is taken.
    if (!AllocationAllowed((SQUnsignedInteger)(l + ol + 1))) return false;
    // The copy and the interning's hash cost a pass over both texts.
    if (!WatchWork((l + ol) / SQ_WATCH_BYTES_PER_UNIT)) return false;
    // The scratch buffer belongs to the shared state and is requested only now, after both
    // conversions: a _tostring run by them may join strings itself and use the same buffer.
    SQChar *s = _ss->GetScratchPad(l + ol + 1);
    memcpy(s, as, (size_t)l);
    memcpy(s + l, bs, (size_t)ol);
    dest = SQStr(_ss, s, l + ol);
    return true;
}

static SQMetaMethod ArithMM(int op) {
    switch (op) {
    case '+': return MT_ADD;
    case '-': return MT_SUB;
    case '/': return MT_DIV;
    case '*': return MT_MUL;
    case '%': return MT_MODULO;
    }
    return MT_ADD;
}

// Only the left operand is asked for a metamethod. With a _add on the instance v, v + 1 calls it,
// while 1 + v ends in the error below.
bool SQVM::ArithMetaMethod(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest) {
    SQMetaMethod mm = ArithMM(op);
    if (sq_type(o1) & SQOBJECT_DELEGABLE) {
        SQObjectPtr closure;
        bool has = sq_type(o1) == OT_INSTANCE ? _instance(o1)->GetMetaMethod(this, mm, closure)
                                             : _delegable(o1)->GetMetaMethod(this, mm, closure);
        if (has) {
            Push(o1);
            Push(o2);
            return CallMetaMethod(closure, mm, 2, dest);
        }
    }
    Raise_Error("arith op %c on between '%s' and '%s'", op, GetTypeName(o1), GetTypeName(o2));
    return false;
}

// Computes a binary operation in order of preference: two integers, mixed numbers as floats,
// string joining, then metamethods. The slower paths build their result in tmp and store it last,
// because trg may be the same object as one of the operands.
bool SQVM::ARITH_OP(int op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
    SQObjectType t1 = sq_type(o1), t2 = sq_type(o2);
    if (t1 == OT_INTEGER && t2 == OT_INTEGER) {
        SQInteger a = _integer(o1), b = _integer(o2), r;
        switch (op) {
        // The sum is formed in unsigned arithmetic, where wrapping is defined; signed overflow
        // would be undefined in C++. 9223372036854775807 + 1 thus becomes -9223372036854775808.
        case '+': r = (SQInteger)((uint64_t)a + (uint64_t)b); break;
        case '-': r = (SQInteger)((uint64_t)a - (uint64_t)b); break;
        case '*': r = (SQInteger)((uint64_t)a * (uint64_t)b); break;
        case '/':
            if (b == 0) { Raise_Error("division by zero"); return false; }
            // Dividing the smallest integer by -1 does not fit the type and traps on common
            // processors, so -1 is handled as a wrapping negation. The remainder by -1 below is 0
            // for the same reason. Otherwise C++ truncation applies: -7 / 2 is -3 and -7 % 2 is
            // -1.
            r = b == -1 ? (SQInteger)(0 - (uint64_t)a) : a / b;
            break;
        case '%':
            if (b == 0) { Raise_Error("modulo by zero"); return false; }
            r = b == -1 ? 0 : a % b;
            break;
        default: return false;
        }
        SetInt(trg, r);
        return true;
    }
    if (BothNumeric(o1, o2)) {
        SQFloat a = ToFloat(o1), b = ToFloat(o2), r;
        switch (op) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        case '/': r = a / b; break;
        // fmod keeps the sign of the left operand, in line with the integer case. Float division
        // and remainder by zero raise no error here and give infinity or NaN.
        case '%': r = std::fmod(a, b); break;
        default: return false;
        }
        SetFloat(trg, r);
        return true;
    }
    // One string operand is enough to turn '+' into joining, and this comes before metamethods:
    // "x" + v uses the _tostring of v, not its _add.
    if (op == '+' && (t1 == OT_STRING || t2 == OT_STRING)) {
        SQObjectPtr tmp;
        if (!StringCat(o1, o2, tmp)) return false;
        trg = std::move(tmp);
        return true;
    }
    SQObjectPtr tmp;
    if (!ArithMetaMethod(op, o1, o2, tmp)) return false;
    trg = std::move(tmp);
    return true;
}

bool SQVM::BW_OP(int op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
    if (sq_type(o1) == OT_INTEGER && sq_type(o2) == OT_INTEGER) {
        SQInteger a = _integer(o1), b = _integer(o2), r;
        switch (op) {
        case BW_AND: r = a & b; break;
        case BW_OR: r = a | b; break;
        case BW_XOR: r = a ^ b; break;
        // The shift count is reduced to 0..63, because a larger shift is undefined in C++. 1 << 65
        // therefore equals 1 << 1, which is 2.
        case BW_SHL: r = (SQInteger)((uint64_t)a << (b & 63)); break;
        case BW_SHR: r = a >> (b & 63); break;
        // The unsigned shift fills with zeros where the one above keeps the sign: -8 shifted by 1
        // gives -4 there and 9223372036854775804 here.
        case BW_USHR: r = (SQInteger)((uint64_t)a >> (b & 63)); break;
        default: r = 0;
        }
        SetInt(trg, r);
        return true;
    }
    Raise_Error("bitwise op between '%s' and '%s'", GetTypeName(o1), GetTypeName(o2));
    return false;
}

bool SQVM::NEG_OP(SQObjectPtr &trg, const SQObjectPtr &o) {
    switch (sq_type(o)) {
    // Negation wraps, so the smallest integer stays itself instead of overflowing.
    case OT_INTEGER: SetInt(trg, (SQInteger)(0 - (uint64_t)_integer(o))); return true;
    case OT_FLOAT: SetFloat(trg, -_float(o)); return true;
    case OT_TABLE:
    case OT_USERDATA:
    case OT_INSTANCE: {
        SQObjectPtr closure;
        bool has = sq_type(o) == OT_INSTANCE ? _instance(o)->GetMetaMethod(this, MT_UNM, closure)
                                            : _delegable(o)->GetMetaMethod(this, MT_UNM, closure);
        if (has) {
            SQObjectPtr res;
            Push(o);
            if (!CallMetaMethod(closure, MT_UNM, 1, res)) return false;
            trg = res;
            return true;
        }
        break;
    }
    default: break;
    }
    Raise_Error("attempt to negate a %s", GetTypeName(o));
    return false;
}

// A _typeof metamethod may return any value, and it is handed on without a check. Everything else
// gets its built-in type name.
bool SQVM::TypeOf(const SQObjectPtr &obj1, SQObjectPtr &dest) {
    if (sq_type(obj1) == OT_TABLE || sq_type(obj1) == OT_INSTANCE || sq_type(obj1) == OT_USERDATA) {
        SQObjectPtr closure;
        bool has = sq_type(obj1) == OT_INSTANCE ? _instance(obj1)->GetMetaMethod(this, MT_TYPEOF, closure)
                                               : _delegable(obj1)->GetMetaMethod(this, MT_TYPEOF, closure);
        if (has) {
            Push(obj1);
            return CallMetaMethod(closure, MT_TYPEOF, 1, dest);
        }
    }
    dest = SQStr(_ss, GetTypeName(obj1));
    return true;
}

// Only a right operand that is not a class is an error. A left operand that is not an instance
// simply gives false, so 5 instanceof SomeClass is a valid test.
bool SQVM::InstanceOf(const SQObjectPtr &cls, const SQObjectPtr &ins, bool &res) {
    if (sq_type(cls) != OT_CLASS) {
        Raise_Error("cannot apply instanceof between a %s and a %s", GetTypeName(cls), GetTypeName(ins));
        return false;
    }
    res = sq_type(ins) == OT_INSTANCE && _instance(ins)->InstanceOf(_class(cls));
    return true;
}

bool SQVM::CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor) {
    inst = SQObjectPtr(theclass->CreateInstance());
    // Without a constructor the out value is set to null, since the caller decides by its type
    // whether there is anything to call.
    if (!theclass->GetConstructor(constructor)) constructor.Null();
    return true;
}

// Iteration step. 'base' is the absolute stack index of the container; the iterator,
// key and value follow it.
static bool ForeachStep(SQVM *v, SQInteger base, bool &done) {
    // The container is copied so that it stays alive and addressable while metamethods or a
    // generator run. itr, in contrast, is a reference into the stack and is read only before such
    // a call; results are written by indexing _stack again.
    SQObjectPtr container = v->_stack[base];
    SQObjectPtr &itr = v->_stack[base + 1];
    done = false;
    switch (sq_type(container)) {
    case OT_TABLE: {
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        SQObjectPtr k, val;
        // The iterator register holds the position at which to continue, starting from null. Next
        // returns a negative number once no used slot is left.
        SQInteger next = _table(container)->Next(pos, k, val);
        if (next < 0) { done = true; return true; }
        v->_stack[base + 1] = SQObjectPtr(next);
        v->_stack[base + 2] = std::move(k);
        v->_stack[base + 3] = _realval(val);
        return true;
    }
    case OT_ARRAY: {
        SQInteger idx = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        if (idx >= _array(container)->Size()) { done = true; return true; }
        v->_stack[base + 1] = SQObjectPtr(idx + 1);
        v->_stack[base + 2] = SQObjectPtr(idx);
        v->_stack[base + 3] = _realval(_array(container)->_values[(size_t)idx]);
        return true;
    }
    case OT_STRING: {
        SQInteger idx = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        if (idx >= _string(container)->_len) { done = true; return true; }
        v->_stack[base + 1] = SQObjectPtr(idx + 1);
        v->_stack[base + 2] = SQObjectPtr(idx);
        v->_stack[base + 3] = SQObjectPtr((SQInteger)(signed char)_string(container)->_val[idx]);
        return true;
    }
    case OT_CLASS: {
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        SQObjectPtr k, val;
        SQInteger next = _class(container)->_members->Next(pos, k, val);
        if (next < 0) { done = true; return true; }
        SQClass *c = _class(container);
        // The member table stores only where a member lives, so the entry is resolved into the
        // default value of a field or into the method itself.
        SQObjectPtr mv = _realval(_isfield(val) ? c->_defaultvalues[_member_idx(val)].val : c->_methods[_member_idx(val)].val);
        v->_stack[base + 1] = SQObjectPtr(next);
        v->_stack[base + 2] = std::move(k);
        v->_stack[base + 3] = std::move(mv);
        return true;
    }
    case OT_USERDATA:
    case OT_INSTANCE: {
        SQObjectPtr closure;
        bool has = sq_type(container) == OT_INSTANCE
                       ? _instance(container)->GetMetaMethod(v, MT_NEXTI, closure)
                       : _delegable(container)->GetMetaMethod(v, MT_NEXTI, closure);
        if (!has) {
            v->Raise_Error("_nexti failed");
            return false;
        }
        SQObjectPtr res;
        v->Push(container);
        // _nexti receives the previous index, null on the first step, and returns the next one or
        // null to end the loop. The value for that index is then read through Get, so _get can
        // supply it.
        v->Push(SQObjectPtr(v->_stack[base + 1]));
        if (!v->CallMetaMethod(closure, MT_NEXTI, 2, res)) return false;
        if (sq_type(res) == OT_NULL) { done = true; return true; }
        SQObjectPtr val;
        if (!v->Get(container, res, val, false, false)) {
            v->Raise_Error("_nexti returned an invalid idx");
            return false;
        }
        v->_stack[base + 1] = res;
        v->_stack[base + 2] = res;
        v->_stack[base + 3] = val;
        return true;
    }
    case OT_GENERATOR: {
        SQGenerator *g = _generator(container);
        if (g->_state == SQGenerator::eDead) { done = true; return true; }
        if (g->_state == SQGenerator::eRunning) {
            v->Raise_Error("resuming active generator");
            return false;
        }
        // The count is read before the generator runs, because running it may move the stack and
        // leave itr dangling.
        SQInteger idx = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        SQObjectPtr res;
        if (!v->Execute(container, 0, v->_top, res, SQFalse, ET_RESUME_GENERATOR)) return false;
        // The state is checked again after the step: a generator that returned instead of yielding
        // has ended, and its return value is not handed to the loop body.
        if (g->_state == SQGenerator::eDead) { done = true; return true; }
        v->_stack[base + 1] = SQObjectPtr(idx + 1);
        v->_stack[base + 2] = SQObjectPtr(idx);
        v->_stack[base + 3] = res;
        return true;
    }
    default:
        v->Raise_Error("cannot iterate %s", GetTypeName(container));
        return false;
    }
}

// ---------------------------------------------------------------- calls
bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool) {
    // Both the number of frames and the number of slots are limited. Each level that _maxcalls
    // lies above SQ_MAX_CALL_DEPTH allows 64 more slots, so the 64 extra levels given to the error
    // handler add 4096.
    if (_ncalls >= _maxcalls || newtop > SQ_MAX_STACK_SLOTS + (_maxcalls - SQ_MAX_CALL_DEPTH) * 64) {
        Raise_Error("stack overflow");
        return false;
    }
    if (newtop + SQ_MIN_STACK_OVERHEAD > _stackcap) GrowStack(newtop + SQ_MIN_STACK_OVERHEAD);
    // Resizing moves the frames, so the reference to the new frame is taken after it and ci is set
    // from that. The vector grows from 16 to 48 entries, then to 112.
    if ((size_t)_ncalls >= _callsstack.size()) _callsstack.resize(_callsstack.size() * 2 + 16);
    SQCallInfo &nci = _callsstack[(size_t)_ncalls++];
    nci._prevstkbase = _stackbase;
    nci._prevtop = _top;
    // Records how many traps were pending on entry. LeaveFrame cuts the trap list back to this
    // number, so no trap outlives its function.
    nci._etraps = (SQInteger)_etraps.size();
    nci._generator = nullptr;
    nci._root = false;
    nci._target = -1;
    nci._ip = nullptr;
    nci._literals = nullptr;
    ci = &nci;
    _stackbase = newbase;
    _top = newtop;
    return true;
}

// Removes the innermost frame and restores its caller's base and top. Callers that still need a
// value from the frame must copy it out first, because all its slots are nulled.
void SQVM::LeaveFrame() {
    SQInteger last_top = _top, last_base = _stackbase;
    SQCallInfo &c = *ci;
    _stackbase = c._prevstkbase;
    _top = c._prevtop;
    if ((SQInteger)_etraps.size() > c._etraps) _etraps.resize((size_t)c._etraps);
    // The closure is moved to a local and released at the very end, when the frame bookkeeping is
    // already consistent, as dropping the last reference can run further release code.
    SQObjectPtr cl = std::move(c._closure);
    _ncalls--;
    ci = _ncalls ? &_callsstack[(size_t)_ncalls - 1] : nullptr;
    // Captured variables must be copied out before the loop below clears the slots; the other way
    // round, closures would find null in them.
    if (_openouters && _openouters->_idx >= last_base) CloseOuters(last_base);
    for (SQInteger i = last_base; i < last_top; i++) _stack[i].Null();
}

// Prepares a script call whose arguments already lie at stackbase, with 'this' in the first slot.
// target is the caller's register for the result, or -1 for none. On a false return no frame has
// been entered and the arguments are still where they were or partly consumed, so clearing them is
// up to the caller.
bool SQVM::StartCall(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall) {
    SQFunctionProto *func = closure->proto();
    SQInteger paramssize = func->_nparameters;
    SQInteger newtop = stackbase + func->_stacksize;
    // Room is made before the arguments are arranged, since the variadic array and the default
    // values may be written beyond the present end of the stack.
    if (newtop + SQ_MIN_STACK_OVERHEAD > _stackcap) {
        if (newtop > SQ_MAX_STACK_SLOTS + (_maxcalls - SQ_MAX_CALL_DEPTH) * 64) {
            Raise_Error("stack overflow");
            return false;
        }
        GrowStack(newtop + SQ_MIN_STACK_OVERHEAD);
    }
    if (func->_varparams) {
        if (nargs < paramssize) {
            Raise_Error("wrong number of parameters");
            return false;
        }
        // Surplus arguments go into one array that sits right behind the named parameters. With 2
        // parameters counting 'this' and 4 arguments, the array gets 2 values and lands in slot 2.
        SQInteger nvargs = nargs - paramssize;
        SQArray *arr = SQArray::Create(_ss, nvargs);
        SQObjectPtr arrobj(arr);
        for (SQInteger i = 0; i < nvargs; i++) {
            arr->_values[(size_t)i] = std::move(_stack[stackbase + paramssize + i]);
        }
        _stack[stackbase + paramssize] = arrobj;
    } else if (paramssize != nargs) {
        SQInteger ndef = func->_ndefaultparams;
        SQInteger diff;
        if (ndef && nargs < paramssize && (diff = paramssize - nargs) <= ndef) {
            // Only the missing tail is filled from the defaults. With 4 parameters, 2 of them with
            // defaults, and 3 arguments, diff is 1, so n starts at 1 and slot 3 receives
            // _defaultparams[1].
            for (SQInteger n = ndef - diff; n < ndef; n++)
                _stack[stackbase + paramssize - ndef + n] = closure->_defaultparams[(size_t)n];
        } else {
            Raise_Error("wrong number of parameters");
            return false;
        }
    }
    // A closure bound to an environment replaces the 'this' it was called with. The binding is a
    // weak reference, so it does not keep the environment alive.
    if (sq_type(closure->_env) == OT_WEAKREF) _stack[stackbase] = _weakref(closure->_env)->_obj;
    if (!EnterFrame(stackbase, newtop, tailcall)) return false;
    ci->_closure = SQObjectPtr(closure);
    ci->_literals = func->_literals.data();
    ci->_ip = func->_instructions.data();
    ci->_target = target;
    if (_debughook) CallDebugHook('c');
    return true;
}

// Runs a native function in a frame of its own. The arguments are checked before the frame exists,
// so those failures need no cleanup. suspend is set when the function asks to suspend the machine;
// acting on it is left to the caller.
bool SQVM::CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval,
                      SQInteger target, bool &suspend, bool &) {
    SQInteger nparamscheck = nclosure->_nparamscheck;
    suspend = false;
    if (!NativeLevelLeft(ET_CALL)) return false;
    // A positive number demands exactly that many arguments, a negative one at least its absolute
    // value, and 0 accepts any. 'this' is counted: 3 means two written arguments, and -2 means one
    // or more.
    if ((nparamscheck > 0 && nparamscheck != nargs) || (nparamscheck < 0 && nargs < -nparamscheck)) {
        Raise_Error("wrong number of parameters");
        return false;
    }
    SQInteger tcs = (SQInteger)nclosure->_typecheck.size();
    if (tcs) {
        for (SQInteger i = 0; i < nargs && i < tcs; i++) {
            SQInteger mask = nclosure->_typecheck[(size_t)i];
            if (mask != -1 && !(sq_type(_stack[newbase + i]) & mask)) {
                Raise_ParamTypeError(i, mask, sq_type(_stack[newbase + i]));
                return false;
            }
        }
    }
    SQInteger outers = (SQInteger)nclosure->_outervalues.size();
    // The values captured by the native closure are placed on top of the arguments and belong to
    // its frame, so the function finds them above the last argument and LeaveFrame clears them.
    if (!EnterFrame(newbase, newbase + nargs + outers, false)) return false;
    ci->_closure = SQObjectPtr(nclosure);
    ci->_target = target;
    for (SQInteger i = 0; i < outers; i++) _stack[newbase + nargs + i] = nclosure->_outervalues[(size_t)i];
    if (sq_type(nclosure->_env) == OT_WEAKREF) _stack[newbase] = _weakref(nclosure->_env)->_obj;
    _nnativecalls++;
    SQInteger ret;
    {
        // Both depths are noted after the native's own frame was entered. Unwinding an exception
        // goes back to exactly this point, and the common path below then removes that frame as
        // for any other error.
        const SQInteger ncalls = _ncalls;
        const SQInteger nnative = _nnativecalls;
        SQRunning running(_ss);
        try {
            ret = (nclosure->_function)(this);
        } catch (const std::bad_alloc &e) {
            // Nothing may unwind through the machine: the native's frame
            // (and any left above it) goes, and the script sees an error.
            while (_ncalls > ncalls) LeaveFrame();
            _nnativecalls = nnative;
            RaiseAllocationFailure(e);
            ret = SQ_ERROR;
        }
    }
    _nnativecalls--;
    // The suspend code is told apart before the sign test, so it is not taken for an error. The
    // value handed out is the first argument after 'this', or null without one.
    if (ret == SQ_SUSPEND_FLAG) {
        suspend = true;
        retval = nargs > 1 ? SQObjectPtr(_stack[newbase + 1]) : SQObjectPtr();
    } else if (ret < 0) {
        LeaveFrame();
        return false;
    } else if (ret) {
        // A positive result means that the function left its return value on top of the stack. It
        // is copied before LeaveFrame clears the slots.
        retval = _stack[_top - 1];
    } else {
        retval.Null();
    }
    LeaveFrame();
    return true;
}

// Calls any callable value with nparams values starting at stackbase, 'this' first. The caller
// still owns these slots and removes them afterwards. raiseerror allows the error handler to run,
// which happens only if no trap is pending that might catch the error.
bool SQVM::Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres,
                SQBool raiseerror) {
    SQObjectPtr cl = closure;
    switch (sq_type(cl)) {
    case OT_CLOSURE:
        return Execute(cl, nparams, stackbase, outres, raiseerror);
    case OT_NATIVECLOSURE: {
        bool suspend, tailcall;
        if (!CallNative(_nativeclosure(cl), nparams, stackbase, outres, -1, suspend, tailcall)) {
            if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
            return false;
        }
        if (suspend) {
            _suspended = true;
            // The native was called without a script frame to return to, so the suspension is
            // marked as belonging to the root and no register is waiting for a value.
            _suspended_root = true;
            _suspended_target = -1;
        }
        return true;
    }
    case OT_CLASS: {
        SQObjectPtr constr, temp;
        CreateClassInstance(_class(cl), outres, constr);
        SQObjectType ctype = sq_type(constr);
        if (ctype == OT_NATIVECLOSURE || ctype == OT_CLOSURE) {
            // The new instance takes the place of 'this' for the constructor. What the constructor
            // returns goes to temp and is dropped, as calling a class yields the instance. A class
            // without a constructor accepts any arguments and ignores them.
            _stack[stackbase] = outres;
            SQObjectPtr inst = outres;
            if (!Call(constr, nparams, stackbase, temp, raiseerror)) return false;
            outres = inst;
        }
        return true;
    }
    default: {
        // _call receives the object as 'this' followed by the original
        // arguments. It may be a callable object itself, and its _call
        // another: followed a level at a time, in a loop, and only so far.
        SQObjectPtr callee = cl;
        SQInteger inserted = 0;
        bool ok = false;
        for (;;) {
            const SQObjectType t = sq_type(callee);
            if (t == OT_CLOSURE || t == OT_NATIVECLOSURE || t == OT_CLASS) {
                // Marks the call as a metamethod call, so that NativeLevelLeft can name _call if
                // the chain runs too deep.
                if (inserted > 0) _callingmetamethod = MT_CALL;
                ok = Call(callee, nparams + inserted, stackbase, outres, raiseerror);
                _callingmetamethod = -1;
                break;
            }
            SQObjectPtr mm;
            bool callable = ((t == OT_TABLE || t == OT_USERDATA) && _delegable(callee)->GetMetaMethod(this, MT_CALL, mm)) ||
                            (t == OT_INSTANCE && _instance(callee)->GetMetaMethod(this, MT_CALL, mm));
            if (!callable) {
                Raise_Error("attempt to call '%s'", GetTypeName(callee));
            } else if (inserted >= SQ_MAX_NATIVE_CALLS) {
                Raise_Error("metamethod chain too deep (_call)");
                callable = false;
            }
            if (!callable) {
                if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
                break;
            }
            EnsureStack(1);
            // Shifts the arguments up by one, from the top down so that none is overwritten before
            // it is moved. Calling an object o with [this, a] thus becomes a call of its _call
            // with [o, this, a].
            for (SQInteger i = _top - 1; i >= stackbase; i--) {
                if (i + 1 >= _stackcap) GrowStack(i + 2);
                _stack[i + 1] = _stack[i];
            }
            _top++;
            _stack[stackbase] = callee;
            inserted++;
            callee = mm;
        }
        // One slot is taken off the top for each object that was inserted, which brings _top back
        // to the value the caller knows.
        for (; inserted > 0; inserted--) _stack[--_top].Null();
        return ok;
    }
    }
}

// ---------------------------------------------------------------- interpreter
#define R(x) stk[x]
#define SQ_NEXT continue
#define I (*pI)
// Stores the local instruction pointer in the frame. This has to happen before anything that may
// raise an error, report a line, call another function or leave the loop, since all of these read
// the frame's copy.
#define SYNC() (ci->_ip = ip)
#define RELOAD() (stk = _stack + _stackbase)
#define THROW() { SYNC(); goto exception_trap; }
// Wraps every operation that may run other code. The expression must not use references to
// registers, because the stack may move under it: operands are copied to locals first, and stk is
// refreshed before the result is stored.
#define SLOWOP(expr) { SYNC(); if (!(expr)) goto exception_trap; RELOAD(); }

// Runs one closure, or resumes a generator or a suspended machine, until the frame it started is
// left. True with a value in outres means return, yield or suspension; false means an error that
// no trap within this call caught. Calls between script functions stay in the same loop and do not
// use up C stack.
bool SQVM::Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres,
                   SQBool raiseerror, SQExecType et) {
    if (!NativeLevelLeft(et)) return false;
    _nnativecalls++;
    struct Dec {
        SQInteger &n;
        ~Dec() { n--; }
    } dec{_nnativecalls};
    SQRunning running(_ss);
    // The depth on entry is the border of this call: traps and frames up to it belong to an outer
    // Execute and must not be touched here.
    SQInteger entry_ncalls = _ncalls;
    SQObjectPtr clo = closure;
    const SQInstruction *ip = nullptr;
    SQObjectPtr *stk = nullptr;
    SQObjectPtr *K = nullptr;
    SQClosure *cl = nullptr;
    // Receives the results of slow operations. Passing a register as the destination instead would
    // leave a dangling reference once the stack grows.
    SQObjectPtr tmp;
    const SQInstruction *pI = nullptr;

    switch (et) {
    case ET_CALL: {
        SQClosure *c = _closure(clo);
        if (c->proto()->_bgenerator) {
            // calling a generator function creates the generator; its body runs on resume
            SQFunctionProto *f = c->proto();
            SQInteger paramssize = f->_nparameters;
            if (nargs != paramssize && !(f->_ndefaultparams && nargs < paramssize &&
                                         paramssize - nargs <= f->_ndefaultparams) && !f->_varparams) {
                Raise_Error("wrong number of parameters");
                if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
                return false;
            }
            if (!StartCall(c, -1, nargs, stackbase, false)) {
                if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
                return false;
            }
            SQGenerator *g = SQGenerator::Create(_ss, c);
            SQObjectPtr gobj(g);
            g->_stack.resize((size_t)f->_stacksize);
            // The frame was built only to lay out arguments, defaults and variadic values; its
            // registers are copied into the generator and the frame is left at once. The saved
            // instruction pointer is still at the start of the body, so the first resume begins
            // there.
            for (SQInteger i = 0; i < f->_stacksize; i++) g->_stack[(size_t)i] = _stack[_stackbase + i];
            g->_ci = *ci;
            g->_ci._generator = g;
            LeaveFrame();
            outres = gobj;
            return true;
        }
        if (!StartCall(c, -1, nargs, stackbase, false)) {
            if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
            return false;
        }
        // The root flag marks the frame whose return ends this Execute; any deeper script frame
        // returns to its caller inside the loop.
        ci->_root = true;
        if (_watchhook) StartWatchedRun(entry_ncalls);
        break;
    }
    case ET_RESUME_GENERATOR: {
        SQGenerator *g = _generator(clo);
        if (g->_state == SQGenerator::eDead) { Raise_Error("resuming dead generator"); return false; }
        if (g->_state == SQGenerator::eRunning) { Raise_Error("resuming active generator"); return false; }
        SQInteger size = (SQInteger)g->_stack.size();
        // The saved registers are put back above everything in use, so the frame may sit at
        // another place in the stack each time the generator is resumed.
        SQInteger newbase = _top;
        if (!EnterFrame(newbase, newbase + size, false)) return false;
        for (SQInteger i = 0; i < size; i++) _stack[newbase + i] = std::move(g->_stack[(size_t)i]);
        if (g->_outers) {
            // the frame sits above every other frame, so its outers go first in the open list
            SQOuter *last = g->_outers;
            for (SQOuter *o = g->_outers; o; o = o->_next) {
                // While suspended, outers store their slot relative to the frame. A variable in
                // register 3 of a frame placed at 40 gets index 43 again, and its pointer leads
                // back to the live stack.
                o->_idx += newbase;
                o->_valptr = &_stack[o->_idx];
                last = o;
            }
            last->_next = _openouters;
            _openouters = g->_outers;
            g->_outers = nullptr;
        }
        g->_stack.clear();
        ci->_closure = g->_ci._closure;
        ci->_ip = g->_ci._ip;
        ci->_literals = g->_ci._literals;
        ci->_generator = g;
        ci->_root = true;
        ci->_target = -1;
        // The saved traps carry the call depth at which they were pushed. They get the present
        // depth instead, as a generator may be resumed from deeper or shallower code than before.
        for (auto &t : g->_etraps) {
            SQExceptionTrap nt = t;
            nt._ncalls = _ncalls;
            _etraps.push_back(nt);
        }
        g->_etraps.clear();
        g->_state = SQGenerator::eRunning;
        break;
    }
    case ET_RESUME_VM:
    case ET_RESUME_THROW_VM:
        // Resuming takes over every frame that the suspension left behind, so the border is 0 and
        // an uncaught error unwinds them all. The throwing variant goes straight to the trap
        // search with the error already in _lasterror.
        entry_ncalls = 0;
        if (!ci) return false;
        _suspended = false;
        if (et == ET_RESUME_THROW_VM) goto exception_trap;
        break;
    }

    {
exec_frame:
    // Every change of frame comes back to this point, so the four cached locals always describe
    // the frame in ci. The pointers are borrowed: the closure in the frame keeps the code and the
    // literals alive.
    ip = ci->_ip;
    K = ci->_literals;
    cl = _closure(ci->_closure);
    RELOAD();

    // The block starts after exec_frame because C++ forbids jumping into a try block. Jumping out
    // of it is allowed, so the handlers below can leave by goto.
    try {
    for (;;) {
        // ip is advanced before the instruction runs, so jump distances count from the following
        // instruction: at index 10, a distance of 3 leads to 14 and -5 leads to 6.
        pI = ip++;
        switch (I.op) {
        case OP_LINE:
            if (_debughook) {
                SYNC();
                if (!CallDebugHook('l', I.b)) goto exception_trap;
                RELOAD();
            }
            SQ_NEXT;
        case OP_LOAD: R(I.a) = K[I.b]; SQ_NEXT;
        case OP_LOADINT: SetInt(R(I.a), I.b); SQ_NEXT;
        case OP_LOADFLOAT: {
            SQFloat f;
            // The operand holds the bit pattern of a 4-byte float; copying the bytes avoids a
            // conversion and an invalid pointer cast.
            memcpy(&f, &I.b, 4);
            SetFloat(R(I.a), f);
            SQ_NEXT;
        }
        case OP_LOADNULLS:
            for (int32_t i = 0; i < I.b; i++) R(I.a + i).Null();
            SQ_NEXT;
        case OP_LOADBOOL: SetBool(R(I.a), I.b != 0); SQ_NEXT;
        case OP_LOADROOT:
            // '::' names the running closure's root table (setroot), else the
            // machine's
            if (sq_type(cl->_root) == OT_TABLE) R(I.a) = cl->_root;
            else R(I.a) = _roottable;
            SQ_NEXT;
        case OP_MOVE: R(I.a) = R(I.b); SQ_NEXT;
        // _valptr points to a live register while the variable's function still runs, and to the
        // outer's own copy afterwards, so reading and writing need not know which case applies.
        case OP_GETOUTER: R(I.a) = *_outer(cl->_outervalues[(size_t)I.b])->_valptr; SQ_NEXT;
        case OP_SETOUTER: *_outer(cl->_outervalues[(size_t)I.b])->_valptr = R(I.c); SQ_NEXT;
        case OP_GETK: {
            const SQObjectPtr &o = R(I.b);
            const SQObjectPtr &key = K[I.c];
            if (sq_type(o) == OT_TABLE) {
                SQTable::Node *n = _table(o)->FindNode(key);
                // A stored weak reference must yield the object it refers to, so it is left to the
                // general Get. That path also handles a missing key.
                if (n && sq_type(n->val) != OT_WEAKREF) { R(I.a) = n->val; SQ_NEXT; }
            } else if (sq_type(o) == OT_INSTANCE) {
                SQInstance *inst = _instance(o);
                SQTable::Node *n = inst->_class->_members->FindNode(key);
                if (n) {
                    // The entry packs the kind of member and its position into one integer. The
                    // field flag selects between the instance's values and the class's methods,
                    // and the low 24 bits are the index.
                    SQInteger m = _integer(n->val);
                    if (m & MEMBER_TYPE_FIELD) R(I.a) = _realval(inst->_values[m & 0xFFFFFF]);
                    else R(I.a) = _realval(inst->_class->_methods[m & 0xFFFFFF].val);
                    SQ_NEXT;
                }
            }
            SQObjectPtr self = o;
            SLOWOP(Get(self, key, tmp, false, I.x != 0));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_GET: {
            const SQObjectPtr &o = R(I.b);
            const SQObjectPtr &key = R(I.c);
            if (sq_type(o) == OT_ARRAY && sq_type(key) == OT_INTEGER) {
                SQArray *a = _array(o);
                SQInteger idx = _integer(key);
                // The cast turns a negative index into a huge unsigned one, so a single comparison
                // covers both ends: -1 becomes 18446744073709551615 and fails.
                if ((uint64_t)idx < (uint64_t)a->_values.size() &&
                    sq_type(a->_values[(size_t)idx]) != OT_WEAKREF) {
                    R(I.a) = a->_values[(size_t)idx];
                    SQ_NEXT;
                }
            } else if (sq_type(o) == OT_TABLE) {
                SQTable::Node *n = _table(o)->FindNode(key);
                if (n && sq_type(n->val) != OT_WEAKREF) { R(I.a) = n->val; SQ_NEXT; }
            }
            SQObjectPtr self = o, k = key;
            SLOWOP(Get(self, k, tmp, false, false));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_SETK: {
            const SQObjectPtr &o = R(I.a);
            const SQObjectPtr &key = K[I.b];
            if (sq_type(o) == OT_TABLE) {
                SQTable::Node *n = _table(o)->FindNode(key);
                // Only a slot that already exists is written directly. A missing one goes to Set,
                // which knows about delegates, _set and the root table, and raises the error if
                // none applies.
                if (n) { n->val = R(I.c); SQ_NEXT; }
            } else if (sq_type(o) == OT_INSTANCE) {
                SQInstance *inst = _instance(o);
                SQTable::Node *n = inst->_class->_members->FindNode(key);
                // The shortcut takes fields only, since methods live in the class and are shared
                // by all its instances.
                if (n && (_integer(n->val) & MEMBER_TYPE_FIELD)) {
                    inst->_values[_integer(n->val) & 0xFFFFFF] = R(I.c);
                    SQ_NEXT;
                }
            }
            SQObjectPtr self = o, val = R(I.c);
            SLOWOP(Set(self, key, val, I.x != 0));
            SQ_NEXT;
        }
        case OP_SET: {
            const SQObjectPtr &o = R(I.a);
            const SQObjectPtr &key = R(I.b);
            if (sq_type(o) == OT_ARRAY && sq_type(key) == OT_INTEGER) {
                SQArray *a = _array(o);
                SQInteger idx = _integer(key);
                if ((uint64_t)idx < (uint64_t)a->_values.size()) {
                    a->_values[(size_t)idx] = R(I.c);
                    SQ_NEXT;
                }
            } else if (sq_type(o) == OT_TABLE) {
                SQTable::Node *n = _table(o)->FindNode(key);
                if (n) { n->val = R(I.c); SQ_NEXT; }
            }
            SQObjectPtr self = o, k = key, val = R(I.c);
            SLOWOP(Set(self, k, val, false));
            SQ_NEXT;
        }
        case OP_NEWSLOT: {
            // Without a delegate there can be no _newslot to consult, and a null key is sent to
            // NewSlot so that its error is raised.
            if (sq_type(R(I.a)) == OT_TABLE && !_table(R(I.a))->_delegate && sq_type(R(I.b)) != OT_NULL) {
                // no script runs inside, so the registers stay put; the table copes with key
                // and value living in its own nodes
                _table(R(I.a))->NewSlot(R(I.b), R(I.c));
                SQ_NEXT;
            }
            SQObjectPtr self = R(I.a), k = R(I.b), val = R(I.c);
            SLOWOP(NewSlot(self, k, val, false));
            SQ_NEXT;
        }
        case OP_NEWSLOTA: {
            SQObjectPtr self = R(I.a), k = R(I.b), val = R(I.b + 1);
            // Bit 2 of the operand says that a third register follows with attributes, and bit 1
            // marks the member as static. A value of 3 therefore means a static member with
            // attributes.
            SQObjectPtr attrs = (I.x & 2) ? R(I.b + 2) : SQObjectPtr();
            SLOWOP(NewSlotA(self, k, val, attrs, (I.x & 1) != 0, false));
            SQ_NEXT;
        }
        case OP_DELETE: {
            SQObjectPtr self = R(I.b), k = R(I.c);
            SLOWOP(DeleteSlot(self, k, tmp));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_PREPCALLK:
            // Looks up a method and leaves it in one register with its 'this' in the next, the
            // layout OP_CALL expects. The direct lookups cover the common types; when they miss,
            // control falls into the general version below, which starts over from the source
            // register.
            if (sq_type(R(I.b)) == OT_INSTANCE || sq_type(R(I.b)) == OT_TABLE || sq_type(R(I.b)) == OT_CLASS) {
                // 'this' goes in first: it keeps the object alive while R(I.a) is overwritten
                R(I.a + 1) = R(I.b);
                const SQObjectPtr &self = R(I.a + 1);
                const SQObjectPtr &key = K[I.c];
                if (sq_type(self) == OT_INSTANCE) {
                    SQInstance *inst = _instance(self);
                    SQTable::Node *n = inst->_class->_members->FindNode(key);
                    if (n) {
                        SQInteger m = _integer(n->val);
                        if (m & MEMBER_TYPE_FIELD) R(I.a) = _realval(inst->_values[m & 0xFFFFFF]);
                        else R(I.a) = _realval(inst->_class->_methods[m & 0xFFFFFF].val);
                        SQ_NEXT;
                    }
                } else if (sq_type(self) == OT_CLASS) {
                    SQClass *c = _class(self);
                    SQTable::Node *n = c->_members->FindNode(key);
                    if (n) {
                        SQInteger m = _integer(n->val);
                        if (m & MEMBER_TYPE_FIELD) R(I.a) = _realval(c->_defaultvalues[m & 0xFFFFFF].val);
                        else R(I.a) = _realval(c->_methods[m & 0xFFFFFF].val);
                        SQ_NEXT;
                    }
                } else {
                    SQTable::Node *n = _table(self)->FindNode(key);
                    if (n && sq_type(n->val) != OT_WEAKREF) {
                        R(I.a) = n->val;
                        SQ_NEXT;
                    }
                }
            }
            [[fallthrough]];
        case OP_PREPCALL: {
            // Holds a reference of its own to the object, as writing the function into its
            // register may overwrite the last other one.
            SQObjectPtr self = R(I.b);
            const SQObjectPtr &key = I.op == OP_PREPCALLK ? K[I.c] : R(I.c);
            if (sq_type(self) == OT_INSTANCE) {
                SQInstance *inst = _instance(self);
                SQTable::Node *n = inst->_class->_members->FindNode(key);
                if (n) {
                    SQInteger m = _integer(n->val);
                    if (m & MEMBER_TYPE_FIELD) R(I.a) = _realval(inst->_values[m & 0xFFFFFF]);
                    else R(I.a) = _realval(inst->_class->_methods[m & 0xFFFFFF].val);
                    R(I.a + 1) = std::move(self);
                    SQ_NEXT;
                }
            } else if (sq_type(self) == OT_CLASS) {
                if (_class(self)->Get(key, tmp)) {
                    R(I.a) = std::move(tmp);
                    R(I.a + 1) = std::move(self);
                    SQ_NEXT;
                }
            } else if (sq_type(self) == OT_TABLE) {
                SQTable::Node *n = _table(self)->FindNode(key);
                if (n && sq_type(n->val) != OT_WEAKREF) {
                    R(I.a) = n->val;
                    R(I.a + 1) = std::move(self);
                    SQ_NEXT;
                }
            }
            SQObjectPtr k = key;
            SLOWOP(Get(self, k, tmp, false, I.x != 0));
            R(I.a) = std::move(tmp);
            R(I.a + 1) = std::move(self);
            SQ_NEXT;
        }
        case OP_CALL:
        case OP_TAILCALL: {
            if (__builtin_expect(--_watchcountdown <= 0, 0)) SLOWOP(CallWatchHook());
            SQObjectPtr &f = R(I.b);
            SQInteger nargs = I.c;
            // The callee's frame begins at the register after the function, so the arguments
            // become its first slots without being copied, and its first slot is 'this'.
            SQInteger newbase = _stackbase + I.b + 1;
            // A Squirrel callee in tail position takes over this frame, so tail recursion (mutual or
            // not) runs in constant depth. Generator frames must end through their own return, a
            // pending trap must stay reachable and a debug hook expects one call event per return.
            if (I.op == OP_TAILCALL && sq_type(f) == OT_CLOSURE && !_closure(f)->proto()->_bgenerator &&
                !ci->_generator && !_debughook && (SQInteger)_etraps.size() == ci->_etraps) {
                // The callee is kept in tmp because the registers, including the one holding it,
                // are about to be cleared.
                tmp = f;
                SQClosure *callee = _closure(tmp);
                bool root = ci->_root;
                SQInteger target = ci->_target;
                SQInteger base = _stackbase;
                SQInteger oldtop = _top;
                // Variables captured from this frame must be saved before the arguments of the
                // next call overwrite their registers.
                if (_openouters && _openouters->_idx >= base) CloseOuters(base);
                // The arguments move down to the start of the frame. Each target lies below its
                // source, so going upward never destroys an argument not yet moved.
                for (SQInteger i = 0; i < nargs; i++) _stack[base + i] = std::move(_stack[base + I.b + 1 + i]);
                for (SQInteger i = base + nargs; i < oldtop; i++) _stack[i].Null();
                _stackbase = ci->_prevstkbase;
                _top = ci->_prevtop;
                ci->_closure.Null();
                _ncalls--;
                ci = _ncalls ? &_callsstack[(size_t)_ncalls - 1] : nullptr;
                // The old frame has been popped by hand, and the callee starts at the same base
                // with the same target. Its result therefore goes straight to whoever called the
                // function that ended in this tail call.
                bool started = StartCall(callee, target, nargs, base, true);
                tmp.Null();
                if (!started) {
                    for (SQInteger i = 0; i < nargs; i++) _stack[base + i].Null();
                    if (root) {
                        // the failed callee replaced this call's entry frame: report to our caller
                        _lasterror_isreal = true;
                        if (raiseerror && !_errorhandled && _etraps.empty()) CallErrorHandler(_lasterror);
                        return false;
                    }
                    goto exception_trap;
                }
                // The root flag is carried over; without it the callee's return would look for a
                // script caller that does not belong to this Execute.
                ci->_root = root;
                goto exec_frame;
            }
            switch (sq_type(f)) {
            case OT_CLOSURE: {
                SQClosure *c = _closure(f);
                SQFunctionProto *p = c->proto();
                if (p->_bgenerator) {
                    SQObjectPtr fobj = f;
                    SYNC();
                    if (!Execute(fobj, nargs, newbase, tmp, SQFalse)) goto exception_trap;
                    RELOAD();
                    R(I.a) = std::move(tmp);
                    SQ_NEXT;
                }
                SYNC();
                // The plain case is set up in place: an exact argument count, no variadic part, no
                // bound 'this', enough room in both arrays and no hook. As these tests rule out
                // any growth, f stays valid and nothing here can fail. Everything else goes
                // through StartCall.
                if (nargs == p->_nparameters && !p->_varparams && sq_type(c->_env) == OT_NULL &&
                    _ncalls < _maxcalls && newbase + p->_stacksize + SQ_MIN_STACK_OVERHEAD <= _stackcap &&
                    (size_t)_ncalls < _callsstack.size() && !_debughook) {
                    SQCallInfo &nci = _callsstack[(size_t)_ncalls++];
                    nci._prevstkbase = _stackbase;
                    nci._prevtop = _top;
                    nci._etraps = (SQInteger)_etraps.size();
                    nci._generator = nullptr;
                    nci._root = false;
                    nci._closure = f;
                    nci._literals = p->_literals.data();
                    nci._ip = p->_instructions.data();
                    nci._target = I.a;
                    ci = &nci;
                    _stackbase = newbase;
                    _top = newbase + p->_stacksize;
                    goto exec_frame;
                }
                if (!StartCall(c, I.a, nargs, newbase, false)) goto exception_trap;
                goto exec_frame;
            }
            case OT_NATIVECLOSURE: {
                SQObjectPtr fobj = f;
                bool suspend, tailcall;
                SYNC();
                if (!CallNative(_nativeclosure(fobj), nargs, newbase, tmp, I.a, suspend, tailcall)) goto exception_trap;
                RELOAD();
                if (suspend) {
                    // Suspending means leaving this C++ function while the script frames stay.
                    // That works only if this Execute is the sole native level; with others below
                    // it, their C++ frames could not be resumed later.
                    if (_nnativecalls != 1 || !ci) {
                        Raise_Error("cannot suspend through native calls");
                        goto exception_trap;
                    }
                    _suspended = true;
                    // Remembers the register that waits for the result of the suspended call. The
                    // frame's instruction pointer was saved before the call, so a resume goes on
                    // with the next instruction.
                    _suspended_target = I.a;
                    _suspended_root = ci->_root;
                    outres = tmp;
                    return true;
                }
                R(I.a) = std::move(tmp);
                SQ_NEXT;
            }
            default: {
                SQObjectPtr fobj = f;
                SYNC();
                if (!Call(fobj, nargs, newbase, tmp, SQFalse)) goto exception_trap;
                RELOAD();
                R(I.a) = std::move(tmp);
                SQ_NEXT;
            }
            }
        }
        case OP_RETURN: {
            if (!ci->_root && !ci->_generator && !_debughook) {
                // return to a script caller in this same loop: the common case, kept free of calls
                SQInteger base = _stackbase, top = _top;
                // The order matters here: captured variables are saved first, then the result is
                // taken out of its register, and only then is the frame cleared.
                if (_openouters && _openouters->_idx >= base) CloseOuters(base);
                if (I.x) tmp = std::move(R(I.a));
                else tmp.Null();
                SQCallInfo &c = *ci;
                if ((SQInteger)_etraps.size() > c._etraps) _etraps.resize((size_t)c._etraps);
                SQInteger target = c._target;
                _stackbase = c._prevstkbase;
                _top = c._prevtop;
                _ncalls--;
                // A frame without the root flag was called by a script frame in this loop, so
                // there is at least one more below it.
                ci = &_callsstack[(size_t)_ncalls - 1];
                for (SQInteger i = base; i < top; i++) _stack[i].Null();
                c._closure.Null();
                // Stored after the clearing, because the callee's slots overlap the upper
                // registers of its caller. A target of -1 discards the value.
                if (target != -1) _stack[_stackbase + target] = std::move(tmp);
                else tmp.Null();
                goto exec_frame;
            }
            SQObjectPtr retval;
            if (I.x) retval = R(I.a);
            // A generator that returns has finished. It is marked dead here, so that foreach and a
            // later resume see its end.
            if (ci->_generator) ci->_generator->Kill();
            bool root = ci->_root;
            SQInteger target = ci->_target;
            // The result is read again after the hook, which runs code of its own that can move
            // the stack.
            if (_debughook) { SYNC(); CallDebugHook('r'); RELOAD(); if (I.x) retval = R(I.a); }
            LeaveFrame();
            if (root) {
                outres = std::move(retval);
                return true;
            }
            if (target != -1) _stack[_stackbase + target] = std::move(retval);
            goto exec_frame;
        }
        case OP_ADD: {
            const SQObjectPtr &x = R(I.b), &y = R(I.c);
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER) {
                // The sum is complete before the target is written, so the target register may be
                // the same as an operand.
                SetInt(R(I.a), (SQInteger)((uint64_t)_integer(x) + (uint64_t)_integer(y)));
                SQ_NEXT;
            }
            if (sq_type(x) == OT_FLOAT && sq_type(y) == OT_FLOAT) {
                SetFloat(R(I.a), _float(x) + _float(y));
                SQ_NEXT;
            }
            if (BothNumeric(x, y)) {
                SetFloat(R(I.a), ToFloat(x) + ToFloat(y));
                SQ_NEXT;
            }
            // Both operands are copied before the slow path, since x and y refer to registers that
            // a metamethod call can move.
            SQObjectPtr a = x, b = y;
            SLOWOP(ARITH_OP('+', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_SUB: {
            const SQObjectPtr &x = R(I.b), &y = R(I.c);
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER) {
                SetInt(R(I.a), (SQInteger)((uint64_t)_integer(x) - (uint64_t)_integer(y)));
                SQ_NEXT;
            }
            if (sq_type(x) == OT_FLOAT && sq_type(y) == OT_FLOAT) {
                SetFloat(R(I.a), _float(x) - _float(y));
                SQ_NEXT;
            }
            if (BothNumeric(x, y)) {
                SetFloat(R(I.a), ToFloat(x) - ToFloat(y));
                SQ_NEXT;
            }
            SQObjectPtr a = x, b = y;
            SLOWOP(ARITH_OP('-', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_MUL: {
            const SQObjectPtr &x = R(I.b), &y = R(I.c);
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER) {
                SetInt(R(I.a), (SQInteger)((uint64_t)_integer(x) * (uint64_t)_integer(y)));
                SQ_NEXT;
            }
            if (sq_type(x) == OT_FLOAT && sq_type(y) == OT_FLOAT) {
                SetFloat(R(I.a), _float(x) * _float(y));
                SQ_NEXT;
            }
            if (BothNumeric(x, y)) {
                SetFloat(R(I.a), ToFloat(x) * ToFloat(y));
                SQ_NEXT;
            }
            SQObjectPtr a = x, b = y;
            SLOWOP(ARITH_OP('*', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_DIV:
        case OP_MOD: {
            const SQObjectPtr &x = R(I.b), &y = R(I.c);
            // Testing for a positive divisor excludes both zero and -1 at once, the two cases that
            // need care. All other divisors go to ARITH_OP, which also handles the remainder of
            // floats.
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER && _integer(y) > 0) {
                SetInt(R(I.a), I.op == OP_DIV ? _integer(x) / _integer(y) : _integer(x) % _integer(y));
                SQ_NEXT;
            }
            if (I.op == OP_DIV && BothNumeric(x, y) && (sq_type(x) == OT_FLOAT || sq_type(y) == OT_FLOAT)) {
                SetFloat(R(I.a), ToFloat(x) / ToFloat(y));
                SQ_NEXT;
            }
            SQObjectPtr a = x, b = y;
            SLOWOP(ARITH_OP(I.op == OP_DIV ? '/' : '%', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_ADDI: {
            const SQObjectPtr &x = R(I.b);
            if (sq_type(x) == OT_INTEGER) {
                // The constant is widened with its sign before the unsigned addition, so -1
                // becomes 2^64 - 1 and the wrapped sum is one less, as intended.
                SetInt(R(I.a), (SQInteger)((uint64_t)_integer(x) + (uint64_t)(SQInteger)I.c));
                SQ_NEXT;
            }
            SQObjectPtr a = x, b((SQInteger)I.c);
            SLOWOP(ARITH_OP('+', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_BITW: {
            SQObjectPtr a = R(I.b), b = R(I.c);
            SLOWOP(BW_OP(I.x, tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_EQ:
        case OP_NE: {
            bool res;
            // No register copies or reload are needed around this call, as comparing for equality
            // never runs script code.
            IsEqual(R(I.b), R(I.c), res);
            SetBool(R(I.a), I.op == OP_EQ ? res : !res);
            SQ_NEXT;
        }
        case OP_CMP: {
            const SQObjectPtr &x = R(I.b), &y = R(I.c);
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER && I.x != CMP_3W) {
                SQInteger a = _integer(x), b = _integer(y);
                bool r = I.x == CMP_LT ? a < b : I.x == CMP_LE ? a <= b : I.x == CMP_GT ? a > b : a >= b;
                SetBool(R(I.a), r);
                SQ_NEXT;
            }
            SQObjectPtr a = x, b = y;
            SLOWOP(CMP_OP(I.x, a, b, tmp));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_JCMP: {
            const SQObjectPtr &x = R(I.a), &y = R(I.b);
            bool r;
            if (sq_type(x) == OT_INTEGER && sq_type(y) == OT_INTEGER) {
                SQInteger a = _integer(x), b = _integer(y);
                r = Ordered(I.x, a, b);
            } else if (sq_type(x) == OT_FLOAT && sq_type(y) == OT_FLOAT) {
                SQFloat a = _float(x), b = _float(y);
                r = Ordered(I.x, a, b);
            } else {
                SQObjectPtr a = x, b = y;
                SLOWOP(CMP_OP_B(I.x, a, b, r));
            }
            // The jump is taken when the comparison fails, which skips the body of an if or a
            // loop. With i < 3 as the condition, i = 3 gives false and leaves the loop.
            if (!r) ip += I.c;
            SQ_NEXT;
        }
        case OP_JCMPI: {
            const SQObjectPtr &x = R(I.a);
            SQInteger b = I.b;
            bool r;
            if (sq_type(x) == OT_INTEGER) {
                SQInteger a = _integer(x);
                r = Ordered(I.x, a, b);
            } else {
                SQObjectPtr a = x, k(b);
                SLOWOP(CMP_OP_B(I.x, a, k, r));
            }
            if (!r) ip += I.c;
            SQ_NEXT;
        }
        case OP_ARITHI: {
            const SQObjectPtr &x = R(I.b);
            SQInteger c = I.c;
            if (sq_type(x) == OT_INTEGER) {
                uint64_t a = (uint64_t)_integer(x);
                switch (I.x) {
                case '+': SetInt(R(I.a), (SQInteger)(a + (uint64_t)c)); SQ_NEXT;
                case '-': SetInt(R(I.a), (SQInteger)(a - (uint64_t)c)); SQ_NEXT;
                case '*': SetInt(R(I.a), (SQInteger)(a * (uint64_t)c)); SQ_NEXT;
                // Constants of zero or below break out to the general path, which raises the
                // division error and handles -1.
                case '/': if (c > 0) { SetInt(R(I.a), _integer(x) / c); SQ_NEXT; } break;
                case '%': if (c > 0) { SetInt(R(I.a), _integer(x) % c); SQ_NEXT; } break;
                }
            } else if (sq_type(x) == OT_FLOAT && (I.x == '+' || I.x == '-' || I.x == '*' || I.x == '/')) {
                SQFloat a = _float(x), b = (SQFloat)c;
                SetFloat(R(I.a), I.x == '+' ? a + b : I.x == '-' ? a - b : I.x == '*' ? a * b : a / b);
                SQ_NEXT;
            }
            // The operator is checked here because ARITH_OP answers an unknown one on numbers with
            // false but raises no error of its own.
            if (I.x != '+' && I.x != '-' && I.x != '*' && I.x != '/' && I.x != '%') {
                Raise_Error("invalid instruction");  // bytecode loaded from outside
                THROW();
            }
            // division by zero, modulo, strings and metamethods take the general path
            SQObjectPtr a = x, k(c);
            SLOWOP(ARITH_OP(I.x, tmp, a, k));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_NOT: SetBool(R(I.a), IsFalse(R(I.b))); SQ_NEXT;
        case OP_NEG: {
            SQObjectPtr a = R(I.b);
            SLOWOP(NEG_OP(tmp, a));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_BNOT:
            if (sq_type(R(I.b)) == OT_INTEGER) {
                SetInt(R(I.a), ~_integer(R(I.b)));
                SQ_NEXT;
            }
            Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(R(I.b)));
            THROW();
        case OP_JMP:
            ip += I.b;
            if (I.b < 0) {
                // every loop iteration ends in a backward jump
                if (_debughook) {
                    // loops report a line event per iteration even on a single line
                    SYNC();
                    if (!CallDebugHook('l')) goto exception_trap;
                    RELOAD();
                }
                // Backward jumps and calls both count down, so neither an endless loop nor endless
                // recursion can escape the watch hook.
                if (__builtin_expect(--_watchcountdown <= 0, 0)) SLOWOP(CallWatchHook());
            }
            SQ_NEXT;
        case OP_JZ: if (IsFalse(R(I.a))) ip += I.b; SQ_NEXT;
        case OP_JNZ: if (!IsFalse(R(I.a))) ip += I.b; SQ_NEXT;
        case OP_NEWTABLE: R(I.a) = SQObjectPtr(SQTable::Create(_ss, I.b)); SQ_NEXT;
        case OP_NEWARRAY: {
            SQArray *a = SQArray::Create(_ss, 0);
            // Reserves room for the literal's elements but leaves the size at 0, as each
            // OP_APPENDARRAY that follows adds one at the end.
            a->_values.reserve((size_t)I.b);
            R(I.a) = SQObjectPtr(a);
            SQ_NEXT;
        }
        case OP_APPENDARRAY: _array(R(I.a))->_values.push_back(R(I.b)); SQ_NEXT;
        case OP_NEWCLASS: {
            SQClass *base = nullptr;
            SQObjectPtr baseobj, attrs;
            // An operand of -1 means that no base class was given, and the same goes for the
            // attributes below.
            if (I.b != -1) {
                baseobj = R(I.b);
                if (sq_type(baseobj) != OT_CLASS) {
                    Raise_Error("trying to inherit from a %s", GetTypeName(baseobj));
                    THROW();
                }
                base = _class(baseobj);
            }
            if (I.c != -1) attrs = R(I.c);
            SQObjectPtr cls(SQClass::Create(_ss, base));
            _class(cls)->_attributes = attrs;
            if (base && sq_type(base->_metamethods[MT_INHERITED]) != OT_NULL) {
                // The base class is told about its new subclass: _inherited gets the new class as
                // 'this' and the attributes as its argument. If it fails, the class never reaches
                // its register.
                SQObjectPtr mm = base->_metamethods[MT_INHERITED];
                Push(cls);
                Push(attrs);
                SLOWOP(CallMetaMethod(mm, MT_INHERITED, 2, tmp));
            }
            R(I.a) = std::move(cls);
            SQ_NEXT;
        }
        case OP_CLOSURE: {
            SQFunctionProto *fp = _funcproto(cl->proto()->_functions[(size_t)I.b]);
            // A closure takes the machine's root table as it is when the
            // closure is made, not the one its maker was given by setroot.
            SQClosure *nc = SQClosure::Create(_ss, fp, _roottable);
            SQObjectPtr ncobj(nc);
            for (size_t i = 0; i < fp->_outervalues.size(); i++) {
                SQOuterVar &ov = fp->_outervalues[i];
                // A variable of the running function is captured through its stack slot, and
                // FindOuter makes sure that all closures share one outer for it. A variable from
                // further out is already an outer of the running closure, so that one is handed
                // on.
                if (ov.type == 0) FindOuter(nc->_outervalues[i], _stackbase + ov.src);
                else nc->_outervalues[i] = cl->_outervalues[(size_t)ov.src];
            }
            // The default values were computed into consecutive registers when the function
            // expression ran, and are fixed in the closure from then on.
            for (SQInteger i = 0; i < fp->_ndefaultparams; i++) nc->_defaultparams[(size_t)i] = R(I.c + i);
            R(I.a) = std::move(ncobj);
            SQ_NEXT;
        }
        case OP_TYPEOF: {
            SQObjectPtr a = R(I.b);
            SLOWOP(TypeOf(a, tmp));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_INSTANCEOF: {
            bool res;
            SQObjectPtr a = R(I.b), b = R(I.c);
            SLOWOP(InstanceOf(a, b, res));
            SetBool(R(I.a), res);
            SQ_NEXT;
        }
        case OP_IN: {
            if (sq_type(R(I.c)) == OT_TABLE) {
                // a table answers for its own slots only; reading the key still
                // goes through the delegates, 'in' does not
                SetBool(R(I.a), _table(R(I.c))->FindNode(R(I.b)) != nullptr);
                SQ_NEXT;
            }
            SQObjectPtr k = R(I.b), o = R(I.c);
            SYNC();
            // A failed lookup is an answer here, not an error, so false is stored and no trap is
            // taken. Arrays and strings stop after the raw lookup; other types try again with
            // their delegates and metamethods.
            bool found = Get(o, k, tmp, true, false);
            if (!found && sq_type(o) != OT_ARRAY && sq_type(o) != OT_STRING) {
                // raw lookup missed: 'in' also sees delegates
                found = Get(o, k, tmp, false, false);
            }
            RELOAD();
            SetBool(R(I.a), found);
            SQ_NEXT;
        }
        case OP_CLONE: {
            SQObjectPtr a = R(I.b);
            SLOWOP(Clone(a, tmp));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_INCL: {
            SQObjectPtr &x = R(I.a);
            // For the postfix form the old value is saved first, as the variable itself is changed
            // in place afterwards.
            if (I.x) R(I.b) = x;
            if (sq_type(x) == OT_INTEGER) {
                _integer(x) = (SQInteger)((uint64_t)_integer(x) + (uint64_t)(SQInteger)I.c);
                SQ_NEXT;
            }
            SQObjectPtr a = x, b((SQInteger)I.c);
            SLOWOP(ARITH_OP('+', tmp, a, b));
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_FOREACH: {
            bool done;
            SQObjectPtr &c = R(I.a);
            // Arrays are stepped in place. Four registers in a row hold the container, the next
            // index, the key and the value; at the end the jump leaves the loop. The size is read
            // anew each time, so elements appended in the body are visited too.
            if (sq_type(c) == OT_ARRAY) {
                SQObjectPtr &itr = R(I.a + 1);
                SQInteger idx = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
                SQArray *arr = _array(c);
                if (idx >= arr->Size()) { ip += I.b; SQ_NEXT; }
                SetInt(itr, idx + 1);
                SetInt(R(I.a + 2), idx);
                R(I.a + 3) = _realval(arr->_values[(size_t)idx]);
                SQ_NEXT;
            }
            SLOWOP(ForeachStep(this, _stackbase + I.a, done));
            if (done) ip += I.b;
            SQ_NEXT;
        }
        case OP_POSTFOREACH: SQ_NEXT;
        case OP_YIELD: {
            if (!ci->_generator) {
                Raise_Error("trying to yield a '%s',only genenerator can be yielded", "function");
                THROW();
            }
            SQGenerator *g = ci->_generator;
            SQObjectPtr retval;
            if (I.x) retval = R(I.a);
            SYNC();
            // save the frame into the generator; outers open on it move along with the values
            SQInteger size = _top - _stackbase;
            // The generator's storage gets its final size before any outer is pointed into it and
            // must not be resized while suspended, since that would move the values.
            g->_stack.resize((size_t)size);
            for (SQInteger i = 0; i < size; i++) g->_stack[(size_t)i] = std::move(_stack[_stackbase + i]);
            if (_openouters && _openouters->_idx >= _stackbase) {
                SQOuter *last = _openouters;
                while (last->_next && last->_next->_idx >= _stackbase) last = last->_next;
                g->_outers = _openouters;
                // The outers of this frame are the first part of the list because it is sorted by
                // falling index. That part is cut off and kept by the generator, and the rest
                // stays open on the stack.
                _openouters = last->_next;
                last->_next = nullptr;
                for (SQOuter *o = g->_outers; o; o = o->_next) {
                    // Indexes are stored relative to the frame, as its position at the next resume
                    // is not known yet. ET_RESUME_GENERATOR adds the new base again.
                    o->_idx -= _stackbase;
                    o->_valptr = &g->_stack[(size_t)o->_idx];
                }
            }
            g->_ci._ip = ip;
            g->_ci._literals = ci->_literals;
            g->_ci._closure = ci->_closure;
            g->_etraps.clear();
            while ((SQInteger)_etraps.size() > ci->_etraps) {
                // Traps come off the list innermost first, so each is inserted at the front to
                // keep their original order for the resume.
                g->_etraps.insert(g->_etraps.begin(), _etraps.back());
                _etraps.pop_back();
            }
            g->_state = SQGenerator::eSuspended;
            // The registers and outers have been moved away by now, so leaving the frame destroys
            // nothing that the generator still needs. Generator frames are root frames, hence
            // yielding ends the Execute that resumed them.
            LeaveFrame();
            outres = std::move(retval);
            return true;
        }
        case OP_RESUME: {
            SQObjectPtr g = R(I.b);
            if (sq_type(g) != OT_GENERATOR) {
                Raise_Error("trying to resume a '%s',only genenerator can be resumed", GetTypeName(g));
                THROW();
            }
            SYNC();
            if (!Execute(g, 0, _top, tmp, SQFalse, ET_RESUME_GENERATOR)) goto exception_trap;
            RELOAD();
            R(I.a) = std::move(tmp);
            SQ_NEXT;
        }
        case OP_PUSHTRAP: {
            SQExceptionTrap t;
            // The trap records the present depth, by which an error knows how many frames to drop,
            // the address of the handler and the register that receives the error value.
            t._ncalls = _ncalls;
            t._ip = ip + I.b;
            t._extarget = I.a;
            _etraps.push_back(t);
            SQ_NEXT;
        }
        case OP_POPTRAP:
            // Several traps can be dropped at once, as when a jump leaves nested try blocks.
            for (int32_t i = 0; i < I.b && !_etraps.empty(); i++) _etraps.pop_back();
            SQ_NEXT;
        case OP_THROW:
            _lasterror = R(I.a);
            _errorhandled = false;
            THROW();
        case OP_CLOSE:
            // Ends the life of captured variables from the given register up, so a closure made in
            // one pass of a loop keeps its own copy instead of sharing the next pass's variable.
            if (_openouters && _openouters->_idx >= _stackbase + I.a) CloseOuters(_stackbase + I.a);
            SQ_NEXT;
        case OP_GETBASE: {
            SQObjectPtr r;
            // The class is known only through a weak reference. A function outside any class, a
            // class that is gone and a class without a base all give null.
            if (sq_type(cl->_baseref) == OT_WEAKREF) {
                SQObject &c = _weakref(cl->_baseref)->_obj;
                if (sq_type(c) == OT_CLASS && _class(c)->_base) r = SQObjectPtr(_class(c)->_base);
            }
            R(I.a) = std::move(r);
            SQ_NEXT;
        }
        case OP_GETCALLEE: R(I.a) = ci->_closure; SQ_NEXT;
        default:
            Raise_Error("invalid instruction");
            THROW();
        }
    }
    } catch (const std::bad_alloc &e) {
        // An allocation the ceiling refused, or one the system could not
        // make, is the script's error, raised where it happened.
        RaiseAllocationFailure(e);
        goto exception_trap;
    }

exception_trap:
    {
        // Kept in a local because the handler and the release of frames below may replace
        // _lasterror.
        SQObjectPtr currerror = _lasterror;
        // a trap inside the frames run by this call catches the error
        if (!_etraps.empty() && _etraps.back()._ncalls > entry_ncalls) {
            SQExceptionTrap t = _etraps.back();
            _etraps.pop_back();
            // Drops the frames above the one that set the trap. With a trap set at depth 5 and an
            // error at depth 8, three frames go and the fifth continues at its handler. Generators
            // among them are killed, since their state is lost with the frame.
            while (_ncalls > t._ncalls) {
                if (ci->_generator) ci->_generator->Kill();
                LeaveFrame();
            }
            ci->_ip = t._ip;
            _stack[_stackbase + t._extarget] = currerror;
            goto exec_frame;
        }
        // The handler is called before any frame is removed, so it can still inspect the calls
        // that led to the error. A pending trap of an outer call keeps it silent unless
        // _notifyallexceptions is set.
        if (raiseerror && !_errorhandled && (_etraps.empty() || _ss->_notifyallexceptions)) {
            CallErrorHandler(currerror);
        }
        // Only the frames this call added are removed, and the outer caller finds the machine at
        // the depth it left it.
        while (_ncalls > entry_ncalls) {
            if (ci->_generator) ci->_generator->Kill();
            LeaveFrame();
        }
        _lasterror = currerror;
        return false;
    }
    }
}
