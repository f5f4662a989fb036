#include "shell/linux/TerminationSignals.h"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace shell {
namespace {

// Written from the handler: a lock-free atomic is all a handler may touch.
std::atomic<int> g_taken{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void onSignal(int signal) {
    int taken = 0;
    if (g_taken.compare_exchange_strong(taken, signal) || taken != signal) {
        // The first, or another one that asks the same (a session's end
        // sends SIGTERM and SIGHUP together).
        return;
    }
    // The same again: the default, which ends the program (sigaction and
    // raise are safe in a handler).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

TerminationSignals::TerminationSignals() {
    g_taken = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A file being written or a wait under way when one comes goes on: the
    // frame loop, not the call it interrupted, answers it.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

int TerminationSignals::taken() const { return g_taken.load(); }

const char* TerminationSignals::name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace shell
