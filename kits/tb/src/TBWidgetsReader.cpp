/*
 * Builds widget trees from layout text. LoadFile and LoadData parse into a node tree and pass it
 * to LoadNodeTree, which calls CreateWidget for the top-level nodes; CreateWidget finds a factory
 * by node name, inflates the new widget, attaches it and recurses into the node's children. The
 * OnInflate methods of TBWidget and TBLayout turn property nodes into setter calls. Properties and
 * child widgets share one list of child nodes, and only a registered factory name makes a node a
 * widget.
 */
#include "tb/TBWidgetsReader.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "tb/TBButton.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBFile.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLanguage.h"
#include "tb/TBLayout.h"
#include "tb/TBNode.h"
#include "tb/TBProgressSpinner.h"
#include "tb/TBSkin.h"
#include "tb/TBSlider.h"
#include "tb/TBTabContainer.h"
#include "tb/TBTextField.h"
#include "tb/TBWidget.h"
#include "tb/TBWindow.h"

namespace tb {

namespace {

constexpr int kMaxWidgetDepth = 64;
constexpr const char* kTooDeep = "layout nested too deep; deeper widgets are not made";

const TBDimensionConverter* converter() { return g_tb_skin ? g_tb_skin->GetDimensionConverter() : nullptr; }

// Without a skin there is no shared converter: numbers are then taken as pixels, strings go
// through a default converter, and a null or other kind of value gives def.
int to_px(const TBValue* v, int def) {
    if (const TBDimensionConverter* dc = converter()) return dc->GetPxFromValue(v, def);
    if (!v) return def;
    if (v->IsInt() || v->IsFloat()) return v->GetInt();
    if (v->IsString()) {
        TBDimensionConverter unit;
        return unit.GetPxFromString(v->GetString(), def);
    }
    return def;
}

// Words add up, so "left right" sets both flags. Unknown words are skipped, and null text gives
// WIDGET_GRAVITY_NONE.
uint32_t parse_gravity(const char* text) {
    uint32_t g = WIDGET_GRAVITY_NONE;
    std::istringstream in(text ? text : "");
    std::string w;
    while (in >> w) {
        if (w == "left") g |= WIDGET_GRAVITY_LEFT;
        else if (w == "right") g |= WIDGET_GRAVITY_RIGHT;
        else if (w == "top") g |= WIDGET_GRAVITY_TOP;
        else if (w == "bottom") g |= WIDGET_GRAVITY_BOTTOM;
        else if (w == "all") g |= WIDGET_GRAVITY_ALL;
    }
    return g;
}

// Returns whether the node exists, not its value; out is left untouched when it doesn't. A string
// is true if it is exactly "true" or its GetInt is non-zero.
bool node_bool(TBNode* n, const char* name, bool& out) {
    TBNode* c = n->GetNode(name);
    if (!c) return false;
    const TBValue& v = c->GetValue();
    out = v.IsString() ? (std::strcmp(v.GetString(), "true") == 0 || v.GetInt() != 0) : v.GetInt() != 0;
    return true;
}

}  // namespace

std::string TBWidgetsReader::ResolveText(const char* text) {
    if (!text) return {};
    // A doubled @ escapes the lookup: "@@ok" gives the literal "@ok", while "@ok" looks up "ok",
    // or yields "ok" itself when there is no language table. A lone "@" stays as it is.
    if (text[0] == '@' && text[1] == '@') return text + 1;
    if (text[0] == '@' && text[1]) return g_tb_lng ? g_tb_lng->GetString(TBID(text + 1)) : std::string(text + 1);
    return text;
}

// The properties every widget reads from its layout node.
void TBWidget::OnInflate(const INFLATE_INFO& info) {
    TBNode* n = info.node;
    if (TBNode* id = n->GetNode("id")) SetID(TBID(id->GetValue().GetString()));
    if (TBNode* t = n->GetNode("text")) SetText(TBWidgetsReader::ResolveText(t->GetValue().GetString()).c_str());
    // Left uninitialised on purpose of the pattern below: b may be read only after node_bool has
    // returned true.
    bool b;
    if (node_bool(n, "is-focusable", b)) SetIsFocusable(b);
    if (node_bool(n, "click-by-key", b)) SetClickByKey(b);
    if (node_bool(n, "ignore-input", b)) SetIgnoreInput(b);
    if (node_bool(n, "dim-when-disabled", b)) SetDimWhenDisabled(b);
    if (TBNode* o = n->GetNode("opacity")) SetOpacity(o->GetValue().GetFloat());
    if (TBNode* s = n->GetNode("skin")) SetSkinBg(TBID(s->GetValue().GetString()));
    if (TBNode* g = n->GetNode("gravity")) SetGravity(parse_gravity(g->GetValue().GetString()));
    if (TBNode* a = n->GetNode("axis")) {
        const char* v = a->GetValue().GetString();
        SetAxis((std::strcmp(v, "y") == 0 || std::strcmp(v, "1") == 0) ? AXIS_Y : AXIS_X);
    }
    // An unknown word makes the widget visible rather than leaving its visibility alone.
    if (TBNode* v = n->GetNode("visibility")) {
        const char* s = v->GetValue().GetString();
        if (!std::strcmp(s, "invisible")) SetVisibility(WIDGET_VISIBILITY_INVISIBLE);
        else if (!std::strcmp(s, "gone")) SetVisibility(WIDGET_VISIBILITY_GONE);
        else SetVisibility(WIDGET_VISIBILITY_VISIBLE);
    }
    // States are only switched on here; leaving out a word does not clear a state the widget
    // already has.
    if (TBNode* st = n->GetNode("state")) {
        std::istringstream in(st->GetValue().GetString());
        std::string w;
        while (in >> w) {
            if (w == "disabled") SetState(WIDGET_STATE_DISABLED, true);
            else if (w == "selected") SetState(WIDGET_STATE_SELECTED, true);
        }
    }
    if (TBNode* v = n->GetNode("value")) SetValueDouble(v->GetValue().GetFloat());
    if (TBNode* d = n->GetNode("data")) data.Copy(d->GetValue());
    if (TBNode* r = n->GetNode("rect")) {
        const TBValue& v = r->GetValue();
        // A rect that is not an array of exactly four values is ignored as a whole, so the widget
        // keeps the one it had.
        if (v.IsArray() && v.GetArrayLength() == 4) {
            TBValueArray* a = v.GetArray();
            SetRect(TBRect(to_px(a->GetValue(0), 0), to_px(a->GetValue(1), 0), to_px(a->GetValue(2), 0), to_px(a->GetValue(3), 0)));
        }
    }
    if (TBNode* lp = n->GetNode("lp")) {
        // Starting from the present params lets an "lp" node change just the fields it names.
        LayoutParams p = GetLayoutParams() ? *GetLayoutParams() : LayoutParams();
        auto read = [&](const char* name, int& out) {
            if (TBNode* c = lp->GetNode(name)) out = to_px(&c->GetValue(), out);
        };
        // Width and height are applied through setters, so they are read into locals first, with
        // UNSPECIFIED marking "not given". The limits below are read straight into p, with their
        // current value as the default.
        int w = LayoutParams::UNSPECIFIED, h = LayoutParams::UNSPECIFIED;
        read("width", w);
        read("height", h);
        if (w != LayoutParams::UNSPECIFIED) p.SetWidth(w);
        if (h != LayoutParams::UNSPECIFIED) p.SetHeight(h);
        read("min-width", p.min_w);
        read("min-height", p.min_h);
        read("max-width", p.max_w);
        read("max-height", p.max_h);
        read("pref-width", p.pref_w);
        read("pref-height", p.pref_h);
        SetLayoutParams(p);
    }
    if (TBNode* f = n->GetNode("font")) {
        TBFontDescription fd = GetFontDescription();
        if (const char* name = f->GetValueString("name", nullptr)) fd.SetID(TBID(name));
        // The floor of 1 comes before the cast, since a negative size would turn into a huge
        // unsigned one: -3 becomes 1. A size that can't be converted falls back to 14.
        if (TBNode* size = f->GetNode("size")) fd.SetSize(static_cast<uint32_t>(std::max(1, to_px(&size->GetValue(), 14))));
        SetFontDescription(fd);
    }
}

void TBLayout::OnInflate(const INFLATE_INFO& info) {
    TBNode* n = info.node;
    if (TBNode* s = n->GetNode("spacing")) SetSpacing(to_px(&s->GetValue(), 0));
    // An absent property reads as an empty string, which matches no word below, so absent and
    // unknown values both leave the layout's setting unchanged.
    auto word = [&](const char* name) -> std::string {
        const char* v = n->GetValueString(name, nullptr);
        return v ? v : "";
    };
    std::string v = word("size");
    if (v == "preferred") SetLayoutSize(LAYOUT_SIZE_PREFERRED);
    else if (v == "available") SetLayoutSize(LAYOUT_SIZE_AVAILABLE);
    else if (v == "gravity") SetLayoutSize(LAYOUT_SIZE_GRAVITY);
    v = word("position");
    if (v == "center") SetLayoutPosition(LAYOUT_POSITION_CENTER);
    else if (v == "left" || v == "top" || v == "left top") SetLayoutPosition(LAYOUT_POSITION_LEFT_TOP);
    else if (v == "right" || v == "bottom" || v == "right bottom") SetLayoutPosition(LAYOUT_POSITION_RIGHT_BOTTOM);
    else if (v == "gravity") SetLayoutPosition(LAYOUT_POSITION_GRAVITY);
    v = word("distribution");
    if (v == "preferred") SetLayoutDistribution(LAYOUT_DISTRIBUTION_PREFERRED);
    else if (v == "available") SetLayoutDistribution(LAYOUT_DISTRIBUTION_AVAILABLE);
    else if (v == "gravity") SetLayoutDistribution(LAYOUT_DISTRIBUTION_GRAVITY);
    v = word("distribution-position");
    if (v == "center") SetLayoutDistributionPosition(LAYOUT_DISTRIBUTION_POSITION_CENTER);
    else if (v == "left" || v == "top" || v == "left top") SetLayoutDistributionPosition(LAYOUT_DISTRIBUTION_POSITION_LEFT_TOP);
    else if (v == "right" || v == "bottom" || v == "right bottom")
        SetLayoutDistributionPosition(LAYOUT_DISTRIBUTION_POSITION_RIGHT_BOTTOM);
    v = word("overflow");
    if (v == "scroll") SetLayoutOverflow(LAYOUT_OVERFLOW_SCROLL);
    else if (v == "clip") SetLayoutOverflow(LAYOUT_OVERFLOW_CLIP);
    // The common properties, such as id, rect and lp, are read only by this base call; an override
    // that omits it loses them.
    TBWidget::OnInflate(info);
}

TBWidgetsReader::TBWidgetsReader() {
    AddFactory("TBWidget", [](INFLATE_INFO*) { return new TBWidget(); });
    AddFactory("TBWindow", [](INFLATE_INFO*) { return new TBWindow(); });
    AddFactory("TBDimmer", [](INFLATE_INFO*) { return new TBDimmer(); });
    AddFactory("TBLayout", [](INFLATE_INFO*) { return new TBLayout(); });
    AddFactory("TBButton", [](INFLATE_INFO*) { return new TBButton(); });
    AddFactory("TBCheckBox", [](INFLATE_INFO*) { return new TBCheckBox(); });
    AddFactory("TBTextField", [](INFLATE_INFO*) { return new TBTextField(); });
    AddFactory("TBEditField", [](INFLATE_INFO*) { return new TBEditField(); });
    AddFactory("TBImageWidget", [](INFLATE_INFO*) { return new TBImageWidget(); });
    AddFactory("TBSkinImage", [](INFLATE_INFO*) { return new TBSkinImage(); });
    AddFactory("TBProgressSpinner", [](INFLATE_INFO*) { return new TBProgressSpinner(); });
    AddFactory("TBSlider", [](INFLATE_INFO*) { return new TBSlider(); });
    AddFactory("TBTabContainer", [](INFLATE_INFO*) { return new TBTabContainer(); });
    AddFactory("TBTabLayout", [](INFLATE_INFO*) { return new TBTabLayout(); });
    // Containers that other layouts name; here they group and skin children.
    AddFactory("TBContainer", [](INFLATE_INFO*) {
        auto* w = new TBWidget();
        w->SetSkinBg(TBID("TBContainer"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
        return w;
    });
    AddFactory("TBScrollContainer", [](INFLATE_INFO*) { return new TBWidget(); });
    AddFactory("TBSeparator", [](INFLATE_INFO*) {
        auto* w = new TBWidget();
        w->SetSkinBg(TBID("TBSeparator"), WIDGET_INVOKE_INFO_NO_CALLBACKS);
        return w;
    });
}

TBWidgetsReader::~TBWidgetsReader() = default;

void TBWidgetsReader::AddFactory(const char* name, CreateFunction create) {
    // A later registration under the same name replaces the earlier one, so a built-in type can be
    // overridden. A null name or an empty function is ignored.
    if (name && create) factories_[name] = std::move(create);
}

bool TBWidgetsReader::HasFactory(const char* name) const { return name && factories_.count(name) != 0; }

bool TBWidgetsReader::LoadFile(TBWidget* target, const char* filename) {
    TBNode node;
    bool read = node.ReadFile(filename);
    // The parser's error is stored before the tree is built, because CreateWidget may append to
    // it. A load can therefore return true and still leave an error text.
    error_ = node.GetError();
    if (read) LoadNodeTree(target, &node);
    return read;
}

bool TBWidgetsReader::LoadData(TBWidget* target, const char* data, size_t length) {
    if (!data) return false;
    // A length of -1 means the data ends at its null terminator.
    if (length == static_cast<size_t>(-1)) length = std::strlen(data);
    TBNode node;
    bool read = node.ReadData(data, length);
    error_ = node.GetError();
    if (read) LoadNodeTree(target, &node);
    return read;
}

void TBWidgetsReader::LoadNodeTree(TBWidget* target, TBNode* node) {
    if (!target || !node) return;
    // The result is ignored: a node without a factory is skipped along with its children.
    for (int i = 0; i < node->GetChildCount(); ++i) CreateWidget(target, node->GetChild(i));
}

bool TBWidgetsReader::CreateWidget(TBWidget* target, TBNode* node) {
    auto it = factories_.find(node->GetName());
    // Property nodes such as "id" end up here too when the parent's children are walked, so a miss
    // is normal and sets no error.
    if (it == factories_.end()) return false;
    // Bounds the recursion, and with it the stack. Counting from zero, 64 nested widgets are made
    // and the 65th is refused; its siblings higher up still load. The message is added once per
    // load, on its own line after any parser error.
    if (depth_ >= kMaxWidgetDepth) {
        if (error_.find(kTooDeep) == std::string::npos) error_ += (error_.empty() ? "" : "\n") + std::string(kTooDeep);
        return false;
    }
    INFLATE_INFO info;
    info.reader = this;
    // Children go into the target's content root, which may be a different widget from the target
    // itself.
    info.target = target->GetContentRoot();
    info.node = node;
    // The reader's depth and the widget not yet in the tree are given back
    // however the inflation ends: one cut short (out of memory) leaves no
    // widget behind and the next layout as deep as it may be.
    std::unique_ptr<TBWidget> widget(it->second(&info));
    if (!widget) return false;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{++depth_};
    // Properties are set before the widget joins the tree, so its parent receives it already
    // configured.
    widget->OnInflate(info);
    // Ownership passes to the tree here; if the unique_ptr kept it, the widget would be deleted on
    // return while its parent still held it.
    TBWidget* added = widget.release();
    info.target->AddChild(added);
    // Callbacks run while children are added can delete this widget. The safe pointer then reads
    // null, and it is checked again after OnInflateChild for the same reason.
    TBWidgetSafePointer safe(added);
    for (int i = 0; i < node->GetChildCount(); ++i) CreateWidget(added, node->GetChild(i));
    if (safe.Get()) info.target->OnInflateChild(added);
    bool autofocus = false;
    // Focus is requested last, once the widget is attached and its children exist. Children are
    // finished first, so an outer autofocus asks after an inner one.
    if (safe.Get() && node_bool(node, "autofocus", autofocus) && autofocus) added->SetFocus(WIDGET_FOCUS_REASON_UNKNOWN);
    return true;
}

}  // namespace tb
