#include "tb/TBEditField.h"

#include <cstring>

#include "tb/TBNode.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBEditField::TBEditField() { SetSkinBg(TBID("TBEditField"), WIDGET_INVOKE_INFO_NO_CALLBACKS); }

bool TBEditField::SetText(const char* text) {
    std::string t = text ? text : "";
    if (t == text_) return true;
    text_ = std::move(t);
    InvalidateLayout();
    return true;
}

namespace {

struct Piece {
    std::string text;
    bool has_color;
    TBColor color;
    bool newline;
};

// Splits the text into coloured words and line breaks. Unknown or broken
// tags are shown as text.
std::vector<Piece> tokenize(const std::string& text, bool styling, bool multiline) {
    std::vector<Piece> out;
    std::vector<TBColor> colors;
    std::string word;
    auto flush = [&]() {
        if (word.empty()) return;
        out.push_back({word, !colors.empty(), colors.empty() ? TBColor() : colors.back(), false});
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (styling && c == '<') {
            if (text.compare(i, 7, "<color ") == 0) {
                size_t end = text.find('>', i);
                TBColor col;
                if (end != std::string::npos && col.SetFromString(text.c_str() + i + 7, static_cast<int>(end - i - 7))) {
                    flush();
                    colors.push_back(col);
                    i = end + 1;
                    continue;
                }
            } else if (text.compare(i, 8, "</color>") == 0) {
                flush();
                if (!colors.empty()) colors.pop_back();
                i += 8;
                continue;
            }
        }
        if (c == '\n') {
            flush();
            if (multiline) out.push_back({"", false, TBColor(), true});
            else word += ' ', flush();
            ++i;
            continue;
        }
        if (c == ' ') {
            word += c;
            flush();
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0xE0) {
            // Chinese, Japanese and Korean text has no spaces: every
            // character may start a new line.
            int pos = static_cast<int>(i);
            uint32_t cp = tb_utf8_decode(text.c_str(), static_cast<int>(text.size()), pos);
            bool cjk = (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                       (cp >= 0xFF00 && cp <= 0xFFEF);
            if (cjk) {
                flush();
                word.assign(text, i, static_cast<size_t>(pos) - i);
                flush();
                i = static_cast<size_t>(pos);
                continue;
            }
        }
        word += c;
        ++i;
    }
    flush();
    return out;
}

}  // namespace

std::vector<TBEditField::Line> TBEditField::LayoutText(int width) const {
    std::vector<Line> lines(1);
    TBFontFace* font = GetFont();
    if (!font) return lines;
    bool wrap = multiline_ && wrapping_ && width > 0;
    for (const Piece& p : tokenize(text_, styling_, multiline_)) {
        if (p.newline) {
            lines.emplace_back();
            continue;
        }
        int w = font->GetStringWidth(p.text.c_str(), static_cast<int>(p.text.size()));
        Line* line = &lines.back();
        // A word that does not fit starts a new line; trailing spaces may hang.
        std::string trimmed = p.text;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        int tw = font->GetStringWidth(trimmed.c_str(), static_cast<int>(trimmed.size()));
        if (wrap && line->width > 0 && line->width + tw > width) {
            lines.emplace_back();
            line = &lines.back();
        }
        Fragment f;
        f.text = p.text;
        f.has_color = p.has_color;
        f.color = p.color;
        f.x = line->width;
        f.width = w;
        line->width += w;
        line->fragments.push_back(std::move(f));
    }
    for (Line& l : lines) {
        // Trailing spaces do not count for alignment.
        if (l.fragments.empty()) continue;
        const std::string& last = l.fragments.back().text;
        size_t spaces = 0;
        while (spaces < last.size() && last[last.size() - 1 - spaces] == ' ') ++spaces;
        l.width -= font->GetStringWidth(" ", 1) * static_cast<int>(spaces);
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
    std::vector<Line> lines = LayoutText(wrap_w);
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
    std::vector<Line> lines = LayoutText(r.w);
    int line_h = font->GetHeight();
    int y = r.y;
    if (!multiline_) y = r.y + (r.h - line_h) / 2;
    for (const Line& l : lines) {
        int x = r.x;
        if (align_ == TB_TEXT_ALIGN_CENTER) x = r.x + (r.w - l.width) / 2;
        else if (align_ == TB_TEXT_ALIGN_RIGHT) x = r.x + r.w - l.width;
        for (const Fragment& f : l.fragments)
            font->DrawString(x + f.x, y, f.has_color ? f.color : props.text_color, f.text.c_str(), static_cast<int>(f.text.size()));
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
