#include "game/scenes/ReplayMissionPopup.h"

#include <algorithm>

#include <json/value.h>

#include "game/app/GameFlow.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBButton.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"

namespace zorva {

namespace {

// One mission of the list. Gaining the focus from a pad or the keys clicks
// it, so the focused mission is the selected one.
class ReplayMissionButton : public tb::TBButton {
public:
    TBOBJECT_SUBCLASS(ReplayMissionButton, tb::TBButton);
    explicit ReplayMissionButton(grelt::Id mission) : m_missionId(mission) {}

    void OnFocusChanged(bool focused) override {
        tb::TBButton::OnFocusChanged(focused);
        if (!focused) return;
        tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK, GetRect().w / 2, GetRect().h / 2, true);
        click.count = 1;
        InvokeEvent(click);
    }

    grelt::Id m_missionId;
};

tb::TBTextField* textField(const std::string& text) {
    auto* field = new tb::TBTextField();
    field->SetText(text.c_str());
    return field;
}

// Below this height in pixels a line of the list is not read: on a small
// screen a mission's row keeps its number, in the body text's size, and
// leaves the mission's text to the panel beside the list.
constexpr int kLegibleFontPx = 9;
constexpr int kRowTextDp = 16;

} // namespace

ReplayMissionPopup* ReplayMissionPopup::open(grelt::Id system) {
    auto* popup = new ReplayMissionPopup(system);
    popup->show();
    return popup;
}

ReplayMissionPopup::ReplayMissionPopup(grelt::Id system) : m_systemId(system) {
    loadLayout("data/gui/replay_mission_popup.tb.txt");
    m_missionLayout = GetWidgetByID(tb::TBID("mission_layout"));
    m_preview = GetWidgetByID(tb::TBID("img_preview"));
    m_description = GetWidgetByID(tb::TBID("txt_descr"));
    const GameDatabase* database = ui::database();
    const auto* missions = database != nullptr ? database->getMissions(system) : nullptr;
    if (missions == nullptr || m_missionLayout == nullptr) return;
    const bool rowTexts = ui::dp(kRowTextDp) >= kLegibleFontPx;
    if (!rowTexts && tb::g_font_manager != nullptr) {
        m_missionLayout->SetFontDescription(tb::g_font_manager->GetDefaultFontDescription());
    }
    // The map's top bar stays in view above the popup where the screen has
    // the room.
    if (tb::TBWidget* root = GetParent()) {
        if (tb::TBWidget* bar = root->GetWidgetByID(tb::TBID("hud_top_bgr"));
            bar != nullptr && bar->GetVisibilityCombined()) {
            keepClearOfTop(bar->GetRect().y + bar->GetRect().h);
        }
    }
    const MissionDescription* first = nullptr;
    int number = 1;
    int tallestText = 0;
    for (const auto& mission : *missions) {
        if (mission == nullptr || mission->m_kind != MissionKind::MAIN) continue;
        if (first == nullptr) first = mission.get();
        if (const auto text = mission->getReplayDescription(); text && m_description != nullptr) {
            m_description->SetText(text->c_str());
            tallestText = std::max(tallestText, m_description->GetPreferredSize().pref_h);
        }
        auto* button = new ReplayMissionButton(mission->m_id);
        button->SetSkinBg(tb::TBID("ReplayMissionButton"));
        // Every mission's button as wide as the list.
        button->SetGravity(tb::WIDGET_GRAVITY_LEFT_RIGHT);
        auto* column = new tb::TBLayout(tb::AXIS_Y);
        column->SetSpacing(ui::dp(10));
        column->SetGravity(tb::WIDGET_GRAVITY_ALL);
        column->SetIgnoreInput(true);
        column->AddChild(textField(formatText(translate(tb::TBID("MISSION_TITLE_REPLAY")), {std::to_string(number)})));
        if (!rowTexts) {
            button->GetContentRoot()->AddChild(column);
            m_missionLayout->AddChild(button);
            ++number;
            continue;
        }
        // Wrapped to the list's width: on one line it would run under the
        // preview.
        auto* description = new tb::TBEditField();
        description->SetMultiline(true);
        description->SetReadOnly(true);
        description->SetAdaptToContentSize(true);
        description->SetSkinBg(tb::TBID("LightYellowText"));
        description->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
        tb::TBFontDescription font = description->GetCalculatedFontDescription();
        font.SetSize(ui::dp(16));
        description->SetFontDescription(font);
        description->SetText(mission->getReplayDescription().value_or(std::string()).c_str());
        column->AddChild(description);
        // Inside the button's padding, as its own text would be.
        button->GetContentRoot()->AddChild(column);
        m_missionLayout->AddChild(button);
        ++number;
    }
    // Every mission's button as tall as the tallest, at the list's width: a
    // shorter text makes no shorter button in a list of one kind of button.
    if (const tb::LayoutParams* list = m_missionLayout->GetLayoutParams(); list != nullptr && list->max_w > 0) {
        const tb::SizeConstraints across(list->max_w, tb::SizeConstraints::NO_RESTRICTION);
        int tallest = 0;
        for (tb::TBWidget* row = m_missionLayout->GetFirstChild(); row != nullptr; row = row->GetNext()) {
            tallest = std::max(tallest, row->GetPreferredSize(across).pref_h);
        }
        for (tb::TBWidget* row = m_missionLayout->GetFirstChild(); row != nullptr; row = row->GetNext()) {
            tb::LayoutParams size = row->GetLayoutParams() != nullptr ? *row->GetLayoutParams() : tb::LayoutParams();
            size.min_h = tallest;
            row->SetLayoutParams(size);
        }
    }
    // The panel beside the list keeps the room of the longest mission's
    // text, so that choosing any mission keeps the start button where it
    // was, in the window.
    if (m_description != nullptr && tallestText > 0) {
        tb::LayoutParams room = m_description->GetLayoutParams() != nullptr ? *m_description->GetLayoutParams()
                                                                             : tb::LayoutParams();
        room.min_h = std::max(room.min_h, tallestText);
        m_description->SetLayoutParams(room);
    }
    if (first != nullptr) selectMission(*first);
    // The list came after the layout: the window takes the size it asks.
    fitToContent();
}

void ReplayMissionPopup::selectMission(const MissionDescription& mission) {
    if (mission.m_id == m_selectedMission) return;
    // A mission without a preview or a description keeps what shows.
    if (const auto path = mission.getPreviewPath(); path && m_preview != nullptr) {
        if (auto* image = tb::TBSafeCast<tb::TBImageWidget>(m_preview)) image->SetImage(path->c_str());
    }
    if (m_missionLayout != nullptr) {
        for (tb::TBWidget* child = m_missionLayout->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (auto* button = tb::TBSafeCast<ReplayMissionButton>(child)) {
                button->SetState(tb::WIDGET_STATE_SELECTED, button->m_missionId == mission.m_id);
            }
        }
    }
    if (const auto text = mission.getReplayDescription(); text && m_description != nullptr) {
        m_description->SetText(text->c_str());
    }
    m_selectedMission = mission.m_id;
}

bool ReplayMissionPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return DefaultWindow::OnEvent(ev);
    const GameDatabase* database = ui::database();
    if (auto* button = tb::TBSafeCast<ReplayMissionButton>(ev.target)) {
        if (database != nullptr) {
            if (const auto mission = database->getMission(m_systemId, button->m_missionId)) selectMission(*mission);
        }
        return true;
    }
    if (ev.target->GetID() == tb::TBID("btn_start")) {
        const auto mission = database != nullptr && !m_selectedMission.empty()
                                 ? database->getMission(m_systemId, m_selectedMission)
                                 : nullptr;
        if (mission != nullptr) {
            // The launch changes the scene: it runs once the click is over.
            ui::postToEngine([mission] {
                Json::Value parameters(Json::objectValue);
                parameters["replaying"] = true;
                if (GameFlow* flow = services().flow) flow->launchMission(mission, parameters);
            });
        }
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva
