/*
 * Gives each test a fresh temporary folder and makes a subfolder of it the platform's bundle root,
 * undoing both afterwards. A derived fixture that overrides SetUp or TearDown must call these
 * versions.
 */
#pragma once

#include "engine/platform/Platform.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace grelt::testing {

// A throw-away bundle folder installed as the bundle root.
class BundleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "grelt-resources-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so outer can be set only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        outer = pattern;
        // Keeping the bundle one level down leaves room for files outside the root that are still
        // removed.
        bundle = outer / "bundle";
        std::filesystem::create_directories(bundle);
        platform::setBundleRoot(bundle);
    }
    void TearDown() override {
        platform::setBundleRoot({});
        std::filesystem::remove_all(outer);
    }

    void write(const std::filesystem::path& relative, const std::string& content) {
        const auto full = bundle / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
    }

    std::filesystem::path outer;
    std::filesystem::path bundle;
};

} // namespace grelt::testing
