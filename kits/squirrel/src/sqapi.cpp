// The public C API.
#include "sqcompiler.h"
#include "sqvm.h"
#include "sqmemory.h"
#include "sqserialize.h"

#include <algorithm>
#include <cstdio>

SQInteger sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type);

void sq_base_register(HSQUIRRELVM v);
void sq_init_default_delegates(SQSharedState *ss, HSQUIRRELVM v);

namespace {
// Turns an API index into an absolute slot and accepts it only inside the current frame. Positive
// indices count from 1 at the frame's base, negative ones back from the top. With _stackbase 10
// and _top 13, index 1 gives slot 10 and -1 gives slot 12, while 4 (slot 13), -4 (slot 9) and 0
// are refused.
bool CheckIdx(HSQUIRRELVM v, SQInteger idx) {
    SQInteger abs = idx >= 0 ? idx + v->_stackbase - 1 : v->_top + idx;
    return abs >= v->_stackbase && abs < v->_top && (idx != 0);
}

// Records the mismatch on the VM and returns SQ_ERROR, so a caller can report and leave in one
// return statement. The precision in '%.50s' caps the type name of the object at 50 characters.
SQRESULT TypeError(HSQUIRRELVM v, SQObjectPtr &o, SQObjectType type) {
    v->Raise_Error("wrong argument type, expected '%s' got '%.50s'", IdType2Name(type), GetTypeName(o));
    return SQ_ERROR;
}

// Contains a return of SQ_ERROR, so it can be used only in functions whose result is an SQRESULT.
// The count is of slots in the current frame and includes the target object, not just the operands
// pushed for the call.
#define sq_aux_paramscheck(v, count) \
    { if (sq_gettop(v) < count) { v->Raise_Error("not enough params in the stack"); return SQ_ERROR; } }
// Only checks; callers fetch the object themselves afterwards with stack_get, which by then is
// known to get an index inside the frame. Unlike SafeGet, a bad index is an error here and is not
// read as null.
#define _GETSAFE_OBJ(v, idx, type, o) \
    { if (!CheckIdx(v, idx)) { v->Raise_Error("invalid stack index"); return SQ_ERROR; } \
      if (sq_type(stack_get(v, idx)) != type) return TypeError(v, stack_get(v, idx), type); }

SQObjectPtr Null;
// Lets the API functions treat a bad index like a slot holding null: a type check then fails in
// the ordinary way, and a plain read yields null. The reference points into the VM's stack, so
// callers that push, pop or run script code while they need the value take a copy instead.
SQObjectPtr &SafeGet(HSQUIRRELVM v, SQInteger idx) {
    if (!CheckIdx(v, idx)) {
        Null.Null();
        return Null;
    }
    return stack_get(v, idx);
}
}  // namespace

// ---------------------------------------------------------------- memory
void sq_setallocationhook(HSQUIRRELVM v, SQALLOCHOOK hook) { v->_ss->_allochook = hook; }
SQBool sq_allocationallowed(HSQUIRRELVM v, SQUnsignedInteger size) { return v->AllocationAllowed(size) ? SQTrue : SQFalse; }

// The ceiling lives in the shared state, so it covers the VM and the threads made from it
// together. A value of 0 means no ceiling, as the test in sq_setinstancememory shows.
void sq_setmemoryceiling(HSQUIRRELVM v, SQUnsignedInteger bytes) { v->_ss->_memceiling = bytes; }
SQUnsignedInteger sq_getmemoryceiling(HSQUIRRELVM v) { return v->_ss->_memceiling; }
SQUnsignedInteger sq_getmemoryused(HSQUIRRELVM v) { return v->_ss->_memused; }
// Returns how much was given back by the VM and the scratch buffer together. The buffer goes only
// while this VM has no call in progress, since a running native function may still be using a
// pointer from sq_getscratchpad.
SQUnsignedInteger sq_trimmemory(HSQUIRRELVM v) {
    SQUnsignedInteger freed = v->Trim();
    if (v->_ncalls == 0) {
        // The capacity has to be read before the swap. Swapping with an empty temporary is what
        // frees the storage, because clear() on a vector keeps its capacity.
        freed += (SQUnsignedInteger)v->_ss->_scratchpad.capacity();
        std::vector<SQChar>().swap(v->_ss->_scratchpad);
    }
    return freed;
}
// Reads and clears the mark in one step, so one out-of-memory condition is reported to a single
// caller and a second call returns SQTrue only if the mark was set again in between.
SQBool sq_takeoutofmemory(HSQUIRRELVM v) {
    const bool marked = v->_ss->_outofmemory;
    v->_ss->_outofmemory = false;
    return marked ? SQTrue : SQFalse;
}
// These three go straight to the C heap and leave _memused alone. The size arguments of sq_realloc
// and sq_free that describe the old block are ignored, since the heap keeps track of that itself.
void *sq_malloc(SQUnsignedInteger size) { return malloc((size_t)size); }
void *sq_realloc(void *p, SQUnsignedInteger, SQUnsignedInteger newsize) { return realloc(p, (size_t)newsize); }
void sq_free(void *p, SQUnsignedInteger) { free(p); }

// ---------------------------------------------------------------- vm
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    // The shared state must exist before the VM that points to it. _root_vm then takes the
    // reference that keeps the VM alive: sq_close compares against it to recognise the root VM and
    // drops it to let the VM go. The delegates and base functions are registered through the VM,
    // so they come after its Init.
    SQSharedState *ss = new SQSharedState();
    ss->Init();
    SQVM *v = new SQVM(ss);
    v->Link(ss);
    ss->_root_vm = SQObjectPtr(v);
    v->Init(nullptr, initialstacksize);
    sq_init_default_delegates(ss, v);
    sq_base_register(v);
    return v;
}

// Makes a thread that shares the state of friendvm, and so its registry, constants, default
// delegates and memory account. The new thread is left on the stack of friendvm, and that slot is
// what owns it: the returned pointer holds no reference, so store the thread elsewhere before
// popping it if it has to live on.
HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQSharedState *ss = friendvm->_ss;
    SQVM *v = new SQVM(ss);
    v->Link(ss);
    // Holds the thread while Init runs and until the push has given it an owner on the friend's
    // stack.
    SQObjectPtr vo(v);
    v->Init(friendvm, initialstacksize);
    friendvm->Push(vo);
    return v;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) { return v->GetVMState(); }

// Takes the handler from the top of the stack; null removes the current one. A value of another
// type is ignored and stays on the stack, so the caller's stack height differs between the two
// cases.
void sq_seterrorhandler(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
        // Store before Pop: o is a plain copy that holds no reference, so popping first could
        // destroy the closure while it is still needed.
        v->_errorhandler = o;
        v->Pop();
    }
}

// The native hook and the script hook exclude each other: setting either one clears the other, and
// _debughook records whether one is active. Passing a null hook therefore switches off a script
// hook as well.
void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook) {
    v->_debughook_native = hook;
    v->_debughook_closure.Null();
    v->_debughook = hook != nullptr;
}

// The countdown goes back to kWatchIdle on each change of hook, so a count left over from the
// previous hook is not carried into the new one.
void sq_setwatchhook(HSQUIRRELVM v, SQWATCHHOOK hook) {
    v->_watchhook = hook;
    v->_watchcountdown = SQVM::kWatchIdle;
}

// Lets native code report work done outside the interpreter loop. Zero or negative units count as
// 1, so each call reports some progress. On SQ_ERROR the native function should stop and pass the
// error on.
SQRESULT sq_watchwork(HSQUIRRELVM v, SQInteger units) {
    return v->WatchWork(units > 0 ? units : 1) ? SQ_OK : SQ_ERROR;
}

// Script counterpart of sq_setnativedebughook, with the closure taken from the top of the stack.
// Null clears both kinds of hook and turns _debughook off. Other types change nothing and are not
// popped.
void sq_setdebughook(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
        v->_debughook_closure = o;
        v->_debughook_native = nullptr;
        v->_debughook = !sq_isnull(o);
        v->Pop();
    }
}

// Takes the whole machine down when given the root VM. The order matters: hold all tracked
// objects, empty them, drop the roots, let the objects go, drop the VM, run the hooks, and only
// then delete the state. After the call neither v nor a thread of the same state may be used.
void sq_close(HSQUIRRELVM v) {
    SQSharedState *ss = v->_ss;
    if (_thread(ss->_root_vm) != v) {
        // closing a thread only drops it from its owner
        return;
    }
    // break every cycle: finalize all tracked objects, then drop the roots.
    // Each is held by a reference of its own meanwhile, so none goes in the
    // middle of the walk; taken in place, without asking for memory, since a
    // machine is closed at the end of a run that may have none left.
    // Objects made meanwhile are linked in front of `held`, and not held.
    SQCollectable *held = ss->_gc_chain;
    for (SQCollectable *c = held; c; c = c->_gcnext) c->_uiRef++;
    // Drops the references the host took with sq_addref. The extra count added just above keeps
    // those objects in place, so nothing is destroyed here and the chain stays intact for the next
    // walk.
    ss->_refnodes.clear();
    for (SQCollectable *c = held; c; c = c->_gcnext) c->Finalize();
    // Nulling the roots only lowers counts for the objects held by the walk above; their
    // destruction waits for the release loop below.
    ss->_registry.Null();
    ss->_consts.Null();
    ss->_metamethodsmap.Null();
    ss->_metamethodnames.clear();
    ss->_constructoridx.Null();
    ss->_table_default_delegate.Null();
    ss->_array_default_delegate.Null();
    ss->_string_default_delegate.Null();
    ss->_number_default_delegate.Null();
    ss->_generator_default_delegate.Null();
    ss->_closure_default_delegate.Null();
    ss->_thread_default_delegate.Null();
    ss->_class_default_delegate.Null();
    ss->_instance_default_delegate.Null();
    ss->_weakref_default_delegate.Null();
    // Hooks and their pointers are copied out now because the VM can be destroyed once _root_vm is
    // nulled, and the hooks run after that.
    SQRELEASEHOOK hook = v->_releasehook;
    SQUserPointer fp = v->_foreignptr;
    SQRELEASEHOOK shook = ss->_releasehook;
    SQUserPointer sfp = ss->_foreignptr;
    // Finalized, each holds nothing: letting one go takes no other with it.
    for (SQCollectable *c = held; c;) {
        // The successor must be read first, since Release may free c and its link with it.
        SQCollectable *next = c->_gcnext;
        // Takes back the extra reference. At zero nobody else holds the object and it is released;
        // otherwise it stays in the chain, either because a root such as _root_vm still has it or
        // because the host does, in which case the last loop detaches it.
        if (--c->_uiRef == 0) c->Release();
        c = next;
    }
    ss->_root_vm.Null();
    // The VM's hook runs before the shared one, both with their foreign pointer and a size of 0.
    // They get no VM handle, as the VM may already be gone.
    if (hook) hook(fp, 0);
    if (shook) shook(sfp, 0);
    // anything still tracked is owned by outside references; detach it from the state
    for (SQCollectable *c = ss->_gc_chain; c;) {
        SQCollectable *n = c->_gcnext;
        // Clearing the back pointer and links keeps a surviving object from reaching into the
        // deleted state or a broken chain when its last outside owner lets go. The successor was
        // saved because the link is wiped here.
        c->_sharedstate = nullptr;
        c->_gcnext = c->_gcprev = nullptr;
        c = n;
    }
    ss->_gc_chain = nullptr;
    delete ss;
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }
// Stored in the shared state, so all threads of the machine see the same pointer, whereas
// sq_setforeignptr keeps one for each VM.
void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_ss->_foreignptr = p; }
SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v) { return v->_ss->_foreignptr; }
// sq_close calls this hook for the root VM, passing the pointer set with sq_setforeignptr. Both
// are read at closing time, so the values last set are the ones used.
void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->_releasehook = hook; }
SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v) { return v->_releasehook; }
void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook) { v->_ss->_releasehook = hook; }
SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v) { return v->_ss->_releasehook; }
SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }

// Sets both functions at once for the whole shared state; to change just one, pass the current
// value of the other from its getter.
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc) {
    v->_ss->_printfunc = printfunc;
    v->_ss->_errorfunc = errfunc;
}
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->_ss->_printfunc; }
SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v) { return v->_ss->_errorfunc; }

// ---------------------------------------------------------------- compiler
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                          SQBool raiseerror) {
    // A null buffer or a negative size compiles as empty source. The length comes from size and
    // not from a terminator, so zero bytes inside the buffer reach the compiler.
    if (!s || size < 0) size = 0;
    std::string src(s ? s : "", (size_t)size);
    SQObjectPtr proto;
    std::string err;
    SQInteger line = 0, col = 0;
    if (SQCompile(v, src, sourcename, v->_ss->_debuginfo, proto, err, line, col)) {
        // The code is charged before a closure is made for it. If the charge is refused nothing is
        // pushed, so the stack is as it was on entry.
        if (!v->ChargeCode(_funcproto(proto))) return SQ_ERROR;
        v->Push(SQObjectPtr(SQClosure::Create(v->_ss, _funcproto(proto), v->_roottable)));
        return SQ_OK;
    }
    // Only this callback gets the line and column; the error raised below carries the message text
    // alone. The raiseerror flag controls the callback only, and the error is recorded on the VM
    // either way.
    if (raiseerror && v->_ss->_compilererrorhandler)
        v->_ss->_compilererrorhandler(v, err.c_str(), sourcename ? sourcename : "", line, col);
    // The message goes in as a string object and not as a format, so a percent sign in quoted
    // source text is kept as it is.
    v->Raise_Error(SQStr(v->_ss, err.c_str()));
    return SQ_ERROR;
}

// Collects characters from the reader until it returns 0, then hands the text to sq_compilebuffer.
// A zero therefore cannot be part of the source, and each value is narrowed to one char, so the
// reader has to deliver bytes.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror) {
    std::string src;
    for (;;) {
        SQInteger c = read(p);
        if (c == 0) break;
        src.push_back((char)c);
        // The shift binds tighter than the comparison, so the limit is 2^28 = 268,435,456
        // characters. It ends the loop for a reader that does not return 0.
        if (src.size() > (size_t)1 << 28) break;
    }
    return sq_compilebuffer(v, src.data(), (SQInteger)src.size(), sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->_ss->_debuginfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->_ss->_notifyallexceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->_ss->_compilererrorhandler = f; }

// ---------------------------------------------------------------- stack
void sq_push(HSQUIRRELVM v, SQInteger idx) {
    // A copy and not a reference, because Push writes to the same stack that idx names. A bad
    // index pushes null, so the stack grows by one in either case.
    SQObjectPtr o = SafeGet(v, idx);
    v->Push(o);
}
// The count is cut to what the current frame holds, so the caller's frame below cannot be popped:
// with 3 values in the frame, a request for 5 removes 3. Zero and negative counts do nothing.
void sq_pop(HSQUIRRELVM v, SQInteger n) {
    if (n > v->_top - v->_stackbase) n = v->_top - v->_stackbase;
    if (n > 0) v->Pop(n);
}
void sq_poptop(HSQUIRRELVM v) {
    if (v->_top > v->_stackbase) v->Pop();
}
// A bad index is ignored without an error, so a caller that needs to know has to compare sq_gettop
// before and after.
void sq_remove(HSQUIRRELVM v, SQInteger idx) {
    if (CheckIdx(v, idx)) v->Remove(idx);
}
// Number of values in the current frame, which is also the highest valid positive index.
SQInteger sq_gettop(HSQUIRRELVM v) { return v->_top - v->_stackbase; }
// Cuts the frame or fills it with nulls until it holds newtop values; a negative newtop empties
// it. Growing from 2 to 5 runs the loop for top = 2, 3 and 4 and so pushes three nulls, while an
// equal height pushes none.
void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger top = sq_gettop(v);
    if (newtop < 0) newtop = 0;
    if (top > newtop) sq_pop(v, top - newtop);
    else
        while (top++ < newtop) sq_pushnull(v);
}
// nsize is the room wanted above the current top, not a total. The limit test comes first, so a
// refused request leaves the stack as it is, and reaching SQ_MAX_STACK_SLOTS exactly is still
// allowed. A negative size is refused with the same message.
SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    if (nsize < 0 || v->_top + nsize > SQ_MAX_STACK_SLOTS) {
        v->Raise_Error("stack overflow");
        return SQ_ERROR;
    }
    v->EnsureStack(nsize);
    return SQ_OK;
}
// Compares the value below the top (left side) with the top (right side). Both stay on the stack
// for the caller to pop.
SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger res = 0;
    SQObjectPtr a = stack_get(v, -2), b = stack_get(v, -1);
    v->ObjCmp(a, b, res);
    return res;
}
// Despite the name the source keeps its value: it is copied to the top of the other stack. The
// local reference keeps the value alive between the two stacks.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
    SQObjectPtr o = SafeGet(src, idx);
    dest->Push(o);
}

// ---------------------------------------------------------------- object creation
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
    // The returned memory belongs to the userdata on the stack. It stays valid only while
    // something in the VM or the host holds a reference to that object, so popping it without
    // storing it elsewhere ends its life.
    SQUserData *ud = SQUserData::Create(v->_ss, (SQInteger)size);
    v->Push(SQObjectPtr(ud));
    return ud->Data();
}
void sq_newtable(HSQUIRRELVM v) { v->Push(SQObjectPtr(SQTable::Create(v->_ss, 0))); }
void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity) {
    v->Push(SQObjectPtr(SQTable::Create(v->_ss, initialcapacity)));
}
void sq_newarray(HSQUIRRELVM v, SQInteger size) {
    if (size < 0) size = 0;
    v->Push(SQObjectPtr(SQArray::Create(v->_ss, size)));
}
// Takes the top nfreevars values as the closure's free variables and replaces them with the
// closure. The count is cut to the height of the frame, so values of the caller's frame are not
// captured.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
    if ((SQInteger)nfreevars > sq_gettop(v)) nfreevars = (SQUnsignedInteger)sq_gettop(v);
    SQNativeClosure *nc = SQNativeClosure::Create(v->_ss, func, (SQInteger)nfreevars);
    SQObjectPtr o(nc);
    // Stack order is kept: with 3 free variables, index 0 comes from GetUp(-3), the deepest, and
    // index 2 from the top. They have to be copied before the Pop below.
    for (SQUnsignedInteger i = 0; i < nfreevars; i++)
        nc->_outervalues[(size_t)i] = v->GetUp(-(SQInteger)nfreevars + (SQInteger)i);
    v->Pop((SQInteger)nfreevars);
    v->Push(o);
}

// Turns a typemask string into one bit mask for each parameter, with '|' joining types for the
// same one. For "t|a.s" the result has three entries: table or array, then -1 for '.', then
// string. An unknown letter or a '|' at the very end makes it fail.
static bool CompileTypemask(std::vector<SQInteger> &res, const SQChar *typemask) {
    SQInteger i = 0, mask = 0;
    while (typemask[i] != 0) {
        switch (typemask[i]) {
        case 'o': mask |= _RT_NULL; break;
        case 'i': mask |= _RT_INTEGER; break;
        case 'f': mask |= _RT_FLOAT; break;
        case 'n': mask |= (_RT_FLOAT | _RT_INTEGER); break;
        case 's': mask |= _RT_STRING; break;
        case 't': mask |= _RT_TABLE; break;
        case 'a': mask |= _RT_ARRAY; break;
        case 'u': mask |= _RT_USERDATA; break;
        case 'c': mask |= (_RT_CLOSURE | _RT_NATIVECLOSURE); break;
        case 'b': mask |= _RT_BOOL; break;
        case 'g': mask |= _RT_GENERATOR; break;
        case 'p': mask |= _RT_USERPOINTER; break;
        case 'v': mask |= _RT_THREAD; break;
        case 'x': mask |= _RT_INSTANCE; break;
        case 'y': mask |= _RT_CLASS; break;
        case 'r': mask |= _RT_WEAKREF; break;
        // All bits set, so any type matches. The entry is complete at once; continue skips the
        // shared i++ and the check for '|', so a '|' right after '.' reaches the default case and
        // is refused.
        case '.': mask = -1; res.push_back(mask); i++; mask = 0; continue;
        // Spaces are skipped between entries and after a '|', where the mask under construction is
        // kept. A space before '|' has already ended the entry, so the '|' is then refused.
        case ' ': i++; continue;
        default: return false;
        }
        i++;
        if (typemask[i] == '|') {
            i++;
            // A '|' promises another type, so ending the string here is an error. Otherwise
            // continue goes on with the same mask, without pushing it yet.
            if (typemask[i] == 0) return false;
            continue;
        }
        res.push_back(mask);
        mask = 0;
    }
    return true;
}

// Works on the native closure at the top of the stack and leaves it there, so it can follow
// sq_newclosure directly. A null typemask removes any earlier type check and leaves only the
// parameter count.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask) {
    SQObject o = stack_get(v, -1);
    if (!sq_isnativeclosure(o)) return sq_throwerror(v, "native closure expected");
    SQNativeClosure *nc = _nativeclosure(o);
    nc->_nparamscheck = nparamscheck;
    nc->_typecheck.clear();
    if (typemask) {
        std::vector<SQInteger> res;
        if (!CompileTypemask(res, typemask)) return sq_throwerror(v, "invalid typemask");
        nc->_typecheck = res;
    }
    // Takes the parameter count from the mask itself: "t.s" has three entries and gives 3. This
    // must come after the mask is compiled and stored.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
    return SQ_OK;
}

// Pushes a copy of the closure at idx that is bound to the environment on top of the stack. The
// original keeps its own environment. On success the environment is replaced by the copy; on an
// error it stays on the stack.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isnativeclosure(o) && !sq_isclosure(o)) return sq_throwerror(v, "the target is not a closure");
    SQObjectPtr &env = stack_get(v, -1);
    if (!sq_istable(env) && !sq_isarray(env) && !sq_isclass(env) && !sq_isinstance(env))
        return sq_throwerror(v, "invalid environment");
    // The environment is held weakly, so a bound closure does not keep it alive. An object that
    // stores a closure bound to itself thus forms no reference cycle, but somebody else has to own
    // it.
    SQObjectPtr w(_refcounted(env)->GetWeakRef(sq_type(env)));
    SQObjectPtr ret;
    if (sq_isclosure(o)) {
        SQClosure *c = _closure(o)->Clone();
        c->_env = w;
        ret = SQObjectPtr(c);
    } else {
        SQNativeClosure *c = _nativeclosure(o)->Clone();
        c->_env = w;
        ret = SQObjectPtr(c);
    }
    v->Pop();
    v->Push(ret);
    return SQ_OK;
}

// Changes the root table of the script closure itself, with no copy as in sq_bindenv, so every
// holder of that closure is affected. Native closures are refused. The table is popped only on
// success.
SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &c = SafeGet(v, idx);
    SQObject o = stack_get(v, -1);
    if (!sq_isclosure(c)) return sq_throwerror(v, "invalid type");
    if (sq_istable(o)) {
        _closure(c)->_root = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, "invalid type");
}

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &c = SafeGet(v, idx);
    if (!sq_isclosure(c)) return sq_throwerror(v, "invalid type");
    v->Push(SQObjectPtr(_closure(c)->_root));
    return SQ_OK;
}

// A null pointer pushes null instead of failing, so the stack grows by one in either case.
void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len) {
    if (s) v->Push(SQStr(v->_ss, s, len));
    else v->PushNull();
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->Push(SQObjectPtr(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->Push(SQObjectPtr(n)); }
// The comparison yields a bool, which makes the pushed value a script bool; passing the
// integer-like SQBool on would not say so.
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(SQObjectPtr(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(SQObjectPtr(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->PushNull(); }
void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread) { v->Push(SQObjectPtr(thread)); }

// A bad index reports the type of null, so this cannot tell an empty position from a slot that
// holds null; use sq_gettop for that.
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return sq_type(SafeGet(v, idx)); }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx), res;
    if (!v->TypeOf(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

// Gives characters for a string, used slots for a table, elements for an array and bytes for
// userdata. Classes and instances report the class's user data size, not a number of members.
// Other types return SQ_ERROR in place of a size, so test for that before using the result as a
// length.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    switch (sq_type(o)) {
    case OT_STRING: return _string(o)->_len;
    case OT_TABLE: return _table(o)->CountUsed();
    case OT_ARRAY: return _array(o)->Size();
    case OT_USERDATA: return _userdata(o)->_size;
    case OT_INSTANCE: return _instance(o)->_class->_udsize;
    case OT_CLASS: return _class(o)->_udsize;
    default: return sq_aux_invalidtype(v, sq_type(o));
    }
}

SQInteger sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type) {
    v->Raise_Error("unexpected type %s", IdType2Name(type));
    return SQ_ERROR;
}

SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx) { return HashObj(SafeGet(v, idx)); }

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "wrong argument type, expected 'class'");
    if (_class(o)->_base) v->Push(SQObjectPtr(_class(o)->_base));
    else v->PushNull();
    return SQ_OK;
}

// Expects the instance on top and the class below it, and pops neither. Wrong types simply answer
// SQFalse, with no error recorded.
SQBool sq_instanceof(HSQUIRRELVM v) {
    SQObjectPtr &inst = stack_get(v, -1);
    SQObjectPtr &cl = stack_get(v, -2);
    if (!sq_isinstance(inst) || !sq_isclass(cl)) return SQFalse;
    return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx), res;
    if (!v->ToString(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

// Tests truth as a script condition would and accepts any type, whereas sq_getbool fails for a
// value that is not a bool.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b) { *b = v->IsFalse(SafeGet(v, idx)) ? SQFalse : SQTrue; }

// Converts as it reads: floats lose their fraction toward zero (3.9 gives 3, -3.9 gives -3) and
// bools give 1 or 0. Other types, strings included, return SQ_ERROR without recording a message
// and leave *i untouched.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_isnumeric(o)) {
        *i = sq_type(o) == OT_INTEGER ? _integer(o) : (SQInteger)_float(o);
        return SQ_OK;
    }
    if (sq_isbool(o)) {
        *i = _integer(o) ? 1 : 0;
        return SQ_OK;
    }
    return SQ_ERROR;
}

// Accepts integers and floats but, unlike sq_getinteger, not bools.
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_isnumeric(o)) {
        *f = sq_type(o) == OT_INTEGER ? (SQFloat)_integer(o) : _float(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_isbool(o)) {
        *b = _integer(o) ? SQTrue : SQFalse;
        return SQ_OK;
    }
    return SQ_ERROR;
}

// The characters are not copied: *c points into the string object and is valid only while that
// string is referenced. Asking for the size matters for strings with zero bytes inside, which a
// C-style scan would cut short.
SQRESULT sq_getstringandsize(HSQUIRRELVM v, SQInteger idx, const SQChar **c, SQInteger *size) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isstring(o)) return SQ_ERROR;
    *c = _stringval(o);
    if (size) *size = _string(o)->_len;
    return SQ_OK;
}

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isstring(o)) return SQ_ERROR;
    *c = _stringval(o);
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isthread(o)) return SQ_ERROR;
    *thread = _thread(o);
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx), res;
    if (!v->Clone(o, res)) return SQ_ERROR;
    v->Push(res);
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isuserpointer(o)) return SQ_ERROR;
    *p = _userpointer(o);
    return SQ_OK;
}

// *p is the userdata's own memory and shares its lifetime. Comparing the optional typetag with the
// one set by sq_settypetag is left to the caller.
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isuserdata(o)) return SQ_ERROR;
    *p = _userdata(o)->Data();
    if (typetag) *typetag = _userdata(o)->_typetag;
    return SQ_OK;
}

// Instances are not accepted because they have no tag of their own: sq_getobjtypetag reads it from
// their class, so tagging the class covers all its instances.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    SQObjectPtr &o = SafeGet(v, idx);
    switch (sq_type(o)) {
    case OT_USERDATA: _userdata(o)->_typetag = typetag; break;
    case OT_CLASS: _class(o)->_typetag = typetag; break;
    default: return sq_throwerror(v, "invalid object type");
    }
    return SQ_OK;
}

// Works on a bare object and records no error; sq_gettypetag adds the message for stack values. An
// instance reports only the tag of its own class, without looking at base classes as
// sq_getinstanceup does.
SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag) {
    switch (sq_type(*o)) {
    case OT_INSTANCE: *typetag = _instance(*o)->_class->_typetag; break;
    case OT_USERDATA: *typetag = _userdata(*o)->_typetag; break;
    case OT_CLASS: *typetag = _class(*o)->_typetag; break;
    default: return SQ_ERROR;
    }
    return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (SQ_FAILED(sq_getobjtypetag(&o, typetag))) return sq_throwerror(v, "invalid object type");
    return SQ_OK;
}

// Types without a hook are ignored silently. Each object has one hook, so a second call replaces
// the first.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    SQObjectPtr &o = SafeGet(v, idx);
    switch (sq_type(o)) {
    case OT_USERDATA: _userdata(o)->_hook = hook; break;
    case OT_INSTANCE: _instance(o)->_hook = hook; break;
    case OT_CLASS: _class(o)->_hook = hook; break;
    default: break;
    }
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    switch (sq_type(o)) {
    case OT_USERDATA: return _userdata(o)->_hook;
    case OT_INSTANCE: return _instance(o)->_hook;
    case OT_CLASS: return _class(o)->_hook;
    default: return nullptr;
    }
}

// The buffer belongs to the shared state and is used by all its threads, so treat the contents as
// short-lived and do not free the pointer. sq_trimmemory gives the buffer back when its VM has no
// call running.
SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) { return v->_ss->GetScratchPad(minsize); }

// For a script closure the numbers come from its compiled prototype. For a native one the
// parameter count is whatever sq_setparamscheck stored, since a C function does not reveal how
// many arguments it expects.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_isclosure(o)) {
        SQFunctionProto *p = _closure(o)->proto();
        *nparams = (SQUnsignedInteger)p->_nparameters;
        *nfreevars = (SQUnsignedInteger)p->_outervalues.size();
        return SQ_OK;
    }
    if (sq_isnativeclosure(o)) {
        *nparams = (SQUnsignedInteger)_nativeclosure(o)->_nparamscheck;
        *nfreevars = (SQUnsignedInteger)_nativeclosure(o)->_outervalues.size();
        return SQ_OK;
    }
    return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_isclosure(o)) {
        v->Push(SQObjectPtr(_closure(o)->proto()->_name));
        return SQ_OK;
    }
    if (sq_isnativeclosure(o)) {
        v->Push(SQObjectPtr(_nativeclosure(o)->_name));
        return SQ_OK;
    }
    return sq_throwerror(v, "the target is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isnativeclosure(o)) return sq_throwerror(v, "the object is not a nativeclosure");
    _nativeclosure(o)->_name = SQStr(v->_ss, name);
    return SQ_OK;
}

// Tells the memory account how much host memory belongs to an instance. bytes is the new total and
// not an increment: going from 1000 to 1500 adds 500 to _memused, and going on to 200 refunds
// 1300. Both checks come before a figure is changed, so a refusal leaves the account as it was.
SQRESULT sq_setinstancememory(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger bytes) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isinstance(o)) return sq_throwerror(v, "the object is not a class instance");
    SQInstance *inst = _instance(o);
    if (bytes > inst->_hostmem) {
        const SQUnsignedInteger grown = bytes - inst->_hostmem;
        SQSharedState *ss = v->_ss;
        // Past the ceiling only a run's growth is refused, never the host's
        // own; the allocation hook is asked about the whole new size.
        if (ss->_memceiling && ss->_running > 0 && ss->_ceilingsuspended == 0 && !ss->WithinCeiling(grown)) {
            v->Raise_MemoryCeiling();
            return SQ_ERROR;
        }
        if (ss->_allochook && !ss->_allochook(v, bytes)) {
            v->Raise_Error("out of memory");
            return SQ_ERROR;
        }
        ss->_memused += grown;
    } else {
        v->_ss->Refund(inst->_hostmem - bytes);
    }
    // The stored total is the base for the next difference, so it has to change together with the
    // account above.
    inst->_hostmem = bytes;
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isinstance(o)) return sq_throwerror(v, "the object is not a class instance");
    _instance(o)->_userpointer = p;
    return SQ_OK;
}

// With a null typetag any instance is accepted. Otherwise its class and then each base class is
// tried, so native code written for a base also takes instances of derived classes. *p is written
// before the tag is checked, so use it only when the result is SQ_OK.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isinstance(o)) return sq_throwerror(v, "the object is not a class instance");
    *p = _instance(o)->_userpointer;
    if (typetag) {
        SQClass *cl = _instance(o)->_class;
        do {
            if (cl->_typetag == typetag) return SQ_OK;
            cl = cl->_base;
        } while (cl);
        return sq_throwerror(v, "invalid type tag");
    }
    return SQ_OK;
}

// The size is a property of the class, which is why sq_getsize reads it from there for instances
// as well. It has to be set before the class is locked.
SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "the object is not a class");
    if (_class(o)->_locked) return sq_throwerror(v, "the class is locked");
    if (udsize < 0) return sq_throwerror(v, "invalid size");
    _class(o)->_udsize = udsize;
    return SQ_OK;
}

// With hasbase set, the base class on top of the stack is replaced by the new class; without it
// the stack just grows by one.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    SQClass *baseclass = nullptr;
    if (hasbase) {
        SQObjectPtr &base = stack_get(v, -1);
        if (!sq_isclass(base)) return sq_throwerror(v, "invalid base type");
        baseclass = _class(base);
    }
    SQObjectPtr newclass(SQClass::Create(v->_ss, baseclass));
    // The base is popped only after Create, because baseclass is a plain pointer and the stack
    // slot may hold the last reference to the class.
    if (baseclass) v->Pop();
    v->Push(newclass);
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "the object is not a class");
    v->Push(SQObjectPtr(_class(o)->CreateInstance()));
    return SQ_OK;
}

// Expects the key below the new attributes. A null key means the attributes of the class itself,
// another key those of that member. On success both operands are replaced by the previous
// attributes, so the caller always has one value to pop; after an error both operands are still on
// the stack.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "the object is not a class");
    SQObjectPtr key = stack_get(v, -2);
    SQObjectPtr val = stack_get(v, -1);
    SQObjectPtr attrs;
    if (sq_type(key) == OT_NULL) {
        attrs = _class(o)->_attributes;
        _class(o)->_attributes = val;
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    } else if (_class(o)->GetAttributes(key, attrs)) {
        _class(o)->SetAttributes(key, val);
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, "wrong index");
}

// Reads with the same key rule as sq_setattributes: null stands for the class itself. The key is
// replaced by the attributes on success and left in place on an error.
SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "the object is not a class");
    SQObjectPtr key = stack_get(v, -1);
    SQObjectPtr attrs;
    if (sq_type(key) == OT_NULL) {
        attrs = _class(o)->_attributes;
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    } else if (_class(o)->GetAttributes(key, attrs)) {
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, "wrong index");
}

// Resolves the key on top of the stack once into a kind and a position, so that later accesses
// through the handle skip the lookup by name. The key is popped only on success.
SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle) {
    SQObjectPtr o = SafeGet(v, idx);
    if (!sq_isclass(o)) return sq_throwerror(v, "the object is not a class");
    SQObjectPtr key = stack_get(v, -1);
    SQTable::Node *n = _class(o)->_members->FindNode(key);
    if (!n) return sq_throwerror(v, "wrong index");
    // The flag says which array the index belongs to: SQFalse for the per-instance fields, SQTrue
    // for _methods of the class. It is therefore also set for ordinary methods.
    handle->_static = _isfield(n->val) ? SQFalse : SQTrue;
    handle->_index = _member_idx(n->val);
    v->Pop();
    return SQ_OK;
}

// Finds the storage behind a handle for the getter and setter. val points straight into the
// object's arrays, so it must be used before anything can resize them. Only the type of self and
// the range of the index are checked, so the handle has to come from a class with the same member
// layout.
static SQRESULT GetByHandle(HSQUIRRELVM v, SQObjectPtr &self, const HSQMEMBERHANDLE *handle, SQObjectPtr *&val) {
    switch (sq_type(self)) {
    case OT_INSTANCE: {
        SQInstance *i = _instance(self);
        if (handle->_static) {
            SQClass *c = i->_class;
            if (handle->_index < 0 || handle->_index >= (SQInteger)c->_methods.size()) break;
            // Methods and statics are stored once in the class, so a write through an instance's
            // handle changes them for all instances of that class.
            val = &c->_methods[(size_t)handle->_index].val;
        } else {
            if (handle->_index < 0 || handle->_index >= i->_nvalues) break;
            val = &i->_values[handle->_index];
        }
        return SQ_OK;
    }
    case OT_CLASS: {
        SQClass *c = _class(self);
        if (handle->_static) {
            if (handle->_index < 0 || handle->_index >= (SQInteger)c->_methods.size()) break;
            val = &c->_methods[(size_t)handle->_index].val;
        } else {
            // A class has no field values of its own; its handle reaches the defaults kept for the
            // fields.
            if (handle->_index < 0 || handle->_index >= (SQInteger)c->_defaultvalues.size()) break;
            val = &c->_defaultvalues[(size_t)handle->_index].val;
        }
        return SQ_OK;
    }
    default: return sq_throwerror(v, "wrong type(expected class or instance)");
    }
    return sq_throwerror(v, "invalid member handle");
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr *val = nullptr;
    if (SQ_FAILED(GetByHandle(v, self, handle, val))) return SQ_ERROR;
    v->Push(SQObjectPtr(*val));
    return SQ_OK;
}

// Writes the value on top of the stack and pops it on success. An invalid handle leaves it on the
// stack.
SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr newval = stack_get(v, -1);
    SQObjectPtr *val = nullptr;
    if (SQ_FAILED(GetByHandle(v, self, handle, val))) return SQ_ERROR;
    *val = newval;
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (!sq_isinstance(o)) return sq_throwerror(v, "the object is not a class instance");
    v->Push(SQObjectPtr(_instance(o)->_class));
    return SQ_OK;
}

// Values that are not reference counted, such as integers and null, have nothing to refer to
// weakly and are pushed as they are. A caller must therefore not expect a weakref every time.
void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx);
    if (ISREFCOUNTED(sq_type(o))) {
        v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(sq_type(o))));
        return;
    }
    v->Push(o);
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &o = SafeGet(v, idx);
    if (sq_type(o) != OT_WEAKREF) return sq_throwerror(v, "the object must be a weakref");
    v->Push(SQObjectPtr(_weakref(o)->_obj));
    return SQ_OK;
}

// Integers and floats share one delegate, and so do script and native closures. What is pushed is
// the shared object itself and not a copy, so a slot added to it shows up for all values of that
// type in the machine.
SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
    SQSharedState *ss = v->_ss;
    switch (t) {
    case OT_TABLE: v->Push(ss->_table_default_delegate); break;
    case OT_ARRAY: v->Push(ss->_array_default_delegate); break;
    case OT_STRING: v->Push(ss->_string_default_delegate); break;
    case OT_INTEGER:
    case OT_FLOAT: v->Push(ss->_number_default_delegate); break;
    case OT_GENERATOR: v->Push(ss->_generator_default_delegate); break;
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: v->Push(ss->_closure_default_delegate); break;
    case OT_THREAD: v->Push(ss->_thread_default_delegate); break;
    case OT_CLASS: v->Push(ss->_class_default_delegate); break;
    case OT_INSTANCE: v->Push(ss->_instance_default_delegate); break;
    case OT_WEAKREF: v->Push(ss->_weakref_default_delegate); break;
    default: return sq_throwerror(v, "the type doesn't have a default delegate");
    }
    return SQ_OK;
}

// ---------------------------------------------------------------- object manipulation
void sq_pushroottable(HSQUIRRELVM v) { v->Push(v->_roottable); }
void sq_pushregistrytable(HSQUIRRELVM v) { v->Push(v->_ss->_registry); }
void sq_pushconsttable(HSQUIRRELVM v) { v->Push(v->_ss->_consts); }

// Takes a table or null from the top of the stack. The root table belongs to this VM alone,
// whereas the constants and the registry are shared with its threads. A wrong type stays on the
// stack.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_istable(o) || sq_isnull(o)) {
        v->_roottable = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, "invalid type");
}

SQRESULT sq_setconsttable(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_istable(o)) {
        // Stored in the shared state before the Pop, since o is a plain copy and the stack slot
        // may be the last owner of the table.
        v->_ss->_consts = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, "invalid type, expected table");
}

// Needs the key at -2 and the value at -1, with the target elsewhere in the frame, hence the check
// for 3 values. Once NewSlot has been tried both operands are popped, whether it succeeded or not;
// the earlier checks for null key and wrong type leave them on the stack.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    sq_aux_paramscheck(v, 3);
    SQObjectPtr self = SafeGet(v, idx);
    if (sq_type(self) == OT_TABLE || sq_type(self) == OT_CLASS) {
        SQObjectPtr key = v->GetUp(-2);
        if (sq_type(key) == OT_NULL) return sq_throwerror(v, "null is not a valid key");
        SQObjectPtr val = v->GetUp(-1);
        if (!v->NewSlot(self, key, val, bstatic != 0)) {
            v->Pop(2);
            return SQ_ERROR;
        }
        v->Pop(2);
        return SQ_OK;
    }
    return sq_throwerror(v, "wrong argument type, expected table or class");
}

// Deletes through the VM's DeleteSlot, unlike sq_rawdeleteslot, which goes to the table directly.
// The key is popped once the deletion was tried, and with pushval the old value takes its place.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 2);
    SQObjectPtr self = SafeGet(v, idx);
    if (sq_type(self) != OT_TABLE) return TypeError(v, self, OT_TABLE);
    SQObjectPtr key = v->GetUp(-1);
    if (sq_type(key) == OT_NULL) return sq_throwerror(v, "null is not a valid key");
    SQObjectPtr res;
    if (!v->DeleteSlot(self, key, res)) {
        v->Pop();
        return SQ_ERROR;
    }
    v->Pop();
    if (pushval) v->Push(res);
    return SQ_OK;
}

// Pops the key and value on success and on failure alike, so the caller need not clean up. The
// copies taken first keep target, key and value alive while Set runs.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
    if (v->Set(self, key, val, false)) {
        v->Pop(2);
        return SQ_OK;
    }
    v->Pop(2);
    return SQ_ERROR;
}

// Writes to tables, classes and instances directly instead of through the VM's Set. A missing key
// is created in a table or class but is an error for an instance, whose members are fixed by its
// class. Every path pops the key and value.
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
    if (sq_type(key) == OT_NULL) {
        v->Pop(2);
        return sq_throwerror(v, "null key");
    }
    switch (sq_type(self)) {
    case OT_TABLE:
        _table(self)->NewSlot(key, val);
        v->Pop(2);
        return SQ_OK;
    case OT_CLASS:
        _class(self)->NewSlot(v->_ss, key, val, false);
        v->Pop(2);
        return SQ_OK;
    case OT_INSTANCE:
        if (_instance(self)->Set(key, val)) {
            v->Pop(2);
            return SQ_OK;
        }
        break;
    case OT_ARRAY:
        if (v->Set(self, key, val, false)) {
            v->Pop(2);
            return SQ_OK;
        }
        break;
    default:
        v->Pop(2);
        return sq_throwerror(v, "rawset works only on array/table/class and instance");
    }
    // Reached when an instance or array did not accept the key. key is a copy, so it could also be
    // named after the Pop.
    v->Raise_IdxError(key);
    v->Pop(2);
    return SQ_ERROR;
}

// Like sq_newslot but with attributes: key at -3, value at -2 and attributes at -1. All three are
// popped after NewSlotA whatever its result, but stay when the target is no class or the key is
// null.
SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    SQObjectPtr self = SafeGet(v, idx);
    if (sq_type(self) != OT_CLASS) return sq_throwerror(v, "new member only works with classes");
    SQObjectPtr key = v->GetUp(-3);
    if (sq_type(key) == OT_NULL) return sq_throwerror(v, "null key");
    SQObjectPtr val = v->GetUp(-2), attrs = v->GetUp(-1);
    bool ok = v->NewSlotA(self, key, val, attrs, bstatic != 0, false);
    v->Pop(3);
    return ok ? SQ_OK : SQ_ERROR;
}

// Same stack layout as sq_newmember; the only difference is the last flag, which asks NewSlotA for
// the raw form.
SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    SQObjectPtr self = SafeGet(v, idx);
    if (sq_type(self) != OT_CLASS) return sq_throwerror(v, "new member only works with classes");
    SQObjectPtr key = v->GetUp(-3);
    if (sq_type(key) == OT_NULL) return sq_throwerror(v, "null key");
    SQObjectPtr val = v->GetUp(-2), attrs = v->GetUp(-1);
    bool ok = v->NewSlotA(self, key, val, attrs, bstatic != 0, true);
    v->Pop(3);
    return ok ? SQ_OK : SQ_ERROR;
}

// The delegate is on top of the stack, and null removes the current one. SetDelegate can refuse a
// table that would close a cycle or make the chain too deep, either of which would harm lookups
// that follow the chain. On an error the operand is not popped.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr mt = v->GetUp(-1);
    SQObjectType type = sq_type(self);
    switch (type) {
    case OT_TABLE:
    case OT_USERDATA:
        if (sq_type(mt) == OT_TABLE) {
            switch (_delegable(self)->SetDelegate(_table(mt))) {
            case SQSetDelegate::Set: break;
            case SQSetDelegate::Cycle: return sq_throwerror(v, "delagate cycle");
            case SQSetDelegate::TooDeep: return sq_throwerror(v, "delegate chain too deep");
            }
            v->Pop();
        } else if (sq_type(mt) == OT_NULL) {
            _delegable(self)->SetDelegate(nullptr);
            v->Pop();
        } else {
            return sq_aux_invalidtype(v, type);
        }
        break;
    default: return sq_aux_invalidtype(v, type);
    }
    return SQ_OK;
}

// Removes the slot directly in the table. The value is fetched first because it can no longer be
// found once Remove has run.
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 2);
    SQObjectPtr self = SafeGet(v, idx);
    if (sq_type(self) != OT_TABLE) return TypeError(v, self, OT_TABLE);
    SQObjectPtr key = v->GetUp(-1);
    SQObjectPtr t;
    _table(self)->Get(key, t);
    _table(self)->Remove(key);
    v->Pop();
    if (pushval) v->Push(t);
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr &self = SafeGet(v, idx);
    switch (sq_type(self)) {
    case OT_TABLE:
    case OT_USERDATA:
        if (!_delegable(self)->_delegate) {
            v->PushNull();
            break;
        }
        v->Push(SQObjectPtr(_delegable(self)->_delegate));
        break;
    default: return sq_throwerror(v, "wrong type");
    }
    return SQ_OK;
}

// Replaces the key on top of the stack with the value found. On failure the key is popped as well
// and nothing is pushed, so the stack is one lower than before the call.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr key = v->GetUp(-1), res;
    if (v->Get(self, key, res, false, false)) {
        v->Pop();
        v->Push(res);
        return SQ_OK;
    }
    v->Pop();
    return SQ_ERROR;
}

// Looks in the container itself for tables, classes and instances, without going through the VM's
// Get. The key is popped in every case and the value pushed only when found.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = SafeGet(v, idx);
    SQObjectPtr key = v->GetUp(-1), res;
    bool ok = false;
    switch (sq_type(self)) {
    case OT_TABLE: ok = _table(self)->Get(key, res); break;
    case OT_CLASS: ok = _class(self)->Get(key, res); break;
    case OT_INSTANCE: ok = _instance(self)->Get(key, res); break;
    case OT_ARRAY: ok = v->Get(self, key, res, true, false); break;
    default:
        v->Pop();
        return sq_throwerror(v, "rawget works only on array/table/instance and class");
    }
    v->Pop();
    if (ok) {
        v->Push(res);
        return SQ_OK;
    }
    // Unlike an ordinary read, a raw read does not name the key; scripts match
    // on this text. A class's metamethods are no slots, so they miss here too.
    return sq_throwerror(v, "the index doesn't exist");
}

// Copies the value into a plain HSQOBJECT, which takes no reference. To keep it beyond the life of
// the stack slot, call sq_addref on it and later sq_release.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po) {
    *po = SafeGet(v, idx);
    return SQ_OK;
}

// Pushes the value of the idx-th live local at a call level and returns its name. Level 0 is the
// current call. Asking for idx 0, 1, 2 and so on until nullptr comes back lists all locals;
// nothing is pushed with nullptr, including for native calls.
const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
    if ((SQInteger)level >= v->_ncalls) return nullptr;
    // Levels count down from the newest call: with _ncalls 3, level 0 is entry 2 and level 2 is
    // entry 0.
    SQInteger lvl = v->_ncalls - 1 - (SQInteger)level;
    SQCallInfo &c = v->_callsstack[(size_t)lvl];
    if (sq_type(c._closure) != OT_CLOSURE) return nullptr;
    SQFunctionProto *func = _closure(c._closure)->proto();
    // The base of the newest call is the VM's current one. For an older call it was saved by the
    // call made from it, hence the look at entry lvl + 1.
    SQInteger stackbase = lvl == v->_ncalls - 1 ? v->_stackbase : v->_callsstack[(size_t)lvl + 1]._prevstkbase;
    SQUnsignedInteger ip = (SQUnsignedInteger)(c._ip - func->_instructions.data());
    // _ip already points past the instruction being executed, so it is moved back by one: an
    // offset of 5 means instruction 4 is running. At offset 0 nothing has run yet and there is
    // nothing to step back over.
    if (ip > 0) ip--;
    SQUnsignedInteger n = 0;
    // innermost declarations first
    for (SQInteger i = (SQInteger)func->_localvarinfos.size() - 1; i >= 0; i--) {
        SQLocalVarInfo &lv = func->_localvarinfos[(size_t)i];
        if (lv.start_op <= ip && lv.end_op >= ip) {
            // Names starting with '@' are skipped before n is raised, so they take up no index.
            if (_string(lv.name)->_val[0] == '@') continue;
            if (n == idx) {
                v->Push(v->_stack[stackbase + (SQInteger)lv.pos]);
                return _stringval(lv.name);
            }
            n++;
        }
    }
    return nullptr;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->Push(SQObjectPtr(obj)); }
// Turns the handle into null without giving up a reference; one taken with sq_addref has to be
// released before this.
void sq_resetobject(HSQOBJECT *po) {
    po->_unVal.raw = 0;
    po->_type = OT_NULL;
}

// Only records the error; unwinding starts when the native function returns SQ_ERROR to the VM,
// which is why the usual form is to return the result of this call.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err) {
    // Creating the message string needs memory of its own. The memory ceiling is suspended until
    // this function returns, so an error can still be reported when the ceiling has been reached.
    SQCeilingSuspended reporting(v->_ss);
    v->_lasterror = SQStr(v->_ss, err);
    // Marks the error as new, so that an error handler will still be called for it, as sq_resume
    // does. The counter changes with each error, which tells two errors apart even if their values
    // are equal.
    v->_errorhandled = false;
    v->_errorgen++;
    return SQ_ERROR;
}

// Throws the value on top of the stack, of any type, in place of a message. It is stored before
// the Pop so that it keeps an owner.
SQRESULT sq_throwobject(HSQUIRRELVM v) {
    v->_lasterror = v->GetUp(-1);
    v->_errorhandled = false;
    v->_errorgen++;
    v->Pop();
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }

SQRESULT sq_getlasterror(HSQUIRRELVM v) {
    v->Push(v->_lasterror);
    return SQ_OK;
}

// Registers a host reference in the shared state, so the object lives on without a stack slot or
// variable. Values that are not counted are ignored, so callers can pair sq_addref and sq_release
// for any type.
void sq_addref(HSQUIRRELVM v, HSQOBJECT *po) {
    if (!ISREFCOUNTED(sq_type(*po))) return;
    v->_ss->AddRef(*po);
}

// Reports the references registered through sq_addref, whereas sq_getvmrefcount reads the object's
// own counter, which also covers holders inside the VM.
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po) {
    if (!ISREFCOUNTED(sq_type(*po))) return 0;
    return v->_ss->GetRefCount(*po);
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po) {
    if (!ISREFCOUNTED(sq_type(*po))) return SQTrue;
    return v->_ss->ReleaseRef(*po) ? SQTrue : SQFalse;
}

SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM, const HSQOBJECT *po) {
    if (!ISREFCOUNTED(sq_type(*po))) return 0;
    return po->_unVal.pRefCounted->_uiRef;
}

// This and the converters below work on bare objects, need no VM and record no error. A type that
// does not fit gives nullptr, 0 or SQFalse, which cannot be told from a real zero or false.
const SQChar *sq_objtostring(const HSQOBJECT *o) {
    if (sq_type(*o) == OT_STRING) return _stringval(*o);
    return nullptr;
}
SQInteger sq_objtointeger(const HSQOBJECT *o) {
    // Bools are not numeric here and give 0, although sq_getinteger turns them into 1 or 0.
    if (sq_isnumeric(*o)) return sq_type(*o) == OT_INTEGER ? _integer(*o) : (SQInteger)_float(*o);
    return 0;
}
SQFloat sq_objtofloat(const HSQOBJECT *o) {
    if (sq_isnumeric(*o)) return sq_type(*o) == OT_INTEGER ? (SQFloat)_integer(*o) : _float(*o);
    return 0;
}
SQBool sq_objtobool(const HSQOBJECT *o) {
    if (sq_isbool(*o)) return _integer(*o) ? SQTrue : SQFalse;
    return SQFalse;
}
SQUserPointer sq_objtouserpointer(const HSQOBJECT *o) {
    if (sq_isuserpointer(*o)) return _userpointer(*o);
    return nullptr;
}

// ---------------------------------------------------------------- arrays
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    // Two values are needed: the array and the item to append, which is popped once stored.
    sq_aux_paramscheck(v, 2);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr arr = stack_get(v, idx);
    _array(arr)->_values.push_back(v->GetUp(-1));
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 1);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr arr = stack_get(v, idx);
    if (_array(arr)->Size() > 0) {
        // Copied before pop_back, since the array may hold the last reference to the item.
        SQObjectPtr last = _array(arr)->_values.back();
        _array(arr)->_values.pop_back();
        if (pushval) v->Push(last);
        return SQ_OK;
    }
    return sq_throwerror(v, "empty array");
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    sq_aux_paramscheck(v, 1);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    if (newsize < 0) return sq_throwerror(v, "negative size");
    SQObjectPtr arr = stack_get(v, idx);
    // Shrinking drops items from the end; growing adds nulls, the value of a default SQObjectPtr.
    _array(arr)->_values.resize((size_t)newsize);
    return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    sq_aux_paramscheck(v, 1);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr arr = stack_get(v, idx);
    auto &vals = _array(arr)->_values;
    std::reverse(vals.begin(), vals.end());
    return SQ_OK;
}

// itemidx is a position in the array counted from 0, not a stack index. Later items move down by
// one, so when removing several, go from the highest position to the lowest.
SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    sq_aux_paramscheck(v, 1);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr arr = stack_get(v, idx);
    auto &vals = _array(arr)->_values;
    if (itemidx < 0 || itemidx >= (SQInteger)vals.size()) return sq_throwerror(v, "index out of range");
    vals.erase(vals.begin() + itemidx);
    return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    sq_aux_paramscheck(v, 1);
    _GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    SQObjectPtr arr = stack_get(v, idx);
    auto &vals = _array(arr)->_values;
    // The end position is allowed, unlike in sq_arrayremove: for an array of 2 items, destpos 2
    // appends and 3 is refused. A refused insert leaves the value on the stack.
    if (destpos < 0 || destpos > (SQInteger)vals.size()) return sq_throwerror(v, "index out of range");
    vals.insert(vals.begin() + destpos, v->GetUp(-1));
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx);
    switch (sq_type(o)) {
    case OT_TABLE: _table(o)->Clear(); break;
    case OT_ARRAY: _array(o)->_values.clear(); break;
    default: return sq_throwerror(v, "clear only works on table and array");
    }
    return SQ_OK;
}

// Sets free variable nval, counted from 0, to the value on top of the stack and pops it. An index
// or type error leaves the value there.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr self = SafeGet(v, idx);
    switch (sq_type(self)) {
    case OT_CLOSURE: {
        SQClosure *c = _closure(self);
        // A script closure reaches its variable through an outer object whose _valptr says where
        // the value currently lives. Writing through the pointer changes the variable itself, so
        // other closures sharing that outer see it too; a native closure below simply holds its
        // own value.
        if (nval >= c->_outervalues.size()) return sq_throwerror(v, "invalid free var index");
        *_outer(c->_outervalues[(size_t)nval])->_valptr = stack_get(v, -1);
        break;
    }
    case OT_NATIVECLOSURE: {
        SQNativeClosure *c = _nativeclosure(self);
        if (nval >= c->_outervalues.size()) return sq_throwerror(v, "invalid free var index");
        c->_outervalues[(size_t)nval] = stack_get(v, -1);
        break;
    }
    default: return sq_aux_invalidtype(v, sq_type(self));
    }
    v->Pop();
    return SQ_OK;
}

// Pushes the value and returns the variable's name, or the fixed text "@NATIVE" because native
// free variables have no names. With nullptr nothing is pushed, so counting nval up from 0 lists
// all of them.
const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr self = SafeGet(v, idx);
    switch (sq_type(self)) {
    case OT_CLOSURE: {
        SQClosure *c = _closure(self);
        SQFunctionProto *fp = c->proto();
        if (nval < c->_outervalues.size()) {
            v->Push(*_outer(c->_outervalues[(size_t)nval])->_valptr);
            return _stringval(fp->_outervalues[(size_t)nval].name);
        }
        break;
    }
    case OT_NATIVECLOSURE: {
        SQNativeClosure *c = _nativeclosure(self);
        if (nval < c->_outervalues.size()) {
            v->Push(c->_outervalues[(size_t)nval]);
            return "@NATIVE";
        }
        break;
    }
    default: break;
    }
    return nullptr;
}

// One step of an iteration, with the iterator on top of the stack; push null to start. On success
// the iterator is replaced and the key and value are pushed above it, so pop those two before the
// next call. At the end it returns SQ_ERROR without recording an error and leaves the iterator in
// place.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = SafeGet(v, idx);
    SQObjectPtr itr = v->GetUp(-1);
    SQObjectPtr realkey, val;
    switch (sq_type(o)) {
    case OT_TABLE: {
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        SQInteger next = _table(o)->Next(pos, realkey, val);
        if (next < 0) return SQ_ERROR;
        v->Pop();
        v->Push(SQObjectPtr(next));
        v->Push(realkey);
        v->Push(val);
        return SQ_OK;
    }
    case OT_ARRAY: {
        // For an array of 2 items, null yields iterator 1 with key 0, then iterator 1 yields 2
        // with key 1, and iterator 2 ends the loop. The iterator is one ahead of the key.
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        if (pos >= _array(o)->Size()) return SQ_ERROR;
        v->Pop();
        v->Push(SQObjectPtr(pos + 1));
        v->Push(SQObjectPtr(pos));
        v->Push(_array(o)->_values[(size_t)pos]);
        return SQ_OK;
    }
    case OT_CLASS: {
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        SQObjectPtr k, m;
        SQInteger next = _class(o)->_members->Next(pos, k, m);
        if (next < 0) return SQ_ERROR;
        SQClass *c = _class(o);
        // The members table holds only a packed kind and position, so the value has to be fetched
        // from the defaults for a field or from _methods for the rest.
        SQObjectPtr mv = _isfield(m) ? c->_defaultvalues[_member_idx(m)].val : c->_methods[_member_idx(m)].val;
        v->Pop();
        v->Push(SQObjectPtr(next));
        v->Push(k);
        v->Push(mv);
        return SQ_OK;
    }
    case OT_STRING: {
        SQInteger pos = sq_type(itr) == OT_NULL ? 0 : _integer(itr);
        if (pos >= _string(o)->_len) return SQ_ERROR;
        v->Pop();
        v->Push(SQObjectPtr(pos + 1));
        v->Push(SQObjectPtr(pos));
        // The cast makes characters signed on every platform: byte 0xE9 comes out as -23, not 233.
        v->Push(SQObjectPtr((SQInteger)(signed char)_string(o)->_val[pos]));
        return SQ_OK;
    }
    default: return sq_throwerror(v, "cannot iterate a non iterable type");
    }
}

// ---------------------------------------------------------------- calls
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    // The callable sits below its arguments, so one slot more than params is needed. The arguments
    // stay on the stack if this check fails.
    if (params < 0 || params + 1 > sq_gettop(v)) return sq_throwerror(v, "not enough params in the stack");
    SQObjectPtr res;
    SQObjectPtr cl = v->GetUp(-(params + 1));
    // With _top at 20 and 2 arguments, the callable is in slot 17, the arguments are in 18 and 19,
    // and the base passed on is 18, the first argument.
    if (v->Call(cl, params, v->_top - params, res, raiseerror)) {
        // Only the arguments are popped; the callable stays, and the result is pushed above it. A
        // suspended VM still needs its stack contents to continue, so nothing is popped then.
        if (!v->_suspended) v->Pop(params);
        if (retval) v->Push(res);
        return SQ_OK;
    }
    v->Pop(params);
    return SQ_ERROR;
}

// Resumes the generator on top of the stack and leaves it there, so it can be resumed again; with
// retval the yielded value is pushed above it.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
    SQObjectPtr res;
    SQObjectPtr g = v->GetUp(-1);
    if (sq_type(g) == OT_GENERATOR) {
        if (!v->Execute(g, 0, v->_top, res, raiseerror, ET_RESUME_GENERATOR)) {
            // The handler is called only if the error was not handled on its way out, so it does
            // not see the same error twice.
            if (raiseerror && !v->_errorhandled) v->CallErrorHandler(v->_lasterror);
            return SQ_ERROR;
        }
        if (retval) v->Push(res);
        return SQ_OK;
    }
    return sq_throwerror(v, "only generators can be resumed");
}

SQRESULT sq_getcallee(HSQUIRRELVM v) {
    if (v->_ncalls > 1) {
        // The last entry is the native function now running, so the one before it is the function
        // that called it. Fewer than two calls means there is no such caller.
        v->Push(v->_callsstack[(size_t)v->_ncalls - 2]._closure);
        return SQ_OK;
    }
    return sq_throwerror(v, "no closure in the calls stack");
}

// Suspends nothing by itself: it yields a special result that a native function has to return to
// the VM, which then stops. Calling it and dropping the result has no effect.
SQRESULT sq_suspendvm(HSQUIRRELVM) { return SQ_SUSPEND_FLAG; }

// Continues a VM stopped through sq_suspendvm. With wakeupret the value on top of the stack
// becomes the result of the call that suspended; with throwerror execution resumes by throwing
// instead. An error is returned if the VM is not suspended.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
    SQObjectPtr ret;
    if (!v->_suspended) return sq_throwerror(v, "cannot resume a vm that is not running any code");
    SQInteger target = v->_suspended_target;
    if (wakeupret) {
        // The target is a slot relative to the frame's base, and -1 means the script does not use
        // the result. The value is popped in both cases.
        if (target != -1) v->_stack[v->_stackbase + target] = v->GetUp(-1);
        v->Pop();
    } else if (target != -1) {
        // Without a wake-up value the script reads null as the result, not whatever the slot held
        // before.
        v->_stack[v->_stackbase + target].Null();
    }
    SQObjectPtr dummy;
    if (!v->Execute(dummy, -1, -1, ret, raiseerror, throwerror ? ET_RESUME_THROW_VM : ET_RESUME_VM)) return SQ_ERROR;
    if (retval) v->Push(ret);
    return SQ_OK;
}

// ---------------------------------------------------------------- gc
SQInteger sq_collectgarbage(HSQUIRRELVM v) { return v->_ss->CollectGarbage(v, nullptr); }

// Runs the same collector as sq_collectgarbage but has it hand the unreachable objects over in a
// list. They are pushed as an array, or as null if there were none, so one value is always added
// to the stack.
SQRESULT sq_resurrectunreachable(HSQUIRRELVM v) {
    std::vector<SQObjectPtr> res;
    v->_ss->CollectGarbage(v, &res);
    if (res.empty()) {
        v->PushNull();
        return SQ_OK;
    }
    SQArray *a = SQArray::Create(v->_ss, 0);
    SQObjectPtr ao(a);
    a->_values.assign(res.begin(), res.end());
    v->Push(ao);
    return SQ_OK;
}

// ---------------------------------------------------------------- serialization
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up) {
    return SQWriteClosure(v, writef, up);
}
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up) {
    return SQReadClosure(v, readf, up);
}

// ---------------------------------------------------------------- debug
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si) {
    if (level < 0 || level >= v->_ncalls) return SQ_ERROR;
    SQCallInfo &c = v->_callsstack[(size_t)(v->_ncalls - 1 - level)];
    // Defaults for a native function, which keeps the line -1 and the source "NATIVE"; a script
    // closure overwrites them where its prototype has names.
    si->funcname = "unknown";
    si->source = "NATIVE";
    si->line = -1;
    switch (sq_type(c._closure)) {
    case OT_CLOSURE: {
        SQFunctionProto *func = _closure(c._closure)->proto();
        if (sq_type(func->_name) == OT_STRING) si->funcname = _stringval(func->_name);
        if (sq_type(func->_sourcename) == OT_STRING) si->source = _stringval(func->_sourcename);
        const SQInstruction *ip = c._ip;
        // As in sq_getlocal, the pointer is already past the running instruction. Without the step
        // back, a call at the end of a line could be reported on the next one.
        if (ip && ip > func->_instructions.data()) ip--;
        si->line = ip ? func->GetLine(ip) : 0;
        break;
    }
    case OT_NATIVECLOSURE:
        if (sq_type(_nativeclosure(c._closure)->_name) == OT_STRING)
            si->funcname = _stringval(_nativeclosure(c._closure)->_name);
        break;
    default: break;
    }
    return SQ_OK;
}

// Describes the function at a level rather than the point it has reached, and only for script
// closures. Unlike sq_stackinfos it records an error for a bad level.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi) {
    if (level < 0 || level >= v->_ncalls) return sq_throwerror(v, "the level doesn't exist");
    SQCallInfo &c = v->_callsstack[(size_t)(v->_ncalls - 1 - level)];
    if (sq_type(c._closure) != OT_CLOSURE) return sq_throwerror(v, "the object is not a closure");
    SQFunctionProto *func = _closure(c._closure)->proto();
    // The prototype's address serves as the identity, so closures made from the same piece of code
    // give the same funcid.
    fi->funcid = func;
    fi->name = sq_type(func->_name) == OT_STRING ? _stringval(func->_name) : "unknown";
    fi->source = sq_type(func->_sourcename) == OT_STRING ? _stringval(func->_sourcename) : "unknown";
    // The first entry of the line table, so this is where the function's code begins, or 0 when
    // there is no line information.
    fi->line = func->_lineinfos.empty() ? 0 : func->_lineinfos[0].line;
    return SQ_OK;
}
