/*
 * Keeps the scene's ambient colour, fog and light list for readers to fetch. Only the ambient
 * colour is clamped here; fog values and lights are stored as given, and the light list stops
 * growing when full.
 */
#include "engine/world/WorldRenderingParams.h"

#include <algorithm>

namespace grelt {

namespace {
float clamp01(float value) {
    // NaN compares false both ways; treat it as no light rather than let it
    // reach the shaders.
    if (!(value >= 0.0f)) {
        return 0.0f;
    }
    return std::min(value, 1.0f);
}
}  // namespace

void WorldRenderingParams::setAmbientLight(float r, float g, float b) {
    ambient_ = glm::vec3(clamp01(r), clamp01(g), clamp01(b));
}

void WorldRenderingParams::setFog(float density, const glm::vec3& color) {
    fogDensity_ = density;
    fogColor_ = color;
}

void WorldRenderingParams::addLight(const Light& light) {
    if (lights_.size() < kMaxLights) {
        lights_.push_back(light);
    }
}

const Light* WorldRenderingParams::getLightByName(Id name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const Light& light : lights_) {
        if (light.name == name) {
            return &light;
        }
    }
    return nullptr;
}

// Shares the search of the const overload. Casting const away is sound because this object, and so
// its lights, is not const.
Light* WorldRenderingParams::getLightByName(Id name) {
    return const_cast<Light*>(static_cast<const WorldRenderingParams&>(*this).getLightByName(name));
}

}  // namespace grelt
