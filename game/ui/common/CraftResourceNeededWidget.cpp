#include "game/ui/common/CraftResourceNeededWidget.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"

namespace zorva {

namespace {

const grelt::Id kCurrency("currency");
const char* const kCurrencyIcon = "data/gui/soft_curr_hd.texture";

// The hint, a plain widget of its own layout.
class CraftResourceNeededHintWidget : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(CraftResourceNeededHintWidget, tb::TBWidget);
};

// The resources that say where they come from, each under the key of its
// name with "_craft_hint".
constexpr const char* kHinted[] = {
    "loot_box_1",          "ship_part_ss_vertex",  "ship_part_avalon",        "ship_part_tornado_x",
    "ship_part_nova_arcadia_x", "goods_ore_helium3", "goods_ore_platinum",   "goods_ore_gold",
    "goods_ore_pyroxene",  "goods_ore_ferbyte",    "goods_ore_element115",   "currency",
    "goods_ore_crystal",
};

std::string hintOf(grelt::Id resource) {
    for (const char* name : kHinted) {
        if (grelt::Id(name) == resource) return translate(tb::TBID((std::string(name) + "_craft_hint").c_str()));
    }
    return std::string();
}

std::string iconOf(grelt::Id resource) {
    if (resource == kCurrency) return kCurrencyIcon;
    const GameDatabase* database = ui::database();
    const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
    const ShopItemInfo* item = goods != nullptr ? goods->find(resource) : nullptr;
    return item != nullptr ? item->getIconTexturePath() : std::string();
}

} // namespace

CraftResourceNeededWidget::CraftResourceNeededWidget(const grelt::Id& resource, int owned, int needed,
                                                     const char* layoutPath)
    : m_resource(resource) {
    ui::loadLayout(this, layoutPath);
    const std::string icon = iconOf(resource);
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_widget")); image != nullptr && !icon.empty()) {
        image->SetImage(icon.c_str());
    }
    if (tb::TBWidget* count = GetWidgetByID(tb::TBID("txt_count"))) {
        count->SetText((formatThousands(owned) + "/" + formatThousands(needed)).c_str());
        count->SetSkinBg(tb::TBID(owned < needed ? "RedText" : "GreenText"));
    }
    SetIsFocusable(true);
}

CraftResourceNeededWidget::~CraftResourceNeededWidget() { hideHint(); }

void CraftResourceNeededWidget::showHint() {
    hideHint();
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    auto* hint = new CraftResourceNeededHintWidget;
    ui::loadLayout(hint, "data/gui/hangar/craft_resource_needed_info_widget.tb.txt");
    if (tb::TBWidget* description = hint->GetWidgetByID(tb::TBID("txt_descr"))) {
        description->SetText(hintOf(m_resource).c_str());
    }
    root->AddChild(hint);
    root->OnInflateChild(hint);
    hint->SetRect(hintPlace(*root, *hint));
    m_hint.Set(hint);
}

tb::TBRect CraftResourceNeededWidget::hintPlace(tb::TBWidget& root, const tb::TBWidget& hint) {
    const int w = hint.GetRect().w;
    const int h = hint.GetRect().h;
    int x = 0;
    int y = 0;
    ConvertToRoot(x, y);
    const tb::TBRect line(x, y, GetRect().w, GetRect().h);
    const int margin = ui::dp(10);
    const int gap = ui::dp(4);
    const int screenW = root.GetRect().w;
    const int screenH = root.GetRect().h;
    // Above and below it keeps to the screen sideways; beside the line it
    // must not cover the line itself, so a side without room is no place.
    const auto across = [&](int left) { return std::max(margin, std::min(left, screenW - w - margin)); };
    const int centreX = line.x + line.w / 2 - w / 2;
    const int rightX = line.x + line.w + gap;
    const int leftX = line.x - gap - w;
    // Beside the line: level with its middle, its top or its foot.
    const int beside[] = {line.y + line.h / 2 - h / 2, line.y, line.y + line.h - h};
    const tb::TBRect places[] = {
        tb::TBRect(across(centreX), line.y - h, w, h),
        tb::TBRect(rightX, beside[0], w, h),
        tb::TBRect(rightX, beside[1], w, h),
        tb::TBRect(rightX, beside[2], w, h),
        tb::TBRect(leftX, beside[0], w, h),
        tb::TBRect(leftX, beside[1], w, h),
        tb::TBRect(leftX, beside[2], w, h),
        tb::TBRect(across(centreX), line.y + line.h, w, h),
    };
    // The texts of the screen (a title, a description, a button's word)
    // are left in sight where a place allows; the line's own count is what
    // the hint is about and stays in sight by the places themselves.
    std::vector<tb::TBRect> texts = utils::shownTexts(root, &hint);
    std::erase_if(texts, [&line](const tb::TBRect& text) { return line.Clip(text) == text; });
    const tb::TBRect* best = nullptr;
    long long least = 0;
    for (const tb::TBRect& place : places) {
        if (place.x < 0 || place.y < 0 || place.x + w > screenW || place.y + h > screenH) continue;
        const long long area = utils::coveredArea(texts, place);
        if (best == nullptr || area < least) {
            best = &place;
            least = area;
        }
        if (least == 0) break;
    }
    return best != nullptr ? *best : places[0];
}

void CraftResourceNeededWidget::hideHint() {
    if (tb::TBWidget* hint = m_hint.Get()) {
        m_hint.Set(nullptr);
        hint->Die();
    }
}

bool CraftResourceNeededWidget::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_POINTER_DOWN) {
        showHint();
        return true;
    }
    if (ev.type == tb::EVENT_TYPE_POINTER_UP) {
        hideHint();
        return true;
    }
    return false;
}

void CraftResourceNeededWidget::OnFocusChanged(bool focused) {
    if (focused) {
        showHint();
    } else {
        hideHint();
    }
}

void CraftResourceNeededWidget::OnDie() { hideHint(); }

} // namespace zorva
