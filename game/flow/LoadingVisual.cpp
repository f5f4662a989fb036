/*
 * Builds the widgets that cover the screen during loading and keeps them in front. Each visual
 * adds its cover and a corner spinner to the GUI root, raises both at every update and closes them
 * in its destructor. The widgets are held through safe pointers, which turn null when a widget is
 * deleted elsewhere, so every later use checks first. When the GUI has no root, the pointers stay
 * empty and updates, tips and closing do nothing.
 */
#include "game/flow/LoadingVisual.h"

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "tb/TBCore.h"
#include "tb/TBImageManager.h"
#include "tb/TBImageWidget.h"
#include "tb/TBProgressSpinner.h"
#include "tb/TBSkin.h"
#include "tb/TBTextField.h"
#include "tb/TBWidget.h"

namespace zorva {

namespace {

constexpr const char* kLoadingLayout = "data/gui/loading_screen.tb.txt";
constexpr int kSpinnerInsetDp = 10;

tb::TBWidget* guiRoot() { return grelt::svc().guiManager().getRoot(); }

// A running spinner on its dark plate, placed by the root in its bottom right
// corner and then moved a little in from the edges.
tb::TBWidget* addCornerSpinner(tb::TBWidget& root) {
    auto* overlay = new tb::TBWidget();
    overlay->SetSkinBg(tb::TBID("TBSpinnerBg"));
    auto* spinner = new tb::TBProgressSpinner();
    // A value above zero is what sets the spinner turning.
    spinner->SetValue(1);
    overlay->AddChild(spinner);
    overlay->SetGravity(tb::WIDGET_GRAVITY_RIGHT | tb::WIDGET_GRAVITY_BOTTOM);
    root.AddChild(overlay, tb::WIDGET_Z_TOP);
    const tb::PreferredSize size = spinner->GetPreferredSize();
    spinner->SetRect(tb::TBRect(0, 0, size.pref_w, size.pref_h));
    const tb::PreferredSize plate = overlay->GetPreferredSize();
    const tb::TBRect& area = root.GetRect();
    const int w = std::min(area.w, plate.pref_w);
    const int h = std::min(area.h, plate.pref_h);
    // Without a skin there is no converter, and the 10 is used directly as pixels.
    const int inset = tb::g_tb_skin != nullptr ? tb::g_tb_skin->GetDimensionConverter()->DpToPx(kSpinnerInsetDp) : kSpinnerInsetDp;
    // Child rectangles are relative to the parent, so only the root's size matters. With a root of
    // 1920 by 1080, a plate of 60 by 60 and an inset of 10, the corner is at 1850, 1010.
    overlay->SetRect(tb::TBRect(area.w - w - inset, area.h - h - inset, w, h));
    return overlay;
}

// A widget that is already gone is skipped. The pointer is cleared in both cases, so closing twice
// does no harm.
void closeWidget(tb::TBWidgetSafePointer& widget) {
    if (tb::TBWidget* alive = widget.Get()) {
        alive->Die();
    }
    widget.Set(nullptr);
}

void raise(const tb::TBWidgetSafePointer& widget) {
    if (tb::TBWidget* alive = widget.Get()) {
        alive->SetZ(tb::WIDGET_Z_TOP);
    }
}

} // namespace

LoadingVisualSimple::LoadingVisualSimple() {
    tb::TBWidget* root = guiRoot();
    if (root == nullptr) {
        return;
    }
    grelt::GuiManager& gui = grelt::svc().guiManager();
    auto* container = new tb::TBWidget();
    container->SetRect(tb::TBRect(0, 0, gui.getWidth(), gui.getHeight()));
    // A missing layout leaves the container empty; the screen still covers.
    gui.loadLayout(kLoadingLayout, container);
    // Added before the spinner, which then goes on top of it.
    root->AddChild(container);
    m_container.Set(container);
    m_spinner.Set(addCornerSpinner(*root));
}

LoadingVisualSimple::~LoadingVisualSimple() {
    closeWidget(m_spinner);
    closeWidget(m_container);
}

void LoadingVisualSimple::update() {
    // The order matters: each call moves its widget to the very top, so raising the container last
    // would hide the spinner.
    raise(m_container);
    raise(m_spinner);
}

void LoadingVisualSimple::setTip(const std::string& text) {
    if (tb::TBWidget* container = m_container.Get()) {
        if (tb::TBWidget* tip = container->GetWidgetByID(tb::TBID("txt_loading_tip"))) {
            tip->SetText(text.c_str());
        }
    }
}

LoadingVisualLocationPreview::LoadingVisualLocationPreview(const std::string& picturePath) : m_path(picturePath) {
    tb::TBWidget* root = guiRoot();
    if (root == nullptr) {
        return;
    }
    grelt::GuiManager& gui = grelt::svc().guiManager();
    const int screenW = gui.getWidth();
    const int screenH = gui.getHeight();
    auto* picture = new tb::TBImageWidget();
    // Without an image manager an empty image is used, which is treated like a missing picture
    // below.
    const tb::TBImage image =
        tb::g_image_manager != nullptr ? tb::g_image_manager->GetImage(picturePath.c_str()) : tb::TBImage();
    picture->SetImage(image);
    tb::TBRect rect(0, 0, screenW, screenH);
    // A missing picture has no size; it then simply covers the screen.
    if (image.Width() > 0 && image.Height() > 0) {
        // The height follows from the screen's width at the picture's own proportions: a 1024 by
        // 768 picture on a screen 1920 wide becomes 1440 high. The product is taken in long long
        // so that it cannot overflow an int.
        const int height = static_cast<int>(static_cast<long long>(screenW) * image.Height() / image.Width());
        rect.h = height;
        // A picture taller than the screen is centred, cutting off top and bottom alike: 1440 on
        // 1080 gives y -180. A shorter one stays at the top edge.
        rect.y = height > screenH ? -(height - screenH) / 2 : 0;
    }
    picture->SetRect(rect);
    root->AddChild(picture);
    m_picture.Set(picture);

    auto* tip = new tb::TBTextField();
    tip->SetSkinBg(tb::TBID("WhiteText"));
    // As a child of the picture, the tip is raised and closed along with it. It gets its rectangle
    // only in setTip.
    picture->AddChild(tip);
    m_tip.Set(tip);
    m_spinner.Set(addCornerSpinner(*root));
}

LoadingVisualLocationPreview::~LoadingVisualLocationPreview() {
    closeWidget(m_spinner);
    m_tip.Set(nullptr);  // goes with the picture
    closeWidget(m_picture);
}

void LoadingVisualLocationPreview::update() {
    raise(m_picture);
    raise(m_spinner);
}

void LoadingVisualLocationPreview::setTip(const std::string& text) {
    tb::TBWidget* tip = m_tip.Get();
    tb::TBWidget* picture = m_picture.Get();
    if (tip == nullptr || picture == nullptr) {
        return;
    }
    tip->SetText(text.c_str());
    const tb::PreferredSize size = tip->GetPreferredSize();
    const tb::TBRect& area = picture->GetRect();
    // Placed relative to the picture, not the screen: centred across, its top at 0.734 of the
    // height. In a picture 1440 high that is 1056, which with the picture at y -180 is 876 on the
    // screen.
    tip->SetRect(tb::TBRect(static_cast<int>(area.w * 0.5f - size.pref_w * 0.5f), static_cast<int>(area.h * 0.734f),
                            size.pref_w, size.pref_h));
}

} // namespace zorva
