#pragma once

#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/GameplayPresentation.h"

namespace grelt {
class World;
}
namespace SPK {
class Emitter;
class Group;
} // namespace SPK

namespace zorva {

// The mining debris as a particle effect: the effect's first group throws
// the pieces, its first emitter's flow is the rate, and the group's texture
// index is drawn at random from the range. An effect without a group or an
// emitter shows as it is and reports a rate of 0.
class MiningDebrisEffect final : public IMiningDebris {
public:
    MiningDebrisEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect);

    float getNominalRate() const override { return m_nominalRate; }
    float getRate() const override;
    void setRate(float rate) override;
    void setTextureRange(float first, float last) override;

private:
    std::shared_ptr<SPK::Group> m_group;
    std::shared_ptr<SPK::Emitter> m_emitter;
    float m_nominalRate = 0.0f;
};

} // namespace zorva
