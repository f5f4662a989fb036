/*
 * Reads, writes and walks the slots of a script object through the machine's stack. The getters
 * push the object and a key, and give an empty Object when there is no machine or the lookup
 * fails, whereas SetTop reports failure by throwing.
 */
#include "sqrat/Object.h"

namespace Sqrat {

const SQChar* Object::iterator::getName() const {
    if (!key_ || key_->GetType() != OT_STRING) return nullptr;
    return sq_objtostring(&key_->GetObject());
}

Object Object::GetSlot(const SQChar* key) const {
    if (!vm_) return Object();
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    sq_pushstring(vm_, key, -1);
    if (SQ_FAILED(sq_get(vm_, -2))) return Object();
    return Object::FromStack(vm_, -1);
}

Object Object::GetSlot(SQInteger index) const {
    if (!vm_) return Object();
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    sq_pushinteger(vm_, index);
    if (SQ_FAILED(sq_get(vm_, -2))) return Object();
    return Object::FromStack(vm_, -1);
}

Object Object::RawGetSlot(const SQChar* key) const {
    if (!vm_) return Object();
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    sq_pushstring(vm_, key, -1);
    // A raw lookup sees the object's own slots only, without delegates or metamethods.
    if (SQ_FAILED(sq_rawget(vm_, -2))) return Object();
    return Object::FromStack(vm_, -1);
}

void Object::SetTop(bool isStatic) {
    SQObjectType type = sq_gettype(vm_, -3);
    SQRESULT result;
    // Expects the container at -3, the key at -2 and the value at -1. sq_set changes only slots
    // that exist, so tables and classes go through sq_newslot, which also creates them.
    if (type == OT_TABLE || type == OT_CLASS) {
        result = sq_newslot(vm_, -3, isStatic ? SQTrue : SQFalse);
    } else {
        result = sq_set(vm_, -3);
    }
    if (SQ_FAILED(result)) throw Exception("cannot set the slot: " + Error::LastErrorText(vm_));
}

SQInteger Object::GetSize() const {
    if (!vm_) return 0;
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    return sq_getsize(vm_, -1);
}

bool Object::Next(iterator& it) const {
    if (!vm_) return false;
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    if (it.state_) {
        it.state_->PushOnStack(vm_);
    } else {
        // A null state asks sq_next for the first element.
        sq_pushnull(vm_);
    }
    if (SQ_FAILED(sq_next(vm_, -2))) {
        // With the state gone, passing the same iterator again starts a new walk.
        it.state_.reset();
        it.key_.reset();
        it.value_.reset();
        return false;
    }
    // sq_next has pushed the key and the value above the state, which it advanced in place at -3.
    it.value_ = std::make_shared<Object>(Object::FromStack(vm_, -1));
    it.key_ = std::make_shared<Object>(Object::FromStack(vm_, -2));
    it.state_ = std::make_shared<Object>(Object::FromStack(vm_, -3));
    return true;
}

}  // namespace Sqrat
