#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Id.h"

namespace zorva {

class GameController;
class SceneRegistry;

// A test tool of the desktop shell (the layout check, --check-layout): the
// screens a player can meet, each brought up on its own in a running game.
// Every scene of the registry (the main menu with and without its splash, a
// battle and a mining level, a won and a lost mission's results), every
// window WindowShowcase knows (over the main menu), the pause menu over a
// battle, the galaxy map's and the hangar's windows opened as a player
// opens them (with what a player there would have: credits, a spare
// weapon, a quest done, a completed system), and every tutorial hint over
// the screen it is given on. A stop is reached in steps: each step's action
// runs once the previous step's screen is up; the shell then waits for the
// screen to settle and looks.
class LayoutTour {
public:
    struct Step {
        std::function<void(GameController&)> action;
        // Whether what the action asked for is up (the scene shown, the
        // level under way); empty: at once.
        std::function<bool(GameController&)> ready;
    };
    struct Stop {
        // "scene" or "window", and the stop's name as the check reports it.
        std::string kind;
        std::string name;
        std::vector<Step> steps;
    };

    // The game's screens in a fixed order, every one in the language given
    // (a code of GameController::languages(); the first step switches the
    // game to it); the scenes are those of the registry given.
    static std::vector<Stop> stops(const std::string& language, const SceneRegistry& scenes);
    // One stop: the layout file (any path) inflated over the main menu,
    // filling the screen, as the check's own test feeds it.
    static std::vector<Stop> layoutFile(const std::string& language, const std::string& path);
};

} // namespace zorva
