#pragma once

#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/LaserBeam.h"

namespace grelt {
class World;
}

namespace zorva {

// The beam visual the level shows for lasers and the mining ray: a root
// entity whose children are segments of three quads of the unit quad mesh
// "data/gui/quad.mesh" sharing the segment's axis (one flat, two rolled by
// -45 and +45 degrees), so that the beam looks solid from every side. Each
// quad carries its own copy of the library's material, on whose first pass
// the texture and the shader parameters are set.
//
// Limits: without the quad mesh loaded the quads are bare entities and show
// nothing; without the library or the material they keep the mesh's own
// material. The beam owns its root (with its quads) and its muzzle entity;
// either destroyed elsewhere is skipped. Main thread only.
class LaserBeamQuads final : public LaserBeam {
public:
    // Segments below 1 make a root without quads.
    LaserBeamQuads(grelt::World& world, int segmentCount, const grelt::Id& materialLib, const grelt::Id& material,
                   float length, float width);
    ~LaserBeamQuads() override;

    void setLength(float length) override;
    void setTransform(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& up) override;
    void setMuzzleVfx(const grelt::Id& effect) override;
    void setTexture(const grelt::Id& texture) override;
    void setEffectParams(float force, float xTextureScale) override;

    grelt::Entity getRoot() const override { return m_root; }
    grelt::Entity getMuzzle() const override { return m_muzzle; }
    float getLength() const override { return m_length; }

    // Every quad, three per segment in segment order.
    const std::vector<grelt::Entity>& getQuads() const { return m_quads; }

private:
    // Positions and scales the quads for the current length.
    void layOut();

    grelt::World& m_world;
    grelt::Entity m_root;
    grelt::Entity m_muzzle;
    grelt::Id m_muzzleEffect;
    float m_length = 0.0f;
    int m_segmentCount = 0;
    float m_width = 0.0f;
    // What the quads' passes were last given, once they were.
    bool m_effectParamsSet = false;
    float m_force = 0.0f;
    float m_textureScale = 0.0f;
    std::vector<grelt::Entity> m_quads;
};

// What makes LaserBeam::create build LaserBeamQuads (the beams of the
// game's presentation, levelPresentation()).
LaserBeam::Factory laserBeamQuadsFactory();

} // namespace zorva
