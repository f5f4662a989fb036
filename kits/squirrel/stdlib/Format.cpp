/*
 * Expands a printf-style format string in one pass: ordinary characters are copied to the output,
 * and each conversion is parsed, checked and paired with the next argument. Numbers go through
 * snprintf under a spec rebuilt from the parsed parts, while plain decimals and strings are
 * written directly. The first error ends the pass, and text appended before it stays in the
 * output.
 */
#include "Format.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace sqstd {

namespace {

// Two digits cap a width or precision at 99, so a short format cannot ask for huge padding.
constexpr int kMaxFieldDigits = 2;

// One snprintf into a local buffer covers nearly every field; only longer output is
// sized first and then written in place.
template <typename T>
void appendPrintf(std::string& out, const std::string& spec, T value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof(buf), spec.c_str(), value);
    // Zero is a valid result, as when "%.0d" prints the value 0 as nothing; a negative count is an
    // output error.
    if (n <= 0) return;
    // snprintf returns the length without its terminator, so 127 characters still fit and 128 take
    // the longer way.
    if (static_cast<std::size_t>(n) < sizeof(buf)) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::size_t at = out.size();
    // The extra byte is room for the terminator that snprintf writes; the last resize drops it
    // again.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, spec.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
}

}  // namespace

bool formatString(std::string_view format, FormatArguments& args, std::string& out, std::string& error) {
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < format.size() && std::strchr("-+ #0", format[i])) flags += format[i++];
        // -1 means not given, which differs from zero: "%.f" asks for precision 0, while "%f"
        // keeps printf's default.
        int width = -1, precision = -1, digits = 0;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
            if (++digits > kMaxFieldDigits) {
                error = "width format too long";
                return false;
            }
            width = (width < 0 ? 0 : width * 10) + (format[i++] - '0');
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            digits = 0;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) {
                if (++digits > kMaxFieldDigits) {
                    error = "precision format too long";
                    return false;
                }
                precision = precision * 10 + (format[i++] - '0');
            }
        }
        if (i >= format.size()) {
            error = "invalid format";
            return false;
        }
        char conv = format[i++];
        // Length modifiers such as l are refused because the code adds its own for 64-bit values.
        // So is n, which would make snprintf write through its argument.
        if (!std::strchr("diuxXoceEfgGs", conv)) {
            error = "invalid format";
            return false;
        }
        if (next >= args.count()) {
            // the reference interpreter's wording, which scripts match on
            error = "not enough paramters for the given format string";
            return false;
        }
        std::string spec = "%" + flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) spec += "." + std::to_string(precision);
        switch (conv) {
            case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': {
                std::int64_t v = 0;
                if (!args.integer(next, v)) {
                    error = "integer expected for the specified format";
                    return false;
                }
                // Just the low byte counts, so 321 prints as 65, an A. A zero byte survives
                // because appendPrintf appends by length.
                if (conv == 'c') {
                    appendPrintf(out, spec + 'c', static_cast<int>(static_cast<unsigned char>(v)));
                } else {
                    const char* len = conv == 'd' || conv == 'i' ? PRId64
                                      : conv == 'u'              ? PRIu64
                                      : conv == 'x'              ? PRIx64
                                      : conv == 'X'              ? PRIX64
                                                                 : PRIo64;
                    if ((conv == 'd' || conv == 'i') && flags.empty() && width < 0 && precision < 0) {
                        // The longest value, -9223372036854775808, takes 20 characters, so
                        // to_chars cannot run out of room here.
                        char buf[24];
                        auto r = std::to_chars(buf, buf + sizeof(buf), v);
                        out.append(buf, static_cast<std::size_t>(r.ptr - buf));
                    } else if (conv == 'd' || conv == 'i') {
                        appendPrintf(out, spec + len, v);
                    } else {
                        // The unsigned conversions show the two's complement bits: -1 under "%x"
                        // gives sixteen f digits.
                        appendPrintf(out, spec + len, static_cast<std::uint64_t>(v));
                    }
                }
                break;
            }
            case 'e': case 'E': case 'f': case 'g': case 'G': {
                double v = 0;
                if (!args.number(next, v)) {
                    error = "float expected for the specified format";
                    return false;
                }
                appendPrintf(out, spec + conv, v);
                break;
            }
            case 's': {
                std::string s;
                if (!args.string(next, s)) {
                    error = "string expected for the specified format";
                    return false;
                }
                // Padded by hand rather than through printf so that strings with
                // embedded zero bytes keep their full length.
                if (precision >= 0 && static_cast<std::size_t>(precision) < s.size()) s.resize(precision);
                // Under "%5.2s", "abc" is first cut to "ab" and then gets three spaces. The 0 flag
                // has no effect on strings.
                std::size_t pad = width > 0 && static_cast<std::size_t>(width) > s.size() ? width - s.size() : 0;
                bool left = flags.find('-') != std::string::npos;
                if (!left) out.append(pad, ' ');
                out += s;
                if (left) out.append(pad, ' ');
                break;
            }
        }
        // "%%" and ordinary characters continue the loop earlier, so they use up no argument.
        // Arguments left over at the end are ignored.
        ++next;
    }
    return true;
}

}  // namespace sqstd
