#include "game/state/SaveMeta.h"

#include "game/state/SerializationUtils.h"

namespace zorva {

void SaveMeta::fromJson(const Json::Value& value) {
    // Null reads as an object without keys.
    if (!value.isNull()) utils::expectObject(value, "__meta");
    lastMainMissionLocationId = utils::readId(value["lastMainMissionLocationId"]);
    lastMissionId = utils::readId(value["lastMissionId"]);
    lastMainMissionIdx = value["lastMainMissionIdx"].asInt();
    saveTimeStr = value["saveTimeStr"].asString();
}

Json::Value SaveMeta::toJson() const {
    Json::Value value(Json::objectValue);
    utils::writeId(value, "lastMainMissionLocationId", lastMainMissionLocationId);
    utils::writeId(value, "lastMissionId", lastMissionId);
    value["lastMainMissionIdx"] = lastMainMissionIdx;
    value["saveTimeStr"] = saveTimeStr;
    return value;
}

} // namespace zorva
