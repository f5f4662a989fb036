#pragma once

#include <string>

#include "game/database/GameCurrency.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// Shows a bonus that is already credited: a text and, optionally, the
// amount with the soft currency's image. Its content drops in from above,
// then the image lands with a sound. Only "btn_collect", the close button
// and the back key close it; a tap beside it does not.
class BonusPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(BonusPopup, DefaultWindow);

    explicit BonusPopup(const std::string& text);
    BonusPopup(const std::string& text, const GameCurrency& reward);
    ~BonusPopup() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

private:
    tb::TBAnimationObject* contentAnimation = nullptr;
    // The content's drop may still be posted when the popup dies.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zorva
