#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
//
// Frames must not go backwards.
struct ScriptedEvent {
    std::int64_t frame = 0;
    os::Event event;
};

class InputScript {
public:
    // Nothing, with "line N: reason" in `error`, for a malformed script.
    static std::optional<InputScript> parse(const std::string& text, std::string& error);
    static std::optional<InputScript> load(const std::string& path, std::string& error);

    // The events due before frame `frame`, in script order; each only once.
    std::vector<os::Event> take(std::int64_t frame);
    bool empty() const { return m_next >= m_events.size(); }
    const std::vector<ScriptedEvent>& events() const { return m_events; }

private:
    std::vector<ScriptedEvent> m_events;
    std::size_t m_next = 0;
};

} // namespace shell
