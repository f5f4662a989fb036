#include "tb/TBTextField.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CountingFont.h"
#include "TBCoreFixture.h"
#include "tb/TBEditField.h"

using namespace tb;
using tbtest::TBCoreFixture;

namespace {

class LongText : public TBCoreFixture {
protected:
    void SetUp() override {
        TBCoreFixture::SetUp();
        g_font_manager->AddRenderer(new tbtest::CountingFont(pairs));
        g_font_manager->AddFontInfo(tbtest::CountingFont::kFile, "Counting");
    }
    static TBFontDescription Counting() {
        TBFontDescription fd;
        fd.SetID(TBID("Counting"));
        fd.SetSize(16);
        return fd;
    }
    // Glyphs drawn in the last paint.
    size_t Drawn() const { return renderer.calls.size(); }

    long pairs = 0;
};

// A megabyte of text in a layout: measuring and laying it out is done once,
// and each frame draws only what can show, so the frame stays cheap.
TEST_F(LongText, IsMeasuredOnceAndEachFrameDrawsOnlyWhatShows) {
    std::string text;
    while (text.size() < (1u << 20)) text += "lorem ipsum dolor ";
    const long length = static_cast<long>(text.size());
    struct Case {
        const char* name;
        std::unique_ptr<TBWidget> (*make)();
    };
    const Case cases[] = {
        {"text field", [] { return std::unique_ptr<TBWidget>(new TBTextField); }},
        {"centred text field",
         [] {
             auto field = std::make_unique<TBTextField>();
             field->SetTextAlign(TB_TEXT_ALIGN_CENTER);
             return std::unique_ptr<TBWidget>(std::move(field));
         }},
        {"single-line edit field", [] { return std::unique_ptr<TBWidget>(new TBEditField); }},
        {"wrapping edit field",
         [] {
             auto field = std::make_unique<TBEditField>();
             field->SetMultiline(true);
             return std::unique_ptr<TBWidget>(std::move(field));
         }},
        {"squeezed text field",
         [] {
             auto field = std::make_unique<TBTextField>();
             field->SetSqueezable(true);
             return std::unique_ptr<TBWidget>(std::move(field));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TBWidget> widget = c.make();
        widget->SetFontDescription(Counting());
        widget->SetText(text.c_str());
        widget->SetRect(TBRect(0, 0, 320, 160));
        root.AddChild(widget.get());
        pairs = 0;
        Paint();
        // The first frame measures (and lays out) the whole text a few times
        // at most.
        EXPECT_LT(pairs, 4 * length);
        EXPECT_GT(Drawn(), 0u);
        const long first = pairs;
        Paint();
        Paint();
        // A later frame: no more than the 800x600 screen holds (37 lines of
        // 100 glyphs; the widget does not clip), with a margin.
        EXPECT_LT((pairs - first) / 2, 5000);
        EXPECT_GT(Drawn(), 0u);
        root.RemoveChild(widget.get());
    }
}

// What a squeezed field shows: the longest start of the text that leaves
// room for the ellipsis.
TEST_F(LongText, ASqueezedFieldCutsWholeCharactersBeforeTheEllipsis) {
    TBTextField field;
    field.SetFontDescription(Counting());
    field.SetSqueezable(true);
    field.SetText("ab\xC3\xA9" "cdefgh");
    const struct {
        int width;
        size_t glyphs;  // ellipsis included
    } cases[] = {{200, 9}, {72, 9}, {71, 8}, {48, 6}, {47, 5}, {24, 3}, {23, 3}};
    root.AddChild(&field);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        field.SetRect(TBRect(0, 0, c.width, 20));
        Paint();
        EXPECT_EQ(Drawn(), c.glyphs);
    }
    root.RemoveChild(&field);
}

}  // namespace
