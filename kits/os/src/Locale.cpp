/*
 * Builds a list of preferred language tags from the environment: LANGUAGE's entries first, then at
 * most one tag from the first locale variable that is set. Duplicates are kept.
 */
#include "os/Locale.h"

#include <cstdlib>

namespace os {

std::string languageTagOfLocale(std::string_view locale) {
    // "de_DE.UTF-8" is cut to "de_DE" and becomes "de-DE"; "C.UTF-8" is cut to "C" and gives an
    // empty tag.
    const std::size_t end = locale.find_first_of(".@");
    std::string tag(locale.substr(0, end));
    if (tag == "C" || tag == "POSIX") {
        return {};
    }
    for (char& c : tag) {
        if (c == '_') {
            c = '-';
        }
    }
    return tag;
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            std::string tag = languageTagOfLocale(rest.substr(0, colon));
            if (!tag.empty()) {
                languages.push_back(std::move(tag));
            }
            // A list such as "de::en" yields an empty entry, which is skipped; a trailing colon
            // leaves nothing and ends the loop.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) {
            continue;
        }
        // The first variable that is set decides, as it does for the C
        // library; "C" there means no preference.
        std::string tag = languageTagOfLocale(value);
        if (!tag.empty()) {
            languages.push_back(std::move(tag));
        }
        break;
    }
    return languages;
}

} // namespace os
