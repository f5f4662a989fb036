#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class Camera;
class World;
} // namespace grelt

namespace Sqrat {
class Object;
}

// What the level's cinematics share: the player's ship found by its name,
// holding the ship while a cinematic moves it, giving the camera back and
// the smooth turn of the cinematic cameras.
namespace zorva::cinematic {

// The root entity named "entity_name_player"; the null entity without one.
grelt::Entity findPlayerShip(grelt::World& world);

// The boost machine stops driving the thrust and the ship comes to rest.
void holdShip(grelt::World& world);
// The boost machine sets the thrust again at its next update.
void releaseShip(grelt::World& world);

// The camera takes the world camera's place and view, so the picture does
// not jump; the cinematic's own camera is released.
void handCameraBack(grelt::World& world, const std::shared_ptr<grelt::Camera>& camera);

// Turns the camera part of the way (factor, not clamped) towards looking at
// aim with the given up, along the shortest arc.
void smoothTurn(grelt::Camera& camera, const glm::vec3& aim, const glm::vec3& up, float factor);

// An intro or outro table's values: a missing key, or a value of another
// kind, reads as 0, (0, 0, 0), or a text that names nothing.
float tableNumber(const Sqrat::Object& table, const char* key);
glm::vec3 tableVector(const Sqrat::Object& table, const char* key);
std::string tableText(const Sqrat::Object& table, const char* key);
// A count: a float is cut to its whole part, a boolean is 0 or 1, anything
// else, or a missing key, is 0.
std::int32_t tableInt32(const Sqrat::Object& table, const char* key);

} // namespace zorva::cinematic
