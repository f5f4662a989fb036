#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tb/TBButton.h"
#include "tb/TBFont.h"
#include "tb/TBLayout.h"

namespace zorva {

class PlayerShipDescription;
namespace events {
struct SimpleEvent;
}

// One parameter of the current ship in the upgrade window: its label, its
// value now and, while its kind is selected, the value of the next level
// (or "MAX").
class UpgradedParamPanel : public tb::TBLayout {
public:
    TBOBJECT_SUBCLASS(UpgradedParamPanel, tb::TBLayout);
    UpgradedParamPanel(int parameter, grelt::Id ship);
    // The parameter's value text for that level.
    void setValueText(tb::TBWidget* target, int level, const PlayerShipDescription& description) const;
    void showNextValue(bool selected, int level, const PlayerShipDescription& description);
    int getParam() const { return param; }
    tb::TBWidget* getCurrentValueText() const { return currentValueText; }

private:
    int param;
    grelt::Id shipId;
    tb::TBWidget* currentValueText = nullptr;
    // The next value's font of the other rows, which "MAX" is written in.
    tb::TBFontDescription maxFont;
};

// One upgrade kind in the upgrade window: its picture by level, up to five
// stars, and a badge while its next level is affordable. Gaining the focus
// from a pad or keys selects it as a tap does.
class UpgradeGroupButton : public tb::TBButton {
public:
    TBOBJECT_SUBCLASS(UpgradeGroupButton, tb::TBButton);
    explicit UpgradeGroupButton(int kind);
    void update(int level, int levelCount);
    void setImage(int level);
    void setStar(int n, bool dimmed);
    void OnFocusChanged(bool focused) override;
    int getKind() const { return kind; }
    // The picture the kind shows at that level; empty for another kind.
    static std::string imageFor(int kind, int level);
    const std::string& getImagePath() const { return imagePath; }

private:
    // The badge of an affordable next level: on the button's top right
    // corner, sticking out above it only, not over the next kind's button.
    void showBadge(bool shown);

    int kind;
    std::string imagePath;
    tb::TBWidget* starsLayout = nullptr;
};

// The screen that raises the current ship's upgrade levels: a button per
// kind (armor, acceleration, mining, cargo) with its stars, the parameters
// those kinds change with the next level's values, the next level's price
// and the upgrade button. A purchase pays, raises the level, publishes
// ShipUpgraded (with the kind), saves and reports "upgrade_ship". The
// confirmation reaches the window through a safe pointer and checks the
// price and the maximum again, so a balance that dropped or a level already
// at its maximum buys nothing.
class UpgradeShipWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(UpgradeShipWindow, FullScreenWindow);
    static constexpr int kNoKind = 4;

    explicit UpgradeShipWindow(grelt::Id ship);
    ~UpgradeShipWindow() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void focusFirstKindButton();
    void selectKind(int kind);
    void updatePrice(int kind);
    void upgrade(int kind);

    // The kind's next level is below its maximum and affordable, for the
    // current ship.
    static bool canAffordNextUpgrade(int kind);
    // The language text of the kind's name; empty for another value.
    static std::string kindName(int kind);

    int getSelectedKind() const { return selectedKind; }
    UpgradeGroupButton* getKindButton(int kind) const { return kindButtons.at(static_cast<std::size_t>(kind)); }
    UpgradedParamPanel* getPanel(int param) const;

private:
    void createParamPanels();
    void playIntroAnimation();
    void onSimpleEvent(const events::SimpleEvent& event);
    void refreshCurrentValues();

    std::vector<UpgradeGroupButton*> kindButtons;
    std::map<int, UpgradedParamPanel*> paramPanels;
    int selectedKind = kNoKind;
    tb::TBWidget* upgradeButton = nullptr;
    tb::TBWidget* priceIcon = nullptr;
    tb::TBWidget* priceText = nullptr;
    tb::TBWidget* priceLayout = nullptr;
    grelt::Id shipId;
    EventBus::Subscription simpleEventSubscription;
    // Cleared when the window goes, so a posted intro finds nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zorva
