#include "shell/linux/TerminationSignals.h"

#include <csignal>

#include <gtest/gtest.h>
#include <signal.h>

namespace shell {
namespace {

struct Asked {
    int signal;
    int other;  // another of the three, sent after it
    const char* name;
};

const Asked kAsked[] = {
    {SIGTERM, SIGHUP, "SIGTERM"},
    {SIGINT, SIGTERM, "SIGINT"},
    {SIGHUP, SIGTERM, "SIGHUP"},
};

// Each of the three is noted, not obeyed: the run goes on until its loop
// asks. Another of them after it changes nothing (a session's end sends two).
TEST(TerminationSignals, EachIsNotedForTheLoopAndAnotherAfterItChangesNothing) {
    for (const Asked& asked : kAsked) {
        SCOPED_TRACE(asked.name);
        const TerminationSignals signals;
        EXPECT_EQ(signals.taken(), 0);
        ASSERT_EQ(std::raise(asked.signal), 0);
        EXPECT_EQ(signals.taken(), asked.signal);
        ASSERT_EQ(std::raise(asked.other), 0);
        EXPECT_EQ(signals.taken(), asked.signal) << "the first one asked";
        EXPECT_STREQ(TerminationSignals::name(signals.taken()), asked.name);
    }
}

// The same signal again, while the first is being answered, ends the
// program at once by that signal, as it would have without the handlers:
// a run that does not end can still be stopped.
TEST(TerminationSignals, TheSameOneAgainEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Asked& asked : kAsked) {
        SCOPED_TRACE(asked.name);
        EXPECT_EXIT(
            {
                const TerminationSignals signals;
                std::raise(asked.signal);
                std::raise(asked.signal);
                std::_Exit(0);  // not reached
            },
            ::testing::KilledBySignal(asked.signal), "");
    }
}

// The handlers found are put back when the object goes.
TEST(TerminationSignals, TheHandlersFoundArePutBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        const TerminationSignals signals;
        struct sigaction during {};
        sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

} // namespace
} // namespace shell
