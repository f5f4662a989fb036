#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "game/gameplay/GameplayPresentation.h"

namespace FMOD::Studio {
class EventDescription;
}

namespace zorva {

// The shot sounds of one world's projectiles: a look's list is the event
// paths under "shoot_sound" of its render data (the script's
// "GetProjectileRenderData"), looked up once per look and kept, also when
// empty; a shot plays the sound its number names, round the list.
class ProjectileShotSounds final : public IShotSounds {
public:
    ProjectileShotSounds();
    bool play(const ProjectileWeaponDescription& look, std::int32_t shot, const glm::vec3& position) override;

private:
    const std::vector<FMOD::Studio::EventDescription*>& soundsOf(const ProjectileWeaponDescription& look);

    std::unordered_map<grelt::Id, std::vector<FMOD::Studio::EventDescription*>> m_sounds;
};

} // namespace zorva
