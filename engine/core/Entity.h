#pragma once

#include <cstdint>
#include <functional>

namespace grelt {

// A 32-bit entity handle: bits 0-18 the index, bits 19-31 the generation
// (1..8191, never 0, so no issued handle is 0). 0 is the null entity.
class Entity {
public:
    static constexpr std::uint32_t kIndexBits = 19;
    static constexpr std::uint32_t kIndexMask = 0x7FFFFu;
    static constexpr std::uint32_t kMaxIndex = kIndexMask;
    static constexpr std::uint32_t kMaxGeneration = 8191u;

    constexpr Entity() noexcept = default;
    constexpr explicit Entity(std::uint32_t handle) noexcept : m_handle(handle) {}

    static constexpr Entity make(std::uint32_t index, std::uint32_t generation) noexcept {
        return Entity((index & kIndexMask) | (generation << kIndexBits));
    }

    constexpr std::uint32_t getID() const noexcept { return m_handle; }
    constexpr std::uint32_t index() const noexcept { return m_handle & kIndexMask; }
    constexpr std::uint32_t generation() const noexcept { return m_handle >> kIndexBits; }

    // Not null. Whether the entity is still alive is the world's question.
    constexpr bool isValid() const noexcept { return m_handle != 0; }
    constexpr explicit operator bool() const noexcept { return isValid(); }

    friend constexpr bool operator==(Entity a, Entity b) noexcept { return a.m_handle == b.m_handle; }
    friend constexpr auto operator<=>(Entity a, Entity b) noexcept { return a.m_handle <=> b.m_handle; }

private:
    std::uint32_t m_handle = 0;
};

} // namespace grelt

template <>
struct std::hash<grelt::Entity> {
    std::size_t operator()(grelt::Entity e) const noexcept { return e.getID(); }
};
