#include "os/Profile.h"
#include "os/UserDefaults.h"

#include <gtest/gtest.h>

namespace os {
namespace {

TEST(Profile, StandardDefaultsLiveUnderTheProfileFolder) {
    const auto before = profileFolder();
    EXPECT_FALSE(before.empty());
    setProfileFolder("/tmp/grelt-profile-test");
    EXPECT_EQ(profileFolder(), std::filesystem::path("/tmp/grelt-profile-test"));
    EXPECT_EQ(UserDefaults::standard().folder(), std::filesystem::path("/tmp/grelt-profile-test/defaults"));
    setProfileFolder(before);
}

} // namespace
} // namespace os
