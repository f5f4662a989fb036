#pragma once

#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Id.h"
#include "engine/world/Light.h"

namespace grelt {

// The scene's lighting and fog, read by the renderer every frame.
class WorldRenderingParams {
public:
    // The renderer has two light slots.
    static constexpr std::size_t kMaxLights = 2;

    // Each component is clamped to [0, 1].
    void setAmbientLight(float r, float g, float b);
    const glm::vec3& getAmbientLight() const { return ambient_; }

    void setFog(float density, const glm::vec3& color);
    float getFogDensity() const { return fogDensity_; }
    const glm::vec3& getFogColor() const { return fogColor_; }

    // Ignored once two lights are present.
    void addLight(const Light& light);
    // The first light with that name; null for the empty Id or no match.
    // Valid until the next light is added.
    const Light* getLightByName(Id name) const;
    Light* getLightByName(Id name);
    const std::vector<Light>& getLights() const { return lights_; }

private:
    glm::vec3 ambient_{1.0f, 1.0f, 1.0f};
    float fogDensity_ = 0.0f;
    glm::vec3 fogColor_{0.0f, 0.0f, 0.0f};
    std::vector<Light> lights_;
};

}  // namespace grelt
