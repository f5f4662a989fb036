#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ITimeListener.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneRegistry.h"
#include "game/ui/galaxy_map/GalaxyMapHost.h"

namespace FMOD::Studio {
class EventInstance;
}

namespace grelt {
class World;
}

namespace zorva {

class GalaxyMap;
class GalaxyMapUi;
class SolarSystem;
struct SolarSystemSettings;
namespace utils {
class CameraMoveWithFade;
}

// "galaxy_map": the solar-system view of the system the player visited
// last, under the galaxy-map HUD, with the galaxy map a view change away.
// A view change fades the screen to black (0.5 s into a system, 1.5 s out
// to the map) with the GUI's input off, then makes the new view. The
// ambience plays while a system is shown, pauses on the map, and fades out
// when the scene ends. A last visited system the game data does not know
// opens the first system of the galaxy map's settings, said once.
// The galaxy map view is made at the end of the change to it and deleted
// (its labels hidden first) when a change into a system starts. Once a new
// view has come to rest, with its labels where they stay, the HUD shows
// what it has to say about it.
class GalaxyMapScene final : public GameScene, public grelt::ITimeListener, public GalaxyMapHost {
public:
    static SceneDescription description();

    GalaxyMapScene();
    ~GalaxyMapScene() override;

    void loadResources() override;
    void onResourcesLoaded() override;
    void onDestroy() override;
    void onUpdate() override;

    void showSolarSystem(grelt::Id system) override;
    void showGalaxyMap() override;
    bool isTransitionRunning() const override { return m_transition != nullptr; }
    bool isGalaxyMapShown() const override { return m_galaxyMap != nullptr; }
    bool isSolarSystemShown() const override { return m_solarSystem != nullptr; }
    // The view shown has come to rest since it was made: the system's camera
    // has flown in, or the map has centred on its system.
    bool isViewAtRest() const { return m_viewAtRest; }
    void collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const override;

    GalaxyMapUi* getUi() const { return m_ui.get(); }
    SolarSystem* getSolarSystem() const { return m_solarSystem.get(); }
    GalaxyMap* getGalaxyMap() const { return m_galaxyMap.get(); }
    const std::vector<std::string>& getPackages() const { return m_packages; }
    const std::string& getSystemSkybox() const { return m_systemSkybox; }
    FMOD::Studio::EventInstance* getAmbience() const { return m_ambience; }

private:
    // The settings of the system, or of the galaxy map's first one when the
    // game data lacks it; null without either.
    const SolarSystemSettings* settingsOf(grelt::Id system);

    // The world the scene was built in; null until then. The views and the
    // transition go before it.
    grelt::World* m_world = nullptr;
    std::vector<std::string> m_packages;
    // The lists asked of the resource manager, which releases a list only
    // as it was loaded; a skybox loaded with the scene's first list stays
    // until the scene ends.
    std::vector<std::vector<std::string>> m_loads;
    std::string m_systemSkybox;
    FMOD::Studio::EventInstance* m_ambience = nullptr;
    std::unique_ptr<GalaxyMapUi> m_ui;
    std::unique_ptr<GalaxyMap> m_galaxyMap;
    std::unique_ptr<SolarSystem> m_solarSystem;
    std::unique_ptr<utils::CameraMoveWithFade> m_transition;
    bool m_listening = false;
    bool m_reportedUnknownSystem = false;
    bool m_viewAtRest = false;
};

} // namespace zorva
