/*
 * Turns a parsed world description into the contents of a World in two stages. First the fog,
 * ambient light, camera and lights are read into a WorldSettings, with some unusable numbers
 * replaced and noted, and the entities are counted; neither step changes the world. Only when both
 * have passed are the children spawned, and after them the rendering params and camera set.
 * Loading by path looks the description up and goes through the same steps, so a refusal in the
 * first stage leaves the world as it was.
 */
#include "engine/world/WorldFileLoader.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

#include <glm/geometric.hpp>
#include <json/value.h>

#include "engine/scene/Camera.h"
#include "engine/world/DescriptionValues.h"
#include "engine/world/Light.h"
#include "engine/world/World.h"

namespace grelt {

namespace {

struct FogSettings {
    float density = 0.0f;
    glm::vec3 color{0.0f};
};

struct CameraSettings {
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    float fov = 60.0f;
};

// Every setting of a world description, read and checked before any of it
// touches the world.
struct WorldSettings {
    // An empty optional means the description leaves that part out or gives it as JSON null, and
    // the world then keeps what it has.
    std::optional<FogSettings> fog;
    std::optional<glm::vec3> ambient;
    std::optional<CameraSettings> camera;
    std::vector<Light> lights;
};

// What readSettings corrected, one line each.
using Corrections = std::vector<std::string>;

// A number past the float range reads as infinite; a camera placed or
// turned by one would fill the frame with NaNs.
void keepFinite(glm::vec3& value, const char* what, Corrections& corrections) {
    const std::string correction = description::correctAxes(value, 3, 0.0f, description::notFinite, "is not finite");
    if (!correction.empty()) {
        corrections.push_back(std::string(what) + " " + correction);
    }
}

void keepInRange(float& value, float low, float high, float fallback, const char* what, Corrections& corrections) {
    // Written as "inside the range" so that NaN, which fails both comparisons, is replaced too.
    // Both ends are excluded: with the bounds 0 and 180 and the fallback 60, a value of 180
    // becomes 60, while 179 stays.
    if (value > low && value < high) {
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s %g is not above %g and below %g; %g kept", what, value, low, high, fallback);
    corrections.emplace_back(line);
    value = fallback;
}

WorldSettings readSettings(const Json::Value& description, const World& world, Corrections& corrections) {
    WorldSettings settings;
    // Looking up a missing key in a const Json::Value gives a null value and adds nothing, so an
    // absent list passes this check and only a present value of another type is refused.
    const Json::Value& children = description["children"];
    if (!children.isNull() && !children.isArray()) {
        throw std::invalid_argument("\"children\" must be an array");
    }
    const Json::Value& fog = description["fog"];
    if (!fog.isNull()) {
        description::requireObject(fog, "fog");
        // Fog without a color takes the world's current fog color, while fog without a density
        // gets 0, not the current density.
        settings.fog = FogSettings{description::readFloat(fog, "density", 0.0f),
                                   description::readVec3(fog, "color", world.getRenderingParams().getFogColor())};
        if (!std::isfinite(settings.fog->density)) {
            corrections.push_back("the fog's \"density\" " + std::to_string(settings.fog->density) +
                                  " is not finite; 0 kept");
            settings.fog->density = 0.0f;
        }
    }
    if (!description["ambient_light"].isNull()) {
        settings.ambient = description::readVec3(description, "ambient_light", glm::vec3(0.0f));
    }
    const Json::Value& camera = description["camera"];
    if (!camera.isNull()) {
        description::requireObject(camera, "camera");
        settings.camera = CameraSettings{description::readVec3(camera, "position", glm::vec3(0.0f)),
                                         description::readVec3(camera, "rotation", glm::vec3(0.0f)),
                                         description::readFloat(camera, "fov", 60.0f)};
        keepFinite(settings.camera->position, "the camera's \"position\"", corrections);
        keepFinite(settings.camera->rotation, "the camera's \"rotation\"", corrections);
        keepInRange(settings.camera->fov, 0.0f, 180.0f, 60.0f, "the camera's \"fov\"", corrections);
    }
    const Json::Value& lights = description["lights"];
    if (!lights.isNull()) {
        if (!lights.isArray()) {
            throw std::invalid_argument("\"lights\" must be an array");
        }
        for (const Json::Value& entry : lights) {
            description::requireObject(entry, "light");
            Light light(Id(description::readString(entry, "id", std::string())));
            const glm::vec3 direction = description::readVec3(entry, "direction", glm::vec3(0.0f));
            light.color = description::readVec3(entry, "color", glm::vec3(1.0f));
            light.intensity = description::readFloat(entry, "intensity", 0.0f);
            const float length = glm::length(direction);
            // The negated comparison also catches a NaN length, and the second test an infinite
            // one. What passes can be divided by: (0, 3, 4) has length 5 and becomes (0, 0.6,
            // 0.8).
            if (!(length > 0.0f) || !std::isfinite(length)) {
                // A light without a direction cannot be normalised; it would
                // light the scene with NaNs.
                std::fprintf(stderr, "World description: light without a direction skipped\n");
                continue;
            }
            light.direction = direction / length;
            settings.lights.push_back(light);
        }
    }
    return settings;
}

// The entities a list of descriptions places, children included, counted
// until the count passes `limit`.
int countEntities(const Json::Value& children, int limit) {
    int count = 0;
    if (!children.isArray()) {
        return 0;
    }
    for (const Json::Value& child : children) {
        // Counting stops at the first entity past the limit, so the result says "too many", not
        // how many. Each nested list gets only the remaining allowance, which also bounds the
        // recursion depth, since every level uses up at least one. With limit 2 and a list of A
        // (holding B) and C: A makes 1, B is counted against the remaining 1 and makes 2, C makes
        // 3 and ends the count.
        if (++count > limit) {
            return count;
        }
        if (child.isObject()) {
            count += countEntities(child["children"], limit - count);
        }
    }
    return count;
}

} // namespace

bool loadWorldFile(const std::string& path, World& world, std::string* why) {
    const Json::Value* description = world.findDescription(path);
    if (description == nullptr) {
        return false;
    }
    // A copy: building entities may look up (and so reach) other resources.
    const Json::Value copy = *description;
    return applyWorldDescription(copy, world, path, why);
}

bool applyWorldDescription(const Json::Value& description, World& world, const std::string& file, std::string* why) {
    // The key lookups below need an object. This return, like the one for a path that is not
    // loaded, leaves why unwritten, so a caller cannot count on a reason with every false.
    if (!description.isObject()) {
        return false;
    }
    const std::string named = file.empty() ? std::string() : file + ": ";
    auto refuse = [&](const std::string& reason) {
        if (why != nullptr) {
            *why = named + reason;
        } else {
            std::fprintf(stderr, "World description not applied: %s%s\n", named.c_str(), reason.c_str());
        }
        return false;
    };
    WorldSettings settings;
    Corrections corrections;
    try {
        // Wrongly typed parts are reported by throwing; the catch turns that into a refusal while
        // the world is still unchanged.
        settings = readSettings(description, world, corrections);
    } catch (const std::exception& error) {
        return refuse(error.what());
    }
    const Json::Value& children = description["children"];
    if (countEntities(children, kMaxWorldEntities) > kMaxWorldEntities) {
        return refuse("it places more than the " + std::to_string(kMaxWorldEntities) + " entities a world file may");
    }
    // Printed only once nothing can be refused any more, and to stderr even when the caller passed
    // why, since a corrected description still counts as applied.
    for (const std::string& correction : corrections) {
        std::fprintf(stderr, "World description: %s%s\n", named.c_str(), correction.c_str());
    }
    if (children.isArray()) {
        for (const Json::Value& child : children) {
            world.spawnFromJson(child, file);
        }
    }
    WorldRenderingParams& params = world.getRenderingParams();
    if (settings.fog) {
        params.setFog(settings.fog->density, settings.fog->color);
    }
    // Without an ambient entry the current value is written back unchanged.
    const glm::vec3 ambient = settings.ambient.value_or(params.getAmbientLight());
    params.setAmbientLight(ambient.x, ambient.y, ambient.z);
    // A camera entry replaces the world's camera as a whole: fields it leaves out take the
    // defaults from reading, not the values of the previous camera.
    if (settings.camera) {
        auto camera = std::make_shared<Camera>(settings.camera->position, settings.camera->fov, 1.0f, 5000.0f);
        camera->setPosition(settings.camera->position);
        camera->setOrientation(settings.camera->rotation);
        camera->setFov(settings.camera->fov);
        world.setCamera(std::move(camera));
    }
    for (const Light& light : settings.lights) {
        params.addLight(light);
    }
    return true;
}

} // namespace grelt
