#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Allocator.h"
#include "engine/core/Entity.h"
#include "engine/core/HandleBag.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "engine/world/EntityLoader.h"
#include "engine/world/TypeId.h"
#include "engine/world/WorldBuiltins.h"
#include "engine/world/WorldRenderingParams.h"

namespace Json {
class Value;
}

namespace grelt {

class Camera;
class EntityHierarchy;
class TimeManager;
class RenderQueue;
class SceneGraphComponentProcessor;
class StaticMeshComponentProcessor;
class ParticleSystemComponentProcessor;
class PhysicsComponentProcessor;
class Sprite2DComponentProcessor;
class TagComponentProcessor;

// The entity-component container of one scene: entity handles, the built-in
// processors (see WorldBuiltins for how they are supplied), the game's
// processors, the camera, lighting and fog, and a time manager on game time.
//
// Every operation taking an entity does nothing for the null entity or a
// handle that is no longer current.
class World : public NonCopyable {
public:
    // Built from WorldBuiltins::global().
    World();
    explicit World(const WorldBuiltins& builtins);
    // Runs destroyWorld() if the owner has not.
    ~World();

    // A new entity with a scene-graph record (identity transform, no parent).
    Entity spawn();
    // The entity of a loaded ".entity" resource; null when it is not loaded.
    Entity spawnFromFile(const std::string& path);
    // While spawnFromFile makes an entity (or spawnFromJson one from a file
    // it names), the file's path, so that component loaders can say which
    // file they found wanting; empty otherwise.
    const std::string& spawningFile() const { return spawningFile_; }
    // The parsed ".entity" or ".world" description the builtins' lookup
    // finds for the path; null when it is not loaded.
    const Json::Value* findDescription(const std::string& path) const;
    // The entity of a description; `file`, when not empty, is the file the
    // description comes from (a world file's child), named as the spawning
    // file while the entity is made.
    Entity spawnFromJson(const Json::Value& description, const std::string& file = std::string());
    // False also for an entity destroyWhenSafe marked: it has gone for
    // everyone but the world, which removes it at its safe point.
    bool alive(Entity entity) const;
    // Removes the entity's components (built-ins first, then game
    // processors) and retires the handle. Children keep living; the scene
    // graph turns them into roots. Destroying an entity again from inside
    // its own destruction (a processor's remove calling out) does nothing:
    // the destruction under way finishes it, once.
    void destroy(Entity entity);
    // Depth first: grandchildren before children before the entity.
    void destroyWithChildren(Entity entity);
    // Marks the entity, with its children, to be destroyed at the world's
    // next safe point: right after the game processors of the current (or,
    // outside an update, the next) update, or when destroyQueued runs. Safe
    // from anywhere, also while a processor walks its records or a tag's
    // entities are iterated; an entity marked twice goes once.
    void destroySoon(Entity entity);
    // Destroys, with their children and in marking order, the entities
    // destroySoon marked (and those marked while this runs).
    void destroyQueued();
    // For callers that cannot know whether anything is walking the world's
    // records (a mission script, a listener, an owner letting go of its
    // parts): while the world updates, marks the entity (with its children
    // when asked) to go at the next safe point and from now on counts it as
    // doomed, and not alive; otherwise destroys it at once, as destroy or
    // destroyWithChildren would. Either way it has gone for everyone asking
    // alive() or doomed() on return.
    void destroyWhenSafe(Entity entity, bool withChildren);
    // Whether destroyWhenSafe marked the entity, or an ancestor with its
    // children, during this update. Walks of records and lookups by name
    // pass it over, as they would not have found it destroyed.
    bool doomed(Entity entity) const;
    bool anyDoomed() const { return !doomed_.empty(); }
    // True from the start of update() until the safe point after the game
    // processors.
    bool updating() const { return updating_; }
    // The entities alive (the doomed are not).
    std::int32_t getEntitiesCount() const;

    // The built-in processors. Calling one whose library did not register it
    // throws std::logic_error. The templates only defer the need for the
    // complete type to the caller, who includes the processor's header.
    template <class P = SceneGraphComponentProcessor>
    P& sceneGraph() const { return builtinAs<P>(BuiltinProcessor::SceneGraph); }
    template <class P = StaticMeshComponentProcessor>
    P& staticMesh() const { return builtinAs<P>(BuiltinProcessor::StaticMesh); }
    template <class P = ParticleSystemComponentProcessor>
    P& vfx() const { return builtinAs<P>(BuiltinProcessor::ParticleSystem); }
    template <class P = PhysicsComponentProcessor>
    P& physics() const { return builtinAs<P>(BuiltinProcessor::Physics); }
    template <class P = Sprite2DComponentProcessor>
    P& sprite2d() const { return builtinAs<P>(BuiltinProcessor::Sprite2D); }
    template <class P = TagComponentProcessor>
    P& tags() const { return builtinAs<P>(BuiltinProcessor::Tags); }

    // Null when that slot was not registered (or after destroyWorld).
    EntityComponentProcessor* builtin(BuiltinProcessor slot) const;
    // The scene-graph slot as the world sees it; null without one.
    EntityHierarchy* hierarchy() const { return hierarchy_; }

    // Appends a game processor (updated in registration order) and maps T's
    // type id to it; a second processor of the same type is owned and
    // updated too, but getProcessor keeps finding the first.
    template <class T>
    T& addProcessor(std::unique_ptr<T> processor) {
        T& ref = *processor;
        processorMap_.try_emplace(utils::getTypeId<T>(), &ref);
        gameProcessors_.push_back(std::move(processor));
        return ref;
    }
    // In registration order.
    const std::vector<std::unique_ptr<EntityComponentProcessor>>& gameProcessors() const { return gameProcessors_; }
    // Throws std::logic_error when T was never registered.
    template <class T>
    T& getProcessor() const {
        T* processor = findProcessor<T>();
        if (processor == nullptr) {
            throw std::logic_error("World: processor type not registered");
        }
        return *processor;
    }
    template <class T>
    T* findProcessor() const {
        auto it = processorMap_.find(utils::getTypeId<T>());
        return it == processorMap_.end() ? nullptr : static_cast<T*>(it->second);
    }

    void registerEntityComponentLoader(Id typeName, std::unique_ptr<EntityComponentLoader> loader);
    EntityLoader& entityLoader() { return *entityLoader_; }

    std::shared_ptr<Camera> getCamera() const { return camera_; }
    void setCamera(std::shared_ptr<Camera> camera) { camera_ = std::move(camera); }

    WorldRenderingParams& getRenderingParams() { return renderingParams_; }
    const WorldRenderingParams& getRenderingParams() const { return renderingParams_; }

    TimeManager& timeManager();

    void pauseSimulation(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }

    // Once a frame: physics, the world time manager (with the game frame
    // time), game processors in registration order, what destroySoon marked,
    // then scene graph, particles, static mesh, 2D sprite and tags. While
    // paused only what destroySoon marked goes and the time manager's
    // cleanup runs.
    void update();
    // Lights into the queue's light slots, then every processor's draw:
    // built-ins in built-in order, then game processors. Runs while paused.
    void collectRenderOperations(RenderQueue& queue);
    // Teardown before deletion: game processors, then built-ins (tags,
    // static mesh, sprite, particles, physics, scene graph), camera, time
    // manager, handles. Safe to call twice.
    void destroyWorld();

private:
    template <class P>
    P& builtinAs(BuiltinProcessor slot) const {
        EntityComponentProcessor* processor = builtin(slot);
        if (processor == nullptr) {
            throw std::logic_error("World: built-in processor not registered");
        }
        return static_cast<P&>(*processor);
    }
    void updateBuiltin(BuiltinProcessor slot, float frameTime);
    // The handle is current, doomed or not.
    bool holds(Entity entity) const;
    Allocator& handleAllocator();

    // Used only when the engine has not created the global allocator yet
    // (tools and tests building a world on their own).
    std::unique_ptr<Allocator> ownAllocator_;
    HandleBag bag_;
    // The entities whose destroy() is under way, innermost last; room for
    // this many is made with the world.
    static constexpr std::size_t kDestroyingDepth = 16;
    std::vector<Entity> destroying_;
    std::unique_ptr<EntityLoader> entityLoader_;
    std::array<std::unique_ptr<EntityComponentProcessor>, kBuiltinProcessorCount> builtins_;
    EntityHierarchy* hierarchy_ = nullptr;
    std::shared_ptr<Camera> camera_;
    WorldRenderingParams renderingParams_;
    bool paused_ = false;
    std::string spawningFile_;
    std::unique_ptr<TimeManager> timeManager_;
    std::vector<std::unique_ptr<EntityComponentProcessor>> gameProcessors_;
    // Marked entities and whether their children go with them.
    struct Queued {
        Entity entity;
        bool withChildren;
    };
    std::vector<Queued> destroyQueue_;
    // What destroyWhenSafe marked, children included, until it goes; each
    // with the entity whose mark doomed it.
    struct Doomed {
        Entity entity;
        Entity markedAs;
    };
    std::vector<Doomed> doomed_;
    bool updating_ = false;
    std::unordered_map<std::uint64_t, EntityComponentProcessor*> processorMap_;
    WorldBuiltins::LightWriter lightWriter_;
    WorldBuiltins::DescriptionLookup descriptionLookup_;
    WorldBuiltins::FrameTime frameTime_;
};

}  // namespace grelt
