#pragma once
// Base of every kit object that an effect is built from.
//
// Deep copy: SPK::copy(ref) copies an object and everything it refers to.
// Objects shared inside the copied graph (one zone used by two emitters, one
// renderer used by two groups) stay shared among the copies, and nothing in
// the copy is shared with the source, so copies run independently. The only
// exception is a renderer whose clone() returns none: the copy then shares
// that renderer with the source (renderers hold drawing settings, never
// particles).

#include "SPK/Defs.h"

#include <string>
#include <unordered_map>

namespace SPK {

class CopyContext;

class SPKObject {
public:
    virtual ~SPKObject() = default;

    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // This object when its name matches, else the first matching object it
    // refers to (depth first, in the order of its members), else null.
    virtual SPKObject* findByName(const std::string& name);

protected:
    SPKObject() = default;
    SPKObject(const SPKObject&) = default;
    SPKObject& operator=(const SPKObject&) = default;

    // A copy of this object whose references are copied through the context.
    // Null means "share this object instead of copying it".
    virtual Ref<SPKObject> cloneObject(CopyContext& context) const = 0;

private:
    friend class CopyContext;
    std::string name_;
};

// Remembers the copies made during one deep copy so shared objects stay shared.
class CopyContext {
public:
    template <class T> Ref<T> copyOf(const Ref<T>& source) {
        if (!source) return nullptr;
        const SPKObject* key = source.get();
        auto it = copies_.find(key);
        if (it != copies_.end()) return std::dynamic_pointer_cast<T>(it->second);
        Ref<SPKObject> made = static_cast<const SPKObject*>(key)->cloneObject(*this);
        Ref<T> typed = std::dynamic_pointer_cast<T>(made);
        if (!typed) typed = source;
        copies_.emplace(key, typed);
        return typed;
    }

private:
    std::unordered_map<const SPKObject*, Ref<SPKObject>> copies_;
};

// Deep copy of a kit object and everything it refers to.
template <class T> Ref<T> copy(const Ref<T>& object) {
    CopyContext context;
    return context.copyOf(object);
}

} // namespace SPK
