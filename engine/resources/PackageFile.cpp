/*
 * Reads a JSON list of resource paths in two stages. A small scanner handles the plain form, and
 * whatever it turns down is parsed again from the start by the JSON reader, which also supplies
 * the error text. Paths collect in a local list and reach the caller's only at the end, so a
 * refused file leaves that list as it was.
 */
#include "engine/resources/PackageFile.h"

#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <iterator>

namespace grelt {

namespace {

// An array of texts without escapes or control characters, with nothing
// but JSON's blanks around and between them, into `out`; false for any
// other text, which the JSON reader then reads as it reads every file.
bool readPlainTexts(std::string_view text, std::vector<std::string>& out) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    // The end of the text matches no character, so the tests below need no bounds check of their
    // own.
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    skipBlanks();
    if (!at('[')) return false;
    ++i;
    // A plain text has exactly two quotes, so four quotes reserve room for two paths.
    out.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '"')) / 2);
    skipBlanks();
    if (at(']')) {
        ++i;
    } else {
        for (;;) {
            // Also reached after a comma, so a trailing comma as in ["a",] is left to the JSON
            // reader.
            if (!at('"')) return false;
            const std::size_t start = ++i;
            while (i < text.size() && text[i] != '"') {
                // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and pass
                // for control characters.
                const auto c = static_cast<unsigned char>(text[i]);
                if (c == '\\' || c < 0x20) return false;
                ++i;
            }
            if (i == text.size()) return false;
            out.emplace_back(text.substr(start, i - start));
            ++i;
            skipBlanks();
            if (at(',')) {
                ++i;
                skipBlanks();
            } else if (at(']')) {
                ++i;
                break;
            } else {
                return false;
            }
        }
    }
    skipBlanks();
    return i == text.size();
}

} // namespace

bool readPackageFile(ResourceFileSystem& fileSystem, std::string_view path, std::vector<std::string>& paths,
                     std::string* why, PackageEntries entries) {
    std::string problem;
    const auto refuse = [&](const std::string& what) {
        if (why != nullptr) *why = what;
        return false;
    };
    std::string text;
    if (!JsonUtils::readFileText(fileSystem, path, text, &problem)) return refuse(problem);
    std::vector<std::string> found;
    if (!readPlainTexts(text, found)) {
        // The scanner may have stored some texts before it gave up; they would otherwise appear
        // twice.
        found.clear();
        const Json::Value document = JsonUtils::fromString(text, &problem);
        if (!document.isArray()) {
            // Tested first so that an empty file gets its own message rather than a parse error.
            if (text.empty()) return refuse(std::string(path) + " is empty");
            if (document.isNull() && !problem.empty()) return refuse(std::string(path) + " is not JSON: " + problem);
            return refuse(std::string(path) + " is not a list of resource paths");
        }
        found.reserve(document.size());
        for (const Json::Value& entry : document) {
            if (entry.isString()) {
                found.push_back(entry.asString());
            } else if (entries == PackageEntries::PathsOnly) {
                return refuse(std::string(path) + " lists something that is not a path");
            }
        }
    }
    if (why != nullptr) why->clear();
    paths.insert(paths.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

// Gives false when no manager is installed; entries other than texts refuse the file, and the
// reason is not reported.
bool readPackageFile(std::string_view path, std::vector<std::string>& paths) {
    ResourceManager* manager = ResourceManager::installed();
    return manager != nullptr && readPackageFile(manager->getFileSystem(), path, paths);
}

} // namespace grelt
