#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"

namespace zorva {

// What a scene is given when it is made, once, by its description's make
// (SceneRegistry). Scenes tell the concrete record by dynamic cast; the
// parameters may be null.
struct SceneCreationParams {
    virtual ~SceneCreationParams() = default;
};

// One screen of the game: the main menu, the hangar, a level... The game
// controller makes exactly one current scene from its id through the scene
// registry (which hands the scene its parameters), lets it start its loads,
// builds it once the resource manager is idle and destroys it when the next
// scene comes.
class GameScene : public grelt::NonCopyable {
public:
    explicit GameScene(grelt::Id id) : m_id(id) {}
    virtual ~GameScene() = default;

    grelt::Id getId() const { return m_id; }

    // Collects the scene's resource paths and starts loading them (or loads
    // them at once).
    virtual void loadResources() = 0;
    // Builds the scene; the resources asked for are in.
    virtual void onResourcesLoaded() = 0;
    // Undoes onResourcesLoaded and unloads the scene's packages. Only a scene
    // that was built gets it.
    virtual void onDestroy() = 0;
    // The game pad's pause button, or the back button let go, after the GUI
    // had them as Escape: a scene that pauses opens its pause menu. Most
    // scenes have none.
    virtual void onPauseRequested() {}
    // The run ends with this scene up (the window closed or lost, a
    // termination signal, the frame limit): what the scene holds that is
    // the player's already goes into the game state now, before the run's
    // last save. onDestroy follows only as the game shuts down.
    virtual void onRunEnding() {}

private:
    const grelt::Id m_id;
};

// Appends the resource paths of a ".package" manifest, read through the
// resource manager's file system. A manifest that is absent adds nothing;
// one that is there but cannot be read (not JSON, above the size limit of
// JSON files, not an array) adds nothing either, and says so in one line
// naming it: in *why when given, else through the resource manager's log.
void loadPackageManifest(const std::string& path, std::vector<std::string>& paths, std::string* why = nullptr);

} // namespace zorva
