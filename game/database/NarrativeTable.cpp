#include "game/database/NarrativeTable.h"

#include "engine/resources/JsonFileReader.h"
#include "game/database/ConfigValue.h"

namespace zorva {

namespace {

using Warn = std::function<void(const std::string&)>;

std::vector<NarrativeLine> readLines(const ConfigValue& dialogue, const std::string& where, const Warn& warn,
                                     std::unordered_map<grelt::Id, std::string>& names) {
    std::vector<NarrativeLine> lines;
    const ConfigValue entries = dialogue["entries"];
    // Such a dialogue has no lines, so nothing ever opens it; a word says why.
    if (entries.isNull() && warn) warn(where + " has no \"entries\"; it is never shown");
    std::size_t number = 0;
    entries.forEachElement([&](const ConfigValue& entry) {
        ++number;
        const std::string character = entry["character"].asString();
        // A line without its text would show the missing-text mark: the
        // dialogue goes on without it.
        if (entry["lng_id"].isNull()) {
            if (warn) warn(where + ": line " + std::to_string(number) + " has no \"lng_id\"; it is left out");
            return;
        }
        NarrativeLine line;
        line.character = grelt::Id(character);
        names.emplace(line.character, character);
        line.lngId = grelt::Id(entry["lng_id"].asString()).getId();
        // Anything but the text "left" or "right" leaves the side open; a
        // position that is no text at all (an object, an array) too.
        const ConfigValue position = entry["position"];
        const std::string side = position.isString() ? position.asString() : std::string();
        line.side = side == "left" ? NarrativeLine::LEFT
                    : side == "right" ? NarrativeLine::RIGHT
                                      : NarrativeLine::UNSPECIFIED;
        lines.push_back(line);
    });
    return lines;
}

} // namespace

void NarrativeTable::loadFile(grelt::ResourceFileSystem& files, std::string_view path,
                              const std::function<void(const std::string&)>& warn) {
    std::string why;
    const Json::Value root = grelt::JsonUtils::fromFile(files, path, &why);
    if (!root.isObject()) {
        // An absent file adds nothing without a word; one that is there but
        // cannot be read is worth one.
        if (warn && (!why.empty() || !root.isNull())) {
            warn(why.empty() ? std::string(path) + " is not an object of dialogues; its dialogues are left out"
                             : why + "; its dialogues are left out");
        }
        return;
    }
    ConfigValue(root, "").forEachMember([&](const std::string& name, const ConfigValue& dialogue) {
        try {
            m_dialogues[grelt::Id(name)] =
                readLines(dialogue, std::string(path) + ": dialogue \"" + name + "\"", warn, m_names);
            m_names.emplace(grelt::Id(name), name);
        } catch (const ConfigError& error) {
            if (warn) warn(std::string(path) + ": dialogue \"" + name + "\" skipped: " + error.what());
        }
    });
}

std::string NarrativeTable::nameOf(grelt::Id id) const {
    auto it = m_names.find(id);
    return it == m_names.end() ? id.toString() : it->second;
}

const std::vector<NarrativeLine>* NarrativeTable::find(grelt::Id dialogue) const {
    auto it = m_dialogues.find(dialogue);
    return it == m_dialogues.end() ? nullptr : &it->second;
}

} // namespace zorva
