#include "shell/linux/LayoutCheck.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "shell/linux/IdentifierText.h"
#include "shell/linux/NumberGrouping.h"
#include "shell/linux/ShellOptions.h"
#include "tb/TBAnimation.h"
#include "tb/TBButton.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBLineBreak.h"
#include "tb/TBLanguage.h"
#include "tb/TBNode.h"
#include "tb/TBTextField.h"
#include "tb/TBWidget.h"
#include "tb/TBWindow.h"

extern char** environ;

namespace shell {

namespace {

// Below this a widget is faded out: the player does not see it.
constexpr float kSeenOpacity = 0.02f;

// The game's hint banner (a tutorial's notification) and a popup's title,
// as their windows name them.
const tb::TBID kHintId("hud_global_notification");
const tb::TBID kWindowTitleId("window_title");
// The row of a popup's close button, which sits in its title strip.
const tb::TBID kCloseRowId("main_top_layout");

// The least height a reader makes a glyph out at, in pixels: a capital of
// letters and digits ("H"), and a Japanese or Korean character, which has as
// many strokes in a square as a word has letters.
constexpr int kLeastLetterPx = 8;
constexpr int kLeastSquarePx = 10;

// Deliberate choices the check would otherwise report, each with why it is
// right. None today: every finding of the game's screens has been mended.
const std::vector<LayoutException> kExceptions = {};

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool contains(const tb::TBRect& outer, const tb::TBRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

std::string quoted(const std::string& text) {
    std::string shown = text;
    if (shown.size() > 40) {
        // Cut at a character, not inside one.
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "...";
    }
    for (char& c : shown) {
        if (c == '\n') c = ' ';
    }
    return "\"" + shown + "\"";
}

std::string hexId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08x", id);
    return text;
}

std::string nameOf(std::uint32_t id, const IdNames& names) {
    const auto found = names.find(id);
    return found != names.end() ? found->second : hexId(id);
}

// "ID (Class)": the widget's id, or for a widget without one the nearest
// ancestor's that has one.
std::string describe(tb::TBWidget* widget, const IdNames& names) {
    std::string id;
    if (widget->GetID() != tb::TBID()) {
        id = nameOf(widget->GetID(), names);
    } else {
        // Without an id of its own: the nearest ancestor that has one, else
        // the window it belongs to.
        id = "-";
        tb::TBWidget* window = nullptr;
        for (tb::TBWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
            if (up->GetID() != tb::TBID()) {
                id += " in " + nameOf(up->GetID(), names);
                window = nullptr;
                break;
            }
            if (up->GetParent() != nullptr) window = up;
        }
        if (window != nullptr) id += std::string(" in ") + window->GetClassName();
    }
    return id + " (" + widget->GetClassName() + ")";
}

// Widgets that draw a text (a button's is drawn by a text field inside it).
bool isText(tb::TBWidget* widget) {
    return widget->IsOfType<tb::TBTextField>() || widget->IsOfType<tb::TBEditField>();
}

bool isClickable(tb::TBWidget* widget) {
    const bool kind = widget->IsOfType<tb::TBButton>() || widget->IsOfType<tb::TBCheckBox>() ||
                      (widget->GetIsFocusable() && widget->GetClickByKey());
    return kind && !widget->GetDisabled() && !widget->GetIgnoreInputCombined();
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

// The text as drawn: an edit field with styling draws its colour mark-up
// as colours.
std::string drawnText(tb::TBWidget* widget, const std::string& text) {
    auto* field = tb::TBSafeCast<tb::TBEditField>(widget);
    if (field == nullptr || !field->GetStyling()) return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 7, "<color ") == 0 || text.compare(i, 8, "</color>") == 0) {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

std::string brokenLineRule(const std::vector<tb::TBEditField::Line>& lines, int width, tb::TBFontFace& font,
                           const char* locale) {
    // The text as laid out, each line's start in it, and each run with its
    // place: a line wrapping did not start follows a "\n" of the text.
    std::string text;
    std::vector<std::size_t> starts;
    struct Run {
        std::size_t at;
        const tb::TBEditField::Fragment* fragment;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0 && !lines[k].wrapped) text += '\n';
        starts.push_back(text.size());
        for (const tb::TBEditField::Fragment& f : lines[k].fragments) {
            runs.push_back({text.size(), &f});
            text += f.text;
        }
    }
    const std::vector<tb::TB_LINE_BREAK> breaks = tb::tb_line_breaks(text.data(), static_cast<int>(text.size()), locale);
    // How wide the word around a place is as laid out (a phrase, up to the
    // breaks between words; a word of a Japanese phrase, up to the breaks
    // inside the phrase too): its runs' widths, the spaces that end it left
    // out (they may hang past the line's end).
    const auto wordWidth = [&](std::size_t at, tb::TB_LINE_BREAK ends) {
        std::size_t from = at;
        while (from > 0 && text[from - 1] != '\n' && breaks[from] < ends) --from;
        std::size_t to = at + 1;
        while (to < text.size() && text[to] != '\n' && breaks[to] < ends) ++to;
        std::size_t inked = to;
        while (inked > from && text[inked - 1] == ' ') --inked;
        int w = 0;
        for (const Run& run : runs) {
            const std::size_t end = run.at + run.fragment->text.size();
            const std::size_t a = std::max(run.at, from);
            const std::size_t b = std::min(end, inked);
            if (a >= b) continue;
            w += a == run.at && b == end ? run.fragment->width
                                         : font.GetStringWidth(text.c_str() + a, static_cast<int>(b - a));
        }
        return w;
    };
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::size_t at = starts[k];
        const std::size_t lineEnd = k + 1 < lines.size() ? starts[k + 1] - (lines[k + 1].wrapped ? 0 : 1) : text.size();
        const std::string before = text.substr(starts[k - 1], at - starts[k - 1] - (lines[k].wrapped ? 0 : 1));
        const std::string after = text.substr(at, lineEnd - at);
        if (before.empty() || after.empty()) continue;
        // The last character of the line before that is not a space or a
        // mark, and the first of this one.
        std::uint32_t last = 0;
        for (int i = 0; i < static_cast<int>(before.size());) {
            const std::uint32_t cp = tb::tb_utf8_decode(before.c_str(), static_cast<int>(before.size()), i);
            const tb::TB_LINE_BREAK_CLASS kind = tb::tb_line_break_class(cp);
            if (kind != tb::TB_LINE_BREAK_SPACE && kind != tb::TB_LINE_BREAK_COMBINING) last = cp;
        }
        int i = 0;
        const std::uint32_t first = tb::tb_utf8_decode(after.c_str(), static_cast<int>(after.size()), i);
        // A break the text makes itself is the writer's, but no line may
        // start or end with what the rules hold to its neighbour; where
        // wrapping breaks, the language decides.
        std::string rule;
        const tb::TB_LINE_BREAK allowed = lines[k].wrapped ? breaks[at] : tb::TB_LINE_BREAK_INSIDE_WORD;
        if (allowed != tb::TB_LINE_BREAK_BETWEEN_WORDS) {
            if (tb::tb_line_break_class(first) == tb::TB_LINE_BREAK_CLOSING) {
                rule = "a line starts with closing punctuation or a small kana";
            } else if (last != 0 && tb::tb_line_break_class(last) == tb::TB_LINE_BREAK_OPENING) {
                rule = "a line ends with opening punctuation";
            } else if (allowed == tb::TB_LINE_BREAK_NONE) {
                rule = "a word is split between lines";
            } else if (lines[k].wrapped && wordWidth(at, tb::TB_LINE_BREAK_BETWEEN_WORDS) <= width) {
                rule = "a word (a phrase, in Japanese) that fits on a line is split between lines";
            } else if (lines[k].wrapped && allowed == tb::TB_LINE_BREAK_INSIDE_WORD &&
                       wordWidth(at, tb::TB_LINE_BREAK_INSIDE_PHRASE) <= width) {
                rule = "a word that fits on a line is split between lines inside a phrase wider than the line";
            }
        }
        if (!rule.empty()) {
            // The last few characters before the break and the first few after.
            std::size_t from = before.size() > 12 ? before.size() - 12 : 0;
            while (from > 0 && (static_cast<unsigned char>(before[from]) & 0xC0) == 0x80) --from;
            return "a line break breaks the language's rules (" + rule + "): " + quoted(before.substr(from)) + " / " +
                   quoted(after);
        }
    }
    return {};
}

namespace {

// Kana, kanji and hangul: characters read as a square of strokes.
bool isSquareGlyph(std::uint32_t cp) {
    return (cp >= 0x3041 && cp <= 0x30FA) || (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3131 && cp <= 0x318E) || (cp >= 0xFF66 && cp <= 0xFF9D);
}

// Letters and digits of the alphabets the game writes in (Latin, Greek,
// Cyrillic), and the full-width forms of Latin ones.
bool isLetterGlyph(std::uint32_t cp) {
    if (cp < 0x80) return std::isalnum(static_cast<int>(cp)) != 0;
    return (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x370 && cp <= 0x52F) ||
           (cp >= 0xFF10 && cp <= 0xFF5A);
}

// How tall a face draws what a reader judges a text's size by: a capital
// for letters and digits, a full square for Japanese and Korean. 0 when the
// face draws no such glyph (the missing glyph is a finding of its own).
int referenceHeight(tb::TBFontFace& font, bool square) {
    const std::uint32_t letters[] = {'H', 0x041D /* Cyrillic En */};
    const std::uint32_t squares[] = {0x56FD /* kuni */, 0xD55C /* han */, 0x3042 /* a */};
    for (const std::uint32_t cp : square ? std::vector<std::uint32_t>(std::begin(squares), std::end(squares))
                                         : std::vector<std::uint32_t>(std::begin(letters), std::end(letters))) {
        if (font.HasGlyph(cp)) return font.GetGlyphHeight(cp);
    }
    return 0;
}

struct Clickable {
    tb::TBWidget* widget;
    int x;  // its centre, in the root's coordinates
    int y;
    tb::TBRect rect;
    int order;  // in painting order
};

// Where a text's glyphs are drawn, in the root's coordinates.
struct DrawnText {
    tb::TBWidget* widget;
    tb::TBRect ink;
    int space;  // the width of a space in its font
    int order;  // in painting order
    std::string text;  // as drawn (texts only)
};

// Whether the text, without the spaces around it, starts (or ends) with a
// digit.
bool digitAt(const std::string& text, bool end) {
    const std::size_t at = end ? text.find_last_not_of(" \t\n") : text.find_first_not_of(" \t\n");
    return at != std::string::npos && std::isdigit(static_cast<unsigned char>(text[at]));
}

// The box a text field's or an edit field's lines are drawn in, placed as
// they place it in their padding rectangle.
tb::TBRect inkOf(tb::TBWidget* widget, const std::string& text, int ox, int oy) {
    tb::TBFontFace* font = widget->GetFont();
    const tb::TBRect pad = widget->GetPaddingRect();
    const int lineHeight = font->GetHeight();
    const auto placed = [&pad](int width, tb::TB_TEXT_ALIGN align) {
        if (align == tb::TB_TEXT_ALIGN_CENTER) return pad.x + (pad.w - width) / 2;
        if (align == tb::TB_TEXT_ALIGN_RIGHT) return pad.x + pad.w - width;
        return pad.x;
    };
    if (auto* field = tb::TBSafeCast<tb::TBEditField>(widget)) {
        const std::vector<tb::TBEditField::Line> lines = field->LayoutText(pad.w);
        int left = 0;
        int right = 0;
        bool first = true;
        for (const tb::TBEditField::Line& line : lines) {
            if (line.width <= 0) continue;
            const int x = placed(line.width, field->GetTextAlign());
            left = first ? x : std::min(left, x);
            right = first ? x + line.width : std::max(right, x + line.width);
            first = false;
        }
        const int height = static_cast<int>(lines.size()) * lineHeight;
        const int y = field->GetMultiline() ? pad.y : pad.y + (pad.h - lineHeight) / 2;
        return tb::TBRect(ox + left, oy + y, right - left, height);
    }
    const int width = font->GetStringWidth(text.c_str(), static_cast<int>(text.size()));
    const int x = placed(width, tb::TBSafeCast<tb::TBTextField>(widget)->GetTextAlign());
    return tb::TBRect(ox + x, oy + pad.y + (pad.h - lineHeight) / 2, width, lineHeight);
}

// A text or a button where it lies, in the root's coordinates.
struct Placed {
    tb::TBWidget* widget;
    tb::TBRect where;
};

struct Walk {
    tb::TBWidget& root;
    const IdNames& names;
    tb::TBRect screen;
    std::vector<std::string> found;
    std::vector<Clickable> clickables;
    std::vector<DrawnText> texts;
    std::vector<DrawnText> pictures;  // the rectangles images are drawn in
    std::vector<Placed> contents;     // texts and buttons outside scrolling lists
    std::vector<DrawnText> hints;     // hint banners, where they are drawn
    std::vector<Placed> buttons;      // every button shown, enabled or not
    int painted = 0;

    void add(tb::TBWidget* widget, const std::string& what) {

        found.push_back("widget " + describe(widget, names) + ": " + what);
    }

    void textContent(tb::TBWidget* widget, const std::string& text) {
        auto* field = tb::TBSafeCast<tb::TBEditField>(widget);
        if (text[0] == '@') {
            add(widget, "shows the untranslated key " + quoted(text));
        } else if (text.find(tb::TBLanguage::kMissingText) != std::string::npos) {
            add(widget, "shows the placeholder of a text its language file lacks: " + quoted(text));
        }
        if (text.find("<color") != std::string::npos && (field == nullptr || !field->GetStyling())) {
            add(widget, "shows colour mark-up raw: " + quoted(text));
        }
        for (const MisgroupedNumber& number : numbersGroupedAgainstLanguage(drawnText(widget, text))) {
            add(widget, "a number grouped against its language: " + quoted(number.written) + ", which it writes " +
                            quoted(number.expected));
        }
        for (const std::string& identifier : identifiersShown(drawnText(widget, text))) {
            add(widget, "shows the identifier " + quoted(identifier) + " as text: " + quoted(text));
        }
    }

    void glyphs(tb::TBWidget* widget, const std::string& text) {
        tb::TBFontFace* font = widget->GetFont();
        if (font == nullptr) return;
        std::vector<std::uint32_t> missing;
        const std::string drawn = drawnText(widget, text);
        const int length = static_cast<int>(drawn.size());
        for (int i = 0; i < length;) {
            const std::uint32_t cp = tb::tb_utf8_decode(drawn.c_str(), length, i);
            if (cp <= 0x20 || cp == 0xA0 || font->HasGlyph(cp)) continue;
            if (std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
        }
        if (missing.empty()) return;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", missing.front());
        const tb::TBFontInfo* info =
            tb::g_font_manager != nullptr ? tb::g_font_manager->GetFontInfo(font->GetFontDescription().GetID()) : nullptr;
        add(widget, std::string("its font ") + (info != nullptr ? info->name : std::string("(fallback)")) +
                        " has no glyph for " + code +
                        (missing.size() > 1 ? " and " + std::to_string(missing.size() - 1) + " more characters" : "") +
                        " of " + quoted(text));
    }

    // Glyphs too small to read: below 8 px for a capital, 10 px for a
    // Japanese or Korean character, at this screen's size.
    void glyphHeight(tb::TBWidget* widget, const std::string& text) {
        tb::TBFontFace* font = widget->GetFont();
        if (font == nullptr || !font->HasRenderer()) return;
        const std::string drawn = drawnText(widget, text);
        const int length = static_cast<int>(drawn.size());
        bool letters = false;
        bool squares = false;
        for (int i = 0; i < length;) {
            const std::uint32_t cp = tb::tb_utf8_decode(drawn.c_str(), length, i);
            if (!font->HasGlyph(cp)) continue;
            letters = letters || isLetterGlyph(cp);
            squares = squares || isSquareGlyph(cp);
        }
        for (const bool square : {false, true}) {
            if (!(square ? squares : letters)) continue;
            const int least = square ? kLeastSquarePx : kLeastLetterPx;
            const int height = referenceHeight(*font, square);
            if (height <= 0 || height >= least) continue;
            add(widget, std::string("its glyphs are too small to read: ") + (square ? "its characters are " : "its capitals are ") +
                            std::to_string(height) + " px tall, the least is " + std::to_string(least) + " px" +
                            (square ? " for Japanese and Korean" : "") + ": " + quoted(text));
            return;
        }
    }

    // The size the text asks for: across, the padding rectangle it is drawn
    // in (the skin keeps texts off the widget's border); down, the widget
    // itself, which a line's glyphs may fill to its edges.
    void fit(tb::TBWidget* widget, const std::string& text) {
        tb::TBFontFace* font = widget->GetFont();
        if (font == nullptr) return;
        const tb::TBRect pad = widget->GetPaddingRect();
        const int glyphs = font->GetAscent() + font->GetDescent();
        int w = 0;
        int h = glyphs;
        int room = widget->GetRect().h;
        if (auto* field = tb::TBSafeCast<tb::TBEditField>(widget); field != nullptr && field->GetMultiline()) {
            // Lines go down from the top of the padding, a line's height apart.
            const std::vector<tb::TBEditField::Line> lines = field->LayoutText(pad.w);
            for (const tb::TBEditField::Line& line : lines) w = std::max(w, line.width);
            h = static_cast<int>(lines.size() - 1) * font->GetHeight() + glyphs;
            room -= pad.y;
            // A wrapping field runs past its side only with a word too long.
            if (w > pad.w && lines.size() > 1) {
                bool tooLong = false;
                for (const tb::TBEditField::Line& line : lines) tooLong = tooLong || (line.width > pad.w && line.fragments.size() == 1);
                if (!tooLong) w = pad.w;
            }
        } else if (auto* single = tb::TBSafeCast<tb::TBEditField>(widget)) {
            for (const tb::TBEditField::Line& line : single->LayoutText(0)) w = std::max(w, line.width);
        } else {
            w = font->GetStringWidth(text.c_str(), static_cast<int>(text.size()));
        }
        if (w > pad.w || h > room) {
            add(widget, "text " + quoted(text) + " needs " + std::to_string(w) + "x" + std::to_string(h) + ", has " +
                            std::to_string(std::max(0, pad.w)) + "x" + std::to_string(std::max(0, room)));
        }
    }

    // Where the widget lies: empty, off the screen, or cut by the screen or
    // by a clipping parent.
    void place(tb::TBWidget* widget, const tb::TBRect& where, const tb::TBRect& clip, const tb::TBRect& reach,
               bool scrolled, bool text, bool clickable) {
        if (where.w <= 0 || where.h <= 0) {
            add(widget, "has an empty rectangle (" + std::to_string(where.w) + "x" + std::to_string(where.h) + ")");
            return;
        }
        const tb::TBRect onScreen = where.Clip(screen);
        const tb::TBRect seen = where.Clip(clip);
        const std::string at = " at " + std::to_string(where.x) + "," + std::to_string(where.y) + " " +
                               std::to_string(where.w) + "x" + std::to_string(where.h);
        if (onScreen.IsEmpty() && !(scrolled && where.Clip(reach) == where)) {
            // (A row of a scrolling list scrolled past the screen's edge is
            // brought in by scrolling.)
            add(widget, "lies outside the screen" + at);
        } else if (scrolled) {
            // A scrolling list shows the rest of its rows when scrolled, but
            // only along the way it scrolls: a text cut across it (by the
            // list's sides, or by a row that clips what runs past it) stays
            // cut however the list is scrolled.
            if (text && !(where.Clip(reach) == where)) {
                add(widget, "is cut where scrolling its list never shows it" + at);
            }
            return;
        } else if (text && !(onScreen == where)) {
            add(widget, "is cut by the edge of the screen" + at);
        } else if (text && !(seen == where)) {
            add(widget, "is cut by a clipping parent" + at);
        } else if (clickable && !(seen.Contains(tb::TBPoint(where.x + where.w / 2, where.y + where.h / 2)))) {
            add(widget, "has its centre off the screen" + at);
        }
    }

    // CLIP is what is seen of the widget now; REACH what scrolling the
    // lists it lies in could bring into view (CLIP opened along each
    // scrolling list's axis).
    void visit(tb::TBWidget* widget, int ox, int oy, tb::TBRect clip, tb::TBRect reach, bool scrolled,
               float opacity) {
        if (widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || widget->GetIsDying()) return;
        opacity *= widget->GetOpacity();
        if (opacity < kSeenOpacity) return;
        widget->ValidateLayout();
        const tb::TBRect& r = widget->GetRect();
        const tb::TBRect where(ox + r.x, oy + r.y, r.w, r.h);
        const int order = painted++;
        const std::string text = isText(widget) ? widget->GetText().CStr() : std::string();
        const bool shows = !blank(text);
        const bool clickable = isClickable(widget);
        if (shows) {
            textContent(widget, text);
            glyphs(widget, text);
            glyphHeight(widget, text);
            if (where.w > 0 && where.h > 0) {
                fit(widget, text);
                auto* field = tb::TBSafeCast<tb::TBEditField>(widget);
                if (field != nullptr && field->GetMultiline() && widget->GetFont() != nullptr) {
                    // Judged by the rules of the language the game's texts
                    // are in, as the field itself breaks them.
                    const int width = field->GetPaddingRect().w;
                    if (std::string broken = brokenLineRule(field->LayoutText(width), width, *widget->GetFont(),
                                                            tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetLocale() : nullptr);
                        !broken.empty()) {
                        add(widget, broken);
                    }
                }
                tb::TBFontFace* font = widget->GetFont();
                if (font != nullptr) {
                    const std::string drawn = drawnText(widget, text);
                    texts.push_back({widget, inkOf(widget, drawn, ox + r.x, oy + r.y).Clip(clip),
                                     font->GetStringWidth(" ", 1), order, drawn});
                }
            }
        }
        if (shows || clickable) place(widget, where, clip, reach, scrolled, shows, clickable);
        if ((shows || clickable) && !scrolled && !where.IsEmpty()) contents.push_back({widget, where});
        if (widget->GetID() == kWindowTitleId && !shows) emptyTitle(widget, where);
        // A window larger than the screen, or put partly off it: its frame
        // and whatever it holds there are not seen.
        if (widget->IsOfType<tb::TBWindow>() && !where.IsEmpty() && !contains(screen, where)) {
            add(widget, "the window does not fit the screen: " + std::to_string(where.w) + "x" + std::to_string(where.h) +
                            " at " + std::to_string(where.x) + "," + std::to_string(where.y) + " on " +
                            std::to_string(screen.w) + "x" + std::to_string(screen.h));
        }
        if (widget->GetID() == kHintId && !where.IsEmpty()) hints.push_back({widget, where.Clip(clip), 0, order, {}});
        if (widget->IsOfType<tb::TBButton>() && !where.IsEmpty() && labelled(widget)) buttons.push_back({widget, where});
        if ((widget->IsOfType<tb::TBImageWidget>() || widget->IsOfType<tb::TBSkinImage>()) && !where.IsEmpty()) {
            pictures.push_back({widget, where.Clip(clip), 0, order, {}});
        }
        if (clickable && where.w > 0 && where.h > 0) {
            clickables.push_back({widget, where.x + where.w / 2, where.y + where.h / 2, where.Clip(clip), order});
        }
        // A layout whose children run past it clips them to its padding
        // rectangle, and scrolls them when it may.
        if (auto* layout = tb::TBSafeCast<tb::TBLayout>(widget)) {
            const tb::TBRect pad = layout->GetPaddingRect();
            const tb::TBRect inner(where.x + pad.x, where.y + pad.y, pad.w, pad.h);
            if (layout->GetLayoutOverflow() == tb::LAYOUT_OVERFLOW_SCROLL) {
                scrollCue(*layout, where, inner, reach);
                scrolled = true;
                clip = clip.Clip(inner);
                reach = alongOpened(reach, layout->GetAxis()).Clip(alongOpened(inner, layout->GetAxis()));
            } else if (childrenRunPast(layout, pad)) {
                clip = clip.Clip(inner);
                reach = reach.Clip(inner);
            }
        }
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            visit(child, where.x, where.y, clip, reach, scrolled, opacity);
        }
    }

    // A scrolling list that holds more than it shows says so (a scroll bar
    // the player sees), and shows what it holds where the player sees it: a
    // list whose view runs past the screen's edge (or a clipping parent's)
    // hides, in the part cut off, rows that no scrolling brings out. INNER
    // is its view (its padding rectangle), REACH what the player can be
    // shown of it, scrolling the lists around it as well.
    void scrollCue(tb::TBLayout& list, const tb::TBRect& where, const tb::TBRect& inner, const tb::TBRect& reach) {
        const bool acrossX = list.GetAxis() == tb::AXIS_X;
        const auto start = [acrossX](const tb::TBRect& r) { return acrossX ? r.x : r.y; };
        const auto end = [acrossX](const tb::TBRect& r) { return acrossX ? r.x + r.w : r.y + r.h; };
        const tb::TBRect seen = inner.Clip(reach);
        if (list.GetOverflowSize() > 0) {
            tb::TBRect bar = list.GetScrollThumbRect();
            bar.x += where.x;
            bar.y += where.y;
            if (bar.IsEmpty() || bar.Clip(reach).IsEmpty()) {
                add(&list, "a list cut without a cue: it holds " + std::to_string(list.GetOverflowSize()) +
                               " px more than it shows, and no scroll bar says so");
                return;
            }
        }
        if (inner.IsEmpty()) return;
        // What the list's children can take up of its view: all of it when
        // they run past it, else where they are.
        int from = start(inner);
        int to = end(inner);
        if (list.GetOverflowSize() <= 0) {
            from = to;
            to = start(inner);
            for (tb::TBWidget* child = list.GetFirstChild(); child != nullptr; child = child->GetNext()) {
                if (child->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) continue;
                const tb::TBRect& r = child->GetRect();
                const tb::TBRect at(where.x + r.x, where.y + r.y, r.w, r.h);
                if (at.IsEmpty()) continue;
                from = std::min(from, start(at));
                to = std::max(to, end(at));
            }
        }
        const int hidden = seen.IsEmpty() ? to - from
                                          : std::max(0, std::min(to, start(seen)) - from) +
                                                std::max(0, to - std::max(from, end(seen)));
        if (hidden > 0) {
            add(&list, "a list cut without a cue: " + std::to_string(hidden) +
                           " px of what it holds lie past the edge of the screen or of a clipping parent, where "
                           "no scrolling shows them");
        }
    }

    // The rectangle with no bounds along the axis: what a list scrolling
    // that way can bring into view.
    static tb::TBRect alongOpened(const tb::TBRect& rect, tb::AXIS axis) {
        constexpr int kFar = 1 << 24;
        return axis == tb::AXIS_X ? tb::TBRect(-kFar, rect.y, 2 * kFar, rect.h) : tb::TBRect(rect.x, -kFar, rect.w, 2 * kFar);
    }

    static bool childrenRunPast(tb::TBWidget* layout, const tb::TBRect& pad) {
        for (tb::TBWidget* child = layout->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (child->GetVisibility() == tb::WIDGET_VISIBILITY_GONE) continue;
            if (!contains(pad, child->GetRect())) return true;
        }
        return false;
    }

    static tb::TBWidget* topLevel(tb::TBWidget* root, tb::TBWidget* widget) {
        while (widget != nullptr && widget->GetParent() != root) widget = widget->GetParent();
        return widget;
    }

    static bool related(tb::TBWidget* a, tb::TBWidget* b) { return a->IsAncestorOf(b) || b->IsAncestorOf(a); }

    // Texts of one window drawn over each other, run into each other on a
    // line, or drawn over a button they are no part of. Windows over other
    // windows hide what is under them, as they are meant to.
    void crossings() {
        // A text set against the screen's side reads as cut off: it keeps a
        // margin, about a 90th of the screen's height.
        const int margin = std::max(2, screen.h / 90);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const DrawnText& a = texts[i];
            if (a.ink.IsEmpty()) continue;
            if (a.ink.x - screen.x < margin || screen.x + screen.w - (a.ink.x + a.ink.w) < margin) {
                add(a.widget, "its text lies against the side of the screen (at " + std::to_string(a.ink.x) + ".." +
                                  std::to_string(a.ink.x + a.ink.w) + ")");
            }
            tb::TBWidget* window = topLevel(&root, a.widget);
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const DrawnText& b = texts[j];
                if (b.ink.IsEmpty() || related(a.widget, b.widget) || topLevel(&root, b.widget) != window) continue;
                const tb::TBRect both = a.ink.Clip(b.ink);
                // Lines side by side: they share most of their height.
                const int shared = std::min(a.ink.y + a.ink.h, b.ink.y + b.ink.h) - std::max(a.ink.y, b.ink.y);
                const bool oneLine = shared * 2 > std::min(a.ink.h, b.ink.h);
                const int gap = std::max(a.ink.x, b.ink.x) - std::min(a.ink.x + a.ink.w, b.ink.x + b.ink.w);
                if (both.w > 1 && both.h > 1) {
                    // The later one is drawn over the earlier.
                    add(b.widget, "its text is drawn over the text of " + describe(a.widget, names));
                } else if (oneLine && gap >= 0 && gap * 2 < std::min(a.space, b.space)) {
                    add(a.widget, "its text runs into the text of " + describe(b.widget, names) + " (" +
                                      std::to_string(gap) + " px apart)");
                } else if (oneLine && gap >= 0 && numbersReadAsOne(a, b, gap)) {
                    add(a.widget, "its number reads as one with the number of " + describe(b.widget, names) + " (" +
                                      std::to_string(gap) + " px apart)");
                }
            }
            for (const Clickable& button : clickables) {
                if (related(a.widget, button.widget) || topLevel(&root, button.widget) != window) continue;
                const tb::TBRect both = a.ink.Clip(button.rect);
                if (both.w <= 1 || both.h <= 1) {
                    // Beside a button on its line, a text keeps clear of it
                    // as of another text: touching, it reads as the
                    // button's own label, or as cut by it.
                    const int shared = std::min(a.ink.y + a.ink.h, button.rect.y + button.rect.h) -
                                       std::max(a.ink.y, button.rect.y);
                    const int gap = std::max(a.ink.x, button.rect.x) -
                                    std::min(a.ink.x + a.ink.w, button.rect.x + button.rect.w);
                    if (shared * 2 > std::min(a.ink.h, button.rect.h) && gap >= 0 && gap * 2 < a.space) {
                        add(a.widget, "its text runs into " + describe(button.widget, names) + " (" +
                                          std::to_string(gap) + " px apart)");
                    }
                    continue;
                }
                if (a.order > button.order) {
                    add(a.widget, "its text is drawn over " + describe(button.widget, names));
                } else {
                    add(button.widget, "is drawn over the text of " + describe(a.widget, names));
                }
            }
        }
        // A picture drawn over a text or a button hides it, unless it is the
        // mark of the button it is on (a badge on its corner). One drawn
        // before them is their backdrop.
        for (const DrawnText& picture : pictures) {
            if (picture.ink.IsEmpty()) continue;
            tb::TBWidget* window = topLevel(&root, picture.widget);
            tb::TBWidget* parent = picture.widget->GetParent();
            tb::TBWidget* owner = parent != nullptr && isClickable(parent) ? parent : picture.widget;
            for (const Clickable& button : clickables) {
                if (button.order > picture.order || related(owner, button.widget) ||
                    topLevel(&root, button.widget) != window) {
                    continue;
                }
                const tb::TBRect both = picture.ink.Clip(button.rect);
                if (both.w > 1 && both.h > 1) add(picture.widget, "is drawn over " + describe(button.widget, names));
            }
            // A badge sits on its button's corner, never on the button's
            // own text: over the text it hides what the button says.
            for (const DrawnText& text : texts) {
                if (text.ink.IsEmpty() || text.order > picture.order || related(picture.widget, text.widget) ||
                    topLevel(&root, text.widget) != window) {
                    continue;
                }
                const tb::TBRect both = picture.ink.Clip(text.ink);
                if (both.w <= 1 || both.h <= 1) continue;
                if (owner != picture.widget && owner->IsAncestorOf(text.widget)) {
                    // Set on the corner, half of it stands off the button
                    // and the rest may touch the text's line; half of it
                    // (or of the text, if that is smaller) under the other
                    // hides the text.
                    const int smaller = std::min(picture.ink.w * picture.ink.h, text.ink.w * text.ink.h);
                    if (both.w * both.h * 2 >= smaller) {
                        add(picture.widget, "a badge drawn over the text of its own button " + describe(owner, names));
                    }
                } else {
                    add(picture.widget, "is drawn over the text of " + describe(text.widget, names));
                }
            }
        }
    }

    // Two numbers side by side on a line, nothing between them but a gap of
    // less than two spaces, read as one number ("29 348" for 29 units at 348
    // credits: a space is a thousands separator in some languages). A
    // picture between them (a coin) keeps them apart.
    bool numbersReadAsOne(const DrawnText& a, const DrawnText& b, int gap) const {
        const DrawnText& left = a.ink.x <= b.ink.x ? a : b;
        const DrawnText& right = a.ink.x <= b.ink.x ? b : a;
        if (!digitAt(left.text, true) || !digitAt(right.text, false)) return false;
        if (gap >= 2 * std::max(left.space, right.space)) return false;
        const int from = left.ink.x + left.ink.w;
        const int to = right.ink.x;
        for (const DrawnText& picture : pictures) {
            const tb::TBRect& p = picture.ink;
            if (p.IsEmpty() || p.x + p.w <= from || p.x >= to) continue;
            if (p.y < left.ink.y + left.ink.h && p.y + p.h > left.ink.y) return false;
        }
        return true;
    }

    // Rows of a table whose columns do not line up: the children of one
    // widget stacked one under the other, each holding texts of the same
    // kinds (the same classes at the same depths, in the same order), where the k-th
    // texts of the rows share neither their left edges, nor their right
    // edges, nor their centres. The eye reads down a column; a ragged one
    // reads as a mistake.
    void columns() {
        // Every widget above a text, in the order the texts are drawn.
        std::vector<tb::TBWidget*> parents;
        std::set<tb::TBWidget*> seen;
        for (const DrawnText& text : texts) {
            for (tb::TBWidget* up = text.widget->GetParent(); up != nullptr && up != &root; up = up->GetParent()) {
                if (seen.insert(up).second) parents.push_back(up);
            }
        }
        for (tb::TBWidget* parent : parents) {
            // Each child's texts, in painting order, and the kinds they are.
            struct Row {
                tb::TBRect rect;
                std::vector<const DrawnText*> cells;
                std::vector<std::pair<int, std::string>> kinds;
            };
            std::vector<Row> rows;
            for (tb::TBWidget* child = parent->GetFirstChild(); child != nullptr; child = child->GetNext()) {
                Row row;
                for (const DrawnText& text : texts) {
                    if (text.ink.IsEmpty() || (text.widget != child && !child->IsAncestorOf(text.widget))) continue;
                    // A cell's kind: its class and how deep in the row it
                    // lies (rows of a table are built alike, whatever ids
                    // their values have: "txt_kills", "txt_deaths").
                    int depth = 0;
                    for (tb::TBWidget* up = text.widget; up != child; up = up->GetParent()) ++depth;
                    row.cells.push_back(&text);
                    row.kinds.emplace_back(depth, text.widget->GetClassName());
                }
                if (row.cells.size() < 2) continue;
                row.rect = child->GetRect();
                rows.push_back(std::move(row));
            }
            for (std::size_t first = 0; first < rows.size(); ++first) {
                if (rows[first].cells.empty()) continue;
                std::vector<Row*> table{&rows[first]};
                for (std::size_t other = first + 1; other < rows.size(); ++other) {
                    if (rows[other].kinds == rows[first].kinds) table.push_back(&rows[other]);
                }
                if (table.size() < 2) continue;
                // Rows one under the other, not side by side.
                bool stacked = true;
                for (std::size_t k = 1; k < table.size(); ++k) {
                    stacked = stacked && table[k]->rect.y >= table[k - 1]->rect.y + table[k - 1]->rect.h;
                }
                for (std::size_t column = 0; stacked && column < table.front()->cells.size(); ++column) {
                    int lefts[2] = {1 << 30, -(1 << 30)};
                    int rights[2] = {1 << 30, -(1 << 30)};
                    int centres[2] = {1 << 30, -(1 << 30)};
                    int space = 0;
                    for (const Row* row : table) {
                        const tb::TBRect& ink = row->cells[column]->ink;
                        const auto widen = [](int (&range)[2], int value) {
                            range[0] = std::min(range[0], value);
                            range[1] = std::max(range[1], value);
                        };
                        widen(lefts, ink.x);
                        widen(rights, ink.x + ink.w);
                        widen(centres, ink.x + ink.w / 2);
                        space = std::max(space, row->cells[column]->space);
                    }
                    // A third of a space: as far as a column may wander
                    // before the eye sees a step in it.
                    const int tolerance = std::max(2, space / 3);
                    if (lefts[1] - lefts[0] <= tolerance || rights[1] - rights[0] <= tolerance ||
                        centres[1] - centres[0] <= tolerance) {
                        continue;
                    }
                    add(table.front()->cells[column]->widget,
                        "its column does not line up from row to row (" + std::to_string(table.size()) +
                            " rows: left edges at " + std::to_string(lefts[0]) + ".." + std::to_string(lefts[1]) +
                            ", right edges at " + std::to_string(rights[0]) + ".." + std::to_string(rights[1]) + ")");
                }
                for (Row* row : table) row->cells.clear();  // each row in one table only
            }
        }
    }

    // A popup whose title strip shows nothing: a bar across its top that
    // says nothing about what the popup is.
    void emptyTitle(tb::TBWidget* title, const tb::TBRect& where) {
        const tb::TBWidget* strip = title->GetParent();
        if (where.IsEmpty() || strip == nullptr || strip->GetRect().IsEmpty()) return;
        add(title, "its window's title strip shows no title");
    }

    // The window a widget belongs to: its nearest window ancestor.
    static tb::TBWindow* windowOf(tb::TBWidget* widget) {
        for (tb::TBWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
            if (auto* window = tb::TBSafeCast<tb::TBWindow>(up)) return window;
        }
        return nullptr;
    }

    // The window whose content the widget is, or null: what the window
    // draws itself is no content, the pieces of its frame (its children
    // other than layouts, with what they hold) and its title strip's row of
    // the close button.
    static tb::TBWindow* contentWindowOf(tb::TBWidget* widget) {
        tb::TBWindow* window = windowOf(widget);
        if (window == nullptr) return nullptr;
        tb::TBWidget* piece = widget;
        bool frame = false;
        while (piece->GetParent() != window) {
            frame = frame || piece->GetID() == kCloseRowId;
            piece = piece->GetParent();
        }
        if (frame || piece->GetID() == kCloseRowId || !piece->IsOfType<tb::TBLayout>()) return nullptr;
        return window;
    }

    // The inside of a window's frame (its padding rectangle), in the root's
    // coordinates.
    static tb::TBRect insideFrame(tb::TBWindow* window) {
        int x = 0;
        int y = 0;
        window->ConvertToRoot(x, y);
        const tb::TBRect pad = window->GetPaddingRect();
        return tb::TBRect(x + pad.x, y + pad.y, pad.w, pad.h);
    }

    // Texts and buttons of a window that run out of its padding rectangle,
    // into the frame around it: the frame is drawn over them, or they over
    // it.
    void frameCuts() {
        for (const Placed& content : contents) {
            tb::TBWindow* window = contentWindowOf(content.widget);
            if (window == nullptr) continue;
            if (contains(insideFrame(window), content.where)) continue;
            const tb::TBRect& at = content.where;
            add(content.widget, "is cut by the frame of its window " + describe(window, names) + " at " +
                                    std::to_string(at.x) + "," + std::to_string(at.y) + " " + std::to_string(at.w) +
                                    "x" + std::to_string(at.h));
        }
    }

    // A window's text whose glyphs are drawn past the inside of its frame,
    // over the frame or out of the window, where its own rectangle lies
    // inside (a word wider than a wrapping text, set centred, runs out on
    // both sides): the window no longer holds what it says.
    void textsOutsideFrames() {
        for (const DrawnText& text : texts) {
            tb::TBWindow* window = text.ink.IsEmpty() ? nullptr : contentWindowOf(text.widget);
            if (window == nullptr) continue;
            const tb::TBRect inside = insideFrame(window);
            if (contains(inside, text.ink)) continue;
            // A text whose own rectangle the frame cuts is told as such.
            int x = 0;
            int y = 0;
            text.widget->ConvertToRoot(x, y);
            if (!contains(inside, tb::TBRect(x, y, text.widget->GetRect().w, text.widget->GetRect().h))) continue;
            const auto span = [](int from, int length) {
                return std::to_string(from) + ".." + std::to_string(from + length);
            };
            add(text.widget, "its text is drawn outside the frame of its window " + describe(window, names) +
                                 ": its glyphs at " + span(text.ink.x, text.ink.w) + " x " + span(text.ink.y, text.ink.h) +
                                 ", inside the frame " + span(inside.x, inside.w) + " x " + span(inside.y, inside.h));
        }
    }

    // A hint banner drawn over a text of the screen below it (a label, a
    // caption, a tab): the hint hides what it may be about.
    void hintsOverTexts() {
        for (const DrawnText& hint : hints) {
            for (const DrawnText& text : texts) {
                if (text.order > hint.order || related(hint.widget, text.widget) || text.ink.IsEmpty()) continue;
                const tb::TBRect both = hint.ink.Clip(text.ink);
                if (both.w > 1 && both.h > 1) add(hint.widget, "is drawn over the text of " + describe(text.widget, names));
            }
        }
    }

    // Whether a button says something: a text of its own or of what it
    // holds. A button that is a picture alone (a close cross, a trophy) is
    // another kind of control, sized by its picture.
    static bool labelled(tb::TBWidget* widget) {
        if (widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) return false;
        if (isText(widget) && !blank(widget->GetText().CStr())) return true;
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (labelled(child)) return true;
        }
        return false;
    }

    // Buttons that say something beside each other in one layout (its
    // children) are one size: side by side in a row, as tall as each other
    // whatever their skins; one above the other, those of one kind (one
    // skin) as tall and as wide. A button of another size beside them reads
    // as another kind of button, or as cut ("日本語" lower than the other
    // languages, a longer label wider than the rest of the menu, a uniform's
    // button lower than the upgrade's beside it).
    void buttonSizes() {
        std::vector<bool> told(buttons.size(), false);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (told[i]) continue;
            tb::TBWidget* parent = buttons[i].widget->GetParent();
            auto* layout = tb::TBSafeCast<tb::TBLayout>(parent);
            const bool column = layout != nullptr && layout->GetAxis() == tb::AXIS_Y;
            const bool anySkin = layout != nullptr && layout->GetAxis() == tb::AXIS_X;
            const tb::TBID skin = buttons[i].widget->GetSkinBg();
            std::vector<std::size_t> row;
            for (std::size_t j = i; j < buttons.size(); ++j) {
                if (!told[j] && buttons[j].widget->GetParent() == parent &&
                    (anySkin || buttons[j].widget->GetSkinBg() == skin)) {
                    row.push_back(j);
                    told[j] = true;
                }
            }
            if (row.size() < 2) continue;
            // The size most of them have is the one the odd one is held to.
            const auto most = [&](auto size) {
                int best = size(buttons[row.front()].where);
                int bestCount = 0;
                for (const std::size_t a : row) {
                    int count = 0;
                    for (const std::size_t b : row) count += std::abs(size(buttons[a].where) - size(buttons[b].where)) <= 1;
                    if (count > bestCount) {
                        best = size(buttons[a].where);
                        bestCount = count;
                    }
                }
                return best;
            };
            const int height = most([](const tb::TBRect& r) { return r.h; });
            const int width = most([](const tb::TBRect& r) { return r.w; });
            for (const std::size_t k : row) {
                const tb::TBRect& r = buttons[k].where;
                if (std::abs(r.h - height) > 1) {
                    add(buttons[k].widget, "a button of another size than the buttons beside it: " + std::to_string(r.h) +
                                               " px tall, they are " + std::to_string(height) + " px");
                } else if (column && std::abs(r.w - width) > 1) {
                    add(buttons[k].widget, "a button of another size than the buttons above and below it: " +
                                               std::to_string(r.w) + " px wide, they are " + std::to_string(width) + " px");
                }
            }
        }
    }

    // A tap on each clickable widget's centre: what it reaches.
    void taps() {
        for (const Clickable& tapped : clickables) {
            if (!screen.Contains(tb::TBPoint(tapped.x, tapped.y))) continue;
            tb::TBWidget* hit = root.GetWidgetAt(tapped.x, tapped.y, true);
            if (hit == nullptr || tapped.widget == hit || tapped.widget->IsAncestorOf(hit)) continue;
            tb::TBWidget* reached = hit;
            while (reached != nullptr &&
                   std::none_of(clickables.begin(), clickables.end(),
                                [reached](const Clickable& c) { return c.widget == reached; })) {
                reached = reached->GetParent();
            }
            // A widget of the same window over it takes the tap even when it
            // does nothing with it. Another window over this one (a popup
            // over the menu) hides it, as it is meant to.
            if (reached == nullptr || reached->IsAncestorOf(tapped.widget)) reached = hit;
            if (reached->IsAncestorOf(tapped.widget) || topLevel(&root, reached) != topLevel(&root, tapped.widget)) {
                continue;
            }
            add(tapped.widget, "a tap on its centre reaches " + describe(reached, names));
        }
    }
};

// A text of the HUD drawn over its crosshair ("aim_image"), where the
// player looks to aim: it hides what is aimed at, and the crosshair hides
// the text. Texts of another window (a question or a lesson that stops the
// game) take the screen over on purpose and are not the HUD's.
void textsOverTheCrosshair(Walk& walk) {
    const tb::TBID crosshairId("aim_image");
    for (const DrawnText& crosshair : walk.pictures) {
        if (crosshair.widget->GetID() != crosshairId || crosshair.ink.IsEmpty()) continue;
        tb::TBWidget* hud = Walk::topLevel(&walk.root, crosshair.widget);
        for (const DrawnText& text : walk.texts) {
            if (text.ink.IsEmpty() || Walk::related(text.widget, crosshair.widget) ||
                Walk::topLevel(&walk.root, text.widget) != hud) {
                continue;
            }
            const tb::TBRect both = text.ink.Clip(crosshair.ink);
            if (both.w > 1 && both.h > 1) {
                walk.add(text.widget, "its text is drawn over the crosshair " + describe(crosshair.widget, walk.names));
            }
        }
    }
}

// Every "@KEY" a node tree shows and every id it names.
void collect(tb::TBNode* node, const std::string& file, LayoutCheckData& data, std::set<std::string>& keys) {
    for (tb::TBNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        const tb::TBValue& value = child->GetValue();
        if (value.IsString()) {
            const std::string text = value.GetString();
            const std::string name = child->GetName();
            if (name == "id") {
                data.names.emplace(tb::TBID(text.c_str()), text);
            } else if (text.size() > 1 && text[0] == '@' && text[1] != '@' &&
                       text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", 1) ==
                           std::string::npos) {
                const std::string key = text.substr(1);
                data.names.emplace(tb::TBID(key.c_str()), key);
                if (keys.insert(key).second) data.layoutKeys.emplace_back(key, file);
            }
        }
        collect(child, file, data, keys);
    }
}

} // namespace

std::vector<std::string> checkWidgets(tb::TBWidget& root, const IdNames& names) {
    Walk walk{root, names, tb::TBRect(0, 0, root.GetRect().w, root.GetRect().h), {}, {}, {}, {}, {}, {}, {}, 0};
    for (tb::TBWidget* child = root.GetFirstChild(); child != nullptr; child = child->GetNext()) {
        walk.visit(child, 0, 0, walk.screen, walk.screen, false, 1.0f);
    }
    walk.taps();
    walk.buttonSizes();
    walk.crossings();
    textsOverTheCrosshair(walk);
    walk.frameCuts();
    walk.textsOutsideFrames();
    walk.hintsOverTexts();
    walk.columns();
    std::vector<std::string> unique;
    for (std::string& line : walk.found) {
        if (std::find(unique.begin(), unique.end(), line) == unique.end()) unique.push_back(std::move(line));
    }
    return unique;
}

LayoutCheckData LayoutCheckData::read(const std::filesystem::path& bundle,
                                      const std::vector<std::string>& languageFiles,
                                      const std::filesystem::path& layoutFile) {
    LayoutCheckData data;
    std::vector<std::string> layouts;
    std::error_code ec;
    const std::filesystem::path gui = bundle / "data" / "gui";
    for (auto it = std::filesystem::recursive_directory_iterator(gui, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (it->is_regular_file(ec) && path.ends_with(".tb.txt")) {
            layouts.push_back("data/gui/" + std::filesystem::relative(it->path(), gui, ec).generic_string());
        }
    }
    std::sort(layouts.begin(), layouts.end());
    std::set<std::string> keys;
    for (const std::string& layout : layouts) {
        if (layout.rfind("data/gui/skins/", 0) == 0) continue;  // skins name elements, not texts
        tb::TBNode node;
        if (node.ReadFile(layout.c_str())) collect(&node, layout, data, keys);
    }
    if (!layoutFile.empty()) {
        data.layoutKeys.clear();
        keys.clear();
        const std::string text = readText(layoutFile);
        tb::TBNode node;
        if (node.ReadData(text.data(), text.size())) collect(&node, layoutFile.filename().string(), data, keys);
    }
    for (const std::string& file : languageFiles) {
        tb::TBNode node;
        std::set<std::string> has;
        node.ReadFile(file.c_str());
        for (tb::TBNode* entry = node.GetFirstChild(); entry != nullptr; entry = entry->GetNext()) {
            has.insert(entry->GetName());
            data.names.emplace(tb::TBID(entry->GetName()), entry->GetName());
        }
        data.languageFiles.emplace_back(file, std::move(has));
    }
    return data;
}

void LayoutCheckData::addNamesFromProgram(const std::filesystem::path& program) {
    const std::string bytes = readText(program);
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (word(bytes[i])) continue;
        if (bytes[i] == '\0' && i - start >= 3 && (start == 0 || !word(bytes[start - 1]))) {
            const std::string text = bytes.substr(start, i - start);
            names.emplace(tb::TBID(text.c_str()), text);
        }
        start = i + 1;
    }
}

std::vector<std::string> checkLanguageKeys(const LayoutCheckData& data, const std::set<std::uint32_t>& asked) {
    std::vector<std::string> found;
    const auto missingFrom = [&data](const std::string& key) {
        std::string files;
        for (const auto& [file, has] : data.languageFiles) {
            if (has.count(key) == 0) files += (files.empty() ? "" : ", ") + std::filesystem::path(file).filename().string();
        }
        return files;
    };
    std::set<std::string> told;
    for (const auto& [key, layout] : data.layoutKeys) {
        if (const std::string files = missingFrom(key); !files.empty() && told.insert(key).second) {
            found.push_back("LAYOUT language " + key + ": missing from " + files + " (shown by " + layout + ")");
        }
    }
    std::vector<std::string> byName;
    for (const std::uint32_t id : asked) {
        const auto name = data.names.find(id);
        if (name == data.names.end()) {
            // In no file and in no layout: no text to name it by.
            bool inAny = false;
            for (const auto& [file, has] : data.languageFiles) {
                for (const std::string& key : has) inAny = inAny || tb::TBID(key.c_str()) == tb::TBID(id);
            }
            if (!inAny) byName.push_back("LAYOUT language " + hexId(id) + ": missing from every language file (asked for by the game)");
            continue;
        }
        if (const std::string files = missingFrom(name->second); !files.empty() && told.insert(name->second).second) {
            byName.push_back("LAYOUT language " + name->second + ": missing from " + files + " (asked for by the game)");
        }
    }
    std::sort(byName.begin(), byName.end());
    found.insert(found.end(), byName.begin(), byName.end());
    return found;
}

const std::vector<LayoutException>& layoutExceptions() { return kExceptions; }

bool isLayoutException(const std::string& stop, const std::string& finding, const std::vector<LayoutException>& list) {
    for (const LayoutException& exception : list) {
        const std::string widget = "widget " + exception.widget + " (";
        if ((exception.stop == "*" || stop == exception.stop) && finding.rfind(widget, 0) == 0 &&
            finding.find(": " + exception.finding) != std::string::npos) {
            return true;
        }
    }
    return false;
}

LayoutPass::LayoutPass(std::vector<Stop> stops, std::string sizeText, std::string language, IdNames names,
                       std::function<void(const std::string& line)> report)
    : m_stops(std::move(stops)), m_size(std::move(sizeText)), m_language(std::move(language)),
      m_names(std::move(names)), m_report(std::move(report)) {}

void LayoutPass::finding(const Stop& stop, const std::string& what) {
    ++m_findings;
    m_report("LAYOUT " + stop.kind + " " + stop.name + " " + m_size + " " + m_language + ": " + what);
}

void LayoutPass::look(const Stop& stop) {
    tb::TBWidget* root = grelt::svc().isInitialized() ? grelt::svc().guiManager().getRoot() : nullptr;
    if (root == nullptr) {
        finding(stop, "there is no GUI to look at");
        return;
    }
    for (const std::string& what : checkWidgets(*root, m_names)) {
        if (!isLayoutException(stop.name, what, layoutExceptions())) finding(stop, what);
    }
}

bool LayoutPass::onFrame() {
    while (m_stop < m_stops.size()) {
        const Stop& stop = m_stops[m_stop];
        if (++m_stopFrames > kStopFrames) {
            finding(stop, "step " + std::to_string(m_step + 1) + " of " + std::to_string(stop.steps.size()) +
                              " did not come up in " + std::to_string(kStopFrames) + " frames");
        } else if (m_step < stop.steps.size()) {
            const Step& step = stop.steps[m_step];
            if (!m_acted) {
                if (step.action) step.action();
                m_acted = true;
                if (step.ready) return true;  // what it asked for comes in a later frame
            }
            if (step.ready && !step.ready()) return true;
            ++m_step;
            m_acted = false;
            m_quietFrames = 0;
            continue;
        } else if (tb::TBAnimationManager::HasAnimationsRunning() && ++m_settleFrames < kBusyFrames) {
            m_quietFrames = 0;
            return true;
        } else if (m_settleFrames < kBusyFrames && ++m_quietFrames < kSettleFrames) {
            return true;
        } else {
            look(stop);
            if (m_takePicture) {
                std::string file = stop.kind + "_" + stop.name + "_" + m_size + "_" + m_language + ".png";
                std::replace(file.begin(), file.end(), '/', '_');
                m_takePicture(file);
            }
        }
        ++m_stop;
        m_step = 0;
        m_acted = false;
        m_quietFrames = 0;
        m_settleFrames = 0;
        m_stopFrames = 0;
    }
    return false;
}

} // namespace shell

namespace shell {

namespace {

struct PassRun {
    std::string size;
    std::string language;
    std::filesystem::path folder;
    pid_t pid = -1;
    int status = -1;
};

// The project's game server beside this program, serving on a port of its
// own at a fixed day (the same daily quests and gift in every pass and run),
// so that the tour meets the screens the game only shows online.
struct GameServer {
    pid_t pid = -1;
    std::string url;
    std::string failure;

    GameServer(const std::filesystem::path& program, const std::filesystem::path& folder) {
        std::error_code ec;
        if (!std::filesystem::exists(program, ec)) {
            failure = "there is no game server at " + program.string();
            return;
        }
        const std::string out = (folder / "gameserver.txt").string();
        std::vector<std::string> args = {program.string(), "--port", "0", "--now", "2024-03-05T12:00:00Z"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (failed != 0) {
            pid = -1;
            failure = "the game server did not start";
            return;
        }
        // Its first line says where it serves ("gameserver: serving URL"),
        // written once it listens; a server that ends first has failed. Five
        // minutes is only a safety net: a quiet machine takes milliseconds.
        const std::string said = "serving ";
        for (int tries = 0; tries < 30000 && url.empty(); ++tries) {
            const std::string text = readText(out);
            const std::size_t at = text.find(said);
            const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
            if (end != std::string::npos) {
                url = text.substr(at + said.size(), end - at - said.size());
                break;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                failure = "the game server ended before it served";
                return;
            }
            ::usleep(10000);
        }
        if (url.empty()) failure = "the game server did not say where it serves";
    }
    ~GameServer() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;
};

// The processors this program may run on (taskset, a container's share),
// as the rasteriser counts them for its own threads.
unsigned processorsAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// This program, as a pass of the check at one size in one language, drawing
// on `renderThreads` threads.
bool spawnPass(const ShellOptions& options, const std::string& self, const std::string& server,
               unsigned renderThreads, PassRun& run) {
    std::vector<std::string> args = {self,      "--bundle", options.bundle.string(), "--profile",
                                     (run.folder / "profile").string(),          "--size",
                                     run.size,  "--check-layout-pass",            run.language,
                                     "--render-threads", std::to_string(renderThreads)};
    if (!server.empty()) {
        args.push_back("--server");
        args.push_back(server);
    }
    if (!options.layoutFile.empty()) {
        args.push_back("--layout");
        args.push_back(std::filesystem::absolute(options.layoutFile).string());
    }
    if (!options.layoutShots.empty()) {
        args.push_back("--layout-shots");
        args.push_back(std::filesystem::absolute(options.layoutShots).string());
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string out = (run.folder / "out.txt").string();
    const std::string err = (run.folder / "err.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&run.pid, self.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return failed == 0;
}

} // namespace

LayoutPassShare layoutPassShare(unsigned processors, unsigned renderThreadsAsked) {
    // Passes are independent: up to four at once, one a processor (a pass
    // draws nothing unless pictures are asked for, so it keeps about one
    // processor busy). Each draws on the threads --render-threads asks for,
    // as every run of the program does; without it the passes running
    // together share the processors rather than each taking one per
    // processor, which only crowd each other on a busy machine.
    LayoutPassShare share;
    share.atOnce = std::clamp<std::size_t>(processors, 1, 4);
    share.renderThreads =
        renderThreadsAsked != 0 ? renderThreadsAsked : std::max(1u, processors / static_cast<unsigned>(share.atOnce));
    return share;
}

int runLayoutCheck(const ShellOptions& options, const std::vector<std::string>& languages) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "zorva: the layout check cannot find its own program: %s\n", ec.message().c_str());
        return 1;
    }
    std::string scratch = (std::filesystem::temp_directory_path(ec) / "zorva-layout-XXXXXX").string();
    if (ec || mkdtemp(scratch.data()) == nullptr) {
        std::fprintf(stderr, "zorva: the layout check has no folder to work in\n");
        return 1;
    }
    // The default window, the smallest one, and one between them, where
    // lengths scale by a factor that is no power of two and round another
    // way.
    const std::string smallest = std::to_string(kSmallestWindowWidth) + "x" + std::to_string(kSmallestWindowHeight);
    const std::vector<std::string> sizes =
        options.sizeGiven ? std::vector<std::string>{std::to_string(options.width) + "x" + std::to_string(options.height)}
                          : std::vector<std::string>{"1280x720", "960x540", smallest};
    // The whole tour meets the game online, as a player with a connection
    // does: the daily quests, the gift and the menu's promotion are there
    // only then. One layout file alone needs no server.
    std::optional<GameServer> ownServer;
    std::string server = options.server;
    if (server.empty() && options.layoutFile.empty()) {
        ownServer.emplace(self.parent_path() / "gameserver", std::filesystem::path(scratch));
        if (!ownServer->failure.empty()) {
            std::fprintf(stderr, "zorva: the layout check needs the game server: %s\n", ownServer->failure.c_str());
            ownServer.reset();
            std::filesystem::remove_all(scratch, ec);
            return 1;
        }
        server = ownServer->url;
    }
    std::vector<PassRun> runs;
    for (const std::string& size : sizes) {
        for (const std::string& language : languages) {
            PassRun run{size, language, std::filesystem::path(scratch) / (size + "_" + language)};
            std::filesystem::create_directories(run.folder, ec);
            runs.push_back(std::move(run));
        }
    }
    const LayoutPassShare share = layoutPassShare(processorsAllowed(), options.renderThreads);
    const std::size_t atOnce = share.atOnce;
    const unsigned renderThreads = share.renderThreads;
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < runs.size() || running > 0) {
        if (next < runs.size() && running < atOnce) {
            if (spawnPass(options, self.string(), server, renderThreads, runs[next])) ++running;
            ++next;
            continue;
        }
        int raw = 0;
        const pid_t done = ::wait(&raw);
        if (done < 0) break;
        bool pass = false;
        for (PassRun& run : runs) {
            if (run.pid != done) continue;
            run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            pass = true;
        }
        if (pass) {
            --running;
        } else if (ownServer && done == ownServer->pid) {
            ownServer->pid = -1;  // the passes still running find no server
        }
    }
    bool failed = false;
    std::set<std::string> printed;
    for (const PassRun& run : runs) {
        for (const std::string& line : [&] {
                 std::vector<std::string> lines;
                 std::istringstream text(readText(run.folder / "out.txt"));
                 for (std::string line; std::getline(text, line);) lines.push_back(line);
                 return lines;
             }()) {
            if (line.rfind("LAYOUT ", 0) == 0 && printed.insert(line).second) std::printf("%s\n", line.c_str());
        }
        if (run.status != 0 && run.status != 1) {
            failed = true;
            std::string why = readText(run.folder / "err.txt");
            while (!why.empty() && why.back() == '\n') why.pop_back();
            if (const std::size_t last = why.rfind('\n'); last != std::string::npos) why = why.substr(last + 1);
            std::fprintf(stderr, "zorva: the layout check's pass at %s in %s failed (status %d)%s%s\n",
                         run.size.c_str(), run.language.c_str(), run.status, why.empty() ? "" : ": ", why.c_str());
        }
    }
    std::fflush(stdout);
    ownServer.reset();
    std::filesystem::remove_all(scratch, ec);
    return failed || !printed.empty() ? 1 : 0;
}

} // namespace shell
