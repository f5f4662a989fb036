#include "engine/core/TolerantJson.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include <json/reader.h>

namespace grelt {
namespace {

// The reader takes no value nested deeper than this, the whole text being 1.
constexpr int kDeepest = 1000;
// What a line shows of a value.
constexpr std::size_t kLongest = 40;

// A value's text for a line: control bytes as \xNN, cut short when long.
std::string shown(std::string_view raw) {
    const bool cut = raw.size() > kLongest;
    if (cut) raw = raw.substr(0, kLongest);
    std::string text;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return cut ? text + "..." : text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a scalar written without quotes ends.
bool endsWord(char c) {
    return isSpace(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"' || c == '/';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at `at`, or -1.
long escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The path of a member: "outer.name", or outer["odd name"] for a name that
// is not all letters, digits and underscores (shown as written).
std::string member(const std::string& outer, const std::string& name, std::string_view literal) {
    const bool plain = !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_") == std::string::npos;
    if (!plain) return outer + "[" + shown(literal) + "]";
    return outer.empty() ? name : outer + "." + name;
}

// A number as JSON writes one: -?digits(.digits)?([eE][+-]?digits)?
bool isJsonNumber(std::string_view word) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < word.size() && isDigit(word[at])) ++at;
        return at > from;
    };
    if (at < word.size() && word[at] == '-') ++at;
    if (!digits()) return false;
    if (at < word.size() && word[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '+' || word[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == word.size();
}

// One pass over the text: each value the reader would refuse is noted with
// the edit that makes it null (or leaves its member out); the structure is
// checked as the reader checks it. The depth of the recursion is the
// nesting of the text, which is bounded by kDeepest like the reader's own.
class Scanner {
public:
    Scanner(std::string_view text, TolerantJson& out) : m_text(text), m_out(out) {
        Json::CharReaderBuilder builder;
        m_reader.reset(builder.newCharReader());
    }

    // False, with the failure said, when the text is not JSON.
    bool scan() {
        // The reader skips a byte-order mark.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_at = 3;
        // What follows the first value the reader leaves unread, and so does this.
        return value(1);
    }

    // The text with every refused value replaced.
    std::string mended() const {
        std::string text;
        text.reserve(m_text.size());
        std::size_t from = 0;
        for (const Edit& edit : m_edits) {
            text.append(m_text.substr(from, edit.begin - from));
            text.append(edit.with);
            from = edit.end;
        }
        text.append(m_text.substr(from));
        return text;
    }

    // What the reader makes of a text; false when it refuses it.
    bool readerTakes(std::string_view text, Json::Value* value = nullptr, std::string* why = nullptr) {
        Json::Value read;
        std::string errors;
        try {
            if (m_reader->parse(text.data(), text.data() + text.size(), &read, &errors)) {
                if (value != nullptr) *value = std::move(read);
                return true;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            errors = error.what();
        }
        if (why != nullptr) *why = errors;
        return false;
    }

private:
    struct Edit {
        std::size_t begin;
        std::size_t end;
        const char* with;
    };

    bool fail(const std::string& why) {
        if (m_out.failure.empty()) m_out.failure = why + " at byte " + std::to_string(m_at);
        return false;
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    char here() const { return m_text[m_at]; }

    void skipSpaces() {
        while (!atEnd() && isSpace(here())) ++m_at;
    }

    // Spaces and comments; false for a comment that is not one.
    bool skipBlank() {
        for (;;) {
            skipSpaces();
            if (atEnd() || here() != '/') return true;
            if (m_at + 1 >= m_text.size()) return fail("a lone '/'");
            if (m_text[m_at + 1] == '*') {
                const std::size_t close = m_text.find("*/", m_at + 2);
                if (close == std::string_view::npos) return fail("a comment not closed");
                m_at = close + 2;
            } else if (m_text[m_at + 1] == '/') {
                while (!atEnd() && here() != '\n' && here() != '\r') ++m_at;
            } else {
                return fail("a lone '/'");
            }
        }
    }

    // The end of the string that starts here (past its closing quote), as
    // the reader finds it: a backslash always takes the next byte.
    bool stringEnd(std::size_t& end) {
        std::size_t at = m_at + 1;
        while (at < m_text.size()) {
            const char c = m_text[at++];
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                end = at;
                return true;
            }
        }
        return fail("a string not closed");
    }

    // Whether the reader decodes a string as written; its text when asked.
    // A lone low surrogate is refused here as the reader refuses a lone
    // high one: the reader would make a code point of it that no text has.
    bool stringTaken(std::string_view literal, std::string* decoded) {
        const std::string_view inner = literal.substr(1, literal.size() - 2);
        if (TolerantJson::escapesALoneLowSurrogate(inner)) return false;
        bool plain = true;
        for (std::size_t i = 0; i < inner.size() && plain; ++i) {
            if (inner[i] != '\\') continue;
            // A value's escapes of one letter need no decoding to be known
            // good; a name is compared as the reader decodes it.
            const char next = i + 1 < inner.size() ? inner[i + 1] : '\0';
            plain = decoded == nullptr && std::string_view("\"\\/bfnrt").find(next) != std::string_view::npos;
            ++i;
        }
        if (plain) {
            if (decoded != nullptr) decoded->assign(inner);
            return true;
        }
        std::string wrapped = "[";
        wrapped.append(literal).append("]");
        Json::Value read;
        if (!readerTakes(wrapped, &read)) return false;
        if (decoded != nullptr) *decoded = read[0].asString();
        return true;
    }

    // Whether the reader takes a scalar written without quotes.
    bool wordTaken(std::string_view word) {
        if (word == "true" || word == "false" || word == "null") return true;
        // Whole numbers of up to 18 digits fit any integer the reader makes.
        const std::size_t digitsFrom = !word.empty() && word[0] == '-' ? 1 : 0;
        if (word.size() > digitsFrom && word.size() - digitsFrom <= 18 &&
            word.find_first_not_of("0123456789", digitsFrom) == std::string_view::npos) {
            return true;
        }
        std::string wrapped = "[";
        wrapped.append(word).append("]");
        return readerTakes(wrapped);
    }

    // Past the value that starts here, whatever it holds: its brackets are
    // counted, its strings and comments skipped.
    bool skipValue() {
        if (atEnd()) return fail("a value missing");
        if (here() == '"') {
            std::size_t end = 0;
            if (!stringEnd(end)) return false;
            m_at = end;
            return true;
        }
        if (here() != '{' && here() != '[') {
            if (endsWord(here())) return fail("a value missing");
            while (!atEnd() && !endsWord(here())) ++m_at;
            return true;
        }
        std::size_t open = 0;
        do {
            if (!skipBlank()) return false;
            if (atEnd()) return fail("a value not closed");
            const char c = here();
            if (c == '"') {
                std::size_t end = 0;
                if (!stringEnd(end)) return false;
                m_at = end;
                continue;
            }
            if (c == '{' || c == '[') ++open;
            if (c == '}' || c == ']') --open;
            ++m_at;
        } while (open > 0);
        return true;
    }

    // Where the reader's token ends for a value written without quotes: a
    // number's digits, point and exponent, or the literal it begins with;
    // anything else is a word to its end.
    std::size_t rootTokenEnd(std::size_t begin) const {
        if (const std::size_t end = tokenEnd(begin); end > begin) return end;
        std::size_t at = begin;
        while (at < m_text.size() && !endsWord(m_text[at])) ++at;
        return at;
    }

    // The end of the reader's number or literal token that starts here; the
    // start itself when none does.
    std::size_t tokenEnd(std::size_t begin) const {
        const std::string_view rest = m_text.substr(begin);
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (rest.substr(0, literal.size()) == literal) return begin + literal.size();
        }
        std::size_t at = begin;
        const auto digits = [&] {
            while (at < m_text.size() && isDigit(m_text[at])) ++at;
        };
        const char first = m_text[begin];
        if (!isDigit(first) && first != '-' && first != '+') return begin;
        ++at;
        digits();
        if (at < m_text.size() && m_text[at] == '.') {
            ++at;
            digits();
        }
        if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
            ++at;
            if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-')) ++at;
            digits();
        }
        return at;
    }

    void refuse(std::size_t begin, std::size_t end, std::string why) {
        m_edits.push_back({begin, end, "null"});
        m_out.refused.push_back({m_path, shown(m_text.substr(begin, end - begin)), std::move(why), false});
    }

    bool value(int depth) {
        if (!skipBlank()) return false;
        if (atEnd()) return fail("a value missing");
        const std::size_t begin = m_at;
        const char c = here();
        if (c == '{' || c == '[') {
            if (depth < kDeepest) return c == '{' ? object(depth) : array(depth);
            // At the reader's depth only an empty one is taken; the reader
            // skips comments before an object's end but not an array's.
            ++m_at;
            if (c == '{') {
                if (!skipBlank()) return false;
            } else {
                skipSpaces();
            }
            if (!atEnd() && here() == (c == '{' ? '}' : ']')) {
                ++m_at;
                return true;
            }
            m_at = begin;
            if (!skipValue()) return false;
            refuse(begin, m_at, "nested more than " + std::to_string(kDeepest) + " deep");
            return true;
        }
        if (c == '"') {
            std::size_t end = 0;
            if (!stringEnd(end)) return false;
            m_at = end;
            if (!stringTaken(m_text.substr(begin, end - begin), nullptr)) {
                refuse(begin, end, "an escape that cannot be read");
            }
            return true;
        }
        if (endsWord(c)) return fail("a value missing");
        if (depth == 1) {
            // The whole text a word: the reader reads its first token and
            // leaves what follows unread.
            m_at = rootTokenEnd(begin);
        } else {
            while (!atEnd() && !endsWord(here())) ++m_at;
        }
        const std::string_view word = m_text.substr(begin, m_at - begin);
        if (!wordTaken(word)) {
            refuse(begin, m_at, isJsonNumber(word) ? "a number out of range" : "no JSON value");
        }
        return true;
    }

    bool object(int depth) {
        ++m_at;
        // Each name read with where its values lie, for the names written
        // more than once.
        using Places = std::vector<std::pair<std::size_t, std::size_t>>;
        std::unordered_map<std::string, std::pair<std::string_view, Places>> named;
        std::vector<std::string> order;
        const std::size_t pathLength = m_path.size();
        for (;;) {
            if (!skipBlank()) return false;
            if (atEnd()) return fail("an object not closed");
            if (here() == '}') {
                ++m_at;
                break;
            }
            if (here() != '"') return fail("a member's name missing");
            const std::size_t nameBegin = m_at;
            std::size_t nameEnd = 0;
            if (!stringEnd(nameEnd)) return false;
            const std::string_view literal = m_text.substr(nameBegin, nameEnd - nameBegin);
            std::string name;
            const bool nameTaken = stringTaken(literal, &name);
            m_at = nameEnd;
            // The reader takes no comment between a name and its colon.
            skipSpaces();
            if (atEnd() || here() != ':') return fail("':' missing after a member's name");
            ++m_at;
            if (!nameTaken) {
                // The member goes, with the comma after it: one before it
                // is then a trailing comma, which the reader takes.
                if (!skipBlank() || !skipValue() || !skipBlank()) return false;
                if (atEnd()) return fail("an object not closed");
                if (here() != ',' && here() != '}') return fail("',' or '}' missing in an object");
                if (here() == ',') ++m_at;
                m_edits.push_back({nameBegin, m_at, ""});
                m_out.refused.push_back({m_path, shown(literal), "an escape that cannot be read", true});
                continue;
            }
            m_path = member(m_path, name, literal);
            if (!skipBlank()) return false;
            const std::size_t valueBegin = m_at;
            if (!value(depth + 1)) return false;
            auto& [firstLiteral, places] = named[name];
            if (places.empty()) {
                order.push_back(name);
                firstLiteral = literal;
            }
            places.emplace_back(valueBegin, m_at);
            m_path.resize(pathLength);
            if (commentAfterMember()) {
                // The reader takes whatever token follows a comment there
                // as the comma, unless it ends the object.
                if (!skipBlank()) return false;
                if (atEnd()) return fail("an object not closed");
                if (here() == '}') {
                    ++m_at;
                    break;
                }
                if (!skipToken()) return false;
                continue;
            }
            bool closed = false;
            if (!afterElement('}', closed)) return false;
            if (closed) break;
        }
        for (const std::string& name : order) {
            const auto& [literal, places] = named[name];
            if (places.size() < 2) continue;
            TolerantJson::Duplicate duplicate;
            duplicate.path = member(m_path, name, literal);
            for (const auto& [begin, end] : places) duplicate.values.push_back(shown(m_text.substr(begin, end - begin)));
            m_out.duplicates.push_back(std::move(duplicate));
        }
        return true;
    }

    bool array(int depth) {
        ++m_at;
        const std::size_t pathLength = m_path.size();
        for (std::size_t index = 0;; ++index) {
            // Before an element the reader skips spaces, not comments.
            skipSpaces();
            if (!atEnd() && here() == ']') {
                ++m_at;
                return true;
            }
            m_path += '[' + std::to_string(index) + ']';
            if (!value(depth + 1)) return false;
            m_path.resize(pathLength);
            bool closed = false;
            if (!afterElement(']', closed)) return false;
            if (closed) return true;
        }
    }

    // Whether a comment comes next, past spaces.
    bool commentAfterMember() {
        skipSpaces();
        return m_at + 1 < m_text.size() && here() == '/' && (m_text[m_at + 1] == '*' || m_text[m_at + 1] == '/');
    }

    // Past one token of the reader's, whatever it is; a byte that begins
    // none is one token too, an error the reader goes on after.
    bool skipToken() {
        const char c = here();
        if (c == '"') {
            std::size_t end = 0;
            if (!stringEnd(end)) return false;
            m_at = end;
        } else if (isDigit(c) || c == '-' || c == '+' || c == 't' || c == 'f' || c == 'n') {
            const std::size_t end = tokenEnd(m_at);
            m_at = end > m_at ? end : m_at + 1;
        } else {
            ++m_at;
        }
        return true;
    }

    // Past the comma after an element, or past the container's end.
    bool afterElement(char closer, bool& closed) {
        if (!skipBlank()) return false;
        const std::string container = closer == '}' ? "an object" : "a list";
        if (atEnd()) return fail(container + " not closed");
        closed = here() == closer;
        if (!closed && here() != ',') return fail(std::string("',' or '") + closer + "' missing in " + container);
        ++m_at;
        return true;
    }

    std::string_view m_text;
    TolerantJson& m_out;
    std::unique_ptr<Json::CharReader> m_reader;
    std::size_t m_at = 0;
    std::string m_path;
    std::vector<Edit> m_edits;
};

} // namespace

bool TolerantJson::escapesALoneLowSurrogate(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\\') {
            ++at;
            continue;
        }
        const long unit = escapedUnit(text, at);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return true;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A pair takes the low half with it; a high half alone the
            // reader refuses itself.
            const long low = escapedUnit(text, at + 6);
            at += low >= 0xDC00 && low <= 0xDFFF ? 12 : 6;
            continue;
        }
        // Any other escape: the backslash and the byte it takes.
        at += unit >= 0 ? 6 : 2;
    }
    return false;
}

TolerantJson TolerantJson::read(std::string_view text) {
    TolerantJson read;
    Scanner scanner(text, read);
    if (!scanner.scan()) {
        read.refused.clear();
        read.duplicates.clear();
        return read;
    }
    std::string why;
    if (!scanner.readerTakes(scanner.mended(), &read.value, &why)) {
        // Mended as the reader reads: not reached unless the two disagree
        // on the structure, and then the text is taken as no JSON.
        read.value = Json::Value();
        read.failure = why.empty() ? "the reader refuses it" : why;
        read.refused.clear();
        read.duplicates.clear();
    }
    return read;
}

} // namespace grelt
