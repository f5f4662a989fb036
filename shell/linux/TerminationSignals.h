#pragma once

namespace shell {

// SIGTERM, SIGINT and SIGHUP (a logout or a shutdown, `kill`, Ctrl+C in the
// terminal, the terminal closed) ask the run to end as closing its window
// does: the game is saved and the program exits as after a close. The
// handler, which may run on any thread at any moment, only notes the
// signal; the frame loop asks for it once a frame and ends the run.
//
// The same signal again while the first is being answered (a run that does
// not end, a save that takes too long for whoever sends it) is the
// default's again: the program is ended at once, as it would have been
// without this. Another of the three is only the same request (a session's
// end sends SIGTERM and SIGHUP together).
//
// The handlers are the process's, so one object at a time; it puts the
// handlers it found back when it goes.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The signal that asked the run to end, or 0 while none has.
    int taken() const;
    // "SIGTERM", "SIGINT" or "SIGHUP".
    static const char* name(int signal);
};

} // namespace shell
