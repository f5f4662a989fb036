#include "shell/linux/ShellOptions.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(ShellOptions, DefaultsAndEveryOption) {
    std::string error;
    auto plain = parseShellOptions({}, "/repo", error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bundle, "/repo");
    EXPECT_FALSE(plain->headless);
    EXPECT_FALSE(plain->frames);
    EXPECT_EQ(plain->width, 1280);
    EXPECT_EQ(plain->height, 720);
    EXPECT_TRUE(plain->server.empty()) << "offline unless a server is given";

    auto full = parseShellOptions({"--bundle", "/b", "--headless", "--frames", "120", "--screenshot", "s.png",
                                   "--size", "128x72", "--scale", "3", "--profile", "/p", "--input", "i.txt",
                                   "--world", "data/worlds/x.world", "--server", "https://games.example.com", "--trace",
                                   "--show-window", "save_game"},
                                  "/repo", error);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->bundle, "/b");
    EXPECT_TRUE(full->headless);
    EXPECT_EQ(full->frames, 120);
    EXPECT_EQ(full->screenshot, "s.png");
    EXPECT_EQ(full->width, 128);
    EXPECT_EQ(full->height, 72);
    EXPECT_EQ(full->scale, 3.0);
    EXPECT_EQ(full->profile, "/p");
    EXPECT_EQ(full->input, "i.txt");
    EXPECT_EQ(full->world, "data/worlds/x.world");
    EXPECT_EQ(full->server, "https://games.example.com");
    EXPECT_TRUE(full->trace);
    EXPECT_EQ(full->showWindow, "save_game");
    EXPECT_TRUE(plain->showWindow.empty());
}

TEST(ShellOptions, BadCommandLinesAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},           {"--frames", "-1"},       {"--frames", "12x"},    {"--size", "128"},
        {"--size", "0x72"},     {"--size", "99999x72"},   {"--size", "x"},        {"--scale", "0"},
        {"--scale", "nan"},     {"--bogus"},              {"--bundle"},           {"--server"},
        {"--show-window"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string error;
        EXPECT_FALSE(parseShellOptions(cases[i], "/repo", error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "case " << i;
    }
}

} // namespace
} // namespace shell
