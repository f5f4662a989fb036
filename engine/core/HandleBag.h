#pragma once

#include "engine/core/Allocator.h"
#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

#include <cstdint>

namespace grelt {

// Issues and recycles 32-bit handles (index | generation << 19) and tells a
// current handle from a stale one. Used for entities and renderer objects.
// The last released index is the first reused; its generation was bumped on
// release (8191 wraps to 1), so old handles to it stop being valid.
class HandleBag : public NonCopyable {
public:
    static constexpr std::uint32_t kNullHandle = 0;

    explicit HandleBag(Allocator& allocator);
    ~HandleBag();

    static constexpr std::uint32_t getIdx(std::uint32_t handle) noexcept { return handle & Entity::kIndexMask; }
    static constexpr std::uint32_t getIdx(Entity entity) noexcept { return entity.index(); }

    // A new handle, or kNullHandle when all 2^19 indices are live or memory
    // ran out (handles must never alias).
    std::uint32_t getNew();
    Entity getNewEntity() { return Entity(getNew()); }

    // Retires a current handle. A stale, null or foreign handle is ignored
    // (false): releasing it twice would hand one index out twice.
    bool release(std::uint32_t handle);
    bool release(Entity entity) { return release(entity.getID()); }

    bool isValid(std::uint32_t handle) const noexcept;
    bool isValid(Entity entity) const noexcept { return isValid(entity.getID()); }

    // Forgets every handle; earlier handles become indistinguishable from new
    // ones, so only call this when the owner is being torn down.
    void cleanup();

    std::int32_t getLiveCount() const noexcept { return m_live; }
    std::uint32_t getSlotCount() const noexcept { return m_slotCount; }

private:
    bool grow(std::uint32_t*& array, std::uint32_t count, std::uint32_t& capacity);

    Allocator& m_allocator;
    std::uint32_t* m_generations = nullptr;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_slotCapacity = 0;
    std::uint32_t* m_free = nullptr;
    std::uint32_t m_freeCount = 0;
    std::uint32_t m_freeCapacity = 0;
    std::int32_t m_live = 0;
};

} // namespace grelt
