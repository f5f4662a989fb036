#pragma once

#include <array>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace grelt {
class World;
}

namespace zorva {

// A red additive glow in the four corners of the screen: four sprites of
// one picture, flipped and turned into the corners, under one root entity
// that goes with the overlay, in the world it is made in (which must outlive
// it). The derived overlays decide when it shows and
// how bright it is.
class DamageOverlayCommon : public grelt::NonCopyable {
public:
    static constexpr const char* kTexture = "data/textures/vfx/damage/red.texture";

    DamageOverlayCommon(grelt::World& world, grelt::Id texture, float zIndex);
    virtual ~DamageOverlayCommon();

    virtual void update(float dt) { (void)dt; }

    bool isVisible() const { return m_visible; }
    const std::array<grelt::Entity, 4>& sprites() const { return m_sprites; }

protected:
    void setVisible(bool visible);
    // Every channel of the tint; a sprite takes at most 1 in each.
    void setColor(float value);

private:
    grelt::World& m_world;
    float m_zIndex;
    grelt::Entity m_root;
    bool m_visible = true;
    std::array<grelt::Entity, 4> m_sprites;
};

} // namespace zorva
