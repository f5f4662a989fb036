/*
 * Parses the JSON text of a bank into a BankDefinition and checks the settings it takes. readBank
 * handles the document and its buses and passes each event to readEvent, which reads the optional
 * settings through readNumber and readBool. The first fault ends the read with a message in error
 * and FMOD_ERR_FILE_BAD. The result is built in a local and moved to out at the end, so out is
 * either complete or in its default state. Sound files are not opened here; just their paths are
 * checked.
 */
#include "BankReader.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <set>

namespace FMOD::detail {

namespace {

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads an optional number member; false when present but not a finite
// number within [low, high].
bool readNumber(const Json::Value& object, const char* key, float low, float high, float& value) {
    // A missing key is no fault: value keeps what the caller put there, which is how defaults
    // survive.
    if (!object.isMember(key)) {
        return true;
    }
    const Json::Value& member = object[key];
    if (!member.isNumeric()) {
        return false;
    }
    const double v = member.asDouble();
    // Checked as a double, before the narrowing to float. Both bounds are allowed: with a high of
    // 16, 16 passes and 16.5 fails.
    if (!std::isfinite(v) || v < low || v > high) {
        return false;
    }
    value = static_cast<float>(v);
    return true;
}

bool readBool(const Json::Value& object, const char* key, bool& value) {
    if (!object.isMember(key)) {
        return true;
    }
    if (!object[key].isBool()) {
        return false;
    }
    value = object[key].asBool();
    return true;
}

bool readEvent(const Json::Value& entry, EventDefinition& event, std::string& error) {
    // isObject has to come first, since jsoncpp does not allow looking up a key in a list or a
    // number. A missing key reads as null and fails isString.
    if (!entry.isObject() || !entry["path"].isString() || !entry["sound"].isString()) {
        error = "an event needs a \"path\" and a \"sound\"";
        return false;
    }
    event.path = entry["path"].asString();
    event.sound = entry["sound"].asString();
    // "event:/" is 7 characters long, so a size of 7 means that no name follows the prefix.
    if (!startsWith(event.path, "event:/") || event.path.size() == 7) {
        error = "event path \"" + event.path + "\" does not start with event:/";
        return false;
    }
    if (!isSafeDataPath(event.sound)) {
        error = "sound \"" + event.sound + "\" of " + event.path + " is outside the data tree";
        return false;
    }
    if (entry.isMember("bus")) {
        if (!entry["bus"].isString() || !startsWith(entry["bus"].asString(), "bus:/")) {
            error = "bus of " + event.path + " is not a bus:/ path";
            return false;
        }
        event.bus = entry["bus"].asString();
    }
    // The file gives milliseconds, the definition holds seconds: 250 becomes 0.25. Without the key
    // the fade is 0.
    float fadeMs = 0.0f;
    if (!readBool(entry, "loop", event.loop) || !readNumber(entry, "volume", 0.0f, 16.0f, event.volume) ||
        !readNumber(entry, "pitch", 0.01f, 100.0f, event.pitch) ||
        !readNumber(entry, "fade_out_ms", 0.0f, 600000.0f, fadeMs)) {
        error = "a setting of " + event.path + " has the wrong type or is out of range";
        return false;
    }
    event.fadeOutSeconds = fadeMs / 1000.0f;
    if (entry.isMember("3d")) {
        const Json::Value& spatial = entry["3d"];
        // A plain true keeps the default rolloff and distances of the definition.
        if (spatial.isBool()) {
            event.is3D = spatial.asBool();
        } else if (spatial.isObject()) {
            event.is3D = true;
            // A missing rolloff counts as "inverse"; one that is not a string ends in the error
            // below.
            std::string rolloff = spatial.get("rolloff", "inverse").isString()
                                      ? spatial.get("rolloff", "inverse").asString()
                                      : std::string();
            if (rolloff == "inverse") {
                event.rolloff = Rolloff::Inverse;
            } else if (rolloff == "linear") {
                event.rolloff = Rolloff::Linear;
            } else {
                error = "rolloff of " + event.path + " is neither \"inverse\" nor \"linear\"";
                return false;
            }
            // The comparison runs after both reads, so a lone min_distance is measured against the
            // default maximum.
            if (!readNumber(spatial, "min_distance", 0.0001f, 1e6f, event.minDistance) ||
                !readNumber(spatial, "max_distance", 0.0001f, 1e6f, event.maxDistance) ||
                event.maxDistance < event.minDistance) {
                error = "distances of " + event.path + " are not 0 < min <= max";
                return false;
            }
        } else {
            error = "\"3d\" of " + event.path + " is neither true/false nor an object";
            return false;
        }
    }
    return true;
}

} // namespace

// Accepts relative paths without a ".." part, taking both slashes as separators on every platform.
// The colon is refused because it can name a drive. "a..b" passes, as the part is not exactly
// "..".
bool isSafeDataPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find('\0') != std::string_view::npos ||
        path.find(':') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // With <= a trailing slash is handled too: for "a/" the last round starts at 2, the size, and
    // sees an empty part.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

FMOD_RESULT readBank(std::string_view text, BankDefinition& out, std::string& error) {
    // Cleared first, so a failed read does not leave an earlier bank in out.
    out = BankDefinition{};
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string parseError;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &parseError);
    } catch (const Json::Exception& e) {
        // Nesting deeper than the reader allows is thrown, not reported.
        parseError = e.what();
    }
    if (!parsed) {
        error = "not valid JSON: " + parseError;
        return FMOD_ERR_FILE_BAD;
    }
    if (!root.isObject()) {
        error = "the bank is not a JSON object";
        return FMOD_ERR_FILE_BAD;
    }
    BankDefinition bank;
    // A missing list reads as null, and looping over null does nothing, so a bank may leave out
    // "buses" or "events".
    const Json::Value& buses = root["buses"];
    if (!buses.isNull() && !buses.isArray()) {
        error = "\"buses\" is not a list";
        return FMOD_ERR_FILE_BAD;
    }
    for (const Json::Value& entry : buses) {
        BusDefinition bus;
        // The bare "bus:/" is accepted here, and repeated buses are kept, unlike repeated events.
        if (!entry.isObject() || !entry["path"].isString() || !startsWith(entry["path"].asString(), "bus:/") ||
            !readNumber(entry, "volume", 0.0f, 1.0f, bus.volume)) {
            error = "a bus needs a bus:/ \"path\" and a volume in [0, 1]";
            return FMOD_ERR_FILE_BAD;
        }
        bus.path = entry["path"].asString();
        bank.buses.push_back(std::move(bus));
    }
    const Json::Value& events = root["events"];
    if (!events.isNull() && !events.isArray()) {
        error = "\"events\" is not a list";
        return FMOD_ERR_FILE_BAD;
    }
    // Covers this bank alone; the same event in another bank is not noticed here.
    std::set<std::string> seen;
    for (const Json::Value& entry : events) {
        EventDefinition event;
        if (!readEvent(entry, event, error)) {
            return FMOD_ERR_FILE_BAD;
        }
        if (!seen.insert(event.path).second) {
            error = "event " + event.path + " is declared twice";
            return FMOD_ERR_FILE_BAD;
        }
        bank.events.push_back(std::move(event));
    }
    out = std::move(bank);
    return FMOD_OK;
}

} // namespace FMOD::detail
