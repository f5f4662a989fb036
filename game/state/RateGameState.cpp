#include "game/state/RateGameState.h"

#include <cmath>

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
    if (value.isMember("lastTimeShown")) {
        // A time of the wrong kind costs only itself: the prompt reads as
        // never shown, and its other fields stay as saved.
        const Json::Value& shown = value["lastTimeShown"];
        if (shown.isNumeric() && !std::isnan(shown.asDouble())) {
            lastTimeShown = utils::readTimePoint(shown);
        } else {
            utils::reportSavedLoss("m_rateGameState.lastTimeShown " + utils::savedValueText(shown) +
                                   " is not a time; it is left out");
            lastTimeShown.reset();
        }
    }
}

} // namespace zorva
