#include "engine/world/World.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/core/Allocator.h"
#include "engine/core/TimeManager.h"
#include "engine/world/EntityHierarchy.h"

namespace grelt {

namespace {
constexpr std::size_t slotIndex(BuiltinProcessor slot) { return static_cast<std::size_t>(slot); }

// Update order of the built-ins that run after the game processors; physics
// runs first of all, on its own.
constexpr BuiltinProcessor kLateUpdateOrder[] = {
    BuiltinProcessor::SceneGraph, BuiltinProcessor::ParticleSystem, BuiltinProcessor::StaticMesh,
    BuiltinProcessor::Sprite2D,   BuiltinProcessor::Tags,
};

// Deletion order at teardown: the scene graph goes last because the others
// may still read transforms while they release their records.
constexpr BuiltinProcessor kTeardownOrder[] = {
    BuiltinProcessor::Tags,           BuiltinProcessor::StaticMesh, BuiltinProcessor::Sprite2D,
    BuiltinProcessor::ParticleSystem, BuiltinProcessor::Physics,    BuiltinProcessor::SceneGraph,
};
}  // namespace

World::World() : World(WorldBuiltins::global()) {}

World::World(const WorldBuiltins& builtins)
    : bag_(handleAllocator()),
      entityLoader_(std::make_unique<EntityLoader>()),
      timeManager_(std::make_unique<TimeManager>()),
      lightWriter_(builtins.lightWriter()),
      descriptionLookup_(builtins.descriptionLookup()),
      frameTime_(builtins.frameTime()) {
    processorMap_.max_load_factor(1.0f);
    // Destructions nest only as deep as a removal destroys another entity;
    // the room is made here so that destroying asks for no memory, as the
    // destructors that destroy their entities need.
    destroying_.reserve(kDestroyingDepth);
    for (const auto& [typeName, makeLoader] : builtins.loaders()) {
        if (makeLoader) {
            entityLoader_->registerLoader(typeName, makeLoader());
        }
    }
    // Built in the built-in order, so a processor's factory may look up the
    // ones before it (the scene graph finds physics this way).
    for (std::size_t i = 0; i < kBuiltinProcessorCount; ++i) {
        const auto& factory = builtins.processor(static_cast<BuiltinProcessor>(i));
        if (factory) {
            builtins_[i] = factory(*this);
        }
    }
    hierarchy_ = dynamic_cast<EntityHierarchy*>(builtins_[slotIndex(BuiltinProcessor::SceneGraph)].get());
    if (const auto& makeCamera = builtins.cameraFactory()) {
        camera_ = makeCamera();
    }
}

World::~World() { destroyWorld(); }

Allocator& World::handleAllocator() {
    if (MallocAllocator* global = getGlobalAllocator()) {
        return *global;
    }
    ownAllocator_ = std::make_unique<MallocAllocator>();
    return *ownAllocator_;
}

Entity World::spawn() {
    const Entity entity(bag_.getNew());
    if (hierarchy_ != nullptr) {
        hierarchy_->add(entity);
    }
    return entity;
}

const Json::Value* World::findDescription(const std::string& path) const {
    return descriptionLookup_ ? descriptionLookup_(path) : nullptr;
}

namespace {

// Names a file as the spawning one for a scope; a loader may spawn another
// file on the way, and the outer one comes back after it.
struct SpawningFileScope {
    std::string& slot;
    std::string outer;
    SpawningFileScope(std::string& s, const std::string& file) : slot(s), outer(std::exchange(s, file)) {}
    ~SpawningFileScope() { slot = std::move(outer); }
    SpawningFileScope(const SpawningFileScope&) = delete;
    SpawningFileScope& operator=(const SpawningFileScope&) = delete;
};

} // namespace

Entity World::spawnFromFile(const std::string& path) {
    const Json::Value* description = findDescription(path);
    if (description == nullptr) {
        return Entity();
    }
    const SpawningFileScope naming(spawningFile_, path);
    return entityLoader_->createEntity(*description, *this);
}

Entity World::spawnFromJson(const Json::Value& description, const std::string& file) {
    if (file.empty()) {
        return entityLoader_->createEntity(description, *this);
    }
    const SpawningFileScope naming(spawningFile_, file);
    return entityLoader_->createEntity(description, *this);
}

bool World::holds(Entity entity) const { return entity.isValid() && bag_.isValid(entity.getID()); }

bool World::alive(Entity entity) const { return holds(entity) && !doomed(entity); }

void World::destroy(Entity entity) {
    if (!alive(entity) || std::find(destroying_.begin(), destroying_.end(), entity) != destroying_.end()) {
        return;
    }
    destroying_.push_back(entity);
    struct Finished {
        std::vector<Entity>& destroying;
        Entity entity;
        ~Finished() { destroying.erase(std::find(destroying.begin(), destroying.end(), entity)); }
    } finished{destroying_, entity};
    for (auto& processor : builtins_) {
        if (processor && processor->has(entity)) {
            processor->remove(entity);
        }
    }
    for (auto& processor : gameProcessors_) {
        if (processor->has(entity)) {
            processor->remove(entity);
        }
    }
    bag_.release(entity.getID());
}

void World::destroyWithChildren(Entity entity) {
    if (!alive(entity)) {
        return;
    }
    // Without children nothing is walked, and nothing is allocated.
    if (hierarchy_ == nullptr || hierarchy_->getChildren(entity).empty()) {
        destroy(entity);
        return;
    }
    // An explicit stack instead of recursion: a long chain of children must
    // not exhaust the call stack. Each frame keeps its own copy of the
    // children, since destroying a child detaches it from the live list.
    struct Frame {
        Entity entity;
        std::vector<Entity> children;
        std::size_t next = 0;
    };
    try {
        std::vector<Frame> stack;
        stack.push_back({entity, hierarchy_->getChildren(entity)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.children.size()) {
                const Entity child = top.children[top.next++];
                if (alive(child)) {
                    stack.push_back({child, hierarchy_->getChildren(child)});
                }
                continue;
            }
            const Entity done = top.entity;
            stack.pop_back();
            destroy(done);
        }
    } catch (const std::bad_alloc&) {
        // No memory for the walk (destructors destroy their entities, and
        // run when it has run out): what is left of the tree goes leaf by
        // leaf, each found again from the top, in the same order.
        while (alive(entity)) {
            Entity leaf = entity;
            for (bool deeper = true; deeper;) {
                deeper = false;
                for (const Entity child : hierarchy_->getChildren(leaf)) {
                    if (alive(child)) {
                        leaf = child;
                        deeper = true;
                        break;
                    }
                }
            }
            destroy(leaf);
            if (alive(leaf)) {
                return;  // not taken (already under way): nothing more can go
            }
        }
    }
}

void World::destroySoon(Entity entity) {
    if (alive(entity)) {
        destroyQueue_.push_back({entity, true});
    }
}

void World::destroyQueued() {
    // Indexed: a removal may mark more entities.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        const Queued queued = destroyQueue_[i];
        // Alive again for its own destruction, as it was when destroyed at
        // once; those marked after it are still gone for its listeners.
        if (!doomed_.empty()) {
            std::erase_if(doomed_, [&queued](const Doomed& d) { return d.markedAs == queued.entity; });
        }
        if (queued.withChildren) {
            destroyWithChildren(queued.entity);
        } else {
            destroy(queued.entity);
        }
    }
    destroyQueue_.clear();
    doomed_.clear();
}

void World::destroyWhenSafe(Entity entity, bool withChildren) {
    if (!alive(entity)) {
        return;
    }
    if (!updating_) {
        if (withChildren) {
            destroyWithChildren(entity);
        } else {
            destroy(entity);
        }
        return;
    }
    destroyQueue_.push_back({entity, withChildren});
    const std::size_t first = doomed_.size();
    doomed_.push_back({entity, entity});
    if (!withChildren || hierarchy_ == nullptr) {
        return;
    }
    // Indexed: the list grows with each generation of children.
    for (std::size_t i = first; i < doomed_.size(); ++i) {
        for (Entity child : hierarchy_->getChildren(doomed_[i].entity)) {
            if (alive(child)) {
                doomed_.push_back({child, entity});
            }
        }
    }
}

bool World::doomed(Entity entity) const {
    return !doomed_.empty() && std::any_of(doomed_.begin(), doomed_.end(),
                                           [entity](const Doomed& d) { return d.entity == entity; });
}

std::int32_t World::getEntitiesCount() const {
    return bag_.getLiveCount() - static_cast<std::int32_t>(doomed_.size());
}

EntityComponentProcessor* World::builtin(BuiltinProcessor slot) const { return builtins_[slotIndex(slot)].get(); }

void World::registerEntityComponentLoader(Id typeName, std::unique_ptr<EntityComponentLoader> loader) {
    entityLoader_->registerLoader(typeName, std::move(loader));
}

TimeManager& World::timeManager() { return *timeManager_; }

void World::updateBuiltin(BuiltinProcessor slot, float frameTime) {
    if (EntityComponentProcessor* processor = builtin(slot)) {
        processor->update(frameTime);
    }
}

void World::update() {
    if (paused_) {
        destroyQueued();
        timeManager_->cleanup();
        return;
    }
    // Read once: every part of the frame advances by the same time.
    const float frameTime = frameTime_ ? frameTime_() : 0.0f;
    {
        struct Updating {
            bool& flag;
            bool outer;
            explicit Updating(bool& f) : flag(f), outer(std::exchange(f, true)) {}
            ~Updating() { flag = outer; }
            Updating(const Updating&) = delete;
            Updating& operator=(const Updating&) = delete;
        } updating(updating_);
        updateBuiltin(BuiltinProcessor::Physics, frameTime);
        timeManager_->update(frameTime);
        // Indexed: a processor's update may register another game processor.
        for (std::size_t i = 0; i < gameProcessors_.size(); ++i) {
            gameProcessors_[i]->update(frameTime);
        }
    }
    destroyQueued();
    for (BuiltinProcessor slot : kLateUpdateOrder) {
        updateBuiltin(slot, frameTime);
    }
    timeManager_->cleanup();
}

void World::collectRenderOperations(RenderQueue& queue) {
    if (lightWriter_) {
        const auto& lights = renderingParams_.getLights();
        for (std::size_t i = 0; i < lights.size() && i < WorldRenderingParams::kMaxLights; ++i) {
            lightWriter_(queue, static_cast<int>(i), lights[i]);
        }
    }
    for (auto& processor : builtins_) {
        if (processor) {
            processor->draw(queue);
        }
    }
    for (std::size_t i = 0; i < gameProcessors_.size(); ++i) {
        gameProcessors_[i]->draw(queue);
    }
}

void World::destroyWorld() {
    destroyQueue_.clear();
    doomed_.clear();
    // Moved out first so that a processor reaching back into the world
    // while it is deleted finds the list already empty.
    auto gameProcessors = std::move(gameProcessors_);
    gameProcessors_.clear();
    processorMap_.clear();
    for (auto& processor : gameProcessors) {
        processor.reset();
    }
    hierarchy_ = nullptr;
    for (BuiltinProcessor slot : kTeardownOrder) {
        auto processor = std::move(builtins_[slotIndex(slot)]);
        processor.reset();
    }
    camera_.reset();
    // Pending tasks and timers go unrun; the emptied manager stays usable
    // for anything that unregisters late. Emptied, not replaced: the
    // destructor runs this, and must not ask for memory.
    timeManager_->clear();
    bag_.cleanup();
}

}  // namespace grelt
