#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The user's languages, most preferred first, as language tags ("ru-RU",
// "en"). A desktop keeps them in the environment: LANGUAGE (a colon-separated
// list) first, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
// The "C" and "POSIX" locales name no language. Empty when none is set.
std::vector<std::string> preferredLanguages();

// A locale name as a language tag: "ru_RU.UTF-8@euro" gives "ru-RU";
// empty for "C", "POSIX" and empty names.
std::string languageTagOfLocale(std::string_view locale);

} // namespace os
