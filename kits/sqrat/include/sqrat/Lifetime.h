// Guards script references to objects the engine owns.
//
// A script instance of a reference class holds a pointer it does not own.
// Every such instance also holds a shared LifeToken of the object it points
// at; the native side marks the token dead when it destroys the object, and
// every access through the instance checks the token first, so a script that
// keeps a handle beyond its object's life gets a script error ("<class>
// object has been released") instead of touching freed memory.
//
// The token comes from one of two places:
//  - objects that derive from ScriptTracked carry their own token, killed by
//    ScriptTracked's destructor: nothing else to do;
//  - any other object gets a token from a registry keyed by its address the
//    first time it is handed to a script; its owner calls
//    NotifyReleased(object) before destroying it.
// Objects of neither kind that die silently are not guarded.
#pragma once

#include <memory>
#include <type_traits>

namespace Sqrat {

struct LifeToken {
    bool alive = true;
};

class ScriptTracked {
public:
    ScriptTracked() : token_(std::make_shared<LifeToken>()) {}
    // A copy is a different object: it gets its own token.
    ScriptTracked(const ScriptTracked&) : token_(std::make_shared<LifeToken>()) {}
    ScriptTracked& operator=(const ScriptTracked&) { return *this; }
    ~ScriptTracked() { token_->alive = false; }

    const std::shared_ptr<LifeToken>& ScriptLifeToken() const { return token_; }

private:
    std::shared_ptr<LifeToken> token_;
};

namespace detail {

std::shared_ptr<LifeToken> RegistryToken(const void* address);
void RegistryRelease(const void* address);

// The address an object is known by: the start of the complete object when
// the type is polymorphic, so base and derived pointers agree.
template <class T>
const void* IdentityOf(const T* p) {
    if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<const void*>(p);
    } else {
        return static_cast<const void*>(p);
    }
}

template <class T>
std::shared_ptr<LifeToken> TokenOf(const T* p) {
    if constexpr (std::is_base_of_v<ScriptTracked, T>) {
        return static_cast<const ScriptTracked*>(p)->ScriptLifeToken();
    } else {
        return RegistryToken(IdentityOf(p));
    }
}

}  // namespace detail

// Marks every script reference to the object as dead. Call it before the
// object is destroyed (for ScriptTracked objects the destructor does it).
template <class T>
void NotifyReleased(const T* object) {
    if (!object) return;
    if constexpr (std::is_base_of_v<ScriptTracked, T>) {
        static_cast<const ScriptTracked*>(object)->ScriptLifeToken()->alive = false;
    } else {
        detail::RegistryRelease(detail::IdentityOf(object));
    }
}

}  // namespace Sqrat
