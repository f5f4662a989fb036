/*
 * Plays the opening of a gift box in the hangar's world and then lists the reward in a window. The
 * constructor takes over gravity, light, camera, input and HUD, drops the box and queues timed
 * stages; update() counts those down, runs the ones that are due, and drives the camera swing and
 * shake. The last stage opens the window, whose closing sets m_finished for the owner to poll. The
 * destructor closes a window still open and puts back input, HUD, gravity and light, so the owner
 * has to destroy the show while the world still exists.
 */
#include "game/app/RigidBodies.h"
#include "game/database/LanguageText.h"
#include "game/scenes/LootBoxAnimation.h"

#include <algorithm>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/AnimatedMeshComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/Light.h"
#include "engine/world/World.h"
#include "game/app/CameraMove.h"
#include "game/app/Easing.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/Geometry.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiServices.h"
#include "game/visuals/CameraShaker.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBWindow.h"

namespace zorva {

namespace {

constexpr const char* kLootGroundMesh = "data/objects/lootbox/ground.mesh";
constexpr const char* kLootBoxMesh = "data/objects/lootbox/box.anim";
constexpr const char* kLootDust = "data/vfx/lootbox_dust.vfx";
constexpr const char* kLootGet = "data/vfx/lootbox_get_1.vfx";
constexpr const char* kLootPortal = "data/vfx/lootbox_portal.vfx";
constexpr const char* kLootCurrencyImage = "data/gui/soft_curr_hd.texture";
const grelt::Id kLootLight("light1");
const grelt::Id kLootBodyGroup("obstacle");
constexpr std::int32_t kLootBoxMeshFlags = 41;

// Gives null for a world without a physics processor. The constructor and destructor both ask
// here, so gravity is neither changed nor restored in such a world.
btDiscreteDynamicsWorld* lootPhysics(grelt::World& world) {
    if (world.builtin(grelt::BuiltinProcessor::Physics) == nullptr) return nullptr;
    return world.physics().getPhysicsWorld();
}

grelt::Light* lootLight(grelt::World& world) { return world.getRenderingParams().getLightByName(kLootLight); }

// Invisible rather than gone: in Turbo Badger an invisible widget keeps its place in the layout,
// so the HUD returns without a new arrangement. Without a GUI root or HUD widget nothing happens.
void showHangarHud(bool visible) {
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* hud = root != nullptr ? root->GetWidgetByID(tb::TBID("layout_hud_main")) : nullptr;
    if (hud != nullptr) hud->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
}

// Takes half sizes, so the constructor's 5 x 5 x 0.1 for the ground is a plate 10 x 10 x 0.2. A
// mass of 0 makes a static body in Bullet, which holds the plate in place while the box falls on
// it. Without physics the entity simply gets no body.
void giveLootBody(grelt::World& world, grelt::Entity entity, const glm::vec3& halfExtents, float mass,
                  float linearDamping, float angularDamping, float friction) {
    if (world.builtin(grelt::BuiltinProcessor::Physics) == nullptr) return;
    auto& physics = world.physics();
    RigidBodySettings settings;
    settings.mass = mass;
    settings.linearDamping = linearDamping;
    settings.angularDamping = angularDamping;
    settings.friction = friction;
    physics.addBody(entity, buildRigidBody(physics, entity, physics.createBoxShape(halfExtents), settings),
                    kLootBodyGroup);
}

// One entry of the reward list: a picture over its name and its count
// ("x 25" for goods, the bare amount for currency); a picture alone does
// not say what the player got.
tb::TBLayout* makeRewardEntry(const std::string& image, const std::string& name, bool isCurrency, std::int64_t count) {
    // The caller has to put the entry into a widget tree, which then owns it. Each part of the
    // layout is looked up and filled only if it is there, so a layout without a picture still
    // gives an entry with its texts.
    auto* entry = new tb::TBLayout(tb::AXIS_Y);
    entry->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    entry->SetSpacing(0);
    ui::loadLayout(entry, "data/gui/gameplay/reward_entry.tb.txt");
    if (auto* picture = tb::TBSafeCast<tb::TBImageWidget>(entry->GetWidgetByID(tb::TBID("img_preview")))) {
        picture->SetImage(image.c_str());
    }
    if (tb::TBWidget* label = entry->GetWidgetByID(tb::TBID("txt_name"))) label->SetText(name.c_str());
    if (tb::TBWidget* text = entry->GetWidgetByID(tb::TBID("txt_count"))) {
        text->SetText((isCurrency ? formatThousands(count) : "x " + formatThousands(count)).c_str());
    }
    return entry;
}

// The list of what the gift held. Closing it ("btn_collect"; Escape does
// nothing) tells the show it may end: the gift is already the player's.
class LootBoxRewardWindow : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(LootBoxRewardWindow, tb::TBWindow);

    // Fills the list and then adds itself to the GUI root, so the widget tree owns it from here
    // on. The window keeps the `finished` pointer until it dies: the flag has to live that long,
    // or detach() has to be called first.
    LootBoxRewardWindow(bool* finished, const DailyRewardData& reward) : m_finished(finished) {
        ui::loadLayout(this, "data/gui/hangar/lootbox.tb.txt");
        SetGravity(tb::WIDGET_GRAVITY_ALL);
        SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
        SetCloseOnEscape(false);
        SetSkinBg(tb::TBID("TBDimmer"));
        tb::TBWidget* list = GetWidgetByID(tb::TBID("rewards_layout"));
        const GameDatabase* database = ui::database();
        const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
        if (list != nullptr && goods != nullptr) {
            // The catalogue's order, not the inventory's hash order.
            for (const ShopItemInfo* item : goods->getAllItems()) {
                const std::int32_t count = reward.m_items.getItemCount(item->id);
                if (count > 0) list->AddChild(makeRewardEntry(item->getIconTexturePath(), item->getName(), false, count));
            }
        }
        // Currency is no item of the catalogue, so it gets an entry of its own after the goods,
        // and none when the amount is 0.
        if (list != nullptr && reward.m_softCurrency > 0) {
            list->AddChild(makeRewardEntry(kLootCurrencyImage, translate(tb::TBID("REWARD_CREDITS")), true,
                                           reward.m_softCurrency));
        }
        if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
        // Once something in the window has taken the focus, the focus state is switched on so that
        // keyboard and gamepad players see where they are.
        if (EnsureFocus()) tb::TBWidget::SetAutoFocusState(true);
    }

    // The show ends first when the hangar goes: it lets go of its window.
    void detach() { m_finished = nullptr; }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_collect")) {
            Close();
            return true;
        }
        return tb::TBWindow::OnEvent(ev);
    }

    // The flag is set here and not in the button's handler, so every way the window can die ends
    // the show, not only a click on the button.
    void OnDie() override {
        if (m_finished != nullptr) *m_finished = true;
    }

private:
    bool* m_finished;
};

} // namespace

tb::TBWidget* LootBoxAnimation::openRewardWindow(const DailyRewardData& reward, bool* finished) {
    return new LootBoxRewardWindow(finished, reward);
}

std::vector<std::string> LootBoxAnimation::listResources() { return {kLootGroundMesh, kLootBoxMesh, kLootDust, kLootGet, kLootPortal}; }

LootBoxAnimation::LootBoxAnimation(grelt::World& world, const glm::vec3& position, const DailyRewardData& reward)
    : m_world(world), m_position(position), m_reward(reward) {
    ui::setInputEnabled(false);
    if (btDiscreteDynamicsWorld* physics = lootPhysics(world)) {
        // Read before it is overwritten, because the destructor restores exactly this value. The
        // show needs ordinary gravity whatever the world was using, or the box would not fall in
        // time for the landing stage.
        const btVector3 gravity = physics->getGravity();
        m_savedGravity = glm::vec3(gravity.x(), gravity.y(), gravity.z());
        physics->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    }
    auto& graph = world.sceneGraph();
    m_groundEntity = world.spawn();
    world.staticMesh().add(m_groundEntity, grelt::Id(kLootGroundMesh));
    graph.rotatePitch(m_groundEntity, -90.0f);
    graph.setScale(m_groundEntity, 3.0f);
    graph.setPosition(m_groundEntity, m_position);
    // The plate's thin side is its local z axis, which the pitch of -90 degrees above turns
    // upright, so the body lies flat like the mesh.
    giveLootBody(world, m_groundEntity, glm::vec3(5.0f, 5.0f, 0.1f), 0.0f, 0.5f, 0.5f, 0.0f);
    m_entities.push_back(m_groundEntity);

    m_boxEntity = world.spawn();
    graph.setPosition(m_boxEntity, m_position);
    // The drop height goes with the first stage's time: at 9.81 a free fall covers about 2.4 units
    // in 0.7 s, which brings the box's middle from 3.0 to about 0.6 above the plate's. A change to
    // the height, the gravity or kStageSeconds[0] moves the impact away from its dust and sound.
    graph.translate(m_boxEntity, glm::vec3(0.0f, 3.0f, 0.0f));
    graph.setOrientation2(m_boxEntity, glm::vec3(10.0f, 95.0f, -10.0f));
    giveLootBody(world, m_boxEntity, glm::vec3(0.5f, 0.3f, 0.6f), 1.0f, 0.0f, 0.1f, 0.5f);
    if (auto* animated = world.findProcessor<grelt::AnimatedMeshComponentProcessor>()) {
        animated->add(m_boxEntity, grelt::Id(kLootBoxMesh), kLootBoxMeshFlags);
    }
    m_entities.push_back(m_boxEntity);

    // A camera without controls of its own: on the desktop its keys
    // would fly it away from the reward window.
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0.0f), 60.0f, 0.1f, 5000.0f);
    const glm::vec3 eye = m_position + glm::vec3(-1.0f, 1.8f, -2.0f);
    camera->setPosition(eye);
    camera->setOrientation(utils::createLookAt(eye, m_position, glm::vec3(0.0f, 1.0f, 0.0f)));
    world.setCamera(camera);
    if (grelt::Light* sun = lootLight(world)) {
        // Tells the destructor that there is a saved direction; without it the default in
        // m_savedLightDirection would be written to a light that was never changed.
        m_hadLight = true;
        m_savedLightDirection = sun->direction;
        const glm::vec3 towards = graph.getWorldPosition(m_groundEntity) - eye;
        // Points the light the way the camera looks, so the side of the box the viewer sees is
        // lit. A vector of length zero cannot be normalised and leaves the light as it was.
        if (glm::length(towards) > 0.0f) sun->direction = glm::normalize(towards);
    }
    // Stage numbers count from 1 and kStageSeconds from 0. The effects go into m_entities so that
    // the destructor removes them, and the lambdas hold `this`, which is why the show cannot be
    // copied.
    m_stages = {{1, kStageSeconds[0], [this] { land(); }},
                {2, kStageSeconds[1], [this] { m_entities.push_back(spawnEffect(m_position + glm::vec3(0, 0.5f, 0), kLootPortal)); }},
                {3, kStageSeconds[2], [this] { m_entities.push_back(spawnEffect(m_position + glm::vec3(0, 1.0f, 0), kLootGet)); }},
                {4, kStageSeconds[3], [this] { GameSounds::playSound3D("event:/Hangar/lootbox/mechanical_001", m_position); }},
                {5, kStageSeconds[4], [this] { swingCamera(); }},
                {6, kStageSeconds[5], [this] { showRewardWindow(); }}};
    showHangarHud(false);
}

LootBoxAnimation::~LootBoxAnimation() {
    // A window still open when the hangar goes must not reach this show.
    if (auto* window = static_cast<LootBoxRewardWindow*>(m_window.Get())) {
        // Has to come before Die(), which runs OnDie() and would otherwise still write through the
        // pointer to m_finished.
        window->detach();
        window->Die();
    }
    ui::setInputEnabled(true);
    showHangarHud(true);
    // The callback finds input and HUD already back, but gravity, light and the show's entities
    // still in place; they are dealt with below.
    if (m_onFinished) m_onFinished();
    if (btDiscreteDynamicsWorld* physics = lootPhysics(m_world)) {
        physics->setGravity(btVector3(m_savedGravity.x, m_savedGravity.y, m_savedGravity.z));
    }
    if (grelt::Light* sun = lootLight(m_world); sun != nullptr && m_hadLight) sun->direction = m_savedLightDirection;
    for (const grelt::Entity entity : m_entities) {
        if (m_world.alive(entity)) m_world.destroyWithChildren(entity);
    }
}

// Only spawns the effect. The caller has to add the entity to m_entities, or it stays in the world
// after the show.
grelt::Entity LootBoxAnimation::spawnEffect(const glm::vec3& at, const char* effect) {
    const grelt::Entity entity = m_world.spawn();
    m_world.sceneGraph().setPosition(entity, at);
    m_world.vfx().addWithResource(entity, grelt::Id(effect));
    return entity;
}

void LootBoxAnimation::land() {
    m_entities.push_back(spawnEffect(m_position, kLootDust));
    GameSounds::playSound3D("event:/Hangar/lootbox/impact_projectile_metal_005", m_position);
    if (auto* animated = m_world.findProcessor<grelt::AnimatedMeshComponentProcessor>()) animated->play(m_boxEntity);
    m_shaker = std::make_unique<CameraShaker>(0.0f, 50.0f, 0.7f);
    // The time left is what update() counts down; the shaker is dropped when it reaches zero.
    m_shaker->remaining = 0.3f;
}

// Works from the box's axes as it lies after landing, so the view suits however it came to rest.
// With right (1, 0, 0), up (0, 1, 0) and forward (0, 0, 1) the camera ends at about (1.45, 2,
// 0.35) from the box: 2 up, 1.1 right and 0.5 along the diagonal of right and forward.
void LootBoxAnimation::swingCamera() {
    if (m_world.getCamera() == nullptr) return;
    const auto& graph = m_world.sceneGraph();
    const glm::vec3 box = graph.getWorldPosition(m_boxEntity);
    const glm::vec3 up = graph.getWorldUp(m_boxEntity);
    const glm::vec3 right = graph.getWorldRight(m_boxEntity);
    const glm::vec3 forward = graph.getWorldDirection(m_boxEntity);
    const glm::vec3 side = right + forward;
    const glm::vec3 target = box + 2.0f * up + 1.1f * right + (glm::length(side) > 0.0f ? 0.5f * glm::normalize(side) : glm::vec3(0.0f));
    m_cameraMove = std::make_unique<CameraMove>(m_world.getCamera(), target, utils::createLookAt(target, box, up),
                                                utils::EaseOut<glm::vec3>, [] {}, 1.0f);
}

void LootBoxAnimation::showRewardWindow() {
    m_window.Set(openRewardWindow(m_reward, &m_finished));
    // Input has been off since the constructor and has to return here, or the button that ends the
    // show could not be pressed.
    ui::setInputEnabled(true);
}

void LootBoxAnimation::update(float dt) {
    // Independent countdowns; those due together run in stage order.
    for (Stage& stage : m_stages) stage.remaining -= dt;
    // Due stages are moved out of m_stages before any of them runs, so nothing a stage does can
    // disturb the loop over the list. One long first frame of 1.2 s runs stages 1 to 5 in number
    // order and leaves stage 6 with 0.6 s; at short frames stage 5 (0.8 s) runs before 4 (1.0 s)
    // and 3 (1.15 s).
    std::vector<Stage> due;
    for (auto it = m_stages.begin(); it != m_stages.end();) {
        if (it->remaining <= 0.0f) {
            due.push_back(std::move(*it));
            it = m_stages.erase(it);
        } else {
            ++it;
        }
    }
    for (Stage& stage : due) {
        m_stagesRun.push_back(stage.number);
        stage.run();
    }
    // The swing moves the camera first and the shake is then worked out from that pose. The other
    // way round, the swing could overwrite the shake while both run, between 0.8 and 1.0 s.
    if (m_cameraMove != nullptr && m_cameraMove->update(dt)) m_cameraMove.reset();
    if (m_shaker != nullptr && m_shaker->remaining > 0.0f && m_world.getCamera() != nullptr) {
        m_shaker->remaining -= dt;
        grelt::Camera& camera = *m_world.getCamera();
        glm::vec3 position = camera.getPosition();
        glm::quat orientation = camera.getOrientation();
        m_shaker->calculateShake(dt, position, orientation);
        camera.setPosition(position);
        camera.setOrientation(orientation);
        if (m_shaker->remaining <= 0.0f) m_shaker.reset();
    }
}

} // namespace zorva
