/*
 * Turns a resource file or an open data source into a Json::Value in two steps: the bytes are
 * copied into a string under a size limit, then the string is parsed. A step that refuses its
 * input leaves a reason without a file name, and the functions that take a path and a `why` put
 * the path in front of it.
 */
#include "engine/resources/JsonFileReader.h"

#include "engine/resources/ResourceManager.h"

#include <new>
#include <string>

namespace grelt::JsonUtils {

namespace {

// The source's bytes from its position, or the reason they are refused.
bool readSource(ResourceDataSource& source, std::string& text, std::string& reason) {
    const std::size_t size = source.getSize();
    // A source of exactly 33554432 bytes still passes; one byte more is refused before a buffer is
    // allocated.
    if (size > kMaxFileBytes) {
        reason = "is " + std::to_string(size) + " bytes, above the " + std::to_string(kMaxFileBytes) +
                 " a JSON file may have";
        return false;
    }
    text.assign(size, '\0');
    // Cuts the string to what was really read. A memory source of 100 bytes standing at byte 40
    // yields 60 characters, not 60 and a tail of zeros for the parser to trip over.
    text.resize(source.read(text.data(), size));
    return true;
}

Json::Value parse(const std::string& text, std::string& reason) {
    if (text.empty()) {
        reason = "is empty";
        return Json::Value();
    }
    std::string complaint;
    Json::Value value = fromString(text, &complaint);
    // A null value counts as a failure only together with a complaint, because the text "null" is
    // valid JSON for the same value.
    if (value.isNull() && !complaint.empty()) reason = "is not JSON: " + complaint;
    return value;
}

} // namespace

bool readFileText(ResourceFileSystem& fileSystem, std::string_view path, std::string& text, std::string* why) {
    std::string reason;
    bool read = false;
    try {
        ScopedDataSource source = openScoped(fileSystem, path);
        if (source) read = readSource(*source, text, reason);
    } catch (const std::bad_alloc&) {
        // No memory says nothing of the file: the caller must not take it
        // for a broken or missing one.
        throw;
    } catch (const std::exception& error) {
        reason = std::string("cannot be read: ") + error.what();
        read = false;
    }
    if (why != nullptr) *why = reason.empty() ? std::string() : std::string(path) + " " + reason;
    return read;
}

Json::Value fromFile(ResourceFileSystem& fileSystem, std::string_view path, std::string* why) {
    std::string text;
    // On failure readFileText has already filled *why, so it must not be overwritten here. After a
    // successful read *why is empty and takes the outcome of parse instead.
    if (!readFileText(fileSystem, path, text, why)) return Json::Value();
    std::string reason;
    Json::Value value = parse(text, reason);
    if (why != nullptr) *why = reason.empty() ? std::string() : std::string(path) + " " + reason;
    return value;
}

Json::Value fromFile(std::string_view path) {
    ResourceManager* manager = ResourceManager::installed();
    if (manager == nullptr) {
        return Json::Value();
    }
    return fromFile(manager->getFileSystem(), path);
}

Json::Value fromSource(ResourceDataSource& source, std::string* why) {
    std::string reason;
    Json::Value value;
    try {
        std::string text;
        if (readSource(source, text, reason)) value = parse(text, reason);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so without this earlier handler the next one
        // would turn it into a "cannot be read" reason.
        throw;
    } catch (const std::exception& error) {
        reason = std::string("cannot be read: ") + error.what();
        value = Json::Value();
    }
    if (why != nullptr) *why = reason;
    return value;
}

} // namespace grelt::JsonUtils
