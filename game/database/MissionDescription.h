#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"
#include "game/database/ScriptValue.h"

namespace zorva {

// Script enumeration "MissionType": the game mode of the level.
enum class MissionType : std::int32_t {
    BATTLE = 0,
    MINING = 1,
};

// Script enumeration "MissionKind".
enum class MissionKind : std::int32_t {
    MAIN = 0,
    EXPLORATION = 1,
    FREE_HUNT = 2,
    MINING = 3,
};

// One mission of a location list of the script table "g_missions": the
// fields read once when the game data loads, plus the mission's own table,
// whose methods are called anew on every request. Holding a description
// keeps its table and additional data alive in the script machine, so a
// level may outlive the database's list.
class MissionDescription {
public:
    // Reads the element table; throws ScriptDataError when a required key is
    // missing or a position or orientation is not a vec3 instance.
    MissionDescription(const ScriptValue& table, grelt::Id location);

    // The texts of the array that "list_resources" returns, in order; empty
    // when it returns null, and also when the call fails or returns
    // something other than an array.
    std::vector<std::string> listResources() const;
    // The truth of what "isAvailable" returns. A mission whose methods
    // cannot run is never offered: false when "isAvailable" is missing or
    // fails, and when "list_resources" fails, since its level could not be
    // loaded.
    bool isAvailable() const;
    // The table "scene_visual" returns (what the level looks like: its world
    // file under "grelt_world", its environment); false when the method is
    // missing, fails or returns no table.
    bool sceneVisual(ScriptValue& table) const;
    // The slot "idx" as an integer (3.7 gives 3), or -1 without one.
    std::int32_t getIdx() const;
    // The text "ui_descr" returns; empty when it is missing or fails.
    std::string getUiDescription() const;
    // A copy of the slot "preview_path", or nothing without one.
    std::optional<std::string> getPreviewPath() const;
    // The language text of the key in "replay_descr", or nothing without one.
    std::optional<std::string> getReplayDescription() const;
    // The name of the mission's type, not of its kind ("BATTLE", "MINING");
    // analytics have always sent the two names this way round.
    std::string getKindName() const;
    // The name of the mission's kind ("MAIN", "EXPLORATION", "FREE_HUNT",
    // "MINING").
    std::string getTypeName() const;

    MissionType m_type = MissionType::BATTLE;
    MissionKind m_kind = MissionKind::MAIN;
    grelt::Id m_id;
    glm::vec3 m_initialPlayerOrientation{0.0f};
    glm::vec3 m_initialPlayerPosition{0.0f};
    grelt::Id m_ssLocation;
    grelt::Id m_icon;
    grelt::Id m_location;
    std::int32_t m_experience = 0;
    bool m_endless = false;
    std::string m_idText;
    ScriptValue m_additionalData;
    ScriptValue m_table;

private:
    // Calls the table's method with the table as `this`; false when the slot
    // is missing, not callable, or the call raised an error.
    bool call(const char* method, ScriptValue& result) const;
};

} // namespace zorva
