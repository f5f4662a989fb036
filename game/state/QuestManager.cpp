/*
 * Builds quests from the script's tables and moves them by id between three containers: pending,
 * active, and completed, where just the id is left. A story quest waits in pending until
 * claimQuest pays its predecessor, while refreshDailyQuests puts a daily quest straight into
 * active, even after it was claimed. The recorded renewal dates tell update() when that is due. On
 * load, fromJson reads the saved containers first, then the script's sequence, and then lets
 * syncStoryQuests add what the save does not hold. Saved quests are rebuilt from the script; the
 * save supplies their id, tag and progress.
 */
#include "game/state/QuestManager.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/ScriptValue.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/ProgressServices.h"
#include "game/state/QuestKinds.h"
#include "game/state/ScriptData.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

// toJson and fromJson pass this same record, so a name changed here would no longer match the
// fields of existing saves.
constexpr ClaimedDates::Record kRenewalsRecord{"m_dailyQuestsTimepoint", "m_dailyQuestsRenewals",
                                              "m_dailyQuestsRenewedThrough", "m_questManager", "renewed"};
// The one daily quest with a condition: refreshDailyQuests leaves it out when no story location is
// incomplete.
const std::string kDailyBattles = "daily_battles";

// The elements of a script array as texts; empty for anything else.
std::vector<std::string> textList(const ScriptValue& value) {
    std::vector<std::string> texts;
    if (value.type() != OT_ARRAY) return texts;
    value.forEach([&](const ScriptValue&, const ScriptValue& element) { texts.push_back(element.toText()); });
    return texts;
}

// Repeated texts collapse into one id. A value that is not an array gives an empty set, since
// textList returns no texts for it.
std::unordered_set<grelt::Id> idSet(const ScriptValue& value) {
    std::unordered_set<grelt::Id> ids;
    for (const std::string& text : textList(value)) ids.insert(grelt::Id(text));
    return ids;
}

// "g_questsSeq" as (quest, successors) pairs in the machine's order.
std::vector<std::pair<std::string, std::vector<std::string>>> questSequence() {
    // A vector of pairs keeps the order in which the table is walked. A global that is not a table
    // gives an empty sequence, and so no story quests.
    std::vector<std::pair<std::string, std::vector<std::string>>> sequence;
    const ScriptValue table = scriptGlobal("g_questsSeq");
    if (table.type() != OT_TABLE) return sequence;
    table.forEach([&](const ScriptValue& key, const ScriptValue& successors) {
        sequence.emplace_back(key.toText(), textList(successors));
    });
    return sequence;
}

// The server time, unless it is one the game does not trust, which counts
// as none: no renewal, no daily claim, no countdown.
std::optional<std::int64_t> serverNow() {
    const std::optional<std::int64_t> now = progressServices().serverNow();
    return now && isPlausibleServerTime(*now) ? now : std::nullopt;
}

} // namespace

// Quests that are nobody's successor start active, the others pending. With the sequence A -> [B],
// B -> [C], allIds is {A, B, C} and successorIds is {B, C}, so A is active while B and C wait.
QuestManager::QuestManager(bool newGame) {
    if (!newGame) return;
    std::set<std::string> successorIds;
    std::set<std::string> allIds;
    for (auto& [id, successors] : questSequence()) {
        // The set drops a successor listed twice and sorts the rest before they are stored.
        const std::set<std::string> unique(successors.begin(), successors.end());
        m_successors[id] = std::vector<std::string>(unique.begin(), unique.end());
        successorIds.insert(unique.begin(), unique.end());
        allIds.insert(unique.begin(), unique.end());
        allIds.insert(id);
    }
    for (const std::string& id : allIds) {
        std::unique_ptr<Quest> quest = makeQuest(id, Quest::kStoryTag);
        // An id for which no quest can be made is skipped here but stays in m_successors;
        // unlockSuccessors passes over it because it is not pending.
        if (!quest) continue;
        (successorIds.count(id) != 0 ? m_pendingQuests : m_activeQuests)[id] = std::move(quest);
    }
    // Without a server time this builds nothing, as no renewal is recorded yet; the first update()
    // that has a time then brings the daily quests.
    refreshDailyQuests();
}

QuestManager::~QuestManager() = default;

std::unique_ptr<Quest> QuestManager::createQuest(const ScriptValue& table) {
    if (!table.hasSlots()) return nullptr;
    std::string id = table.get("id").toText();
    const std::int32_t typeValue = table.get("type").toInt32();
    // Checked before the cast, so that the switch sees only values from 0 to kQuestTypeCount - 1.
    if (typeValue < 0 || typeValue >= kQuestTypeCount) return nullptr;
    const auto type = static_cast<QuestType>(typeValue);
    const ScriptValue data = table.get("data");
    // These two read "data" only when called, so each case touches just the fields its kind uses.
    auto count = [&] { return data.get("count").toInt32(); };
    auto idParam = [&](const char* key) { return data.get(key).toId(); };

    std::unique_ptr<Quest> quest;
    switch (type) {
    case QuestType::QUEST_KILL_ENEMY:
        // "oneof" is a single text for this kind, but a list of ids for the ship and powerup kinds
        // below.
        quest = std::make_unique<Quest_KillEnemy>(std::move(id), data.get("oneof").toText(), count());
        break;
    case QuestType::QUEST_MISSION_COMPLETE:
        quest = std::make_unique<Quest_MissionComplete>(std::move(id), idSet(data.get("missions")));
        break;
    case QuestType::QUEST_BUY_AN_ITEM: quest = std::make_unique<Quest_BuyItem>(std::move(id), idParam("item")); break;
    case QuestType::QUEST_SPEND_SOFT_CURRENCY:
        quest = std::make_unique<Quest_SpendSoftCurrency>(std::move(id), count());
        break;
    case QuestType::QUEST_EARN_SOFT_CURRENCY:
        quest = std::make_unique<Quest_EarnSoftCurrency>(std::move(id), count());
        break;
    case QuestType::QUEST_BUY_A_SHIP:
        quest = std::make_unique<Quest_BuyShip>(std::move(id), idSet(data.get("oneof")));
        break;
    case QuestType::QUEST_COMPLETE_LOCATION:
        quest = std::make_unique<Quest_CompleteLocation>(std::move(id), idParam("location"));
        break;
    case QuestType::QUEST_TRY_MINING:
        quest = std::make_unique<Quest_TryMining>(std::move(id), idParam("location"));
        break;
    case QuestType::QUEST_MINING_WITH_FULL_CARGO:
        quest = std::make_unique<Quest_MiningWithFullCargo>(std::move(id), count());
        break;
    case QuestType::QUEST_COLLECT_POWERUP:
        quest = std::make_unique<Quest_CollectPowerup>(std::move(id), idSet(data.get("oneof")), count());
        break;
    case QuestType::QUEST_TRAVEL_TO_LOCATION:
        quest = std::make_unique<Quest_TravelToLocation>(std::move(id), idParam("location"));
        break;
    case QuestType::QUEST_UNLOCK_FREE_HUNT: quest = std::make_unique<Quest_UnlockFreeHunt>(std::move(id)); break;
    case QuestType::QUEST_COMPLETE_STORY_MISSIONS:
        quest = std::make_unique<Quest_CompleteStoryMissions>(std::move(id), count());
        break;
    case QuestType::QUEST_COMPLETE_FREE_HUNT:
        quest = std::make_unique<Quest_CompleteFreeHunt>(std::move(id), count());
        break;
    case QuestType::QUEST_MINING_KG: quest = std::make_unique<Quest_MiningKG>(std::move(id), count()); break;
    case QuestType::QUEST_DAILY_COMPLETE_ALL: quest = std::make_unique<Quest_CompleteAllDaily>(std::move(id)); break;
    case QuestType::QUEST_PLAYER_REACH_LEVEL:
        quest = std::make_unique<Quest_PlayerReachLevel>(std::move(id), data.get("level").toInt32());
        break;
    case QuestType::QUEST_UPGRADE_WEAPON_ONCE: quest = std::make_unique<Quest_UpgradeWeaponOnce>(std::move(id)); break;
    case QuestType::QUEST_PURCHASE_SKIN:
        quest = std::make_unique<Quest_PurchaseSkin>(std::move(id), idParam("ship"));
        break;
    case QuestType::QUEST_UPGRADE_SHIP_ONCE: quest = std::make_unique<Quest_UpgradeShipOnce>(std::move(id)); break;
    case QuestType::QUEST_UPGRADE_SHIP_5_STARS:
        quest = std::make_unique<Quest_UpgradeShip5Stars>(std::move(id));
        break;
    }

    // A table without "reward" leaves the quest with this default reward.
    QuestReward reward;
    ScriptValue rewardTable;
    if (table.find("reward", rewardTable)) {
        reward.type = static_cast<QuestRewardType>(rewardTable.get("type").toInt32());
        const ScriptValue rewardData = rewardTable.get("data");
        if (reward.type == QuestRewardType::CURRENCY) {
            // The currency has to be a native GameCurrency instance in the script; anything else
            // keeps the default currency.
            if (const GameCurrency* currency = rewardData.instanceOf<GameCurrency>()) reward.currency = *currency;
        } else if (reward.type == QuestRewardType::ITEM) {
            reward.item = rewardData.toId();
        }
    }
    quest->reward = reward;
    quest->type = type;
    return quest;
}

// Null has two causes: the script answers null for the id, or createQuest refuses the table. Every
// caller here checks for it and skips the quest.
std::unique_ptr<Quest> QuestManager::makeQuest(const std::string& id, std::int32_t tag) const {
    const ScriptValue table = callScriptFunction("GetQuestData", id);
    if (table.isNull()) return nullptr;
    std::unique_ptr<Quest> quest = createQuest(table);
    if (quest) quest->tag = tag;
    return quest;
}

void QuestManager::update() {
    const ProgressServices& clock = progressServices();
    const std::optional<std::int64_t> now = clock.serverNow();
    if (!now) return;
    if (!isPlausibleServerTime(*now)) {
        clock.tellOnce("quests-untrusted", "zorva: daily quests: the server's time " + std::to_string(*now) +
                                               " is before 2020 or past 2100; it counts as none");
        return;
    }
    // Settled before isClaimed is asked: after a renewal ahead of the server's time, today counts
    // as renewed, and the test below must already see that.
    if (const std::optional<std::int64_t> ahead = m_dailyRenewals.settle(*now)) {
        clock.tellOnce("quests-ahead", "zorva: daily quests: a renewal at " + std::to_string(*ahead) +
                                           " is ahead of the server's time " + std::to_string(*now) +
                                           "; today counts as renewed");
    }
    // refreshDailyQuests claims the date, which makes this test false for the rest of it. Without
    // that claim every call would rebuild the daily quests and wipe their progress.
    if (!m_dailyRenewals.isClaimed(*now)) refreshDailyQuests();
}

void QuestManager::refreshDailyQuests() {
    // The date is claimed before the quests are built, and only if it is not claimed yet. With no
    // usable server time nothing is claimed, and the quests are rebuilt only if an earlier renewal
    // is on record.
    if (const std::optional<std::int64_t> now = serverNow(); now && !m_dailyRenewals.isClaimed(*now)) {
        m_dailyRenewals.claim(*now);
    }
    // No renewal was ever recorded, so the daily quests do not start until a server time is known.
    if (m_dailyRenewals.empty()) return;
    const std::vector<std::string> daily = textList(scriptGlobal("g_dailyQuests"));
    for (const std::string& id : daily) {
        // claimQuest refuses an id found in m_completedQuests, so the id must leave it before the
        // quest can be claimed again. Erasing the active quest discards its unfinished progress,
        // and also a finished reward that was not claimed.
        m_completedQuests.erase(id);
        m_activeQuests.erase(id);
    }
    // Without a game state, storyLeft is false and the "daily_battles" quest is left out as well.
    const GameState* state = services().gameState;
    const bool storyLeft = state != nullptr && state->hasIncompleteStoryLocation();
    for (const std::string& id : daily) {
        std::unique_ptr<Quest> quest = makeQuest(id, Quest::kDailyTag);
        if (!quest || (id == kDailyBattles && !storyLeft)) continue;
        m_activeQuests[id] = std::move(quest);
    }
    // Published last, when m_activeQuests already holds the new quests.
    publish(events::SimpleEvent{events::simple_event::DAILY_QUESTS_RENEWED});
}

// All checks come before the first change, so a refusal leaves both the quest and `reward`
// untouched. A pending quest fails the lookup, as only m_activeQuests is searched.
bool QuestManager::claimQuest(const std::string& id, QuestReward& reward) {
    if (m_completedQuests.count(id) != 0) return false;
    auto found = m_activeQuests.find(id);
    if (found == m_activeQuests.end()) return false;
    Quest& quest = *found->second;
    if (quest.tag == Quest::kDailyTag && !serverNow()) return false;
    if (!quest.isComplete()) return false;

    // The reward and the tag are copied out now because `quest` refers to the object that the
    // erase below destroys.
    reward = quest.reward;
    const std::int32_t tag = quest.tag;
    // The payment goes to the game state held by services(). Without one the quest is still marked
    // claimed and `reward` is filled, but nothing is added.
    if (GameState* state = services().gameState) {
        if (reward.type == QuestRewardType::ITEM) {
            state->m_playerInventory->addItem(reward.item, 1, true);
        } else if (reward.type == QuestRewardType::CURRENCY) {
            state->addCurrency(reward.currency);
        }
    }
    m_activeQuests.erase(found);
    m_completedQuests.insert(id);
    // Daily quests have no place in the story sequence, so only the story tag opens successors.
    if (tag == Quest::kStoryTag) unlockSuccessors(id);
    publish(events::SimpleEvent{events::simple_event::QUEST_CLAIMED});
    return true;
}

void QuestManager::unlockSuccessors(const std::string& id) {
    auto found = m_successors.find(id);
    if (found == m_successors.end()) return;
    for (const std::string& successor : found->second) {
        // A successor that is already active or completed, or that could not be made, is not
        // pending and is passed over. This also makes a successor listed twice harmless: the
        // second pass no longer finds it.
        auto pending = m_pendingQuests.find(successor);
        if (pending == m_pendingQuests.end()) continue;
        std::unique_ptr<Quest> quest = std::move(pending->second);
        m_pendingQuests.erase(pending);
        const std::string questId = quest->id;
        m_activeQuests[questId] = std::move(quest);
    }
}

// Adds the story quests of the script that none of the three containers knows. It needs
// m_completedQuests and m_successors filled first. With A -> [B], B -> [C] and a save holding only
// A as completed, B becomes active because A is done, and C becomes pending because B is not.
void QuestManager::syncStoryQuests() {
    const auto sequence = questSequence();
    std::vector<std::string> ids;
    std::unordered_set<std::string> successorIds;
    for (const auto& [id, successors] : sequence) {
        ids.push_back(id);
        for (const std::string& successor : successors) {
            ids.push_back(successor);
            successorIds.insert(successor);
        }
    }
    for (const std::string& id : ids) {
        // An id can occur several times in `ids`, as a key and as a successor. Once it has been
        // placed, this test skips the repeats, and it also keeps the progress of quests read from
        // the save.
        if (m_pendingQuests.count(id) != 0 || m_activeQuests.count(id) != 0 || m_completedQuests.count(id) != 0) {
            continue;
        }
        std::unique_ptr<Quest> quest = makeQuest(id, Quest::kStoryTag);
        if (!quest) continue;
        // A quest that follows no other has nothing to wait for.
        if (successorIds.count(id) == 0) {
            m_activeQuests[id] = std::move(quest);
            continue;
        }
        std::string predecessor;
        for (const auto& [key, successors] : m_successors) {
            if (std::find(successors.begin(), successors.end(), id) != successors.end()) {
                predecessor = key;
                break;
            }
        }
        if (predecessor.empty()) continue;
        (m_completedQuests.count(predecessor) != 0 ? m_activeQuests : m_pendingQuests)[id] = std::move(quest);
    }
}

std::vector<std::string> QuestManager::getActiveQuestIdsByTag(std::int32_t tag) const {
    std::vector<std::string> ids;
    for (const auto& [id, quest] : m_activeQuests) {
        if (quest->tag == tag) ids.push_back(id);
    }
    return ids;
}

// The manager keeps ownership. The pointer holds until the quest is claimed, renewed or replaced;
// the map growing does not move the quest, as the map stores unique_ptrs.
Quest* QuestManager::findQuest(const std::string& id) const {
    auto found = m_activeQuests.find(id);
    return found == m_activeQuests.end() ? nullptr : found->second.get();
}

// Counts active quests that are complete but not yet claimed. Claimed ones live in
// m_completedQuests and are not part of this number.
std::uint32_t QuestManager::countCompletedQuests() const {
    std::uint32_t count = 0;
    for (const auto& [id, quest] : m_activeQuests) count += quest->isComplete() ? 1u : 0u;
    return count;
}

// True only while such a quest waits to be claimed, since claiming removes it from m_activeQuests.
bool QuestManager::hasCompletedQuestWithTag(std::int32_t tag) const {
    for (const auto& [id, quest] : m_activeQuests) {
        if (quest->tag == tag && quest->isComplete()) return true;
    }
    return false;
}

bool QuestManager::isServerTimeKnown() const {
    return serverNow().has_value();
}

// The renewal record is tested as well as the time, because with no renewal yet there is no date
// to count from.
std::int64_t QuestManager::getSecondsUntilDailyRefresh() const {
    const std::optional<std::int64_t> now = serverNow();
    if (m_dailyRenewals.empty() || !now) return -1;
    return m_dailyRenewals.secondsUntilOpen(*now);
}

namespace {

// Arrays are written sorted by id, so that the same quests always write the
// same document whatever the maps' history.
Json::Value questArray(const std::unordered_map<std::string, std::unique_ptr<Quest>>& quests) {
    // Holds plain pointers into `quests`, which stays unchanged while the array is built.
    const std::map<std::string, const Quest*> sorted = [&] {
        std::map<std::string, const Quest*> byId;
        for (const auto& [id, quest] : quests) byId.emplace(id, quest.get());
        return byId;
    }();
    Json::Value array(Json::arrayValue);
    for (const auto& [id, quest] : sorted) {
        Json::Value element(Json::objectValue);
        element["__id"] = id;
        element["__tag"] = quest->tag;
        element["__data"] = quest->data;
        array.append(std::move(element));
    }
    return array;
}

} // namespace

// m_successors is not written: fromJson takes it from the script again, so a changed sequence
// applies to old saves too.
Json::Value QuestManager::toJson() const {
    Json::Value value(Json::objectValue);
    Json::Value completed(Json::arrayValue);
    for (const std::string& id : std::set<std::string>(m_completedQuests.begin(), m_completedQuests.end())) {
        completed.append(id);
    }
    value["m_completedQuests"] = std::move(completed);
    m_dailyRenewals.write(value, kRenewalsRecord);
    value["m_activeQuests"] = questArray(m_activeQuests);
    value["m_pendingQuests"] = questArray(m_pendingQuests);
    value["m_saveVersion"] = kSaveVersion;
    return value;
}

void QuestManager::keepSavedData(Quest& quest, const Json::Value& saved, const std::string& field) {
    // The quest's new data names what it keeps and of which kind: a count
    // (0 to 2^31 - 1) or a flag. A saved value of another kind, or out of
    // that range, is replaced with one line, as the quest would otherwise
    // read it as 0 unsaid and write that over it at its next count.
    Json::Value data = saved;
    // Walks the keys of the freshly made quest, not those of the save. Saved keys the new quest
    // does not name are carried over unchecked, as `data` began as a copy of the save.
    for (const std::string& key : quest.data.getMemberNames()) {
        if (!saved.isMember(key)) continue;
        const Json::Value& fresh = quest.data[key];
        const Json::Value& value = saved[key];
        const std::string name = field + " " + key;
        // The fresh value's kind decides how the saved one is read, and the fresh value is the
        // fallback. With a fresh count of 0, a saved text in its place is reported and becomes 0.
        if (fresh.isInt()) {
            data[key] = static_cast<Json::Int>(
                utils::readSavedInteger(value, name, 0, std::numeric_limits<std::int32_t>::max(), fresh.asInt()));
        } else if (fresh.isBool()) {
            data[key] = utils::readSavedBool(value, name, fresh.asBool());
        }
    }
    quest.data = std::move(data);
}

// Losses are counted over the whole list and reported once per kind, not once per entry. A key
// that gives no list leaves `into` as it was.
void QuestManager::readQuests(const Json::Value& value, const char* key,
                              std::unordered_map<std::string, std::unique_ptr<Quest>>& into) {
    const std::string field = std::string("m_questManager.") + key;
    const Json::Value* list = utils::savedList(value, key, field);
    if (list == nullptr) return;
    std::size_t malformed = 0;
    std::size_t unknown = 0;
    std::size_t untagged = 0;
    for (const Json::Value& element : *list) {
        // isObject comes first, because looking up a member by name is only valid on an object.
        if (!element.isObject() || !element["__id"].isString() || !element["__data"].isObject()) {
            ++malformed;
            continue;
        }
        const Json::Value& tag = element["__tag"];
        // A missing tag silently reads as 0; a tag of another kind also reads as 0 but is counted
        // for the report.
        if (!tag.isNull() && !tag.isInt()) ++untagged;
        // The kind and the reward come from the current script, so a rebalanced reward applies to
        // quests already under way.
        std::unique_ptr<Quest> quest = makeQuest(element["__id"].asString(), tag.isInt() ? tag.asInt() : 0);
        if (!quest) {
            ++unknown;
            continue;
        }
        keepSavedData(*quest, element["__data"], field + " " + quest->id);
        const std::string id = quest->id;
        // Filed under the id from the script's table. If two entries give the same id, the later
        // one replaces the earlier.
        into[id] = std::move(quest);
    }
    utils::reportLeftOut(field, malformed, "that are no quests (an object with a text \"__id\" and an object "
                                           "\"__data\")");
    utils::reportLeftOut(field, unknown, "of quests the game data does not know");
    if (untagged != 0) {
        utils::reportSavedLoss(field + ": " + std::to_string(untagged) + " entries whose \"__tag\" is no whole number "
                               "are read with the tag 0");
    }
}

// The order matters: syncStoryQuests looks into all three containers and m_successors, so it runs
// after they are read. Run earlier, it would take saved quests for new ones.
void QuestManager::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_questManager");
    m_dailyRenewals.read(value, kRenewalsRecord);
    m_completedQuests.clear();
    utils::readSavedList(value, "m_completedQuests", "m_questManager.m_completedQuests", "that are no texts",
                         [this](const Json::Value& id) {
                             if (id.isString()) m_completedQuests.insert(id.asString());
                             return id.isString();
                         });
    readQuests(value, "m_activeQuests", m_activeQuests);
    readQuests(value, "m_pendingQuests", m_pendingQuests);
    m_successors.clear();
    // Here the successors keep the script's order and duplicates; the constructor stores them
    // sorted and unique.
    for (auto& [id, successors] : questSequence()) m_successors[id] = std::move(successors);
    syncStoryQuests();
    // A record from before the version was written renews its daily
    // quests, as it always has; any other version is a repair.
    const Json::Value& version = value["m_saveVersion"];
    if (!version.isInt() || version.asInt() != kSaveVersion) {
        if (!version.isNull() && !m_dailyRenewals.empty()) {
            utils::reportSavedLoss("m_questManager.m_saveVersion " + utils::savedValueText(version) + " is not " +
                                   std::to_string(kSaveVersion) + "; the daily quests are renewed");
        }
        // An empty record means no date is claimed, so the next update() with a usable server time
        // builds the daily quests anew.
        m_dailyRenewals = ClaimedDates();
    }
}

} // namespace zorva
