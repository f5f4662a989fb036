#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/app/GameHold.h"
#include "tb/TBGeometry.h"

namespace tb {
class TBAnimationObject;
class TBFontFace;
class TBSkinImage;
class TBWidget;
}

// Small pieces every screen uses: fades and pop-ups of single widgets, the
// red badge on buttons, a time text, the store-error message and the
// spinner overlay. Curves are the toolkit's numbers (0 linear, 1 slow-down,
// 2 speed-up, 3 smooth-step, 4 smooth); durations are milliseconds; every
// animation is timed from its first frame. A widget that fades out takes no
// input; one that fades in takes it again.
namespace zorva {
enum class TransactionOutcome;
}

namespace zorva::utils {

// To opacity 0.001 from where it is, slow-down curve; with die, the widget
// dies when the fade completes (not when it is aborted).
tb::TBAnimationObject* fadeOutWidget(tb::TBWidget* widget, bool die, double durationMs);
// From 0.001 to 1; never dies.
tb::TBAnimationObject* fadeInWidget(tb::TBWidget* widget, int curve, double durationMs);
// Grows the widget from a point at its centre back to its rectangle.
tb::TBAnimationObject* popUpWidget(tb::TBWidget* widget, int durationMs, int curve);

// The red badge "notif_icon" centred on the top-right corner of the
// widget's padding area.
tb::TBSkinImage* addNotificationIcon(tb::TBWidget* widget);
// Removes the widget's badge, then adds a new one when show is set; nothing
// for a null widget.
void setNotificationIcon(tb::TBWidget* widget, bool show);
// The same for a HUD's own button badges, whose coming and going the run's
// event log tells as "badge NAME on" and "badge NAME off" (NAME: the
// button's id text), once per change.
void setBadge(tb::TBWidget* button, const char* name, bool show);
// Every child dies; nothing for a null widget.
void deleteAllChildren(tb::TBWidget* widget);

// The widget of that id under `in`; null when `in` is null or has none.
tb::TBWidget* childById(tb::TBWidget* in, const char* id);

// A screen whose layout file lacks ids it looks up works on without them
// (a renamed "btn_play" would leave a dead button), so it says so once: one
// line, "<screen>: <layout> has no <id>, <id>; <consequence>", listing every
// id of `ids` missing under `in`, through the loader reports. Nothing when
// none is missing or `in` is null.
void reportMissingIds(tb::TBWidget* in, const char* screen, const char* layout, std::initializer_list<const char*> ids,
                      const char* consequence);

// True when the widget is `in` itself or lies inside it.
bool liesIn(const tb::TBWidget* widget, const tb::TBWidget* in);

// Whether the widget is a control a press is meant for: a button, a check
// box, or a widget the keys click (an entrance's label), enabled and taking
// input.
bool isClickable(const tb::TBWidget* widget);

// True when the widget or one of its parents is a window, or one of the
// screens that act as one (WindowsStack::isWindow: the story's dialogue, the
// save slots, the rate-the-game prompt...).
bool insideWindow(const tb::TBWidget* widget);

// Where the back button (Escape, a pad's B) goes first: the root's last child
// that is a window or acts as one, shown and not closing; null when there is
// none (or no root). A prompt over the hangar answers Escape itself rather
// than letting it through to the screen below, which would ask to leave.
tb::TBWidget* topWindowForBack(tb::TBWidget* root);

// The window on top of the GUI root: its last child that is a window, shown
// and not closing; null when there is none (or no root).
tb::TBWidget* topWindow(tb::TBWidget* root);

// A lesson of a level (the speed control, the first action, the pad's
// controls and radar, the first mining hint) waits for the player with the
// game paused; the back key does not put it away (a window marked so no
// longer closes on Escape) but pauses over it, and it is there again when
// the pause closes. Nothing for a null widget.
void markAsLesson(tb::TBWidget* widget);
// Marks it so and has it hold the level until it closes: its onClosed lets
// go of the hold, of that one only (the pause menu over it, if it is up,
// still holds the level). A lesson gone without closing lets go as it goes.
template <class Lesson>
void markAsLesson(Lesson* lesson, std::shared_ptr<GameHold> hold) {
    markAsLesson(static_cast<tb::TBWidget*>(lesson));
    lesson->onClosed = [hold = std::move(hold)] { hold->release(); };
}
bool isLesson(const tb::TBWidget* widget);
// The lesson nearest the top of the GUI root with no window over it (a
// dimmer or a HUD above it are no window); null when there is none.
tb::TBWidget* lessonOnTop(tb::TBWidget* root);

// Where the texts shown on the screen are, in the root's coordinates: a
// one-line text where its glyphs are, a text of many lines its whole field,
// and the areas a screen marks for hints to leave in sight (id
// "hint_keep_clear": a location's icon on a system's view). Texts still
// fading in count (they are there a moment later); `skip` and what lies in
// it do not. Screens made this frame are laid out first, where they will
// be. Without `withKeepClear` the texts alone.
std::vector<tb::TBRect> shownTexts(tb::TBWidget& root, const tb::TBWidget* skip, bool withKeepClear = true);
// How much of those texts a rectangle would hide: the sum of the areas it
// shares with each.
long long coveredArea(const std::vector<tb::TBRect>& texts, const tb::TBRect& over);

// Shows or hides (keeping its place) a widget that may be missing.
void setVisible(tb::TBWidget* widget, bool visible);
// Places the widget's children anew for its current size, as its parent
// places freshly inflated children (by gravity and preferred size; layouts
// line theirs up), and theirs in turn. A layout file inflated into a widget
// that had no size yet comes out right after this.
void layOutChildren(tb::TBWidget* widget);
// Rows of a list that read as a table (a text of each row under the same
// text of the row above): each named column's widget, in every child row of
// `rows` that has it taking room (visible or invisible, not gone), is made
// at least as wide as the widest of them, so the columns after it start at
// one place in every row. Again after a row's text changed: the widths are
// measured afresh.
void alignColumns(tb::TBWidget* rows, std::initializer_list<const char*> columns);

// A row of a window's table, added to the list: the row's layout file read
// into a panel on the tables' row backdrop, as wide as the list, with the
// texts given set on its widgets by id (a label and its value). Null when
// the list is.
tb::TBWidget* addTableRow(tb::TBWidget* list, const char* rowLayout,
                          std::initializer_list<std::pair<const char*, std::string>> texts);

// "HH:MM:SS", hours not wrapped at 24 (90000 is "25:00:00"); negative
// counts keep their signs in each field, as integer division leaves them.
std::string formatTimeHMS(std::int64_t seconds);

// An amount of credits as the language says it: the amount grouped, its
// word in the plural form the amount takes ("1 credit", "5\u00A0000
// кредитов").
std::string creditsText(std::int64_t amount);

// A wrapping text field narrowed to the least width that keeps the number
// of lines its layout's width gives it (its lines come out even, never a
// word left alone on the last one). Its layout's width (or widest) stays
// the most it takes; a text of one line keeps it.
void balanceLines(tb::TBWidget* field);

// An information popup saying the store cannot be reached.
void createStoreErrorPopup();
// The notice of a transaction refused because the game could not have been
// saved with it ("GAME_SAVE_FAILED"); any other outcome is the window's to
// show, and nothing is shown here.
void tellIfNotSaved(TransactionOutcome outcome);

// Asks the platform to open the web page; where it cannot (no program here
// opens links), an information popup gives the player its address, in lines
// that fit the popup.
void openLink(const std::string& url);
// A web address in lines no wider than `width` pixels of the font, each
// ending after a '/' where it can (a longer run of the address is cut
// where it must); lines are joined by '\n'.
std::string wrapAddress(const std::string& address, tb::TBFontFace& font, int width);

// A small spinning wheel centred on the screen, not yet added anywhere.
tb::TBWidget* createSpinnerOverlay();

} // namespace zorva::utils
