/*
 * Builds a one-particle system in code and attaches it to an entity; the particle's repeated
 * rebirth makes the blink. Whatever may be missing is checked first, so a call that gives up
 * leaves the entity as it was. The renderer, group and colour curve are then put together, and the
 * finished system goes to the particle processor last.
 */
#include "game/visuals/MarkerLight.h"

#include <cstdint>

#include <glm/vec2.hpp>

#include "SPK/GraphInterpolator.h"
#include "SPK/Group.h"
#include "SPK/Point.h"
#include "SPK/StaticEmitter.h"
#include "SPK/System.h"
#include "engine/controller/EngineController.h"
#include "engine/core/Id.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/particles/QuadParticleSystemRenderer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"

namespace zorva {

namespace {

// Expects 0 to 1 and drops the fraction: 0.5 gives 127.5, stored as 127.
std::uint8_t toByte(float component) { return static_cast<std::uint8_t>(component * 255.0f); }

} // namespace

void createMarkerLight(grelt::World& world, grelt::Entity entity, const glm::vec3& colour, float periodSeconds) {
    auto* particles =
        static_cast<grelt::ParticleSystemComponentProcessor*>(world.builtin(grelt::BuiltinProcessor::ParticleSystem));
    grelt::EngineController& engine = grelt::svc();
    grelt::ResourceManager* resources = grelt::ResourceManager::installed();
    if (particles == nullptr || !engine.isInitialized() || resources == nullptr) {
        return;
    }
    auto renderer = grelt::createQuadParticleSystemRenderer(engine.renderManager(), *resources, glm::vec2(1.0f),
                                                            grelt::Id(kMarkerLightGlow), false);
    if (!renderer) {
        return;
    }
    renderer->setBlendMode(SPK::BLEND_MODE_ALPHA);
    // The quad must not write depth, or its transparent parts could hide what is drawn behind it
    // later.
    renderer->enableRenderingOption(SPK::RENDERING_OPTION_DEPTH_WRITE, false);
    renderer->getPass().setDepthWrite(false);

    // Room for one particle only: the emitter's tank of -1 never runs dry, and this capacity stops
    // a second flash from overlapping the first.
    auto group = SPK::Group::create(1);
    group->setName("main_marker_light_group");
    group->setLifeTime(periodSeconds, periodSeconds);
    group->setRadius(1.0f);
    group->addEmitter(SPK::StaticEmitter::create(SPK::Point::create(), true, -1, 1.0f, 0.0f, 0.0f));

    // Over the particle's life as a fraction: dark at birth, full at a
    // tenth, dark again from a fifth to the end.
    const std::uint8_t r = toByte(colour.r);
    const std::uint8_t g = toByte(colour.g);
    const std::uint8_t b = toByte(colour.b);
    // Only alpha changes, so the hue holds through the fade. With a period of 2 s the light peaks
    // at 0.2 s and is dark from 0.4 s to 2 s.
    auto blink = SPK::GraphInterpolator<SPK::Color>::create();
    blink->addEntry(0.0f, SPK::Color(r, g, b, 0));
    blink->addEntry(0.1f, SPK::Color(r, g, b, 255));
    blink->addEntry(0.2f, SPK::Color(r, g, b, 0));
    blink->addEntry(1.0f, SPK::Color(r, g, b, 0));
    group->setColorInterpolator(blink);
    group->setRenderer(renderer);

    auto system = SPK::System::create(true);
    system->addGroup(group);
    particles->add(entity, system);
}

} // namespace zorva
