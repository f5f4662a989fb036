#include "game/ui/galaxy_map/LocationDetailsWindow.h"

#include <algorithm>
#include <vector>

#include <json/value.h>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameSounds.h"
#include "game/database/MissionDescription.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/galaxy_map/FreeHuntChooseDurationWindow.h"
#include "tb/TBAnimation.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBNode.h"
#include "tb/TBSkin.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWidgetsReader.h"

namespace zorva {

namespace {

const char* backgroundOf(MissionKind kind) {
    switch (kind) {
    case MissionKind::EXPLORATION: return "data/gui/galaxy_map/daily_details_back.texture";
    case MissionKind::MINING: return "data/gui/galaxy_map/mining_details_back.texture";
    default: return "data/gui/galaxy_map/location_details_back.texture";
    }
}

// The size of a skin element, (0, 0) when the skin lacks it.
tb::PreferredSize skinSize(const char* element) {
    tb::TBSkinElement* found = tb::g_tb_skin != nullptr ? tb::g_tb_skin->GetSkinElement(tb::TBID(element)) : nullptr;
    tb::PreferredSize size;
    size.pref_w = found != nullptr ? found->GetPrefWidth() : 0;
    size.pref_h = found != nullptr ? found->GetPrefHeight() : 0;
    return size;
}

} // namespace

bool LocationDetailsWindow::Dimmer::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_POINTER_DOWN) {
        if (m_window != nullptr) m_window->Die();
        return true;
    }
    return false;
}

LocationDetailsWindow::LocationDetailsWindow(std::shared_ptr<const MissionDescription> mission, float x, float y)
    : m_mission(std::move(mission)) {
    tb::TBNode node;
    if (node.ReadFile("data/gui/galaxy_map/location_details.tb.txt") && tb::g_widgets_reader != nullptr) {
        tb::g_widgets_reader->LoadNodeTree(this, &node);
    }
    if (auto* image = tb::TBSafeCast<tb::TBImageWidget>(GetWidgetByID(tb::TBID("image_widget")))) {
        image->SetImage(backgroundOf(m_mission->m_kind));
    }
    if (auto* description = tb::TBSafeCast<tb::TBEditField>(GetWidgetByID(tb::TBID("txt_mission_descr")))) {
        description->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
        description->SetText(m_mission->getUiDescription().c_str());
    }

    const int w = ui::dp(350);
    // A description longer than the panel's usual room (the later missions'
    // run to four or five lines at large type) makes it taller rather than
    // run under the start button, with a margin inside its picture's frame.
    int h = ui::dp(160);
    for (tb::TBWidget* child = GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (tb::TBSafeCast<tb::TBLayout>(child) == nullptr) continue;
        const int needed = child->GetPreferredSize(tb::SizeConstraints(w, tb::SizeConstraints::NO_RESTRICTION)).pref_h;
        h = std::max(h, needed + 2 * ui::dp(10));
    }
    const int margin = ui::dp(70);
    const int screenHeight = ui::screenHeight();
    int left = static_cast<int>(x - static_cast<float>(w) / 2.0f);
    int top = static_cast<int>(static_cast<float>(screenHeight) - y) - h - margin;
    if (top < 0) {
        top += 2 * margin + h;
        m_below = true;
    }
    // A panel over a text of the screen would cut it (another location's
    // label read "hunt" for "Free hunt") or hide which system this is (its
    // caption at the bottom): it moves to the nearest place that leaves
    // every text whole (the icons may go under it), aside as far as its
    // arrow still points at the entrance from within it and the screen
    // holds it, and nearer the entrance, above it as below it, as long as
    // it stays on its side of the entrance (never further away, where its
    // arrow would point at something else). Where no place does, it takes
    // the one that hides the least.
    if (tb::TBWidget* root = ui::guiRoot()) {
        const std::vector<tb::TBRect> texts = utils::shownTexts(*root, this, false);
        const int reach = w / 2 - ui::dp(24);  // how far the arrow may sit off the panel's middle
        const int step = std::max(1, ui::dp(4));
        const int entrance = static_cast<int>(static_cast<float>(screenHeight) - y);
        const int nearestTop = m_below ? entrance + 1 : entrance - h - 1;
        const tb::TBRect placed(left, top, w, h);
        tb::TBRect best = placed;
        long long least = utils::coveredArea(texts, placed);
        long long nearest = 0;
        const bool clear = least == 0;
        for (int atTop = std::min(nearestTop, top); !clear && atTop <= std::max(nearestTop, top); atTop += step) {
            if (atTop < 0 || atTop + h > screenHeight) continue;
            for (int atLeft = left - reach; atLeft <= left + reach; atLeft += step) {
                if (atLeft < 0 || atLeft + w > ui::screenWidth()) continue;
                const tb::TBRect spot(atLeft, atTop, w, h);
                const long long area = utils::coveredArea(texts, spot);
                const long long dx = atLeft - left;
                const long long dy = atTop - top;
                const long long distance = dx * dx + dy * dy;
                if (area < least || (area == least && distance < nearest)) {
                    best = spot;
                    least = area;
                    nearest = distance;
                }
            }
        }
        left = best.x;
        top = best.y;
    }
    // A long description on a small screen can make the panel taller than
    // the room on the entrance's side: it stays on the screen, over the
    // entrance if need be, where its arrow has nothing left to point at.
    const int onScreen = std::clamp(top, 0, std::max(0, screenHeight - h));
    const bool pointing = onScreen == top;
    top = onScreen;
    const tb::TBRect rect(left, top, w, h);
    SetRect(rect);
    m_place = rect;

    if (tb::TBWidget* arrow = GetWidgetByID(tb::TBID("arrow")); arrow != nullptr && !pointing) {
        arrow->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    } else if (arrow != nullptr) {
        const tb::PreferredSize size = skinSize("LocationDetailsArrow");
        const int gap = ui::dp(10);
        int arrowTop = h - gap;
        if (m_below) {
            arrow->SetSkinBg(tb::TBID("LocationDetailsArrowFlip"));
            arrowTop = static_cast<int>(-0.5f * static_cast<float>(size.pref_h)) - gap;
        }
        const int arrowLeft = static_cast<int>(x - static_cast<float>(left) - 0.5f * static_cast<float>(size.pref_w));
        arrow->SetRect(tb::TBRect(arrowLeft, arrowTop, size.pref_w, size.pref_h));
    }

    auto* dimmer = new Dimmer(this);
    dimmer->SetSkinBg(tb::TBID("LocationDetailsDimmer"));
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->AddChild(dimmer);
        m_dimmer.Set(dimmer);
        root->AddChild(this);
    } else {
        delete dimmer;
    }

    // Opening: grows upwards from its bottom edge while it fades in.
    const tb::TBRect from(rect.x, rect.y + rect.h, rect.w, 0);
    SetRect(from);
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationRect(this, from, rect),
                                           tb::ANIMATION_CURVE_SLOW_DOWN, 200.0);
    utils::fadeInWidget(this, tb::ANIMATION_CURVE_SPEED_UP, 100.0);
}

LocationDetailsWindow::~LocationDetailsWindow() {
    if (tb::TBWidget* dimmer = m_dimmer.Get()) {
        if (tb::TBWidget* holder = dimmer->GetParent()) holder->RemoveChild(dimmer);
        delete dimmer;
    }
}

bool LocationDetailsWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_start_mission")) {
        if (m_mission->m_kind == MissionKind::FREE_HUNT) {
            new FreeHuntChooseDurationWindow(m_mission);
        } else {
            GameSounds::playSound("event:/CommonSounds/mission_start");
            ui::postToEngine([mission = m_mission] {
                if (GameFlow* flow = services().flow) flow->launchMission(mission, Json::Value());
            });
        }
        Die();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

void LocationDetailsWindow::OnDie() {
    if (tb::TBWidget* dimmer = m_dimmer.Get()) dimmer->Die();
    // No DefaultWindow died: its subscribers are told so by the empty window.
    ui::publish(events::UiDefaultWindowDied{nullptr});
}

} // namespace zorva
