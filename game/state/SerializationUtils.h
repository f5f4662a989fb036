#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/ISerializable.h"
#include "game/database/SavedRepairs.h"

// The JSON forms every saved record shares. An Id is the decimal text of its
// 32-bit hash; a set is an array whose order means nothing, written sorted
// (by hash for Ids) so that the same state always writes the same document;
// a list is an array in list order. The readers empty the collection first,
// so a missing key leaves it empty.
//
// One edited or damaged value costs only itself, never the player's save: a
// plain field whose value is of the wrong JSON type keeps the value it had
// (as if the key were missing), a collection that is no array reads as
// empty, and an element that cannot be read is left out, each with one line
// naming the field (reportSavedValue). Reading a plain field from a value
// that is no object still throws (see ISerializable): that is a record of
// the wrong type, which its reader answers for as a whole.
namespace zorva::utils {

// Text that holds no decimal number gives the Id of raw value 0 (not the
// empty Id); a number is read through its text form.
grelt::Id readId(const Json::Value& value);
// The Id a saved value names exactly: the decimal text of a 32-bit hash, as
// the game writes it, or a whole number in that range; none for anything
// else ("x", "-1", 2^63, a fraction), which readId would turn into some
// other Id unseen.
std::optional<grelt::Id> exactId(const Json::Value& value);

void readIdSet(const Json::Value& object, const char* key, std::unordered_set<grelt::Id>& out);
void readIntSet(const Json::Value& object, const char* key, std::unordered_set<std::int32_t>& out);
void readIntList(const Json::Value& object, const char* key, std::vector<std::int32_t>& out);

void writeIdSet(Json::Value& object, const char* key, const std::unordered_set<grelt::Id>& ids);
void writeIntSet(Json::Value& object, const char* key, const std::unordered_set<std::int32_t>& values);
void writeInt64Set(Json::Value& object, const char* key, const std::unordered_set<std::int64_t>& values);
void writeIntList(Json::Value& object, const char* key, const std::vector<std::int32_t>& values);
void writeId(Json::Value& object, const char* key, grelt::Id id);

// The list (or the record) under the key of a record, for a reader that
// goes through it element by element: none when the key is missing, and
// none with one line ("<field> 5 is not a list; it is read as empty") when
// the value is of another kind.
const Json::Value* savedList(const Json::Value& object, const char* key, const std::string& field);
const Json::Value* savedRecord(const Json::Value& object, const char* key, const std::string& field);

// One line for the elements of a list a reader left out, when there are any:
// "<field>: <count> entries <why> are left out".
void reportLeftOut(const std::string& field, std::size_t count, const std::string& why);

// The list under the key (savedList), element by element: `take` answers
// whether it took one; those it did not are told in one line (reportLeftOut).
template <class Take>
void readSavedList(const Json::Value& object, const char* key, const std::string& field, const std::string& why,
                   Take&& take) {
    const Json::Value* list = savedList(object, key, field);
    if (list == nullptr) return;
    std::size_t leftOut = 0;
    for (const Json::Value& element : *list) {
        if (!take(element)) ++leftOut;
    }
    reportLeftOut(field, leftOut, why);
}

// Whether a record read from a saved element whole: a reader throws for a
// value of the wrong kind (see ISerializable), and the element then costs
// only itself.
template <class Read>
bool readWhole(Read&& read) {
    try {
        read();
        return true;
    } catch (const std::bad_alloc&) {
        // No memory says nothing of the save: the reading as a whole fails.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// Plain fields, read only when their key is present. A number outside the
// field's type is held to the type's ends, and a float is never infinite,
// each with one line.
void readField(const Json::Value& object, const char* key, bool& out);
void readField(const Json::Value& object, const char* key, std::int32_t& out);
void readField(const Json::Value& object, const char* key, std::int64_t& out);
void readField(const Json::Value& object, const char* key, float& out);
// An Id field takes only an exact Id (exactId); any other value keeps the
// field's, with one line.
void readField(const Json::Value& object, const char* key, grelt::Id& out);

// A saved value in a line: its compact JSON text, cut short when long.
std::string savedValueText(const Json::Value& value);

// The saved number `value` of `field` as the game keeps it: brought into
// [low, high] with one line when it lies outside ("m_soundVolume 250 is
// above 100; 100 is kept", infinities included), a fraction cut to its
// whole part with one line too; a value that is no number at all keeps
// `current`, also with one line.
std::int64_t readSavedInteger(const Json::Value& value, const std::string& field, std::int64_t low, std::int64_t high,
                              std::int64_t current);
double readSavedReal(const Json::Value& value, const std::string& field, double low, double high, double current);
// The saved flag `value` of `field`: its own when true or false, else
// `current` with one line.
bool readSavedBool(const Json::Value& value, const std::string& field, bool current);

// readField with the field's own range: the key's number when present,
// held to [low, high] as readSavedInteger / readSavedReal tell; `field`
// names it in the line (the key when none is given).
template <class T>
void readInRange(const Json::Value& object, const char* key, T& out, T low, T high, const char* field = nullptr) {
    if (!object.isMember(key)) return;
    const std::string name = field != nullptr ? field : key;
    if constexpr (std::is_floating_point_v<T>) {
        out = static_cast<T>(readSavedReal(object[key], name, low, high, out));
    } else {
        out = static_cast<T>(readSavedInteger(object[key], name, low, high, out));
    }
}

// A saved number may be anything an edited or broken save holds, and some of
// them reach arithmetic (levels raised by one, counters added to): such sums
// stop at the type's ends instead of overflowing.
template <class T>
T addSaturated(T a, T b) {
    T sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b < T{} ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// The latest and earliest saved time point (seconds around 1970) kept as it
// is: 2^40 s, some 35,000 years, so that a difference with any clock reading,
// or a day added, fits in 64 bits.
inline constexpr std::int64_t kTimePointLimit = std::int64_t{1} << 40;

// A saved time point: a number outside the limits above is clamped to them,
// so that a far past stays past and a far future stays future; a value that
// is no number throws like every reader.
std::int64_t readTimePoint(const Json::Value& value);

// A saved value the game does not keep as it was written: reportSavedValue
// (held to its range, put right) and reportSavedLoss (left out, read as
// new), in game/database/SavedRepairs.h.

std::string savedNumberText(std::int64_t value);
std::string savedNumberText(double value);
// The line for a saved number outside its range ("m_soundVolume 250 is
// above 100; 100 is kept"), from the texts of the value and of the end kept.
std::string outOfRangeLine(const std::string& field, const std::string& value, bool below, const std::string& kept);

// A saved number as the game keeps it: the value brought into [low, high],
// with one line naming the field when it was outside. A float that is no
// number goes to `high`.
template <class T>
T keepInRange(const std::string& field, T value, T low, T high) {
    if (value >= low && value <= high) return value;
    const bool below = value < low;
    const T kept = below ? low : high;
    const auto text = [](T v) {
        if constexpr (std::is_floating_point_v<T>) {
            return savedNumberText(static_cast<double>(v));
        } else {
            return savedNumberText(static_cast<std::int64_t>(v));
        }
    };
    reportSavedValue(outOfRangeLine(field, text(value), below, text(kept)));
    return kept;
}

} // namespace zorva::utils
