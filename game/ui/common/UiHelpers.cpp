/*
 * Gives the game's screens shared operations on toolkit widgets: fades, badges, column alignment,
 * text fitting, popups and searches of the widget tree. The functions keep no state between calls;
 * what they change lives in the widgets they are given. Searches for what is on top walk the
 * root's children from last to first, since later siblings are drawn above earlier ones.
 * shownTexts and coveredArea work as a pair, the first collecting rectangles and the second
 * measuring how much of them a given area would hide. A lesson is known by a mark in its widget's
 * data slot, so that slot must not be reused on such a widget.
 */
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/WindowsStack.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/database/LanguageText.h"

#include "game/gameplay/LoaderReports.h"
#include "game/online/PlatformServices.h"
#include "game/state/Transaction.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBButton.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBEditField.h"
#include "tb/TBProgressSpinner.h"
#include "tb/TBSkin.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWindow.h"

namespace zorva::utils {

namespace {

// Callers pass the curve as a plain int; a number outside the enum's range falls back to the
// linear curve.
tb::ANIMATION_CURVE curveOf(int curve) {
    return curve >= tb::ANIMATION_CURVE_LINEAR && curve <= tb::ANIMATION_CURVE_SMOOTH
               ? static_cast<tb::ANIMATION_CURVE>(curve)
               : tb::ANIMATION_CURVE_LINEAR;
}

const tb::TBID kKeepClearId("hint_keep_clear");

// An empty text counts as blank as well, so such a field adds no rectangle in collectTexts.
bool isBlank(const tb::TBStr& text) {
    for (const char* c = text.CStr(); *c != 0; ++c) {
        if (*c != ' ' && *c != '\n' && *c != '\t') return false;
    }
    return true;
}

// Where a widget comes to rest: a panel still sliding in (an objective
// shown a moment ago) is where its slide ends, not where it passes now.
tb::TBRect restingRect(const tb::TBWidget* widget) {
    tb::TBRect rest = widget->GetRect();
    for (tb::TBAnimationObject* animation : tb::TBAnimationManager::GetAnimations()) {
        auto* slide = tb::TBSafeCast<tb::TBWidgetAnimationRect>(animation);
        // A slide by a delta knows its end only once it has started.
        if (slide != nullptr && slide->m_widget == widget && !slide->GetDstRect().IsEmpty()) {
            rest = slide->GetDstRect();
        }
    }
    return rest;
}

// Adds the text rectangles of a subtree to out. ox and oy are the parent's position in the
// coordinates of the root being searched: a child at (5, 5) in a parent at (100, 40) stands at
// (105, 45). A widget that is skipped, not visible or dying cuts off its whole subtree.
void collectTexts(tb::TBWidget* widget, int ox, int oy, const tb::TBWidget* skip, bool withKeepClear,
                  std::vector<tb::TBRect>& out) {
    // Texts still fading in count: they are there a moment later.
    if (widget == skip || widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || widget->GetIsDying()) return;
    // A screen made this frame is laid out when it is first drawn: here it
    // is laid out now, where it will be.
    widget->ValidateLayout();
    const tb::TBRect r = restingRect(widget);
    const int x = ox + r.x;
    const int y = oy + r.y;
    const bool field = widget->IsOfType<tb::TBTextField>();
    if (withKeepClear && widget->GetID() == kKeepClearId) out.push_back(tb::TBRect(x, y, r.w, r.h));
    if ((field || widget->IsOfType<tb::TBEditField>()) && !isBlank(widget->GetText())) {
        tb::TBRect text = widget->GetPaddingRect();
        // Only a text field is narrowed to its words; an edit field counts with its whole padding
        // box. A text 60 wide, centred in a field 200 wide, moves the rectangle 70 to the right
        // and leaves it 60 wide. A text wider than the field is capped at the field's width.
        if (field && widget->GetFont() != nullptr) {
            const int width = std::min(text.w, widget->GetFont()->GetStringWidth(widget->GetText().CStr()));
            const tb::TB_TEXT_ALIGN align = static_cast<tb::TBTextField*>(widget)->GetTextAlign();
            if (align == tb::TB_TEXT_ALIGN_CENTER) text.x += (text.w - width) / 2;
            if (align == tb::TB_TEXT_ALIGN_RIGHT) text.x += text.w - width;
            text.w = width;
        }
        out.push_back(tb::TBRect(x + text.x, y + text.y, text.w, text.h));
    }
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        collectTexts(child, x, y, skip, withKeepClear, out);
    }
}

// What a lesson carries in its widget's free data slot.
class LessonMark final : public tb::TBTypedObject {
public:
    TBOBJECT_SUBCLASS(LessonMark, tb::TBTypedObject);
};

} // namespace

// Starts from the current opacity, so a half-faded widget does not jump. Input is ignored from the
// first moment, not from the end of the fade, and with die false it stays ignored until something
// such as fadeInWidget turns it on again. The animation manager owns the returned animation, so a
// caller may listen to it but must not delete it.
tb::TBAnimationObject* fadeOutWidget(tb::TBWidget* widget, bool die, double durationMs) {
    auto* fade = new tb::TBWidgetAnimationOpacity(widget, widget->GetOpacity(), 0.001f, die);
    tb::TBAnimationManager::StartAnimation(fade, tb::ANIMATION_CURVE_SLOW_DOWN, durationMs);
    widget->SetIgnoreInput(true);
    return fade;
}

// Begins at 0.001 whatever the opacity is now, so a widget already in full view would vanish first
// and then fade in.
tb::TBAnimationObject* fadeInWidget(tb::TBWidget* widget, int curve, double durationMs) {
    auto* fade = new tb::TBWidgetAnimationOpacity(widget, 0.001f, 1.0f, false);
    tb::TBAnimationManager::StartAnimation(fade, curveOf(curve), durationMs);
    widget->SetIgnoreInput(false);
    return fade;
}

// Grows the widget out of its own centre by shrinking it to nothing there and animating the
// difference back. A widget of 100 by 40 at (10, 20) starts as (60, 40, 0, 0); the delta (-50,
// -20, 100, 40) returns it to its old place. Both halvings truncate toward zero, so odd sizes come
// back exactly too.
tb::TBAnimationObject* popUpWidget(tb::TBWidget* widget, int durationMs, int curve) {
    const tb::TBRect r = widget->GetRect();
    widget->SetRect(tb::TBRect(r.x + r.w / 2, r.y + r.h / 2, 0, 0));
    auto* grow = new tb::TBWidgetAnimationRect(widget, tb::TBRect(-r.w / 2, -r.h / 2, r.w, r.h),
                                               tb::TBWidgetAnimationRect::MODE_DELTA_IN);
    tb::TBAnimationManager::StartAnimation(grow, curveOf(curve), durationMs);
    return grow;
}

tb::TBSkinImage* addNotificationIcon(tb::TBWidget* widget) {
    auto* icon = new tb::TBSkinImage(tb::TBID("GeneralNotificationBg"));
    icon->SetGravity(tb::WIDGET_GRAVITY_TOP | tb::WIDGET_GRAVITY_RIGHT);
    icon->SetID(tb::TBID("notif_icon"));
    widget->AddChild(icon);
    widget->OnInflateChild(icon);
    const tb::TBRect r = icon->GetRect();
    // Read after OnInflateChild has placed the icon by its gravity. Moving it right and up by half
    // its size sets its centre on the corner.
    icon->SetRect(tb::TBRect(r.x + r.w / 2, r.y - r.h / 2, r.w, r.h));
    return icon;
}

void setNotificationIcon(tb::TBWidget* widget, bool show) {
    if (widget == nullptr) return;
    while (tb::TBWidget* icon = widget->GetWidgetByID(tb::TBID("notif_icon"))) {
        // Die can leave an icon in the tree for a while, and the search would find that same one
        // again without end; an icon already on its way out therefore ends the loop.
        if (icon->GetIsDying()) break;
        icon->Die();
    }
    if (show) addNotificationIcon(widget);
}

// Replaces the icon on every call but logs only a real change, which is why the old state is read
// before the icon is touched. A name of "shop" logs "shop on" when the badge appears; the name
// serves the log alone.
void setBadge(tb::TBWidget* button, const char* name, bool show) {
    if (button == nullptr) return;
    const tb::TBWidget* before = button->GetWidgetByID(tb::TBID("notif_icon"));
    const bool had = before != nullptr && !before->GetIsDying();
    setNotificationIcon(button, show);
    if (had == show) return;
    if (EventLog* log = services().eventLog) log->write("badge", std::string(name) + (show ? " on" : " off"));
}

void deleteAllChildren(tb::TBWidget* widget) {
    if (widget == nullptr) return;
    while (tb::TBWidget* child = widget->GetFirstChild()) {
        // Detached before it dies, so the next GetFirstChild yields another widget and the loop
        // ends even if the child's death is delayed.
        widget->RemoveChild(child);
        child->Die();
    }
}

namespace {

// The first widget of that id in the tree that takes room and is not on its
// way out (a row whose content is being replaced holds both for a while).
tb::TBWidget* cellOf(tb::TBWidget* widget, const tb::TBID& id) {
    if (widget->GetIsDying() || widget->GetVisibility() == tb::WIDGET_VISIBILITY_GONE) return nullptr;
    if (widget->GetID() == id) return widget;
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (tb::TBWidget* found = cellOf(child, id)) return found;
    }
    return nullptr;
}

} // namespace

// Gives the cells of each named column one minimum width, the widest preferred width among the
// rows: cells of 40, 65 and 50 all get 65. Rows without such a cell are passed over. Call it once
// the rows and their texts are in place, as rows added later keep their own width.
void alignColumns(tb::TBWidget* rows, std::initializer_list<const char*> columns) {
    if (rows == nullptr) return;
    for (const char* column : columns) {
        const tb::TBID id(column);
        std::vector<tb::TBWidget*> cells;
        for (tb::TBWidget* row = rows->GetFirstChild(); row != nullptr; row = row->GetNext()) {
            if (tb::TBWidget* cell = cellOf(row, id)) cells.push_back(cell);
        }
        int widest = 0;
        for (tb::TBWidget* cell : cells) {
            // Measured without a width this made before.
            tb::LayoutParams params = cell->GetLayoutParams() != nullptr ? *cell->GetLayoutParams() : tb::LayoutParams();
            params.min_w = tb::LayoutParams::UNSPECIFIED;
            cell->SetLayoutParams(params);
            widest = std::max(widest, cell->GetPreferredSize().pref_w);
        }
        for (tb::TBWidget* cell : cells) {
            // Not null here: the measuring loop above has set parameters on each of these cells.
            tb::LayoutParams params = *cell->GetLayoutParams();
            params.min_w = widest;
            // A preferred width set by the layout is raised to the new minimum, so the two do not
            // contradict each other.
            if (params.pref_w != tb::LayoutParams::UNSPECIFIED) params.pref_w = std::max(params.pref_w, widest);
            cell->SetLayoutParams(params);
        }
    }
}

// Works from the top down, because a widget's own size must be settled before its children can be
// placed in it. A layout container arranges its children itself; in other widgets OnInflateChild
// applies each child's gravity, as it does when a layout file is read.
void layOutChildren(tb::TBWidget* widget) {
    if (widget == nullptr) return;
    if (auto* layout = tb::TBSafeCast<tb::TBLayout>(widget)) {
        layout->InvalidateLayout(tb::INVALIDATE_LAYOUT_TARGET_ONLY);
        layout->ValidateLayout();
    } else {
        for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            widget->OnInflateChild(child);
        }
    }
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        layOutChildren(child);
    }
}

std::string creditsText(std::int64_t amount) {
    return formatText(translate(tb::TBID("SOFT_CURR_AMOUNT")), {formatThousands(amount)});
}

// Each pair names a widget id in the row and the text it gets; an id the row lacks is skipped. The
// list owns the new row, and the returned pointer is for further changes to it.
tb::TBWidget* addTableRow(tb::TBWidget* list, const char* rowLayout,
                          std::initializer_list<std::pair<const char*, std::string>> texts) {
    if (list == nullptr) return nullptr;
    auto* row = new tb::TBWidget();
    row->SetGravity(tb::WIDGET_GRAVITY_ALL);
    row->SetSkinBg(tb::TBID("UpgradePanelBgr"));
    ui::loadLayout(row, rowLayout);
    list->AddChild(row);
    for (const auto& [id, text] : texts) {
        if (tb::TBWidget* shown = row->GetWidgetByID(tb::TBID(id))) shown->SetText(text.c_str());
    }
    return row;
}

// Hours are not folded into days and may take more than two digits: 3725 gives 01:02:05 and 360000
// gives 100:00:00. Negative input is not normalised, so -5 gives 00:00:-5.
std::string formatTimeHMS(std::int64_t seconds) {
    char text[64];
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

// Finds the smallest width at which a multi-line field still has as many lines as at its widest,
// which evens the lines out. The text must be set first, and the layout parameters must give a
// maximum or preferred width as the limit. The result overwrites that limit, so a second call
// cannot go wider than the first one left it.
void balanceLines(tb::TBWidget* widget) {
    auto* field = tb::TBSafeCast<tb::TBEditField>(widget);
    const tb::LayoutParams* params = field != nullptr ? field->GetLayoutParams() : nullptr;
    if (params == nullptr || !field->GetMultiline()) return;
    const int widest = params->max_w != tb::LayoutParams::UNSPECIFIED ? params->max_w : params->pref_w;
    if (widest == tb::LayoutParams::UNSPECIFIED || widest <= 0) return;
    const tb::TBSkinElement* skin = field->GetSkinBgElement();
    const int padding = skin != nullptr ? skin->GetPaddingH() : 0;
    const auto lines = [field, padding](int width) { return field->LayoutText(std::max(1, width - padding)).size(); };
    const std::size_t count = lines(widest);
    if (count < 2) return;
    // A narrower field keeps the lines when they come to no more and each
    // still fits: a word that cannot be broken (an address) keeps its line
    // as wide as it is, and the field as wide as that line.
    const auto keeps = [field, padding, count](int width) {
        const int room = std::max(1, width - padding);
        const std::vector<tb::TBEditField::Line> laid = field->LayoutText(room);
        return laid.size() <= count && std::all_of(laid.begin(), laid.end(), [room](const tb::TBEditField::Line& line) {
                   return line.width <= room;
               });
    };
    // Halves the range of widths until one is left. With a padding of 10 and a widest of 300 the
    // first try is 155; if the lines keep, the search goes on in 11 to 155, otherwise in 156 to
    // 300. high is either a width that passed or the original one, so the field stays as it was
    // when nothing narrower will do.
    int low = padding + 1;
    int high = widest;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (keeps(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    tb::LayoutParams narrowed = *params;
    // All three are set to the same value, so the parent layout neither stretches nor squeezes the
    // field away from the width found.
    narrowed.min_w = narrowed.pref_w = narrowed.max_w = high;
    field->SetLayoutParams(narrowed);
}

void createStoreErrorPopup() {
    InformationPopup::createInfoWithKey(tb::TBID(platform::isAndroid() ? "STORE_ERROR_ANDROID" : "STORE_ERROR_IOS"));
}

void tellIfNotSaved(TransactionOutcome outcome) {
    if (outcome == TransactionOutcome::NotSaved) InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVE_FAILED"));
}

// Shows a popup with the address only when the platform does not open it. The address is broken
// into lines by measuring the popup's own text field; without a field or font to measure with, it
// goes in unbroken.
void openLink(const std::string& url) {
    if (platform::openUrl(url.c_str())) return;
    const std::string format = translate(tb::TBID("LINK_NOT_OPENED"));
    // Measured while the text is still empty: a text narrows its field to
    // even out its lines, and an address wrapped at that narrowed width
    // would break where the popup has room ("https://" alone on a line).
    InformationPopup* popup = InformationPopup::createInfo("");
    tb::TBWidget* info = popup != nullptr ? popup->GetWidgetByID(tb::TBID("txt_info")) : nullptr;
    tb::TBFontFace* font = info != nullptr ? info->GetFont() : nullptr;
    if (font == nullptr) {
        InformationPopup::setInfoText(popup, formatText(format, {url}).c_str());
        return;
    }
    // An address has no spaces to wrap at: it goes in lines of its own.
    const tb::TBSkinElement* skin = info->GetSkinBgElement();
    const int padding = skin != nullptr ? skin->GetPaddingH() : 0;
    // The preferred width includes the skin's padding, while wrapAddress needs the room left for
    // the characters alone.
    int width = info->GetPreferredSize().pref_w - padding;
    // Its scheme and host read as one ("https://" alone on a line reads as
    // cut off): the text widens for them as far as the screen leaves the
    // popup room.
    const std::size_t scheme = url.find("://");
    // Skipping the three characters of the separator makes this find the first slash after the
    // host. The head keeps that slash, as wrapAddress also cuts behind slashes; an address without
    // a path is all head.
    const std::size_t hostEnd = scheme != std::string::npos ? url.find('/', scheme + 3) : std::string::npos;
    const std::string head = url.substr(0, hostEnd != std::string::npos ? hostEnd + 1 : url.size());
    const int headWidth = font->GetStringWidth(head.c_str(), static_cast<int>(head.size()));
    // On a screen 800 wide, the head and its padding may take up to 600. A wider head leaves the
    // width alone and is cut by wrapAddress. The field must grow together with width, or it would
    // wrap the prepared lines again.
    if (scheme != std::string::npos && headWidth > width && headWidth + padding <= ui::screenWidth() * 3 / 4) {
        width = headWidth;
        if (const tb::LayoutParams* params = info->GetLayoutParams()) {
            tb::LayoutParams wider = *params;
            wider.min_w = wider.pref_w = wider.max_w = width + padding;
            info->SetLayoutParams(wider);
        }
    }
    std::string wrapped(1, '\n');
    wrapped += wrapAddress(url, *font, width);
    InformationPopup::setInfoText(popup, formatText(format, {wrapped}).c_str());
}

// Fills lines greedily with parts that end at a slash, measuring width in the font's pixels. With
// room for ten characters of equal width, "abcd/efgh/ij" becomes "abcd/efgh/" and "ij". An empty
// address gives an empty string.
std::string wrapAddress(const std::string& address, tb::TBFontFace& font, int width) {
    const auto fits = [&font, width](const std::string& text) {
        return font.GetStringWidth(text.c_str(), static_cast<int>(text.size())) <= width;
    };
    std::string lines;
    std::string line;
    const auto endLine = [&lines, &line] {
        if (line.empty()) return;
        lines += (lines.empty() ? "" : "\n") + line;
        line.clear();
    };
    std::size_t from = 0;
    while (from < address.size()) {
        const std::size_t slash = address.find('/', from);
        const std::size_t end = slash == std::string::npos ? address.size() : slash + 1;
        std::string part = address.substr(from, end - from);
        from = end;
        if (fits(line + part)) {
            line += part;
            continue;
        }
        // The part now starts a fresh line; if it fits there whole, the loop below copies it
        // without a cut.
        endLine();
        // A part wider than a line is cut between characters (never inside
        // one's UTF-8 bytes).
        for (std::size_t i = 0; i < part.size();) {
            std::size_t next = i + 1;
            while (next < part.size() && (static_cast<unsigned char>(part[next]) & 0xC0) == 0x80) ++next;
            const std::string character = part.substr(i, next - i);
            // An empty line takes its first character unmeasured, so even a width too small for
            // one character yields a line for each and the loop still ends.
            if (!line.empty() && !fits(line + character)) endLine();
            line += character;
            i = next;
        }
    }
    endLine();
    return lines;
}

// The overlay is returned without a parent: the caller owns it until it is added to one.
tb::TBWidget* createSpinnerOverlay() {
    const int size = ui::dp(20);
    auto* overlay = new tb::TBWidget;
    overlay->SetRect(tb::TBRect(ui::screenWidth() / 2 - size / 2, ui::screenHeight() / 2 - size / 2, size, size));
    auto* spinner = new tb::TBProgressSpinner;
    spinner->SetFrameDelay(ui::kSpinnerFrameMs);
    spinner->SetGravity(tb::WIDGET_GRAVITY_ALL);
    spinner->SetRect(tb::TBRect(0, 0, size, size));
    // The spinner turns only while its value is above zero.
    spinner->SetValue(1);
    overlay->AddChild(spinner);
    return overlay;
}

tb::TBWidget* childById(tb::TBWidget* in, const char* id) {
    return in != nullptr ? in->GetWidgetByID(tb::TBID(id)) : nullptr;
}

// Gathers the missing ids into a single report, so a layout "row" without a and b reads "row has
// no a, b; " followed by the consequence.
void reportMissingIds(tb::TBWidget* in, const char* screen, const char* layout, std::initializer_list<const char*> ids,
                      const char* consequence) {
    if (in == nullptr) return;
    std::string missing;
    for (const char* id : ids) {
        if (childById(in, id) == nullptr) missing += std::string(missing.empty() ? "" : ", ") + id;
    }
    if (!missing.empty()) {
        reportLoaderProblem(screen, std::string(layout) + " has no " + missing + "; " + consequence);
    }
}

bool liesIn(const tb::TBWidget* widget, const tb::TBWidget* in) {
    return widget != nullptr && in != nullptr && (widget == in || in->IsAncestorOf(widget));
}

// Besides buttons and check boxes, a focusable widget that is clicked by key counts. The combined
// check takes in the parents as well, so a button inside a panel that fadeOutWidget is closing is
// not clickable.
bool isClickable(const tb::TBWidget* widget) {
    if (widget == nullptr) return false;
    const bool kind = widget->IsOfType<tb::TBButton>() || widget->IsOfType<tb::TBCheckBox>() ||
                      (widget->GetIsFocusable() && widget->GetClickByKey());
    return kind && !widget->GetDisabled() && !widget->GetIgnoreInputCombined();
}

bool insideWindow(const tb::TBWidget* widget) {
    for (const tb::TBWidget* w = widget; w != nullptr; w = w->GetParent()) {
        if (WindowsStack::isWindow(w)) return true;
    }
    return false;
}

// Looks only at the root's direct children and asks WindowsStack::isWindow, where topWindow asks
// for the TBWindow type; the two may therefore give different answers.
tb::TBWidget* topWindowForBack(tb::TBWidget* root) {
    if (root == nullptr) return nullptr;
    for (tb::TBWidget* child = root->GetLastChild(); child != nullptr; child = child->GetPrev()) {
        if (WindowsStack::isWindow(child) && !child->GetIsDying() && child->GetVisibilityCombined()) return child;
    }
    return nullptr;
}

tb::TBWidget* topWindow(tb::TBWidget* root) {
    if (root == nullptr) return nullptr;
    for (tb::TBWidget* child = root->GetLastChild(); child != nullptr; child = child->GetPrev()) {
        if (tb::TBSafeCast<tb::TBWindow>(child) != nullptr && !child->GetIsDying() && child->GetVisibilityCombined()) {
            return child;
        }
    }
    return nullptr;
}

// The rectangles are relative to the root, whose own position is not added and whose own text is
// not considered. The call is not purely a query, since it lays out the widgets it visits.
std::vector<tb::TBRect> shownTexts(tb::TBWidget& root, const tb::TBWidget* skip, bool withKeepClear) {
    std::vector<tb::TBRect> texts;
    for (tb::TBWidget* child = root.GetFirstChild(); child != nullptr; child = child->GetNext()) {
        collectTexts(child, 0, 0, skip, withKeepClear, texts);
    }
    return texts;
}

// Overlaps are summed text by text: two texts covering the same 10 by 10 patch count as 200, not
// 100. The product is taken in 64 bits, so large rectangles do not overflow it.
long long coveredArea(const std::vector<tb::TBRect>& texts, const tb::TBRect& over) {
    long long area = 0;
    for (const tb::TBRect& text : texts) {
        const tb::TBRect both = over.Clip(text);
        if (!both.IsEmpty()) area += static_cast<long long>(both.w) * both.h;
    }
    return area;
}

void markAsLesson(tb::TBWidget* widget) {
    if (widget == nullptr) return;
    // The data slot takes ownership of the mark and drops whatever it held before.
    widget->data.SetObject(new LessonMark);
    if (auto* window = tb::TBSafeCast<tb::TBWindow>(widget)) window->SetCloseOnEscape(false);
}

bool isLesson(const tb::TBWidget* widget) {
    return widget != nullptr && tb::TBSafeCast<LessonMark>(widget->data.GetObject()) != nullptr;
}

// Dying and hidden children are passed over, and other widgets that are not windows do not block
// the search. An ordinary window above a lesson ends it with null. The lesson test comes first, so
// a lesson that is itself a window is still found.
tb::TBWidget* lessonOnTop(tb::TBWidget* root) {
    if (root == nullptr) return nullptr;
    for (tb::TBWidget* child = root->GetLastChild(); child != nullptr; child = child->GetPrev()) {
        if (child->GetIsDying() || !child->GetVisibilityCombined()) continue;
        if (isLesson(child)) return child;
        if (WindowsStack::isWindow(child)) return nullptr;
    }
    return nullptr;
}

// A hidden widget keeps its room in the layout, so its neighbours do not move when it is switched.
void setVisible(tb::TBWidget* widget, bool visible) {
    if (widget != nullptr) widget->SetVisibility(visible ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
}

} // namespace zorva::utils
