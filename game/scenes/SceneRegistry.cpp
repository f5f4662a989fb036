/*
 * Keeps the scene descriptions in a hash map by id and answers lookup, creation and recovery from
 * it. The pointers that find and all return lead into the map: adding other ids leaves them valid,
 * while adding the same id again overwrites the description behind them.
 */
#include "game/scenes/SceneRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace zorva {

SceneRegistry::SceneRegistry() { m_scenes.max_load_factor(1.0f); }

void SceneRegistry::add(SceneDescription description) {
    const grelt::Id id = description.id;
    m_scenes.insert_or_assign(id, std::move(description));
}

const SceneDescription* SceneRegistry::find(grelt::Id id) const {
    const auto found = m_scenes.find(id);
    return found == m_scenes.end() ? nullptr : &found->second;
}

std::vector<const SceneDescription*> SceneRegistry::all() const {
    std::vector<const SceneDescription*> scenes;
    for (const auto& [id, description] : m_scenes) scenes.push_back(&description);
    // The hash map has no useful order, so the list is sorted by name.
    std::sort(scenes.begin(), scenes.end(),
              [](const SceneDescription* a, const SceneDescription* b) { return a->name < b->name; });
    return scenes;
}

std::unique_ptr<GameScene> SceneRegistry::create(grelt::Id id,
                                                 const std::shared_ptr<SceneCreationParams>& params) const {
    const SceneDescription* description = find(id);
    // A registered description without a make function throws as well, so a non-null find() alone
    // is not enough.
    if (description == nullptr || !description->make) {
        throw std::runtime_error("Failed to create a scene. Unknown scene id.");
    }
    return description->make(params);
}

SceneRequest SceneRegistry::afterRenderLoss(grelt::Id current) const {
    if (const SceneDescription* description = find(current); description != nullptr && description->rebuild) {
        return SceneRequest{current, description->rebuild()};
    }
    return m_fallback ? m_fallback() : SceneRequest{};
}

} // namespace zorva
