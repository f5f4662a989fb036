/*
 * Runs the GUI manager against a real toolkit and a small off-screen surface, from start-up
 * through loading files to painted pixels. The plain tests check lifetime, the order of work in an
 * update, and what the loaders return and report on good and bad files. The golden tests add a
 * skin and a font, build widgets from inline layouts, paint one frame and compare its pixels with
 * a stored PNG. Files have to be written into the surface's in-memory file system before the load
 * that names them. The toolkit's state is global, so the fixture brings it up and takes it down
 * around each test.
 */
#include "engine/gui/GuiManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tb/TBAnimation.h"
#include "tb/TBCore.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLanguage.h"
#include "tb/TBMessageHandler.h"
#include "tb/TBSystem.h"
#include "tb/TBWidget.h"
#include "tb/TBWindow.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/engine/gui/GuiTestSupport.h"

#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace grelt {
namespace {

// Frame work in the order the manager runs it.
std::vector<std::string>* g_order = nullptr;

// Logs the two widget passes of an update. g_order must point at a live list whenever the toolkit
// processes this widget, as neither override checks it for null.
class OrderProbe : public tb::TBWidget {
public:
    void OnProcessStates() override { g_order->push_back("states"); }
    void OnProcess() override { g_order->push_back("process"); }
};

class AnimationProbe : public tb::TBAnimationObject {
public:
    void OnAnimationUpdate(float) override { g_order->push_back("animation"); }
};

class MessageProbe : public tb::TBMessageHandler {
public:
    void OnMessageReceived(tb::TBMessage*) override { g_order->push_back("message"); }
};

// The clock is declared before the surface, so it is destroyed after it: the hooks still point at
// a live object while the surface's destructor shuts the GUI down. SetUp runs once both exist, so
// the still clock goes in after the surface has called init().
class GuiManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time stands still unless a test moves it.
        tb::TBSystem::SetHooks(&clock);
    }
    tb::TBManualClock clock{1000.0};
    test::GuiSurface surface;
};

// The surface is 64 pixels wide and high by default, which is where the root's rectangle comes
// from. The free functions in `gui` have to hand out the running manager's parts.
TEST_F(GuiManagerTest, InitCreatesTheToolkitAndAScreenSizedRoot) {
    ASSERT_NE(surface.gui.getRoot(), nullptr);
    EXPECT_EQ(surface.gui.getRoot()->GetRect(), tb::TBRect(0, 0, 64, 64));
    EXPECT_TRUE(tb::tb_core_is_initialized());
    EXPECT_EQ(gui::getRenderer(), surface.gui.getRenderer());
    EXPECT_NE(gui::getSkin(), nullptr);
    EXPECT_NE(gui::getWidgetsReader(), nullptr);
    EXPECT_NE(gui::getLanguage(), nullptr);
    EXPECT_NE(gui::getFontManager(), nullptr);
    EXPECT_NE(gui::getImageManager(), nullptr);
    EXPECT_TRUE(tb::TBWidgetsAnimationManager::IsInitialized());
}

TEST_F(GuiManagerTest, UpdateRunsAnimationsThenStatesThenProcessThenMessages) {
    std::vector<std::string> order;
    g_order = &order;
    // The root owns the probe, which therefore stays until the root is deleted.
    surface.gui.getRoot()->AddChild(new OrderProbe);
    auto* animation = new AnimationProbe;
    tb::TBAnimationManager::StartAnimation(animation, tb::ANIMATION_CURVE_LINEAR, 100);
    MessageProbe messages;
    messages.PostMessage(tb::TBID("m"), nullptr);
    surface.gui.update();
    // The list is a local of this test, so the pointer is dropped before the list goes.
    g_order = nullptr;
    // Guards front() and back() below, and asks for at least one entry of each of the four kinds
    // of work.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "animation");
    EXPECT_EQ(order.back(), "message");
    // Finds the first entry of each kind, since a pass may be logged more than once. Animations
    // and messages are pinned by the ends of the list instead.
    const auto states = std::find(order.begin(), order.end(), "states");
    const auto process = std::find(order.begin(), order.end(), "process");
    EXPECT_LT(states, process);
    // The animation list belongs to the toolkit and not to this test, so the probe's 100 ms
    // animation is ended here; with the clock standing still it would not run out.
    tb::TBAnimationManager::AbortAllAnimations();
}

TEST_F(GuiManagerTest, ReplaceRootDropsEveryWindowAndKeepsTheRectangle) {
    surface.gui.getRoot()->AddChild(new tb::TBWidget);
    // A safe pointer turns null when its widget is deleted, so it tells a deleted child from one
    // that was merely detached.
    tb::TBWidgetSafePointer child(surface.gui.getRoot()->GetFirstChild());
    surface.gui.replaceRoot();
    EXPECT_EQ(child.Get(), nullptr);
    ASSERT_NE(surface.gui.getRoot(), nullptr);
    EXPECT_EQ(surface.gui.getRoot()->GetFirstChild(), nullptr);
    EXPECT_EQ(surface.gui.getRoot()->GetRect(), tb::TBRect(0, 0, 64, 64));
}

TEST_F(GuiManagerTest, ShutdownTakesTheToolkitDownAndASecondInitWorks) {
    surface.gui.shutdown();
    EXPECT_FALSE(tb::tb_core_is_initialized());
    EXPECT_EQ(surface.gui.getRoot(), nullptr);
    EXPECT_EQ(gui::getSkin(), nullptr);
    // With the toolkit down this must do nothing: the root stays null.
    surface.gui.replaceRoot();
    EXPECT_EQ(surface.gui.getRoot(), nullptr) << "no root without the toolkit";
    // Two sizes are used so that the second call can be seen to count: the root ends at 64 x 64,
    // not at 32 x 16. The fixture's destructor then shuts down this second run.
    surface.gui.init(32, 16);
    surface.gui.init(64, 64);  // again, while running
    ASSERT_NE(surface.gui.getRoot(), nullptr);
    EXPECT_EQ(surface.gui.getRoot()->GetRect(), tb::TBRect(0, 0, 64, 64));
}

// A loader returns false and leaves an error that starts with the path it was asked for. That
// holds when the cause lies deeper: the layout with a missing include is reported under its own
// name.
TEST_F(GuiManagerTest, BadFilesGiveAnErrorNamingTheFile) {
    surface.files->write("data/gui/bad/include.tb.txt", "TBLayout: axis: y\n\t@file missing.tb.txt\n");
    surface.files->write("data/gui/bad/deep.tb.txt", std::string(5000, '\t') + "TBWidget\n");
    // Bitmap paths are taken from the skin's own folder. Five steps up from data/gui/bad, three
    // folders deep, end outside the tree.
    surface.files->write("data/gui/bad/skin.tb.txt", "elements\n\tTBButton\n\t\tbitmap ../../../../../etc/passwd\n");
    // The length is given because the text holds null bytes: built from a plain C string it would
    // end at the first one and be empty.
    surface.files->write("data/gui/bad/binary.tb.txt", std::string("\0\xff\xfe\x01garbage\0\0", 13));
    surface.files->write("data/gui/bad/lng.txt", std::string("\xff\xff\"", 3));
    struct Case {
        const char* label;
        std::function<bool()> load;
        const char* file;
    };
    GuiManager& gui = surface.gui;
    const Case cases[] = {
        {"missing layout", [&] { return gui.loadLayout("data/gui/nope.tb.txt"); }, "data/gui/nope.tb.txt"},
        {"layout with a missing include", [&] { return gui.loadLayout("data/gui/bad/include.tb.txt"); },
         "data/gui/bad/include.tb.txt"},
        {"binary layout", [&] { return gui.loadLayout("data/gui/bad/binary.tb.txt"); }, "data/gui/bad/binary.tb.txt"},
        {"missing skin", [&] { return gui.loadSkin("data/gui/skins/nope/skin.tb.txt"); },
         "data/gui/skins/nope/skin.tb.txt"},
        {"skin image outside the tree", [&] { return gui.loadSkin("data/gui/bad/skin.tb.txt"); },
         "data/gui/bad/skin.tb.txt"},
        {"missing language", [&] { return gui.loadLanguage("data/gui/language/lng_xx.txt"); },
         "data/gui/language/lng_xx.txt"},
        {"missing font", [&] { return gui.addFont("data/gui/fonts/none.ttf", "None"); }, "data/gui/fonts/none.ttf"},
    };
    // The cases share one manager and the error is read straight after its load, so a message left
    // by an earlier case would carry the wrong path and fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(c.load());
        // rfind with position 0 matches only at the very start, so this asks whether the message
        // begins with the path and a colon.
        EXPECT_EQ(gui.getLastError().rfind(std::string(c.file) + ": ", 0), 0u) << gui.getLastError();
    }
    // Whatever those files did, the GUI still updates and paints.
    gui.loadLanguage("data/gui/bad/lng.txt");
    // Updates and paints with whatever the failed loads left behind.
    surface.frame();
}

// The language is loaded before the layout, whose text "@TAP_TO_CONTINUE" names an entry of the
// language table. The button then shows "Tap to continue".
TEST_F(GuiManagerTest, GoodFilesLoad) {
    surface.addSourceFile("data/gui/language/lng_en.txt");
    surface.addSourceFile("data/gui/fonts/Jura-DemiBold.ttf");
    surface.files->write("data/gui/ok.tb.txt", "TBButton: id: ok, text: @TAP_TO_CONTINUE\n");
    EXPECT_TRUE(surface.gui.loadLanguage("data/gui/language/lng_en.txt")) << surface.gui.getLastError();
    EXPECT_STREQ(gui::getLanguage()->GetString(tb::TBID("TAP_TO_CONTINUE")), "Tap to continue");
    EXPECT_TRUE(surface.gui.addFont("data/gui/fonts/Jura-DemiBold.ttf", "Orb"));
    EXPECT_TRUE(surface.gui.loadLayout("data/gui/ok.tb.txt"));
    tb::TBWidget* ok = surface.gui.getRoot()->GetWidgetByID(tb::TBID("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->GetText().CStr(), "Tap to continue");
}

// Texts are counted by the default file's names. lng_part has PLAY but neither QUIT nor SHOP, so
// it lacks 2 of 3, and its additional EXTRA is not mentioned. When the empty file is its own
// default nothing can stand in, and placeholders show.
TEST_F(GuiManagerTest, ALanguageFileThatLacksTextsFallsBackToTheDefaultLanguageWithOneLine) {
    surface.files->write("data/gui/language/lng_en.txt", "PLAY Play\nQUIT Quit\nSHOP Shop\n");
    surface.files->write("data/gui/language/lng_ru.txt", "PLAY Igrat\nQUIT Vyhod\nSHOP Magazin\n");
    surface.files->write("data/gui/language/lng_empty.txt", "");
    surface.files->write("data/gui/language/lng_part.txt", "PLAY Igrat\nEXTRA Lishnee\n");
    const char* en = "data/gui/language/lng_en.txt";
    const struct {
        const char* file;
        const char* defaultFile;
        // The texts of PLAY, QUIT and SHOP.
        const char* play;
        const char* quit;
        const char* shop;
        // The line; empty: the file loads whole.
        std::string line;
    } cases[] = {
        {"data/gui/language/lng_ru.txt", en, "Igrat", "Vyhod", "Magazin", ""},
        {en, en, "Play", "Quit", "Shop", ""},
        {"data/gui/language/lng_empty.txt", en, "Play", "Quit", "Shop",
         "data/gui/language/lng_empty.txt: lacks 3 of the 3 texts of data/gui/language/lng_en.txt, which stand in for "
         "them"},
        {"data/gui/language/lng_none.txt", en, "Play", "Quit", "Shop",
         "data/gui/language/lng_none.txt: cannot be read whole as a language file; lacks 3 of the 3 texts of "
         "data/gui/language/lng_en.txt, which stand in for them"},
        {"data/gui/language/lng_part.txt", en, "Igrat", "Quit", "Shop",
         "data/gui/language/lng_part.txt: lacks 2 of the 3 texts of data/gui/language/lng_en.txt, which stand in for "
         "them"},
        {"data/gui/language/lng_empty.txt", "data/gui/language/lng_empty.txt", tb::TBLanguage::kMissingText,
         tb::TBLanguage::kMissingText, tb::TBLanguage::kMissingText,
         "data/gui/language/lng_empty.txt: holds no texts; every text shows as a placeholder"},
    };
    // The rows run on one manager, so each load must replace the table before it: the last row
    // expects placeholders right after a row that had real texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(surface.gui.loadLanguage(c.file, c.defaultFile), c.line.empty());
        if (!c.line.empty()) {
            EXPECT_EQ(surface.gui.getLastError(), c.line);
        }
        const tb::TBLanguage& table = *gui::getLanguage();
        EXPECT_STREQ(table.GetString(tb::TBID("PLAY")), c.play);
        EXPECT_STREQ(table.GetString(tb::TBID("QUIT")), c.quit);
        EXPECT_STREQ(table.GetString(tb::TBID("SHOP")), c.shop);
    }
}

// --- golden images -----------------------------------------------------------

std::string goldenPath(const std::string& name) {
    return std::string(GRELT_SOURCE_DIR) + "/tests/engine/gui/goldens/" + name + ".png";
}

// Compares the frame with the golden PNG (1/255 per channel); with
// GRELT_UPDATE_GOLDENS=1 writes the golden instead.
void expectMatchesGolden(const test::GuiSurface& surface, const std::string& name) {
    // Three bytes per pixel, rows from the top, which is also the layout the PNG calls below work
    // with.
    const std::vector<std::uint8_t> actual = surface.pixelsRGB();
    const std::string path = goldenPath(name);
    const char* update = std::getenv("GRELT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        // The last argument is the length of a row in bytes: 64 pixels x 3 = 192.
        ASSERT_NE(stbi_write_png(path.c_str(), surface.size, surface.size, 3, actual.data(), surface.size * 3), 0)
            << path;
        // An updating run compares nothing, so it passes whatever the picture shows.
        return;
    }
    const std::string bytes = test::readSourceFile("tests/engine/gui/goldens/" + name + ".png");
    // readSourceFile gives an empty string for a file it cannot open, so a missing golden ends
    // here with a hint. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(bytes.empty()) << "no golden " << path << " (GRELT_UPDATE_GOLDENS=1 writes it)";
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for RGB whatever the file stores, so its bytes line up with the frame's.
    stbi_uc* golden = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 3);
    ASSERT_NE(golden, nullptr);
    // Both sizes must match before the loop, which indexes the golden by the frame's byte count.
    ASSERT_EQ(w, surface.size);
    ASSERT_EQ(h, surface.size);
    int bad = 0;
    int firstBad = -1;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(int(actual[i]) - int(golden[i])) > 1) {
            // This is a byte index. The message divides it by 3 for the pixel, then splits that by
            // the width: byte 400 is pixel 133, which at width 64 is column 5, row 2.
            if (firstBad < 0) firstBad = static_cast<int>(i);
            ++bad;
        }
    }
    stbi_image_free(golden);
    EXPECT_EQ(bad, 0) << name << ": first difference at pixel " << firstBad / 3 % surface.size << ","
                      << firstBad / 3 / surface.size;
}

class GuiGoldenTest : public GuiManagerTest {
protected:
    // Runs the base SetUp first for the still clock, then puts the images in place before the skin
    // that names them. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        GuiManagerTest::SetUp();
        for (const char* file : {"window.png", "button.png", "button_pressed.png", "focus.png", "close.png",
                                 "check.png", "tab.png", "spinner.png"}) {
            surface.addSourceFile(std::string("data/gui/skins/default/") + file);
        }
        surface.addSourceFile("data/gui/fonts/Jura-DemiBold.ttf");
        // One dp is one pixel at this size; the sample skin's own images.
        surface.files->write("data/gui/skins/test/skin.tb.txt",
                             "description\n\tbase-width 64\n"
                             "defaults\n\ttext-color #fefefe\n"
                             "elements\n"
                             "\tPanel\n\t\tbitmap ../default/window.png\n\t\tcut 4\n\t\tpadding 4\n"
                             "\tTBButton\n\t\tbitmap ../default/button.png\n\t\tcut 4\n\t\tpadding 2 4\n"
                             "\tTBWindow\n\t\tbitmap ../default/window.png\n\t\tcut 4\n\t\tpadding 3\n");
        ASSERT_TRUE(surface.gui.loadSkin("data/gui/skins/test/skin.tb.txt")) << surface.gui.getLastError();
        ASSERT_TRUE(surface.gui.addFont("data/gui/fonts/Jura-DemiBold.ttf", "Orb"));
        // "Orb" is the name given to addFont above, so the font must be added first.
        surface.gui.setDefaultFont("Orb", 10);
    }
};

TEST_F(GuiGoldenTest, WindowWithTextInTwoSizes) {
    surface.files->write("data/gui/test/window.tb.txt",
                         "TBLayout: axis: y, spacing: 1, position: left top, distribution-position: left top\n"
                         "\tTBTextField: text: Aa\n\t\tfont: name: Orb, size: 10px\n"
                         "\tTBTextField: text: Bb\n\t\tfont: name: Orb, size: 20px\n");
    auto* window = new tb::TBWindow;
    window->SetRect(tb::TBRect(4, 4, 56, 56));
    surface.gui.getRoot()->AddChild(window);
    // The second argument makes the window the parent of the loaded widgets; without it they go
    // under the root, as the other golden tests rely on.
    ASSERT_TRUE(surface.gui.loadLayout("data/gui/test/window.tb.txt", window)) << surface.gui.getLastError();
    surface.frame();
    expectMatchesGolden(surface, "window_text");
}

TEST_F(GuiGoldenTest, NinePatchSkinElement) {
    surface.files->write("data/gui/test/panels.tb.txt",
                         "TBWidget: skin: Panel\nTBWidget: skin: TBButton\nTBWidget: skin: TBButton\n");
    ASSERT_TRUE(surface.gui.loadLayout("data/gui/test/panels.tb.txt")) << surface.gui.getLastError();
    // The same nine-patch stretched wide, tall and small.
    const tb::TBRect rects[] = {tb::TBRect(2, 2, 60, 20), tb::TBRect(8, 28, 24, 32), tb::TBRect(36, 28, 26, 12)};
    // The loaded widgets are the root's children in file order, so Panel gets the wide rectangle
    // and the two TBButtons the tall and the small one.
    tb::TBWidget* child = surface.gui.getRoot()->GetFirstChild();
    for (const tb::TBRect& rect : rects) {
        ASSERT_NE(child, nullptr);
        child->SetRect(rect);
        child = child->GetNext();
    }
    surface.frame();
    expectMatchesGolden(surface, "nine_patch");
}

// The layout names a JSON description, not the PNG: the picture is reached through the "path"
// inside it.
TEST_F(GuiGoldenTest, ImageWidgetFromATextureDescription) {
    surface.files->write("data/gui/test/check.texture", R"({"path": "data/gui/skins/default/check.png"})");
    surface.files->write("data/gui/test/image.tb.txt",
                         "TBImageWidget: image: data/gui/test/check.texture\n");
    ASSERT_TRUE(surface.gui.loadLayout("data/gui/test/image.tb.txt")) << surface.gui.getLastError();
    auto* image = surface.gui.getRoot()->GetFirstChild();
    ASSERT_NE(image, nullptr);
    image->SetRect(tb::TBRect(8, 8, 48, 48));
    surface.frame();
    expectMatchesGolden(surface, "image_widget");
}

// A paint that runs out of memory in a widget part way through (under a
// moved, half-faded parent, with quads batched) is cancelled whole: its
// frame is never shown, and the next paint draws the same picture as one
// that never met it, from the screen's corner, opaque. Nothing of it is left
// to touch the toolkit's bitmaps when the GUI goes down.
TEST_F(GuiGoldenTest, APaintCutShortLeavesNothingToTheNextOne) {
    // Throws after its own background is painted, so the paint has work under way when it is cut
    // short. exchange clears the flag before the throw, so it fails once only.
    struct FailingOnce : tb::TBWidget {
        bool fail = true;
        void OnPaint(tb::TBSkinPaintProps& props) override {
            tb::TBWidget::OnPaint(props);
            if (std::exchange(fail, false)) throw std::bad_alloc();
        }
    };
    surface.files->write("data/gui/test/panels.tb.txt", "TBWidget: skin: Panel\nTBWidget: skin: TBButton\n");
    ASSERT_TRUE(surface.gui.loadLayout("data/gui/test/panels.tb.txt")) << surface.gui.getLastError();
    tb::TBWidget* panel = surface.gui.getRoot()->GetFirstChild();
    ASSERT_NE(panel, nullptr);
    panel->SetRect(tb::TBRect(2, 2, 60, 20));
    panel->GetNext()->SetRect(tb::TBRect(8, 28, 40, 30));
    surface.frame();
    // The reference picture: the two panels alone, before anything has failed.
    const std::vector<std::uint8_t> whole = surface.pixelsRGB();
    RenderManager& renderer = surface.renderManager;
    // The surface's frame() waits for the back end, so by now the last submitted frame has also
    // been shown.
    EXPECT_EQ(renderer.lastFrameShown(), renderer.lastFrameSubmitted());
    const std::uint64_t shownBefore = renderer.lastFrameShown();

    auto* faded = new tb::TBWidget;
    // Offset and half opacity are what a cancelled paint could leave behind. The child at 3,3 in
    // this widget lands at 23,23 on the screen, so a leftover offset or fade would change the next
    // picture.
    faded->SetRect(tb::TBRect(20, 20, 30, 30));
    faded->SetOpacity(0.5f);
    faded->SetSkinBg(tb::TBID("TBButton"));
    auto* failing = new FailingOnce;
    failing->SetRect(tb::TBRect(3, 3, 10, 10));
    failing->SetSkinBg(tb::TBID("TBButton"));
    faded->AddChild(failing);
    surface.gui.getRoot()->AddChild(faded);
    // The exception passes up through the view's draw and out of frame().
    EXPECT_THROW(surface.frame(), std::bad_alloc);
    EXPECT_EQ(renderer.lastFrameSubmitted(), shownBefore) << "the frame cut short was never submitted whole";

    // Takes its failing child with it, which leaves the same two panels that the reference shows.
    delete faded;
    surface.frame();
    // One more than before: the cut paint used up no frame number.
    EXPECT_EQ(renderer.lastFrameShown(), shownBefore + 1);
    // Exact equality, without the tolerance of the goldens, as both pictures come from the same
    // renderer in the same run.
    EXPECT_EQ(surface.pixelsRGB(), whole);
}

}  // namespace
}  // namespace grelt
