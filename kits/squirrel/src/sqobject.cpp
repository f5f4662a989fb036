/*
 * Implements the script's objects, from interned strings and tables to classes and userdata, and
 * the state they share. Lifetimes rest on reference counts: at zero, Release runs Destroy and
 * queues the releases this causes. Objects linked into the shared chain are also examined by
 * CollectGarbage, which learns from Traverse what each one holds and uses Finalize to cut the
 * references of unreachable cycles. Strings, tables, instances and userdata charge their memory to
 * the shared state, and the refund has to be the same amount. Many counts are raised and lowered
 * by hand, so each raise needs its matching drop.
 */
#include "sqobject.h"

#include "sqvm.h"

#include <algorithm>

// ---------------------------------------------------------------- refcounted / weakrefs
SQRefCounted::~SQRefCounted() {
    // All weak references to an object go through one SQWeakRef, so emptying it turns them all to
    // null at once. Only the count taken in GetWeakRef is dropped here; the SQWeakRef lives on
    // while others hold it.
    if (_weakref) {
        _weakref->_obj._type = OT_NULL;
        _weakref->_obj._unVal.raw = 0;
        SQWeakRef *w = _weakref;
        _weakref = nullptr;
        if (--w->_uiRef == 0) w->Release();
    }
}

// The queue of releases is per thread and made of plain values: a machine may be
// closed from a destructor that runs at thread or process exit, after every
// thread-local object with a destructor of its own is already gone. A queued
// object's count is 0 and nothing may take a new reference to it, so its
// count field carries the link to the next queued object.
static_assert(sizeof(SQUnsignedInteger) >= sizeof(SQRefCounted *), "the release queue links through _uiRef");

// The outermost call on a thread destroys its object and then drains the queue; calls made
// meanwhile only add to it. If table a holds b and b holds c, destroying a queues b, and
// destroying b queues c, so a long chain does not deepen the C stack.
void SQRefCounted::Release() {
    static thread_local bool releasing = false;
    static thread_local SQRefCounted *pending = nullptr;
    if (releasing) {
        // nothing may reach a dying object through a weak reference
        if (_weakref) {
            _weakref->_obj._type = OT_NULL;
            _weakref->_obj._unVal.raw = 0;
        }
        _uiRef = reinterpret_cast<SQUnsignedInteger>(pending);
        pending = this;
        return;
    }
    releasing = true;
    Destroy();
    while (pending) {
        SQRefCounted *o = pending;
        // The link has to be read before Destroy, which frees the object.
        pending = reinterpret_cast<SQRefCounted *>(o->_uiRef);
        // The count must be 0 again before Destroy: SQInstance and SQUserData raise and lower it
        // around their release hook and do not free the object if the result is not 0.
        o->_uiRef = 0;
        o->Destroy();
    }
    releasing = false;
}

// Makes the SQWeakRef on first use and returns the same one afterwards. The result is borrowed: no
// count is added for the caller. The first caller's type is the one that is kept.
SQWeakRef *SQRefCounted::GetWeakRef(SQObjectType type) {
    if (!_weakref) {
        _weakref = new SQWeakRef();
        _weakref->_obj._type = type;
        // Clears the whole union before the pointer is written, because values are compared by
        // their raw bits and a pointer may be narrower than the union. The same step recurs
        // wherever an SQObject is put together by hand.
        _weakref->_obj._unVal.raw = 0;
        _weakref->_obj._unVal.pRefCounted = this;
        _weakref->_uiRef = 1;  // held by this object
    }
    return _weakref;
}

SQWeakRef::~SQWeakRef() {}

// ---------------------------------------------------------------- strings
// Every string is interned, so every string built at run time is hashed in full; eight bytes
// per step keep long concatenations cheap while every byte still counts.
SQHash sq_hashstring(const SQChar *s, size_t len) {
    const uint64_t m = 0x9E3779B97F4A7C15ULL;
    // The length goes into the seed because the last partial word is padded with zeros: without
    // it, "a" and "a" followed by a zero byte would hash alike.
    uint64_t h = 0x243F6A8885A308D3ULL ^ (len * m);
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        // Copying avoids an unaligned read, as s + i need not lie on an 8-byte boundary.
        memcpy(&w, s + i, 8);
        h = (h ^ w) * m;
        h ^= h >> 29;
    }
    if (i < len) {
        uint64_t w = 0;
        memcpy(&w, s + i, len - i);
        h = (h ^ w) * m;
        h ^= h >> 29;
    }
    h *= m;
    // Folds the high half into the low bits, the only ones a table's mask looks at.
    return h ^ (h >> 32);
}

SQString *SQString::Create(SQSharedState *ss, const SQChar *s, SQInteger len) {
    // A negative length means that s is zero-terminated.
    if (len < 0) len = (SQInteger)strlen(s);
    return ss->_stringtable->Add(s, len);
}

void SQString::Destroy() {
    _sharedstate->_stringtable->Remove(this);
}

// The size must be a power of two, since _mask = size - 1 picks the slot; Resize is later called
// only with doubled sizes.
SQStringTable::SQStringTable(SQSharedState *ss) : _ss(ss) { Resize(256); }

SQStringTable::~SQStringTable() {
    // strings still referenced from the outside are left alone; free the rest
    for (SQUnsignedInteger i = 0; i <= _mask; i++) {
        if (SQString *s = _slots[i].str) {
            s->~SQString();
            free(s);
        }
    }
    free(_slots);
}

// Allocates before changing anything, so a failure leaves the old slots in use. Strings stay where
// they are; the hash kept in each slot places them without reading them.
void SQStringTable::Resize(SQUnsignedInteger size) {
    Slot *slots = (Slot *)calloc(size, sizeof(Slot));
    if (!slots) throw std::bad_alloc();
    Slot *old = _slots;
    SQUnsignedInteger oldsize = old ? _mask + 1 : 0;
    _slots = slots;
    _mask = size - 1;
    for (SQUnsignedInteger i = 0; i < oldsize; i++) {
        if (!old[i].str) continue;
        SQUnsignedInteger p = old[i].hash & _mask;
        while (_slots[p].str) p = (p + 1) & _mask;
        _slots[p] = old[i];
    }
    free(old);
}

// Returns the string already present for equal bytes, or makes one. As equal strings are the same
// object, other code may compare them by pointer.
SQString *SQStringTable::Add(const SQChar *news, SQInteger len) {
    SQHash newhash = sq_hashstring(news, (size_t)len);
    SQUnsignedInteger p = newhash & _mask;
    for (; _slots[p].str; p = (p + 1) & _mask) {
        SQString *s = _slots[p].str;
        if (_slots[p].hash == newhash && s->_len == len && memcmp(news, s->_val, (size_t)len) == 0) return s;
    }
    // at most half full, so probe runs stay short and a miss ends quickly
    if ((_count + 1) * 2 > _mask + 1) {
        // With 256 slots, the 129th string triggers this, since 129 * 2 exceeds 256. The mask
        // changes, so the free slot found above no longer applies and is searched again.
        Resize((_mask + 1) * 2);
        p = newhash & _mask;
        while (_slots[p].str) p = (p + 1) & _mask;
    }
    // Charged before the allocation and taken back if that fails. Remove refunds the same sum,
    // computed from _len.
    _ss->Charge(sizeof(SQString) + (SQUnsignedInteger)len);
    void *mem = malloc(sizeof(SQString) + (size_t)len);
    if (!mem) {
        _ss->Refund(sizeof(SQString) + (SQUnsignedInteger)len);
        throw std::bad_alloc();
    }
    SQString *t = new (mem) SQString();
    t->_sharedstate = _ss;
    memcpy(t->_val, news, (size_t)len);
    // The terminator is not part of the allocated sum, so it relies on SQString itself having room
    // for one character of _val.
    t->_val[len] = 0;
    t->_len = len;
    t->_hash = newhash;
    _slots[p].hash = newhash;
    _slots[p].str = t;
    _count++;
    return t;
}

void SQStringTable::Remove(SQString *bs) {
    SQUnsignedInteger p = bs->_hash & _mask;
    while (_slots[p].str != bs) {
        if (!_slots[p].str) return;  // not interned here: nothing to unlink
        p = (p + 1) & _mask;
    }
    // backward shift: move later members of the run into the hole when their
    // home slot does not lie between the hole and their position
    SQUnsignedInteger hole = p;
    for (SQUnsignedInteger q = (hole + 1) & _mask; _slots[q].str; q = (q + 1) & _mask) {
        SQUnsignedInteger home = _slots[q].hash & _mask;
        // Compares distances modulo the table size, so runs that wrap past the last slot work too.
        // With the hole at 5, an entry at 7 whose home is 4 moves (3 >= 2) and leaves the hole at
        // 7; one whose home is 6 stays (1 < 2), as a search for it never passes slot 5.
        if (((q - home) & _mask) >= ((q - hole) & _mask)) {
            _slots[hole] = _slots[q];
            hole = q;
        }
    }
    _slots[hole].str = nullptr;
    _slots[hole].hash = 0;
    _count--;
    _ss->Refund(sizeof(SQString) + (SQUnsignedInteger)bs->_len);
    bs->~SQString();
    free(bs);
}

SQObjectPtr SQStr(SQSharedState *ss, const SQChar *s, SQInteger len) { return SQObjectPtr(ss->Str(s, len)); }

// ---------------------------------------------------------------- gc chain
void SQCollectable::Link(SQSharedState *ss) {
    // New objects go to the head of the chain. Its links are plain pointers without counts, so
    // being on the chain keeps nothing alive.
    _sharedstate = ss;
    _gcnext = ss->_gc_chain;
    _gcprev = nullptr;
    if (ss->_gc_chain) ss->_gc_chain->_gcprev = this;
    ss->_gc_chain = this;
}

SQCollectable::~SQCollectable() {
    // An object that was never linked has no shared state and is on no chain. Without a
    // predecessor, the object may be the head, which then has to move on.
    if (_sharedstate) {
        if (_gcprev) _gcprev->_gcnext = _gcnext;
        else if (_sharedstate->_gc_chain == this) _sharedstate->_gc_chain = _gcnext;
        if (_gcnext) _gcnext->_gcprev = _gcprev;
    }
}

// Changes nothing unless it returns Set. A null mt passes the walk at once and just removes the
// delegate.
SQSetDelegate SQDelegable::SetDelegate(SQTable *mt) {
    if (mt == this) return SQSetDelegate::Cycle;
    // The walk stops at the longest chain allowed, so setting a delegate
    // costs a bounded time however long a chain a script built.
    SQInteger length = 0;
    for (SQTable *temp = mt; temp; temp = temp->_delegate) {
        if (temp->_delegate == this) return SQSetDelegate::Cycle;
        // A chain of exactly SQ_MAX_DELEGATE_CHAIN tables, mt included, is still accepted. A cycle
        // that lies beyond the limit is reported as TooDeep.
        if (++length > SQ_MAX_DELEGATE_CHAIN) return SQSetDelegate::TooDeep;
    }
    // Counting the new delegate before dropping the old one keeps the table alive when both are
    // the same. The old one is released last, when _delegate already holds its new value.
    if (mt) mt->_uiRef++;
    SQTable *old = _delegate;
    _delegate = mt;
    if (old && --old->_uiRef == 0) old->Release();
    return SQSetDelegate::Set;
}

bool SQDelegable::GetMetaMethod(SQVM *v, int mm, SQObjectPtr &res) {
    // The lookup starts in the delegate, not in the object itself; mm is an index into the names
    // in the order Init stored them.
    if (_delegate) return _delegate->Get(v->_ss->_metamethodnames[mm], res);
    return false;
}

// ---------------------------------------------------------------- table
SQTable *SQTable::Create(SQSharedState *ss, SQInteger ninitialsize) {
    SQTable *t = new SQTable();
    t->Link(ss);
    // The size is only a hint, capped at 1 << 24 nodes; a larger table grows as it fills. With 0,
    // no nodes are allocated until the first insertion.
    if (ninitialsize > 0) t->Rehash((uint32_t)std::min<SQInteger>(ninitialsize, 1 << 24));
    return t;
}

SQTable::~SQTable() {
    // _charged is what the last Rehash or Clear left on the account, so this settles it fully. The
    // nodes lie in raw memory and need their destructors called by hand.
    if (_sharedstate) _sharedstate->Refund(_charged);
    SetDelegate(nullptr);
    for (uint32_t i = 0; i < _nodecount; i++) _nodes[i].~Node();
    free(_nodes);
    free(_index);
}

void SQTable::Destroy() { delete this; }

// Must report each counted reference to a tracked object once, including _delegate, which is
// counted by hand. DecRefs subtracts one per report: one too many could make a live object look
// like garbage, and a missing one would hide a dead cycle.
void SQTable::Traverse(SQVisitFn fn, void *ud) {
    if (_delegate) {
        SQObject d;
        d._type = OT_TABLE;
        d._unVal.raw = 0;
        d._unVal.pTable = _delegate;
        fn(d, ud);
    }
    for (uint32_t i = 0; i < _nodecount; i++) {
        if (sq_type(_nodes[i].key) == OT_NULL) continue;
        fn(_nodes[i].key, ud);
        fn(_nodes[i].val, ud);
    }
}

void SQTable::Finalize() {
    SetDelegate(nullptr);
    Clear();
}

void SQTable::Rehash(uint32_t mincount) {
    uint32_t live = _count;
    // Nodes lie densely in order of insertion, and _index maps hashes to their positions, with -1
    // for an empty slot and -2 for a removed one. Four live nodes give a capacity of 8 and an
    // index of 16; eight nodes of which two are live shrink to 4. The index has at least twice as
    // many slots as there are nodes, so a probe always meets a -1.
    uint32_t cap = std::max<uint32_t>(4, std::max(live * 2, mincount));
    // Nodes hold tagged values whose counts do not depend on their address, so they move
    // bitwise: squeezing out deleted nodes in place and growing with realloc avoids touching
    // every value again (large blocks are remapped rather than copied).
    uint32_t isize = 8;
    while (isize < cap * 2) isize <<= 1;
    // allocate first so that a failure leaves the table as it was
    const SQUnsignedInteger charged = sizeof(int32_t) * isize + sizeof(Node) * cap;
    // Only growth is charged in advance; a shrink is refunded further down, once the allocations
    // that can fail have succeeded.
    const SQUnsignedInteger grown = charged > _charged ? charged - _charged : 0;
    if (_sharedstate) _sharedstate->Charge(grown);
    const auto undoCharge = [&] {
        if (_sharedstate) _sharedstate->Refund(grown);
    };
    int32_t *index = (int32_t *)malloc(sizeof(int32_t) * isize);
    if (!index) {
        undoCharge();
        throw std::bad_alloc();
    }
    // While deleted nodes are still in place the block may not fall below _nodecount, or live
    // nodes at its end would be cut off. It is trimmed to cap after the squeeze.
    uint32_t alloc = std::max(cap, _nodecount);
    Node *nn = (Node *)realloc((void *)_nodes, sizeof(Node) * alloc);
    if (!nn) {
        free(index);
        undoCharge();
        throw std::bad_alloc();
    }
    _nodes = nn;
    uint32_t j = 0;
    for (uint32_t i = 0; i < _nodecount; i++) {
        if (sq_type(_nodes[i].key) == OT_NULL) continue;  // deleted: key and value already null
        if (i != j) memcpy((void *)&_nodes[j], (const void *)&_nodes[i], sizeof(Node));
        j++;
    }
    _nodecount = j;
    if (_sharedstate && charged < _charged) _sharedstate->Refund(_charged - charged);
    _charged = charged;
    if (cap < alloc) {
        // A failed shrink does no harm: realloc leaves the larger block valid, and _nodecap simply
        // uses part of it.
        if (Node *shrunk = (Node *)realloc((void *)_nodes, sizeof(Node) * cap)) _nodes = shrunk;
    }
    _nodecap = cap;
    free(_index);
    _index = index;
    // Bytes of 0xFF make each 32-bit entry -1, the mark of an empty slot.
    memset(_index, 0xFF, sizeof(int32_t) * isize);
    _indexmask = isize - 1;
    for (uint32_t i = 0; i < _nodecount; i++) {
        uint32_t p = (uint32_t)HashObj(_nodes[i].key) & _indexmask;
        while (_index[p] != -1) p = (p + 1) & _indexmask;
        _index[p] = (int32_t)i;
    }
}

// Overwrites the value of a key already present, otherwise appends a node. Rehash(0) makes room
// for twice the live nodes and at least 4, so the append after it has a place.
void SQTable::NewSlot(const SQObject &key, const SQObject &val) {
    Node *n = FindNode(key);
    if (n) {
        n->val = val;
        return;
    }
    if (_nodecount >= _nodecap) {
        // key and val may live in this table's nodes, which the rehash moves
        SQObjectPtr k(key), v(val);
        Rehash(0);
        Node *nd = new (&_nodes[_nodecount]) Node();
        nd->key = std::move(k);
        nd->val = std::move(v);
        InsertIndex(_nodecount);
        return;
    }
    Node *nd = new (&_nodes[_nodecount]) Node();
    nd->key = key;
    nd->val = val;
    InsertIndex(_nodecount);
}

// Expects a constructed node at pos == _nodecount whose key is not in the table yet: it takes the
// first free slot, a removed one included, without looking for duplicates.
void SQTable::InsertIndex(uint32_t pos) {
    uint32_t p = (uint32_t)HashObj(_nodes[pos].key) & _indexmask;
    while (_index[p] >= 0) p = (p + 1) & _indexmask;
    _index[p] = (int32_t)pos;
    _nodecount++;
    _count++;
}

bool SQTable::Remove(const SQObject &key) {
    if (!_index) return false;
    SQHash h = HashObj(key);
    uint32_t i = (uint32_t)h & _indexmask;
    for (;;) {
        int32_t n = _index[i];
        if (n == -1) return false;
        if (n >= 0) {
            Node *nd = &_nodes[n];
            if (nd->key._type == key._type && _rawval(nd->key) == _rawval(key)) {
                // Marked -2 and not -1, because a probe for another key may have passed this slot
                // on its way and would stop too early at an empty one.
                _index[i] = -2;
                // Moved into locals, so that the values are released on return, when the table is
                // consistent again. The node stays behind with a null key until the next Rehash,
                // which keeps the positions used by Next unchanged.
                SQObjectPtr k = std::move(nd->key);
                SQObjectPtr v = std::move(nd->val);
                _count--;
                return true;
            }
        }
        i = (i + 1) & _indexmask;
    }
}

// pos is the node index to start from and the result is the pos for the next call, starting at 0;
// -1 means the end. A removal between calls is harmless, but an insertion may rehash and shift the
// nodes.
SQInteger SQTable::Next(SQInteger pos, SQObjectPtr &outkey, SQObjectPtr &outval) const {
    for (SQInteger i = pos; i < (SQInteger)_nodecount; i++) {
        if (sq_type(_nodes[i].key) != OT_NULL) {
            outkey = _nodes[i].key;
            outval = _nodes[i].val;
            return i + 1;
        }
    }
    return -1;
}

SQTable *SQTable::Clone() {
    SQTable *nt = Create(_sharedstate, _count);
    for (uint32_t i = 0; i < _nodecount; i++)
        if (sq_type(_nodes[i].key) != OT_NULL) nt->NewSlot(_nodes[i].key, _nodes[i].val);
    // The copy delegates as the original does, however long its chain: no
    // cycle can pass through a table nothing else knows yet.
    if (_delegate) {
        _delegate->_uiRef++;
        nt->_delegate = _delegate;
    }
    return nt;
}

void SQTable::Clear() {
    // move out first: releasing values may re-enter this table
    std::vector<SQObjectPtr> trash;
    try {
        // Room for one key and one value per live node is reserved up front, so the push_backs
        // below cannot fail halfway.
        trash.reserve(_count * 2);
    } catch (const std::bad_alloc &) {
        // No room for the list (a machine closed when memory ran out): the
        // nodes themselves are taken from the table, left empty without
        // them, and their values released from there.
        Node *nodes = _nodes;
        const uint32_t nodecount = _nodecount;
        const SQUnsignedInteger nodeBytes = std::min<SQUnsignedInteger>(sizeof(Node) * _nodecap, _charged);
        _nodes = nullptr;
        _nodecount = 0;
        _nodecap = 0;
        _count = 0;
        // What remains charged is the index, which is kept.
        _charged -= nodeBytes;
        if (_sharedstate) _sharedstate->Refund(nodeBytes);
        if (_index) memset(_index, 0xFF, sizeof(int32_t) * (_indexmask + 1));
        for (uint32_t i = 0; i < nodecount; i++) nodes[i].~Node();
        free(nodes);
        return;
    }
    for (uint32_t i = 0; i < _nodecount; i++) {
        if (sq_type(_nodes[i].key) != OT_NULL) {
            trash.push_back(std::move(_nodes[i].key));
            trash.push_back(std::move(_nodes[i].val));
        }
        _nodes[i].~Node();
    }
    // The node block and its capacity stay for reuse. The trash is released only on return, when
    // the table is already empty.
    _nodecount = 0;
    _count = 0;
    if (_index) memset(_index, 0xFF, sizeof(int32_t) * (_indexmask + 1));
}

// ---------------------------------------------------------------- array
SQArray *SQArray::Create(SQSharedState *ss, SQInteger n) {
    SQArray *a = new SQArray(ss);
    a->Link(ss);
    if (n > 0) a->_values.resize((size_t)n);
    return a;
}

SQArray *SQArray::Clone() {
    SQArray *a = Create(_sharedstate, 0);
    // A shallow copy: the new array holds the same objects, each with one more reference.
    a->_values = _values;
    return a;
}

// ---------------------------------------------------------------- functions
SQFunctionProto::~SQFunctionProto() {
    // The subtraction stops at zero, as the unsigned counter would otherwise wrap to a huge value.
    if (_memcount) *_memcount -= _charged < *_memcount ? _charged : *_memcount;
}

// Uses capacity, not size, to count what the vectors have reserved. The strings and functions they
// refer to are not included.
SQUnsignedInteger SQFunctionProto::CodeSize() const {
    return (SQUnsignedInteger)(sizeof(SQFunctionProto) + _instructions.capacity() * sizeof(SQInstruction) +
                               _literals.capacity() * sizeof(SQObjectPtr) +
                               _functions.capacity() * sizeof(SQObjectPtr) +
                               _outervalues.capacity() * sizeof(SQOuterVar) +
                               _localvarinfos.capacity() * sizeof(SQLocalVarInfo) +
                               _lineinfos.capacity() * sizeof(SQLineInfo) +
                               _parameters.capacity() * sizeof(SQObjectPtr));
}

SQInteger SQFunctionProto::GetLine(const SQInstruction *curr) const {
    if (_lineinfos.empty()) return 0;
    SQInteger op = curr - _instructions.data();
    SQInteger line = _lineinfos[0].line;
    size_t lo = 0, hi = _lineinfos.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (_lineinfos[mid].op <= op) {
            line = _lineinfos[mid].line;
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return line;
}

SQClosure *SQClosure::Create(SQSharedState *ss, SQFunctionProto *func, const SQObjectPtr &root) {
    SQClosure *c = new SQClosure();
    c->Link(ss);
    c->_function = func;
    // The slots are made here but stay null; filling in the captured values and default parameters
    // is left to the caller.
    c->_outervalues.resize(func->_outervalues.size());
    c->_defaultparams.resize((size_t)func->_ndefaultparams);
    c->_root = root;
    return c;
}

SQClosure::~SQClosure() {}

void SQClosure::Traverse(SQVisitFn fn, void *ud) {
    for (auto &o : _outervalues) SQ_VISIT(o);
    for (auto &o : _defaultparams) SQ_VISIT(o);
    SQ_VISIT(_root);
    SQ_VISIT(_baseref);
}

void SQClosure::Finalize() {
    _outervalues.clear();
    _defaultparams.clear();
    _root.Null();
    _env.Null();
    _baseref.Null();
}

SQClosure *SQClosure::Clone() {
    SQClosure *c = Create(_sharedstate, proto(), _root);
    c->_outervalues = _outervalues;
    c->_defaultparams = _defaultparams;
    c->_env = _env;
    c->_baseref = _baseref;
    return c;
}

SQNativeClosure *SQNativeClosure::Create(SQSharedState *ss, SQFUNCTION f, SQInteger nouters) {
    SQNativeClosure *c = new SQNativeClosure();
    c->Link(ss);
    c->_function = f;
    c->_outervalues.resize((size_t)nouters);
    return c;
}

SQNativeClosure *SQNativeClosure::Clone() {
    SQNativeClosure *c = Create(_sharedstate, _function, 0);
    c->_outervalues = _outervalues;
    c->_nparamscheck = _nparamscheck;
    c->_typecheck = _typecheck;
    c->_name = _name;
    c->_env = _env;
    return c;
}

SQGenerator *SQGenerator::Create(SQSharedState *ss, SQClosure *closure) {
    SQGenerator *g = new SQGenerator();
    g->Link(ss);
    g->_closure = closure;
    g->_state = eSuspended;
    g->_ci = SQCallInfo();
    return g;
}

SQGenerator::~SQGenerator() { CloseOuters(); }

void SQGenerator::CloseOuters() { DetachOuters(false); }

// An open outer reads its variable through _valptr. Before that storage goes away, the value moves
// into the outer itself and _valptr is pointed at it. The list owns one count on each outer,
// dropped after unlinking.
void SQGenerator::DetachOuters(bool breakingcycles) {
    while (_outers) {
        SQOuter *o = _outers;
        // When cycles are being broken only outers a collection found reachable keep their
        // value: handing one to a dead outer would rebuild the cycle.
        bool keep = !breakingcycles || (_sharedstate->_collecting && o->_gcrefs > 0);
        if (keep) o->_value = std::move(*o->_valptr);
        // Done even when the value is not kept, since the old target is about to disappear and the
        // pointer would dangle.
        o->_valptr = &o->_value;
        _outers = o->_next;
        o->_next = nullptr;
        if (--o->_uiRef == 0) o->Release();
    }
}

void SQGenerator::Traverse(SQVisitFn fn, void *ud) {
    SQ_VISIT(_closure);
    SQ_VISIT(_ci._closure);
    for (auto &o : _stack) SQ_VISIT(o);
    // The list of open outers holds counts of its own, so they are reported like the other
    // references.
    for (SQOuter *o = _outers; o; o = o->_next) {
        SQObject oo;
        oo._type = OT_OUTER;
        oo._unVal.raw = 0;
        oo._unVal.pOuter = o;
        fn(oo, ud);
    }
}

void SQGenerator::Finalize() {
    // Has to come before _stack is cleared. Unlike Kill, it denies the value to outers that are
    // themselves garbage.
    DetachOuters(true);
    _stack.clear();
    _closure.Null();
    _ci._closure.Null();
}

void SQGenerator::Kill() {
    _state = eDead;
    CloseOuters();
    _stack.clear();
    _closure.Null();
}

// ---------------------------------------------------------------- classes
SQClass *SQClass::Create(SQSharedState *ss, SQClass *base) {
    SQClass *c = new SQClass();
    c->Link(ss);
    // A derived class gets its own copy of the member table, so additions do not reach the base.
    // The table stores indices, which stay valid because the value and method lists are copied in
    // the same order.
    c->_members = base ? base->_members->Clone() : SQTable::Create(ss, 0);
    c->_members->_uiRef++;
    if (base) {
        c->_base = base;
        base->_uiRef++;
        c->_defaultvalues = base->_defaultvalues;
        c->_methods = base->_methods;
        for (int i = 0; i < MT_LAST; i++) c->_metamethods[i] = base->_metamethods[i];
        c->_constructoridx = base->_constructoridx;
        c->_udsize = base->_udsize;
        c->_hook = base->_hook;
    }
    return c;
}

SQClass::~SQClass() {
    // Finalize empties _members but keeps the table; its last reference is dropped only here, so a
    // class finalized by the collector still has a member table.
    Finalize();
    if (_members && --_members->_uiRef == 0) _members->Release();
    _members = nullptr;
}

void SQClass::Traverse(SQVisitFn fn, void *ud) {
    if (_base) {
        SQObject b;
        b._type = OT_CLASS;
        b._unVal.raw = 0;
        b._unVal.pClass = _base;
        fn(b, ud);
    }
    if (_members) {
        SQObject m;
        m._type = OT_TABLE;
        m._unVal.raw = 0;
        m._unVal.pTable = _members;
        fn(m, ud);
    }
    for (auto &m : _defaultvalues) { SQ_VISIT(m.val); SQ_VISIT(m.attrs); }
    for (auto &m : _methods) { SQ_VISIT(m.val); SQ_VISIT(m.attrs); }
    for (auto &m : _metamethods) SQ_VISIT(m);
    SQ_VISIT(_attributes);
}

void SQClass::Finalize() {
    // Swapped into locals, so the values are released at the end, when the class no longer refers
    // to them.
    std::vector<SQClassMember> dv, me;
    dv.swap(_defaultvalues);
    me.swap(_methods);
    for (auto &m : _metamethods) m.Null();
    _attributes.Null();
    if (_base) {
        SQClass *b = _base;
        _base = nullptr;
        if (--b->_uiRef == 0) b->Release();
    }
    if (_members) _members->Clear();
}

// Sorts a new member into one of three places: field defaults, methods and statics, or
// metamethods. _members maps the name to an index with a tag for the kind; metamethods are not
// entered there. False is returned only for a non-static, non-function value on a locked class.
bool SQClass::NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic) {
    bool belongs_to_static_table =
        sq_type(val) == OT_CLOSURE || sq_type(val) == OT_NATIVECLOSURE || bstatic;
    if (_locked && !belongs_to_static_table) return false;  // fields cannot be added after instantiation
    SQTable::Node *n = _members->FindNode(key);
    // A name that is already a field remains one: even a function given to it becomes the field's
    // default value and not a method.
    if (n && (_integer(n->val) & MEMBER_TYPE_FIELD)) {
        _defaultvalues[_member_idx(n->val)].val = val;
        return true;
    }
    if (belongs_to_static_table) {
        // Metamethods live apart from the members: '.', 'in' and foreach do not
        // see them, and inside one 'base' is null.
        SQInteger mmidx = ss->GetMetaMethodIdxByName(key);
        // Only functions become metamethods; a static value of another type under such a name is
        // stored as an ordinary static.
        if (mmidx >= 0 && (sq_type(val) == OT_CLOSURE || sq_type(val) == OT_NATIVECLOSURE)) {
            _metamethods[mmidx] = val;
            return true;
        }
        if (sq_type(val) == OT_CLOSURE && sq_type(_closure(val)->_baseref) == OT_NULL) {
            // The reference is weak because the class holds the closure, and a counted one back
            // would form a cycle. A closure that already has a base reference keeps it.
            _closure(val)->_baseref = SQObjectPtr(GetWeakRef(OT_CLASS));
        }
        if (n) {
            _methods[_member_idx(n->val)].val = val;
        } else {
            SQInteger idx = (SQInteger)_methods.size();
            _methods.push_back(SQClassMember{val, SQObjectPtr()});
            _members->NewSlot(key, SQObjectPtr(_make_method_idx(idx)));
            // Looked up again because n was null, and the constructor check below needs the node's
            // index.
            n = _members->FindNode(key);
        }
        if (sq_type(key) == OT_STRING && _string(key) == _string(ss->_constructoridx))
            _constructoridx = _member_idx(n->val);
        return true;
    }
    // The index is also the field's position in an instance, since SQInstance::Create copies the
    // defaults in this order.
    SQInteger idx = (SQInteger)_defaultvalues.size();
    _defaultvalues.push_back(SQClassMember{val, SQObjectPtr()});
    _members->NewSlot(key, SQObjectPtr(_make_field_idx(idx)));
    return true;
}

// Returns false for an unknown key. A function stored as a metamethod is not in _members, so it
// cannot be given attributes under its name.
bool SQClass::SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val) {
    SQTable::Node *n = _members->FindNode(key);
    if (!n) return false;
    if (_isfield(n->val)) _defaultvalues[_member_idx(n->val)].attrs = val;
    else _methods[_member_idx(n->val)].attrs = val;
    return true;
}

bool SQClass::GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval) {
    SQTable::Node *n = _members->FindNode(key);
    if (!n) return false;
    outval = _isfield(n->val) ? _defaultvalues[_member_idx(n->val)].attrs : _methods[_member_idx(n->val)].attrs;
    return true;
}

SQInstance *SQClass::CreateInstance() {
    // Instances reserve space for the fields that exist when they are made, so a class that has
    // one must not gain fields afterwards; NewSlot checks _locked for this.
    if (!_locked) Lock();
    return SQInstance::Create(_sharedstate, this);
}

SQInstance *SQInstance::Create(SQSharedState *ss, SQClass *theclass) {
    size_t nvalues = theclass->_defaultvalues.size();
    // One block holds the object, then its field values, then the host's data. Adding 15 and
    // clearing the low four bits rounds up to a multiple of 16 (40 becomes 48), so each part
    // starts at an aligned offset.
    size_t base = (sizeof(SQInstance) + 15) & ~size_t(15);
    size_t valsize = (nvalues * sizeof(SQObjectPtr) + 15) & ~size_t(15);
    size_t size = base + valsize + (size_t)theclass->_udsize;
    ss->Charge((SQUnsignedInteger)size);
    void *mem = malloc(size);
    if (!mem) {
        ss->Refund((SQUnsignedInteger)size);
        throw std::bad_alloc();
    }
    SQInstance *inst = new (mem) SQInstance();
    inst->Link(ss);
    inst->_class = theclass;
    theclass->_uiRef++;
    inst->_nvalues = (SQInteger)nvalues;
    // Remembered for the refund in Destroy, by which time the sizes in the class need not be
    // looked up.
    inst->_memsize = (SQInteger)size;
    inst->_values = (SQObjectPtr *)((char *)mem + base);
    for (size_t i = 0; i < nvalues; i++) new (&inst->_values[i]) SQObjectPtr(theclass->_defaultvalues[i].val);
    if (theclass->_udsize) {
        inst->_userpointer = (char *)mem + base + valsize;
        memset(inst->_userpointer, 0, (size_t)theclass->_udsize);
    }
    inst->_hook = nullptr;
    return inst;
}

// Only the field values are carried over. The copy's host data stays zeroed and its release hook
// unset.
SQInstance *SQInstance::Clone(SQSharedState *ss) {
    SQInstance *ni = Create(ss, _class);
    for (SQInteger i = 0; i < _nvalues && i < ni->_nvalues; i++) ni->_values[i] = _values[i];
    return ni;
}

SQInstance::~SQInstance() {}

void SQInstance::Destroy() {
    // the release hook sees the instance before its members go away
    _uiRef++;
    if (_hook) {
        SQRELEASEHOOK h = _hook;
        // Cleared before the call, so the hook runs at most once, even if the object survives and
        // is destroyed later.
        _hook = nullptr;
        h(_userpointer, 0);
    }
    _uiRef--;
    // The hook has kept a reference, so the instance lives on; when that is dropped, Destroy runs
    // again without the hook.
    if (_uiRef != 0) return;
    for (SQInteger i = 0; i < _nvalues; i++) _values[i].~SQObjectPtr();
    _nvalues = 0;
    // Saved because the object is freed before the class's count is dropped. The destructor is
    // called by hand since the memory came from malloc.
    SQClass *c = _class;
    _class = nullptr;
    if (_sharedstate) _sharedstate->Refund((SQUnsignedInteger)_memsize + _hostmem);
    this->~SQInstance();
    free(this);
    if (c && --c->_uiRef == 0) c->Release();
}

void SQInstance::Traverse(SQVisitFn fn, void *ud) {
    if (_class) {
        SQObject c;
        c._type = OT_CLASS;
        c._unVal.raw = 0;
        c._unVal.pClass = _class;
        fn(c, ud);
    }
    for (SQInteger i = 0; i < _nvalues; i++) SQ_VISIT(_values[i]);
}

void SQInstance::Finalize() {
    for (SQInteger i = 0; i < _nvalues; i++) _values[i].Null();
    // the class stays referenced until the instance is freed: release hooks and
    // destructors may still look at it
}

bool SQInstance::InstanceOf(SQClass *trg) {
    for (SQClass *p = _class; p; p = p->_base)
        if (p == trg) return true;
    return false;
}

// ---------------------------------------------------------------- userdata
SQUserData *SQUserData::Create(SQSharedState *ss, SQInteger size) {
    ss->Charge((SQUnsignedInteger)(AlignedSize() + (size_t)size));
    void *mem = malloc(AlignedSize() + (size_t)size);
    if (!mem) {
        ss->Refund((SQUnsignedInteger)(AlignedSize() + (size_t)size));
        throw std::bad_alloc();
    }
    SQUserData *ud = new (mem) SQUserData();
    ud->Link(ss);
    ud->_size = size;
    // The host's data follows the header in the same block and starts out zeroed.
    memset(ud->Data(), 0, (size_t)size);
    return ud;
}

SQUserData::~SQUserData() {}

void SQUserData::Destroy() {
    // The same steps as in SQInstance::Destroy: the count is raised around the hook, and the
    // object survives if the hook kept a reference.
    _uiRef++;
    if (_hook) {
        SQRELEASEHOOK h = _hook;
        _hook = nullptr;
        h(Data(), _size);
    }
    _uiRef--;
    if (_uiRef != 0) return;
    SetDelegate(nullptr);
    if (_sharedstate) _sharedstate->Refund((SQUnsignedInteger)(AlignedSize() + (size_t)_size));
    this->~SQUserData();
    free(this);
}

void SQUserData::Traverse(SQVisitFn fn, void *ud) {
    if (_delegate) {
        SQObject d;
        d._type = OT_TABLE;
        d._unVal.raw = 0;
        d._unVal.pTable = _delegate;
        fn(d, ud);
    }
}

void SQUserData::Finalize() { SetDelegate(nullptr); }

// ---------------------------------------------------------------- names
const SQChar *IdType2Name(SQObjectType type) {
    // Several types share a name: closures, native closures and prototypes are all "function", and
    // a user pointer is "userdata". An unknown type gives null.
    switch (_RAW_TYPE(type)) {
    case _RT_NULL: return "null";
    case _RT_INTEGER: return "integer";
    case _RT_FLOAT: return "float";
    case _RT_BOOL: return "bool";
    case _RT_STRING: return "string";
    case _RT_TABLE: return "table";
    case _RT_ARRAY: return "array";
    case _RT_GENERATOR: return "generator";
    case _RT_CLOSURE:
    case _RT_NATIVECLOSURE: return "function";
    case _RT_USERDATA:
    case _RT_USERPOINTER: return "userdata";
    case _RT_THREAD: return "thread";
    case _RT_FUNCPROTO: return "function";
    case _RT_CLASS: return "class";
    case _RT_INSTANCE: return "instance";
    case _RT_WEAKREF: return "weakref";
    case _RT_OUTER: return "outer";
    default: return nullptr;
    }
}

const SQChar *GetTypeName(const SQObject &o) { return IdType2Name(sq_type(o)); }

// ---------------------------------------------------------------- shared state
static const SQChar *kMetaMethodNames[MT_LAST] = {"_add",     "_sub",     "_mul",       "_div",     "_unm",
                                                  "_modulo",  "_set",     "_get",       "_typeof",  "_nexti",
                                                  "_cmp",     "_call",    "_cloned",    "_newslot", "_delslot",
                                                  "_tostring", "_newmember", "_inherited"};

SQSharedState::SQSharedState() { _stringtable = new SQStringTable(this); }

void SQSharedState::Init() {
    // Separate from the constructor because these calls already use the shared state and its
    // string table. The names are stored both ways, index to name and name to index, so
    // kMetaMethodNames must follow the order of the MT_ constants.
    _metamethodsmap = SQTable::Create(this, MT_LAST);
    for (int i = 0; i < MT_LAST; i++) {
        SQObjectPtr name = SQObjectPtr(Str(kMetaMethodNames[i]));
        _metamethodnames.push_back(name);
        _table(_metamethodsmap)->NewSlot(name, SQObjectPtr((SQInteger)i));
    }
    _constructoridx = SQObjectPtr(Str("constructor"));
    _registry = SQTable::Create(this, 0);
    _consts = SQTable::Create(this, 0);
}

SQSharedState::~SQSharedState() { delete _stringtable; }

// Returns -1 for a key that is no string or no metamethod name.
SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr &name) {
    if (sq_type(name) != OT_STRING) return -1;
    SQObjectPtr ret;
    if (_table(_metamethodsmap)->Get(name, ret)) return _integer(ret);
    return -1;
}

SQChar *SQSharedState::GetScratchPad(SQInteger size) {
    if (size < 0) size = 0;
    // Makes room for size characters and a terminator, growing by half plus 16: a request for 100
    // gives 166. The buffer is shared, so the pointer holds only until the next call, which may
    // move or overwrite it.
    if ((SQInteger)_scratchpad.size() < size + 1) _scratchpad.resize((size_t)size + (size_t)size / 2 + 16);
    return _scratchpad.data();
}

// References held by the host are counted in the map, while its one SQObjectPtr adds a single
// count to the object however often this is called.
void SQSharedState::AddRef(const SQObject &o) {
    if (!ISREFCOUNTED(sq_type(o))) return;
    auto it = _refnodes.find(_refcounted(o));
    if (it != _refnodes.end()) {
        it->second.refs++;
        return;
    }
    _refnodes.emplace(_refcounted(o), RefNode{SQObjectPtr(o), 1});
}

// True means the host holds no reference any more, which covers values without counts and objects
// never added; false means some remain.
bool SQSharedState::ReleaseRef(const SQObject &o) {
    if (!ISREFCOUNTED(sq_type(o))) return true;
    auto it = _refnodes.find(_refcounted(o));
    if (it == _refnodes.end()) return true;
    if (--it->second.refs == 0) {
        RefNode tmp = std::move(it->second);  // released after the map is consistent
        _refnodes.erase(it);
        return true;
    }
    return false;
}

// Gives the references taken through AddRef, not the object's own count.
SQUnsignedInteger SQSharedState::GetRefCount(const SQObject &o) {
    if (!ISREFCOUNTED(sq_type(o))) return 0;
    auto it = _refnodes.find(_refcounted(o));
    return it == _refnodes.end() ? 0 : it->second.refs;
}

// Cycle collector: objects whose counted references all come from other tracked
// objects and that cannot be reached from an externally held object are garbage.
namespace {
// Picks out the kinds that take part in collection. Strings and weak references give null and are
// ignored; a new kind that is linked into the chain has to be listed here too.
inline SQCollectable *AsCollectable(const SQObject &o) {
    switch (sq_type(o)) {
    case OT_TABLE: case OT_ARRAY: case OT_CLOSURE: case OT_NATIVECLOSURE: case OT_GENERATOR: case OT_USERDATA:
    case OT_THREAD: case OT_CLASS: case OT_INSTANCE: case OT_OUTER:
        return static_cast<SQCollectable *>(_refcounted(o));
    default: return nullptr;
    }
}
void DecRefs(SQObject &o, void *) {
    if (SQCollectable *c = AsCollectable(o)) c->_gcrefs--;
}
void MarkReach(SQObject &o, void *ud) {
    SQCollectable *c = AsCollectable(o);
    if (c && c->_gcrefs <= 0) {
        // Marked before being queued, so an object reached over several paths is queued once. The
        // list takes the place of recursion, so deep structures do not use up the C stack.
        c->_gcrefs = 1;
        static_cast<std::vector<SQCollectable *> *>(ud)->push_back(c);
    }
}
}  // namespace

// Copies each count and subtracts the references found inside tracked objects; what is left comes
// from outside. Two tables holding only each other go from 1 to 0 and are garbage. If a local also
// holds the first, it keeps 2 - 1 = 1 and becomes a root, and marking from it saves the second.
SQInteger SQSharedState::CollectGarbage(SQVM *, std::vector<SQObjectPtr> *resurrect) {
    if (_collecting) return 0;
    _collecting = true;
    std::vector<SQCollectable *> all;
    for (SQCollectable *c = _gc_chain; c; c = c->_gcnext) {
        c->_gcrefs = (SQInteger)c->_uiRef;
        all.push_back(c);
    }
    // Must finish for all objects before any is judged, since a count is meaningful only when
    // every holder has been subtracted.
    for (SQCollectable *c : all) c->Traverse(DecRefs, nullptr);
    std::vector<SQCollectable *> work;
    for (SQCollectable *c : all) {
        if (c->_gcrefs > 0) {
            c->_gcrefs = 1;
            work.push_back(c);
        }
    }
    // _gcrefs == 1 means reachable from now on
    while (!work.empty()) {
        SQCollectable *c = work.back();
        work.pop_back();
        c->Traverse(MarkReach, &work);
    }
    std::vector<SQObjectPtr> garbage;
    for (SQCollectable *c : all) {
        if (c->_gcrefs <= 0) {
            SQObject o;
            o._type = c->GetType();
            o._unVal.raw = 0;
            o._unVal.pRefCounted = c;
            // The counted reference keeps each garbage object alive while the others are
            // finalized, so none is freed while the loop below still needs it.
            garbage.push_back(SQObjectPtr(o));
        }
    }
    SQInteger n = (SQInteger)garbage.size();
    // With resurrect, the caller receives the unreachable objects intact, cycles included;
    // otherwise Finalize cuts their references to each other.
    if (resurrect) {
        for (auto &g : garbage) resurrect->push_back(g);
    } else {
        for (auto &g : garbage) static_cast<SQCollectable *>(_refcounted(g))->Finalize();
    }
    // Drops the last references and frees the objects no one else holds. _collecting is still set,
    // so a collection started by a release hook returns 0 at once.
    garbage.clear();
    _collecting = false;
    return n;
}
