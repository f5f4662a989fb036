#include "game/database/NarrativeTable.h"

#include "engine/resources/JsonFileReader.h"

namespace zorva {

namespace {

std::vector<NarrativeLine> readLines(const Json::Value& dialogue) {
    std::vector<NarrativeLine> lines;
    for (const Json::Value& entry : dialogue["entries"]) {
        NarrativeLine line;
        line.character = grelt::Id(entry["character"].asString());
        line.lngId = grelt::Id(entry["lng_id"].asString()).getId();
        // Anything but the text "left" or "right" leaves the side open; a
        // position that is no text at all (an object, an array) too.
        const Json::Value& position = entry["position"];
        const std::string side = position.isString() ? position.asString() : std::string();
        line.side = side == "left" ? NarrativeLine::LEFT
                    : side == "right" ? NarrativeLine::RIGHT
                                      : NarrativeLine::UNSPECIFIED;
        lines.push_back(line);
    }
    return lines;
}

} // namespace

void NarrativeTable::loadFile(grelt::ResourceFileSystem& files, std::string_view path,
                              const std::function<void(const std::string&)>& warn) {
    const Json::Value root = grelt::JsonUtils::fromFile(files, path);
    if (!root.isObject()) return;
    for (auto dialogue = root.begin(); dialogue != root.end(); ++dialogue) {
        try {
            m_dialogues[grelt::Id(dialogue.name())] = readLines(*dialogue);
        } catch (const Json::Exception& error) {
            if (warn) warn(std::string(path) + ": dialogue \"" + dialogue.name() + "\" skipped: " + error.what());
        }
    }
}

const std::vector<NarrativeLine>* NarrativeTable::find(grelt::Id dialogue) const {
    auto it = m_dialogues.find(dialogue);
    return it == m_dialogues.end() ? nullptr : &it->second;
}

} // namespace zorva
