#pragma once

#include <string>

namespace Json {
class Value;
}

namespace grelt {

class World;

// The most entities one world file may place, children of children
// included: some hundred times what a level holds, and little enough that a
// file of tens of thousands of ships (which fits under the description size
// cap) cannot take gigabytes and minutes of frames.
inline constexpr int kMaxWorldEntities = 2000;
// The most entities a world may hold for a script to add one more: room for
// a full world file and as many again, and little enough that a script
// spawning ships every frame cannot grow the game without end.
inline constexpr int kMaxScriptedEntities = 2 * kMaxWorldEntities;

// Applies a loaded ".world" resource to the world: its "children" as
// top-level entities, then "fog", "ambient_light", "camera" and the first two
// "lights". False, with the world untouched, when the resource is not loaded,
// a setting has the wrong type or the file places more than
// kMaxWorldEntities entities; an entity whose description is broken is left
// out (nothing of it stays in the world) while the rest loads. While its
// entities are made, the world names the file as the one spawning
// (World::spawningFile), so component loaders can say which file they found
// wanting. When `why` is given, a refused file that is there says why in
// it (naming the file) instead of in a line on standard error.
// A camera position or rotation past the float range (read as infinite),
// a field of view not between 0 and 180 degrees and a fog density past the
// float range are corrected (0 for each, 60 degrees for the field of view)
// with one line each.
bool loadWorldFile(const std::string& path, World& world, std::string* why = nullptr);

// The same for a description at hand; `file` names it while its entities
// are made (empty: the world keeps naming what it named).
bool applyWorldDescription(const Json::Value& description, World& world, const std::string& file = std::string(),
                           std::string* why = nullptr);

} // namespace grelt
