#include "game/online/ServerAnswers.h"

#include <json/value.h>

#include "engine/core/JsonUtils.h"

namespace zorva {
namespace {

// The answer's JSON object, or nothing when the answer is unusable.
std::optional<Json::Value> usableAnswer(const HttpResponse& response) {
    if (response.error || response.body.empty() || response.status != 200) {
        return std::nullopt;
    }
    Json::Value root = grelt::JsonUtils::fromString(response.body);
    // Only an object has keys to read; anything else would make the reads
    // below throw.
    if (!root.isObject()) {
        return std::nullopt;
    }
    return root;
}

// A missing key reads as the empty text; a present one must be a text.
bool readText(const Json::Value& object, const char* key, std::string& out) {
    const Json::Value& value = object[key];
    if (value.isNull()) {
        out.clear();
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.asString();
    return true;
}

bool readBool(const Json::Value& object, const char* key, bool& out) {
    const Json::Value& value = object[key];
    if (value.isNull()) {
        out = false;
        return true;
    }
    if (!value.isBool()) {
        return false;
    }
    out = value.asBool();
    return true;
}

// The logo configuration of "allGameDatas", whose "config_v1" is a text
// holding a JSON object; nothing when it is absent or malformed.
std::unique_ptr<RemoteConfig> readRemoteConfig(const Json::Value& root) {
    const Json::Value& datas = root["allGameDatas"];
    if (!datas.isObject() || !datas["config_v1"].isString()) {
        return nullptr;
    }
    const Json::Value config = grelt::JsonUtils::fromString(datas["config_v1"].asString());
    if (!config.isObject()) {
        return nullptr;
    }
    auto out = std::make_unique<RemoteConfig>();
    if (readBool(config, "LogoShouldShow", out->LogoShouldShow) &&
        readBool(config, "LogoAvailableNow", out->LogoAvailableNow) &&
        readText(config, "LogoClickUrlIOS", out->LogoClickUrlIOS) &&
        readText(config, "LogoClickUrlTVOS", out->LogoClickUrlTVOS) &&
        readText(config, "LogoClickUrlAndroid", out->LogoClickUrlAndroid) &&
        readText(config, "LogoImgUrl", out->LogoImgUrl)) {
        return out;
    }
    return nullptr;
}

// The token goes back to the server in a header: it must be one line of
// visible characters.
bool isHeaderSafe(const std::string& token) {
    for (unsigned char c : token) {
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<LoginAnswer> ServerAnswers::readLogin(const HttpResponse& response) {
    const std::optional<Json::Value> root = usableAnswer(response);
    LoginAnswer answer;
    if (!root || !readText(*root, "authToken", answer.token) || !isHeaderSafe(answer.token)) {
        return std::nullopt;
    }
    answer.config = readRemoteConfig(*root);
    return answer;
}

std::string ServerAnswers::readTime(const HttpResponse& response) {
    const std::optional<Json::Value> root = usableAnswer(response);
    if (root && (*root)["now"].isString()) {
        return (*root)["now"].asString();
    }
    return std::string();
}

} // namespace zorva
