#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/database/ISerializable.h"

namespace zorva {

// The screens a queued tutorial stage waits for.
enum class TutorialScreen : std::int32_t { HANGAR = 0, GALAXY_MAP = 1, SOLAR_SYSTEM = 2, LEVEL = 3 };

// The tutorial's saved progress: the one-time hints already completed and
// the hints waiting for the screen that shows them. Showing a hint is the
// screens' work; this record only keeps what is done and what waits.
class Tutorial : public grelt::NonCopyable, public ISerializable {
public:
    // A queued hint and the screen (0 hangar, 1 galaxy map, 2 solar system,
    // 3 level) that should show it.
    struct QueueEntry : ISerializable {
        QueueEntry() = default;
        QueueEntry(std::int32_t screenIn, grelt::Id stage) : screen(screenIn), stageId(stage) {}

        // {"screen": n, "stageId": "<Id hash>"}.
        Json::Value toJson() const override;
        void fromJson(const Json::Value& value) override;

        std::int32_t screen = 0;
        grelt::Id stageId;
    };

    Tutorial();

    // Queues the stage for the screen; false, with nothing queued, when the
    // stage is already completed or already queued (for any screen).
    bool tryEnqueue(grelt::Id stage, std::int32_t screen);
    bool isStageQueued(grelt::Id stage) const;
    // Shows the first stage queued for the screen that is not completed yet
    // (through the installed services().tutorialStage), completes it and
    // takes its entry off the queue; false when none is queued. Entries of
    // stages completed meanwhile are passed over and stay.
    bool tryShow(std::int32_t screen);
    // The same for one stage, whichever screen it was queued for: a screen
    // that waits for its own hint is not held up by older entries.
    bool tryShowStage(grelt::Id stage);
    // Completes a stage without showing it; queued entries stay.
    void markStageCompleted(grelt::Id stage) { m_stages.insert(stage); }
    bool isStageCompleted(grelt::Id stage) const { return m_stages.count(stage) != 0; }

    const std::unordered_set<grelt::Id>& getCompletedStages() const { return m_stages; }
    const std::vector<QueueEntry>& getQueue() const { return m_stageQueue; }

    // {"m_stages": [...], "m_stageQueue": [entry, ...]}; a stage queued more
    // than once keeps its first entry.
    Json::Value toJson() const override;
    void fromJson(const Json::Value& value) override;

private:
    template <class Match>
    bool showFirst(Match matches);

    std::unordered_set<grelt::Id> m_stages;
    std::vector<QueueEntry> m_stageQueue;
};

} // namespace zorva
