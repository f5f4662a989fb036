#pragma once

#include <string>
#include <vector>

namespace shell {

// The identifiers a visible text shows, which a player should never read: a
// name written in underscores ("ach_craft_tornado_x", "TUTORIAL_STAGE_SHOP")
// or a dotted one of three parts or more that start with letters
// ("com.zorva.spacecombat"), each as the text writes it, in order. What
// only looks like one is left alone: numbers, decimals and versions
// ("3,187", "4.5", "1.2.3", "v1.2"), abbreviations ("e.g.", "U.S.A."), and
// a word that is an address or a place on purpose: one holding "://", "@",
// "/" or "\" (a web address, a mail address, a file's path), one that starts
// "www.", or a host name, which ends in its domain ("zorva.example.com").
std::vector<std::string> identifiersShown(const std::string& text);

} // namespace shell
