#pragma once

#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class World;
}

namespace zorva {

class SceneVisualTable;

// The sun's glare: two camera-facing quads placed toward the sun that grow
// and brighten as the sun nears the middle of the screen. The quads carry
// materials of "data/materials/sun_flare.mtl" (the quad mesh's own when the
// library or the material is not loaded). Nothing hides them when the sun is
// behind the camera: they are then simply out of view. A level's visual
// environment and the main menu own one each. Main thread only.
class SunFlare : public grelt::NonCopyable {
public:
    static constexpr const char* kMaterialLib = "data/materials/sun_flare.mtl";
    // The nearest the sun's screen point counts as being to the centre, in
    // pixels: it caps the quads' size and opacity.
    static constexpr float kMinDistance = 160.0f;

    struct Settings {
        std::string flare1Material;
        std::string flare2Material;
        glm::vec3 flare1Color{0.0f};
        glm::vec3 flare2Color{0.0f};
        // Quad 1's opacity is alphaBase over the sun's distance from the
        // centre in pixels; quad 2 is twice as opaque.
        float alphaBase = 0.0f;
        // Scaled by one over the square root of that distance.
        glm::vec2 flare1ScaleCoeff{0.0f};
        glm::vec2 flare2ScaleCoeff{0.0f};

        // "flare1MaterialName", "flare2MaterialName" (texts), "flare1Color",
        // "flare2Color" (vec3), "alphaBase" (number), "flare1ScaleCoeff",
        // "flare2ScaleCoeff" (vec2); a missing key or one of another type
        // reads as empty or zero.
        static Settings read(const SceneVisualTable& table);
    };

    SunFlare(grelt::World& world, const Settings& settings);
    ~SunFlare();

    // Places the quads 30 units from the world camera toward the sun (a
    // unit direction) and sizes and fades them; nothing without a camera.
    void update(const glm::vec3& sunDirection);

    grelt::Entity getQuad1() const { return m_quad1; }
    grelt::Entity getQuad2() const { return m_quad2; }
    const glm::vec4& getColour1() const { return m_colour1; }
    const glm::vec4& getColour2() const { return m_colour2; }

private:
    void writeColours();

    grelt::World& m_world;
    grelt::Entity m_quad1;
    grelt::Entity m_quad2;
    glm::vec4 m_colour1{1.0f};
    glm::vec4 m_colour2{1.0f};
    glm::vec2 m_scale1{0.0f};
    glm::vec2 m_scale2{0.0f};
    float m_alphaBase = 0.0f;
};

// The unit direction from the camera toward the sun of the world: the
// reverse of its light named "sun_light" (zero for a light without a
// direction); none without that light. Both flares take it.
std::optional<glm::vec3> sunDirectionOf(grelt::World& world);

} // namespace zorva
