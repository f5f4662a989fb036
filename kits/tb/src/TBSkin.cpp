/*
 * Reads skin files into a table of elements keyed by id and paints those elements through
 * g_renderer. Load clears the table, reads the base file and then an optional override into the
 * same table, so later definitions replace earlier ones. Lengths pass through the dimension
 * converter, whose scale must be set before elements are read. When painting, PaintSkin picks a
 * child element by state, PaintElement draws its colour and bitmap, and the overlays of the
 * element first asked for go on top. Elements point at bitmap fragments held by fragments_, so the
 * two are cleared together.
 */
#include "tb/TBSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "tb/TBCore.h"
#include "tb/TBFile.h"
#include "tb/TBImageLoader.h"
#include "tb/TBNode.h"
#include "tb/TBRenderer.h"

namespace tb {

// --- dimension converter ---------------------------------------------------------

void TBDimensionConverter::SetScale(int screen_width, int reference_width) {
    // A size that is zero or negative gives the neutral scale 1, which Clear uses as a reset. A
    // 960 pixel screen with a reference width of 480 gives 2.0.
    scale_ = (screen_width > 0 && reference_width > 0) ? static_cast<float>(screen_width) / reference_width : 1.0f;
}

namespace {
// Lengths from data files are limited so that rectangle sums cannot overflow.
constexpr double kMaxLength = 1e7;
// Rounds to the nearest pixel after limiting the value. NaN would pass through the clamp, so
// callers rule it out first.
int clamp_length(double v) { return static_cast<int>(std::lround(std::clamp(v, -kMaxLength, kMaxLength))); }
}  // namespace

int TBDimensionConverter::DpToPx(int dp) const { return clamp_length(static_cast<double>(dp) * scale_); }

// Reads a length with an optional unit: "px" is taken as it is, while "dp" or no unit is scaled.
// At scale 1.5, "12px" gives 12, and both "12dp" and "12" give 18. Text that is not wholly a
// number, such as "12 px" with its inner blank, gives def.
int TBDimensionConverter::GetPxFromString(const char* str, int def) const {
    if (!str) return def;
    while (*str == ' ' || *str == '\t') ++str;
    size_t len = std::strlen(str);
    while (len && (str[len - 1] == ' ' || str[len - 1] == '\t')) --len;
    bool px = false;
    // Requiring more than two characters leaves at least one for the number, so a bare "px" is not
    // cut down to nothing.
    if (len > 2 && std::strncmp(str + len - 2, "px", 2) == 0) { px = true; len -= 2; }
    else if (len > 2 && std::strncmp(str + len - 2, "dp", 2) == 0) len -= 2;
    bool is_float = false;
    if (!tb_is_number(str, len, &is_float)) return def;
    double v = std::strtod(std::string(str, len).c_str(), nullptr);
    // The limit is tested before scaling, so an absurd input falls back to def, while a legal one
    // that grows too large by scaling is clamped.
    if (!std::isfinite(v) || std::fabs(v) > kMaxLength) return def;
    return px ? clamp_length(v) : clamp_length(v * scale_);
}

// Plain numbers count as dp and are scaled; a string may carry its own unit. A null value or
// another type, such as an array, gives def.
int TBDimensionConverter::GetPxFromValue(const TBValue* value, int def) const {
    if (!value) return def;
    if (value->IsInt()) return DpToPx(value->GetInt());
    if (value->IsFloat()) {
        double v = static_cast<double>(value->GetFloat()) * scale_;
        return std::isfinite(v) ? clamp_length(v) : def;
    }
    if (value->IsString()) return GetPxFromString(value->GetString(), def);
    return def;
}

// --- elements ----------------------------------------------------------------------

int TBSkinElement::GetIntrinsicWidth() const {
    // A negative width means unset. The bitmap's own size is the fallback, and -1 tells the caller
    // that nothing is known.
    if (width >= 0) return width;
    return bitmap ? bitmap->Width() : -1;
}

int TBSkinElement::GetIntrinsicHeight() const {
    if (height >= 0) return height;
    return bitmap ? bitmap->Height() : -1;
}

// An explicit pref_width wins over everything else. With a 32 pixel bitmap, a cut of 8 and no set
// width, a stretch box prefers 16 while the other types prefer 32.
int TBSkinElement::GetPrefWidth() const {
    if (pref_width >= 0) return pref_width;
    int w = GetIntrinsicWidth();
    // A stretch box says nothing about its size beyond its cut corners.
    if (type == TYPE_STRETCH_BOX && width < 0) return bitmap ? cut * 2 : -1;
    return w;
}

int TBSkinElement::GetPrefHeight() const {
    if (pref_height >= 0) return pref_height;
    int h = GetIntrinsicHeight();
    if (type == TYPE_STRETCH_BOX && height < 0) return bitmap ? cut * 2 : -1;
    return h;
}

// True when a child or overlay names at least one of the given state bits. This tests for overlap
// and does not go through IsMatch, so a state of 0 gives false.
bool TBSkinElement::HasState(uint32_t state) const {
    for (const auto& s : children)
        if (s.state & state) return true;
    for (const auto& s : overlays)
        if (s.state & state) return true;
    return false;
}

// --- skin ----------------------------------------------------------------------------

TBSkin::TBSkin(int screen_width) : screen_width_(screen_width) {}
TBSkin::~TBSkin() = default;

void TBSkin::Clear() {
    // Elements go first because they hold plain pointers to fragments that the next line clears.
    elements_.clear();
    fragments_.Clear();
    converter_.SetScale(0, 0);
}

void TBSkin::UnloadBitmaps() { fragments_.OnContextLost(); }

bool TBSkin::Load(const char* skin_file, const char* override_skin_file) {
    Clear();
    error_.clear();
    if (!LoadInternal(skin_file)) return false;
    // The override is optional in effect too: if it cannot be read, Load still returns true, and
    // the reason stays in error_.
    if (override_skin_file && *override_skin_file) LoadInternal(override_skin_file);
    return true;
}

namespace {

// Turns words separated by blanks into state bits, so "focused, pressed" sets two. One trailing
// comma per word is dropped; a word that is not listed here adds nothing.
uint32_t parse_states(const char* text) {
    uint32_t s = SKIN_STATE_NONE;
    std::istringstream in(text ? text : "");
    std::string w;
    while (in >> w) {
        if (!w.empty() && w.back() == ',') w.pop_back();
        if (w == "disabled") s |= SKIN_STATE_DISABLED;
        else if (w == "focused") s |= SKIN_STATE_FOCUSED;
        else if (w == "pressed") s |= SKIN_STATE_PRESSED;
        else if (w == "selected") s |= SKIN_STATE_SELECTED;
        else if (w == "hovered") s |= SKIN_STATE_HOVERED;
    }
    return s;
}

void read_state_list(TBNode* list, std::vector<TBSkinElementState>& out) {
    if (!list) return;
    for (int i = 0; i < list->GetChildCount(); ++i) {
        TBNode* n = list->GetChild(i);
        if (std::strcmp(n->GetName(), "element") != 0) continue;
        TBSkinElementState st;
        st.element_id = TBID(n->GetValue().GetString());
        if (TBNode* s = n->GetNode("state")) {
            const TBValue& v = s->GetValue();
            if (v.IsArray()) {
                // The value parser can split a state text into an array, so the bits of its items
                // are combined.
                for (int k = 0; k < v.GetArrayLength(); ++k) st.state |= parse_states(v.GetArray()->GetValue(k)->GetString());
            } else {
                st.state = parse_states(v.GetString());
            }
        }
        out.push_back(st);
    }
}

}  // namespace

// Merges one file into the current table. A file without an "elements" node is valid and may just
// set defaults. Bitmap problems are noted in error_ but do not stop the load.
bool TBSkin::LoadInternal(const char* skin_file) {
    TBNode root;
    if (!skin_file || !root.ReadFile(skin_file)) {
        error_ = root.GetError().empty() ? std::string("cannot read skin") : root.GetError();
        return false;
    }
    // The scale comes before the spacing and the elements because both are converted while being
    // read; changing it later would not touch lengths already stored.
    if (TBNode* bw = root.GetNode("description>base-width")) converter_.SetScale(screen_width_, bw->GetValue().GetInt());
    if (TBNode* c = root.GetNode("defaults>text-color")) default_text_color_.SetFromString(c->GetValue().GetString());
    if (TBNode* o = root.GetNode("defaults>disabled>opacity")) disabled_opacity_ = std::clamp(o->GetValue().GetFloat(), 0.0f, 1.0f);
    if (TBNode* sp = root.GetNode("defaults>spacing")) default_spacing_ = converter_.GetPxFromValue(&sp->GetValue(), 0);
    TBNode* elements = root.GetNode("elements");
    if (!elements) return true;
    for (int i = 0; i < elements->GetChildCount(); ++i) {
        TBNode* n = elements->GetChild(i);
        auto e = std::make_unique<TBSkinElement>();
        e->name = n->GetName();
        e->id = TBID(n->GetName());
        if (TBNode* clone = n->GetNode("clone")) {
            // The source is looked up among the elements stored so far, so a clone must follow the
            // element it copies. As the new element is stored last, an override may clone the base
            // element of the same name.
            if (TBSkinElement* src = GetSkinElement(TBID(clone->GetValue().GetString()))) {
                *e = *src;
                // The copy brought the source's identity along, so name and id are set again;
                // otherwise the new element would be stored over its source.
                e->name = n->GetName();
                e->id = TBID(n->GetName());
            }
        }
        ReadElement(e.get(), n, skin_file);
        TBID id = e->id;
        // Replacing an entry frees the earlier element, so pointers obtained from GetSkinElement
        // must not be kept across a Load.
        elements_[id] = std::move(e);
    }
    return true;
}

// Applies the settings present in the node on top of what the element already holds. Missing
// settings leave the old value, which is how a clone keeps the values of its source.
void TBSkin::ReadElement(TBSkinElement* e, TBNode* n, const std::string& skin_file) {
    const TBDimensionConverter& dc = converter_;
    // The current value doubles as the default, so a length that cannot be read changes nothing.
    auto px = [&](const char* name, int& out) {
        if (TBNode* c = n->GetNode(name)) out = dc.GetPxFromValue(&c->GetValue(), out);
    };
    if (TBNode* b = n->GetNode("bitmap")) {
        std::string path;
        // The bitmap path is resolved against the skin file that names it. If that fails, the
        // error is recorded and the rest of the element is still read.
        if (tb_resolve_data_path(skin_file, b->GetValue().GetString(), path)) {
            e->bitmap_file = path;
            std::unique_ptr<TBImageLoader> img(TBImageLoader::CreateFromFile(path.c_str()));
            if (img && img->Data())
                e->bitmap = fragments_.CreateNewFragment(TBID(path.c_str()), img->Width(), img->Height(), img->Data());
            if (!e->bitmap) error_ = "cannot load skin bitmap " + path;
        } else {
            error_ = std::string("skin bitmap path leaves the data tree: ") + b->GetValue().GetString();
        }
    }
    if (TBNode* c = n->GetNode("cut")) e->cut = std::max(0, c->GetValue().GetInt());
    px("expand", e->expand);
    if (TBNode* p = n->GetNode("padding")) {
        const TBValue& v = p->GetValue();
        // One value sets the four sides, and two mean vertical then horizontal: "4 8" gives 4
        // above and below and 8 left and right. Four go clockwise from the top.
        int vals[4] = {0, 0, 0, 0};
        int count = v.IsArray() ? std::min(4, v.GetArrayLength()) : 1;
        for (int k = 0; k < count; ++k)
            vals[k] = dc.GetPxFromValue(v.IsArray() ? v.GetArray()->GetValue(k) : &v, 0);
        if (count == 1) e->padding_top = e->padding_right = e->padding_bottom = e->padding_left = vals[0];
        else if (count == 2 || count == 3) {
            e->padding_top = e->padding_bottom = vals[0];
            e->padding_left = e->padding_right = vals[1];
        } else {
            e->padding_top = vals[0];
            e->padding_right = vals[1];
            e->padding_bottom = vals[2];
            e->padding_left = vals[3];
        }
    }
    // The single-side settings are read after the combined one so that they win over it.
    px("padding-left", e->padding_left);
    px("padding-top", e->padding_top);
    px("padding-right", e->padding_right);
    px("padding-bottom", e->padding_bottom);
    px("min-width", e->min_width);
    px("min-height", e->min_height);
    px("max-width", e->max_width);
    px("max-height", e->max_height);
    px("pref-width", e->pref_width);
    px("pref-height", e->pref_height);
    px("width", e->width);
    px("height", e->height);
    if (TBNode* t = n->GetNode("type")) {
        std::string type = t->GetValue().GetString();
        if (type == "Image") e->type = TBSkinElement::TYPE_IMAGE;
        else if (type == "Stretch") e->type = TBSkinElement::TYPE_STRETCH_IMAGE;
        else if (type == "Tile") e->type = TBSkinElement::TYPE_TILE;
        else if (type == "Empty") e->type = TBSkinElement::TYPE_EMPTY;
        else e->type = TBSkinElement::TYPE_STRETCH_BOX;
    }
    if (TBNode* c = n->GetNode("text-color")) e->has_text_color = e->text_color.SetFromString(c->GetValue().GetString());
    if (TBNode* c = n->GetNode("background-color")) e->has_bg_color = e->bg_color.SetFromString(c->GetValue().GetString());
    if (TBNode* o = n->GetNode("opacity")) e->opacity = std::clamp(o->GetValue().GetFloat(), 0.0f, 1.0f);
    // A list given here replaces a cloned one instead of adding to it. Without the clear, the
    // source's entries would come first and take precedence in the state search.
    if (n->GetNode("children")) { e->children.clear(); read_state_list(n->GetNode("children"), e->children); }
    if (n->GetNode("overlays")) { e->overlays.clear(); read_state_list(n->GetNode("overlays"), e->overlays); }
}

TBSkinElement* TBSkin::GetSkinElement(const TBID& id) const {
    // An unset id finds nothing, and neither does an unknown one; callers must expect null.
    if (!id) return nullptr;
    auto it = elements_.find(id);
    return it == elements_.end() ? nullptr : it->second.get();
}

// Finds the element that a specific state puts in place of this one. Children with no state of
// their own are passed over, and so are those whose element does not exist. The first match in
// file order wins, otherwise the element itself is returned.
TBSkinElement* TBSkin::GetSkinElementStrongOverride(const TBID& id, uint32_t state) const {
    TBSkinElement* e = GetSkinElement(id);
    if (!e) return nullptr;
    for (const auto& c : e->children)
        if (c.state != SKIN_STATE_NONE && c.IsMatch(state))
            if (TBSkinElement* ce = GetSkinElement(c.element_id)) return ce;
    return e;
}

TBSkinElement* TBSkin::PaintSkin(const TBRect& dst, const TBID& id, uint32_t state, TBSkinPaintProps& props) {
    return PaintSkin(dst, GetSkinElement(id), state, props);
}

// Draws the first matching child in place of the element and returns the one used, so a caller can
// take further properties from it. Without a renderer, or past the nesting limit, it draws nothing
// and returns the element unchanged.
TBSkinElement* TBSkin::PaintSkin(const TBRect& dst, TBSkinElement* e, uint32_t state, TBSkinPaintProps& props) {
    if (!e || !g_renderer || paint_depth_ > 4) return e;
    ++paint_depth_;
    TBSkinElement* used = e;
    for (const auto& c : e->children)
        if (c.IsMatch(state))
            if (TBSkinElement* ce = GetSkinElement(c.element_id)) { used = ce; break; }
    PaintElement(dst, used);
    // Overlays come from the original element, not from the child that was drawn, so they apply
    // whichever child the state selects.
    PaintSkinOverlay(dst, e, state, props);
    --paint_depth_;
    return used;
}

// Unlike children, where the first match wins, matching overlays are painted one above the other
// in list order. They go straight to PaintElement, so an overlay's own children and overlays are
// not followed. The element must not be null.
void TBSkin::PaintSkinOverlay(const TBRect& dst, TBSkinElement* e, uint32_t state, TBSkinPaintProps& props) {
    (void)props;
    for (const auto& o : e->overlays)
        if (o.IsMatch(state))
            if (TBSkinElement* oe = GetSkinElement(o.element_id)) PaintElement(dst, oe);
}

void TBSkin::PaintElement(const TBRect& dst_in, TBSkinElement* e) {
    // An empty element draws nothing, not even a background colour it may have.
    if (e->type == TBSkinElement::TYPE_EMPTY) return;
    TBRect dst = dst_in.Expand(e->expand, e->expand);
    float old = g_renderer->GetOpacity();
    // Opacity multiplies with what the renderer already has: 0.5 inside 0.5 gives 0.25. The old
    // value is put back at the end so that later drawing is unaffected.
    if (e->opacity < 1.0f) g_renderer->SetOpacity(old * e->opacity);
    if (e->has_bg_color) g_renderer->DrawRectFill(dst, e->bg_color);
    if (e->bitmap) PaintElementBitmap(dst, e);
    if (e->opacity < 1.0f) g_renderer->SetOpacity(old);
}

void TBSkin::PaintElementBitmap(const TBRect& dst, TBSkinElement* e) {
    TBBitmapFragment* f = e->bitmap;
    int bw = f->Width(), bh = f->Height();
    switch (e->type) {
        case TBSkinElement::TYPE_IMAGE: {
            // Centres the bitmap at its own size. A 40 pixel bitmap in a 100 pixel box starts 30
            // in; in a smaller box the offset is negative and the bitmap overhangs on both sides.
            TBRect r((dst.w - bw) / 2 + dst.x, (dst.h - bh) / 2 + dst.y, bw, bh);
            g_renderer->DrawBitmap(r, TBRect(0, 0, bw, bh), f);
            break;
        }
        case TBSkinElement::TYPE_STRETCH_IMAGE:
            g_renderer->DrawBitmap(dst, TBRect(0, 0, bw, bh), f);
            break;
        case TBSkinElement::TYPE_TILE: {
            // Tiles are drawn whole, so the clip cuts those crossing the right and bottom edges.
            // With a width of 50 and tiles of 20, they start at 0, 20 and 40, and the last loses
            // 10 pixels. The old clip must be restored afterwards.
            TBRect old_clip = g_renderer->SetClipRect(dst, true);
            for (int y = dst.y; y < dst.y + dst.h; y += bh)
                for (int x = dst.x; x < dst.x + dst.w; x += bw) g_renderer->DrawBitmap(TBRect(x, y, bw, bh), TBRect(0, 0, bw, bh), f);
            g_renderer->SetClipRect(old_clip, false);
            break;
        }
        default: {
            // Nine-patch: corners keep their size, edges and centre stretch.
            int cut = std::min({e->cut, bw / 2, bh / 2});
            // The source cut is held to half the bitmap and the target cut to half the box, so
            // opposite corners shrink rather than overlap in a box too small for them.
            int dcut_x = std::min(cut, dst.w / 2), dcut_y = std::min(cut, dst.h / 2);
            if (cut <= 0) {
                g_renderer->DrawBitmap(dst, TBRect(0, 0, bw, bh), f);
                break;
            }
            // Four boundaries per axis enclose three strips. A 30 pixel bitmap with cut 10, drawn
            // 100 wide at 0, has source edges 0, 10, 20, 30 and target edges 0, 10, 90, 100, so
            // its middle 10 pixels stretch to 80.
            int sx[4] = {0, cut, bw - cut, bw};
            int sy[4] = {0, cut, bh - cut, bh};
            int dx[4] = {dst.x, dst.x + dcut_x, dst.x + dst.w - dcut_x, dst.x + dst.w};
            int dy[4] = {dst.y, dst.y + dcut_y, dst.y + dst.h - dcut_y, dst.y + dst.h};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    TBRect d(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]);
                    TBRect s(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
                    // A strip can have no size, for example the middle of a 20 pixel bitmap with
                    // cut 10, and is then skipped.
                    if (!d.IsEmpty() && !s.IsEmpty()) g_renderer->DrawBitmap(d, s, f);
                }
            break;
        }
    }
}

}  // namespace tb
