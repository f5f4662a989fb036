#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/database/GameCurrency.h"

namespace zorva {

// The kinds of quest, offered to scripts as zorva.QuestType. The value 21
// marks a quest whose kind is not set yet.
enum class QuestType : std::int32_t {
    QUEST_KILL_ENEMY = 0,
    QUEST_MISSION_COMPLETE = 1,
    QUEST_BUY_AN_ITEM = 2,
    QUEST_SPEND_SOFT_CURRENCY = 3,
    QUEST_EARN_SOFT_CURRENCY = 4,
    QUEST_BUY_A_SHIP = 5,
    QUEST_COMPLETE_LOCATION = 6,
    QUEST_TRY_MINING = 7,
    QUEST_MINING_WITH_FULL_CARGO = 8,
    QUEST_COLLECT_POWERUP = 9,
    QUEST_TRAVEL_TO_LOCATION = 10,
    QUEST_UNLOCK_FREE_HUNT = 11,
    QUEST_COMPLETE_STORY_MISSIONS = 12,
    QUEST_COMPLETE_FREE_HUNT = 13,
    QUEST_MINING_KG = 14,
    QUEST_DAILY_COMPLETE_ALL = 15,
    QUEST_PLAYER_REACH_LEVEL = 16,
    QUEST_UPGRADE_WEAPON_ONCE = 17,
    QUEST_PURCHASE_SKIN = 18,
    QUEST_UPGRADE_SHIP_ONCE = 19,
    QUEST_UPGRADE_SHIP_5_STARS = 20,
};
inline constexpr std::int32_t kQuestTypeCount = 21;

// Offered to scripts as zorva.QuestRewardType; the value 2 means no reward.
enum class QuestRewardType : std::int32_t { CURRENCY = 0, ITEM = 1 };
inline constexpr QuestRewardType kNoQuestReward = static_cast<QuestRewardType>(2);

struct QuestReward {
    QuestRewardType type = kNoQuestReward;
    GameCurrency currency;
    grelt::Id item;
};

// One goal of the quests screen. Everything that changes as the player plays
// lives in `data`, the one part that is saved; id, kind, parameters and
// reward come from the script again whenever the quest is made. A quest is
// complete once its progress reaches its target; listening kinds react to
// their event for as long as the quest exists.
class Quest : public grelt::NonCopyable {
public:
    // Story quests are tagged 1, daily quests 2.
    static constexpr std::int32_t kStoryTag = 1;
    static constexpr std::int32_t kDailyTag = 2;

    explicit Quest(std::string questId) : id(std::move(questId)) {}
    virtual ~Quest() = default;

    // The line under the title; empty when the screen is to show the
    // language text of "<id>_descr".
    virtual std::string getDescription() const { return std::string(); }
    virtual std::int32_t getProgress() const = 0;
    virtual std::int32_t getTarget() const = 0;
    // The language text of "<id>_title".
    virtual std::string getTitle() const;

    bool isComplete() const { return getProgress() >= getTarget(); }

    std::string id;
    QuestReward reward;
    std::int32_t tag = 0;
    QuestType type = static_cast<QuestType>(kQuestTypeCount);
    Json::Value data{Json::objectValue};

protected:
    // Tells the quest screens that progress may have changed.
    static void publishProgress();
};

// A quest that counts toward a target given by the script ("currentCount").
class QuestCountable : public Quest {
public:
    QuestCountable(std::string questId, std::int32_t target);

    std::int32_t getProgress() const override;
    std::int32_t getTarget() const override { return count; }
    void addCount(std::int32_t amount);

    std::int32_t count = 0;
};

// A quest done by one event ("completed").
class QuestJustComplete : public Quest {
public:
    explicit QuestJustComplete(std::string questId);

    std::int32_t getProgress() const override;
    std::int32_t getTarget() const override { return 1; }

protected:
    void markDone();
};

// A data value read as an integer: integers, floats and booleans; anything
// else, or a missing key, is 0.
std::int32_t questDataInt(const Json::Value& data, const char* key);

} // namespace zorva
