/*
 * Binds explosions and material quads to the script table it is given. Two classes describe the
 * types that scripts handle, and two functions reach into the running game. Both functions ask
 * their WorldSource for the world at the call, not at registration, so they follow a change of
 * level. ExplMgr returns an ExplosionManager, so registerExplosionClasses must have run on the
 * same VM before scripts can call makeExplosion on the result.
 */
#include "game/visuals/VisualsScriptApi.h"

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/world/World.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/ExplosionManager.h"
#include "game/gameplay/ILevelVisualEnvironment.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/visuals/QuadBuilders.h"
#include "sqrat.h"

namespace zorva {

void registerExplosionClasses(Sqrat::Table& zorva) {
    HSQUIRRELVM vm = zorva.GetVM();
    using Builder = ExplosionBuilder;
    Sqrat::Class<Builder> builder(vm, "ExplosionBuilder");
    builder.Func("setPosition", [](Builder& b, const glm::vec3& at) -> Builder& { return b.setPosition(at); })
        .Func("setScale", [](Builder& b, float scale) -> Builder& { return b.setScale(scale); })
        .Func("setVfxID", [](Builder& b, const std::string& path) -> Builder& { return b.setVfxID(path.c_str()); })
        .Func("setNoSound", [](Builder& b) -> Builder& { return b.setNoSound(); })
        .Func("setWithGlow", [](Builder& b) -> Builder& { return b.setWithGlow(); });
    zorva.Bind("ExplosionBuilder", builder);

    // Without a constructor, a script gets its manager from ExplMgr, as a pointer to the level's
    // own object.
    Sqrat::Class<ExplosionManager, Sqrat::NoConstructor<ExplosionManager>> manager(vm, "ExplosionManager");
    manager.Func("makeExplosion", [](ExplosionManager& m, const Builder& request) { return m.makeExplosion(request); });
    zorva.Bind("ExplosionManager", manager);
}

void registerExplosionManagerFunction(Sqrat::Table& zorva, const WorldSource& source) {
    // The source is captured by copy because the function lives on in the table after this call
    // returns.
    zorva.Func("ExplMgr", [source]() -> ExplosionManager* {
        const grelt::World* world = worldNow(source);
        // A missing world, processor or level environment passes null down the chain, so the
        // script gets null.
        const auto* visuals = world != nullptr ? world->findProcessor<VisualComponentProcessor>() : nullptr;
        ILevelVisualEnvironment* level = visuals != nullptr ? visuals->getLevelEnvironment() : nullptr;
        return level != nullptr ? &level->explosionManager() : nullptr;
    });
}

void registerQuadFunction(Sqrat::Table& zorva, const WorldSource& source) {
    zorva.Func("SetupQuadWithMaterial",
               [source](grelt::Entity entity, const std::string& materialLib, const std::string& material) {
                   grelt::World* world = worldNow(source);
                   // A script may hand over an entity that has gone.
                   if (world != nullptr && world->alive(entity)) {
                       setupQuadWithMaterial(*world, entity, grelt::Id(materialLib), grelt::Id(material));
                   }
               });
}

} // namespace zorva
