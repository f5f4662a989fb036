#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tb/TBWindow.h"

namespace zorva {

// The full-screen list of the save slots: the autosave, four local slots,
// the automatic and the manual cloud save. In save mode a tap stores the
// current game into the slot; in load mode it picks the slot's bytes, which
// the owner loads when the window has closed (onClosed, getLoadedData).
class SaveLoadWindow : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(SaveLoadWindow, tb::TBWindow);

    static constexpr int kSaveMode = 1;
    static constexpr int kLoadMode = 0;

    // Any mode but kSaveMode loads. Adds itself to the GUI root.
    explicit SaveLoadWindow(int mode);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    bool isSaveMode() const { return m_mode == kSaveMode; }
    // Keeps the bytes of the chosen slot and closes.
    void choose(const std::vector<std::uint8_t>& bytes);
    // Empty when nothing was chosen.
    const std::vector<std::uint8_t>& getLoadedData() const { return m_loadedData; }

    std::function<void()> onClosed;

private:
    int m_mode;
    std::vector<std::uint8_t> m_loadedData;
};

} // namespace zorva
