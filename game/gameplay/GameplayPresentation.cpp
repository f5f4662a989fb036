#include "game/gameplay/GameplayPresentation.h"

#include "game/gameplay/VisualComponentProcessor.h"

namespace zorva {

void playSound(const grelt::World& world, const std::string& event) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.sound) {
        presentation.sound(event, nullptr);
    }
}

void playSound3D(const grelt::World& world, const std::string& event, const glm::vec3& position) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.sound) {
        presentation.sound(event, &position);
    }
}

void showEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.effect) {
        presentation.effect(world, entity, effect);
    }
}

} // namespace zorva
