/*
 * Puts one solar system on the galaxy map as two sprites and a caption label, then keeps them up
 * to date each frame. The constructor spawns the picture and the ring under the same parent and
 * builds the label in the GUI tree, at no particular place yet. update() does the rest: it pulses
 * the picture of the current system and moves the label to the ring's place on the screen. It
 * therefore has to run after construction before the label sits where it belongs, and again
 * whenever the map moves.
 */
#include "game/scenes/SolarSystemEntrance.h"

#include <cmath>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"

namespace zorva {

namespace {

constexpr const char* kRingUnselected = "data/textures/ui/galaxy_map/ring_unselected.texture";
constexpr const char* kRingSelected = "data/textures/ui/galaxy_map/ring_select.texture";
constexpr float kHalfPi = 1.5707964f;
constexpr float kRingShare = 0.25f;

} // namespace

SolarSystemEntrance::SolarSystemEntrance(grelt::World& world, State state, const GalaxyMapSettings::Entry& entry,
                                         grelt::Entity parent, const glm::vec2& mapSize)
    : m_systemId(entry.name), m_state(state), m_world(world) {
    const glm::vec2 kEntranceSize(0.2f, 0.2f);
    m_position = glm::vec3(entry.position, 0.0f);
    // Both sides come from the screen's width, so the picture is square: on a screen 1280 wide it
    // is 256 across and the ring, a quarter of that, 64.
    m_size = kEntranceSize * static_cast<float>(ui::screenWidth());

    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    auto& graph = world.sceneGraph<grelt::SceneGraphComponentProcessor>();
    // The entry's position is scaled by the map's size: an x of 0.5 lands half a map width from
    // the parent's origin.
    const glm::vec3 at(mapSize.x * m_position.x, mapSize.y * m_position.y, 0.0f);
    m_image = world.spawn();
    sprites.add(m_image, entry.texture);
    sprites.setSize(m_image, m_size);
    sprites.setBlendMode(m_image, grelt::BlendingMode::ADD);
    graph.setPosition(m_image, at);
    // The ring is the picture's sibling (a child would take the picture's
    // scale), placed by the entry's offset from the picture. It is a
    // quarter of the picture across, the size of its texture on a screen
    // 1280 wide: at its texture's size on a small screen it would be as
    // large as the planet it marks.
    m_ring = world.spawn();
    sprites.add(m_ring, grelt::Id(state == State::CURRENT ? kRingSelected : kRingUnselected));
    sprites.setSize(m_ring, m_size * kRingShare);
    sprites.setBlendMode(m_ring, grelt::BlendingMode::ALPHA);
    graph.setPosition(m_ring, at + glm::vec3(entry.buttonTranslate, 0.0f));
    graph.attachChild(parent, m_image);
    graph.attachChild(parent, m_ring);
    m_imageSize = sprites.getSize(m_image);

    auto* label = new tb::TBLayout(tb::AXIS_X);
    label->SetSkinBg(tb::TBID("BlackBackText"));
    auto* caption = new tb::TBTextField();
    caption->SetSkinBg(tb::TBID("LightYellowText"));
    caption->SetText(translate(m_systemId.getId()).c_str());
    // The caption lets input through, so a click reaches the label, which carries the id and the
    // data object.
    caption->SetIgnoreInput(true);
    label->AddChild(caption);
    label->SetID(tb::TBID(m_systemId.getId()));
    // The label's value takes ownership of this object and deletes it.
    label->data.SetObject(new SS_EntranceIdData(m_systemId));
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* holder = root != nullptr ? root->GetWidgetByID(tb::TBID("main_big_layout")) : nullptr;
    if (holder == nullptr) holder = root;
    if (holder != nullptr) holder->AddChild(label);
    const tb::PreferredSize size = label->GetPreferredSize(tb::SizeConstraints());
    label->SetRect(tb::TBRect(0, 0, size.pref_w, size.pref_h));
    label->SetIsFocusable(true);
    label->SetClickByKey(true);
    m_label = label;
    m_focusWidget = label;
    utils::fadeInWidget(label, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
}

void SolarSystemEntrance::update(float dt) {
    grelt::World& world = m_world;
    auto& sprites = world.sprite2d<grelt::Sprite2DComponentProcessor>();
    if (m_state == State::CURRENT && world.alive(m_image)) {
        // The sine starts at its lowest point, so the brightness begins at 1, reaches 2 after
        // about 0.63 s and is back at 1 after about 1.26 s.
        m_brightness = 1.5f + 0.5f * std::sin(5.0f * m_pulseTime - kHalfPi);
        m_pulseTime += dt;
        sprites.setDiffuseColor(m_image, glm::vec4(m_brightness, m_brightness, m_brightness, 1.0f));
    }
    if (m_label == nullptr || !world.alive(m_ring)) return;
    const glm::vec2 at = sprites.getScreenPosition(m_ring);
    const glm::vec2 size = sprites.getSize(m_ring);
    const tb::TBRect rect = m_label->GetRect();
    // With a 64 wide ring at (500, 300), and 60 dp being 60 pixels, the label goes to (532, 252)
    // before it is kept on the screen.
    const int x = static_cast<int>(at.x + size.x * 0.5f);
    const int y = static_cast<int>(at.y + size.y / 5.0f) - ui::dp(60);
    m_label->SetRect(keptOnScreen(tb::TBRect(x, y, rect.w, rect.h)));
}

} // namespace zorva
