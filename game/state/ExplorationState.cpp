#include "game/state/ExplorationState.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "game/state/SerializationUtils.h"

namespace zorva {

bool ExplorationState::isCollected(grelt::Id exploration, std::int32_t index) const {
    if (exploration.empty()) return false;
    auto found = m_collected.find(exploration);
    if (found == m_collected.end()) return false;
    return std::find(found->second.begin(), found->second.end(), index) != found->second.end();
}

void ExplorationState::add(grelt::Id exploration, std::int32_t index) {
    // A mission script names the containers: an index the saved game would
    // not read back is not recorded.
    if (index < 0 || index > kMaxContainerIndex) return;
    if (exploration.empty() || isCollected(exploration, index)) return;
    m_collected[exploration].push_back(index);
}

std::int32_t ExplorationState::getCount(grelt::Id exploration) const {
    auto found = m_collected.find(exploration);
    return found == m_collected.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

Json::Value ExplorationState::toJson() const {
    Json::Value value(Json::objectValue);
    for (const auto& [exploration, indices] : m_collected) {
        Json::Value array(Json::arrayValue);
        // Written signed so that whatever was recorded reads back.
        for (std::int32_t index : indices) array.append(index);
        value[exploration.toString()] = std::move(array);
    }
    return value;
}

void ExplorationState::fromJson(const Json::Value& value) {
    if (value.isNull()) return;
    utils::expectObject(value, "m_explorationState");
    // Everything is converted before anything changes.
    std::vector<std::pair<grelt::Id, std::vector<std::int32_t>>> read;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // An entry that is no list costs only itself, not the other
        // missions' containers.
        if (!it->isArray()) {
            utils::reportSavedLoss("m_explorationState " + it.name() + " " + utils::savedValueText(*it) +
                                   " is not a list; it is left out");
            continue;
        }
        std::vector<std::int32_t> indices;
        std::unordered_set<std::int32_t> seen;
        std::size_t leftOut = 0;
        for (const Json::Value& element : *it) {
            // One damaged element costs only itself, not the player's save;
            // a repeat would count one container twice.
            if (element.isInt() && element.asInt() >= 0 && element.asInt() <= kMaxContainerIndex &&
                seen.insert(element.asInt()).second) {
                indices.push_back(element.asInt());
            } else {
                ++leftOut;
            }
        }
        if (leftOut != 0) {
            utils::reportSavedLoss("m_explorationState " + it.name() + ": " + std::to_string(leftOut) +
                                   " entries that are no container index from 0 to " +
                                   std::to_string(kMaxContainerIndex) + ", or repeat one, are left out");
        }
        read.emplace_back(grelt::Id::fromString(it.name()), std::move(indices));
    }
    for (auto& [exploration, indices] : read) m_collected[exploration] = std::move(indices);
}

} // namespace zorva
