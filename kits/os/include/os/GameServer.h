#pragma once

#include <string>

namespace os {

// Where the game server is: its URL ("https://host[:port][/path]") as the
// shell's --server option gives it. Empty by default, which means offline:
// the game sends nothing. Set before the game starts; any thread may read.
void setGameServerUrl(std::string url);
std::string gameServerUrl();

} // namespace os
