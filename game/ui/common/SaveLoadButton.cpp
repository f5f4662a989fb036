/*
 * Shows what one save slot holds and carries out the taps on it. Each display state begins with
 * startContent, which empties m_data, loads the base layout and turns taps off; states that accept
 * taps turn them on again at their end. Local slots read and write at once, while cloud slots send
 * a request and get the answer through the listener methods, matched by key. m_data is filled only
 * for a loadable game, and so decides whether saving must ask before overwriting and whether there
 * is anything to load.
 */
#include "game/ui/common/SaveLoadButton.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/Platform.h"
#include "game/app/Events.h"
#include "game/database/LanguageText.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/SavedGame.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBProgressSpinner.h"
#include "tb/TBTextField.h"

namespace zorva {

namespace {

constexpr int kMessageFontDp = 18;
const tb::TBID kMainContent("main_content");
const tb::TBID kContentRoot("content_root");
const tb::TBID kKindText("txt_save_kind");

void reportSave(bool success) {
    if (success) {
        InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
        return;
    }
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVE_FAILED"));
    if (tb::TBWidget* info = popup->GetWidgetByID(tb::TBID("txt_info"))) info->SetSkinBg(tb::TBID("RedText"));
}

// Pads to two digits: 7 gives "07", 14 stays "14". Meant for values from 0 up, as the checked date
// fields are.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The meta of bytes that hold a game that can be loaded: a readable record
// with a mission reached.
std::unique_ptr<SaveMeta> loadableMeta(const std::vector<std::uint8_t>& bytes) {
    // Empty bytes count as an empty slot and never reach the reader.
    std::unique_ptr<SaveMeta> meta = bytes.empty() ? nullptr : readSaveMeta(bytes);
    if (meta != nullptr && meta->lastMissionId.empty()) meta.reset();
    return meta;
}

} // namespace

SaveLoadButton::SaveLoadButton(const Slot& slot, std::string label, SaveLoadWindow* window)
    : m_slot(slot), m_label(std::move(label)), m_window(window) {
    // Registered before the first load request below, so that its answer finds this button
    // listening.
    if (CloudSaveWrapper* cloud = ui::cloudSaves()) cloud->addListener(this);
    m_subscription = ui::subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) { onSimpleEvent(e); });
    if (m_slot.cloud) {
        if (platform::isSignedIn()) {
            loadFromCloud();
        } else {
            showSignInRequired();
        }
    } else {
        std::vector<std::uint8_t> bytes;
        grelt::platform::loadBytes(m_slot.key, bytes);
        // Bytes that are empty or hold no loadable game show the slot as empty.
        showLoaded(bytes);
    }
}

SaveLoadButton::~SaveLoadButton() {
    // Pairs with addListener in the constructor; without it a later cloud answer would be sent to
    // a destroyed button.
    if (CloudSaveWrapper* cloud = ui::cloudSaves()) cloud->removeListener(this);
}

// ---- what the slot shows ---------------------------------------------------

void SaveLoadButton::dropMainContent() {
    while (tb::TBWidget* old = GetWidgetByID(kMainContent)) {
        // Without this break the loop would find the same dying widget again and never end.
        if (old->GetIsDying()) break;  // a listener kept it: leave it be
        old->Die();
    }
}

void SaveLoadButton::startContent() {
    // A slot that is busy or shows a message therefore has no game to load, even if it held one a
    // moment ago.
    m_data.clear();
    dropMainContent();
    ui::loadLayout(this, "data/gui/save_load_widget_empty.tb.txt");
    SetSkinBg(tb::TBID("SaveLoadWidgetBgr"));
    // Only showLoaded and showSignInRequired turn taps on again. A busy slot or one with a cloud
    // error stays deaf until a new answer or sign-in event redraws it.
    SetIgnoreInput(true);
}

// Needed after each layout load, since the new layout brings a fresh text widget without the
// label. While the constructor runs the button has no parent yet, so the alignment is skipped
// then.
void SaveLoadButton::setKindText() {
    if (tb::TBWidget* kind = GetWidgetByID(kKindText)) kind->SetText(m_label.c_str());
    // The slots read as a table: every slot's name as wide as the widest,
    // so what each holds starts at one place.
    if (tb::TBWidget* list = GetParent()) utils::alignColumns(list, {"txt_save_kind"});
}

// "Mon Dec 14 14:14:53 2026" passes "2026", "12", "14", "14", "14" to the language's pattern; the
// seconds are read but not passed on.
std::string SaveLoadButton::savedTimeText(const std::string& saved) {
    // The fields by hand: the C library's own reading would follow the
    // process's locale, and the month names are the C locale's whatever the
    // player's language.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[4] = {};
    char month[4] = {};
    int day = 0, hour = 0, minute = 0, second = 0, year = 0;
    int used = 0;
    // The width 3 keeps each name within its four-byte buffer, with room for the ending zero. %n
    // stores how many characters were used and does not add to the result, so a full match returns
    // 7; comparing that length with the whole text rejects anything trailing.
    const int read = std::sscanf(saved.c_str(), "%3s %3s %d %d:%d:%d %d%n", weekday, month, &day, &hour, &minute,
                                 &second, &year, &used);
    // Stays 0 for an unknown month name, which sends the text back unchanged.
    int monthNumber = 0;
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(month, kMonths[m]) == 0) monthNumber = m + 1;
    }
    if (read != 7 || static_cast<std::size_t>(used) != saved.size() || monthNumber == 0 || day < 1 || day > 31 ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || year < 1) {
        return saved;
    }
    return formatText(translate(tb::TBID("SAVE_TIME")), {std::to_string(year), twoDigits(monthNumber), twoDigits(day),
                                                          twoDigits(hour), twoDigits(minute)});
}

// Taps stay off while the wheel turns; the cloud's answer replaces this content.
void SaveLoadButton::showBusy() {
    startContent();
    if (tb::TBWidget* root = GetWidgetByID(kContentRoot)) {
        auto* spinner = new tb::TBProgressSpinner;
        spinner->SetFrameDelay(ui::kSpinnerFrameMs);
        // The wheel turns only while its value is above zero.
        spinner->SetValue(1);
        root->AddChild(spinner);
        root->OnInflateChild(spinner);
    }
    setKindText();
}

// The bytes must not be m_data itself, because startContent clears that before they are read. The
// base layout is loaded first and serves an empty slot; a loadable game drops it for the full one.
void SaveLoadButton::showLoaded(const std::vector<std::uint8_t>& bytes) {
    startContent();
    const std::unique_ptr<SaveMeta> meta = loadableMeta(bytes);
    if (meta != nullptr) {
        m_data = bytes;
        dropMainContent();
        ui::loadLayout(this, "data/gui/save_load_widget.tb.txt");
        SetSkinBg(tb::TBID("SaveLoadWidgetBgr"));
        setKindText();
        if (tb::TBWidget* time = GetWidgetByID(tb::TBID("txt_save_time"))) time->SetText(savedTimeText(meta->saveTimeStr).c_str());
        if (tb::TBWidget* description = GetWidgetByID(tb::TBID("txt_descr"))) {
            description->SetText(formatText(translate(tb::TBID("SAVE_DESCRIPTION")),
                                             {translate(meta->lastMainMissionLocationId.getId()),
                                              std::to_string(meta->lastMainMissionIdx)})
                                      .c_str());
        }
    } else {
        setKindText();
        if (tb::TBWidget* root = GetWidgetByID(kContentRoot)) {
            root->DeleteAllChildren();
            auto* empty = new tb::TBTextField;
            empty->SetText(translate(tb::TBID("SAVE_EMPTY")).c_str());
            root->AddChild(empty);
            root->OnInflateChild(empty);
        }
    }
    // An empty slot takes taps too, since in save mode it is a place to write to.
    SetIgnoreInput(false);
}

// Leaves taps off; a caller whose message should answer a tap turns them on afterwards.
void SaveLoadButton::showMessage(const char* key, const char* skin) {
    startContent();
    if (tb::TBWidget* root = GetWidgetByID(kContentRoot)) {
        auto* message = new tb::TBEditField;
        message->SetReadOnly(true);
        message->SetMultiline(true);
        message->SetTextAlign(tb::TB_TEXT_ALIGN_LEFT);
        message->SetAdaptToContentSize(true);
        tb::TBFontDescription font = tb::g_font_manager != nullptr ? tb::g_font_manager->GetDefaultFontDescription()
                                                                   : tb::TBFontDescription();
        font.SetSize(static_cast<std::uint32_t>(ui::dp(kMessageFontDp)));
        message->SetFontDescription(font);
        message->SetSkinBg(tb::TBID(skin));
        message->SetText(translate(tb::TBID(key)).c_str());
        root->AddChild(message);
        root->OnInflateChild(message);
    }
    setKindText();
}

void SaveLoadButton::showCloudError() { showMessage("ERROR_ICLOUD", "RedText"); }

void SaveLoadButton::showSignInRequired() {
    showMessage("CLOUD_SAVE_SIGNIN_REQUIRED", "WarningYellowText");
    // Invisible rather than gone, so the label still takes up its space in the layout.
    if (tb::TBWidget* kind = GetWidgetByID(kKindText)) kind->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    // A tap on this notice is what starts the sign-in, through saveHere or loadHere.
    SetIgnoreInput(false);
}

void SaveLoadButton::loadFromCloud() {
    // Comes before the request, so that the busy display cannot cover an answer that has already
    // been shown.
    showBusy();
    if (CloudSaveWrapper* cloud = ui::cloudSaves()) {
        cloud->load(m_slot.key);
    }
}

void SaveLoadButton::requestSignIn() {
    // Blocks further taps during the sign-in; the signed-in or signed-out event then redraws the
    // slot.
    SetIgnoreInput(true);
    platform::signIn();
}

// ---- taps -------------------------------------------------------------------

bool SaveLoadButton::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && !GetIgnoreInput()) {
        if (m_window != nullptr && m_window->isSaveMode()) {
            saveHere();
        } else {
            loadHere();
        }
        return true;
    }
    return tb::TBButton::OnEvent(ev);
}

void SaveLoadButton::saveHere() {
    if (m_slot.key.empty()) return;
    if (m_slot.cloud && !platform::isSignedIn()) {
        requestSignIn();
        return;
    }
    // Nothing loadable would be lost, so the save goes ahead without a question.
    if (m_data.empty()) {
        write();
        return;
    }
    InformationPopup* confirm = InformationPopup::createConfirmationWithKey(tb::TBID("SAVE_GAME_OVERWRITE"));
    tb::TBWidgetSafePointer self(this);
    // The button may be destroyed while the question is open; OK then does nothing.
    confirm->onOk = [self] {
        if (auto* button = static_cast<SaveLoadButton*>(self.Get())) button->write();
    };
}

void SaveLoadButton::write() {
    if (m_slot.cloud) {
        writeCloud();
    } else {
        writeLocal();
    }
}

void SaveLoadButton::writeCloud() {
    GameState* state = ui::gameState();
    CloudSaveWrapper* cloud = ui::cloudSaves();
    const std::vector<std::uint8_t> bytes = state != nullptr ? encodeGameState(*state) : std::vector<std::uint8_t>();
    // Reported as failed right away: no request is sent and no spinner appears.
    if (cloud == nullptr || bytes.empty()) {
        reportSave(false);
        return;
    }
    // Set before save() is called, because onSaveFinished drops answers that come while this is
    // false.
    m_waitingForSave = true;
    SetIgnoreInput(true);
    tb::TBWidgetSafePointer self(this);
    utils::showModalSpinner([self] {
        // No answer in time: the save counts as failed (a late answer is
        // then ignored).
        if (auto* button = static_cast<SaveLoadButton*>(self.Get()); button != nullptr && button->m_waitingForSave) {
            button->cloudSaveAnswered(false);
        }
    });
    cloud->save(m_slot.key, bytes);
}

void SaveLoadButton::writeLocal() {
    GameState* state = ui::gameState();
    if (state != nullptr) saveGameState(*state, m_slot.key);
    std::vector<std::uint8_t> stored;
    grelt::platform::loadBytes(m_slot.key, stored);
    // What was read back is the proof: a save that did not land is no
    // success (a game with no mission yet lands and still shows as empty).
    const bool landed = state != nullptr && !stored.empty() && readSaveMeta(stored) != nullptr;
    showLoaded(stored);
    reportSave(landed);
}

// Ends a cloud save, whether by the cloud's answer or by the spinner giving up. The flag is
// cleared first, so a later answer to the same save is dropped. The slot is then loaded again even
// after a failure, to show what the cloud really holds.
void SaveLoadButton::cloudSaveAnswered(bool success) {
    m_waitingForSave = false;
    utils::hideModalSpinner();
    loadFromCloud();
    reportSave(success);
}

void SaveLoadButton::loadHere() {
    if (m_slot.cloud && !platform::isSignedIn()) {
        requestSignIn();
        return;
    }
    // A tap on an empty slot in load mode does nothing.
    if (m_data.empty() || m_window == nullptr) return;
    // The autosave is handed to the window at once; other slots ask first.
    if (m_slot.autosave) {
        m_window->choose(m_data);
        return;
    }
    InformationPopup* confirm = InformationPopup::createConfirmationWithKey(tb::TBID("LOAD_GAME_CONFIRM"));
    tb::TBWidgetSafePointer self(this);
    confirm->onOk = [self] {
        auto* button = static_cast<SaveLoadButton*>(self.Get());
        // Checked again because the slot may have been redrawn while the question was open, which
        // empties m_data.
        if (button != nullptr && button->m_window != nullptr && !button->m_data.empty()) {
            button->m_window->choose(button->m_data);
        }
    };
}

// ---- answers ----------------------------------------------------------------

void SaveLoadButton::onLoadFinished(const std::string& key, const std::vector<std::uint8_t>& bytes, bool success) {
    // Answers for other keys are skipped, so each cloud slot reacts only to its own.
    if (!m_slot.cloud || key != m_slot.key) return;
    if (success) {
        showLoaded(bytes);
    } else {
        showCloudError();
    }
}

void SaveLoadButton::onSaveFinished(const std::string& key, bool success) {
    // The waiting flag also drops an answer that arrives after the spinner has given up and the
    // save was reported as failed.
    if (!m_slot.cloud || key != m_slot.key || !m_waitingForSave) return;
    cloudSaveAnswered(success);
}

void SaveLoadButton::onSimpleEvent(const events::SimpleEvent& event) {
    using namespace events::simple_event;
    // Local slots do not depend on the account, so sign-in events leave them as they are.
    if (!m_slot.cloud) return;
    if (event.id == SOCIAL_SIGNED_IN) {
        loadFromCloud();
    } else if (event.id == SOCIAL_SIGNED_OUT || event.id == SOCIAL_SIGNED_OUT_BY_OPTIONS) {
        // Signing out also empties m_data through startContent, so a game from the cloud can no
        // longer be loaded from this slot.
        showSignInRequired();
    }
}

} // namespace zorva
