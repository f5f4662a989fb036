#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Id.h"
#include "game/scenes/GameScene.h"

namespace zorva {

struct SceneCreationParams;

// A scene to go to: its id and the parameters it is made with (may be null).
struct SceneRequest {
    grelt::Id id;
    std::shared_ptr<SceneCreationParams> params;
};

// What a scene tells the game about itself, so that the game controller
// switches to it without knowing it: every answer that differs between
// scenes is here, and a new scene is one more description in the registry.
struct SceneDescription {
    using Make = std::function<std::unique_ptr<GameScene>(const std::shared_ptr<SceneCreationParams>& params)>;
    // The music to start for the parameters; empty text keeps what plays.
    using Music = std::function<std::string(const SceneCreationParams* params)>;
    // The parameters to build the scene with again after the render context
    // was lost.
    using Rebuild = std::function<std::shared_ptr<SceneCreationParams>()>;

    grelt::Id id;
    // The id's text ("main_menu"), for what people read (the event log).
    std::string name;
    // The ".package" manifests it loads while the loading screen shows.
    std::vector<std::string> packages;
    // The music when it is reached behind the loading screen (gotoScene)
    // and when it is reached at once (gotoSceneImmediately); empty: the
    // music is left alone.
    Music music;
    Music musicImmediately;
    // Empty when the scene cannot be built again after a render-context
    // loss; the registry's fallback is taken then.
    Rebuild rebuild;
    // The pad's pause button only presses Escape for the scene's own
    // windows, and no pause is asked for.
    bool pauseIsEscape = false;
    // The scene, made with its parameters (the one time they reach it).
    Make make;
};

// Every scene the game can switch to, by id. The game's root fills it at
// start-up (registerMetaGameScenes, and the level's scenes beside them) and
// hands it to the game controller, which only reads it. Main thread only.
class SceneRegistry {
public:
    SceneRegistry();

    // A second description of an id replaces the first.
    void add(SceneDescription description);
    // Null for an id no scene has.
    const SceneDescription* find(grelt::Id id) const;
    // Every scene, by the text of its id.
    std::vector<const SceneDescription*> all() const;

    // The scene of an id with its parameters. Any other id throws
    // std::runtime_error("Failed to create a scene. Unknown scene id.");
    // ask find() first.
    std::unique_ptr<GameScene> create(grelt::Id id, const std::shared_ptr<SceneCreationParams>& params) const;

    // Where the game goes after a render-context loss from a scene that
    // cannot be built again.
    void setRenderLossFallback(std::function<SceneRequest()> fallback) { m_fallback = std::move(fallback); }
    // The scene to build after a render-context loss in `current` (the
    // empty Id when there was none): the scene itself when it can be built
    // again, else the fallback; no id at all when there is neither.
    SceneRequest afterRenderLoss(grelt::Id current) const;

private:
    std::unordered_map<grelt::Id, SceneDescription> m_scenes;
    std::function<SceneRequest()> m_fallback;
};

} // namespace zorva
