/*
 * Keeps a text label in the GUI beside an icon of the 3D world. createLabel comes first and builds
 * two widgets, the label and an empty area over the icon; placeLabel then projects the icon's
 * bounding sphere onto the screen and moves both, and has to be called again when the icon or the
 * camera moves. The subscriptions made in the constructor fade the label out and in with
 * full-screen windows. Until createLabel has run, the other methods find no label and leave it at
 * that.
 */
#include "game/scenes/EntranceWithTextCommon.h"

#include <algorithm>
#include <cmath>

#include "engine/controller/EngineController.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBLayout.h"

namespace zorva {

EntranceWithTextCommon::EntranceWithTextCommon() {
    m_shownSubscription = ui::subscribe(this, &EntranceWithTextCommon::onFullScreenWindowShown);
    m_poppedSubscription = ui::subscribe(this, &EntranceWithTextCommon::onFullScreenWindowHided);
}

EntranceWithTextCommon::~EntranceWithTextCommon() {
    // The subscriptions go first, so that no window event reaches a label already deleted.
    m_shownSubscription = {};
    m_poppedSubscription = {};
    for (tb::TBWidget* widget : {m_label, m_iconArea}) {
        if (widget == nullptr) continue;
        // RemoveChild only unlinks the widget, so deleting it is a step of its own.
        if (tb::TBWidget* parent = widget->GetParent()) parent->RemoveChild(widget);
        delete widget;
    }
}

void EntranceWithTextCommon::createLabel(const std::string& text, grelt::Id id, const char* idText,
                                         const std::string& name) {
    auto* layout = new tb::TBLayout(tb::AXIS_X);
    layout->SetSkinBg(tb::TBID("BlackBackTextMissionDescr"));
    layout->SetID(tb::TBID(idText));
    // The layout's value takes ownership of the data object and deletes it along with the layout.
    layout->data.SetObject(new UIMissionEntranceData(id));
    auto* field = new tb::TBEditField();
    field->SetSkinBg(tb::TBID("LightYellowText"));
    field->SetReadOnly(true);
    field->SetMultiline(true);
    field->SetGravity(tb::WIDGET_GRAVITY_ALL);
    field->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
    field->SetAdaptToContentSize(true);
    tb::TBFontDescription font = field->GetCalculatedFontDescription();
    font.SetSize(ui::dp(14));
    field->SetFontDescription(font);
    // One text, the name (white) on a line of its own over what the
    // entrance offers: the labels of places that happen to stand one under
    // the other never read as the rows of a table.
    if (name.empty()) {
        field->SetText(text.c_str());
    } else {
        // Styling makes the field read the colour markup around the name; a label without a name
        // leaves it off, so its text is shown as it stands.
        field->SetStyling(true);
        field->SetText((std::string(kNameMarkup) + name + "</color>\n" + text).c_str());
    }
    // The label as a whole takes the click.
    field->SetIgnoreInput(true);
    layout->AddChild(field);
    tb::TBWidget* root = ui::guiRoot();
    tb::TBWidget* holder = root != nullptr ? root->GetWidgetByID(tb::TBID("main_big_layout")) : nullptr;
    if (holder == nullptr) holder = root;
    m_iconArea = new tb::TBWidget();
    m_iconArea->SetID(tb::TBID("hint_keep_clear"));
    m_iconArea->SetIgnoreInput(true);
    // Without a GUI root both widgets stay without a parent, which the destructor allows for.
    if (holder != nullptr) {
        holder->AddChild(m_iconArea);
        holder->AddChild(layout);
    }
    layout->SetIsFocusable(true);
    layout->SetClickByKey(true);
    layout->SetDimWhenDisabled(false);
    // Measured once text, font and skin are set; placeLabel only moves the label and keeps this
    // width and height.
    const tb::PreferredSize size = layout->GetPreferredSize(tb::SizeConstraints());
    layout->SetRect(tb::TBRect(0, 0, size.pref_w, size.pref_h));
    m_label = layout;
    m_focusWidget = layout;
}

void EntranceWithTextCommon::placeLabel(grelt::World& world, grelt::Entity icon) {
    if (m_label == nullptr || world.getCamera() == nullptr) return;
    // An icon without a mesh counts as a point: the label then stands just the gap away from its
    // centre.
    const float radius = world.staticMesh().has(icon) ? world.staticMesh().getWorldBoundingSphere(icon).getRadius() : 0.0f;
    const grelt::Camera& camera = *world.getCamera();
    const glm::vec3 position = world.sceneGraph().getWorldPosition(icon);
    const glm::vec3 centre = camera.worldToScreenPoint(position);
    const glm::vec3 edge = camera.worldToScreenPoint(position + camera.getRight() * radius);
    // The icon's reach on the screen: its bounding sphere's radius there.
    const float reach = std::max(std::abs(edge.x - centre.x), std::abs(edge.y - centre.y));
    // The projected y grows upwards and the GUI's downwards, hence the height minus centre.y
    // below.
    const float height = static_cast<float>(ui::screenHeight());
    const tb::TBRect rect = m_label->GetRect();
    // Beside the icon, level with it, on the side away from the screen's
    // middle (where the sun is, and a location's details open), or on the
    // other side where the screen leaves no room.
    const int gap = ui::dp(4);
    const int margin = ui::dp(8);
    const int rightOf = static_cast<int>(centre.x + reach) + gap;
    const int leftOf = static_cast<int>(centre.x - reach) - gap - rect.w;
    const bool outward = centre.x >= 0.5f * static_cast<float>(ui::screenWidth());
    // For a screen 1280 wide, a gap of 4 and a margin of 8, take an icon at x 1200 with reach 20
    // and a label 150 wide: rightOf is 1224, and 1224 + 150 = 1374 passes 1272, so the label goes
    // left, to 1200 - 20 - 4 - 150 = 1026.
    int left = outward ? rightOf : leftOf;
    if (outward && rightOf + rect.w > ui::screenWidth() - margin) left = leftOf;
    if (!outward && leftOf < margin) left = rightOf;
    const int top = static_cast<int>(height - centre.y - 0.5f * static_cast<float>(rect.h));
    m_label->SetRect(keptOnScreen(tb::TBRect(left, top, rect.w, rect.h)));
    if (m_iconArea != nullptr) {
        m_iconArea->SetRect(tb::TBRect(static_cast<int>(centre.x - reach), static_cast<int>(height - centre.y - reach),
                                       static_cast<int>(2.0f * reach), static_cast<int>(2.0f * reach)));
    }
}

tb::TBRect EntranceWithTextCommon::keptOnScreen(const tb::TBRect& rect) {
    const int margin = ui::dp(8);
    int top = margin;
    if (tb::TBWidget* root = ui::guiRoot()) {
        if (tb::TBWidget* bar = root->GetWidgetByID(tb::TBID("hud_top_bgr")); bar != nullptr && bar->GetVisibilityCombined()) {
            int x = 0;
            int y = bar->GetRect().h;
            // The bar's lower edge, from the bar's own coordinates to the root's, in which the
            // label's rectangle is compared.
            bar->ConvertToRoot(x, y);
            top = std::max(top, y);
        }
    }
    // The outer max wins when the label is too large for the screen: at 1300 wide on 1280 with a
    // margin of 8 the upper limit is -28, and x becomes 8, so the start of the text stays
    // readable. std::clamp would not allow limits crossed like that.
    const int x = std::max(margin, std::min(rect.x, ui::screenWidth() - rect.w - margin));
    const int y = std::max(top, std::min(rect.y, ui::screenHeight() - rect.h - margin));
    return tb::TBRect(x, y, rect.w, rect.h);
}

void EntranceWithTextCommon::setLabelShown(bool shown) {
    if (m_iconArea != nullptr) {
        m_iconArea->SetVisibility(shown ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    }
    if (m_label == nullptr) return;
    m_label->SetVisibility(shown ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    m_label->SetState(tb::WIDGET_STATE_DISABLED, !shown);
}

void EntranceWithTextCommon::onFullScreenWindowShown(const events::UiFullScreenWindowShown&) {
    if (m_label == nullptr) return;
    // Disabled at once, so the label takes no click while it is still fading.
    m_label->SetState(tb::WIDGET_STATE_DISABLED, true);
    utils::fadeOutWidget(m_label, false, 400.0);
}

void EntranceWithTextCommon::onFullScreenWindowHided(const events::UiFullScreenWindowPopped&) {
    if (m_label == nullptr) return;
    m_label->SetState(tb::WIDGET_STATE_DISABLED, false);
    utils::fadeInWidget(m_label, 2, 1.0);
}

} // namespace zorva
