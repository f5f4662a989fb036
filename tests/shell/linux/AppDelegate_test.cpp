#include "shell/linux/AppDelegate.h"

#include <string>

#include <gtest/gtest.h>

#include "tb/TBWidget.h"

namespace shell {
namespace {

// A widget of that id, added to `parent`.
tb::TBWidget* add(tb::TBWidget& parent, const char* id) {
    auto* widget = new tb::TBWidget;
    widget->SetID(tb::TBID(id));
    parent.AddChild(widget);
    return widget;
}

// The names an input script's click and wait lines give: an id, ids joined
// by '/' for one inside another, and "ID:N" for the N-th widget of that id
// (a tab bar's tabs all have the id "tab"), counted as the toolkit looks
// for a widget: a widget before its children.
TEST(AppDelegateScriptedWidget, AnIdAPathAndTheNthOfAnId) {
    tb::TBWidget root;
    tb::TBWidget* quests = add(root, "wnd_quests");
    tb::TBWidget* bar = add(*quests, "tabs");
    tb::TBWidget* story = add(*bar, "tab");
    tb::TBWidget* inner = add(*story, "tab");
    tb::TBWidget* daily = add(*bar, "tab");
    tb::TBWidget* elsewhere = add(root, "tab");

    const struct {
        const char* path;
        tb::TBWidget* found;
    } cases[] = {
        {"wnd_quests", quests},
        {"tab", story},
        {"wnd_quests/tab", story},
        {"wnd_quests/tab:1", story},
        {"wnd_quests/tab:2", inner},
        {"wnd_quests/tab:3", daily},
        {"wnd_quests/tab:4", nullptr},
        {"tab:4", elsewhere},
        {"tabs/tab:3", daily},
        {"wnd_quests/tab:0", nullptr},
        {"wnd_quests/tab:", nullptr},
        {"wnd_quests/tab:x", nullptr},
        {"wnd_quests/tab:-1", nullptr},
        {"tab:99999", nullptr},
        {"nothing", nullptr},
        {"wnd_quests/nothing/tab", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppDelegate::findScripted(&root, c.path), c.found) << c.path;
    }
}

} // namespace
} // namespace shell
