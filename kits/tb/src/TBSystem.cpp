/*
 * Supplies the time through replaceable hooks, with a built-in default on the steady clock.
 */
#include "tb/TBSystem.h"

#include <chrono>

namespace tb {

double TBSystemHooks::GetTimeMS() {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    // Integer division drops fractions: 1999 microseconds give 1.
    return static_cast<double>(us / 1000);
}

namespace {
TBSystemHooks g_default_hooks;
TBSystemHooks* g_hooks = nullptr;
}  // namespace

// The pointer is stored as it is and must outlive its use; null brings back the default.
void TBSystem::SetHooks(TBSystemHooks* hooks) { g_hooks = hooks; }
TBSystemHooks& TBSystem::Hooks() { return g_hooks ? *g_hooks : g_default_hooks; }

}  // namespace tb
