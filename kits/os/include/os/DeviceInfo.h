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

    // This installation's vendor identifier: a random UUID (version 4, upper
    // case, as "E621E1F8-C36C-495A-93FC-0C247A3E6E5F") made the first time it
    // is asked for and kept in the profile's user defaults, so it stays the
    // same across runs and says nothing about the machine. Empty when none is
    // stored and a new one cannot be stored.
    static std::string vendorId();
    static constexpr const char* kVendorIdKey = "identifierForVendor";
    // Whether the text has the form vendorId gives.
    static bool isVendorId(const std::string& text);
};

} // namespace os
