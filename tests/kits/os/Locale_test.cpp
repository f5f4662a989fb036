/*
 * Checks how locale names become language tags and how the language variables are ranked into one
 * list of preferred languages. Each row of the ranking test runs in an environment cleared by a
 * scoped object, which restores the old values when the row ends. The environment belongs to the
 * whole process, so a leftover would leak into later rows and tests.
 */
#include "os/Locale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace os {
namespace {

// Sets the locale variables for one test and puts the old ones back.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : m_saved) {
            // An unset variable and an empty one differ, so one that was not there is unset again.
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // The ranking test pairs index i here with the i-th of its values, so both orders must change
    // together.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(Locale, LocaleNamesBecomeLanguageTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU.UTF-8", "ru-RU"}, {"uk_UA", "uk-UA"}, {"ja", "ja"}, {"sr_RS@latin", "sr-RS"},
        {"C", ""},                {"POSIX", ""},      {"C.UTF-8", ""}, {"", ""},
    };
    for (const auto& [locale, tag] : cases) {
        EXPECT_EQ(languageTagOfLocale(locale), tag) << locale;
    }
}

TEST(Locale, LanguageListComesFirstThenTheFirstLocaleVariableSet) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LC_ALL set to C still ends the search: it yields no tag and ru_RU in LANG is not used, so
    // the last row expects nothing.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "ru_RU.UTF-8", {"ru-RU"}},
        {"ja:en_GB", nullptr, nullptr, "ru_RU.UTF-8", {"ja", "en-GB", "ru-RU"}},
        {nullptr, "uk_UA.UTF-8", "de_DE", "ru_RU", {"uk-UA"}},
        {nullptr, nullptr, "de_DE", "ru_RU", {"de-DE"}},
        {nullptr, "C", nullptr, "ru_RU", {}},
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment;
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i]) {
                ::setenv(LocaleEnvironment::kNames[i], values[i], 1);
            }
        }
        EXPECT_EQ(preferredLanguages(), c.expected);
    }
}

} // namespace
} // namespace os
