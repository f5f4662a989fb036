#pragma once

namespace grelt {

// Base for engine objects that own resources or are referred to by address
// (allocators, file systems, managers): copying them would double-free or
// silently split their state.
class NonCopyable {
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

} // namespace grelt
