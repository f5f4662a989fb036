#pragma once

#include <cstdint>

// Events that the game's application layer publishes. Each subsystem declares
// the events it publishes beside its own code, in the same namespace.
namespace zorva::events {

// A bare number agreed between publisher and subscriber; every SimpleEvent
// handler hears every id and decides by the id whether it cares.
struct SimpleEvent {
    std::int32_t id = 0;
};

} // namespace zorva::events
