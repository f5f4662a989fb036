/*
 * Turns an experience total into a level and a rank title. The threshold table is taken in at
 * construction and sorted, and the level queries search it again at each call, so no stored level
 * can fall out of step with m_experience. A rank comes from the level through a fixed list of
 * upper bounds and becomes text through the language lookup.
 */
#include "game/state/PlayerLevel.h"

#include <algorithm>
#include <limits>

#include "engine/core/Id.h"
#include "game/database/LanguageText.h"
#include "game/state/ScriptData.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

PlayerLevel::LevelTable readScriptTable() {
    PlayerLevel::LevelTable table;
    const ScriptValue expTable = scriptGlobal("g_expTable");
    if (expTable.type() != OT_TABLE) return table;
    expTable.forEach([&table](const ScriptValue& level, const ScriptValue& threshold) {
        // The script maps a level to its threshold; the pair is stored the other way round because
        // sorting and searching go by the first member.
        table.emplace_back(threshold.toInt32(), level.toInt32());
    });
    return table;
}

} // namespace

PlayerLevel::PlayerLevel() : PlayerLevel(readScriptTable()) {}

PlayerLevel::PlayerLevel(LevelTable table) : m_table(std::move(table)) {
    std::sort(m_table.begin(), m_table.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

void PlayerLevel::addExperience(std::int32_t amount) {
    m_experience = utils::addSaturated(m_experience, amount);
}

std::int32_t PlayerLevel::levelOf(std::int32_t experience) const {
    if (m_table.empty()) return 0;
    // Finds the first threshold strictly above the experience, so the entry before it is the level
    // reached. With thresholds 0, 100 and 250 for levels 1, 2 and 3, an experience of 100 stops at
    // 250 and gives level 2, while 99 stops at 100 and gives level 1.
    auto above = std::upper_bound(m_table.begin(), m_table.end(), experience,
                                  [](std::int32_t x, const auto& entry) { return x < entry.first; });
    if (above == m_table.end()) return m_table.back().second;
    // Below the lowest threshold there is no entry to step back to, and std::prev would leave the
    // table.
    if (above == m_table.begin()) return 0;
    return std::prev(above)->second;
}

std::int32_t PlayerLevel::getLevel() const {
    return levelOf(m_experience);
}

std::int32_t PlayerLevel::getLevelForExperience(std::int32_t experience) const {
    return levelOf(std::max(experience, 0));
}

std::int32_t PlayerLevel::getMaxLevel() const {
    // The level of the highest threshold, not the largest level number; levelOf gives the same
    // entry past the end, which isMaxLevel relies on.
    return m_table.empty() ? 0 : m_table.back().second;
}

std::int32_t PlayerLevel::getExperienceForLevel(std::int32_t level) const {
    for (const auto& [threshold, entryLevel] : m_table) {
        if (entryLevel == level) return threshold;
    }
    return 0;
}

std::string PlayerLevel::getRankName() const {
    return getPlayerRankName(getLevel());
}

Json::Value PlayerLevel::toJson() const {
    Json::Value value(Json::objectValue);
    value["m_experience"] = m_experience;
    return value;
}

void PlayerLevel::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_level");
    // Experience is only ever earned; below 0 a save was edited, and the
    // sums the level screens make with it must not overflow.
    utils::readInRange(value, "m_experience", m_experience, 0, std::numeric_limits<std::int32_t>::max(),
                       "m_level.m_experience");
}

const char* getPlayerRankKey(std::int32_t level) {
    // The highest level of each rank; rank 7 spans four levels, rank 9 five.
    static constexpr std::int32_t kRankTops[] = {3, 6, 9, 12, 15, 18, 22, 25, 30};
    static constexpr const char* kKeys[] = {"PLAYER_RANK_1", "PLAYER_RANK_2", "PLAYER_RANK_3", "PLAYER_RANK_4",
                                            "PLAYER_RANK_5", "PLAYER_RANK_6", "PLAYER_RANK_7", "PLAYER_RANK_8",
                                            "PLAYER_RANK_9", "PLAYER_RANK_10"};
    // Stops at the first rank top that is not below the level: level 4 passes 3 but not 6, giving
    // index 1 and PLAYER_RANK_2. Level 31 passes the nine tops and lands on the extra tenth key.
    // Zero and negative levels stay in the first rank.
    std::size_t rank = 0;
    while (rank < std::size(kRankTops) && level > kRankTops[rank]) ++rank;
    return kKeys[rank];
}

std::string getPlayerRankName(std::int32_t level) {
    return translate(grelt::Id(getPlayerRankKey(level)).getId());
}

} // namespace zorva
