#include "game/state/Transaction.h"

#include <new>
#include <utility>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/StateSnapshot.h"

namespace zorva {

namespace {

bool save(GameFlow::FailureNotice notice) {
    GameFlow* flow = services().flow;
    return flow == nullptr || flow->saveGame(notice);
}

// What the change announced, held back on the installed bus until the
// record is written; dropped unless published.
class HeldAnnouncements {
public:
    HeldAnnouncements() : m_bus(services().eventBus) {
        if (m_bus != nullptr) m_bus->startHolding();
    }
    ~HeldAnnouncements() { take(); }
    HeldAnnouncements(const HeldAnnouncements&) = delete;
    HeldAnnouncements& operator=(const HeldAnnouncements&) = delete;

    std::vector<std::function<void()>> take() {
        EventBus* bus = std::exchange(m_bus, nullptr);
        return bus != nullptr ? bus->stopHolding() : std::vector<std::function<void()>>{};
    }

private:
    EventBus* m_bus;
};

// Puts the state back as the snapshot took it. The records the change left
// alone stay the objects they are when there is memory to tell them; the
// putting back itself needs none.
void takeBack(StateSnapshot& before, GameState& state) noexcept {
    try {
        before.keepUnchanged(state);
    } catch (...) {
        // Those not told apart come back as new objects, as after a load.
    }
    before.restore(state);
}

} // namespace

bool Transaction::canSave(GameState& state) { return canSaveGameState(state, kSaveRoom); }

TransactionOutcome Transaction::commit(GameState& state, const std::function<TransactionOutcome()>& change) {
    std::vector<std::function<void()>> announcements;
    {
        // Made before anything changes: one that cannot be made (memory
        // running out) refuses the change, which has not started.
        StateSnapshot before(state);
        HeldAnnouncements held;
        TransactionOutcome outcome = TransactionOutcome::NotOffered;
        bool written = false;
        try {
            outcome = change();
            // Written before anything is announced: the player is never
            // shown goods the next start would not have.
            written = outcome == TransactionOutcome::Done && save(GameFlow::FailureNotice::ToldByCaller);
        } catch (...) {
            // Cut short (memory ran out): nothing of it stays.
            takeBack(before, state);
            throw;
        }
        // Refused, even after changing something, or not written: nothing
        // of it stays, and what it announced is dropped.
        if (!written) {
            takeBack(before, state);
            return outcome == TransactionOutcome::Done ? TransactionOutcome::NotSaved : outcome;
        }
        announcements = held.take();
    }
    // The record holds it: whatever happens now, the transaction is made.
    // Memory running out while it is announced costs the announcements
    // left (a quest or a statistic may miss it), never the change.
    try {
        for (const std::function<void()>& announce : announcements) announce();
        // What the quests and the statistics made of it is kept too.
        if (!announcements.empty()) save(GameFlow::FailureNotice::Told);
    } catch (const std::bad_alloc&) {
        tellOutOfMemory("a transaction made and saved could not be announced whole: out of memory");
    }
    return TransactionOutcome::Done;
}

bool Transaction::grant(GameState& state, const std::function<void()>& change) {
    {
        StateSnapshot before(state);
        try {
            change();
        } catch (...) {
            // Cut short (memory ran out): nothing of it stays, so that
            // granting it again gives it once.
            takeBack(before, state);
            throw;
        }
    }
    return save(GameFlow::FailureNotice::Told);
}

} // namespace zorva
