// Any settings text either is refused as not a JSON object, or gives a
// table in which each group holds at most one bit, no two groups share one,
// and every mask is made of bits the table hands out.
#include "engine/physics/PhysicsSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <json/value.h>

#include "engine/core/JsonUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json::Value root = grelt::JsonUtils::fromString(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!root.isObject()) {
        return -1;
    }
    const grelt::PhysicsSettings settings = grelt::PhysicsSettings::fromJson(root);
    std::uint16_t handedOut = 0;
    for (const auto& [name, group] : settings.collisionGroups) {
        const auto bits = static_cast<std::uint16_t>(group.group);
        if ((bits & (bits - 1)) != 0 || (bits & handedOut) != 0) {
            std::abort();
        }
        handedOut |= bits;
        if (settings.findCollisionGroup(name) != &group) {
            std::abort();
        }
    }
    for (const auto& [name, group] : settings.collisionGroups) {
        if ((static_cast<std::uint16_t>(group.mask) & ~handedOut) != 0) {
            std::abort();
        }
    }
    return 0;
}
