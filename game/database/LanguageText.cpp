#include "game/database/LanguageText.h"

#include "engine/gui/GuiManager.h"
#include "tb/TBLanguage.h"

namespace zorva {

std::string translate(std::uint32_t keyHash) {
    const tb::TBLanguage* language = grelt::gui::getLanguage();
    if (language == nullptr) return tb::TBLanguage::kMissingText;
    return language->GetString(tb::TBID(keyHash));
}

} // namespace zorva
