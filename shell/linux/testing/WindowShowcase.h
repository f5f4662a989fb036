#pragma once

#include <string>
#include <vector>

namespace zorva {

class GameController;

// A test tool of the desktop shell (--show-window NAME): opens one of the
// shared windows and widgets over whatever scene is up, with sample
// contents, so each can be seen and driven before the screens that own it
// open it themselves.
class WindowShowcase {
public:
    // The names, in the order --help lists them.
    static const std::vector<std::string>& names();
    static bool isKnown(const std::string& name);
    // False for an unknown name. A chosen load ("load_game") is loaded
    // through the controller when the window closes.
    static bool show(const std::string& name, GameController& game);
};

} // namespace zorva
