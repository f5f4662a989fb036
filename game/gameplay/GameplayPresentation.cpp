/*
 * Forwards each request for a sound or an effect to the matching callback in the world's
 * presentation, which is fetched anew on each call. A callback may be empty, and calling an empty
 * std::function throws std::bad_function_call, so each function tests it first and otherwise does
 * nothing or returns a neutral value.
 */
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
        // Passes the address of the caller's vector, not a copy, so a callback that needs the
        // position after it returns has to copy it.
        presentation.sound(event, &position);
    }
}

LoopingSound startLoop(const grelt::World& world, const std::string& event) {
    const GameplayPresentation& presentation = presentationOf(world);
    return presentation.loop ? presentation.loop(event) : LoopingSound();
}

void showEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.effect) {
        presentation.effect(world, entity, effect);
    }
}

void pauseEffect(grelt::World& world, grelt::Entity entity, bool paused) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.effectPause) {
        presentation.effectPause(world, entity, paused);
    }
}

bool isEffectDone(grelt::World& world, grelt::Entity entity) {
    const GameplayPresentation& presentation = presentationOf(world);
    // An empty callback ends the && early with false, so code that waits here for an effect to
    // finish would keep waiting.
    return presentation.effectDone && presentation.effectDone(world, entity);
}

void removeEffect(grelt::World& world, grelt::Entity entity) {
    if (const GameplayPresentation& presentation = presentationOf(world); presentation.effectRemove) {
        presentation.effectRemove(world, entity);
    }
}

float effectLifeTime(grelt::World& world, grelt::Entity entity) {
    const GameplayPresentation& presentation = presentationOf(world);
    return presentation.effectLifeTime ? presentation.effectLifeTime(world, entity) : 0.0f;
}

} // namespace zorva
