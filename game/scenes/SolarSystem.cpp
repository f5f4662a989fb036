/*
 * Shows one solar system: the constructor builds the planes, the sun and the entrances and starts
 * the camera's fly-in, and update animates them and then reads the touch input. An entrance is
 * chosen either by a ray into the world (handleTouch) or by a click on its label
 * (OnWidgetInvokeEvent, then activateEntrance); both ways end in openDetails, leave or openReplay.
 * m_selectedIcon and m_labelsGivenWay describe the open details until deselectAll resets them.
 * m_entranceOrder holds the keys of m_locationEntrances, which is why its loops use findEntrance
 * without a null check.
 */
#include "game/scenes/SolarSystem.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/ArcballCamera.h"
#include "game/app/CameraMove.h"
#include "game/app/Easing.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/EntranceMaterials.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/JumpgateEntrance.h"
#include "game/scenes/LocationEntrance.h"
#include "game/scenes/ReplayMissionEntrance.h"
#include "game/scenes/ReplayMissionPopup.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/galaxy_map/GalaxyMapUi.h"
#include "game/ui/galaxy_map/LocationDetailsWindow.h"
#include "game/visuals/QuadBuilders.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

const grelt::Id kDiffuse("material_diffuse");
const grelt::Id kTime("u_time");
const grelt::Id kPortal("__portal");
const grelt::Id kReplay("__replay");
constexpr const char* kClick = "event:/CommonSounds/click_1";
// One scale for each orbit plane, read by the plane's index, so the two arrays have to keep the
// same length.
constexpr float kRingScales[] = {10.0f, 14.0f, 23.0f, 32.0f, 42.0f};
constexpr float kCameraDistance = 17.331934f;
constexpr float kFlyInSeconds = 0.5f;

// Picks by the bounding sphere, not by the mesh's triangles, so a click slightly beside the icon
// can still hit. An icon without a static mesh is never hit.
bool rayHits(const grelt::World& world, grelt::Entity icon, const grelt::CameraRay& ray) {
    if (!world.staticMesh().has(icon)) return false;
    glm::vec3 hit;
    return world.staticMesh().getWorldBoundingSphere(icon).intersectsRay(ray.origin, ray.direction, hit);
}

} // namespace

// Fades a plane's material in from transparent to the opacity its material
// gives it, after a delay; deleting it puts the full opacity back.
struct SolarSystem::PlaneFadeIn {
    // The material's own alpha is remembered as the target and then set to 0 at once, so that the
    // plane does not show before the first update. Without a render pass the target stays 1.
    PlaneFadeIn(grelt::World& world, grelt::Entity plane, float delay, float seconds)
        : world(world), entity(plane), remaining(delay), duration(seconds) {
        if (grelt::RenderPass* pass = firstPassOf(world, entity)) {
            glm::vec4 colour = pass->getParamVec4(kDiffuse);
            targetAlpha = colour.a;
            colour.a = 0.0f;
            pass->setParam(kDiffuse, colour);
        }
    }
    ~PlaneFadeIn() { setAlpha(targetAlpha); }

    void setAlpha(float alpha) {
        if (grelt::RenderPass* pass = firstPassOf(world, entity)) {
            glm::vec4 colour = pass->getParamVec4(kDiffuse);
            colour.a = alpha;
            pass->setParam(kDiffuse, colour);
        }
    }
    void update(float dt) {
        remaining -= dt;
        // The same counter serves the delay and then the fade. On the frame the delay runs out it
        // is refilled with the duration, so the alpha is still 0 there. With a duration of 0.4 and
        // 0.1 left, the factor is 1 - 0.25 = 0.75 of the target.
        if (remaining <= 0.0f && !started) {
            started = true;
            remaining = duration;
        }
        setAlpha(started ? targetAlpha * std::clamp(1.0f - remaining / duration, 0.0f, 1.0f) : 0.0f);
        if (started && remaining <= 0.0f) finished = true;
    }

    grelt::World& world;
    grelt::Entity entity;
    // Seconds left of the delay until started is set, then seconds left of the fade.
    float remaining;
    bool started = false;
    float targetAlpha = 1.0f;
    // Tells SolarSystem::update to erase this fade on its next pass.
    bool finished = false;
    float duration;
};

SolarSystem::SolarSystem(grelt::World& world, GalaxyMapScene* scene, const SolarSystemSettings& settings)
    : m_world(world), m_settings(settings), m_scene(scene) {
    createEnvironment();
    createEntrances();
    m_windowDiedSubscription = ui::subscribe(this, &SolarSystem::onDefaultWindowDied);
    m_simpleEventSubscription = ui::subscribe(this, &SolarSystem::onSimpleEvent);

    m_camera = std::make_shared<ArcballCamera>(&m_world, glm::vec3(0.0f), kCameraDistance, 35.0f, 85.0f);
    // The resting pose is read before the camera is moved 80 units back along its direction. The
    // camera move gets this pose as its goal; read after the shift, it would leave nothing to fly.
    const glm::vec3 position = m_camera->getPosition();
    const glm::quat orientation = m_camera->getOrientation();
    m_camera->setPosition(position - 80.0f * m_camera->getDir());
    m_world.setCamera(m_camera);
    m_cameraMove = std::make_unique<CameraMove>(m_camera, position, orientation, &utils::EaseOut<glm::vec3>,
                                                std::function<void()>(), kFlyInSeconds);
    tb::TBWidgetListener::AddGlobalListener(this);
}

SolarSystem::~SolarSystem() {
    // Goes first, so that no widget click reaches activateEntrance while the entrances are being
    // taken down.
    tb::TBWidgetListener::RemoveGlobalListener(this);
    // The fades go before the planes, because a fade's destructor still writes the alpha into its
    // plane's material.
    m_planeFades.clear();
    for (grelt::Entity entity : {m_gridPlane, m_orbitPlanes[0], m_orbitPlanes[1], m_orbitPlanes[2], m_orbitPlanes[3],
                                 m_orbitPlanes[4], m_noisePlane, m_skyboxEntity}) {
        if (m_world.alive(entity)) m_world.destroyWithChildren(entity);
    }
    for (grelt::Entity entity : m_billboards) {
        if (m_world.alive(entity)) m_world.destroyWithChildren(entity);
    }
    m_jumpgate.reset();
    m_replay.reset();
    // Both handlers call findEntrance for the ids in m_entranceOrder without a null check, so they
    // have to be unsubscribed before m_locationEntrances is cleared.
    m_windowDiedSubscription = {};
    m_simpleEventSubscription = {};
    m_cameraMove.reset();
    m_camera.reset();
    m_locationEntrances.clear();
}

void SolarSystem::createEnvironment() {
    grelt::SceneGraphComponentProcessor& graph = m_world.sceneGraph();
    grelt::StaticMeshComponentProcessor& meshes = m_world.staticMesh();

    m_skyboxEntity = m_world.spawn();
    // Without a skybox name the entity stays without a mesh, but it is still scaled, turned and
    // later destroyed like the others.
    if (!m_settings.m_skybox.empty()) meshes.add(m_skyboxEntity, grelt::Id(m_settings.m_skybox));
    graph.scale(m_skyboxEntity, 50.0f);
    graph.setOrientation2(m_skyboxEntity, m_settings.m_skyboxOrient);

    for (std::size_t i = 0; i < m_orbitPlanes.size(); ++i) {
        const grelt::Entity ring = m_world.spawn();
        setupGalaxyMapQuad(m_world, ring, "Plane");
        graph.rotatePitch(ring, -90.0f);
        // A random turn for each ring, so their textures do not line up the same way on each
        // visit.
        graph.rotateYaw(ring, grelt::utils::randFloatRange(0.0f, 360.0f));
        meshes.disableFrustumCulling(ring, true);
        graph.translate(ring, glm::vec3(0.0f, -0.5f, 0.0f));
        graph.scale(ring, kRingScales[i]);
        // The rings appear from the smallest to the largest: ring 0 waits 0.16 seconds and ring 4
        // waits 5 * 0.16 = 0.8 seconds, so the last one is fully shown after about 1.2 seconds.
        m_planeFades.push_back(
            std::make_unique<PlaneFadeIn>(m_world, ring, static_cast<float>(i + 1) * 0.16f, 0.4f));
        m_orbitPlanes[i] = ring;
    }

    m_gridPlane = m_world.spawn();
    setupGalaxyMapQuad(m_world, m_gridPlane, "PlaneMesh");
    graph.rotatePitch(m_gridPlane, -90.0f);
    meshes.disableFrustumCulling(m_gridPlane, true);
    graph.translate(m_gridPlane, glm::vec3(0.0f, -0.2f, 0.0f));
    graph.scale(m_gridPlane, 38.0f);
    m_planeFades.push_back(std::make_unique<PlaneFadeIn>(m_world, m_gridPlane, 0.0f, 0.2f));

    m_noisePlane = m_world.spawn();
    setupGalaxyMapQuad(m_world, m_noisePlane, "PlaneNoise");
    graph.rotatePitch(m_noisePlane, -90.0f);
    graph.scale(m_noisePlane, 65.0f);
    meshes.disableFrustumCulling(m_noisePlane, true);
    graph.translate(m_noisePlane, glm::vec3(0.0f, -1.0f, 0.0f));

    const grelt::Entity sun = m_world.spawn();
    setupGalaxyMapQuad(m_world, sun, "Sun");
    graph.scale(sun, 2.2f);
    // Entities in m_billboards are turned to the camera by update and destroyed by the destructor;
    // a new one needs no other bookkeeping.
    m_billboards.push_back(sun);

    if (!m_settings.m_sunGlowVfx.empty()) {
        const grelt::Entity glow = m_world.spawn();
        m_world.vfx().addWithResource(glow, m_settings.m_sunGlowVfx);
        graph.translate(glow, glm::vec3(0.0f, 4.0f, 0.0f));
        graph.scale(glow, 5.0f);
        m_billboards.push_back(glow);
    }

    // Together with the earlier offsets this puts the grid at 3.8, the rings at 3.5 and the noise
    // at 3.0, so the planes stay apart in height. The glow already got its 4 above, and the skybox
    // is not lifted.
    const glm::vec3 lift(0.0f, 4.0f, 0.0f);
    for (grelt::Entity ring : m_orbitPlanes) graph.translate(ring, lift);
    graph.translate(m_noisePlane, lift);
    graph.translate(sun, lift);
    graph.translate(m_gridPlane, lift);
}

void SolarSystem::createEntrances() {
    const GameDatabase* database = ui::database();
    const GameState* state = ui::gameState();
    const auto* missions = database != nullptr ? database->getMissions(m_settings.m_id) : nullptr;
    if (missions != nullptr) {
        for (const std::shared_ptr<MissionDescription>& mission : *missions) {
            // An endless mission stays open after it is completed. Without a game state no mission
            // counts as completed, so the entrances still appear.
            const bool open = mission->m_endless || state == nullptr || !state->isMissionComplete(mission->m_id);
            if (!open || !mission->isAvailable()) continue;
            const grelt::Id location = mission->m_ssLocation;
            // A location gets one entrance, for the first open and available mission in the
            // database's order. Later missions of the same location are passed over.
            if (!m_settings.hasEntrance(location) || m_locationEntrances.count(location) != 0) continue;
            m_locationEntrances[location] = std::make_unique<LocationEntrance>(m_world, mission, m_settings);
            // Filled together with the map, and in mission order: focus, picking and updates all
            // follow it.
            m_entranceOrder.push_back(location);
        }
    }
    if (m_settings.m_hasJumpgate) m_jumpgate = std::make_unique<JumpgateEntrance>(m_world, m_settings);
    // Here a missing game state means no replay entrance, unlike the missions above, which then
    // count as open.
    if (state != nullptr && state->isLocationComplete(m_settings.m_id)) {
        m_replay = std::make_unique<ReplayMissionEntrance>(m_world, m_settings);
    }
}

LocationEntrance* SolarSystem::findEntrance(grelt::Id location) const {
    auto it = m_locationEntrances.find(location);
    return it == m_locationEntrances.end() ? nullptr : it->second.get();
}

// The order of the list is replay, locations in mission order, jumpgate. Entrances without a focus
// widget are left out, so the list holds no null.
void SolarSystem::collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const {
    if (m_replay != nullptr && m_replay->getFocusWidget() != nullptr) widgets.push_back(m_replay->getFocusWidget());
    for (grelt::Id location : m_entranceOrder) {
        if (tb::TBWidget* label = findEntrance(location)->getFocusWidget()) widgets.push_back(label);
    }
    if (m_jumpgate != nullptr && m_jumpgate->getFocusWidget() != nullptr) widgets.push_back(m_jumpgate->getFocusWidget());
}

glm::vec2 SolarSystem::screenPointOf(grelt::Entity icon) const {
    // The middle of the mesh's bounding sphere is preferred; an icon without a mesh falls back to
    // its entity's position. Without a camera the result is (0, 0).
    const glm::vec3 centre = m_world.staticMesh().has(icon) ? m_world.staticMesh().getWorldBoundingSphere(icon).getPosition()
                                                            : m_world.sceneGraph().getWorldPosition(icon);
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (camera == nullptr) return glm::vec2(0.0f);
    const glm::vec3 screen = camera->worldToScreenPoint(centre);
    return glm::vec2(screen.x, screen.y);
}

void SolarSystem::update() {
    const float dt = ui::gameFrameSeconds();
    m_time += dt;
    // The finished move is dropped here, before the freeze below is worked out, so the camera is
    // free on the same frame the fly-in ends.
    if (m_cameraMove != nullptr && m_cameraMove->update(dt)) m_cameraMove.reset();

    if (grelt::RenderPass* pass = firstPassOf(m_world, m_noisePlane)) pass->setParam(kTime, m_time);
    for (grelt::Id location : m_entranceOrder) findEntrance(location)->update(dt);
    for (auto it = m_planeFades.begin(); it != m_planeFades.end();) {
        // A finished fade is erased one frame after its last update, and its destructor then sets
        // the exact target alpha.
        if ((*it)->finished) {
            it = m_planeFades.erase(it);
        } else {
            (*it)->update(dt);
            ++it;
        }
    }
    if (m_jumpgate != nullptr) m_jumpgate->update(dt);
    if (m_replay != nullptr) m_replay->placeLabel(m_world, m_replay->getIcon());

    if (const std::shared_ptr<grelt::Camera> camera = m_world.getCamera()) {
        for (grelt::Entity billboard : m_billboards) m_world.sceneGraph().setOrientation(billboard, camera->getOrientation());
    }

    const GalaxyMapUi* ui = m_scene != nullptr ? m_scene->getUi() : nullptr;
    // The arcball camera must not work against the fly-in or move behind a busy GUI. The same
    // state also holds back touches below, so icons cannot be picked during the fly-in; clicks on
    // labels come through OnWidgetInvokeEvent and do not pass this check.
    m_camera->setFrozen((ui != nullptr && ui->isBusy()) || m_cameraMove != nullptr);
    m_cameraFrozen = m_camera->isFrozen();
    if ((m_scene != nullptr && m_scene->isTransitionRunning()) || m_cameraFrozen) return;
    handleTouch();
}

bool SolarSystem::openDetails(LocationEntrance& entrance) {
    const glm::vec2 point = screenPointOf(entrance.getIcon());
    // The entrance's own label and icon give way to its details, which are
    // placed clear of the screen's other texts and icons.
    const tb::TBWidget* label = entrance.getLabel();
    // Remembered before hiding, so that a label which was already hidden does not appear when the
    // details fail to open.
    const bool labelShown = label != nullptr && label->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE;
    entrance.setLabelShown(false);
    const bool opened = GalaxyMapUi::showLocationDetails(entrance.getMission(), point.x, point.y);
    if (!opened && labelShown) entrance.setLabelShown(true);
    // With the icon gone, nothing is selected and no label gives way, though the result is still
    // true because the details did open.
    if (opened && m_world.alive(entrance.getIcon())) {
        entrance.select();
        for (grelt::Id location : m_entranceOrder) {
            if (LocationEntrance* other = findEntrance(location); other != &entrance) other->deselect();
        }
        m_selectedIcon = entrance.getIcon();
        giveWayToDetails(entrance);
    }
    return opened;
}

// Resolves location ids and the two reserved ids alike, so m_labelsGivenWay can store plain ids.
// The result is null when there is no such entrance.
EntranceWithTextCommon* SolarSystem::labelled(grelt::Id id) const {
    if (id == kReplay) return m_replay.get();
    if (id == kPortal) return m_jumpgate.get();
    return findEntrance(id);
}

void SolarSystem::giveWayToDetails(const LocationEntrance& selected) {
    tb::TBWidget* root = ui::guiRoot();
    const LocationDetailsWindow* details = nullptr;
    // Searches from the last child backwards, so the window added latest is found first. A details
    // window that is still closing is skipped, since its place no longer matters.
    for (tb::TBWidget* child = root != nullptr ? root->GetLastChild() : nullptr; child != nullptr && details == nullptr;
         child = child->GetPrev()) {
        if (!child->GetIsDying()) details = tb::TBSafeCast<LocationDetailsWindow>(child);
    }
    if (details == nullptr) return;
    std::vector<grelt::Id> ids = m_entranceOrder;
    ids.push_back(kPortal);
    ids.push_back(kReplay);
    for (grelt::Id id : ids) {
        EntranceWithTextCommon* other = labelled(id);
        tb::TBWidget* label = other != nullptr && other != &selected ? other->getLabel() : nullptr;
        if (label == nullptr || label->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) continue;
        // Its words, as the details were placed clear of words.
        tb::TBWidget* text = label->GetFirstChild() != nullptr ? label->GetFirstChild() : label;
        int x = 0;
        int y = 0;
        // Turns the text's own origin (0, 0) into root coordinates, so that its rectangle can be
        // compared with the place of the details.
        text->ConvertToRoot(x, y);
        if (!details->getPlace().Intersects(tb::TBRect(x, y, text->GetRect().w, text->GetRect().h))) continue;
        other->setLabelShown(false);
        // Only labels hidden here are noted. Those that were hidden before are skipped above, so
        // deselectAll does not bring them up by mistake.
        m_labelsGivenWay.push_back(id);
    }
}

void SolarSystem::handleTouch() {
    grelt::InputManager& input = grelt::svc().inputManager();
    if (!input.mouseButtonWasPressed(0)) return;
    const std::shared_ptr<grelt::Camera> camera = m_world.getCamera();
    if (camera == nullptr) return;
    const grelt::CameraRay ray =
        camera->screenPointToRay(static_cast<float>(input.getMousePositionX()), static_cast<float>(input.getMousePositionY()));
    // The first entrance hit in mission order wins, not the one nearest to the camera.
    for (grelt::Id location : m_entranceOrder) {
        LocationEntrance& entrance = *findEntrance(location);
        if (!rayHits(m_world, entrance.getIcon(), ray)) continue;
        // A hit on the selected icon, or details that do not open, leaves the loop without
        // returning: the selection is forgotten below, and the jumpgate and the replay icon are
        // still tested with the same ray.
        if (entrance.getIcon() != m_selectedIcon && openDetails(entrance)) return;
        break;
    }
    m_selectedIcon = grelt::Entity();
    if (m_jumpgate != nullptr && rayHits(m_world, m_jumpgate->getIcon(), ray)) {
        leave();
        return;
    }
    if (m_replay != nullptr && rayHits(m_world, m_replay->getIcon(), ray)) openReplay();
}

void SolarSystem::leave() {
    GameSounds::playSound(kClick);
    // From here on activateEntrance takes label clicks without acting on them, so a second click
    // cannot start the departure again.
    m_leaving = true;
    if (m_scene != nullptr) m_scene->showGalaxyMap();
}

void SolarSystem::openReplay() {
    GameSounds::playSound(kClick);
    if (m_replay != nullptr) ReplayMissionPopup::open(m_replay->getSystemId());
}

// The result says whether the click is used up, not whether something opened: it is true while
// leaving, for the entrance already selected and for details that were refused. It is false only
// when the id has no entrance here.
bool SolarSystem::activateEntrance(grelt::Id id) {
    if (m_leaving) return true;
    if (id == kPortal) {
        if (m_jumpgate == nullptr) return false;
        leave();
        return true;
    }
    if (id == kReplay) {
        if (m_replay == nullptr) return false;
        openReplay();
        return true;
    }
    LocationEntrance* entrance = findEntrance(id);
    if (entrance == nullptr) return false;
    if (entrance->getIcon() == m_selectedIcon) return true;
    if (!openDetails(*entrance)) m_selectedIcon = grelt::Entity();
    return true;
}

// As a global listener this also sees clicks on unrelated widgets. Only a target carrying
// UIMissionEntranceData is handled; for the rest, false lets the click go on as usual.
bool SolarSystem::OnWidgetInvokeEvent(tb::TBWidget* /*widget*/, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    const auto* data = tb::TBSafeCast<UIMissionEntranceData>(ev.target->data.GetObject());
    return data != nullptr && activateEntrance(data->m_id);
}

void SolarSystem::deselectAll() {
    for (grelt::Id location : m_entranceOrder) findEntrance(location)->deselect();
    for (grelt::Id id : m_labelsGivenWay) {
        // The entrance is looked up anew by id, and a null result is simply passed over.
        if (EntranceWithTextCommon* other = labelled(id)) other->setLabelShown(true);
    }
    m_labelsGivenWay.clear();
    m_selectedIcon = grelt::Entity();
}

// The event's content is not looked at: whichever default window died, the selection is dropped
// and the labels that gave way return.
void SolarSystem::onDefaultWindowDied(const events::UiDefaultWindowDied&) { deselectAll(); }

void SolarSystem::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id != events::simple_event::GALAXY_MAP_OPENING) return;
    // Emptied before the labels are hidden, so that a window dying later does not make deselectAll
    // show them again over the opening galaxy map.
    m_labelsGivenWay.clear();
    for (grelt::Id location : m_entranceOrder) findEntrance(location)->setLabelShown(false);
    if (m_jumpgate != nullptr) m_jumpgate->setLabelShown(false);
    if (m_replay != nullptr) m_replay->setLabelShown(false);
}

} // namespace zorva
