#pragma once

#include <string>

#include "engine/core/Id.h"
#include "game/state/UniquePlayerItem.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace zorva {

// The screen that raises a fitted weapon's level: its picture and stars,
// one or two parameters now and at the next level, what the next level
// needs against what the player holds, and the upgrade button. The button
// asks for confirmation; the confirmation checks that the weapon is still
// fitted and can be upgraded, then pays, upgrades, announces it (SimpleEvent
// WEAPON_UPGRADED, then WeaponUpgraded), saves, and reports
// "upgrade_weapon": the save holds what the quests made of it.
// At the last level the screen only shows the values and "MAX".
class UpgradeWeaponWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(UpgradeWeaponWindow, FullScreenWindow);

    explicit UpgradeWeaponWindow(const UniquePlayerItem& weapon);

    void refresh(const UniquePlayerItem& weapon);
    void updateResources(const UniquePlayerItem& weapon);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void onShow() override;

    const UniquePlayerItem& getItem() const { return item; }

    // Inside root's "layout_stars": stars 1 to level lit, the rest up to
    // count dimmed; missing stars are skipped.
    static void setStars(tb::TBWidget* root, int level, int count);
    // A confirmation slot: the resource's picture, name and count
    // ("currency" is the soft currency).
    static void fillResourceSlot(tb::TBWidget* slot, grelt::Id resource, int count);
    // The two parameter texts of a weapon at a level: "layout_param_1"'s and
    // "layout_param_2"'s (empty when the kind has none). False for a goods
    // type and weapon kind the screen does not describe.
    struct ParamTexts {
        std::string firstLabel, first, secondLabel, second;
    };
    static bool describeLevel(grelt::Id goods, int level, ParamTexts& out);

private:
    void showParams(int level, bool last);

    UniquePlayerItem item;
};

} // namespace zorva
