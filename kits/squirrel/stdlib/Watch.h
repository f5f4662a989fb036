#pragma once
// Shared by the standard libraries: long work inside one native call is told
// to the machine's watch (sq_watchwork) as it goes, so that a host's time
// budget stops a script in the middle of a large copy or a hard pattern as
// it would stop a loop.
#include <cstddef>

#include "squirrel.h"

namespace sqstd {

// The most bytes copied or filled between two looks at the watch: a
// fraction of a millisecond on a slow machine.
constexpr std::size_t kWatchChunkBytes = std::size_t{64} << 10;

// True while the run may go on; false, the budget's error raised, when the
// native must return SQ_ERROR.
inline bool watchBytes(HSQUIRRELVM v, std::size_t bytes) {
    return SQ_SUCCEEDED(sq_watchwork(v, static_cast<SQInteger>(bytes / SQ_WATCH_BYTES_PER_UNIT)));
}

inline bool watchSteps(HSQUIRRELVM v, std::size_t steps) {
    return SQ_SUCCEEDED(sq_watchwork(v, static_cast<SQInteger>(steps)));
}

}  // namespace sqstd
