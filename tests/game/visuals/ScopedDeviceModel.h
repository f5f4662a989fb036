#pragma once

#include <optional>
#include <string>

#include "engine/platform/Platform.h"

namespace zorva::test {

// The device model the game sees, for a scope (a phone identifier such as
// "iPhone6,1" makes the low-end class); the machine's own afterwards.
class ScopedDeviceModel {
public:
    explicit ScopedDeviceModel(const char* model) { grelt::platform::setDeviceModel(std::string(model)); }
    ~ScopedDeviceModel() { grelt::platform::setDeviceModel(std::nullopt); }
    ScopedDeviceModel(const ScopedDeviceModel&) = delete;
    ScopedDeviceModel& operator=(const ScopedDeviceModel&) = delete;
};

} // namespace zorva::test
