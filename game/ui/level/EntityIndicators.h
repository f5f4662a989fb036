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
// the group's ellipse (the one inscribed in the crosshair area unless the
// HUD gives a larger one; centred on the screen) gets the on-screen icon at
// its projected point; any other gets a pointer on that ellipse in its
// direction. Sizes follow the crosshair area's width, with a least size a
// player can make out at every screen size. Sprites are only ever added to the pool;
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
        // The least width, in the GUI's points, that a player can make out
        // at any screen size (0: none); the larger of the two wins.
        int onScreenMinPoints = 0;
        int offScreenMinPoints = 0;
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

    // The ellipse icons show inside and pointers sit on, centred on the
    // screen; the crosshair area's until set.
    void setEllipse(const glm::vec2& size) { m_ellipse = size; }
    const glm::vec2& getEllipse() const { return m_ellipse; }

    void refresh(const grelt::Entity* entities, std::size_t count);
    void refresh(const std::vector<grelt::Entity>& entities) { refresh(entities.data(), entities.size()); }
    void setAllVisible(bool visible);
    // Sprite i drawn faint (a mark beyond the guns' reach) or solid; written
    // only when it changes. Faint is still plainly seen: the mark's dark
    // halo (drawn into its texture) fades with it but keeps it apart from a
    // bright sky, and its colour stays well above a dark one.
    void setFaint(std::size_t i, bool faint);
    bool isFaint(std::size_t i) const { return i < m_faint.size() && m_faint[i] != 0; }
    static constexpr float kFaintAlpha = 0.6f;

    // A mark's width in pixels: the fraction of the crosshair area's width,
    // but never under the least the player can make out: the given GUI
    // points, and kLeastPixels whatever the screen.
    static float markWidth(float fraction, float areaWidth, int minPoints);
    static constexpr float kLeastPixels = 6.0f;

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
    glm::vec2 m_ellipse;
    Params m_params;
    std::vector<grelt::Entity> m_sprites;
    std::vector<int> m_modes;
    std::vector<char> m_faint;
};

} // namespace zorva
