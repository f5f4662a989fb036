#include "game/app/GameServices.h"

#include <cstdio>

#include "game/app/GameFlow.h"

namespace zorva {

namespace {
const GameServices kNoServices;
// The one piece of process-wide state of the game: the newest living install.
// Only ScopedGameServices changes it, so every install is undone.
ScopedGameServices* g_newest = nullptr;
} // namespace

const GameServices& services() {
    return g_newest != nullptr ? g_newest->table_ : kNoServices;
}

ScopedGameServices::ScopedGameServices(const GameServices& installed) : table_(installed), previous_(g_newest) {
    g_newest = this;
}

ScopedGameServices::~ScopedGameServices() {
    if (g_newest == this) {
        g_newest = previous_;
        return;
    }
    // Ended before a newer scope: unlink it from under that one.
    for (ScopedGameServices* scope = g_newest; scope != nullptr; scope = scope->previous_) {
        if (scope->previous_ == this) {
            scope->previous_ = previous_;
            return;
        }
    }
}

void tellOutOfMemory(const char* line) noexcept {
    if (GameFlow* flow = services().flow) {
        flow->tellOutOfMemory(line);
    } else {
        std::fprintf(stderr, "zorva: %s\n", line);
    }
}

} // namespace zorva
