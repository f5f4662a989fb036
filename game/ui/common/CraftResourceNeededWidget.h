#pragma once

#include "engine/core/Id.h"
#include "tb/TBWidget.h"

namespace zorva {

// One line of a crafting or upgrade recipe: the resource's icon and
// "owned/needed", green when enough is owned, red otherwise. Held down (or
// focused with a pad) it shows a hint saying where the resource comes
// from: above itself, or where the screen's texts stay in sight (to its
// right, to its left, below it), or failing that where it hides the least
// of them.
class CraftResourceNeededWidget : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(CraftResourceNeededWidget, tb::TBWidget);

    // The layout holds "image_widget" and "txt_count". A resource without a
    // goods record (nor "currency") shows its counts without an icon.
    CraftResourceNeededWidget(const grelt::Id& resource, int owned, int needed, const char* layoutPath);
    ~CraftResourceNeededWidget() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnFocusChanged(bool focused) override;
    void OnDie() override;

    // Null while no hint is open.
    tb::TBWidget* getHint() const { return m_hint.Get(); }

private:
    void showHint();
    void hideHint();
    // The hint's rectangle in the root's coordinates.
    tb::TBRect hintPlace(tb::TBWidget& root, const tb::TBWidget& hint);

    tb::TBWidgetSafePointer m_hint;
    grelt::Id m_resource;
};

} // namespace zorva
