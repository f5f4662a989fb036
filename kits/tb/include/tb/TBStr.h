/*
 * Wraps a std::string for code that passes C strings around: a null pointer given to a
 * constructor, Set or Equals counts as empty text, and Append ignores it.
 */
#pragma once
#include <cstdarg>
#include <cstring>
#include <string>

namespace tb {

// Owned text. Never hands out a null C string.
class TBStr {
public:
    TBStr() = default;
    TBStr(const char* s) : s_(s ? s : "") {}
    // Copies exactly len bytes, NUL bytes included, so s must have that many readable.
    TBStr(const char* s, size_t len) : s_(s ? std::string(s, len) : std::string()) {}
    TBStr(std::string s) : s_(std::move(s)) {}

    bool Set(const char* s) { s_ = s ? s : ""; return true; }
    bool SetFormatted(const char* format, ...);
    static TBStr Format(const char* format, ...);
    void Clear() { s_.clear(); }
    bool Append(const char* s) { if (s) s_ += s; return true; }
    bool Insert(size_t ofs, const char* s, size_t len);
    // erase throws when ofs is past the end, hence the test; a len that is too long is cut, so
    // Remove(4, 10) on "abcdef" leaves "abcd".
    void Remove(size_t ofs, size_t len) { if (ofs < s_.size()) s_.erase(ofs, len); }

    bool IsEmpty() const { return s_.empty(); }
    size_t Length() const { return s_.size(); }
    bool Equals(const char* s) const { return s_ == (s ? s : ""); }
    int Compare(const TBStr& o) const { return s_.compare(o.s_); }
    const char* CStr() const { return s_.c_str(); }
    // The pointer is valid only until the text is changed or destroyed.
    operator const char*() const { return s_.c_str(); }
    const std::string& Std() const { return s_; }
    bool operator==(const TBStr& o) const { return s_ == o.s_; }

private:
    std::string s_;
};

std::string tb_vformat(const char* format, va_list args);

}  // namespace tb
