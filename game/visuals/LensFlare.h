#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class World;
}

namespace zorva {

// The camera's lens flare: eight additive screen sprites strung along the
// line from the sun's screen point through the screen centre to its mirror
// point, fading as the sun moves off-centre, hidden while the sun is behind
// the camera or its point is off the screen. The sprites follow the screen
// size when the window changes. A level's visual environment and the main
// menu own one each. Main thread only.
class LensFlare : public grelt::NonCopyable {
public:
    struct Element {
        grelt::Id texture;
        // Along the flare line: 0 on the sun, 0.5 on the centre, 1 on the
        // mirror point.
        float t = 0.0f;
        float sizeFactor = 0.0f;
        float alpha = 0.0f;
        grelt::Entity sprite;
        // The hue the element is drawn in (times its alpha): the sun's
        // warm and the glass's cool colours, so no element is a grey ring
        // the player takes for the crosshair.
        glm::vec3 tint{1.0f};
    };

    // Sprites start hidden.
    explicit LensFlare(grelt::World& world);
    ~LensFlare();

    // The sun as a unit direction from the world camera; hides everything
    // without a camera.
    void update(const glm::vec3& sunDirection);

    const std::vector<Element>& getElements() const { return m_elements; }
    grelt::Entity getRoot() const { return m_root; }

private:
    void fitScreen(const glm::vec2& size);
    void setVisible(bool visible);

    grelt::World& m_world;
    std::vector<Element> m_elements;
    grelt::Entity m_root;
    glm::vec3 m_screenSize{0.0f};
    glm::vec3 m_screenCentre{0.0f};
};

} // namespace zorva
