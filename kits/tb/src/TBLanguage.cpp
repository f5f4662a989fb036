/*
 * Loads translated strings from node data into a table keyed by the ID of each name, and looks
 * them up. Loads add to the table, so a later file overrides the names it repeats and leaves the
 * others.
 */
#include "tb/TBLanguage.h"

#include <vector>

#include "tb/TBFile.h"
#include "tb/TBNode.h"

namespace tb {

namespace {
// Shared by all language objects, and called on every lookup, found or not.
std::function<void(const TBID&)> g_lookup_observer;
}  // namespace

void TBLanguage::SetLookupObserver(std::function<void(const TBID&)> observer) { g_lookup_observer = std::move(observer); }

bool TBLanguage::Load(const char* filename) {
    std::vector<char> bytes;
    if (!filename || !TBFile::ReadAll(filename, bytes)) return false;
    return LoadData(bytes.data(), bytes.size());
}

// Only direct children of the root become strings. A false result can still leave new entries
// behind.
bool TBLanguage::LoadData(const char* data, size_t length) {
    TBNode root;
    bool ok = root.ReadData(data, length);
    // Whatever was read before an error is still usable.
    for (int i = 0; i < root.GetChildCount(); ++i) {
        TBNode* n = root.GetChild(i);
        const TBValue& v = n->GetValue();
        std::string text;
        if (v.IsArray()) {
            // "1 2" reads as a list; the text is what was written.
            for (int k = 0; k < v.GetArrayLength(); ++k) {
                if (k) text += ' ';
                text += v.GetArray()->GetValue(k)->GetString();
            }
        } else {
            text = v.GetString();
        }
        strings_[TBID(n->GetName())] = text;
    }
    return ok;
}

// The pointer refers to the table's own text, so don't keep it across another load.
const char* TBLanguage::GetString(const TBID& id) const {
    if (g_lookup_observer) g_lookup_observer(id);
    auto it = strings_.find(id);
    return it == strings_.end() ? kMissingText : it->second.c_str();
}

}  // namespace tb
