#include "engine/core/JsonUtils.h"

#include <cctype>
#include <json/reader.h>
#include <json/writer.h>
#include <memory>
#include <new>

namespace grelt::JsonUtils {

namespace {

// The reader's report ("* Line 1, Column 5\n  Missing ...\n") as one line.
std::string firstComplaint(const std::string& errors) {
    const std::size_t start = errors.rfind("* ", 0) == 0 ? 2 : 0;
    const std::size_t firstEnd = errors.find('\n', start);
    std::string line = errors.substr(start, firstEnd - start);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (firstEnd != std::string::npos) {
        const std::size_t textStart = errors.find_first_not_of(' ', firstEnd + 1);
        const std::size_t textEnd = errors.find('\n', textStart);
        if (textStart != std::string::npos) line += ": " + errors.substr(textStart, textEnd - textStart);
    }
    return line;
}

Json::Value read(std::string_view text, std::string* why, bool uniqueNames) {
    if (text.empty()) {
        if (why != nullptr) *why = "no text";
        return Json::Value();
    }
    try {
        // The builder's defaults: comments allowed and kept, any value at the top.
        Json::CharReaderBuilder builder;
        if (uniqueNames) builder["rejectDupKeys"] = true;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
            if (why != nullptr) *why = firstComplaint(errors);
            return Json::Value();
        }
        return value;
    } catch (const std::bad_alloc&) {
        // No memory says nothing of the text: the caller must not take it
        // for a broken one.
        throw;
    } catch (const std::exception& error) {
        // Deeply nested input makes jsoncpp throw; that is a failed read too.
        if (why != nullptr) *why = error.what();
        return Json::Value();
    }
}

} // namespace

Json::Value fromString(std::string_view text) { return read(text, nullptr, false); }

Json::Value fromString(std::string_view text, std::string* why) { return read(text, why, false); }

Json::Value fromStringWithUniqueNames(std::string_view text, std::string* why) { return read(text, why, true); }

std::string toString(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

} // namespace grelt::JsonUtils
