#include "os/DeviceInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace os {
namespace {

TEST(DeviceInfo, ModelIsTheMachineNameUnlessSet) {
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(DeviceInfo::modelIdentifier(), name.machine);
    DeviceInfo::setModelIdentifier("iPhone6,1");
    EXPECT_EQ(DeviceInfo::modelIdentifier(), "iPhone6,1");
    DeviceInfo::setModelIdentifier(std::nullopt);
    EXPECT_EQ(DeviceInfo::modelIdentifier(), name.machine);
}

TEST(DeviceInfo, HasAtLeastOneHardwareThread) {
    EXPECT_GE(DeviceInfo::hardwareThreads(), 1u);
}

} // namespace
} // namespace os
