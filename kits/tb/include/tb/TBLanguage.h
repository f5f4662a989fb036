#pragma once
#include <functional>
#include <string>
#include <unordered_map>

#include "tb/TBID.h"

namespace tb {

// The string table of one language: key (a TBID of the key text) to text.
// A language file is a node tree whose top-level nodes are "KEY text" or
// "KEY: \"text\"" lines; quote texts that contain "word:" or start with a
// number list.
class TBLanguage {
public:
    static constexpr const char* kMissingText = "<TRANSLATE!>";

    // Adds the file's strings to the table (later keys replace earlier ones).
    bool Load(const char* filename);
    bool LoadData(const char* data, size_t length);
    void Clear() { strings_.clear(); }
    void SetString(const TBID& id, const char* text) { strings_[id] = text ? text : ""; }
    bool HasString(const TBID& id) const { return strings_.count(id) != 0; }
    // The text of the key, or kMissingText; never null.
    const char* GetString(const TBID& id) const;
    size_t Size() const { return strings_.size(); }

    // The locale of the texts, as the Unicode locale data names it ("en",
    // "ja", "ko"): wrapping breaks their lines by its rules (TBLineBreak.h).
    // English until the host names another; loading or clearing keeps it.
    void SetLocale(const char* locale) { locale_ = locale && *locale ? locale : "en"; }
    const char* GetLocale() const { return locale_.c_str(); }

    // Told the key of every GetString of any table, found or not (a test
    // tool's way to learn which texts a program asks for). An empty
    // function stops it.
    static void SetLookupObserver(std::function<void(const TBID&)> observer);

private:
    std::unordered_map<TBID, std::string> strings_;
    std::string locale_ = "en";
};

}  // namespace tb
