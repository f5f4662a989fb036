/*
 * Helpers the intros and outros call to take ship and camera from the player, give them back, and
 * read their settings from script tables. Holding and releasing the ship both go through the
 * player's acceleration controller and do nothing in a world without one. The table readers test
 * for slots first and fall back to zero or an empty text.
 */
#include "game/level/CinematicSupport.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/app/GlobalIds.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"

namespace zorva::cinematic {

namespace {

// Looked up anew on each call, so no pointer to the controller is kept between holding and
// releasing.
PlayerAccelerationController* boostOf(grelt::World& world) {
    auto* player = world.findProcessor<PlayerComponentProcessor>();
    return player != nullptr ? player->getAccelerationController() : nullptr;
}

} // namespace

grelt::Entity findPlayerShip(grelt::World& world) {
    return world.sceneGraph<grelt::SceneGraphComponentProcessor>().getByName(ENTITY_NAME_PLAYER);
}

// An intro that wants the ship to keep its speed disables the controller itself instead of calling
// this.
void holdShip(grelt::World& world) {
    if (PlayerAccelerationController* boost = boostOf(world)) {
        boost->stopShip();
        boost->setDisabled(true);
    }
}

void releaseShip(grelt::World& world) {
    if (PlayerAccelerationController* boost = boostOf(world)) boost->setDisabled(false);
}

void handCameraBack(grelt::World& world, const std::shared_ptr<grelt::Camera>& camera) {
    if (camera == nullptr) return;
    // The current camera is read before setCamera replaces it, or its view could no longer be
    // copied. A camera that is already the world's skips the copy.
    if (const std::shared_ptr<grelt::Camera> current = world.getCamera(); current != nullptr && current != camera) {
        camera->setPosition(current->getPosition());
        camera->setOrientation(current->getOrientation());
    }
    world.setCamera(camera);
}

void smoothTurn(grelt::Camera& camera, const glm::vec3& aim, const glm::vec3& up, float factor) {
    const glm::quat target = utils::createLookAt(camera.getPosition(), aim, up);
    // The factor is a share of the angle still left: 5.5 * 0.02 = 0.11 turns 11 % of it this
    // frame, so the turn slows down as it nears the aim.
    camera.setOrientation(glm::slerp(camera.getOrientation(), target, factor));
}

float tableNumber(const Sqrat::Object& table, const char* key) {
    const ScriptValue value(table);
    return value.hasSlots() ? value.get(key).toFloat() : 0.0f;
}

glm::vec3 tableVector(const Sqrat::Object& table, const char* key) {
    const ScriptValue value(table);
    const glm::vec3* vector = value.hasSlots() ? value.get(key).instanceOf<glm::vec3>() : nullptr;
    return vector != nullptr ? *vector : glm::vec3(0.0f);
}

std::int32_t tableInt32(const Sqrat::Object& table, const char* key) {
    const ScriptValue value(table);
    return value.hasSlots() ? value.get(key).toInt32() : 0;
}

std::string tableText(const Sqrat::Object& table, const char* key) {
    const ScriptValue value(table);
    if (!value.hasSlots()) return {};
    const ScriptValue slot = value.get(key);
    // Only a real string passes. A number under the key gives an empty text, which the callers
    // take as no entity named.
    return slot.type() == OT_STRING ? slot.toText() : std::string();
}

} // namespace zorva::cinematic
