// How much of the calling thread's own C stack the machine may still use.
//
// Some of the machine's work recurses on the C stack as deep as a script
// makes it: following a delegate chain, a metamethod whose work calls
// another, a callable whose _call is another callable, a thread calling a
// thread, the compiler descending into nested code. Counting levels alone
// cannot keep those within the stack: a level's frames differ between
// builds (a sanitizer's are several times larger) and the stack differs
// between threads. So each such recursion also measures the stack it has
// used and stops, with a script error, while a reserve is still left: for
// the host functions a script calls at that depth and for reporting the
// error.
#pragma once

struct SQCStack {
    // True when the calling thread's stack has no more than its reserve
    // left (never on a thread whose stack cannot be told).
    static bool Low();
    // While one lives on this thread, half of the reserve is open to the
    // work under it: the error handler reporting an error raised because
    // the stack was low.
    struct Headroom {
        Headroom();
        ~Headroom();
        Headroom(const Headroom &) = delete;
        Headroom &operator=(const Headroom &) = delete;
    };
};
