#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class Camera;
class World;
} // namespace grelt

namespace zorva {

// One group of HUD marks for the entities of one kind: a pool of 2D sprites,
// one per entity of the last refresh. An entity whose projection lies inside
// the ellipse inscribed in the crosshair area (centred on the screen) gets
// the on-screen icon at its projected point; any other gets a pointer on
// that ellipse in its direction. Sprites are only ever added to the pool;
// surplus ones are hidden, and textures and sizes are written only when a
// sprite changes between icon and pointer. The sprites and the camera are
// those of the world the group is made for, which must outlive it.
class EntityIndicators : public grelt::NonCopyable {
public:
    struct Params {
        grelt::Id onScreenTexture;
        grelt::Id offScreenTexture;
        // Sprite widths as fractions of the crosshair area's width; the
        // height keeps the texture's aspect.
        float onScreenSize = 0.0f;
        float offScreenSize = 0.0f;
        glm::vec2 onScreenAnchor{0.5f, 0.5f};
        glm::vec2 offScreenAnchor{0.5f, 0.5f};
        bool rotatePointer = false;
    };

    enum Mode : int { ON_SCREEN = 0, POINTER = 1 };

    // Where an entity shows in a world's camera.
    struct Projection {
        // Screen pixels, y down.
        glm::vec2 position{0.0f};
        bool onScreen = false;
    };

    EntityIndicators(grelt::World& world, const glm::vec2& areaSize, const Params& params);
    ~EntityIndicators();

    void refresh(const grelt::Entity* entities, std::size_t count);
    void refresh(const std::vector<grelt::Entity>& entities) { refresh(entities.data(), entities.size()); }
    void setAllVisible(bool visible);

    // Whether the point projects inside the area's ellipse (and the screen,
    // strictly), and where.
    static Projection project(const grelt::Camera& camera, const glm::vec2& screen, const glm::vec2& areaSize,
                              const glm::vec3& point);
    // The pointer position on the area's ellipse for a point off it, and the
    // pointer's angle in degrees.
    static glm::vec3 pointerPosition(const grelt::Camera& camera, const glm::vec2& screen, const glm::vec2& areaSize,
                                     const glm::vec3& point, float* degrees);

    std::size_t poolSize() const { return m_sprites.size(); }
    grelt::Entity sprite(std::size_t i) const { return m_sprites[i]; }
    int mode(std::size_t i) const { return m_modes[i]; }

private:
    grelt::Entity spriteAt(std::size_t i);
    void switchMode(std::size_t i, int mode, bool force);

    grelt::World& m_world;
    glm::vec2 m_area;
    Params m_params;
    std::vector<grelt::Entity> m_sprites;
    std::vector<int> m_modes;
};

} // namespace zorva
