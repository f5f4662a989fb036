#pragma once

#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "engine/core/JsonUtils.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptApi.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/app/NativeTypes.h"

namespace zorva::test {

// A world with the scene graph and the game's generic components, driven by
// a script machine that has the engine's script table, without the rest of
// the engine. Entity files are looked up in `descriptions` by path. Every
// update uses the fixed frame time. Its native types are installed as the
// game's for its lifetime.
class ScriptWorld {
public:
    explicit ScriptWorld(float frameSeconds = 0.25f, const GameWorlds& gameplay = {}) : m_frameSeconds(frameSeconds) {
        table.nativeTypes = &types;
        scripts.createVM();
        grelt::WorldBuiltins builtins;
        grelt::registerSceneComponents(builtins);
        registerGameComponentLoaders(builtins);
        builtins.setFrameTime([this] { return m_frameSeconds; });
        builtins.setDescriptionLookup([this](const std::string& path) -> const Json::Value* {
            auto found = descriptions.find(path);
            return found == descriptions.end() ? nullptr : &found->second;
        });
        world = std::make_unique<grelt::World>(builtins);
        grelt::registerScriptApi(vm(), grelt::ScriptApiHost{[this] { return world.get(); }, &scripts});
        addLevelProcessors(*world, vm(), gameplay);
    }

    // The world's script references go before the machine that holds them.
    ~ScriptWorld() {
        world->destroyWorld();
        world.reset();
        scripts.closeVM();
    }

    HSQUIRRELVM vm() const { return scripts.getVM(); }

    // False when the text does not compile.
    bool run(const std::string& script) { return scripts.doString(script); }

    void describe(const std::string& path, const std::string& json) { descriptions[path] = grelt::JsonUtils::fromString(json); }

    grelt::Entity spawn(const std::string& json) { return world->spawnFromJson(grelt::JsonUtils::fromString(json)); }

    // A root-table integer of the script; -1 when it is missing.
    SQInteger global(const char* name) const {
        Sqrat::Object value = Sqrat::RootTable(vm()).GetSlot(name);
        return value.IsNull() ? -1 : value.Cast<SQInteger>();
    }

    glm::vec3 position(grelt::Entity entity) const {
        return world->sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalPosition(entity);
    }

    NativeTypes types;
    GameServices table;
    ScopedGameServices installed{table};
    std::map<std::string, Json::Value> descriptions;
    grelt::ScriptManager scripts;
    std::unique_ptr<grelt::World> world;

private:
    float m_frameSeconds;
};

} // namespace zorva::test
