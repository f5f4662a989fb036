#pragma once

#include <cstdint>

namespace zorva {
class DefaultWindow;
}

// Events that the game's application layer publishes. Each subsystem declares
// the events it publishes beside its own code, in the same namespace.
namespace zorva::events {

// A bare number agreed between publisher and subscriber; every SimpleEvent
// handler hears every id and decides by the id whether it cares.
struct SimpleEvent {
    std::int32_t id = 0;
};

// A default window has died. Published by the window itself; declared here
// because the game's sounds, at the bottom of the game, play the closing
// popup sound for it. The window is valid only during the publish call.
struct UiDefaultWindowDied {
    DefaultWindow* window = nullptr;
};

} // namespace zorva::events
