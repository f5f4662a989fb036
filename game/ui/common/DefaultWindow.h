#pragma once

#include "tb/TBAnimation.h"
#include "tb/TBButton.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWindow.h"

namespace tb {
class TBNode;
}

namespace zorva {

class Dimmer;

// The base of every modal popup: a window with a nine-piece frame, a title
// strip and a close button over a dimmer, its content read from a layout
// file, placed by the layout's "WindowInfo", opened with a slide and a fade.
// Its death is published (events::UiDefaultWindowDied), so the sounds play
// the closing sound and screens can react.
//
// A derived window sets its fields, calls loadLayout, looks up its widgets
// and then show(); the close button, Escape (unless close-on-escape was
// switched off), a tap on the dimmer or its own handler closes it (the
// toolkit's Close, which is its death) and the toolkit deletes it.
class DefaultWindow : public tb::TBWindow, public tb::TBAnimationListener, public tb::TBWidgetListener {
public:
    TBOBJECT_SUBCLASS(DefaultWindow, tb::TBWindow);

    // Null parent: the GUI root.
    explicit DefaultWindow(tb::TBWidget* parent = nullptr);
    ~DefaultWindow() override;

    // False when the file cannot be read: the window then stays empty.
    bool loadLayout(const char* path);
    void loadLayoutFromNode(tb::TBNode& node);
    // Takes the size its content asks for now (fitToContent), then opens.
    void show();
    // Takes the size its content asks for now (a text set after the layout
    // was loaded), centred again unless the layout placed it; a layout that
    // gave the window's size keeps it. While it opens, it slides to there.
    void fitToContent();
    // The height of the title strip at the window's top.
    int titleStripHeight();
    // The title's inset from each end of the strip (clear of the close
    // button), and the width the strip needs to show the whole title.
    int titleInset();
    int titleWidth();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;
    void OnResized(int old_w, int old_h) override;
    bool SetText(const char* text) override;
    bool GetText(tb::TBStr& text) override;
    using tb::TBWindow::GetText;
    tb::TBRect GetPaddingRect() override;
    tb::PreferredSize OnCalculatePreferredSize(const tb::SizeConstraints& constraints) override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    // Derived windows restyle it or clear its close-on-click; null once the
    // dimmer is gone.
    Dimmer* getDimmer() const;
    tb::TBButton* getCloseButton() { return m_closeButton; }
    tb::TBWidget* getContentRoot() { return m_contentRoot; }

protected:
    // A click on the widget with that id (a window's OK) closes the window:
    // true when it did, so the handler stops there.
    bool closeOnClick(const tb::TBWidgetEvent& ev, const tb::TBID& id);
    // The dimmer dies, then the death is published: what OnDie does, for
    // windows that add their own steps after it.
    void dieWithDimmer();
    // Step 9 of the placement and step 5 of the opening: the first focusable
    // widget takes the focus, never the close button when anything else can.
    void focusFirst();
    // The window is centred below the top PIXELS of the screen (a bar the
    // player still reads) whenever it fits there.
    void keepClearOfTop(int pixels) { m_clearTop = pixels; }

private:
    // The opening's slide and fade, to the rectangle given.
    void animateOpening(const tb::TBRect& to);

    tb::TBAnimationObject* m_showAnimation = nullptr;
    bool m_sizedByLayout = false;
    bool m_placedByLayout = false;
    int m_clearTop = 0;
    tb::TBLayout* m_mainLayout;
    tb::TBWidget* m_contentRoot;
    tb::TBLayout* m_topLayout;
    tb::TBButton* m_closeButton;
    tb::TBLayout* m_closeButtonPadding;
    tb::TBWidget m_borderBottomLeft;
    tb::TBWidget m_borderBottomRight;
    tb::TBWidget m_borderBottomTile;
    tb::TBWidget m_borderTopLeft;
    tb::TBWidget m_borderTopRight;
    tb::TBWidget m_borderTopTile;
    tb::TBWidget m_borderLeftTile;
    tb::TBWidget m_borderRightTile;
    tb::TBWidget m_shadow;
    tb::TBTextField m_title;
    tb::TBWidgetSafePointer m_dimmer;
};

} // namespace zorva
