#include "game/ui/common/ModalSpinner.h"

#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBProgressSpinner.h"

namespace zorva::utils {

namespace {


// The blocker. It lives in the GUI root, so a scene change (which replaces
// the root) takes it away with everything else and gives input back; no
// holder outside the widget tree is needed to find it again.
class Spinner : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(Spinner, tb::TBWidget);

    explicit Spinner(std::function<void()> onGiveUp) : m_onGiveUp(std::move(onGiveUp)) {
        ui::setInputEnabled(false);
    }
    // A spinner the root takes away with it gives input back too.
    ~Spinner() override { release(); }

    void release() {
        if (m_holdsInput) {
            m_holdsInput = false;
            ui::setInputEnabled(true);
        }
    }

    void OnProcess() override {
        SetZ(tb::WIDGET_Z_TOP);
        if (m_givingUp) return;
        m_waited += ui::realFrameSeconds();
        if (m_waited < kModalSpinnerGiveUpSeconds) return;
        m_givingUp = true;
        // Not from inside the GUI's own processing: the spinner goes, then
        // the owner hears, at the start of the next engine update.
        tb::TBWidgetSafePointer self(this);
        ui::postToEngine([self, onGiveUp = m_onGiveUp] {
            if (self.Get() == nullptr) return;  // hidden or replaced meanwhile
            hideModalSpinner();
            if (onGiveUp) onGiveUp();
        });
    }

private:
    std::function<void()> m_onGiveUp;
    float m_waited = 0.0f;
    bool m_givingUp = false;
    bool m_holdsInput = true;
};

Spinner* current() {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return nullptr;
    for (tb::TBWidget* child = root->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (auto* spinner = tb::TBSafeCast<Spinner>(child)) return spinner;
    }
    return nullptr;
}

} // namespace

void showModalSpinner(std::function<void()> onGiveUp) {
    hideModalSpinner();
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    const int w = ui::screenWidth();
    const int h = ui::screenHeight();
    const int size = ui::dp(50);

    auto* background = new tb::TBWidget;
    background->SetSkinBg(tb::TBID("TBSpinnerBg"));
    background->SetID(tb::TBID("__modal_spinner_bg"));
    background->SetRect(tb::TBRect(w / 2 - size / 2, h / 2 - size / 2, size, size));
    auto* wheel = new tb::TBProgressSpinner;
    wheel->SetFrameDelay(ui::kSpinnerFrameMs);
    wheel->SetGravity(tb::WIDGET_GRAVITY_ALL);
    wheel->SetValue(1);
    background->AddChild(wheel);
    background->OnInflateChild(wheel);

    auto* blocker = new Spinner(std::move(onGiveUp));
    blocker->SetGravity(tb::WIDGET_GRAVITY_ALL);
    blocker->SetRect(tb::TBRect(0, 0, w, h));
    blocker->SetSkinBg(tb::TBID("ModalLoadingBgr"));
    blocker->AddChild(background);
    root->AddChild(blocker);
}

void hideModalSpinner() {
    if (Spinner* spinner = current()) {
        // Input comes back now; the widget itself goes when the toolkit may
        // delete it (not in the middle of its own processing).
        spinner->release();
        spinner->GetParent()->RemoveChild(spinner);
        spinner->Die();
    }
}

bool isModalSpinnerShown() { return current() != nullptr; }

} // namespace zorva::utils
