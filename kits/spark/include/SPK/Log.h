#pragma once
// The kit never prints on its own. Setters that correct bad input, and
// modifiers that cannot work, describe what they did through this hook; the
// text is "<Class>::<method>(<argument types>) - <problem> - <correction>".

#include <functional>
#include <string>

namespace SPK {

enum class LogLevel { Info, Warning, Error };

using LogHandler = std::function<void(LogLevel level, const std::string& message)>;

// Installs the receiver of kit messages; an empty handler silences the kit
// (the default). Thread-safe.
void setLogHandler(LogHandler handler);

// Sends a message to the installed handler, if any.
void logMessage(LogLevel level, const std::string& message);

} // namespace SPK
