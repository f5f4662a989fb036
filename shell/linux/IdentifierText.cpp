#include "shell/linux/IdentifierText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace shell {

namespace {

// The length of the space at `at` (ASCII blanks, and the no-break, thin and
// ideographic spaces the languages set between words and digit groups), 0
// when there is none.
std::size_t spaceAt(const std::string& text, std::size_t at) {
    if (std::isspace(static_cast<unsigned char>(text[at])) != 0) return 1;
    for (const std::string_view space : {"\u00A0", "\u2009", "\u202F", "\u3000"}) {
        if (text.compare(at, space.size(), space) == 0) return space.size();
    }
    return 0;
}

bool idCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// A host name ends in its domain, where a reverse-domain identifier starts
// with it ("zorva.example.com" against "com.zorva.spacecombat").
bool endsInDomain(std::string_view run) {
    static constexpr std::array<std::string_view, 10> kDomains = {"com", "org", "net", "io",  "dev",
                                                                  "app", "games", "ru", "jp", "kr"};
    const std::string_view last = run.substr(run.rfind('.') + 1);
    return std::find(kDomains.begin(), kDomains.end(), last) != kDomains.end();
}

// Letters and digits joined by an underscore, with a letter among them.
bool underscored(std::string_view run) {
    for (std::size_t i = 1; i + 1 < run.size(); ++i) {
        if (run[i] == '_' && std::isalnum(static_cast<unsigned char>(run[i - 1])) != 0 &&
            std::isalnum(static_cast<unsigned char>(run[i + 1])) != 0) {
            return std::any_of(run.begin(), run.end(), letter);
        }
    }
    return false;
}

// Three parts or more joined by points, each starting with a letter, one of
// them longer than a letter (not an abbreviation such as "U.S.A"), and no
// host name.
bool dotted(std::string_view run) {
    std::size_t parts = 0;
    bool word = false;
    for (std::size_t from = 0; from <= run.size();) {
        std::size_t to = run.find('.', from);
        if (to == std::string_view::npos) to = run.size();
        const std::string_view part = run.substr(from, to - from);
        if (part.empty() || !letter(part.front())) return false;
        word = word || part.size() > 1;
        ++parts;
        from = to + 1;
    }
    return parts >= 3 && word && !endsInDomain(run);
}

// One word of the text (between spaces): its runs of identifier
// characters that read as identifiers.
void identifiersOfWord(std::string_view word, std::vector<std::string>& found) {
    if (word.find("://") != std::string_view::npos || word.rfind("www.", 0) == 0 ||
        word.find_first_of("@/\\") != std::string_view::npos) {
        return;
    }
    for (std::size_t i = 0; i < word.size();) {
        if (!idCharacter(word[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < word.size() && idCharacter(word[end])) ++end;
        std::string_view run = word.substr(i, end - i);
        // A sentence's full stop, or an ellipsis, is no part of it.
        while (!run.empty() && run.front() == '.') run.remove_prefix(1);
        while (!run.empty() && run.back() == '.') run.remove_suffix(1);
        if (!run.empty() && (underscored(run) || dotted(run))) found.emplace_back(run);
        i = end;
    }
}

} // namespace

std::vector<std::string> identifiersShown(const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = at < text.size() ? spaceAt(text, at) : 1;
        if (space == 0) {
            ++at;
            continue;
        }
        if (at > start) identifiersOfWord(std::string_view(text).substr(start, at - start), found);
        at += space;
        start = at;
    }
    return found;
}

} // namespace shell
