#pragma once

#include <string>

namespace Json {
class Value;
}

namespace grelt {

class World;

// Applies a loaded ".world" resource to the world: its "children" as
// top-level entities, then "fog", "ambient_light", "camera" and the first two
// "lights". False, with the world untouched, when the resource is not loaded
// or a setting has the wrong type; an entity whose description is broken is
// left out (nothing of it stays in the world) while the rest loads.
bool loadWorldFile(const std::string& path, World& world);

// The same for a description at hand.
bool applyWorldDescription(const Json::Value& description, World& world);

} // namespace grelt
