#pragma once

#include <array>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/database/SolarSystemSettings.h"
#include "tb/TBWidgetListener.h"

namespace grelt {
class World;
}

namespace zorva {

class ArcballCamera;
class CameraMove;
class GalaxyMapScene;
class EntranceWithTextCommon;
class JumpgateEntrance;
class LocationEntrance;
class ReplayMissionEntrance;

// The 3D view of one solar system in the galaxy-map scene: a skybox, the
// sun with its optional glow, five orbit rings and a grid that fade in one
// after another, an animated noise plane, the orbit camera that flies in
// over 0.5 s, and the entrances (one per location with a mission to offer,
// in mission-table order; the jumpgate; the replay entrance of a completed
// system). Touches on an icon and clicks on a label open the location's
// details through the HUD, the replay popup, or go back to the galaxy map.
// The camera is frozen, and touches ignored, while it flies in or the HUD
// is busy. One view serves one visit.
class SolarSystem : public grelt::NonCopyable, public tb::TBWidgetListener {
public:
    // Built in `world`; the owner destroys the view before that world goes.
    SolarSystem(grelt::World& world, GalaxyMapScene* scene, const SolarSystemSettings& settings);
    ~SolarSystem() override;

    void update();
    // The replay label, the location labels in mission-table order, the
    // jumpgate label.
    void collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const;
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;
    void onDefaultWindowDied(const events::UiDefaultWindowDied& event);
    void onSimpleEvent(const events::SimpleEvent& event);

    // The entrance of a location, null when it offers none.
    LocationEntrance* findEntrance(grelt::Id location) const;
    const std::vector<grelt::Id>& entranceOrder() const { return m_entranceOrder; }
    JumpgateEntrance* getJumpgate() const { return m_jumpgate.get(); }
    ReplayMissionEntrance* getReplay() const { return m_replay.get(); }
    bool isCameraFrozen() const { return m_cameraFrozen; }
    // The camera still flies in to where the view rests.
    bool isCameraMoving() const { return m_cameraMove != nullptr; }
    bool isLeaving() const { return m_leaving; }
    std::size_t billboardCount() const { return m_billboards.size(); }
    const std::array<grelt::Entity, 5>& getOrbitPlanes() const { return m_orbitPlanes; }
    grelt::Entity getGridPlane() const { return m_gridPlane; }
    // Where an entity's bounding sphere centre is on the screen, pixels with
    // y from the bottom.
    glm::vec2 screenPointOf(grelt::Entity icon) const;

private:
    struct PlaneFadeIn;

    void createEnvironment();
    void createEntrances();
    void handleTouch();
    bool activateEntrance(grelt::Id id);
    bool openDetails(LocationEntrance& entrance);
    // The labels the open details would cut (a small screen leaves them no
    // place clear of all) are put away until the details close.
    void giveWayToDetails(const LocationEntrance& selected);
    EntranceWithTextCommon* labelled(grelt::Id id) const;
    void leave();
    void openReplay();
    void deselectAll();

    grelt::World& m_world;
    bool m_cameraFrozen = false;
    bool m_leaving = false;
    std::list<std::unique_ptr<PlaneFadeIn>> m_planeFades;
    grelt::Entity m_noisePlane;
    grelt::Entity m_skyboxEntity;
    grelt::Entity m_gridPlane;
    std::array<grelt::Entity, 5> m_orbitPlanes;
    grelt::Entity m_selectedIcon;
    std::vector<grelt::Entity> m_billboards;
    std::unordered_map<grelt::Id, std::unique_ptr<LocationEntrance>> m_locationEntrances;
    // The touch test and the focus order follow the mission table, not the
    // map's hash order.
    std::vector<grelt::Id> m_entranceOrder;
    std::unique_ptr<JumpgateEntrance> m_jumpgate;
    std::unique_ptr<ReplayMissionEntrance> m_replay;
    std::vector<grelt::Id> m_labelsGivenWay;
    EventBus::Subscription m_windowDiedSubscription;
    EventBus::Subscription m_simpleEventSubscription;
    std::shared_ptr<ArcballCamera> m_camera;
    std::unique_ptr<CameraMove> m_cameraMove;
    SolarSystemSettings m_settings;
    GalaxyMapScene* m_scene;
    float m_time = 0.0f;
};

} // namespace zorva
