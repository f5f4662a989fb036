/*
 * Turns visuals events into log text and settles those that nothing plays.
 */
#include "game/gameplay/Visuals.h"

#include <utility>

namespace zorva {

const char* visualsEventName(VisualsEvent event) {
    switch (event) {
    case VisualsEvent::START_DYING:
        return "START_DYING";
    case VisualsEvent::EXPLODE:
        return "EXPLODE";
    case VisualsEvent::ENGINES_ON:
        return "ENGINES_ON";
    case VisualsEvent::ENGINES_OFF:
        return "ENGINES_OFF";
    }
    return "UNKNOWN";
}

void skipVisualsEvent(VisualsEvent event, std::function<void()>& onDone) {
    // Moved out and cleared before the call, so the caller's callback is already empty while it
    // runs and cannot run twice.
    std::function<void()> done = std::move(onDone);
    onDone = nullptr;
    const bool deathStep = event == VisualsEvent::START_DYING || event == VisualsEvent::EXPLODE;
    if (deathStep && done) done();
}

} // namespace zorva
