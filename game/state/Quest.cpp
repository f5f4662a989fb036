/*
 * Keeps quest progress in the JSON member `data` and reads it back. Counting quests hold a number
 * under "currentCount", one-event quests a flag under "completed", and isComplete() compares what
 * getProgress() finds there with the target. Data that is not an object reads as no progress, and
 * the writers replace it with a fresh object before they store anything.
 */
#include "game/state/Quest.h"

#include <cstdio>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/state/ProgressServices.h"

namespace zorva {

std::int32_t questDataInt(const Json::Value& data, const char* key) {
    // Looking up a key fails on a value such as an array or a string, so the shape is checked
    // first.
    if (!data.isObject()) return 0;
    const Json::Value& value = data[key];
    if (value.isBool()) return value.asBool() ? 1 : 0;
    if (value.isInt() || value.isUInt()) return value.asInt();
    if (value.isIntegral()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.asUInt64()));
    if (value.isDouble()) {
        const double number = value.asDouble();
        // The fraction is cut toward zero, so 2.7 gives 2; 1e20 and NaN fail the range test and
        // give 0.
        return (number > -2147483648.0 && number < 2147483648.0) ? static_cast<std::int32_t>(number) : 0;
    }
    return 0;
}

std::string Quest::getTitle() const {
    return guiText(grelt::Id::hash(id + "_title"));
}

void Quest::publishProgress() {
    publish(events::SimpleEvent{events::simple_event::QUEST_PROGRESS});
}

QuestCountable::QuestCountable(std::string questId, std::int32_t target) : Quest(std::move(questId)), count(target) {
    data["currentCount"] = 0;
}

std::int32_t QuestCountable::getProgress() const {
    return questDataInt(data, "currentCount");
}

void QuestCountable::addCount(std::int32_t amount) {
    // Counting wraps like the 32-bit counter it is instead of overflowing.
    const auto sum = static_cast<std::uint32_t>(getProgress()) + static_cast<std::uint32_t>(amount);
    if (!data.isObject()) data = Json::Value(Json::objectValue);
    data["currentCount"] = static_cast<std::int32_t>(sum);
}

QuestJustComplete::QuestJustComplete(std::string questId) : Quest(std::move(questId)) {
    data["completed"] = false;
}

std::int32_t QuestJustComplete::getProgress() const {
    // Only a boolean true counts as done; a number 1 stored here reads as 0.
    return data.isObject() && data["completed"].isBool() && data["completed"].asBool() ? 1 : 0;
}

void QuestJustComplete::markDone() {
    if (!data.isObject()) data = Json::Value(Json::objectValue);
    data["completed"] = true;
}

} // namespace zorva
