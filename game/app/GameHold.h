#pragma once

#include <functional>
#include <memory>

namespace zorva {

// One holder's hold on the game. The pause menu, a lesson, a window over
// the level and the story told each take their own while they are up; the
// game stands still while any hold is held (or it is paused outright) and
// runs again only once the last one has let go. Letting go ends this hold
// and no other, whatever else holds the game meanwhile, so a lesson that
// closes under the pause menu leaves the level held by the menu.
//
// Move-only; it lets go when it ends, so a holder that goes without
// closing (its scene went) lets go all the same. A hold of a scene that
// has ended lets go of nothing: the next scene starts free of them.
class GameHold {
public:
    // The holds taken on one game, kept by the game's flow, which hears
    // when the first is taken and when the last lets go. Main thread only.
    class Set {
    public:
        explicit Set(std::function<void()> changed);

        GameHold take();
        bool any() const { return m_record->held > 0; }
        // Every hold taken so far ends now; their holders letting go later
        // changes nothing. Asks for no memory when the last end could make
        // the record of the next (a scene's teardown runs it).
        void endAll();

    private:
        friend class GameHold;
        struct Record {
            int held = 0;
            std::function<void()> changed;
        };
        std::shared_ptr<Record> m_record;
        // The record the next endAll starts, made ahead of it.
        std::shared_ptr<Record> m_spare;
    };

    GameHold() = default;
    GameHold(GameHold&& other) noexcept;
    GameHold& operator=(GameHold&& other) noexcept;
    GameHold(const GameHold&) = delete;
    GameHold& operator=(const GameHold&) = delete;
    ~GameHold();

    // A hold on the game through its flow (services().flow); one that holds
    // nothing when there is no flow.
    static GameHold take();
    // A hold kept alive by whatever copies the pointer (a callback that a
    // window keeps): it lets go when released or when the last copy goes.
    static std::shared_ptr<GameHold> share();

    void release();
    bool isHeld() const;

private:
    explicit GameHold(const std::shared_ptr<Set::Record>& record) : m_record(record) {}

    std::weak_ptr<Set::Record> m_record;
};

} // namespace zorva
