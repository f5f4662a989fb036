#include "game/state/Tutorial.h"

#include <algorithm>

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

// The stages by their texts, for the run's event log.
constexpr const char* kStageNames[] = {
    "TUTORIAL_STAGE_INVENTORY",
    "TUTORIAL_STAGE_SHOP",
    "TUTORIAL_STAGE_GALAXY_MAP",
    "TUTORIAL_STAGE_SOLAR_SYSTEM",
    "TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED",
    "TUTORIAL_STAGE_FIRST_MINING",
    "TUTORIAL_STAGE_SHIPS_LIST",
    "TUTORIAL_STAGE_MAP_ENTER_MINING",
    "TUTORIAL_STAGE_MAP_ENTER_FREEHUNT",
    "TUTORIAL_STAGE_MAP_ENTER_EXPLORATION",
    "TUTORIAL_STAGE_GALAXY_MAP_MINING",
    "TUTORIAL_STAGE_FIRST_ACTION",
    "TUTORIAL_STAGE_GAMEPAD_RADAR",
    "TUTORIAL_STAGE_SPEED_CONTROL",
    "TUTORIAL_STAGE_AIM",
};

bool isKnownStage(grelt::Id stage) {
    return std::any_of(std::begin(kStageNames), std::end(kStageNames),
                       [stage](const char* name) { return grelt::Id(name) == stage; });
}

std::string stageName(grelt::Id stage) {
    for (const char* name : kStageNames) {
        if (grelt::Id(name) == stage) return name;
    }
    return stage.toString();
}

} // namespace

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

bool Tutorial::isStageQueued(grelt::Id stage) const {
    return std::any_of(m_stageQueue.begin(), m_stageQueue.end(),
                       [stage](const QueueEntry& entry) { return entry.stageId == stage; });
}

bool Tutorial::tryEnqueue(grelt::Id stage, std::int32_t screen) {
    // Screens queue their hint at every visit and scripts at every attempt:
    // one entry a stage keeps the saved queue from growing with them.
    if (isStageCompleted(stage) || isStageQueued(stage)) return false;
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
    if (EventLog* log = services().eventLog) log->write("tutorial", stageName(stage));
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
    // Only the game's own stages mean anything; each is held once, so the
    // record stays as small as the list of stages whatever the save held.
    const std::size_t unknownDone = std::erase_if(m_stages, [](grelt::Id stage) { return !isKnownStage(stage); });
    if (unknownDone != 0) {
        utils::reportSavedLoss("m_tutorial.m_stages: " + std::to_string(unknownDone) +
                               " stages the game does not know are left out");
    }
    m_stageQueue.clear();
    const Json::Value* queue = utils::savedList(value, "m_stageQueue", "m_tutorial.m_stageQueue");
    if (queue == nullptr) return;
    std::unordered_set<grelt::Id> queued;
    std::size_t repeats = 0;
    std::size_t unknown = 0;
    std::size_t broken = 0;
    for (const Json::Value& element : *queue) {
        QueueEntry entry;
        // One entry that is no record costs only itself.
        if (!utils::readWhole([&] { entry.fromJson(element); })) {
            ++broken;
        } else if (!isKnownStage(entry.stageId)) {
            ++unknown;
        } else if (queued.insert(entry.stageId).second) {
            m_stageQueue.push_back(entry);
        } else {
            // Games saved while every visit queued again hold repeats: the
            // first entry of a stage is the one that counts.
            ++repeats;
        }
    }
    utils::reportLeftOut("m_tutorial.m_stageQueue", broken, "that are no records");
    utils::reportLeftOut("m_tutorial.m_stageQueue", unknown, "of stages the game does not know");
    // A repeat held nothing the first entry does not.
    if (repeats != 0) {
        utils::reportSavedValue("m_tutorial.m_stageQueue: " + std::to_string(repeats) +
                                " repeated entries are left out");
    }
}

} // namespace zorva
