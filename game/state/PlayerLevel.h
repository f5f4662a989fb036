#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/database/ISerializable.h"

namespace zorva {

// The player's experience and the level and rank it gives. The thresholds
// are game data: the boot script's table "g_expTable" (level -> experience
// needed), read when the record is built, so a record built after the boot
// script ran follows the current table; only the experience is saved.
//
// With no table (or an empty one) every level query answers 0.
class PlayerLevel : public ISerializable {
public:
    // (threshold, level), in any order.
    using LevelTable = std::vector<std::pair<std::int32_t, std::int32_t>>;

    // Reads "g_expTable" from the script machine.
    PlayerLevel();
    explicit PlayerLevel(LevelTable table);

    // No clamping: a negative amount lowers the experience below 0. The sum
    // stops at the 32-bit ends instead of wrapping (an experience read from
    // an edited save may sit at the top).
    void addExperience(std::int32_t amount);
    std::int32_t getExperience() const { return m_experience; }
    std::int32_t getLevel() const;
    // Negative experience counts as 0.
    std::int32_t getLevelForExperience(std::int32_t experience) const;
    std::int32_t getMaxLevel() const;
    bool isMaxLevel() const { return getLevel() >= getMaxLevel(); }
    // The threshold of the first entry with that level; 0 when none has it.
    std::int32_t getExperienceForLevel(std::int32_t level) const;
    std::string getRankName() const;

    const LevelTable& getTable() const { return m_table; }

    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

    std::int32_t m_experience = 0;

private:
    std::int32_t levelOf(std::int32_t experience) const;

    // Sorted by threshold.
    LevelTable m_table;
};

// The language key of the rank title for a level ("PLAYER_RANK_1" to
// "PLAYER_RANK_10").
const char* getPlayerRankKey(std::int32_t level);
// The rank title in the current GUI language.
std::string getPlayerRankName(std::int32_t level);

} // namespace zorva
