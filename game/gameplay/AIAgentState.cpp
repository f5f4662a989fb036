/*
 * Looks up an agent's named values with a fallback chosen by the caller; a lookup inserts nothing,
 * so asking for an absent key leaves the maps as they were.
 */
#include "game/gameplay/AIAgentState.h"

namespace zorva {

namespace {

template <class Map, class Value>
Value storedOr(const Map& map, grelt::Id key, const Value& fallback) {
    auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

} // namespace

float AIAgentState::getFloat(grelt::Id key, float fallback) const { return storedOr(floats, key, fallback); }

std::int32_t AIAgentState::getInt(grelt::Id key, std::int32_t fallback) const {
    return storedOr(ints, key, fallback);
}

// Only an absent key yields the fallback: a stored 0 reads as false even when the fallback is
// true.
bool AIAgentState::getBool(grelt::Id key, bool fallback) const {
    auto found = ints.find(key);
    return found == ints.end() ? fallback : found->second != 0;
}

glm::vec3 AIAgentState::getVec3(grelt::Id key, const glm::vec3& fallback) const {
    return storedOr(vectors, key, fallback);
}

grelt::Id AIAgentState::getId(grelt::Id key, grelt::Id fallback) const { return storedOr(ids, key, fallback); }

} // namespace zorva
