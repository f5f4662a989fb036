/*
 * Supplies the test doubles through which the world tests watch a World from outside: processors
 * and a hierarchy that write updates, draws, removals and their own deletion into one log, and a
 * table that puts them in the built-in slots. A test makes the log, builds the table over it and
 * creates a World from the table. The log is held by reference throughout, so it must outlive the
 * world, whose teardown still writes to it.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/world/EntityHierarchy.h"
#include "engine/world/World.h"

namespace grelt::test {

using Log = std::vector<std::string>;

// The renderer's queue is not needed to see which processors draw; the
// stand-ins never touch it.
inline RenderQueue& fakeQueue() {
    // No queue is constructed here. The bytes only give the reference an address, so code that
    // receives it may pass it on but must not read or write through it.
    alignas(16) static unsigned char storage[16];
    return *reinterpret_cast<RenderQueue*>(storage);
}

// Writes every call into a shared log as "<name>.<call>".
class RecordingProcessor : public EntityComponentProcessor {
public:
    RecordingProcessor(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    ~RecordingProcessor() override { log_.push_back(name_ + ".deleted"); }

    void update(float) override { log_.push_back(name_ + ".update"); }
    void draw(RenderQueue&) override { log_.push_back(name_ + ".draw"); }
    bool has(Entity entity) const override { return entities_.count(entity) != 0; }
    void remove(Entity entity) override {
        // Logged whether or not the entity had a record, so a repeated removal shows up as a
        // second line.
        log_.push_back(name_ + ".remove:" + std::to_string(entity.getID()));
        entities_.erase(entity);
    }
    // Leaves no log line, so a test can give the processor a record without disturbing the
    // sequence it compares.
    void add(Entity entity) { entities_.insert(entity); }

private:
    std::string name_;
    Log& log_;
    std::unordered_set<Entity> entities_;
};

// A minimal hierarchy for the world's own tests: records, children, and a
// log line per removal.
class StubHierarchy : public EntityHierarchy {
public:
    explicit StubHierarchy(Log& log) : log_(log) {}
    ~StubHierarchy() override { log_.push_back("scenegraph.deleted"); }

    void update(float) override { log_.push_back("scenegraph.update"); }
    void draw(RenderQueue&) override { log_.push_back("scenegraph.draw"); }
    bool has(Entity entity) const override { return parent_.count(entity) != 0; }
    void remove(Entity entity) override {
        log_.push_back("scenegraph.remove:" + std::to_string(entity.getID()));
        // Children survive their parent here and become roots. For a childless entity the lookup
        // creates an empty list, which the erase below takes away again.
        for (Entity child : children_[entity]) {
            parent_[child] = Entity();
        }
        children_.erase(entity);
        const Entity parent = parent_[entity];
        if (parent.isValid()) {
            auto& siblings = children_[parent];
            // The entity must be in this list, because erasing end() is undefined. attachChild
            // ensures it by filling both maps together.
            siblings.erase(std::find(siblings.begin(), siblings.end(), entity));
        }
        parent_.erase(entity);
    }
    void add(Entity entity) override { parent_.emplace(entity, Entity()); }
    void attachChild(Entity parent, Entity child) override {
        // The former parent's list is not touched, so a child should have no parent when it is
        // attached.
        parent_[child] = parent;
        children_[parent].push_back(child);
    }
    const std::vector<Entity>& getChildren(Entity entity) const override {
        // The result is a reference, so a childless entity needs an empty list that outlives the
        // call.
        static const std::vector<Entity> none;
        auto it = children_.find(entity);
        return it == children_.end() ? none : it->second;
    }

private:
    Log& log_;
    std::unordered_map<Entity, Entity> parent_;
    std::unordered_map<Entity, std::vector<Entity>> children_;
};

// A table with a recording processor in every built-in slot and the stub
// hierarchy in the scene-graph slot.
inline WorldBuiltins recordingBuiltins(Log& log) {
    WorldBuiltins builtins;
    const std::pair<BuiltinProcessor, const char*> slots[] = {
        {BuiltinProcessor::StaticMesh, "staticmesh"}, {BuiltinProcessor::ParticleSystem, "particles"},
        {BuiltinProcessor::Physics, "physics"},       {BuiltinProcessor::Sprite2D, "sprite"},
        {BuiltinProcessor::Tags, "tags"},
    };
    for (const auto& [slot, name] : slots) {
        // The factory runs after this loop has ended, so it keeps its own copy of the name but
        // refers to the caller's log.
        builtins.setProcessor(slot, [&log, name = std::string(name)](World&) {
            return std::make_unique<RecordingProcessor>(name, log);
        });
    }
    builtins.setProcessor(BuiltinProcessor::SceneGraph,
                          [&log](World&) { return std::make_unique<StubHierarchy>(log); });
    return builtins;
}

}  // namespace grelt::test
