/*
 * Formats printf-style text into strings of whatever length is needed, and inserts text into
 * TBStr.
 */
#include "tb/TBStr.h"

#include <cstdio>
#include <vector>

namespace tb {

std::string tb_vformat(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // Measuring consumes an argument list, so it works on a copy and leaves args for the real
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One extra byte holds the terminator, which the returned string leaves out.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

bool TBStr::SetFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is complete before s_ is replaced, so an argument may point into this same
    // string.
    s_ = tb_vformat(format, args);
    va_end(args);
    return true;
}

TBStr TBStr::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    TBStr out(tb_vformat(format, args));
    va_end(args);
    return out;
}

bool TBStr::Insert(size_t ofs, const char* s, size_t len) {
    if (!s) return true;
    // An offset past the end appends instead of throwing.
    if (ofs > s_.size()) ofs = s_.size();
    s_.insert(ofs, s, len);
    return true;
}

}  // namespace tb
