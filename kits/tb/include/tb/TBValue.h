#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tb/TBTypedObject.h"

namespace tb {

class TBValue;

// An owned list of values.
class TBValueArray {
public:
    TBValueArray() = default;
    TBValueArray(const TBValueArray& o);
    TBValueArray& operator=(const TBValueArray& o);
    TBValue* AddValue();
    TBValue* GetValue(int index) const;
    int GetLength() const { return static_cast<int>(list_.size()); }

private:
    std::vector<std::unique_ptr<TBValue>> list_;
};

// A typed value: what the node reader produces and what widgets carry as
// their data. An object value is owned and deleted with the value.
class TBValue {
public:
    enum TYPE { TYPE_NULL, TYPE_STRING, TYPE_FLOAT, TYPE_INT, TYPE_OBJECT, TYPE_ARRAY };
    enum SET { SET_NEW_COPY, SET_AS_STATIC };

    TBValue() = default;
    TBValue(TYPE type);
    TBValue(int value) { SetInt(value); }
    TBValue(float value) { SetFloat(value); }
    TBValue(const char* value) { SetString(value); }
    TBValue(TBTypedObject* object) { SetObject(object); }
    TBValue(const TBValue& o) { Copy(o); }
    TBValue& operator=(const TBValue& o) { if (this != &o) Copy(o); return *this; }
    ~TBValue() = default;

    void Copy(const TBValue& source);
    void SetNull();
    void SetInt(int value);
    void SetFloat(float value);
    void SetString(const char* value, SET set = SET_NEW_COPY);
    void SetString(const std::string& value) { SetString(value.c_str()); }
    // Takes ownership of the object (deleted when the value changes or dies).
    void SetObject(TBTypedObject* object);
    void SetArray(TBValueArray* arr);
    TBValueArray* SetArray();

    // Types a text as the node reader does: a whole number is an integer,
    // or a float when it has a '.' (an integer beyond the int range becomes
    // a float); a text that starts like a number and has an inner space is
    // an array split on spaces and commas, each item typed the same way
    // ("1 2", "1, 2", "1px 2px"); anything else is the text itself, trailing
    // blanks included. Blanks after a number are not part of it.
    void SetFromStringAuto(const char* str, SET set = SET_NEW_COPY);

    int GetInt() const;
    float GetFloat() const;
    // Numbers come back formatted; null and objects give "".
    const char* GetString() const;
    TBTypedObject* GetObject() const { return type_ == TYPE_OBJECT ? object_.get() : nullptr; }
    TBValueArray* GetArray() const { return type_ == TYPE_ARRAY ? array_.get() : nullptr; }
    int GetArrayLength() const { return array_ ? array_->GetLength() : 0; }

    TYPE GetType() const { return type_; }
    bool IsString() const { return type_ == TYPE_STRING; }
    bool IsFloat() const { return type_ == TYPE_FLOAT; }
    bool IsInt() const { return type_ == TYPE_INT; }
    bool IsObject() const { return type_ == TYPE_OBJECT; }
    bool IsArray() const { return type_ == TYPE_ARRAY; }
    bool IsNull() const { return type_ == TYPE_NULL; }

private:
    TYPE type_ = TYPE_NULL;
    int int_ = 0;
    float float_ = 0;
    std::string string_;
    mutable std::string formatted_;
    std::unique_ptr<TBTypedObject> object_;
    std::unique_ptr<TBValueArray> array_;
};

// True when the whole text is a decimal number: an optional sign, digits, at
// most one '.' and an optional exponent ("12", "-3", "1.5", ".5", "1.0E-8",
// "2e3"); sets *is_float when it has the '.' or the exponent.
bool tb_is_number(const char* str, size_t len, bool* is_float);
// True when the text begins like a number: an optional sign, an optional '.',
// then a digit.
bool tb_is_start_of_number(const char* str, size_t len);

// Truncates toward zero into the int range: values beyond it give INT_MIN or
// INT_MAX and NaN gives 0. Every number from a data file that ends up in an
// int goes through here, so no file can make a conversion overflow.
int tb_clamp_to_int(double value);

}  // namespace tb
