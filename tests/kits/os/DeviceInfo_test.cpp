#include "os/DeviceInfo.h"

#include "os/Profile.h"
#include "os/UserDefaults.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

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

// Points the profile at a fresh folder for one test.
class VendorIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = profileFolder();
        std::string pattern = (std::filesystem::temp_directory_path() / "grelt-vendor-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setProfileFolder(root / "a");
    }
    void TearDown() override {
        setProfileFolder(previous);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path previous;
    std::filesystem::path root;
};

TEST_F(VendorIdTest, MadeOnceAndKeptPerProfile) {
    const std::string first = DeviceInfo::vendorId();
    ASSERT_TRUE(DeviceInfo::isVendorId(first)) << first;
    EXPECT_EQ(first[14], '4') << "a random (version 4) UUID";
    EXPECT_NE(std::string("89AB").find(first[19]), std::string::npos) << "the RFC 4122 variant";
    EXPECT_EQ(DeviceInfo::vendorId(), first);

    setProfileFolder(root / "b");
    const std::string other = DeviceInfo::vendorId();
    EXPECT_TRUE(DeviceInfo::isVendorId(other));
    EXPECT_NE(other, first);
    setProfileFolder(root / "a");
    EXPECT_EQ(DeviceInfo::vendorId(), first);
}

TEST_F(VendorIdTest, ADamagedRecordIsReplaced) {
    const std::string bad = "not-a-uuid";
    ASSERT_TRUE(UserDefaults::standard().setData(DeviceInfo::kVendorIdKey,
                                                 std::vector<std::uint8_t>(bad.begin(), bad.end())));
    const std::string id = DeviceInfo::vendorId();
    EXPECT_TRUE(DeviceInfo::isVendorId(id));
    EXPECT_EQ(DeviceInfo::vendorId(), id);
}

TEST(DeviceInfo, VendorIdForm) {
    const std::pair<const char*, bool> cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true}, {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},     {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false}, {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(DeviceInfo::isVendorId(text), expected) << text;
    }
}

} // namespace
} // namespace os
