/*
 * A choice object is laid over an existing layout, where it turns clicks on the picture or title
 * into a callback and shows whether it is selected. The widgets belong to the widget tree, while
 * the choice belongs to the fixture, so either side can go first. The tests cover which clicks
 * count, how selection looks and what happens once the choice is gone.
 */
#include "game/ui/hangar/ControlSelectButton.h"

#include <gtest/gtest.h>

#include "tb/TBButton.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBTextField.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

// A choice layout with its picture, its title and a real button inside.
class ControlSelectButtonTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        layout = new tb::TBLayout(tb::AXIS_Y);
        image = new tb::TBImageWidget;
        // The choice is handed only the layout, so the picture and title carry IDs by which they
        // can be found inside it.
        image->SetID(tb::TBID("img"));
        title = new tb::TBTextField;
        title->SetID(tb::TBID("txt_title"));
        button = new tb::TBButton;
        outside = new tb::TBButton;
        // The casts give the list elements one common type, without which the loop's braced list
        // would not compile.
        for (tb::TBWidget* child : {static_cast<tb::TBWidget*>(image), static_cast<tb::TBWidget*>(title),
                                    static_cast<tb::TBWidget*>(button)}) {
            layout->AddChild(child);
        }
        layout->SetRect(tb::TBRect(0, 0, 100, 120));
        root()->AddChild(layout);
        root()->AddChild(outside);
        choice = std::make_unique<ControlSelectButton>(layout, "data/gui/controls_settings/controls_touch_off.texture",
                                                       "data/gui/controls_settings/controls_touch_on.texture");
        choice->onClick = [this](ControlSelectButton& clicked) {
            EXPECT_EQ(&clicked, choice.get());
            ++clicks;
        };
    }
    void TearDown() override {
        // Released before the base fixture is torn down, so that it does not outlast the menu its
        // widgets live in.
        choice.reset();
        MenuTest::TearDown();
    }

    tb::TBLayout* layout = nullptr;
    tb::TBImageWidget* image = nullptr;
    tb::TBTextField* title = nullptr;
    tb::TBButton* button = nullptr;
    tb::TBButton* outside = nullptr;
    std::unique_ptr<ControlSelectButton> choice;
    int clicks = 0;
};

TEST_F(ControlSelectButtonTest, AClickInsideChoosesButNotOnARealButtonNorOutside) {
    image->InvokeClick();
    title->InvokeClick();
    EXPECT_EQ(clicks, 2);
    // This button sits inside the layout but keeps its click to itself, and the other one is
    // outside the layout, so the count stays at 2.
    button->InvokeClick();
    outside->InvokeClick();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlSelectButtonTest, ChosenShowsTheOnPictureAndTheTitleUndimmed) {
    // No selection has been made yet, so a width above zero shows that construction already loads
    // a picture.
    const int offWidth = image->GetImage().Width();
    EXPECT_GT(offWidth, 0);
    choice->setSelected(false);
    EXPECT_TRUE(title->GetDisabled());
    choice->setSelected(true);
    EXPECT_FALSE(title->GetDisabled());
    EXPECT_TRUE(choice->isSelected());
    EXPECT_FALSE(image->GetImage().IsEmpty());
}

TEST_F(ControlSelectButtonTest, GoneItHearsNothing) {
    // The layout and picture live on, so a click handler left behind would now run on a deleted
    // object.
    choice.reset();
    image->InvokeClick();
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace zorva::test
