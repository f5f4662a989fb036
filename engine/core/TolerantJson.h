#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

// A JSON text read past the values the JSON reader refuses, for a document
// of which one bad value must cost only itself (a saved game):
//
//   grelt::TolerantJson read = grelt::TolerantJson::read(text);
//   for (const auto& refused : read.refused) tell(refused.path, refused.text, refused.why);
//
// The reader (JsonUtils::fromString) refuses a whole text for one value in
// it: a number past the double's range ("1e400"), a word that is no JSON
// value ("NaN", "Infinity"), a string with an escape it cannot decode (a lone
// surrogate "\ud800"; a lone low one, "\udfff", which the reader itself
// takes, is refused here too), a value nested more than 1,000 deep. Here each such
// value reads as null instead, and a member whose name is such a string is
// left out; everything else is exactly what the reader makes of it (the
// text, so mended, is read by the reader itself). A member named twice in
// one object is told too: the last value is read, as the reader does.
//
// Only a text whose structure is broken (a brace missing, text cut short,
// no value at all) is not JSON: the value is null, and `failure` says why.
namespace grelt {

struct TolerantJson {
    // A value read as null, or a member left out for its name.
    struct Refused {
        std::string path;  // "m_stats.kills", "m_tiltCalibration[1]"; empty for the whole text
        std::string text;  // as written, cut short when long
        std::string why;   // "a number out of range", ...
        bool name = false; // the member's name was refused: the member is left out
    };
    // A member named more than once in its object.
    struct Duplicate {
        std::string path;
        std::vector<std::string> values;  // as written, in order; the last is read
    };

    Json::Value value;
    std::string failure;
    std::vector<Refused> refused;
    std::vector<Duplicate> duplicates;

    static TolerantJson read(std::string_view text);

    // Whether a JSON text escapes a low surrogate ("\udc00" to "\udfff")
    // that follows no high one. The reader takes such an escape as a code
    // point of its own, which no text holds; read here, it is refused like
    // a lone high surrogate.
    static bool escapesALoneLowSurrogate(std::string_view text);
};

} // namespace grelt
