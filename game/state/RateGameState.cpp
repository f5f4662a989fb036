#include "game/state/RateGameState.h"

#include "game/state/SerializationUtils.h"

namespace zorva {

Json::Value RateGameState::toJson() const {
    Json::Value value(Json::objectValue);
    value["dontShow"] = dontShow;
    value["rated"] = rated;
    value["shownCount"] = shownCount;
    if (lastTimeShown) value["lastTimeShown"] = static_cast<Json::Int64>(*lastTimeShown);
    return value;
}

void RateGameState::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_rateGameState");
    utils::readField(value, "dontShow", dontShow);
    utils::readField(value, "rated", rated);
    utils::readField(value, "shownCount", shownCount);
    if (value.isMember("lastTimeShown")) lastTimeShown = value["lastTimeShown"].asInt64();
}

} // namespace zorva
