#include "engine/core/JsonUtils.h"

#include <json/reader.h>
#include <json/writer.h>
#include <memory>

namespace grelt::JsonUtils {

Json::Value fromString(std::string_view text) {
    if (text.empty()) {
        return Json::Value();
    }
    try {
        // The builder's defaults: comments allowed and kept, any value at the top.
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
            return Json::Value();
        }
        return value;
    } catch (...) {
        // Deeply nested input makes jsoncpp throw; that is a failed read too.
        return Json::Value();
    }
}

std::string toString(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, value);
}

} // namespace grelt::JsonUtils
