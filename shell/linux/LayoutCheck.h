#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBEditField.h"

namespace tb {
class TBFontFace;
class TBWidget;
}

namespace shell {

struct ShellOptions;

// The layout check (--check-layout): every screen of the game as the player
// sees it, looked at widget by widget. What it finds, one line each:
//
//   LAYOUT scene|window NAME WxH LANG: widget ID (Class): what
//   LAYOUT language KEY: missing from FILE, FILE (what uses it)
//
// A visible text that shows an untranslated "@KEY", raw "<color" mark-up or
// the missing-text placeholder; a number in a text grouped otherwise than
// the language writes amounts and counts (NumberGrouping.h); an identifier
// shown as text (IdentifierText.h); a text that does not fit its rectangle
// where the widget neither wraps nor scrolls (running past it, or cut by a
// clipping parent or the screen); a text in a scrolling list cut where no
// scrolling shows it; a visible text or clickable widget with
// an empty rectangle or outside the screen; a clickable widget whose
// centre, when tapped, reaches another clickable one; within a window, a
// text drawn over another text or a button it is no part of, two texts run
// into each other on a line, two numbers that read as one, a text against a
// button beside it, a picture drawn over a text or a button (other than its
// own button's badge, which keeps off the button's text), a table's column
// that does not line up from row to row, a window that does not fit the
// screen; a window's text or button cut by the window's frame, and a
// window's text whose glyphs are drawn outside the frame though its
// rectangle lies inside; buttons of one kind in one layout of different
// sizes (heights, and widths in a column); a hint banner over a text of the
// screen below it; a popup's title strip without a title; a text against
// the screen's side; a line break against the language's rules
// (brokenLineRule); a text of the HUD drawn over its crosshair; a text
// whose glyphs are too small to read (a capital under 8 px, a Japanese or
// Korean character under 10); a scrolling list cut without a cue (more
// than it shows and no scroll bar in sight, or a view that runs past the
// screen or a clipping parent); a character the widget's font has no glyph
// for; and a language key that a layout names or the game asks for but a
// language file lacks. Deliberate choices are
// named with their reasons in the check's list of exceptions.

// Names for people: an id's or a key's hash to its text.
using IdNames = std::unordered_map<std::uint32_t, std::string>;

// What the widgets shown now look like to the check, from the root down:
// "widget ID (Class): what" per finding, in tree order.
std::vector<std::string> checkWidgets(tb::TBWidget& root, const IdNames& names);

// The first line break among a wrapping text's lines, laid out `width`
// wide in `font`, that the rules of the language `locale` do not allow
// (tb::tb_line_breaks, the rules the toolkit wraps by), told as the two
// lines' ends; empty when every break keeps them. Where wrapping broke, the
// line must start between words, or inside a word (a phrase, in Japanese)
// wider than the line by itself, a Japanese phrase first between its words
// ("前哨|基地から") and inside one of them only when it is wider than the
// line too; where the text breaks itself ("\n"), the
// writer chose, but no line starts with closing punctuation or a small
// kana ("。", ".", "ァ") or ends with opening punctuation ("「").
std::string brokenLineRule(const std::vector<tb::TBEditField::Line>& lines, int width, tb::TBFontFace& font,
                           const char* locale);

// The language files' keys and what the data tree's layouts name: widget
// ids and "@KEY" texts, read once through the toolkit's files.
struct LayoutCheckData {
    IdNames names;
    // A key a layout shows, with the first layout file that does.
    std::vector<std::pair<std::string, std::string>> layoutKeys;
    // Each language file with the keys it has.
    std::vector<std::pair<std::string, std::set<std::string>>> languageFiles;

    // The layouts of BUNDLE/data/gui (listed on disk, read by their data-tree
    // names like the language files), or only `layoutFile` (any path) when
    // one is given: the keys of that one are checked, the game's name ids.
    static LayoutCheckData read(const std::filesystem::path& bundle, const std::vector<std::string>& languageFiles,
                                const std::filesystem::path& layoutFile = {});
    // Names every word of letters, digits and underscores that the program
    // file holds as a string of its own: the ids and keys written in the
    // code, so that findings name them.
    void addNamesFromProgram(const std::filesystem::path& program);
};

// "LAYOUT language KEY: missing from ..." for each key a layout shows or
// the game asked for (by its hash) that a language file lacks; a key asked
// for that no file has is named by its hash.
std::vector<std::string> checkLanguageKeys(const LayoutCheckData& data, const std::set<std::uint32_t>& asked);

// A finding that is a deliberate choice: the stop it is seen at ("*" for
// every one), the widget as findings name it, how the finding's text
// starts, and why it is right.
struct LayoutException {
    std::string stop;
    std::string widget;
    std::string finding;
    std::string reason;
};
// The check's own list.
const std::vector<LayoutException>& layoutExceptions();
// Whether the finding ("widget ID (Class): what") at the stop is one of the
// list.
bool isLayoutException(const std::string& stop, const std::string& finding, const std::vector<LayoutException>& list);

// One pass of the check in the running game: each stop's steps run one
// after the other (a step's action once the one before it is ready), then
// the screen is left to settle (no toolkit animation for a while) and the
// widgets are looked at. Driven by the shell once a frame.
class LayoutPass {
public:
    struct Step {
        std::function<void()> action;
        std::function<bool()> ready;  // empty: at once
    };
    struct Stop {
        std::string kind;
        std::string name;
        std::vector<Step> steps;
    };

    // Frames without any toolkit animation before a screen counts as
    // settled; a screen that animates for good (a pulsing button, a lesson's
    // moving finger) is looked at after kBusyFrames; a step whose screen
    // does not come up in kStopFrames is given up.
    static constexpr int kSettleFrames = 20;
    static constexpr int kBusyFrames = 300;
    static constexpr int kStopFrames = 1800;

    LayoutPass(std::vector<Stop> stops, std::string sizeText, std::string language, IdNames names,
               std::function<void(const std::string& line)> report);

    // Before each frame's input. False once every stop has been looked at.
    bool onFrame();
    // Told the file name of each stop's picture ("window_NAME_WxH_LANG.png"
    // with the name's slashes made underscores) right after the stop was
    // looked at, when pictures are asked for.
    void setPictureTaker(std::function<void(const std::string& file)> take) { m_takePicture = std::move(take); }
    int findings() const { return m_findings; }

private:
    void look(const Stop& stop);
    void finding(const Stop& stop, const std::string& what);

    std::vector<Stop> m_stops;
    std::string m_size;
    std::string m_language;
    IdNames m_names;
    std::function<void(const std::string&)> m_report;
    std::function<void(const std::string&)> m_takePicture;
    std::size_t m_stop = 0;
    std::size_t m_step = 0;
    bool m_acted = false;
    int m_quietFrames = 0;
    int m_settleFrames = 0;
    int m_stopFrames = 0;
    int m_findings = 0;
};

// The whole check: one pass per size and language, each in a process of its
// own (this program with --check-layout-pass) on a fresh profile that is
// removed afterwards, so the player's saved game is never touched. Prints
// the passes' findings in a fixed order, each once; 1 when there was any or
// a pass failed, else 0.
int runLayoutCheck(const ShellOptions& options, const std::vector<std::string>& languages);

// How the check's passes share the processors the program may run on: how
// many run at once, and the threads each draws on (--render-threads when
// asked, as every run of the program takes it; else their share).
struct LayoutPassShare {
    std::size_t atOnce = 1;
    unsigned renderThreads = 1;
};
LayoutPassShare layoutPassShare(unsigned processors, unsigned renderThreadsAsked);

} // namespace shell
