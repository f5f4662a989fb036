#include "game/visuals/ProjectileShotSounds.h"

#include <string>

#include "game/app/GameSounds.h"
#include "game/database/ScriptValue.h"
#include "game/database/WeaponDescription.h"
#include "game/gameplay/ProjectilePool.h"

namespace zorva {

namespace {

// The event paths under "shoot_sound" of the look's render data; none when
// the script has no such function, table or list.
std::vector<std::string> shotSoundPaths(const std::string& renderName) {
    std::vector<std::string> paths;
    const ScriptValue sounds = ProjectilePool::getRenderData(renderName).get("shoot_sound");
    if (sounds.type() != OT_ARRAY) {
        return paths;
    }
    sounds.forEach([&paths](const ScriptValue&, const ScriptValue& path) { paths.push_back(path.toText()); });
    return paths;
}

} // namespace

ProjectileShotSounds::ProjectileShotSounds() { m_sounds.max_load_factor(1.0f); }

const std::vector<FMOD::Studio::EventDescription*>& ProjectileShotSounds::soundsOf(
    const ProjectileWeaponDescription& look) {
    auto found = m_sounds.find(look.renderProjectile);
    if (found != m_sounds.end()) {
        return found->second;
    }
    std::vector<FMOD::Studio::EventDescription*> descriptions;
    for (const std::string& path : shotSoundPaths(look.renderProjectileName)) {
        descriptions.push_back(GameSounds::getEventDescription(path));
    }
    return m_sounds.emplace(look.renderProjectile, std::move(descriptions)).first->second;
}

bool ProjectileShotSounds::play(const ProjectileWeaponDescription& look, std::int32_t shot, const glm::vec3& position) {
    const std::vector<FMOD::Studio::EventDescription*>& sounds = soundsOf(look);
    if (sounds.empty()) {
        return false;
    }
    // A counter driven negative (it wraps after 2^31 shots) still names a
    // sound of the list.
    const std::size_t index = static_cast<std::uint32_t>(shot) % sounds.size();
    if (sounds[index] != nullptr) {
        GameSounds::playDescription3D(sounds[index], position);
    }
    return true;
}

} // namespace zorva
