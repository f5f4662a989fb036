// The interpreter: one SQVM per thread of execution (the main VM or a coroutine).
#pragma once

#include "sqobject.h"
#include "sqopcodes.h"

#define SQ_SUSPEND_FLAG -666
#define SQ_TAILCALL_FLAG -777
// Natives and metamethods calling into scripts that call them again, nested.
#define SQ_MAX_NATIVE_CALLS 150
#define SQ_MAX_CALL_DEPTH 40000
#define SQ_MAX_STACK_SLOTS (1 << 22)
#define SQ_MIN_STACK_OVERHEAD 16

enum SQExecType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_VM, ET_RESUME_THROW_VM };

struct SQVM : SQCollectable {
    explicit SQVM(SQSharedState *ss);
    ~SQVM() override;
    bool Init(SQVM *friendvm, SQInteger stacksize);
    SQObjectType GetType() override { return OT_THREAD; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;

    // stack
    SQObjectPtr *_stack = nullptr;
    SQInteger _stackcap = 0;
    SQInteger _top = 0;
    SQInteger _stackbase = 0;
    std::vector<SQCallInfo> _callsstack;
    SQInteger _ncalls = 0;  // frames in use in _callsstack
    SQCallInfo *ci = nullptr;
    std::vector<SQExceptionTrap> _etraps;
    SQOuter *_openouters = nullptr;

    SQObjectPtr _roottable;
    SQObjectPtr _lasterror;
    SQObjectPtr _errorhandler;
    SQObjectPtr _debughook_closure;
    SQDEBUGHOOK _debughook_native = nullptr;
    bool _debughook = false;
    bool _errorhandled = false;  // the handler already saw _lasterror
    bool _lasterror_isreal = false;
    SQUnsignedInteger _errorgen = 0;
    SQInteger _maxcalls = SQ_MAX_CALL_DEPTH;  // raised while an error handler runs  // bumped by every raised error  // last failed Get was an error, not a miss
    SQSharedState *_ss;
    SQUserPointer _foreignptr = nullptr;
    SQRELEASEHOOK _releasehook = nullptr;
    SQInteger _nnativecalls = 0;
    SQInteger _nmetamethodscall = 0;
    SQInteger _delegatedepth = 0;  // delegates being followed by lookups, nested
    SQInteger _callingmetamethod = -1;  // the metamethod whose call is starting
    bool _suspended = false;
    bool _suspended_root = false;
    SQInteger _suspended_target = -1;
    SQInteger _suspend_native_calls = 0;
    bool _in_native_call = false;
    SQObjectPtr _temp;
    // The watch hook and its countdown of loop iterations and calls; a
    // countdown that never runs out while there is no hook.
    static constexpr SQInteger kWatchIdle = (SQInteger)1 << 62;
    SQWATCHHOOK _watchhook = nullptr;
    SQInteger _watchcountdown = kWatchIdle;

    // stack helpers
    void GrowStack(SQInteger needed);
    // Between runs (no call in progress): gives back the stack and call
    // frames a deep run grew beyond what is in use; the bytes given back.
    SQUnsignedInteger Trim();
    inline void EnsureStack(SQInteger n) {
        if (_top + n > _stackcap) GrowStack(_top + n);
    }
    inline void Push(const SQObject &o) {
        if (_top >= _stackcap) {
            SQObjectPtr keep(o);  // o may live in the stack being reallocated
            GrowStack(_top + 1);
            _stack[_top++] = std::move(keep);
            return;
        }
        _stack[_top++] = o;
    }
    inline void PushNull() {
        if (_top >= _stackcap) GrowStack(_top + 1);
        _stack[_top++].Null();
    }
    inline void Pop() { _stack[--_top].Null(); }
    inline void Pop(SQInteger n) {
        for (SQInteger i = 0; i < n; i++) _stack[--_top].Null();
    }
    inline void Remove(SQInteger n) {
        n = n >= 0 ? n + _stackbase - 1 : _top + n;
        for (SQInteger i = n; i < _top - 1; i++) _stack[i] = std::move(_stack[i + 1]);
        _stack[--_top].Null();
    }
    inline SQObjectPtr &Top() { return _stack[_top - 1]; }
    inline SQObjectPtr &PopGet() { return _stack[--_top]; }
    inline SQObjectPtr &GetUp(SQInteger n) { return _stack[_top + n]; }
    inline SQObjectPtr &GetAt(SQInteger n) { return _stack[n]; }
    SQObjectPtr &StackAt(SQInteger idx) {
        return idx >= 0 ? _stack[idx + _stackbase - 1] : _stack[_top + idx];
    }

    // execution
    bool Execute(SQObjectPtr &func, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
                 SQExecType et = ET_CALL);
    bool Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror);
    bool CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval,
                    SQInteger target, bool &suspend, bool &tailcall);
    bool StartCall(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
    bool EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall);
    void LeaveFrame();
    void CallErrorHandler(SQObjectPtr &e);
    bool CallDebugHook(SQInteger type, SQInteger forcedline = 0);
    // At the end of the watch countdown: false when the hook raised an error.
    bool CallWatchHook();
    // A call from outside any script (below = the frames under it) starts a run.
    void StartWatchedRun(SQInteger below);
    // Work a native function does within one call, counted as that many
    // loop iterations (sq_watchwork): false when the hook, called as the
    // countdown runs out, raised an error.
    bool WatchWork(SQInteger units) {
        if ((_watchcountdown -= units) > 0) return true;
        return WatchNativeWork();
    }
    bool WatchNativeWork();
    bool CallMetaMethod(SQObjectPtr &closure, SQMetaMethod mm, SQInteger nparams, SQObjectPtr &outres);
    // Whether a run of the machine or a native call may nest a level deeper:
    // false, with a script error naming the chain that went too deep, past
    // SQ_MAX_NATIVE_CALLS nested calls or once the thread's C stack is down
    // to its reserve.
    bool NativeLevelLeft(SQExecType et);
    void CloseOuters(SQInteger stackidx);
    void FindOuter(SQObjectPtr &target, SQInteger stackidx);
    void RelocateOuters(SQObjectPtr *oldstack);

    // object protocol
    bool Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, bool raw, bool thisfallback);
    bool Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool thisfallback);
    bool NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
    bool NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, const SQObjectPtr &attrs,
                  bool bstatic, bool raw);
    bool DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res);
    int FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
    bool InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
    int FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val);
    bool Clone(const SQObjectPtr &self, SQObjectPtr &target);
    bool ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &res);
    bool CMP_OP(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res);
    bool CMP_OP_B(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res);
    bool IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res);
    bool ToString(const SQObjectPtr &o, SQObjectPtr &res);
    SQString *PrintObjVal(const SQObjectPtr &o);
    bool StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest);
    bool ArithMetaMethod(int op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest);
    bool ARITH_OP(int op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
    bool BW_OP(int op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
    bool NEG_OP(SQObjectPtr &trg, const SQObjectPtr &o1);
    bool TypeOf(const SQObjectPtr &obj1, SQObjectPtr &dest);
    bool InstanceOf(const SQObjectPtr &cls, const SQObjectPtr &ins, bool &res);
    bool CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor);
    bool Return(SQInteger target_reg, bool hasval, SQObjectPtr &retval);

    // errors
    void Raise_Error(const SQChar *s, ...);
    void Raise_Error(const SQObjectPtr &desc);
    void Raise_IdxError(const SQObjectPtr &o);
    void Raise_CompareError(const SQObject &o1, const SQObject &o2);
    void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);

    // Asks the host's allocation hook, if any; raises "out of memory" on a refusal.
    // Refused as well when the size would take the scripts past the
    // machine's memory ceiling.
    bool AllocationAllowed(SQUnsignedInteger size) {
        if (!_ss->WithinCeiling(size)) {
            Raise_MemoryCeiling();
            return false;
        }
        if (!_ss->_allochook || _ss->_allochook(this, size)) return true;
        Raise_Error("out of memory");
        return false;
    }
    void Raise_MemoryCeiling();
    // Counts freshly compiled or read code (the function and every one
    // nested in it) in the scripts' memory; within a run, code that would
    // take them past the ceiling is refused with the ceiling's error.
    bool ChargeCode(SQFunctionProto *code);
    void RaiseAllocationFailure(const std::bad_alloc &e);

    bool IsFalse(const SQObject &o) const {
        return ((sq_type(o) & SQOBJECT_CANBEFALSE) &&
                ((sq_type(o) == OT_FLOAT && _float(o) == SQFloat(0.0)) || (_integer(o) == 0)));
    }
    SQInteger GetVMState() const;
};

inline SQObjectPtr &stack_get(HSQUIRRELVM v, SQInteger idx) { return v->StackAt(idx); }


inline SQObjectPtr::SQObjectPtr(SQVM *p) {
    _type = OT_THREAD;
    _unVal.raw = 0;
    _unVal.pThread = p;
    p->_uiRef++;
}
