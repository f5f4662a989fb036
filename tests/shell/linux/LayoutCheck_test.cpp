// The layout check: its pass through the stops, its language comparison,
// and the program's --check-layout on a layout with one finding of each
// kind, on a clean one, and on every screen of the game.

#include "shell/linux/LayoutCheck.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tb/TBEditField.h"
#include "tb/TBFont.h"
#include "tb/TBID.h"
#include "tests/shell/linux/ZorvaProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace zorva_test;

bool anyLine(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Steps wait for what they asked for; the next stop starts only once the
// screen has settled; a step that never comes up is reported and the pass
// goes on.
TEST(LayoutPass, WorksThroughTheStopsStepByStep) {
    std::vector<std::string> done;
    bool ready = false;
    std::vector<shell::LayoutPass::Stop> stops;
    stops.push_back({"scene", "first",
                     {{[&done] { done.push_back("first a"); }, [&ready] { return ready; }},
                      {[&done] { done.push_back("first b"); }, {}}}});
    stops.push_back({"window", "never", {{[&done] { done.push_back("never"); }, [] { return false; }}}});
    std::vector<std::string> lines;
    shell::LayoutPass pass(std::move(stops), "64x36", "en", {}, [&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(pass.onFrame());
    EXPECT_TRUE(pass.onFrame());
    EXPECT_EQ(done, std::vector<std::string>{"first a"}) << "the second step waits for the first";
    ready = true;
    int frames = 0;
    while (pass.onFrame() && ++frames < 10000) {
    }
    EXPECT_EQ(done, (std::vector<std::string>{"first a", "first b", "never"}));
    ASSERT_EQ(lines.size(), 2u);
    // No GUI runs in this test: the settled screen has nothing to look at.
    EXPECT_EQ(lines[0], "LAYOUT scene first 64x36 en: there is no GUI to look at");
    EXPECT_EQ(lines[1], "LAYOUT window never 64x36 en: step 1 of 1 did not come up in " +
                            std::to_string(shell::LayoutPass::kStopFrames) + " frames");
    EXPECT_EQ(pass.findings(), 2);
    EXPECT_GE(frames, shell::LayoutPass::kStopFrames);
}

// A key a layout shows or the game asked for, missing from some language
// file; a key asked for that no file and no name list knows.
TEST(LayoutCheckKeys, TellsWhichFilesLackAKey) {
    shell::LayoutCheckData data;
    data.layoutKeys = {{"EVERYWHERE", "data/gui/a.tb.txt"}, {"NOT_IN_JA", "data/gui/b.tb.txt"}};
    data.languageFiles = {{"data/gui/language/lng_en.txt", {"EVERYWHERE", "NOT_IN_JA", "ASKED"}},
                          {"data/gui/language/lng_ja.txt", {"EVERYWHERE"}}};
    data.names = {{tb::TBID("ASKED"), "ASKED"}, {tb::TBID("NOWHERE"), "NOWHERE"}};
    const std::vector<std::string> lines =
        shell::checkLanguageKeys(data, {tb::TBID("EVERYWHERE"), tb::TBID("ASKED"), tb::TBID("NOWHERE"), tb::TBID::Hash("?")});
    char unknown[16];
    std::snprintf(unknown, sizeof unknown, "#%08x", tb::TBID::Hash("?"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "LAYOUT language NOT_IN_JA: missing from lng_ja.txt (shown by data/gui/b.tb.txt)",
                         std::string("LAYOUT language ") + unknown +
                             ": missing from every language file (asked for by the game)",
                         "LAYOUT language ASKED: missing from lng_ja.txt (asked for by the game)",
                         "LAYOUT language NOWHERE: missing from lng_en.txt, lng_ja.txt (asked for by the game)",
                     }));
}

// An exception names its stop (or every one), its widget and how its
// finding starts; nothing else matches it.
TEST(LayoutCheckExceptions, MatchStopWidgetAndFinding) {
    const std::vector<shell::LayoutException> list = {
        {"window shop_like", "txt_name", "text", "the name is cut by design"},
        {"*", "btn_far", "lies outside", "it slides in later"},
    };
    const std::string cut = "widget txt_name (TBTextField): text \"Long\" needs 90x20, has 40x20";
    EXPECT_TRUE(shell::isLayoutException("window shop_like", cut, list));
    EXPECT_FALSE(shell::isLayoutException("window other", cut, list));
    EXPECT_FALSE(shell::isLayoutException("window shop_like", "widget txt_name2 (TBTextField): text", list));
    EXPECT_FALSE(shell::isLayoutException("window shop_like", "widget txt_name (TBTextField): has an empty rectangle",
                                          list));
    EXPECT_TRUE(shell::isLayoutException("scene any", "widget btn_far (TBButton): lies outside the screen", list));
    EXPECT_FALSE(shell::isLayoutException("scene any", cut, {}));
}

// The passes take --render-threads as every run of the program does;
// without it, those running together share the processors the program may
// run on instead of each drawing on one thread per processor.
TEST(LayoutCheckPasses, DrawOnTheThreadsAskedForOrTheirShareOfTheProcessors) {
    struct Case {
        unsigned processors, asked;
        std::size_t atOnce;
        unsigned threads;
    };
    for (const Case& c : {Case{8, 0, 4, 2}, Case{8, 2, 4, 2}, Case{2, 0, 2, 1}, Case{1, 0, 1, 1}, Case{2, 3, 2, 3},
                          Case{5, 0, 4, 1}, Case{64, 0, 4, 16}, Case{64, 1, 4, 1}}) {
        const shell::LayoutPassShare share = shell::layoutPassShare(c.processors, c.asked);
        EXPECT_EQ(share.atOnce, c.atOnce) << c.processors << " processors, " << c.asked << " asked";
        EXPECT_EQ(share.renderThreads, c.threads) << c.processors << " processors, " << c.asked << " asked";
    }
}

// The check judges a wrapping text's breaks by the rules the toolkit wraps
// by, for the pass's language: lines laid out by rules between characters
// alone ("追|い払え"), or by ICU's phrases alone ("狙|おう"), are told in
// Japanese and pass in English; a phrase may break inside only when it
// alone is wider than the line, and then between its words first; a Korean
// word never. The texts are the game's, measured by the fallback face (7 px a
// character).
TEST(LayoutCheckLineBreaks, JudgesBreaksByTheLanguagesRules) {
    tb::TBFontDescription description;
    description.SetSize(14);
    tb::TBFontFace face(nullptr, description);
    constexpr int kGlyph = 7;
    struct Case {
        const char* why;
        const char* locale;
        std::vector<std::string> lines;  // "\n" first: the text broke it
        int glyphs;                      // the width laid out for
        const char* found;               // how the finding starts; "" for none
    };
    const Case cases[] = {
        {"a Japanese phrase split though it fits", "ja", {"前哨基地から襲撃者を追", "い払え"}, 11,
         "a line break breaks the language's rules (a word (a phrase, in Japanese) that fits on a line is split "
         "between lines): \"撃者を追\" / \"い払え\""},
        {"the same lines in English", "en", {"前哨基地から襲撃者を追", "い払え"}, 11, ""},
        {"Japanese broken between phrases", "ja", {"前哨基地から襲撃者を", "追い払え"}, 11, ""},
        // Where ICU's phrases alone broke the game's words (狙|おう, 射程|外),
        // a phrase break was there to take.
        {"a verb's ending cut from its stem", "ja", {"その前方の枠を狙", "おう。"}, 8,
         "a line break breaks the language's rules (a word (a phrase, in Japanese) that fits on a line is split "
         "between lines): \"の枠を狙\" / \"おう。\""},
        {"a word of kanji split", "ja", {"薄いマークの敵は射程", "外。もっと近づこう。"}, 10,
         "a line break breaks the language's rules (a word (a phrase, in Japanese) that fits on a line is split"},
        {"a particle starting a line", "ja", {"左のスティックで操縦しよう。「射撃」", "を長押しで撃ち、"}, 18,
         "a line break breaks the language's rules (a word (a phrase, in Japanese) that fits on a line is split"},
        {"a phrase wider than the line, broken between its words", "ja", {"前哨", "基地から"}, 5, ""},
        {"but not inside a word of it that fits", "ja", {"前哨基", "地から"}, 5,
         "a line break breaks the language's rules (a word that fits on a line is split between lines inside a "
         "phrase wider than the line): \"前哨基\" / \"地から\""},
        {"a phrase wider than the line, broken between characters", "ja", {"アヴァ", "ロンを", "建造"}, 3, ""},
        {"but never before a small kana", "ja", {"アヴ", "ァロンを"}, 3,
         "a line break breaks the language's rules (a line starts with closing punctuation or a small kana)"},
        {"a Korean word split", "ko", {"크리스탈 스무 개로 아발", "론을"}, 12,
         "a line break breaks the language's rules (a word is split between lines): \"개로 아발\" / \"론을\""},
        {"Korean broken between words", "ko", {"크리스탈 스무 개로 ", "아발론을"}, 12, ""},
        {"Russian after a hyphen", "ru", {"X запускает зонд-", "разведчик:"}, 17, ""},
        {"a Russian word split", "ru", {"X запускает зонд-раз", "ведчик:"}, 20,
         "a line break breaks the language's rules (a word is split between lines)"},
        {"the text's own break before a stop", "en", {"Done", "\n. Next"}, 10,
         "a line break breaks the language's rules (a line starts with closing punctuation or a small kana): "
         "\"Done\" / \". Next\""},
        {"the text's own break inside a word is the writer's", "en", {"Wi-", "\nFi"}, 10, ""},
    };
    for (const Case& c : cases) {
        std::vector<tb::TBEditField::Line> lines;
        for (const std::string& text : c.lines) {
            tb::TBEditField::Line line;
            const bool own = text.rfind('\n', 0) == 0;
            line.wrapped = !lines.empty() && !own;
            tb::TBEditField::Fragment fragment;
            fragment.text = own ? text.substr(1) : text;
            fragment.width = face.GetStringWidth(fragment.text.c_str());
            line.width = fragment.width;
            line.fragments.push_back(fragment);
            lines.push_back(std::move(line));
        }
        const std::string found = shell::brokenLineRule(lines, c.glyphs * kGlyph, face, c.locale);
        if (*c.found == 0) {
            EXPECT_EQ(found, "") << c.why;
        } else {
            EXPECT_EQ(found.rfind(c.found, 0), 0u) << c.why << ": " << found;
        }
    }
}

class ZorvaLayout : public ZorvaProgramTest {
protected:
    ProgramRun check(const std::string& args) { return run("--check-layout " + args); }

    // The check of a fixture layout at the smallest window: each finding
    // ("ID (Class): what", as it starts) told in every language, and
    // nothing else.
    void expectOnly(const std::string& fixture, const std::vector<std::string>& findings) {
        const std::string layout = std::string(GRELT_SOURCE_DIR) + "/tests/shell/linux/layout/" + fixture;
        const ProgramRun result = check("--size 640x360 --layout '" + layout + "'");
        EXPECT_EQ(result.status, 1) << result.err;
        const std::vector<std::string> said = lines(result.out);
        for (const char* language : {"en", "ru", "ja", "kr"}) {
            const std::string at = "LAYOUT window " + fixture + " 640x360 " + language + ": widget ";
            for (const std::string& finding : findings) {
                EXPECT_TRUE(anyLine(said, at + finding)) << language << ": " << finding << "\n" << result.out;
            }
        }
        EXPECT_EQ(said.size(), 4 * findings.size()) << "nothing else\n" << result.out;
    }
};

// One widget for each kind of finding, and every one is told in each
// language, by the widget's id.
TEST_F(ZorvaLayout, ALayoutWithEachKindOfFindingHasEachReported) {
    const std::string layout = std::string(GRELT_SOURCE_DIR) + "/tests/shell/linux/layout/findings.tb.txt";
    const ProgramRun result = check("--size 640x360 --layout '" + layout + "'");
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> said = lines(result.out);
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        const std::string at = std::string("LAYOUT window findings.tb.txt 640x360 ") + language + ": widget ";
        for (const char* finding :
             {"untranslated (TBTextField): shows the untranslated key \"@SHOWN_AS_IT_IS\"",
              "raw_markup (TBTextField): shows colour mark-up raw",
              "no_such_key (TBTextField): shows the placeholder of a text its language file lacks",
              "too_long (TBTextField): text \"A text far wider than its field\" needs",
              "flat (TBTextField): has an empty rectangle", "off_screen (TBButton): lies outside the screen",
              "under (TBButton): a tap on its centre reaches over (TBButton)",
              "no_glyph (TBTextField): its font ",
              "raw_markup (TBTextField): its text is drawn over the text of untranslated (TBTextField)",
              "- in over (TBTextField): its text is drawn over under (TBButton)",
              "run_a (TBTextField): its text runs into the text of run_b (TBTextField)",
              "covering (TBSkinImage): is drawn over under (TBButton)",
              "untranslated (TBTextField): its text lies against the side of the screen",
              "broken_line (TBEditField): a line break breaks the language's rules (a line starts with closing "
              "punctuation or a small kana): \"Done\" / \". Next\"",
              "- in past_frame (TBTextField): is cut by the frame of its window framed (TBWindow)",
              "hud_global_notification (TBLayout): is drawn over the text of caption_below (TBTextField)",
              "window_title (TBTextField): its window's title strip shows no title"}) {
            EXPECT_TRUE(anyLine(said, at + finding)) << language << ": " << finding << "\n" << result.out;
        }
    }
    EXPECT_TRUE(anyLine(said, "LAYOUT language CHECK_FIXTURE_KEY_NO_FILE_HAS: missing from lng_en.txt, lng_ru.txt, "
                              "lng_ja.txt, lng_kr.txt (shown by findings.tb.txt)"))
        << result.out;
    // The player's own profile is never touched.
    EXPECT_FALSE(fs::exists(dir / "profile" / "defaults"));
}

// A HUD's text drawn over its crosshair is told; one clear of it is not.
TEST_F(ZorvaLayout, AHudTextOverTheCrosshairIsReported) {
    expectOnly("crosshair.tb.txt", {"over_the_aim (TBTextField): its text is drawn over the crosshair aim_image (TBSkinImage)"});
}

// The kinds of defect a person saw on the game's screens that the check
// once let through: each is told, in each language, on its widget, and
// nothing else is (the layout is otherwise clean, so the check before these
// kinds passed it).
TEST_F(ZorvaLayout, EachDefectAPersonSawAndTheCheckOnceMissedIsReported) {
    expectOnly("subtle.tb.txt",
               {"cut_across (TBTextField): is cut where scrolling its list never shows it",
                "col_value (TBTextField): its column does not line up from row to row (2 rows",
                "units (TBTextField): its number reads as one with the number of price (TBTextField)",
                "badge_over (TBSkinImage): a badge drawn over the text of its own button tab_with_badge (TBWidget)",
                "touching_title (TBTextField): its text runs into touching_close (TBButton)",
                "too_wide (TBWindow): the window does not fit the screen: 240x8 at 480,"});
}

// Buttons beside each other are one size: a column's button made wider by
// its longer label, one made lower by its font, and a row's button made
// lower by its skin are told; a row's buttons may differ in width, and a
// column's buttons that span it are one size whatever their labels. The check before this kind passed
// the layout.
TEST_F(ZorvaLayout, ButtonsOfOneKindBesideEachOtherOfAnotherSizeAreReported) {
    expectOnly("button_sizes.tb.txt",
               {"menu_longer (TBButton): a button of another size than the buttons above and below it: ",
                "menu_lower (TBButton): a button of another size than the buttons beside it: ",
                "row_lower (TBButton): a button of another size than the buttons beside it: "});
}

// Texts too small to read at the smallest window: a capital under 8 px, a
// Japanese or Korean character under 10 px; the same texts at the least
// size read are not told, and nothing else is (the check before this kind
// passed the layout).
TEST_F(ZorvaLayout, GlyphsTooSmallToReadAreReported) {
    expectOnly("small_glyphs.tb.txt",
               {"small_letters (TBTextField): its glyphs are too small to read: its capitals are 5 px tall, the least is "
                "8 px: \"Hunting grounds\"",
                "small_kana (TBTextField): its glyphs are too small to read: its characters are 9 px tall, the least is "
                "10 px for Japanese and Korean",
                "small_hangul (TBTextField): its glyphs are too small to read: its characters are 9 px tall, the least "
                "is 10 px for Japanese and Korean"});
}

// A scrolling list whose view runs past the screen's bottom (400 px of view
// from the top, 40 of them under the edge): what it holds there no
// scrolling shows, and nothing says so. The check before this kind passed
// it (rows of a scrolling list may lie past the screen).
TEST_F(ZorvaLayout, AListCutWithoutACueIsReported) {
    expectOnly("cut_list.tb.txt", {"past_the_edge (TBLayout): a list cut without a cue: 40 px of what it holds lie past "
                                   "the edge of the screen"});
}

// A window's text whose glyphs run out of the window, though its rectangle
// lies inside the frame, is told; the check before this kind passed it.
TEST_F(ZorvaLayout, ATextDrawnOutsideItsWindowsFrameIsReported) {
    expectOnly("outside_frame.tb.txt",
               {"word_too_wide (TBEditField): its text is drawn outside the frame of its window narrow_window (TBWindow)"});
}

// Identifiers shown where a player should read names are told, each by what
// it shows; counts, versions and addresses beside them are not.
TEST_F(ZorvaLayout, AnIdentifierShownAsTextIsReported) {
    expectOnly("identifiers.tb.txt",
               {"achievement_id (TBTextField): shows the identifier \"ach_craft_tornado_x\" as text",
                "bundle_id (TBTextField): shows the identifier \"com.zorva.spacecombat\" as text"});
}

// Amounts and counts grouped otherwise than the language writes them are
// told in that language, and numbers that are no amounts never are.
TEST_F(ZorvaLayout, ANumberGroupedAgainstItsLanguageIsReported) {
    const std::string layout = std::string(GRELT_SOURCE_DIR) + "/tests/shell/linux/layout/numbers.tb.txt";
    const ProgramRun result = check("--size 640x360 --layout '" + layout + "'");
    EXPECT_EQ(result.status, 1) << result.err;
    const std::vector<std::string> said = lines(result.out);
    const std::string told = "a number grouped against its language: ";
    const std::string nbsp = "\u00A0";
    std::size_t expected = 0;
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        const bool russian = std::string(language) == "ru";
        const std::string at = std::string("LAYOUT window numbers.tb.txt 640x360 ") + language + ": widget ";
        std::vector<std::string> findings = {
            "quest_counts (TBTextField): " + told + "\"3187\"",
            "quest_counts (TBTextField): " + told + "\"5000\"",
            "upgrade_counts (TBTextField): " + told + "\"2218\", which it writes \"2" + (russian ? nbsp : ",") + "218\"",
        };
        findings.push_back(russian ? "amount_with_commas (TBTextField): " + told + "\"2,431,971\", which it writes \"2" +
                                         nbsp + "431" + nbsp + "971\""
                                   : "amount_with_spaces (TBTextField): " + told + "\"5" + nbsp +
                                         "000\", which it writes \"5,000\"");
        for (const std::string& finding : findings) {
            EXPECT_TRUE(anyLine(said, at + finding)) << language << ": " << finding << "\n" << result.out;
        }
        expected += findings.size();
    }
    EXPECT_EQ(said.size(), expected) << "nothing else\n" << result.out;
}

TEST_F(ZorvaLayout, ACleanLayoutHasNoFinding) {
    const std::string layout = std::string(GRELT_SOURCE_DIR) + "/tests/shell/linux/layout/clean.tb.txt";
    const ProgramRun result = check("--size 640x360 --layout '" + layout + "'");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
}

// What CI asks of every screen of the game: at the three sizes, in the four
// languages, nothing to report.
TEST_F(ZorvaLayout, EveryScreenOfTheGameIsClean) {
    const ProgramRun result = check("");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(ZorvaLayout, TheCheckRefusesWhatElseWouldSteerTheRun) {
    for (const std::string& args : {std::string("--check-layout --mission ss_flamy_battle_1"),
                                    std::string("--check-layout --show-window info"),
                                    std::string("--layout nowhere.tb.txt"),
                                    std::string("--check-layout-pass xx --size 32x18")}) {
        const ProgramRun result = run(args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_EQ(lines(result.err).size(), 1u) << args << ": " << result.err;
    }
}

} // namespace
