#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "engine/world/ComponentDataStore.h"
#include "engine/world/EntityComponentLoader.h"
#include "engine/world/EntityComponentProcessor.h"
#include "game/app/RecordWalk.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

class ILevelVisualEnvironment;

// Attaches to an entity of its world its presentation object, made by the
// visuals factory for that world, advances it once a game frame and forwards the level code's
// commands (engines on or off, play an event with a completion callback).
// It also runs the scripted sequences that visuals hand over to it; those
// outlive the entity that started them and report their end through the
// callback stored with them. It holds, for the visuals' effect accessors,
// the level's visual environment.
//
// A death step (START_DYING, EXPLODE) sent to an entity without visuals
// (none made for it, or an id no visuals class has) is over at once: its
// callback runs in the call, so the level code waiting for it goes on; an
// engine event for it is dropped. setEnginesEnabled ignores such an entity.
// Each event sent, and each callback run, is a line of the run's event log
// when one is kept ("visuals START_DYING 1048577", "visuals-done ...").
// Destroying the processor drops the stored callbacks without calling them. The visuals and
// beams come from the presentation it was given (empty: none). Main thread
// only.
class VisualComponentProcessor final : public grelt::EntityComponentProcessor {
public:
    using Callback = std::function<void()>;

    // Entities the world counts as doomed get no further update. The world
    // must outlive the processor.
    explicit VisualComponentProcessor(grelt::World& world, GameplayPresentation presentation = {});
    ~VisualComponentProcessor() override;

    void update(float frameTime) override;
    void draw(grelt::RenderQueue&) override {}
    bool has(grelt::Entity entity) const override { return m_store.has(entity); }
    void remove(grelt::Entity entity) override { m_store.remove(entity); }

    // Stores a record only when the presentation's factory knows the id.
    void add(grelt::Entity entity, grelt::Id visualsId, const Json::Value& component);
    void setEnginesEnabled(grelt::Entity entity, bool enabled);
    void sendEvent(grelt::Entity entity, VisualsEvent event, Callback onDone = {});
    // Appends the animation to the running list; a non-empty callback runs
    // once, in the update in which the animation first reports finished.
    void addHardcodedAnimation(std::unique_ptr<HardcodedAnimation> animation, Callback onDone);

    // Null for an entity without a record.
    Visuals* find(grelt::Entity entity) const;
    std::size_t runningAnimations() const { return m_animations.size(); }

    ILevelVisualEnvironment* getLevelEnvironment() const { return m_levelEnvironment; }
    void setLevelEnvironment(ILevelVisualEnvironment* environment) { m_levelEnvironment = environment; }
    const GameplayPresentation& presentation() const { return m_presentation; }
    void setPresentation(GameplayPresentation presentation) { m_presentation = std::move(presentation); }

private:
    struct Record {
        std::shared_ptr<Visuals> visuals;
        std::uint64_t serial = 0;
    };

    // The world it belongs to, where the visuals it makes live.
    grelt::World& m_world;
    GameplayPresentation m_presentation;
    grelt::ComponentDataStore<Record> m_store;
    RecordWalk m_walk;
    ILevelVisualEnvironment* m_levelEnvironment = nullptr;
    std::list<std::unique_ptr<HardcodedAnimation>> m_animations;
    std::unordered_map<const HardcodedAnimation*, Callback> m_completions;
};

// The presentation of a level world (its visual component processor's); an
// empty one for a world without that processor.
const GameplayPresentation& presentationOf(const grelt::World& world);

// The component "visuals": {"id": "<visuals id>", ...}; the whole object goes
// to the visuals factory. A component without a string "id" is reported and
// left out.
class VisualComponentLoader final : public grelt::EntityComponentLoader {
public:
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;
};

} // namespace zorva
