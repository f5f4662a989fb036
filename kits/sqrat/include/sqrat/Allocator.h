// What scripts may do with the objects of a bound class.
#pragma once

namespace Sqrat {

// Scripts construct the class (with the constructors bound by Ctor, or with
// the default constructor, arguments ignored, when none is bound) and clone
// instances by copying the object.
template <class T>
struct DefaultAllocator {
    static constexpr bool kConstructible = true;
    static constexpr bool kCopyable = true;
};

// Handle classes: instances come only from native code; no construction, no
// cloning.
template <class T>
struct NoConstructor {
    static constexpr bool kConstructible = false;
    static constexpr bool kCopyable = false;
};

// Constructible, but cloning an instance is refused.
template <class T>
struct NoCopy {
    static constexpr bool kConstructible = true;
    static constexpr bool kCopyable = false;
};

}  // namespace Sqrat
