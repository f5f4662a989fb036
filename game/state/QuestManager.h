#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/NonCopyable.h"
#include "game/database/ISerializable.h"
#include "game/state/ClaimedDates.h"
#include "game/state/Quest.h"

namespace zorva {

class ScriptValue;

// Every quest of the player: the story sequence of the script's
// "g_questsSeq" (claiming a quest opens its successors) and the daily quests
// of "g_dailyQuests", renewed once per calendar date by the server clock, in
// the time zone in force, as the daily gift is given (ClaimedDates): so each
// daily quest is paid once a date, whatever the clock or the zone does. Pays
// a claimed quest's reward and saves the quests' data with the game.
class QuestManager : public grelt::NonCopyable, public ISerializable {
public:
    static constexpr std::int32_t kSaveVersion = 1;

    // A new game builds the story quests and the day's daily quests; a
    // manager for a saved game starts empty and reads the save.
    explicit QuestManager(bool newGame);
    ~QuestManager() override;

    Json::Value toJson() const override;
    // Quests that can no longer be made, or whose saved data is not an
    // object, are dropped; everything else of the record is kept.
    void fromJson(const Json::Value& value) override;

    // The quest of a script quest table; null when its kind is none of the
    // known ones.
    static std::unique_ptr<Quest> createQuest(const ScriptValue& table);
    // The quest "GetQuestData" describes for the id, tagged; null when the
    // script has none.
    std::unique_ptr<Quest> makeQuest(const std::string& id, std::int32_t tag) const;

    // Per frame: renews the daily quests on a date with no renewal. A last
    // renewal ahead of the server's time counts today as renewed, once. A
    // server time outside the years the game trusts (isPlausibleServerTime)
    // counts as none here and in every operation below, told once.
    void update();
    // Renews the daily quests, and counts today as renewed.
    void refreshDailyQuests();
    // Claims a complete active quest and grants its reward, which is copied
    // into `reward`. False, with nothing granted, for an unknown, pending,
    // claimed or incomplete quest, and for a daily quest while no server
    // time is known.
    bool claimQuest(const std::string& id, QuestReward& reward);
    void unlockSuccessors(const std::string& id);
    void syncStoryQuests();

    std::vector<std::string> getActiveQuestIdsByTag(std::int32_t tag) const;
    // Active quests only.
    Quest* findQuest(const std::string& id) const;
    std::uint32_t countCompletedQuests() const;
    bool hasCompletedQuestWithTag(std::int32_t tag) const;
    bool isServerTimeKnown() const;
    // Seconds until the next date the daily quests are renewed on begins;
    // -1 while there was no renewal or the server time is unknown.
    std::int64_t getSecondsUntilDailyRefresh() const;

    std::unordered_map<std::string, std::unique_ptr<Quest>> m_activeQuests;
    std::unordered_map<std::string, std::unique_ptr<Quest>> m_pendingQuests;
    std::unordered_set<std::string> m_completedQuests;
    // The daily quests' renewals: "m_dailyQuestsTimepoint" is the last
    // one's instant (an older version kept 00:00:01 local time of its day,
    // which names the same date), "m_dailyQuestsRenewals" the others',
    // "m_dailyQuestsRenewedThrough" the floor.
    ClaimedDates m_dailyRenewals;
    std::unordered_map<std::string, std::vector<std::string>> m_successors;

private:
    void readQuests(const Json::Value& value, const char* key,
                    std::unordered_map<std::string, std::unique_ptr<Quest>>& into);
    // Takes the saved data into the quest, each value it keeps held to its
    // kind and range with one line (`field` names the quest).
    static void keepSavedData(Quest& quest, const Json::Value& saved, const std::string& field);
};

} // namespace zorva
