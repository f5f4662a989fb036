/*
 * Fills a full-screen window with one button for each entry of a fixed slot list and hands the
 * outcome back to its owner. The constructor loads the layout, gives each button its slot and a
 * pointer to this window, and attaches the window to the GUI root last. Chosen bytes come back
 * through choose; closing then leads to OnDie, where the owner's callback can read them.
 */
#include "game/ui/common/SaveLoadWindow.h"

#include <string>

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/SavedGame.h"
#include "game/ui/common/SaveLoadButton.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

namespace {

struct SlotEntry {
    SaveLoadButton::Slot slot;
    std::string label;
};

void addSlot(std::vector<SlotEntry>& list, std::string key, bool autosave, bool cloud, std::string label) {
    SlotEntry entry;
    entry.slot.key = std::move(key);
    entry.slot.autosave = autosave;
    entry.slot.cloud = cloud;
    entry.label = std::move(label);
    list.push_back(std::move(entry));
}

std::vector<SlotEntry> slots() {
    std::vector<SlotEntry> list;
    addSlot(list, kSaveGameKey, true, false, translate(tb::TBID("SAVE_AUTOSAVE")));
    const std::string prefix = translate(tb::TBID("SAVE_SLOT_PREFIX"));
    // The number goes unchanged into both the key and the label's format, so the local keys run
    // from orwe_0 to orwe_3.
    for (int number = 0; number < 4; ++number) {
        addSlot(list, "orwe_" + std::to_string(number), false, false, formatText(prefix, {std::to_string(number)}));
    }
    addSlot(list, CloudSaveWrapper::autoSaveKey(), true, true, translate(tb::TBID("CLOUD_SAVE_AUTO")));
    addSlot(list, CloudSaveWrapper::manualSaveKey(), false, true, translate(tb::TBID("CLOUD_SAVE")));
    return list;
}

} // namespace

SaveLoadWindow::SaveLoadWindow(int mode) : m_mode(mode) {
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, "data/gui/load_game.tb.txt");
    if (tb::TBWidget* title = GetWidgetByID(tb::TBID("txt_title"))) {
        title->SetText(translate(tb::TBID(isSaveMode() ? "SAVE_GAME" : "LOAD_GAME")).c_str());
    }
    if (tb::TBWidget* fields = GetWidgetByID(tb::TBID("layout_fields"))) {
        for (const SlotEntry& entry : slots()) {
            auto* button = new SaveLoadButton(entry.slot, entry.label, this);
            fields->AddChild(button);
            fields->OnInflateChild(button);
        }
        // Has to follow the loop: the shared column width is the widest cell among the buttons
        // already added.
        utils::alignColumns(fields, {"txt_save_kind"});
    }
    EnsureFocus();
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
}

bool SaveLoadWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_close")) {
        Close();
        return true;
    }
    return tb::TBWindow::OnEvent(ev);
}

void SaveLoadWindow::OnDie() {
    GameSounds::playSound("event:/CommonSounds/popup_closed");
    if (onClosed) {
        // Runs from a copy, so a callback that replaces or clears onClosed does not destroy the
        // function being executed.
        std::function<void()> closed = onClosed;
        closed();
    }
}

void SaveLoadWindow::choose(const std::vector<std::uint8_t>& bytes) {
    // A second choice while the window is dying is dropped, so the first one stands. The bytes are
    // stored before Close because onClosed may read them.
    if (GetIsDying()) return;
    m_loadedData = bytes;
    Close();
}

} // namespace zorva
