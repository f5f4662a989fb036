#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"

namespace grelt {
class ResourceFileSystem;
}

namespace zorva {

// One line of a dialogue: who speaks, the language key of the text, and
// the side the speaker is shown on.
struct NarrativeLine {
    enum Side : std::int32_t { LEFT = 0, RIGHT = 1, UNSPECIFIED = 2 };

    grelt::Id character;
    // Hash of the "lng_id" text, the key of the GUI language table.
    std::uint32_t lngId = 0;
    Side side = UNSPECIFIED;
};

// The narrative dialogues by dialogue Id, each an ordered list of lines.
class NarrativeTable {
public:
    // Merges a narrative file: every member of the root object is a dialogue
    // whose "entries" are its lines; a dialogue already known is replaced.
    // A file that is absent adds nothing. One that is there but empty, not
    // JSON, too large or not an object adds nothing and is reported through
    // warn, naming the file; so is a dialogue whose values have the wrong
    // JSON types, which is left out.
    void loadFile(grelt::ResourceFileSystem& files, std::string_view path,
                  const std::function<void(const std::string&)>& warn = {});

    // Null for an unknown dialogue.
    const std::vector<NarrativeLine>* find(grelt::Id dialogue) const;
    std::size_t size() const { return m_dialogues.size(); }
    // The text a dialogue or character Id was made from, for reports; the
    // Id's number for one the files never named.
    std::string nameOf(grelt::Id id) const;

private:
    std::unordered_map<grelt::Id, std::vector<NarrativeLine>> m_dialogues;
    std::unordered_map<grelt::Id, std::string> m_names;
};

} // namespace zorva
