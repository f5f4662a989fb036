#include "tb/TBEditField.h"

#include <algorithm>
#include <cstring>

#include "tb/TBLineBreak.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBEditField::TBEditField() { SetSkinBg(TBID("TBEditField"), WIDGET_INVOKE_INFO_NO_CALLBACKS); }

bool TBEditField::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == text_) return true;
    text_ = std::move(t);
    ForgetLayouts();
    InvalidateLayout();
    return true;
}

const std::vector<TBEditField::Line>& TBEditField::LaidOut(TBFontFace* font, int width) {
    for (int i = 0; i < 2; ++i) {
        if (laid_[i].font != nullptr && laid_[i].font == font && laid_[i].width == width) {
            laid_last_ = i;
            return laid_[i].lines;
        }
    }
    // The entry not used last makes room.
    Laid& laid = laid_[1 - laid_last_];
    laid.lines = LayoutText(width);
    laid.font = font;
    laid.width = width;
    laid_last_ = 1 - laid_last_;
    return laid.lines;
}

namespace {

struct Piece {
    std::string text;
    bool has_color;
    TBColor color;
    bool newline;
    // No line may break before this piece: it goes with the one before
    // (the same word in another colour).
    bool joined;
};

// Splits the text into runs of one colour that a line may break before,
// and line breaks. Unknown or broken tags are shown as text.
std::vector<Piece> tokenize(const std::string& text, bool styling, bool multiline) {
    std::vector<Piece> out;
    std::vector<TBColor> colors;
    std::string word;
    bool joined = false;
    // What the break rules look back at: the last character that was not a
    // space or a mark, and whether spaces followed it.
    uint32_t before = 0;
    bool spaces = false;
    auto flush = [&]() {
        if (word.empty()) return;
        out.push_back({word, !colors.empty(), colors.empty() ? TBColor() : colors.back(), false, joined});
        word.clear();
        joined = true;
    };
    const int len = static_cast<int>(text.size());
    for (int i = 0; i < len;) {
        char c = text[i];
        if (styling && c == '<') {
            if (text.compare(i, 7, "<color ") == 0) {
                size_t end = text.find('>', i);
                TBColor col;
                if (end != std::string::npos && col.SetFromString(text.c_str() + i + 7, static_cast<int>(end - i - 7))) {
                    flush();
                    colors.push_back(col);
                    i = static_cast<int>(end) + 1;
                    continue;
                }
            } else if (text.compare(i, 8, "</color>") == 0) {
                flush();
                if (!colors.empty()) colors.pop_back();
                i += 8;
                continue;
            }
        }
        if (c == '\n' && multiline) {
            flush();
            out.push_back({"", false, TBColor(), true, false});
            joined = false;
            before = 0;
            spaces = false;
            ++i;
            continue;
        }
        const int at = i;
        uint32_t cp = tb_utf8_decode(text.c_str(), len, i);
        // A single line shows a line break as a space.
        if (cp == '\n') cp = ' ';
        if (tb_line_break_allowed(before, spaces, cp)) {
            flush();
            joined = false;
        }
        if (c == '\n') word += ' ';
        else word.append(text, static_cast<size_t>(at), static_cast<size_t>(i - at));
        switch (tb_line_break_class(cp)) {
            case TB_LINE_BREAK_SPACE: spaces = true; break;
            case TB_LINE_BREAK_COMBINING: break;
            default: before = cp; spaces = false; break;
        }
    }
    flush();
    return out;
}

int trailing_spaces(const std::string& text) {
    int n = 0;
    while (n < static_cast<int>(text.size()) && text[text.size() - 1 - n] == ' ') ++n;
    return n;
}

}  // namespace

std::vector<TBEditField::Line> TBEditField::LayoutText(int width) const {
    std::vector<Line> lines(1);
    TBFontFace* font = GetFont();
    if (!font) return lines;
    bool wrap = multiline_ && wrapping_ && width > 0;
    const std::vector<Piece> pieces = tokenize(text_, styling_, multiline_);
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i].newline) {
            lines.emplace_back();
            ++i;
            continue;
        }
        // A unit is the pieces no line may break between: it moves to a new
        // line whole when it does not fit; its trailing spaces may hang.
        size_t end = i + 1;
        while (end < pieces.size() && pieces[end].joined) ++end;
        std::vector<int> widths;
        std::vector<TBStringIndex> indexes(end - i);
        int unit_w = 0;
        for (size_t k = i; k < end; ++k) {
            // A run longer than an index's stride is indexed as it is
            // measured; a shorter one is drawn whole at no cost.
            const int length = static_cast<int>(pieces[k].text.size());
            TBStringIndex* index = length > TBStringIndex::kStride ? &indexes[k - i] : nullptr;
            widths.push_back(font->GetStringWidth(pieces[k].text.c_str(), length, index));
            unit_w += widths.back();
        }
        const std::string& last = pieces[end - 1].text;
        const int inked_w = unit_w - widths.back() +
                            font->GetStringWidth(last.c_str(), static_cast<int>(last.size()) - trailing_spaces(last));
        Line* line = &lines.back();
        if (wrap && line->width > 0 && line->width + inked_w > width) {
            lines.emplace_back();
            line = &lines.back();
            line->wrapped = true;
        }
        for (size_t k = i; k < end; ++k) {
            Fragment f;
            f.text = pieces[k].text;
            f.has_color = pieces[k].has_color;
            f.color = pieces[k].color;
            f.x = line->width;
            f.width = widths[k - i];
            f.index = std::move(indexes[k - i]);
            line->width += f.width;
            line->fragments.push_back(std::move(f));
        }
        i = end;
    }
    for (Line& l : lines) {
        // Trailing spaces do not count for alignment.
        if (l.fragments.empty()) continue;
        l.width -= font->GetStringWidth(" ", 1) * trailing_spaces(l.fragments.back().text);
    }
    return lines;
}

PreferredSize TBEditField::OnCalculatePreferredSize(const SizeConstraints& sc) {
    TBSkinElement* e = GetSkinBgElement();
    int pad_w = e ? e->GetPaddingH() : 0, pad_h = e ? e->GetPaddingV() : 0;
    TBFontFace* font = GetFont();
    int line_h = font ? font->GetHeight() : 0;
    if (!adapt_) {
        PreferredSize ps(0, line_h + pad_h);
        ps.pref_w = 100 + pad_w;
        ps.max_w = 10000;
        if (multiline_) {
            ps.pref_h = line_h * 4 + pad_h;
            ps.max_h = 10000;
        }
        return ps;
    }
    int wrap_w = sc.available_w == SizeConstraints::NO_RESTRICTION ? 0 : std::max(1, sc.available_w - pad_w);
    const std::vector<Line>& lines = LaidOut(GetFont(), wrap_w);
    int w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    PreferredSize ps(w + pad_w, static_cast<int>(lines.size()) * line_h + pad_h);
    ps.min_w = pad_w;
    ps.max_w = 10000;
    return ps;
}

void TBEditField::OnPaint(TBSkinPaintProps& props) {
    TBFontFace* font = GetFont();
    if (!font || text_.empty()) return;
    TBRect r = GetPaddingRect();
    const std::vector<Line>& lines = LaidOut(font, r.w);
    int line_h = font->GetHeight();
    int y = r.y;
    if (!multiline_) y = r.y + (r.h - line_h) / 2;
    const TBRect clip = g_renderer ? g_renderer->GetClipRect() : TBRect();
    // Lines wholly above or below the clip rectangle cannot show: the first
    // that may is found from the line height rather than by walking every
    // line above it.
    size_t first = 0;
    if (line_h > 0 && y + 2 * line_h < clip.y) {
        first = std::min(lines.size(), static_cast<size_t>((clip.y - y - 2 * line_h) / line_h));
        y += static_cast<int>(first) * line_h;
    }
    for (size_t n = first; n < lines.size(); ++n) {
        const Line& l = lines[n];
        if (y - line_h > clip.y + clip.h) break;
        if (y + 2 * line_h < clip.y) {
            y += line_h;
            continue;
        }
        int x = r.x;
        if (align_ == TB_TEXT_ALIGN_CENTER) x = r.x + (r.w - l.width) / 2;
        else if (align_ == TB_TEXT_ALIGN_RIGHT) x = r.x + r.w - l.width;
        for (const Fragment& f : l.fragments) {
            // A run wholly left or right of the clip rectangle cannot show;
            // one that reaches into it is drawn from near the clip's left
            // edge, by its index, and up to its right edge.
            if (x + f.x + f.width + line_h < clip.x || x + f.x - line_h > clip.x + clip.w) continue;
            font->DrawString(x + f.x, y, f.has_color ? f.color : props.text_color, f.text.c_str(),
                             static_cast<int>(f.text.size()), f.index.marks.empty() ? nullptr : &f.index);
        }
        y += line_h;
    }
}

void TBEditField::OnInflate(const INFLATE_INFO& info) {
    TBNode* n = info.node;
    if (TBNode* v = n->GetNode("multiline")) SetMultiline(v->GetValue().GetInt() != 0);
    if (TBNode* v = n->GetNode("styling")) SetStyling(v->GetValue().GetInt() != 0);
    if (TBNode* v = n->GetNode("readonly")) SetReadOnly(v->GetValue().GetInt() != 0);
    if (TBNode* v = n->GetNode("wrap")) SetWrapping(v->GetValue().GetInt() != 0);
    if (TBNode* v = n->GetNode("adapt-to-content")) SetAdaptToContentSize(v->GetValue().GetInt() != 0);
    if (const char* a = n->GetValueString("text-align", nullptr)) {
        if (!std::strcmp(a, "center")) SetTextAlign(TB_TEXT_ALIGN_CENTER);
        else if (!std::strcmp(a, "right")) SetTextAlign(TB_TEXT_ALIGN_RIGHT);
        else SetTextAlign(TB_TEXT_ALIGN_LEFT);
    }
    TBWidget::OnInflate(info);
}

}  // namespace tb
