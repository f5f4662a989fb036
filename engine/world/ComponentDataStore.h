#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/HandleBag.h"

namespace grelt {

// Dense per-entity record store shared by the engine's component processors.
// Records sit contiguously in insertion order, disturbed only by removals,
// which move the last record into the freed slot. Records therefore move:
// hold entities across an add or a remove, never record pointers.
//
// A lookup matches the whole handle, not just its index, so a stale handle
// whose index was reissued never reaches the new entity's record.
template <class Data>
class ComponentDataStore {
public:
    using Callback = std::function<void(Data&)>;
    static constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

    ComponentDataStore() = default;
    explicit ComponentDataStore(Callback onRemove) : onRemove_(std::move(onRemove)) {}
    ~ComponentDataStore() { clear(); }
    ComponentDataStore(const ComponentDataStore&) = delete;
    ComponentDataStore& operator=(const ComponentDataStore&) = delete;

    void setRemoveCallback(Callback onRemove) { onRemove_ = std::move(onRemove); }

    // Adding an entity that already has a record returns that record rather
    // than leaving an orphan behind.
    Data& add(Entity entity, Data data = Data()) {
        if (std::uint32_t slot = slotOf(entity); slot != kInvalid) {
            return records_[slot];
        }
        const std::uint32_t index = HandleBag::getIdx(entity.getID());
        if (index >= lookup_.size()) {
            lookup_.resize(static_cast<std::size_t>(index) + 1, kInvalid);
        }
        lookup_[index] = static_cast<std::uint32_t>(records_.size());
        records_.push_back(std::move(data));
        entities_.push_back(entity);
        return records_.back();
    }

    bool has(Entity entity) const { return slotOf(entity) != kInvalid; }

    // Null when the entity has no record.
    Data* find(Entity entity) {
        const std::uint32_t slot = slotOf(entity);
        return slot == kInvalid ? nullptr : &records_[slot];
    }
    const Data* find(Entity entity) const {
        const std::uint32_t slot = slotOf(entity);
        return slot == kInvalid ? nullptr : &records_[slot];
    }

    // The entity must have a record.
    Data& get(Entity entity) { return records_[slotOf(entity)]; }
    const Data& get(Entity entity) const { return records_[slotOf(entity)]; }

    void remove(Entity entity) {
        const std::uint32_t slot = slotOf(entity);
        if (slot == kInvalid) {
            return;
        }
        if (onRemove_) {
            onRemove_(records_[slot]);
        }
        lookup_[HandleBag::getIdx(entity.getID())] = kInvalid;
        const std::uint32_t last = static_cast<std::uint32_t>(records_.size() - 1);
        if (slot != last) {
            records_[slot] = std::move(records_[last]);
            entities_[slot] = entities_[last];
            lookup_[HandleBag::getIdx(entities_[slot].getID())] = slot;
        }
        records_.pop_back();
        entities_.pop_back();
    }

    void clear() {
        if (onRemove_) {
            for (Data& record : records_) {
                onRemove_(record);
            }
        }
        records_.clear();
        entities_.clear();
        lookup_.clear();
    }

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    // Record i belongs to entity i.
    std::vector<Data>& records() { return records_; }
    const std::vector<Data>& records() const { return records_; }
    const std::vector<Entity>& entities() const { return entities_; }

private:
    std::uint32_t slotOf(Entity entity) const {
        if (!entity.isValid()) {
            return kInvalid;
        }
        const std::uint32_t index = HandleBag::getIdx(entity.getID());
        if (index >= lookup_.size()) {
            return kInvalid;
        }
        const std::uint32_t slot = lookup_[index];
        if (slot == kInvalid || entities_[slot] != entity) {
            return kInvalid;
        }
        return slot;
    }

    std::vector<Data> records_;
    std::vector<Entity> entities_;
    std::vector<std::uint32_t> lookup_;
    Callback onRemove_;
};

}  // namespace grelt
