#pragma once

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "tb/TBGeometry.h"
#include "tb/TBTypedObject.h"

namespace grelt {
class World;
}
namespace tb {
class TBWidget;
}

namespace zorva {

// The data object of an entrance label: a click on the label names its
// entrance by it (a location's name, "__portal" for the jumpgate,
// "__replay" for the replay entrance).
class UIMissionEntranceData : public tb::TBTypedObject {
public:
    TBOBJECT_SUBCLASS(UIMissionEntranceData, tb::TBTypedObject);
    explicit UIMissionEntranceData(grelt::Id id) : m_id(id) {}
    grelt::Id m_id;
};

// What every entrance of the solar-system view shares: its text label in
// the GUI's "main_big_layout", which follows the icon on the screen, fades
// out while a full-screen window is stacked and comes back at once when it
// is popped. The label carries the entrance's data object; its id is the
// entrance's name, so tests and the shell's input scripts can find it.
class EntranceWithTextCommon : public grelt::NonCopyable {
public:
    // How a label's text begins that names its place: the name in white,
    // closed by "</color>", on the line above what the entrance offers.
    static constexpr const char* kNameMarkup = "<color #ffffff>";

    EntranceWithTextCommon();
    virtual ~EntranceWithTextCommon();

    // The label, carrying a UIMissionEntranceData of the id and the widget id
    // of its text; a name, when given, heads it. Without a
    // "main_big_layout" it goes to the GUI root.
    void createLabel(const std::string& text, grelt::Id id, const char* idText, const std::string& name = {});
    // The label beside the icon it names, level with the icon's centre: its
    // left edge a little past the icon's bounding radius to the right, or its
    // right edge as far to the left where the screen ends first. The icon's
    // place on the screen is marked for the hints ("hint_keep_clear"): one
    // must not hide the icon it may be about.
    void placeLabel(grelt::World& world, grelt::Entity icon);
    void onFullScreenWindowShown(const events::UiFullScreenWindowShown& event);
    void onFullScreenWindowHided(const events::UiFullScreenWindowPopped& event);

    tb::TBWidget* getLabel() const { return m_label; }
    tb::TBWidget* getFocusWidget() const { return m_focusWidget; }
    // Invisible and disabled (select, the galaxy map opening) or back.
    void setLabelShown(bool shown);

protected:
    // A label's rectangle moved, when need be, to where it is whole and
    // readable: below the HUD's top bar (where it could be neither read nor
    // tapped) and clear of the screen's edges.
    static tb::TBRect keptOnScreen(const tb::TBRect& rect);

    tb::TBWidget* m_label = nullptr;
    tb::TBWidget* m_focusWidget = nullptr;
    // The icon's place on the screen, an empty widget that takes no input.
    tb::TBWidget* m_iconArea = nullptr;

private:
    EventBus::Subscription m_shownSubscription;
    EventBus::Subscription m_poppedSubscription;
};

} // namespace zorva
