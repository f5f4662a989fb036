#include "game/gameplay/VisualComponentProcessor.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "engine/world/World.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/IDebrisManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/LoaderReports.h"

namespace zorva {

namespace {

// They hold nothing: one of each serves every world without an environment
// or a presentation.
NullDebrisManager noDebris;
NullExplosionManager noExplosions;
const GameplayPresentation kNoPresentation;

ILevelVisualEnvironment* environmentOf(const grelt::World* world) {
    const auto* visuals = world != nullptr ? world->findProcessor<VisualComponentProcessor>() : nullptr;
    return visuals != nullptr ? visuals->getLevelEnvironment() : nullptr;
}

IDebrisManager& debrisOf(ILevelVisualEnvironment* environment) {
    return environment != nullptr ? environment->debrisManager() : noDebris;
}

ExplosionManager& explosionsOf(ILevelVisualEnvironment* environment) {
    return environment != nullptr ? environment->explosionManager() : noExplosions;
}

} // namespace

const GameplayPresentation& presentationOf(const grelt::World& world) {
    const auto* visuals = world.findProcessor<VisualComponentProcessor>();
    return visuals != nullptr ? visuals->presentation() : kNoPresentation;
}

IDebrisManager& DebrisMgr(const grelt::World& world) { return debrisOf(environmentOf(&world)); }
ExplosionManager& ExplMgr(const grelt::World& world) { return explosionsOf(environmentOf(&world)); }

VisualComponentProcessor::VisualComponentProcessor(grelt::World& world, GameplayPresentation presentation)
    : m_world(world), m_presentation(std::move(presentation)), m_walk(&world) {
    m_completions.max_load_factor(1.0f);
}

VisualComponentProcessor::~VisualComponentProcessor() = default;

void VisualComponentProcessor::update(float frameTime) {
    const float dt = frameTime;
    // A visuals update may add or remove records, which moves others in the
    // store: the walk goes by entity, so every record there at its start is
    // updated once unless removed first; records added during it wait for
    // the next frame. Each visuals is held for the length of its own call.
    m_walk.run(m_store, [dt](grelt::Entity, Record& record) {
        const std::shared_ptr<Visuals> visuals = record.visuals;
        visuals->update(dt);
    });
    // Animations appended from an update or a callback join the end of the
    // list and are reached in this same walk; list iterators stay valid.
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        HardcodedAnimation* animation = it->get();
        animation->update(dt);
        if (!animation->isFinished()) {
            ++it;
            continue;
        }
        if (auto done = m_completions.find(animation); done != m_completions.end()) {
            Callback callback = std::move(done->second);
            m_completions.erase(done);
            callback();
        }
        it = m_animations.erase(it);
    }
}

void VisualComponentProcessor::add(grelt::Entity entity, grelt::Id visualsId, const Json::Value& component) {
    if (!m_presentation.visuals) return;
    if (std::shared_ptr<Visuals> visuals = m_presentation.visuals(m_world, visualsId, entity, component)) {
        m_store.add(entity, Record{std::move(visuals), m_walk.nextSerial()});
    }
}

void VisualComponentProcessor::setEnginesEnabled(grelt::Entity entity, bool enabled) {
    if (const Record* record = m_store.find(entity)) record->visuals->setEnginesEnabled(enabled);
}

void VisualComponentProcessor::sendEvent(grelt::Entity entity, VisualsEvent event, Callback onDone) {
    if (EventLog* log = services().eventLog) {
        const std::string line = std::string(visualsEventName(event)) + " " + std::to_string(entity.getID());
        log->write("visuals", line);
        if (onDone) {
            onDone = [line, done = std::move(onDone)] {
                if (EventLog* log = services().eventLog) log->write("visuals-done", line);
                done();
            };
        }
    }
    const Record* found = m_store.find(entity);
    if (found == nullptr) {
        // Nothing to show it: a death step is over at once, so that the
        // ship's death goes on to its end.
        skipVisualsEvent(event, onDone);
        return;
    }
    // The event may end in the entity's removal; the visuals stay alive
    // until the call returns.
    const std::shared_ptr<Visuals> visuals = found->visuals;
    visuals->onEvent(event, std::move(onDone));
}

void VisualComponentProcessor::addHardcodedAnimation(std::unique_ptr<HardcodedAnimation> animation, Callback onDone) {
    if (!animation) return;
    if (onDone) m_completions[animation.get()] = std::move(onDone);
    m_animations.push_back(std::move(animation));
}

Visuals* VisualComponentProcessor::find(grelt::Entity entity) const {
    const Record* record = m_store.find(entity);
    return record != nullptr ? record->visuals.get() : nullptr;
}

void VisualComponentLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    auto* processor = world.findProcessor<VisualComponentProcessor>();
    if (processor == nullptr) return;
    if (!data.isObject() || !data["id"].isString()) {
        reportLoaderProblem("visuals", "the component has no string \"id\"; left out");
        return;
    }
    processor->add(entity, grelt::Id(data["id"].asString()), data);
}

} // namespace zorva
