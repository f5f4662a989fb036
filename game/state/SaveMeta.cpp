/*
 * Turns the save meta into a JSON object and back; the reader names a value of the wrong kind in a
 * loss report and puts a default in its place, so the other fields are still read.
 */
#include "game/state/SaveMeta.h"

#include <limits>
#include <string>

#include "game/state/SerializationUtils.h"

namespace zorva {

void SaveMeta::fromJson(const Json::Value& value) {
    // Null reads as an object without keys.
    if (!value.isNull()) utils::expectObject(value, "__meta");
    // Every key is read, a missing one as null; a value of the wrong kind
    // costs only itself.
    const auto id = [&value](const char* key) {
        const Json::Value& held = value[key];
        // Null is taken out first, so a key that is merely missing gives the default Id with no
        // loss reported.
        if (held.isNull()) return utils::readId(held);
        if (const std::optional<grelt::Id> exact = utils::exactId(held)) return *exact;
        utils::reportSavedLoss(std::string("__meta.") + key + " " + utils::savedValueText(held) + " is not an Id; 0 is kept");
        return utils::readId(Json::Value());
    };
    lastMainMissionLocationId = id("lastMainMissionLocationId");
    lastMissionId = id("lastMissionId");
    // The bounds passed are those of the field's own type, to which the wider result is cast.
    const Json::Value& index = value["lastMainMissionIdx"];
    lastMainMissionIdx = index.isNull() ? 0
                                        : static_cast<std::int32_t>(utils::readSavedInteger(
                                              index, "__meta.lastMainMissionIdx", std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max(), 0));
    const Json::Value& time = value["saveTimeStr"];
    // JsonCpp's asString gives empty text for null but would also turn a number such as 5 into
    // "5", and throws on an array or object; hence the test of the kind first.
    if (time.isString() || time.isNull()) {
        saveTimeStr = time.asString();
    } else {
        utils::reportSavedLoss("__meta.saveTimeStr " + utils::savedValueText(time) + " is not a text; it is read as empty");
        saveTimeStr.clear();
    }
}

// The keys must stay spelled as fromJson reads them, since a renamed one would read back as
// missing, without a report.
Json::Value SaveMeta::toJson() const {
    Json::Value value(Json::objectValue);
    utils::writeId(value, "lastMainMissionLocationId", lastMainMissionLocationId);
    utils::writeId(value, "lastMissionId", lastMissionId);
    value["lastMainMissionIdx"] = lastMainMissionIdx;
    value["saveTimeStr"] = saveTimeStr;
    return value;
}

} // namespace zorva
