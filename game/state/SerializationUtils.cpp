/*
 * Reads and writes the JSON values that saved records are built from, and turns a value it cannot
 * use into a default plus a line of report. Collection readers empty their target, fetch the array
 * through savedList, take it element by element and report the rejected ones as a single count.
 * Plain fields go through readInRange to readSavedInteger or readSavedReal, which hold a number to
 * its range or keep the current one. Writers sort sets before writing but leave lists in their
 * order. The functions share no state; a caller learns of a changed value only through
 * reportSavedLoss and reportSavedValue.
 */
#include "game/state/SerializationUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include <json/writer.h>

namespace zorva::utils {

grelt::Id readId(const Json::Value& value) {
    // The common form, a text of decimal digits within 32 bits, read in
    // place: a save may hold a million of them. Anything else (a sign, a
    // blank, a number past 32 bits, a JSON number) goes the general way.
    const char* begin = nullptr;
    const char* end = nullptr;
    if (value.isString() && value.getString(&begin, &end) && begin != end) {
        std::uint32_t number = 0;
        const auto [stop, error] = std::from_chars(begin, end, number);
        // Both tests are needed: from_chars succeeds on "12x" and merely stops at the x, and it
        // reports an error for "4294967296", which is one past 32 bits.
        if (error == std::errc() && stop == end) return grelt::Id::fromValue(number);
    }
    // asString turns a JSON number into its text but throws for a list or an object, so readIdSet
    // tests the kind with isId before it calls this.
    return grelt::Id::fromString(value.asString());
}

std::optional<grelt::Id> exactId(const Json::Value& value) {
    if (value.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (!value.getString(&begin, &end) || begin == end) return std::nullopt;
        std::uint32_t number = 0;
        const auto [stop, error] = std::from_chars(begin, end, number);
        // Parsing into an unsigned type refuses a sign, so "-1" fails here, as do "12x" and a
        // number past 32 bits.
        if (error != std::errc() || stop != end) return std::nullopt;
        return grelt::Id::fromValue(number);
    }
    // JsonCpp's isUInt also accepts a float without a fraction: 5.0 gives the Id of 5, while 5.5
    // and -1 give none.
    if (value.isIntegral() && value.isUInt()) return grelt::Id::fromValue(value.asUInt());
    return std::nullopt;
}

// The pointer returned points into `object`, so it is good only while that value lives and is not
// changed. A missing key is silent, because an absent list is no damage.
const Json::Value* savedList(const Json::Value& object, const char* key, const std::string& field) {
    if (!object.isMember(key)) return nullptr;
    const Json::Value& value = object[key];
    if (value.isArray()) return &value;
    reportSavedLoss(field + " " + savedValueText(value) + " is not a list; it is read as empty");
    return nullptr;
}

const Json::Value* savedRecord(const Json::Value& object, const char* key, const std::string& field) {
    if (!object.isMember(key)) return nullptr;
    const Json::Value& value = object[key];
    if (value.isObject()) return &value;
    reportSavedLoss(field + " " + savedValueText(value) + " is not a record; it is read as empty");
    return nullptr;
}

void reportLeftOut(const std::string& field, std::size_t count, const std::string& why) {
    if (count == 0) return;
    reportSavedLoss(field + ": " + std::to_string(count) + " entries " + why + " are left out");
}

namespace {

// For readers whose field name in the report is the key itself.
const Json::Value* savedArray(const Json::Value& object, const char* key) {
    return savedList(object, key, key);
}

// `loss` picks the report: true for entries that are gone, false for entries that were kept with
// another value.
void tellLeftOut(const char* key, std::size_t count, const char* what, bool loss = true) {
    if (count == 0) return;
    const std::string line = std::string(key) + ": " + std::to_string(count) + " entries " + what;
    if (loss) {
        reportSavedLoss(line);
    } else {
        reportSavedValue(line);
    }
}

// Tests only the kind of the value, not its content: any text passes, and readId decides what Id
// it gives.
bool isId(const Json::Value& value) { return value.isString() || value.isIntegral(); }

// An element of a list of 32-bit integers: none for what is no number; a
// number beyond 32 bits is held to their ends (`held` tells).
std::optional<std::int32_t> savedInt32(const Json::Value& value, bool& held) {
    // isInt also takes a float without a fraction, so 7.0 reads as 7 and does not count as held.
    if (value.isInt()) return value.asInt();
    if (!value.isNumeric()) return std::nullopt;
    held = true;
    const double number = value.asDouble();
    if (std::isnan(number)) return std::nullopt;
    return number < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

// Passes each number it can read to `add`, in array order, so the caller chooses the container.
// Held and rejected elements are counted apart because the first are reported as changed values
// and the second as losses.
template <class Add>
void readInt32s(const Json::Value& object, const char* key, Add add) {
    const Json::Value* array = savedArray(object, key);
    if (array == nullptr) return;
    std::size_t held = 0;
    std::size_t leftOut = 0;
    for (const Json::Value& element : *array) {
        bool beyond = false;
        const std::optional<std::int32_t> number = savedInt32(element, beyond);
        if (!number) {
            ++leftOut;
            continue;
        }
        if (beyond && element.isIntegral()) ++held;
        add(*number);
    }
    tellLeftOut(key, held, "beyond 32 bits are held to their ends", false);
    tellLeftOut(key, leftOut, "that are no numbers are left out");
}

} // namespace

// Clearing comes before the key is looked up, so no old Ids survive a missing or unusable list.
// Ids that occur twice merge in the set and are not counted as left out.
void readIdSet(const Json::Value& object, const char* key, std::unordered_set<grelt::Id>& out) {
    out.clear();
    const Json::Value* array = savedArray(object, key);
    if (array == nullptr) return;
    std::size_t leftOut = 0;
    for (const Json::Value& element : *array) {
        if (isId(element)) {
            out.insert(readId(element));
        } else {
            ++leftOut;
        }
    }
    tellLeftOut(key, leftOut, "that are no Ids are left out");
}

void readIntSet(const Json::Value& object, const char* key, std::unordered_set<std::int32_t>& out) {
    out.clear();
    readInt32s(object, key, [&out](std::int32_t v) { out.insert(v); });
}

// Order and duplicates are kept, but a rejected element leaves no gap: [2, "x", 3] reads as [2,
// 3].
void readIntList(const Json::Value& object, const char* key, std::vector<std::int32_t>& out) {
    out.clear();
    readInt32s(object, key, [&out](std::int32_t v) { out.push_back(v); });
}

namespace {

// An unordered_set has no stable iteration order, so the writers go through this sorted copy.
template <class T>
std::vector<T> sorted(const std::unordered_set<T>& values) {
    std::vector<T> result(values.begin(), values.end());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

void writeIdSet(Json::Value& object, const char* key, const std::unordered_set<grelt::Id>& ids) {
    Json::Value array(Json::arrayValue);
    // The Ids are sorted before they become text, so 9 comes before 10, which a sort of the texts
    // would reverse.
    for (grelt::Id id : sorted(ids)) array.append(id.toString());
    object[key] = std::move(array);
}

void writeIntSet(Json::Value& object, const char* key, const std::unordered_set<std::int32_t>& values) {
    Json::Value array(Json::arrayValue);
    for (std::int32_t v : sorted(values)) array.append(v);
    object[key] = std::move(array);
}

void writeInt64Set(Json::Value& object, const char* key, const std::unordered_set<std::int64_t>& values) {
    Json::Value array(Json::arrayValue);
    // std::int64_t and Json::Int64 may be different built-in types of the same width; the cast
    // names the one Json::Value has a constructor for.
    for (std::int64_t v : sorted(values)) array.append(static_cast<Json::Int64>(v));
    object[key] = std::move(array);
}

// Not sorted, unlike the sets: a reader may use an element's position as its meaning.
void writeIntList(Json::Value& object, const char* key, const std::vector<std::int32_t>& values) {
    Json::Value array(Json::arrayValue);
    for (std::int32_t v : values) array.append(v);
    object[key] = std::move(array);
}

void writeId(Json::Value& object, const char* key, grelt::Id id) {
    object[key] = id.toString();
}

// Nothing is converted: 1 or "true" is not a flag and leaves `current` in place.
bool readSavedBool(const Json::Value& value, const std::string& field, bool current) {
    if (value.isBool()) return value.asBool();
    reportSavedLoss(field + " " + savedValueText(value) + " is neither true nor false; " +
                    (current ? "true" : "false") + " is kept");
    return current;
}

void readField(const Json::Value& object, const char* key, bool& out) {
    if (object.isMember(key)) out = readSavedBool(object[key], key, out);
}

// The number is judged in 64 bits and narrowed only after it is in range, so 3000000000 becomes
// 2147483647 instead of wrapping round.
void readField(const Json::Value& object, const char* key, std::int32_t& out) {
    readInRange(object, key, out, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

void readField(const Json::Value& object, const char* key, std::int64_t& out) {
    readInRange(object, key, out, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

// The low end is lowest(), since min() of a float is its smallest positive normal number and would
// push zero and all negatives up.
void readField(const Json::Value& object, const char* key, float& out) {
    readInRange(object, key, out, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
}

void readField(const Json::Value& object, const char* key, grelt::Id& out) {
    if (!object.isMember(key)) return;
    const Json::Value& value = object[key];
    if (const std::optional<grelt::Id> id = exactId(value)) {
        out = *id;
        return;
    }
    reportSavedLoss(std::string(key) + " " + savedValueText(value) + " is not an Id; " + out.toString() + " is kept");
}

std::string savedValueText(const Json::Value& value) {
    constexpr std::size_t kLongest = 40;
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the whole value on one line, as a report needs.
    builder["indentation"] = "";
    // A long container is summed up instead of being written out whole.
    if ((value.isArray() || value.isObject()) && value.size() > kLongest) {
        return std::string(value.isArray() ? "a list" : "an object") + " of " + std::to_string(value.size());
    }
    std::string text = Json::writeString(builder, value);
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// `kept` appears twice because the end that was crossed is also the value that is kept.
std::string outOfRangeLine(const std::string& field, const std::string& value, bool below, const std::string& kept) {
    return field + " " + value + (below ? " is below " : " is above ") + kept + "; " + kept + " is kept";
}

// The kinds are tried from exact to coarse: signed 64-bit, larger unsigned, then float. JsonCpp
// counts a float such as 5.0 as an integer, so the float branch sees only fractions and numbers
// too large for the integer branches. NaN skips that branch too and ends as "not a number", which
// keeps `current`.
std::int64_t readSavedInteger(const Json::Value& value, const std::string& field, std::int64_t low, std::int64_t high,
                              std::int64_t current) {
    if (value.isInt64()) return keepInRange(field, value.asInt64(), low, high);
    if (value.isUInt64()) {
        // Past 2^63 - 1: above every range a signed field has, and written
        // out exactly rather than as the float it would round to.
        reportSavedValue(outOfRangeLine(field, savedValueText(value), false, savedNumberText(high)));
        return high;
    }
    if (value.isNumeric() && !std::isnan(value.asDouble())) {
        // A fraction, or a number past 64 bits. 2^63 itself is a float, and
        // the largest signed 64-bit number rounds up to it: the two ends are
        // compared as powers of two, never through a conversion that could
        // overflow.
        const double number = value.asDouble();
        constexpr double kTop = 0x1p63;
        const bool fits = number >= -kTop && number < kTop;
        // Casting a double outside the 64-bit range is undefined, so `whole` is 0 as a filler
        // then, and both tests below ask `fits` before they look at it.
        const std::int64_t whole = fits ? static_cast<std::int64_t>(number) : 0;
        // The range is compared with the whole part: with high 100, 100.7 is not above and gives
        // 100 with the fraction line, while 101.2 is above. 1e300 is above through kTop alone.
        const bool above = number >= kTop || (fits && whole > high);
        const bool below = number < -kTop || (fits && whole < low);
        if (!above && !below) {
            // A fraction is a value changed too: told like one held to its range.
            if (static_cast<double>(whole) != number) {
                reportSavedValue(field + " " + savedNumberText(number) + " is not a whole number; " +
                                 savedNumberText(whole) + " is kept");
            }
            return whole;
        }
        const std::int64_t kept = below ? low : high;
        reportSavedValue(outOfRangeLine(field, savedNumberText(number), below, savedNumberText(kept)));
        return kept;
    }
    reportSavedLoss(field + " " + savedValueText(value) + " is not a number; " + savedNumberText(current) +
                    " is kept");
    return current;
}

double readSavedReal(const Json::Value& value, const std::string& field, double low, double high, double current) {
    // NaN must be caught before keepInRange, which would turn it into `high`. Its name is spelled
    // out because JsonCpp's writer gives null for it by default.
    if (value.isNumeric() && std::isnan(value.asDouble())) {
        reportSavedLoss(field + " nan is not a number; " + savedNumberText(current) + " is kept");
        return current;
    }
    if (value.isNumeric()) return keepInRange(field, value.asDouble(), low, high);
    reportSavedLoss(field + " " + savedValueText(value) + " is not a number; " + savedNumberText(current) +
                    " is kept");
    return current;
}

// Unlike readSavedInteger, this clamps without a report: a saved 2^50 quietly becomes 2^40.
std::int64_t readTimePoint(const Json::Value& value) {
    if (value.isInt64()) return std::clamp<std::int64_t>(value.asInt64(), -kTimePointLimit, kTimePointLimit);
    // An unsigned number that is no Int64 is at least 2^63, far past the limit.
    if (value.isUInt64()) return kTimePointLimit;
    if (value.isDouble()) {
        const double limit = static_cast<double>(kTimePointLimit);
        return static_cast<std::int64_t>(std::clamp(value.asDouble(), -limit, limit));
    }
    return value.asInt64(); // throws for what is no number
}

std::string savedNumberText(std::int64_t value) { return std::to_string(value); }

std::string savedNumberText(double value) {
    char text[32];
    // %g gives six significant digits, so 1234567.5 shows as 1.23457e+06. The text is for reports
    // only, and the longest, such as -1.79769e+308, fits the buffer easily.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace zorva::utils
