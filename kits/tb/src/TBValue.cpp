/*
 * Holds one value that may be null, text, a number, an object or an array, and converts between
 * text and numbers on request. The setters go through SetNull first, so just the member named by
 * type_ carries content. SetFromStringAuto chooses a type from the look of a text, with
 * tb_is_number checking the form and set_number the range. The getters do not fail: where no
 * conversion exists they return 0 or an empty string.
 */
#include "tb/TBValue.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tb {

TBValueArray::TBValueArray(const TBValueArray& o) { *this = o; }

TBValueArray& TBValueArray::operator=(const TBValueArray& o) {
    // Clearing the list would destroy the source when an array is assigned to itself.
    if (this == &o) return *this;
    list_.clear();
    // Copies the values themselves, so the two arrays share no elements.
    for (const auto& v : o.list_) list_.push_back(std::make_unique<TBValue>(*v));
    return *this;
}

TBValue* TBValueArray::AddValue() {
    // Elements are allocated one by one, so the returned pointer stays valid while the array
    // grows.
    list_.push_back(std::make_unique<TBValue>());
    return list_.back().get();
}

TBValue* TBValueArray::GetValue(int index) const {
    // An index out of range gives null, which callers must check.
    return index >= 0 && index < GetLength() ? list_[static_cast<size_t>(index)].get() : nullptr;
}

TBValue::TBValue(TYPE type) {
    switch (type) {
        case TYPE_STRING: SetString(""); break;
        case TYPE_FLOAT: SetFloat(0); break;
        case TYPE_INT: SetInt(0); break;
        case TYPE_ARRAY: SetArray(); break;
        default: break;
    }
}

// The setters receive or make their copy before the old content is released, so the source may be
// this value itself or an item of its own array.
void TBValue::Copy(const TBValue& s) {
    switch (s.type_) {
        case TYPE_NULL: SetNull(); break;
        case TYPE_STRING: SetString(s.string_.c_str()); break;
        case TYPE_FLOAT: SetFloat(s.float_); break;
        case TYPE_INT: SetInt(s.int_); break;
        // Objects are owned by exactly one value; a copy holds null.
        case TYPE_OBJECT: SetNull(); break;
        case TYPE_ARRAY: SetArray(new TBValueArray(*s.array_)); break;
    }
}

void TBValue::SetNull() {
    object_.reset();
    array_.reset();
    string_.clear();
    int_ = 0;
    float_ = 0;
    type_ = TYPE_NULL;
}

void TBValue::SetInt(int value) { SetNull(); type_ = TYPE_INT; int_ = value; }
void TBValue::SetFloat(float value) { SetNull(); type_ = TYPE_FLOAT; float_ = value; }

void TBValue::SetString(const char* value, SET) {
    std::string copy = value ? value : "";  // value may point into our own string
    SetNull();
    type_ = TYPE_STRING;
    string_ = std::move(copy);
}

void TBValue::SetObject(TBTypedObject* object) {
    // Setting the object already held must do nothing, because SetNull would destroy it before it
    // was stored again.
    if (object && object == object_.get()) return;
    SetNull();
    type_ = TYPE_OBJECT;
    object_.reset(object);
}

void TBValue::SetArray(TBValueArray* arr) {
    SetNull();
    type_ = TYPE_ARRAY;
    // Takes over the given array; null stands for a new empty one.
    array_.reset(arr ? arr : new TBValueArray());
}

TBValueArray* TBValue::SetArray() {
    SetArray(new TBValueArray());
    return array_.get();
}

// Accepts the whole text or nothing: "-5", ".5", "5." and "1e3" pass, while "", "-", "." and "5px"
// do not. Blanks are not skipped, so callers trim first. The is_float result is written just on
// success.
bool tb_is_number(const char* s, size_t len, bool* is_float) {
    size_t i = 0;
    bool fl = false, digits = false;
    if (i < len && (s[i] == '-' || s[i] == '+')) ++i;
    while (i < len && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    if (i < len && s[i] == '.') {
        fl = true;
        ++i;
        while (i < len && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; digits = true; }
    }
    // An exponent, in either case, makes a float even without a '.'.
    if (digits && i < len && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is read ahead with j, and i moves on only if a digit follows. In "1e" i
        // stays at the 'e', so the final length test rejects the text.
        size_t j = i + 1;
        if (j < len && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < len && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < len && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            fl = true;
            i = j;
        }
    }
    if (!digits || i != len) return false;
    if (is_float) *is_float = fl;
    return true;
}

// Looks at no more than a sign, a dot and one digit, so "1px" and "-.5x" both count.
bool tb_is_start_of_number(const char* s, size_t len) {
    size_t i = 0;
    if (i < len && (s[i] == '-' || s[i] == '+')) ++i;
    if (i < len && s[i] == '.') ++i;
    return i < len && std::isdigit(static_cast<unsigned char>(s[i]));
}

namespace {

// A number read from text: an integer unless it has a '.' or an exponent, and
// a float when an integer does not fit. False for a float beyond the float range.
bool set_number(TBValue& v, const std::string& text, bool is_float) {
    if (!is_float) {
        // strtoll reports overflow through errno but does not reset it on success, so an old error
        // has to be cleared first.
        errno = 0;
        long long i = std::strtoll(text.c_str(), nullptr, 10);
        // An integer outside 32 bits falls through to the float path: "3000000000" becomes the
        // float 3e9.
        if (errno == 0 && i >= INT32_MIN && i <= INT32_MAX) {
            v.SetInt(static_cast<int>(i));
            return true;
        }
    }
    double d = std::strtod(text.c_str(), nullptr);
    // "1e39" is finite as a double but too large for a float; on false the caller keeps the text
    // as a string.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    v.SetFloat(static_cast<float>(d));
    return true;
}

}  // namespace

// The limits are tested before the cast because converting a double outside the int range is
// undefined. The cast cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
int tb_clamp_to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

void TBValue::SetFromStringAuto(const char* str, SET set) {
    if (!str) { SetNull(); return; }
    size_t len = std::strlen(str);
    // Trailing blanks belong to a text but not to a number.
    size_t trimmed = len;
    while (trimmed && (str[trimmed - 1] == ' ' || str[trimmed - 1] == '\t')) --trimmed;
    bool fl = false;
    if (tb_is_number(str, trimmed, &fl) && set_number(*this, std::string(str, trimmed), fl)) return;
    // A list must start like a number and contain a blank, so "1,2" stays a string while "1, 2"
    // becomes an array.
    if (tb_is_start_of_number(str, trimmed) && std::memchr(str, ' ', trimmed)) {
        // "1 2 3", "1, 2, 3", "1px 2px": a list, each item typed on its own.
        auto* arr = new TBValueArray();
        size_t i = 0;
        while (i < trimmed) {
            while (i < trimmed && (str[i] == ' ' || str[i] == ',')) ++i;
            size_t start = i;
            while (i < trimmed && str[i] != ' ' && str[i] != ',') ++i;
            // Reached with no item when separators end the text, as in "1, 2,"; stopping here
            // avoids adding an empty item.
            if (i == start) break;
            std::string item(str + start, i - start);
            TBValue* v = arr->AddValue();
            bool item_fl = false;
            // Items that are not numbers stay strings, so "1px 2" gives the text "1px" and the
            // integer 2.
            if (!(tb_is_number(item.c_str(), item.size(), &item_fl) && set_number(*v, item, item_fl))) v->SetString(item);
        }
        SetArray(arr);
        return;
    }
    // Uses the untrimmed text, so a string keeps its trailing blanks.
    SetString(str, set);
}

int TBValue::GetInt() const {
    switch (type_) {
        case TYPE_INT: return int_;
        case TYPE_FLOAT: return tb_clamp_to_int(float_);
        case TYPE_STRING: {
            // Reads the leading integer and ignores the rest: "12px" gives 12, "1.9" gives 1 and
            // "abc" gives 0. Larger numbers are clamped to the 32-bit limits.
            long long v = std::strtoll(string_.c_str(), nullptr, 10);
            return static_cast<int>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
        }
        default: return 0;
    }
}

float TBValue::GetFloat() const {
    switch (type_) {
        case TYPE_INT: return static_cast<float>(int_);
        case TYPE_FLOAT: return float_;
        case TYPE_STRING: {
            // "nan", "inf" or a number beyond the float range is no number a
            // widget can use (and NaN would slip through every clamp).
            double d = std::strtod(string_.c_str(), nullptr);
            return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max() ? static_cast<float>(d) : 0.0f;
        }
        default: return 0;
    }
}

// Numbers are written into formatted_, a buffer of this value, so the pointer holds until the next
// such conversion. Null, objects and arrays give an empty text.
const char* TBValue::GetString() const {
    switch (type_) {
        case TYPE_STRING: return string_.c_str();
        case TYPE_INT: formatted_ = std::to_string(int_); return formatted_.c_str();
        case TYPE_FLOAT: {
            char buf[32];
            // This format keeps six significant digits: 0.5 gives "0.5", but 1234567 gives
            // "1.23457e+06".
            std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(float_));
            formatted_ = buf;
            return formatted_.c_str();
        }
        default: return "";
    }
}

}  // namespace tb
