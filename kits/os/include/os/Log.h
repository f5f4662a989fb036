#pragma once

#include <functional>
#include <string_view>

namespace os {

// The platform's diagnostic log: one line per call, to standard error with a
// time stamp unless a sink was installed. Any thread. Callers never pass
// secrets, headers or bodies: the lines are for people reading a console.
void log(std::string_view line);

// Replaces where lines go (tests capture them); an empty sink restores
// standard error.
void setLogSink(std::function<void(std::string_view line)> sink);

} // namespace os
