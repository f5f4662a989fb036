#include "game/state/Tutorial.h"

#include <algorithm>

#include "game/app/GameServices.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

Json::Value Tutorial::QueueEntry::toJson() const {
    Json::Value value(Json::objectValue);
    value["screen"] = screen;
    utils::writeId(value, "stageId", stageId);
    return value;
}

void Tutorial::QueueEntry::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_stageQueue");
    utils::readField(value, "screen", screen);
    utils::readField(value, "stageId", stageId);
}

Tutorial::Tutorial() {
    m_stages.max_load_factor(1.0f);
}

bool Tutorial::tryEnqueue(grelt::Id stage, std::int32_t screen) {
    if (isStageCompleted(stage)) return false;
    m_stageQueue.emplace_back(screen, stage);
    return true;
}

template <class Match>
bool Tutorial::showFirst(Match matches) {
    const auto found = std::find_if(m_stageQueue.begin(), m_stageQueue.end(), [&](const QueueEntry& entry) {
        return matches(entry) && !isStageCompleted(entry.stageId);
    });
    if (found == m_stageQueue.end()) return false;
    const grelt::Id stage = found->stageId;
    // Completed and dequeued before it shows: a hint that pauses the game or
    // polls again from its own callbacks finds the record settled.
    m_stages.insert(stage);
    m_stageQueue.erase(found);
    if (const auto& show = services().tutorialStage) show(stage);
    return true;
}

bool Tutorial::tryShow(std::int32_t screen) {
    return showFirst([screen](const QueueEntry& entry) { return entry.screen == screen; });
}

bool Tutorial::tryShowStage(grelt::Id stage) {
    return showFirst([stage](const QueueEntry& entry) { return entry.stageId == stage; });
}

Json::Value Tutorial::toJson() const {
    Json::Value value(Json::objectValue);
    utils::writeIdSet(value, "m_stages", m_stages);
    Json::Value queue(Json::arrayValue);
    for (const QueueEntry& entry : m_stageQueue) queue.append(entry.toJson());
    value["m_stageQueue"] = std::move(queue);
    return value;
}

void Tutorial::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_tutorial");
    utils::readIdSet(value, "m_stages", m_stages);
    m_stageQueue.clear();
    if (!value.isMember("m_stageQueue")) return;
    for (const Json::Value& element : utils::expectArray(value["m_stageQueue"], "m_stageQueue")) {
        QueueEntry entry;
        entry.fromJson(element);
        m_stageQueue.push_back(entry);
    }
}

} // namespace zorva
