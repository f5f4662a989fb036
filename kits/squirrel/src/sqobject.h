// Core object model of the script VM: tagged values, reference counting,
// strings, tables, arrays, closures, classes, instances and the shared state.
#pragma once

#include "squirrel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <memory>
#include <vector>

#if defined(__GNUC__)
#define SQ_INLINE inline __attribute__((always_inline))
#else
#define SQ_INLINE inline
#endif

struct SQSharedState;
struct SQVM;
struct SQWeakRef;

#define sq_raw(o) ((o)._unVal.raw)
#define _integer(o) ((o)._unVal.nInteger)
#define _float(o) ((o)._unVal.fFloat)
#define _string(o) ((o)._unVal.pString)
#define _table(o) ((o)._unVal.pTable)
#define _array(o) ((o)._unVal.pArray)
#define _closure(o) ((o)._unVal.pClosure)
#define _nativeclosure(o) ((o)._unVal.pNativeClosure)
#define _generator(o) ((o)._unVal.pGenerator)
#define _userdata(o) ((o)._unVal.pUserData)
#define _userpointer(o) ((o)._unVal.pUserPointer)
#define _thread(o) ((o)._unVal.pThread)
#define _funcproto(o) ((o)._unVal.pFunctionProto)
#define _class(o) ((o)._unVal.pClass)
#define _instance(o) ((o)._unVal.pInstance)
#define _delegable(o) ((o)._unVal.pDelegable)
#define _weakref(o) ((o)._unVal.pWeakRef)
#define _outer(o) ((o)._unVal.pOuter)
#define _refcounted(o) ((o)._unVal.pRefCounted)
#define _rawval(o) ((o)._unVal.raw)
#define _stringval(o) (_string(o)->_val)

struct SQRefCounted {
    SQUnsignedInteger _uiRef = 0;
    SQWeakRef *_weakref = nullptr;
    virtual ~SQRefCounted();
    // Called when the last reference goes away. Releases that happen while another
    // object is being destroyed are queued, so tearing down long chains of objects
    // does not recurse.
    void Release();
    virtual void Destroy() { delete this; }
    SQWeakRef *GetWeakRef(SQObjectType type);
};

struct SQWeakRef : SQRefCounted {
    SQObject _obj;
    ~SQWeakRef() override;
};

SQ_INLINE void sq_addref_raw(const SQObject &o) {
    if (ISREFCOUNTED(o._type)) o._unVal.pRefCounted->_uiRef++;
}
SQ_INLINE void sq_release_raw(SQObjectType t, SQObjectValue v) {
    if (ISREFCOUNTED(t) && --v.pRefCounted->_uiRef == 0) v.pRefCounted->Release();
}

struct SQObjectPtr : SQObject {
    SQObjectPtr() { _type = OT_NULL; _unVal.raw = 0; }
    SQObjectPtr(const SQObjectPtr &o) { _type = o._type; _unVal = o._unVal; sq_addref_raw(*this); }
    SQObjectPtr(SQObjectPtr &&o) noexcept { _type = o._type; _unVal = o._unVal; o._type = OT_NULL; o._unVal.raw = 0; }
    SQObjectPtr(const SQObject &o) { _type = o._type; _unVal = o._unVal; sq_addref_raw(*this); }
    explicit SQObjectPtr(SQInteger i) { _type = OT_INTEGER; _unVal.raw = 0; _unVal.nInteger = i; }
    explicit SQObjectPtr(int i) { _type = OT_INTEGER; _unVal.raw = 0; _unVal.nInteger = i; }
    explicit SQObjectPtr(SQFloat f) { _type = OT_FLOAT; _unVal.raw = 0; _unVal.fFloat = f; }
    explicit SQObjectPtr(bool b) { _type = OT_BOOL; _unVal.raw = 0; _unVal.nInteger = b ? 1 : 0; }
    explicit SQObjectPtr(SQUserPointer p) { _type = OT_USERPOINTER; _unVal.raw = 0; _unVal.pUserPointer = p; }
#define SQ_PTR_CTOR(T, OT, field) SQObjectPtr(struct T *p);
    SQ_PTR_CTOR(SQString, OT_STRING, pString)
    SQ_PTR_CTOR(SQTable, OT_TABLE, pTable)
    SQ_PTR_CTOR(SQArray, OT_ARRAY, pArray)
    SQ_PTR_CTOR(SQClosure, OT_CLOSURE, pClosure)
    SQ_PTR_CTOR(SQNativeClosure, OT_NATIVECLOSURE, pNativeClosure)
    SQ_PTR_CTOR(SQGenerator, OT_GENERATOR, pGenerator)
    SQ_PTR_CTOR(SQUserData, OT_USERDATA, pUserData)
    SQ_PTR_CTOR(SQVM, OT_THREAD, pThread)
    SQ_PTR_CTOR(SQFunctionProto, OT_FUNCPROTO, pFunctionProto)
    SQ_PTR_CTOR(SQClass, OT_CLASS, pClass)
    SQ_PTR_CTOR(SQInstance, OT_INSTANCE, pInstance)
    SQ_PTR_CTOR(SQWeakRef, OT_WEAKREF, pWeakRef)
    SQ_PTR_CTOR(SQOuter, OT_OUTER, pOuter)
#undef SQ_PTR_CTOR
    SQ_INLINE ~SQObjectPtr() { sq_release_raw(_type, _unVal); }

    SQ_INLINE SQObjectPtr &operator=(const SQObjectPtr &o) { return assign(o); }
    SQ_INLINE SQObjectPtr &operator=(const SQObject &o) { return assign(o); }
    SQ_INLINE SQObjectPtr &operator=(SQObjectPtr &&o) noexcept {
        if (this != &o) {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = o._type;
            _unVal = o._unVal;
            o._type = OT_NULL;
            o._unVal.raw = 0;
            sq_release_raw(t, v);
        }
        return *this;
    }
    SQ_INLINE SQObjectPtr &assign(const SQObject &o) {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = o._type;
        _unVal = o._unVal;
        sq_addref_raw(*this);
        sq_release_raw(t, v);
        return *this;
    }
    SQObjectPtr &operator=(SQInteger i) { setraw(OT_INTEGER); _unVal.nInteger = i; return *this; }
    SQObjectPtr &operator=(SQFloat f) { setraw(OT_FLOAT); _unVal.fFloat = f; return *this; }
    // exactly bool: pointers must not silently convert to it
    template <typename T, typename = std::enable_if_t<std::is_same_v<T, bool>>>
    SQObjectPtr &operator=(T b) { setraw(OT_BOOL); _unVal.nInteger = b ? 1 : 0; return *this; }
    SQ_INLINE void setraw(SQObjectType nt) {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = nt;
        _unVal.raw = 0;
        sq_release_raw(t, v);
    }
    SQ_INLINE void Null() { setraw(OT_NULL); }
};

inline SQObject MakeInt(SQInteger i) { SQObject o; o._type = OT_INTEGER; o._unVal.nInteger = i; return o; }

// ---------------------------------------------------------------- strings
struct SQString : SQRefCounted {
    SQSharedState *_sharedstate;
    SQHash _hash;
    SQInteger _len;
    SQChar _val[1];
    static SQString *Create(SQSharedState *ss, const SQChar *s, SQInteger len = -1);
    void Destroy() override;
};

SQHash sq_hashstring(const SQChar *s, size_t len);

// Interns every string. Open addressing with linear probing; each slot keeps
// the string's hash beside it, so probing compares hashes without touching the
// strings, and a short-lived string (a concatenation used once as a key) is
// added and removed within the one cache line. Removal shifts the following
// entries back, so no tombstones build up under churn.
struct SQStringTable {
    struct Slot {
        SQHash hash;
        SQString *str;  // null: empty
    };
    Slot *_slots = nullptr;
    SQUnsignedInteger _mask = 0;
    SQUnsignedInteger _count = 0;
    SQSharedState *_ss;
    explicit SQStringTable(SQSharedState *ss);
    ~SQStringTable();
    SQString *Add(const SQChar *, SQInteger len);
    void Remove(SQString *);
    void Resize(SQUnsignedInteger size);
};

// ---------------------------------------------------------------- gc
typedef void (*SQVisitFn)(SQObject &o, void *ud);

struct SQCollectable : SQRefCounted {
    SQCollectable *_gcnext = nullptr;
    SQCollectable *_gcprev = nullptr;
    SQSharedState *_sharedstate = nullptr;
    SQInteger _gcrefs = 0;
    void Link(SQSharedState *ss);
    ~SQCollectable() override;
    // Visit every object this one keeps a counted reference to.
    virtual void Traverse(SQVisitFn fn, void *ud) = 0;
    // Drop every counted reference (breaks cycles).
    virtual void Finalize() = 0;
    virtual SQObjectType GetType() = 0;
};

#define SQ_VISIT(o) fn((o), ud)

// The most delegates a delegate chain holds: a lookup follows the chain by
// a nested native call per table. A script's chains are a few tables long.
#define SQ_MAX_DELEGATE_CHAIN 1000

enum class SQSetDelegate { Set, Cycle, TooDeep };

struct SQDelegable : SQCollectable {
    struct SQTable *_delegate = nullptr;
    // Refused when the object would delegate to itself through the chain or
    // the chain would be longer than SQ_MAX_DELEGATE_CHAIN.
    SQSetDelegate SetDelegate(SQTable *m);
    bool GetMetaMethod(SQVM *v, int mm, SQObjectPtr &res);
};

// Weak references stored in containers read as the object they point to.
#define _realval(o) (sq_type((o)) != OT_WEAKREF ? (SQObject)(o) : _weakref(o)->_obj)

// ---------------------------------------------------------------- table
SQ_INLINE SQHash HashObj(const SQObject &key) {
    switch (sq_type(key)) {
    case OT_STRING: return _string(key)->_hash;
    case OT_INTEGER: {
        // consecutive integer keys land in consecutive slots: cache friendly for array-like use
        uint64_t x = (uint64_t)_integer(key);
        return x ^ (x >> 32);
    }
    default: {
        uint64_t x = (uint64_t)_rawval(key) ^ ((uint64_t)sq_type(key) << 40);
        x *= 0x9E3779B97F4A7C15ULL;
        return x ^ (x >> 29);
    }
    }
}

struct SQTable : SQDelegable {
    struct Node {
        SQObjectPtr key;
        SQObjectPtr val;
    };
    Node *_nodes = nullptr;    // insertion ordered; deleted nodes have a null key
    uint32_t _nodecount = 0;   // used node slots, including deleted
    uint32_t _nodecap = 0;
    int32_t *_index = nullptr; // open addressing: -1 empty, -2 deleted, else node position
    uint32_t _indexmask = 0;
    uint32_t _count = 0;       // live slots
    SQUnsignedInteger _charged = 0;  // bytes of nodes and index counted as the scripts'

    static SQTable *Create(SQSharedState *ss, SQInteger ninitialsize);
    ~SQTable() override;
    void Destroy() override;
    SQObjectType GetType() override { return OT_TABLE; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;

    SQ_INLINE Node *FindNode(const SQObject &key) const {
        if (!_index) return nullptr;
        SQHash h = HashObj(key);
        uint32_t i = (uint32_t)h & _indexmask;
        for (;;) {
            int32_t n = _index[i];
            if (n == -1) return nullptr;
            if (n >= 0) {
                Node *nd = &_nodes[n];
                if (nd->key._type == key._type && _rawval(nd->key) == _rawval(key)) return nd;
            }
            i = (i + 1) & _indexmask;
        }
    }
    inline bool Get(const SQObject &key, SQObjectPtr &val) const {
        Node *n = FindNode(key);
        if (!n) return false;
        // weak references stored in slots read as the object they point to
        if (sq_type(n->val) == OT_WEAKREF) val = _weakref(n->val)->_obj;
        else val = n->val;
        return true;
    }
    inline bool Set(const SQObject &key, const SQObject &val) {
        Node *n = FindNode(key);
        if (!n) return false;
        n->val = val;
        return true;
    }
    void NewSlot(const SQObject &key, const SQObject &val);
    bool Remove(const SQObject &key);
    // Iteration over node positions; returns the next position or -1.
    SQInteger Next(SQInteger pos, SQObjectPtr &outkey, SQObjectPtr &outval) const;
    SQInteger CountUsed() const { return _count; }
    SQTable *Clone();
    void Clear();
    void Rehash(uint32_t mincount);
    void InsertIndex(uint32_t pos);  // indexes the node just placed at pos and counts it
};

// ---------------------------------------------------------------- array
// Raised by an allocation for a script that would take the machine past its
// memory ceiling; the machine turns it into a script error.
struct SQMemoryCeilingReached : std::bad_alloc {
    const char *what() const noexcept override { return "script memory ceiling reached"; }
};

// The allocator of what scripts fill: what it holds counts toward the
// machine's memory in use (see SQSharedState::Charge).
template <class T>
struct SQCountedAllocator {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    SQSharedState *_ss = nullptr;
    SQCountedAllocator() = default;
    explicit SQCountedAllocator(SQSharedState *ss) : _ss(ss) {}
    template <class U>
    SQCountedAllocator(const SQCountedAllocator<U> &o) : _ss(o._ss) {}
    T *allocate(size_t n);
    void deallocate(T *p, size_t n);
    friend bool operator==(const SQCountedAllocator &a, const SQCountedAllocator &b) { return a._ss == b._ss; }
    friend bool operator!=(const SQCountedAllocator &a, const SQCountedAllocator &b) { return a._ss != b._ss; }
};

typedef std::vector<SQObjectPtr, SQCountedAllocator<SQObjectPtr>> SQArrayValues;

struct SQArray : SQCollectable {
    SQArrayValues _values;
    explicit SQArray(SQSharedState *ss) : _values(SQCountedAllocator<SQObjectPtr>(ss)) {}
    static SQArray *Create(SQSharedState *ss, SQInteger n);
    SQObjectType GetType() override { return OT_ARRAY; }
    void Traverse(SQVisitFn fn, void *ud) override {
        for (auto &v : _values) SQ_VISIT(v);
    }
    void Finalize() override { _values.clear(); }
    SQInteger Size() const { return (SQInteger)_values.size(); }
    SQArray *Clone();
};

// ---------------------------------------------------------------- functions
struct SQInstruction {
    uint8_t op;
    uint8_t x;   // small extra operand (flags)
    uint16_t a;
    int32_t b;
    int32_t c;
};

struct SQOuterVar {
    SQObjectPtr name;
    SQInteger src;  // register in the parent (type 0) or parent's outer index (type 1)
    int type;
};

struct SQLocalVarInfo {
    SQObjectPtr name;
    SQUnsignedInteger start_op;
    SQUnsignedInteger end_op;
    SQUnsignedInteger pos;
};

struct SQLineInfo {
    SQInteger line;
    SQInteger op;
};

struct SQFunctionProto : SQRefCounted {
    SQSharedState *_sharedstate;
    std::vector<SQInstruction> _instructions;
    std::vector<SQObjectPtr> _literals;
    std::vector<SQObjectPtr> _functions;
    std::vector<SQOuterVar> _outervalues;
    std::vector<SQLocalVarInfo> _localvarinfos;
    std::vector<SQLineInfo> _lineinfos;
    std::vector<SQObjectPtr> _parameters;  // names
    SQInteger _ndefaultparams = 0;
    SQInteger _nparameters = 0;  // including 'this'
    SQInteger _stacksize = 0;
    bool _varparams = false;
    bool _bgenerator = false;
    SQObjectPtr _name;
    SQObjectPtr _sourcename;
    // What this function's code holds, counted in the scripts' memory once
    // it is compiled or read (SQChargeCode) and given back when it goes.
    std::shared_ptr<SQUnsignedInteger> _memcount;
    SQUnsignedInteger _charged = 0;
    SQInteger GetLine(const SQInstruction *curr) const;
    // The bytes of this function's own code and tables (not its nested
    // functions').
    SQUnsignedInteger CodeSize() const;
    ~SQFunctionProto() override;
};

struct SQOuter : SQCollectable {
    SQObjectPtr *_valptr;  // points into a stack while open, to _value once closed
    SQInteger _idx;        // absolute stack index while open
    SQObjectPtr _value;
    SQOuter *_next = nullptr;
    SQObjectType GetType() override { return OT_OUTER; }
    void Traverse(SQVisitFn fn, void *ud) override { SQ_VISIT(_value); }
    void Finalize() override { _value.Null(); }
};

struct SQClosure : SQCollectable {
    SQObjectPtr _function;  // SQFunctionProto
    std::vector<SQObjectPtr> _outervalues;  // SQOuter objects
    std::vector<SQObjectPtr> _defaultparams;
    SQObjectPtr _env;   // weakref or null
    SQObjectPtr _root;  // root table
    SQObjectPtr _baseref;  // weak reference to the class the method belongs to (for 'base')
    static SQClosure *Create(SQSharedState *ss, SQFunctionProto *func, const SQObjectPtr &root);
    SQFunctionProto *proto() const { return _funcproto(_function); }
    SQObjectType GetType() override { return OT_CLOSURE; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;
    SQClosure *Clone();
    ~SQClosure() override;
};

struct SQNativeClosure : SQCollectable {
    SQFUNCTION _function;
    std::vector<SQObjectPtr> _outervalues;
    SQInteger _nparamscheck = 0;
    std::vector<SQInteger> _typecheck;
    SQObjectPtr _name;
    SQObjectPtr _env;
    static SQNativeClosure *Create(SQSharedState *ss, SQFUNCTION f, SQInteger nouters);
    SQObjectType GetType() override { return OT_NATIVECLOSURE; }
    void Traverse(SQVisitFn fn, void *ud) override {
        for (auto &o : _outervalues) SQ_VISIT(o);
        SQ_VISIT(_env);
    }
    void Finalize() override { _outervalues.clear(); _env.Null(); }
    SQNativeClosure *Clone();
};

struct SQExceptionTrap {
    SQInteger _ncalls;   // frame count when the trap was pushed
    const SQInstruction *_ip;
    SQInteger _extarget;
};

struct SQCallInfo {
    const SQInstruction *_ip;
    SQObjectPtr *_literals;
    SQObjectPtr _closure;
    SQGenerator *_generator;
    SQInteger _prevstkbase;
    SQInteger _prevtop;
    SQInteger _target;
    SQInteger _ncalls;
    SQInteger _etraps;
    bool _root;
};

struct SQGenerator : SQCollectable {
    enum Status { eRunning, eSuspended, eDead };
    SQObjectPtr _closure;
    std::vector<SQObjectPtr> _stack;
    SQCallInfo _ci;
    std::vector<SQExceptionTrap> _etraps;
    Status _state = eRunning;
    // Outers of closures made inside the generator stay open across a yield:
    // while suspended they point into _stack (their _idx is then frame
    // relative), so the closures and the generator keep sharing one variable.
    SQOuter *_outers = nullptr;
    static SQGenerator *Create(SQSharedState *ss, SQClosure *closure);
    ~SQGenerator() override;
    SQObjectType GetType() override { return OT_GENERATOR; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;
    void Kill();
    // Gives every parked outer its own copy of the value, as when a frame ends.
    void CloseOuters();
    void DetachOuters(bool breakingcycles);
};

// ---------------------------------------------------------------- classes
#define MEMBER_TYPE_METHOD 0x01000000
#define MEMBER_TYPE_FIELD 0x02000000
#define _ismethod(o) (_integer(o) & MEMBER_TYPE_METHOD)
#define _isfield(o) (_integer(o) & MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(MEMBER_TYPE_METHOD | (i)))
#define _make_field_idx(i) ((SQInteger)(MEMBER_TYPE_FIELD | (i)))
#define _member_type(o) (_integer(o) & 0xFF000000)
#define _member_idx(o) (_integer(o) & 0x00FFFFFF)

enum SQMetaMethod {
    MT_ADD = 0, MT_SUB, MT_MUL, MT_DIV, MT_UNM, MT_MODULO, MT_SET, MT_GET, MT_TYPEOF, MT_NEXTI, MT_CMP,
    MT_CALL, MT_CLONED, MT_NEWSLOT, MT_DELSLOT, MT_TOSTRING, MT_NEWMEMBER, MT_INHERITED, MT_LAST
};

struct SQClassMember {
    SQObjectPtr val;
    SQObjectPtr attrs;
};

struct SQClass : SQCollectable {
    SQClass *_base = nullptr;
    SQTable *_members = nullptr;
    std::vector<SQClassMember> _defaultvalues;
    std::vector<SQClassMember> _methods;
    SQObjectPtr _metamethods[MT_LAST];
    SQObjectPtr _attributes;
    SQUserPointer _typetag = nullptr;
    SQRELEASEHOOK _hook = nullptr;
    bool _locked = false;
    SQInteger _constructoridx = -1;
    SQInteger _udsize = 0;
    static SQClass *Create(SQSharedState *ss, SQClass *base);
    ~SQClass() override;
    SQObjectType GetType() override { return OT_CLASS; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;
    bool NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
    inline bool Get(const SQObject &key, SQObjectPtr &val) {
        SQTable::Node *n = _members->FindNode(key);
        if (!n) return false;
        SQInteger m = _integer(n->val);
        const SQObjectPtr &v = (m & MEMBER_TYPE_FIELD) ? _defaultvalues[m & 0xFFFFFF].val : _methods[m & 0xFFFFFF].val;
        val = _realval(v);
        return true;
    }
    bool GetConstructor(SQObjectPtr &ctor) {
        if (_constructoridx != -1) { ctor = _methods[_constructoridx].val; return true; }
        return false;
    }
    bool SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val);
    bool GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval);
    struct SQInstance *CreateInstance();
    void Lock() {
        for (SQClass *c = this; c && !c->_locked; c = c->_base) c->_locked = true;
    }
};

struct SQInstance : SQDelegable {
    SQClass *_class;
    SQUserPointer _userpointer = nullptr;
    SQRELEASEHOOK _hook = nullptr;
    SQInteger _nvalues;
    SQInteger _memsize;
    // Host memory its user pointer holds (a blob's bytes), counted with the
    // scripts' (sq_setinstancememory).
    SQUnsignedInteger _hostmem = 0;
    SQObjectPtr *_values;
    static SQInstance *Create(SQSharedState *ss, SQClass *theclass);
    SQInstance *Clone(SQSharedState *ss);
    ~SQInstance() override;
    void Destroy() override;
    SQObjectType GetType() override { return OT_INSTANCE; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;
    inline bool Get(const SQObject &key, SQObjectPtr &val) {
        SQTable::Node *n = _class->_members->FindNode(key);
        if (!n) return false;
        SQInteger m = _integer(n->val);
        const SQObjectPtr &v = (m & MEMBER_TYPE_FIELD) ? _values[m & 0xFFFFFF] : _class->_methods[m & 0xFFFFFF].val;
        val = _realval(v);
        return true;
    }
    inline bool Set(const SQObject &key, const SQObject &val) {
        SQTable::Node *n = _class->_members->FindNode(key);
        if (n && (_integer(n->val) & MEMBER_TYPE_FIELD)) {
            _values[_integer(n->val) & 0xFFFFFF] = val;
            return true;
        }
        return false;
    }
    bool InstanceOf(SQClass *trg);
    bool GetMetaMethod(SQVM *, int mm, SQObjectPtr &res) {
        if (sq_type(_class->_metamethods[mm]) != OT_NULL) { res = _class->_metamethods[mm]; return true; }
        return false;
    }
};

// ---------------------------------------------------------------- userdata & weakref
struct SQUserData : SQDelegable {
    SQInteger _size;
    SQRELEASEHOOK _hook = nullptr;
    SQUserPointer _typetag = nullptr;
    static SQUserData *Create(SQSharedState *ss, SQInteger size);
    ~SQUserData() override;
    void Destroy() override;
    SQObjectType GetType() override { return OT_USERDATA; }
    void Traverse(SQVisitFn fn, void *ud) override;
    void Finalize() override;
    void *Data() { return (char *)this + AlignedSize(); }
    static size_t AlignedSize() { return (sizeof(SQUserData) + 15) & ~size_t(15); }
};


// ---------------------------------------------------------------- shared state
struct SQSharedState {
    SQSharedState();
    ~SQSharedState();
    void Init();
    SQStringTable *_stringtable;
    SQCollectable *_gc_chain = nullptr;
    SQObjectPtr _registry;
    SQObjectPtr _consts;
    SQObjectPtr _metamethodsmap;
    std::vector<SQObjectPtr> _metamethodnames;
    SQObjectPtr _constructoridx;
    SQObjectPtr _table_default_delegate;
    SQObjectPtr _array_default_delegate;
    SQObjectPtr _string_default_delegate;
    SQObjectPtr _number_default_delegate;
    SQObjectPtr _generator_default_delegate;
    SQObjectPtr _closure_default_delegate;
    SQObjectPtr _thread_default_delegate;
    SQObjectPtr _class_default_delegate;
    SQObjectPtr _instance_default_delegate;
    SQObjectPtr _weakref_default_delegate;
    SQObjectPtr _root_vm;
    SQPRINTFUNCTION _printfunc = nullptr;
    SQPRINTFUNCTION _errorfunc = nullptr;
    SQCOMPILERERROR _compilererrorhandler = nullptr;
    bool _debuginfo = false;
    bool _notifyallexceptions = false;
    SQUserPointer _foreignptr = nullptr;
    SQRELEASEHOOK _releasehook = nullptr;
    SQALLOCHOOK _allochook = nullptr;
    std::vector<SQChar> _scratchpad;
    // Objects held through sq_addref: object -> (strong reference, count).
    struct RefNode { SQObjectPtr obj; SQUnsignedInteger refs; };
    std::unordered_map<SQRefCounted *, RefNode> _refnodes;
    bool _collecting = false;
    // Runs of threads started from within other threads' runs (a thread's
    // call or wakeup), nested: each thread counts only its own nested calls.
    SQInteger _threadruns = 0;
    // What scripts hold (strings, arrays, tables, instances, userdata) and
    // the most they may (0: no ceiling). Only allocations made while a run
    // is under way (_running) are refused; the host's own never are.
    // The count is shared with the compiled code, which may outlive the
    // machine in a host's references and gives its bytes back when it goes.
    std::shared_ptr<SQUnsignedInteger> _memcount = std::make_shared<SQUnsignedInteger>(0);
    SQUnsignedInteger &_memused = *_memcount;
    SQUnsignedInteger _memceiling = 0;
    SQInteger _running = 0;
    // While errors are raised and handled, nothing is refused: the report of
    // a run stopped at the ceiling must get through.
    SQInteger _ceilingsuspended = 0;
    // Set when a run was stopped because the process ran out of memory.
    bool _outofmemory = false;

    // Counts bytes about to be allocated; throws SQMemoryCeilingReached,
    // counting nothing, when they would take a run past the ceiling.
    void Charge(SQUnsignedInteger bytes) {
        if (_memceiling && _running > 0 && _ceilingsuspended == 0 && !WithinCeiling(bytes))
            throw SQMemoryCeilingReached();
        _memused += bytes;
    }
    void Refund(SQUnsignedInteger bytes) { _memused -= bytes < _memused ? bytes : _memused; }
    bool WithinCeiling(SQUnsignedInteger bytes) const {
        return !_memceiling || (_memused <= _memceiling && bytes <= _memceiling - _memused);
    }

    SQString *Str(const SQChar *s, SQInteger len = -1) { return SQString::Create(this, s, len); }
    SQChar *GetScratchPad(SQInteger size);
    SQInteger GetMetaMethodIdxByName(const SQObjectPtr &name);
    SQInteger CollectGarbage(SQVM *vm, std::vector<SQObjectPtr> *resurrect);
    void AddRef(const SQObject &o);
    bool ReleaseRef(const SQObject &o);
    SQUnsignedInteger GetRefCount(const SQObject &o);
};

// Marks a run of script code in progress for the shared state's ceiling.
struct SQRunning {
    SQSharedState *_ss;
    explicit SQRunning(SQSharedState *ss) : _ss(ss) { _ss->_running++; }
    ~SQRunning() { _ss->_running--; }
    SQRunning(const SQRunning &) = delete;
    SQRunning &operator=(const SQRunning &) = delete;
};

// Lifts the ceiling for the host's own work inside a run: raising and
// reporting an error.
struct SQCeilingSuspended {
    SQSharedState *_ss;
    explicit SQCeilingSuspended(SQSharedState *ss) : _ss(ss) { _ss->_ceilingsuspended++; }
    ~SQCeilingSuspended() { _ss->_ceilingsuspended--; }
    SQCeilingSuspended(const SQCeilingSuspended &) = delete;
    SQCeilingSuspended &operator=(const SQCeilingSuspended &) = delete;
};

template <class T>
T *SQCountedAllocator<T>::allocate(size_t n) {
    if (_ss) _ss->Charge((SQUnsignedInteger)(n * sizeof(T)));
    try {
        return std::allocator<T>().allocate(n);
    } catch (...) {
        if (_ss) _ss->Refund((SQUnsignedInteger)(n * sizeof(T)));
        throw;
    }
}

template <class T>
void SQCountedAllocator<T>::deallocate(T *p, size_t n) {
    std::allocator<T>().deallocate(p, n);
    if (_ss) _ss->Refund((SQUnsignedInteger)(n * sizeof(T)));
}

const SQChar *GetTypeName(const SQObject &o);
const SQChar *IdType2Name(SQObjectType type);
SQObjectPtr SQStr(SQSharedState *ss, const SQChar *s, SQInteger len = -1);

#define SQ_PTR_CTOR(T, OT, field) \
    inline SQObjectPtr::SQObjectPtr(struct T *p) { _type = OT; _unVal.raw = 0; _unVal.field = p; p->_uiRef++; }
SQ_PTR_CTOR(SQString, OT_STRING, pString)
SQ_PTR_CTOR(SQTable, OT_TABLE, pTable)
SQ_PTR_CTOR(SQArray, OT_ARRAY, pArray)
SQ_PTR_CTOR(SQClosure, OT_CLOSURE, pClosure)
SQ_PTR_CTOR(SQNativeClosure, OT_NATIVECLOSURE, pNativeClosure)
SQ_PTR_CTOR(SQGenerator, OT_GENERATOR, pGenerator)
SQ_PTR_CTOR(SQUserData, OT_USERDATA, pUserData)
SQ_PTR_CTOR(SQFunctionProto, OT_FUNCPROTO, pFunctionProto)
SQ_PTR_CTOR(SQClass, OT_CLASS, pClass)
SQ_PTR_CTOR(SQInstance, OT_INSTANCE, pInstance)
SQ_PTR_CTOR(SQWeakRef, OT_WEAKREF, pWeakRef)
SQ_PTR_CTOR(SQOuter, OT_OUTER, pOuter)
#undef SQ_PTR_CTOR
