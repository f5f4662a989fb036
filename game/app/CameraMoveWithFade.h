#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "game/app/CameraMove.h"
#include "game/app/ScreenFade.h"

namespace grelt {
class World;
}

namespace zorva::utils {

// Flies the camera `world` has when the move is made to a position, without
// turning it, while the screen fades to black over the same time: the move
// eases in, the fade eases out. The completion runs once, at the end of the move.
class CameraMoveWithFade final : public CameraMove {
public:
    CameraMoveWithFade(grelt::World& world, const glm::vec3& targetPosition, std::function<void()> completion,
                       float seconds);

    bool update(float dt) override;
    bool isCompleted() const { return isFinished(); }
    const ScreenFade& getFade() const { return m_fade; }

private:
    ScreenFade m_fade;
};

} // namespace zorva::utils
