#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/resources/MemoryFileSystem.h"
#include "game/database/ScriptValue.h"
#include "game/database/StandaloneGameData.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva::testing {

// A data tree in memory with the three required configs (empty of
// content), a script machine with the catalog types, and the reports the
// database makes while it loads.
class GameDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        files_.write("data/configs/common_gameplay.json", "{}");
        files_.write("data/configs/solar_systems.json", "{}");
        files_.write("data/configs/galaxy_map.json", R"({"solar_systems": []})");
        data_ = std::make_unique<StandaloneGameData>(files_);
        data_->database().setLogSink([this](const std::string& line) { reports_.push_back(line); });
    }

    void TearDown() override {
        data_.reset();
        if (languageUp_) tb::tb_core_shutdown();
    }

    // Runs script text in the machine; fails the test when it does not run.
    void run(const std::string& script) {
        files_.write("data/script/Fixture.nut", script);
        std::string error;
        ASSERT_TRUE(data_->runScript("data/script/Fixture.nut", error)) << error;
    }

    // A root-table value of the machine.
    ScriptValue global(const char* name) const {
        return ScriptValue(Sqrat::RootTable(data_->vm())).require(name);
    }

    // Brings the GUI language table up with "KEY text" lines.
    void loadLanguage(const std::string& lines) {
        if (!languageUp_) tb::tb_core_init(nullptr);
        languageUp_ = true;
        tb::g_tb_lng->LoadData(lines.data(), lines.size());
    }

    GameDatabase& database() { return data_->database(); }

    grelt::MemoryFileSystem files_;
    std::unique_ptr<StandaloneGameData> data_;
    std::vector<std::string> reports_;
    bool languageUp_ = false;
};

} // namespace zorva::testing
