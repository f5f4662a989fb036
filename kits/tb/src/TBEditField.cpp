#include "tb/TBEditField.h"

#include <algorithm>
#include <cstring>

#include "tb/TBLineBreak.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBEditField::TBEditField() { SetSkinBg(TBID("TBEditField"), WIDGET_INVOKE_INFO_NO_CALLBACKS); }

TBEditField::~TBEditField() = default;

void TBEditField::ForgetLayouts() {
    laid_[0].font = laid_[1].font = nullptr;
    measured_.reset();
}

bool TBEditField::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == text_) return true;
    text_ = std::move(t);
    ForgetLayouts();
    InvalidateLayout();
    return true;
}

namespace {

// The language whose rules lines break by: the one the language table's
// texts are in.
const char* text_locale() { return g_tb_lng ? g_tb_lng->GetLocale() : nullptr; }

}  // namespace

const std::vector<TBEditField::Line>& TBEditField::LaidOut(TBFontFace* font, int width) {
    const char* locale = text_locale();
    const std::string rules = locale ? locale : "";
    for (int i = 0; i < 2; ++i) {
        if (laid_[i].font != nullptr && laid_[i].font == font && laid_[i].width == width && laid_[i].locale == rules) {
            laid_last_ = i;
            return laid_[i].lines;
        }
    }
    // The entry not used last makes room.
    Laid& laid = laid_[1 - laid_last_];
    laid.lines = LayoutText(width);
    laid.font = font;
    laid.width = width;
    laid.locale = rules;
    laid_last_ = 1 - laid_last_;
    return laid.lines;
}

namespace {

struct Piece {
    std::string text;
    bool has_color;
    TBColor color;
    bool newline;
    // What a line may do just before this piece. The pieces of a word in
    // several colours have no break between them.
    TB_LINE_BREAK before;
};

// Splits the text into runs of one colour that a line may break before,
// and line breaks. Unknown or broken tags are shown as text. Where lines
// break is found on the text as drawn, without its mark-up, so that a word
// in two colours is still one word.
std::vector<Piece> tokenize(const std::string& text, bool styling, bool multiline, const char* locale) {
    // The text as drawn (a single line shows a line break as a space) and
    // the colour from each place in it on.
    std::string plain;
    struct Run {
        size_t from;
        bool has_color;
        TBColor color;
    };
    std::vector<Run> runs{{0, false, TBColor()}};
    std::vector<TBColor> colors;
    for (size_t i = 0; i < text.size();) {
        if (styling && text[i] == '<') {
            bool tag = false;
            if (text.compare(i, 7, "<color ") == 0) {
                size_t end = text.find('>', i);
                TBColor col;
                if (end != std::string::npos && col.SetFromString(text.c_str() + i + 7, static_cast<int>(end - i - 7))) {
                    colors.push_back(col);
                    i = end + 1;
                    tag = true;
                }
            } else if (text.compare(i, 8, "</color>") == 0) {
                if (!colors.empty()) colors.pop_back();
                i += 8;
                tag = true;
            }
            if (tag) {
                runs.push_back({plain.size(), !colors.empty(), colors.empty() ? TBColor() : colors.back()});
                continue;
            }
        }
        plain += text[i] == '\n' && !multiline ? ' ' : text[i];
        ++i;
    }
    const std::vector<TB_LINE_BREAK> breaks = tb_line_breaks(plain.data(), static_cast<int>(plain.size()), locale);
    std::vector<Piece> out;
    size_t run = 0;
    size_t from = 0;
    TB_LINE_BREAK before = TB_LINE_BREAK_NONE;
    auto flush = [&](size_t to) {
        if (to > from) {
            // The last colour set at or before the piece's start.
            while (run + 1 < runs.size() && runs[run + 1].from <= from) ++run;
            out.push_back({plain.substr(from, to - from), runs[run].has_color, runs[run].color, false, before});
        }
        from = to;
    };
    size_t next_run = 1;  // the first colour set after the place looked at
    for (size_t i = 0; i < plain.size(); ++i) {
        while (next_run < runs.size() && runs[next_run].from < i) ++next_run;
        const bool recoloured = next_run < runs.size() && runs[next_run].from == i;
        if (plain[i] == '\n') {
            flush(i);
            out.push_back({"", false, TBColor(), true, TB_LINE_BREAK_BETWEEN_WORDS});
            from = i + 1;
            before = TB_LINE_BREAK_BETWEEN_WORDS;
            continue;
        }
        if (i > from && (breaks[i] != TB_LINE_BREAK_NONE || recoloured)) {
            flush(i);
            before = breaks[i];
        }
    }
    flush(plain.size());
    return out;
}

int trailing_spaces(const std::string& text) {
    int n = 0;
    while (n < static_cast<int>(text.size()) && text[text.size() - 1 - n] == ' ') ++n;
    return n;
}

}  // namespace

struct TBEditField::Measured {
    TBFontFace* font = nullptr;
    std::string locale;
    std::vector<Piece> pieces;
    std::vector<int> widths;
    // Pen positions along the pieces long enough to want them (see
    // Fragment::index).
    std::vector<TBStringIndex> indexes;
};

const TBEditField::Measured& TBEditField::MeasuredText(TBFontFace* font) const {
    const char* locale = text_locale();
    const std::string rules = locale ? locale : "";
    if (measured_ && measured_->font == font && measured_->locale == rules) return *measured_;
    auto m = std::make_unique<Measured>();
    m->font = font;
    m->locale = rules;
    m->pieces = tokenize(text_, styling_, multiline_, locale);
    m->widths.assign(m->pieces.size(), 0);
    m->indexes.resize(m->pieces.size());
    for (size_t k = 0; k < m->pieces.size(); ++k) {
        // A run longer than an index's stride is indexed as it is measured;
        // a shorter one is drawn whole at no cost.
        const std::string& text = m->pieces[k].text;
        const int length = static_cast<int>(text.size());
        m->widths[k] = font->GetStringWidth(text.c_str(), length, length > TBStringIndex::kStride ? &m->indexes[k] : nullptr);
    }
    measured_ = std::move(m);
    return *measured_;
}

std::vector<TBEditField::Line> TBEditField::LayoutText(int width) const {
    std::vector<Line> lines(1);
    TBFontFace* font = GetFont();
    if (!font) return lines;
    bool wrap = multiline_ && wrapping_ && width > 0;
    const Measured& measured = MeasuredText(font);
    const std::vector<Piece>& pieces = measured.pieces;
    const std::vector<int>& widths = measured.widths;
    // The width of pieces [from, to) as far as their ink goes: the spaces
    // that end them may hang past the line's end.
    auto inked = [&](size_t from, size_t to) {
        int w = 0;
        for (size_t k = from; k < to; ++k) w += widths[k];
        const std::string& last = pieces[to - 1].text;
        const int spaces = trailing_spaces(last);
        if (spaces == 0) return w;
        return w - widths[to - 1] + font->GetStringWidth(last.c_str(), static_cast<int>(last.size()) - spaces);
    };
    // Puts pieces [from, to) on the line, or on a new one when they do not
    // fit beside what it holds.
    auto place = [&](size_t from, size_t to) {
        Line* line = &lines.back();
        if (wrap && line->width > 0 && line->width + inked(from, to) > width) {
            lines.emplace_back();
            line = &lines.back();
            line->wrapped = true;
        }
        for (size_t k = from; k < to; ++k) {
            Fragment f;
            f.text = pieces[k].text;
            f.has_color = pieces[k].has_color;
            f.color = pieces[k].color;
            f.x = line->width;
            f.width = widths[k];
            f.index = measured.indexes[k];
            line->width += f.width;
            line->fragments.push_back(std::move(f));
        }
    };
    // Puts pieces [from, to) on the lines in runs that end at a break of
    // LEVEL or a stronger one: each run whole, on a new line when it does not
    // fit beside what the line holds. A run wider than a line by itself
    // starts a line of its own and breaks at the next weaker breaks inside
    // it: a Japanese phrase first between its words, then a word where the
    // rules between characters allow, as often as it must; what it cannot
    // break at runs past the line's end.
    auto put = [&](auto& self, size_t from, size_t to, TB_LINE_BREAK level) -> void {
        for (size_t i = from; i < to;) {
            size_t end = i + 1;
            while (end < to && pieces[end].before < level) ++end;
            if (!wrap || level == TB_LINE_BREAK_INSIDE_WORD || inked(i, end) <= width) {
                place(i, end);
            } else {
                if (lines.back().width > 0) {
                    lines.emplace_back();
                    lines.back().wrapped = true;
                }
                self(self, i, end, static_cast<TB_LINE_BREAK>(level - 1));
            }
            i = end;
        }
    };
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i].newline) {
            lines.emplace_back();
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < pieces.size() && !pieces[end].newline) ++end;
        put(put, i, end, TB_LINE_BREAK_BETWEEN_WORDS);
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
