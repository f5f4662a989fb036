#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "shell/linux/AppDelegate.h"
#include "shell/linux/EngineOnlyDelegate.h"
#include "shell/linux/ShellOptions.h"

#ifndef ZORVA_DEFAULT_BUNDLE
#define ZORVA_DEFAULT_BUNDLE "."
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = shell::parseShellOptions(args, ZORVA_DEFAULT_BUNDLE, error);
    if (!options) {
        std::fprintf(stderr, "zorva: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(shell::shellUsage(), stdout);
        return 0;
    }
    shell::EngineOnlyDelegate& game = shell::EngineOnlyDelegate::instance();
    game.setWorldPath(options->world);
    // Headless runs are recordings for tests and screenshots: fixed 60 Hz frames.
    game.setFixedFrameTime(options->headless ? 1.0f / 60.0f : 0.0f);
    grelt::setAppDelegate(&game);
    shell::AppDelegate app(std::move(*options));
    return app.run();
}
