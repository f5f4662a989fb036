#include "tb/TBValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tb {

TBValueArray::TBValueArray(const TBValueArray& o) { *this = o; }

TBValueArray& TBValueArray::operator=(const TBValueArray& o) {
    if (this == &o) return *this;
    list_.clear();
    for (const auto& v : o.list_) list_.push_back(std::make_unique<TBValue>(*v));
    return *this;
}

TBValue* TBValueArray::AddValue() {
    list_.push_back(std::make_unique<TBValue>());
    return list_.back().get();
}

TBValue* TBValueArray::GetValue(int index) const {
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
    if (object && object == object_.get()) return;
    SetNull();
    type_ = TYPE_OBJECT;
    object_.reset(object);
}

void TBValue::SetArray(TBValueArray* arr) {
    SetNull();
    type_ = TYPE_ARRAY;
    array_.reset(arr ? arr : new TBValueArray());
}

TBValueArray* TBValue::SetArray() {
    SetArray(new TBValueArray());
    return array_.get();
}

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
    if (!digits) return false;
    if (i < len && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < len && (s[j] == '-' || s[j] == '+')) ++j;
        bool exp_digits = false;
        while (j < len && std::isdigit(static_cast<unsigned char>(s[j]))) { ++j; exp_digits = true; }
        if (!exp_digits) return false;
        fl = true;
        i = j;
    }
    if (i != len) return false;
    if (is_float) *is_float = fl;
    return true;
}

void TBValue::SetFromStringAuto(const char* str, SET set) {
    if (!str) { SetNull(); return; }
    size_t len = std::strlen(str);
    bool fl = false;
    if (tb_is_number(str, len, &fl)) {
        if (!fl) {
            long long v = std::strtoll(str, nullptr, 10);
            if (v >= INT32_MIN && v <= INT32_MAX) { SetInt(static_cast<int>(v)); return; }
        }
        double d = std::strtod(str, nullptr);
        if (std::isfinite(static_cast<float>(d))) { SetFloat(static_cast<float>(d)); return; }
    }
    SetString(str, set);
}

int TBValue::GetInt() const {
    switch (type_) {
        case TYPE_INT: return int_;
        case TYPE_FLOAT: {
            if (!(float_ > -2147483648.0f && float_ < 2147483648.0f)) return float_ > 0 ? INT32_MAX : (float_ < 0 ? INT32_MIN : 0);
            return static_cast<int>(float_);
        }
        case TYPE_STRING: {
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
        case TYPE_STRING: return static_cast<float>(std::strtod(string_.c_str(), nullptr));
        default: return 0;
    }
}

const char* TBValue::GetString() const {
    switch (type_) {
        case TYPE_STRING: return string_.c_str();
        case TYPE_INT: formatted_ = std::to_string(int_); return formatted_.c_str();
        case TYPE_FLOAT: {
            char buf[32];
            std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(float_));
            formatted_ = buf;
            return formatted_.c_str();
        }
        default: return "";
    }
}

}  // namespace tb
