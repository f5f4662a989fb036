#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace FMOD::detail {

enum class HandleKind : std::uint8_t { CoreSystem = 1, StudioSystem, Bank, EventDescription, EventInstance, Bus };

// Every object handed out through the API is a handle, not an address: the
// pointer the caller holds encodes a slot of this table and that slot's
// generation. Freeing an object bumps the generation, so a stale handle
// resolves to nothing and its call fails with FMOD_ERR_INVALID_HANDLE
// instead of touching freed memory. Process-wide, like the handles.
class HandleTable {
public:
    static HandleTable& instance();

    std::uintptr_t add(HandleKind kind, void* object);
    void remove(std::uintptr_t handle);
    void* find(std::uintptr_t handle, HandleKind kind) const;

private:
    struct Slot {
        void* object = nullptr;
        std::uint16_t generation = 0;
        HandleKind kind{};
    };

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
};

// The API classes are empty: `this` is the encoded handle.
template <class Impl, class Api>
Impl* resolve(const Api* api, HandleKind kind) {
    return static_cast<Impl*>(HandleTable::instance().find(reinterpret_cast<std::uintptr_t>(api), kind));
}

template <class Api>
Api* toApi(std::uintptr_t handle) {
    return reinterpret_cast<Api*>(handle);
}

} // namespace FMOD::detail
