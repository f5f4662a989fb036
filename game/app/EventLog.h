#pragma once

#include <cstdint>
#include <iosfwd>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace zorva {

// The run's event log, for the shell's test runs (--event-log): what
// happened, one line per event, in the order it happened:
//
//   FRAME SECONDS KIND DETAILS
//   120 0.000 scene level
//   121 0.050 event MissionStarted ss_flamy_battle_1
//   180 3.000 sound event:/Gameplay/weapon_pixel_gun
//   400 14.000 analytics mission_dropped id=ss_flamy_battle_1
//
// FRAME is the shell's frame number (the one its input scripts name),
// SECONDS the frame clock since the current scene appeared (fixed steps in a
// recorded run, so two runs write the same lines), KIND one word, DETAILS
// the rest of the line. Any part of the game appends its own kinds through
// the installed log (services().eventLog, null when no log is kept):
//
//   if (EventLog* log = services().eventLog) log->write("trigger", "onUpdate");
//
// The kinds written today are listed in shell/linux/README.md. Line breaks
// inside DETAILS become spaces, so a line is always one event. Main thread
// only.
//
// Events published on the game's bus are written as "event" lines by
// publish() (game/app/GameServices.h), each in the words set for its type
// (the game's events get theirs from addEventTexts, game/database); a type
// without words is written by its type name.
class EventLog {
public:
    // Writes to the file, which it creates or empties; nothing (with why)
    // when it cannot be opened.
    static std::unique_ptr<EventLog> open(const std::string& path, std::string& error);
    // Writes to a stream the caller keeps alive (tests).
    explicit EventLog(std::ostream& out);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The frame the next lines belong to; set by the shell before each frame.
    void setFrame(std::int64_t frame) { m_frame = frame; }
    std::int64_t frame() const { return m_frame; }

    // Lines before the first scene count from now: the start of the game,
    // once the frame clock runs as the run asked.
    void startClock() { m_sceneStartMicros = frameClockMicros(); }
    // A scene appeared: its clock starts now and a "scene NAME" line says so.
    void sceneShown(std::string_view name);
    // Seconds since the last scene appeared, by the engine's frame clock.
    double secondsInScene() const;

    void write(std::string_view kind, std::string_view details);
    // Told every line as it is written, as "KIND DETAILS" (the shell's input
    // scripts steer by it); one listener, replaced by the next.
    void setListener(std::function<void(std::string_view line)> listener) { m_listener = std::move(listener); }

    // How events of a type are written: "event TEXT".
    template <class Event>
    void setText(std::function<std::string(const Event&)> text) {
        m_texts[std::type_index(typeid(Event))] = [text = std::move(text)](const void* event) {
            return text(*static_cast<const Event*>(event));
        };
    }
    template <class Event>
    void event(const Event& event) {
        write("event", textOf(typeid(Event), &event));
    }

    // Flushed after every line, so a run that dies leaves what it wrote.
    bool good() const;

private:
    static std::int64_t frameClockMicros();
    std::string textOf(const std::type_info& type, const void* event) const;

    std::unordered_map<std::type_index, std::function<std::string(const void*)>> m_texts;
    std::function<void(std::string_view)> m_listener;
    std::unique_ptr<std::ostream> m_file;
    std::ostream* m_out = nullptr;
    std::int64_t m_frame = 0;
    std::int64_t m_sceneStartMicros = 0;
};

} // namespace zorva
