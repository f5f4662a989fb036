#include "game/ui/common/CraftResourceNeededWidget.h"

#include <cstdio>

#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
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
    const tb::TBRect size = hint->GetRect();
    int x = GetRect().w / 2 - size.w / 2;
    int y = -size.h;
    ConvertToRoot(x, y);
    if (x + size.w > ui::screenWidth()) x = ui::screenWidth() - size.w - ui::dp(10);
    hint->SetRect(tb::TBRect(x, y, size.w, size.h));
    m_hint.Set(hint);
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
