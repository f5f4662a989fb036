/*
 * Makes two black bars and an invisible text prompt, and slides the bars by tweening their scene
 * positions between a hidden and a shown point. show and hide only start slides; update moves them
 * on and then handles taps. The prompt lives in the GUI's widget tree and is held through a safe
 * pointer, so each use checks for null, while the bar entities are destroyed with this object.
 */
#include "game/app/CinematicBars.h"

#include "engine/controller/EngineController.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/SpriteUtils.h"
#include "tb/TBSkin.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"

namespace zorva::utils {

namespace {

constexpr float kBarHeightOfScreen = 0.085f;
constexpr float kSlideSeconds = 0.5f;
constexpr int kPromptMarginDp = 10;
constexpr const char* kPromptLayout = "TBTextField: text: \"@TAP_TO_CONTINUE\", gravity: bottom left, skin: WhiteText";

grelt::Entity makeBar(grelt::World& world, const glm::vec2& size, const glm::vec3& position) {
    const grelt::Entity bar = createBlackback(world);
    world.sprite2d<grelt::Sprite2DComponentProcessor>().setSize(bar, size);
    world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(bar, position);
    return bar;
}

} // namespace

CinematicBars::CinematicBars(grelt::World& world) : m_world(world) {
    const glm::vec2 screen = grelt::svc().getScreenSize();
    const float h = screen.y * kBarHeightOfScreen;
    // On a screen 1000 high the bars are 85 high: the top one travels from y -85 to 0, the bottom
    // one from 1000 to 915.
    m_top.hidden = glm::vec3(0.0f, -h, 0.0f);
    m_top.shown = glm::vec3(0.0f);
    m_bottom.hidden = glm::vec3(0.0f, screen.y, 0.0f);
    m_bottom.shown = glm::vec3(0.0f, screen.y - h, 0.0f);
    m_top.entity = makeBar(world, glm::vec2(screen.x, h), m_top.hidden);
    m_bottom.entity = makeBar(world, glm::vec2(screen.x, h), m_bottom.hidden);

    tb::TBWidget* root = grelt::svc().isInitialized() ? grelt::svc().guiManager().getRoot() : nullptr;
    tb::TBWidgetsReader* reader = grelt::gui::getWidgetsReader();
    // Without a GUI the bars still slide; the prompt stays null and update then ignores taps.
    if (root == nullptr || reader == nullptr) {
        return;
    }
    tb::TBSkin* skin = grelt::gui::getSkin();
    const int m = skin ? skin->GetDimensionConverter()->DpToPx(kPromptMarginDp) : kPromptMarginDp;
    auto* prompt = new tb::TBWidget();
    // The rectangle starts at the top of the screen and ends one margin above the bottom bar:
    // height 1000, bar 85 and margin 10 give 905. The layout's bottom gravity puts the text at
    // that end.
    prompt->SetRect(tb::TBRect(m, 0, static_cast<int>(screen.x), static_cast<int>(screen.y - h) - m));
    reader->LoadData(prompt, kPromptLayout);
    root->AddChild(prompt);
    prompt->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    m_prompt.Set(prompt);
}

CinematicBars::~CinematicBars() {
    if (tb::TBWidget* prompt = m_prompt.Get()) {
        prompt->Die();
    }
    m_world.destroyWithChildren(m_top.entity);
    m_world.destroyWithChildren(m_bottom.entity);
}

void CinematicBars::slide(Bar& bar, const glm::vec3& from, const glm::vec3& to) {
    // The tween takes a change, not an end point. Assigning it replaces a slide still running.
    bar.slide = std::make_unique<Tween<glm::vec3>>(EaseLinear<glm::vec3>, from, to - from, kSlideSeconds);
}

void CinematicBars::show() {
    slide(m_top, m_top.hidden, m_top.shown);
    slide(m_bottom, m_bottom.hidden, m_bottom.shown);
    m_shown = true;
}

void CinematicBars::hide() {
    slide(m_top, m_top.shown, m_top.hidden);
    slide(m_bottom, m_bottom.shown, m_bottom.hidden);
    m_shown = false;
    if (tb::TBWidget* prompt = m_prompt.Get()) {
        prompt->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

void CinematicBars::advance(Bar& bar, float dt) {
    if (!bar.slide) {
        return;
    }
    bar.slide->update(dt);
    m_world.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(bar.entity, bar.slide->current);
    // Dropped after the final position is set, so later updates leave the bar where it is.
    if (bar.slide->done) {
        bar.slide.reset();
    }
}

void CinematicBars::update(float dt) {
    advance(m_top, dt);
    advance(m_bottom, dt);
    tb::TBWidget* prompt = m_prompt.Get();
    // The shown flag changes when a slide starts, so taps count while the bars are still sliding
    // in and stop counting once they begin to leave.
    if (!m_shown || !m_tapToContinue || prompt == nullptr ||
        !grelt::svc().inputManager().mouseButtonWasReleased(0)) {
        return;
    }
    // The prompt's visibility tells the first tap from the second. hide makes it invisible, so the
    // next show needs two taps again.
    if (prompt->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) {
        prompt->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    } else if (m_onTap) {
        // A copy runs: the callback may well delete these bars.
        const std::function<void()> onTap = m_onTap;
        onTap();
    }
}

} // namespace zorva::utils
