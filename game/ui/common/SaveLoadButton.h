#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/app/EventBus.h"
#include "game/state/CloudSaveWrapper.h"
#include "tb/TBButton.h"

namespace zorva {

class SaveLoadWindow;

namespace events {
struct SimpleEvent;
}

// One slot of the save and load window: what the slot holds (the mission
// reached and when it was saved), or that it is empty, busy, unreachable or
// needs a sign-in. A local slot reads the user defaults; a cloud slot asks
// the cloud-save queue, whose answers come frames later.
class SaveLoadButton : public tb::TBButton, public CloudSaveWrapper::Listener {
public:
    TBOBJECT_SUBCLASS(SaveLoadButton, tb::TBButton);

    struct Slot {
        std::string key;
        bool autosave = false;
        bool cloud = false;
    };

    SaveLoadButton(const Slot& slot, std::string label, SaveLoadWindow* window);
    ~SaveLoadButton() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    void onLoadFinished(const std::string& key, const std::vector<std::uint8_t>& bytes, bool success) override;
    void onSaveFinished(const std::string& key, bool success) override;

    // When a slot was saved, in the player's language: the save keeps the C
    // library's English line ("Mon Dec 14 14:14:53 2026", local time), which
    // this writes by the language's "SAVE_TIME"; a line of another form is
    // shown as it is.
    static std::string savedTimeText(const std::string& saved);

    const Slot& getSlot() const { return m_slot; }
    // Empty when the slot holds no loadable game.
    const std::vector<std::uint8_t>& getData() const { return m_data; }
    bool isWaitingForSave() const { return m_waitingForSave; }

private:
    void dropMainContent();
    void startContent();
    void showBusy();
    void showLoaded(const std::vector<std::uint8_t>& bytes);
    void showMessage(const char* key, const char* skin);
    void showCloudError();
    void showSignInRequired();
    void setKindText();
    void loadFromCloud();
    void requestSignIn();

    void onSimpleEvent(const events::SimpleEvent& event);
    void saveHere();
    void write();
    void writeCloud();
    void writeLocal();
    void cloudSaveAnswered(bool success);
    void loadHere();

    Slot m_slot;
    std::string m_label;
    SaveLoadWindow* m_window;
    std::vector<std::uint8_t> m_data;
    bool m_waitingForSave = false;
    EventBus::Subscription m_subscription;
};

} // namespace zorva
