#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Event.h"

namespace shell {

// Events scripted for a run, each delivered just before the frame it names.
// One event a line, '#' starts a comment:
//
//   FRAME touch began|moved|ended|cancelled ID X Y    (X, Y in view points)
//   FRAME mouse move X Y                              (the pointer without a touch)
//   FRAME mouse right|middle down|up X Y
//   FRAME mouse wheel NOTCHES                         (positive: away from the user)
//   FRAME key down|up NAME                            (a key of KeyMap: A, Up, LeftShift...)
//   FRAME pad connect PAD [NAME [accelerometer]]      (accelerometer: the pad has one)
//   FRAME pad disconnect PAD [NAME]
//   FRAME pad button PAD NAME down|up
//   FRAME pad axis PAD NAME VALUE                     (VALUE in -1..1)
//   FRAME pad accelerometer PAD X Y Z                 (m/s^2 along the pad's axes)
//   FRAME minimise | restore | close
//   FRAME click ID                                    (taps the widget with that id)
//   FRAME wait ID                                     (waits until that widget shows)
//   FRAME hunt [off|stand-off]                        (the hunting hand takes the mouse, or lets go;
//                                                     standing off it keeps the throttle too)
//   FRAME until TEXT                                  (waits until the event log says so)
//   FRAME kill                                        (the run dies at once, as by SIGKILL: nothing
//                                                     is saved or closed; for tests of what a hard
//                                                     end leaves on disk)
//
// FRAME is the run's frame number, SCENE+N: the N-th frame after the scene
// with that id last showed ("level+40"), or log+N: the N-th frame after the
// event-log line the last until line waited for. Lines are taken in order: a
// line waits until the one before it was taken, and a line anchored to a
// scene waits until that scene shows (again, when another one showed since).
// Frames must not go backwards between lines of the same anchor. A click,
// a wait, a hunt or a kill line is the player's runner to do (it needs the GUI or the
// HUD): take() stops before it, dueRunnerLine() hands it over once due, and
// the lines after it wait until runnerLineDone(). An until line holds the
// lines after it until the game's event log writes (noteLog) a line whose
// kind and details begin with TEXT, whole words, after the line before it was
// taken: a run then steers by what happened, not by the frame it happened in
// for one build.
struct ScriptedEvent {
    // The frame number, or the offset from the anchor scene's showing.
    std::int64_t frame = 0;
    // The anchor scene's id text; empty for a plain frame number.
    std::string scene;
    os::Event event;
    // A click line: the id text of the widget to tap; empty for an event.
    std::string click;
    // A wait line: like a click on `click`, but nothing is pressed.
    bool waitOnly = false;
    // A hunt line: the runner's hunting hand starts (true) or stops (false).
    std::optional<bool> hunt;
    // A hunt line's hand stands off (HuntingHand::setStandOff).
    bool standOff = false;
    // A kill line: the runner kills its own process.
    bool kill = false;
    // An until line: the start of the event-log line it waits for.
    std::string until;
    // Anchored to the event-log line the last until line waited for.
    bool afterLog = false;

    bool isRunnerLine() const { return !click.empty() || hunt.has_value() || kill; }
};

// The scene the run shows now, as the game reports it: its id (the hash of
// its id text) and the frame in which it showed; `shown` counts showings.
struct ShownScene {
    std::uint32_t id = 0;
    std::int64_t frame = 0;
    std::uint64_t shown = 0;
};

class InputScript {
public:
    // Nothing, with "line N: reason" in `error`, for a malformed script.
    static std::optional<InputScript> parse(const std::string& text, std::string& error);
    static std::optional<InputScript> load(const std::string& path, std::string& error);

    // The events due before frame `frame`, in script order; each only once.
    // Lines anchored to a scene wait while no scene (or another) shows.
    std::vector<os::Event> take(std::int64_t frame, const ShownScene* scene = nullptr);
    // The click, wait, hunt or kill line that is next and due, or null.
    const ScriptedEvent* dueRunnerLine(std::int64_t frame, const ShownScene* scene = nullptr) const;
    void runnerLineDone();
    // A line the game's event log wrote in that frame ("KIND DETAILS").
    void noteLog(std::int64_t frame, std::string_view line);
    // The until line that is next, due and still waiting for its log line,
    // or null.
    const ScriptedEvent* dueUntil(std::int64_t frame, const ShownScene* scene = nullptr) const;
    // The script has until lines: the run must hand it the event log.
    bool usesLog() const;
    bool empty() const { return m_next >= m_events.size(); }
    const std::vector<ScriptedEvent>& events() const { return m_events; }

private:
    bool due(const ScriptedEvent& event, std::int64_t frame, const ShownScene* scene) const;

    std::vector<ScriptedEvent> m_events;
    std::size_t m_next = 0;
    // The frame of the log line the next until line waits for, once written.
    std::int64_t m_untilSeenAt = -1;
    // The frame log+N lines count from.
    std::int64_t m_logAnchor = -1;
};

} // namespace shell
