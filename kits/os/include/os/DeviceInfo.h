#pragma once

#include <optional>
#include <string>

namespace os {

// Facts about the machine the game runs on.
class DeviceInfo {
public:
    // The model identifier: the kernel's machine name (e.g. "x86_64") unless
    // one was set (a phone identifier such as "iPhone6,1" to emulate that
    // device's class).
    static std::string modelIdentifier();
    static void setModelIdentifier(std::optional<std::string> model);

    // At least 1.
    static unsigned hardwareThreads();
};

} // namespace os
