/*
 * Reads node text, from strings, files and a host file hook, and checks the tree, the typed values
 * and the error text that result. Two table-driven suites cover value parsing and problem reports;
 * the single tests cover nesting, includes, limits and path resolution. Two kinds of failure are
 * kept apart: a source that cannot be read as a whole makes the read return false, while a problem
 * inside the text is only noted in GetError and the read still returns true. A test of the second
 * kind must therefore look at the error text, not at the result.
 */
#include "tb/TBNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tb/TBFile.h"

using namespace tb;

namespace {

// Turns a value into "type:text", so one string comparison checks both the type and the content.
// Arrays recurse into their items: "n 300 200" becomes "[int:300,int:200]". Floats use the value's
// own text form, which is why the tables expect "1e+11" and not a full row of digits.
std::string Describe(const TBValue& v) {
    switch (v.GetType()) {
        case TBValue::TYPE_NULL: return "null";
        case TBValue::TYPE_INT: return "int:" + std::to_string(v.GetInt());
        case TBValue::TYPE_FLOAT: return std::string("float:") + v.GetString();
        case TBValue::TYPE_STRING: return std::string("str:") + v.GetString();
        case TBValue::TYPE_ARRAY: {
            std::string s = "[";
            for (int i = 0; i < v.GetArrayLength(); ++i) s += (i ? "," : "") + Describe(*v.GetArray()->GetValue(i));
            return s + "]";
        }
        default: return "obj";
    }
}

// The text to read, the node to look up in it (steps parted by ">"), and what Describe must give
// for that node's value.
struct ValueCase {
    const char* text;
    const char* path;
    const char* expected;
};

class NodeValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NodeValueTest, ReadsTypedValue) {
    TBNode root;
    ASSERT_TRUE(root.ReadData(GetParam().text)) << root.GetError();
    TBNode* n = root.GetNode(GetParam().path);
    // Must stop here when the path leads nowhere, as the next line dereferences the node.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Describe(n->GetValue()), GetParam().expected);
}

// The cases pin where one form turns into another. Number-like parts separated by spaces make an
// array, but "1,2,3" without spaces stays a string, and so do plain words such as "bottom left".
// Quotes are kept after a bare name and removed after a colon. A number too large for an int
// becomes a float (99999999999), an exponent without digits stays text ("4E"), and a backslash at
// the line's end joins the quoted string on the next line: "A" and "B" give "AB".
INSTANTIATE_TEST_SUITE_P(
    Values, NodeValueTest,
    ::testing::Values(
        ValueCase{"n 12", "n", "int:12"},
        ValueCase{"n: -7", "n", "int:-7"},
        ValueCase{"n 1.5", "n", "float:1.5"},
        ValueCase{"n word", "n", "str:word"},
        ValueCase{"n bottom left", "n", "str:bottom left"},
        ValueCase{"n \"kept\"", "n", "str:\"kept\""},
        ValueCase{"n: \"a \\\"q\\\" \\\\ \\n\\t\"", "n", "str:a \"q\" \\ \n\t"},
        ValueCase{"n: 'single \"q\"'", "n", "str:single \"q\""},
        ValueCase{"n: \"\\x41\\x4a\"", "n", "str:AJ"},
        ValueCase{"n 12dp", "n", "str:12dp"},
        ValueCase{"n: 1px ", "n", "str:1px "},
        ValueCase{"n @TAP_TO_CONTINUE", "n", "str:@TAP_TO_CONTINUE"},
        ValueCase{"n 300 200", "n", "[int:300,int:200]"},
        ValueCase{"n 300dp, 20px", "n", "[str:300dp,str:20px]"},
        ValueCase{"n 1,2,3", "n", "str:1,2,3"},
        ValueCase{"n: [1, 2.5, \"x, y\", word]", "n", "[int:1,float:2.5,str:x, y,str:word]"},
        ValueCase{"n: []", "n", "[]"},
        ValueCase{"n Don't panic, really", "n", "str:Don't panic, really"},
        ValueCase{"n 99999999999", "n", "float:1e+11"},
        ValueCase{"n", "n", "null"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>text", "str:Hi, there"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>size", "[int:1,int:2]"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>gravity", "str:bottom left"},
        ValueCase{"TBTextField: text: \"@TAP_TO_CONTINUE\", gravity: bottom left, skin: WhiteText", "TBTextField>skin",
                  "str:WhiteText"},
        ValueCase{"lp: min-width: 100dp, max-width: 20", "lp>min-width", "str:100dp"},
        ValueCase{"title: Warning", "title", "null"},
        ValueCase{"n: 'it\\'s', m: \"\\'q\\'\"", "n>m", "str:'q'"},
        ValueCase{"n: 'it\\'s'", "n", "str:it's"},
        ValueCase{"n 1.0E-8", "n", "float:1e-08"},
        ValueCase{"n: -2.5E+3", "n", "float:-2500"},
        ValueCase{"n 2e3", "n", "float:2000"},
        ValueCase{"n 1.0E-8 3E2px", "n", "[float:1e-08,str:3E2px]"},
        ValueCase{"n: [1.0E-8, 1e-8, 4E]", "n", "[float:1e-08,float:1e-08,str:4E]"},
        ValueCase{"w: first: \"Foo\", second: \"A\" \\\n\t\"B\"", "w>first", "str:Foo"},
        ValueCase{"w: first: \"Foo\", second: \"A\" \\\n\t\"B\"", "w>second", "str:AB"}));

TEST(TBNode, NestsByTabs) {
    // The same tree with both kinds of line end; a carriage return left on a name would make the
    // lookups fail.
    for (const char* text : {"a\n\tb\n\t\tc\n\td\ne\n", "a\r\n\tb\r\n\t\tc\r\n\td\r\ne\r\n"}) {
        TBNode root;
        ASSERT_TRUE(root.ReadData(text));
        EXPECT_EQ(root.GetError(), "");
        ASSERT_EQ(root.GetChildCount(), 2) << text;
        EXPECT_NE(root.GetNode("a>b>c"), nullptr) << text;
        EXPECT_NE(root.GetNode("a>d"), nullptr) << text;
        // "d" has one tab, so it closes "b" and becomes its sibling under "a".
        EXPECT_EQ(root.GetNode("a>b>d"), nullptr) << text;
        EXPECT_STREQ(root.GetChild(1)->GetName(), "e");
    }
    // Spaces are not indentation: a line indented by spaces is at the top.
    TBNode root;
    ASSERT_TRUE(root.ReadData("a\n    b 1\n"));
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetValueInt("b", 0), 1);
}

TEST(TBNode, SkipsCommentsBlankLinesAndBom) {
    TBNode root;
    // The byte order mark stands before the "#". If it were not skipped, that line would not begin
    // with the comment sign and could add a second top node. The comment and blank line below "a"
    // must not end its block either.
    ASSERT_TRUE(root.ReadData("\xEF\xBB\xBF# header\n\na\n\t# inside\n\n\tb 1\n"));
    EXPECT_EQ(root.GetValueInt("a>b", 0), 1);
    EXPECT_EQ(root.GetChildCount(), 1);
}

TEST(TBNode, InlineChildrenAndIndentedChildrenCombine) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("TBButton: id: ok, text: Go\n\tlp: width: 40\n"));
    TBNode* b = root.GetNode("TBButton");
    ASSERT_NE(b, nullptr);
    // "id" and "text" from the line itself, then "lp" from the indented line, appended after them.
    ASSERT_EQ(b->GetChildCount(), 3);
    EXPECT_STREQ(b->GetChild(2)->GetName(), "lp");
    EXPECT_EQ(root.GetValueInt("TBButton>lp>width", 0), 40);
}

TEST(TBNode, AKeyFollowedByAnotherKeyTakesTheRestOfTheLineAsChildren) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("TBWidget: id: bar, lp: width: 200, height: 12\nnext: a: b: 1, c: \"x, y\", d: 2\n"));
    EXPECT_EQ(root.GetError(), "");
    TBNode* w = root.GetNode("TBWidget");
    ASSERT_NE(w, nullptr);
    // Two children, not three: "height" belongs to "lp", because a key directly followed by
    // another key takes everything up to the line's end. In the same way "b", "c" and "d" of the
    // next line all land under "a".
    ASSERT_EQ(w->GetChildCount(), 2);
    EXPECT_STREQ(w->GetValueString("id", ""), "bar");
    TBNode* lp = w->GetNode("lp");
    ASSERT_NE(lp, nullptr);
    EXPECT_TRUE(lp->GetValue().IsNull());
    EXPECT_EQ(lp->GetValueInt("width", 0), 200);
    EXPECT_EQ(lp->GetValueInt("height", 0), 12);
    EXPECT_EQ(root.GetValueInt("next>a>b", 0), 1);
    EXPECT_STREQ(root.GetValueString("next>a>c", ""), "x, y");
    EXPECT_EQ(root.GetValueInt("next>a>d", 0), 2);
    // Text and references are values, not keys.
    ASSERT_TRUE(root.ReadData("w: text: \"a: b\", ref: @a: 1\n"));
    EXPECT_STREQ(root.GetValueString("w>text", ""), "a: b");
    EXPECT_EQ(root.GetNode("w>text>a"), nullptr);
}

TEST(TBNode, PathLookupAndDefaults) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("WindowInfo\n\ttitle: \"T\"\n\tsize 10 20\n"));
    EXPECT_STREQ(root.GetValueString("WindowInfo>title", "x"), "T");
    EXPECT_STREQ(root.GetValueString("WindowInfo>missing", "x"), "x");
    // The default also comes back when the first step of the path is missing, not just the last.
    EXPECT_EQ(root.GetValueInt("Nope>size", 5), 5);
    EXPECT_EQ(root.GetNode("WindowInfo>size")->GetValue().GetArrayLength(), 2);
    // Makes both missing steps, "A" and "B" below it. The lookup after it must find the very same
    // node, not a second one.
    TBNode* created = root.GetNode("A>B", TBNode::GET_MISS_POLICY_CREATE);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(root.GetNode("A>B"), created);
}

// The report is only a part of the expected error text, so a case can pin the line number or leave
// it out.
struct ReportCase {
    const char* text;
    const char* report;
};

class NodeReportTest : public ::testing::TestWithParam<ReportCase> {};

// A problem is reported with its file and line, and the lines after it are
// still read (the last line of every case is "z 1").
TEST_P(NodeReportTest, ReportsAndReadsOn) {
    TBNode root;
    const std::string text = std::string(GetParam().text) + "z 1\n";
    // True although every case has a problem in it: such problems are reported without failing the
    // read.
    EXPECT_TRUE(root.ReadData(text.c_str(), text.size(), "f.tb.txt"));
    EXPECT_NE(root.GetError().find(GetParam().report), std::string::npos) << root.GetError();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the error begins with the file name.
    EXPECT_EQ(root.GetError().rfind("f.tb.txt:", 0), 0u) << root.GetError();
    EXPECT_EQ(root.GetValueInt("z", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Reports, NodeReportTest,
                         ::testing::Values(ReportCase{"a\n\t\tb\n\tc\n", ":2: bad indentation"},
                                           ReportCase{"@include nowhere\n", ":1: @include of a node not read"},
                                           ReportCase{"later\n\t@include z\n", "not read (yet): z"},
                                           ReportCase{"a\n\tb 1\n\t@include a\n", ":3: @include of an enclosing node"},
                                           ReportCase{"@include\n", "@include needs an argument"},
                                           ReportCase{"@file /etc/hostname\n", "leaves the data tree"},
                                           ReportCase{"@file: \"missing.tb.txt\"\n", "cannot read included file missing.tb.txt"},
                                           ReportCase{"@else\n\tx 1\n", "@else without @if"}));

TEST(TBNode, DataWithANulByteIsRefused) {
    TBNode root;
    const char text[] = "a 1\nb \0 2\n";
    // The length is passed because a plain C string would end at the NUL byte. sizeof also counts
    // the literal's own terminator, hence the - 1. "a 1\n" takes 4 bytes and "b " two more, which
    // puts the NUL at offset 6.
    EXPECT_FALSE(root.ReadData(text, sizeof(text) - 1, "bin.tb.txt"));
    // Nothing is kept, not even the good first line.
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_NE(root.GetError().find("bin.tb.txt: not a text file (NUL byte at offset 6)"), std::string::npos)
        << root.GetError();
}

TEST(TBNode, TooDeepNestingIsReportedNotACrash) {
    std::string text;
    // Line i is indented by i tabs, so every line is the child of the one before it: 500 levels in
    // all.
    for (int i = 0; i < 500; ++i) text += std::string(static_cast<size_t>(i), '\t') + "n\n";
    TBNode root;
    EXPECT_TRUE(root.ReadData(text.c_str()));
    EXPECT_NE(root.GetError().find("nesting too deep"), std::string::npos);
    int depth = 0;
    for (TBNode* n = root.GetFirstChild(); n; n = n->GetFirstChild()) ++depth;
    // The levels up to the limit are kept and the deeper lines are left out, so code that recurses
    // over a tree has a bounded depth.
    EXPECT_EQ(depth, 127);
}

TEST(TBNode, IncludeExpandsTemplatesWithinBudget) {
    // Each level doubles the previous one: the reader must stop, not explode.
    std::string text = "t0\n\tx 1\n";
    // An include copies the children of the named node, so t1 holds 2 nodes, t2 holds 4, and t39
    // would hold 2 to the power of 39, about 550 billion, from a text of some hundred lines.
    for (int i = 1; i < 40; ++i) {
        const std::string name = std::to_string(i), previous = std::to_string(i - 1);
        text += "t" + name + "\n\t@include t" + previous + "\n\t@include t" + previous + "\n";
    }
    TBNode root;
    EXPECT_TRUE(root.ReadData(text.c_str()));
    EXPECT_NE(root.GetError().find("too many nodes"), std::string::npos);

    TBNode small;
    ASSERT_TRUE(small.ReadData("tmpl\n\ta 1\n\tb 2\nuse\n\t@include tmpl\n\tc 3\n")) << small.GetError();
    // "a" and "b" from the template plus the node's own "c"; the node "tmpl" itself is not copied.
    EXPECT_EQ(small.GetNode("use")->GetChildCount(), 3);
    EXPECT_EQ(small.GetValueInt("use>b", 0), 2);
}

TEST(TBNode, FileIncludeIsRelativeToIncludingFile) {
    TBNode root;
    ASSERT_TRUE(root.ReadFile("tests/kits/tb/fixtures/include/main.tb.txt")) << root.GetError();
    EXPECT_STREQ(root.GetValueString("root>included", ""), "yes");
    EXPECT_EQ(root.GetValueInt("root>nested>deep", 0), 2);
    EXPECT_EQ(root.GetValueInt("root>after", 0), 1);
    // Pins the order as well: the included node must be the first child of "root", not merely be
    // somewhere below it.
    EXPECT_STREQ(root.GetNode("root")->GetChild(0)->GetName(), "included");
}

TEST(TBNode, SelfIncludingFileStopsAtTheIncludeDepth) {
    TBNode root;
    // Still true: running into the include limit is a reported problem, not a failed read.
    EXPECT_TRUE(root.ReadFile("tests/kits/tb/fixtures/include/self.tb.txt"));
    EXPECT_NE(root.GetError().find("includes nested too deep"), std::string::npos) << root.GetError();
}

TEST(TBNode, FileIncludeCannotLeaveTheDataTree) {
    TBNode root;
    EXPECT_TRUE(root.ReadFile("tests/kits/tb/fixtures/include/escape.tb.txt"));
    EXPECT_NE(root.GetError().find("leaves the data tree"), std::string::npos) << root.GetError();
}

TEST(TBNode, MissingFileIsAnError) {
    TBNode root;
    // False, unlike a missing file named by an include, because here there is no text at all to
    // read.
    EXPECT_FALSE(root.ReadFile("tests/kits/tb/fixtures/nope.tb.txt"));
    EXPECT_FALSE(root.GetError().empty());
}

// A folder opens like a file on Linux and then claims an endless size.
TEST(TBNode, AFolderIsNoFile) {
    TBNode root;
    EXPECT_FALSE(root.ReadFile("tests/kits/tb/fixtures"));
    EXPECT_FALSE(root.GetError().empty());
    std::vector<char> bytes;
    // The file helper must refuse the folder by itself, not just the node reader built on it.
    EXPECT_FALSE(TBFile::ReadAll("tests/kits/tb/fixtures", bytes));
}

TEST(TBNode, ReadsThroughTheHostFileHook) {
    TBFile::SetOpener([](const char* name, TBFile::TBFileMode) -> TBFile* {
        // Serves its text from memory. Read follows the fread manner of element size and count,
        // supports only single bytes, and returns what is left: with the 9 bytes here, a larger
        // request gets 9 and the next one gets 0.
        struct MemFile : TBFile {
            std::string data = "hooked 1\n";
            size_t pos = 0;
            long Size() override { return static_cast<long>(data.size()); }
            size_t Read(void* buf, size_t elem, size_t count) override {
                if (elem != 1) return 0;
                size_t n = std::min(count, data.size() - pos);
                std::memcpy(buf, data.data() + pos, n);
                pos += n;
                return n;
            }
        };
        // Other names get null, which tells the caller that the file could not be opened.
        return std::string(name) == "virtual.tb.txt" ? new MemFile : nullptr;
    });
    TBNode root;
    bool ok = root.ReadFile("virtual.tb.txt");
    // The hook is global, so it is removed before the assertion: a failing ASSERT leaves the test
    // at once, and later tests would then open their files through the hook.
    TBFile::SetOpener(nullptr);
    ASSERT_TRUE(ok) << root.GetError();
    EXPECT_EQ(root.GetValueInt("hooked", 0), 1);
}

TEST(TBFile, ResolveDataPath) {
    std::string out;
    // The including file's name is dropped, leaving data/gui/hangar; ".." goes up to data/gui, and
    // the rest is added.
    EXPECT_TRUE(tb_resolve_data_path("data/gui/hangar/a.tb.txt", "../common/b.tb.txt", out));
    EXPECT_EQ(out, "data/gui/common/b.tb.txt");
    EXPECT_TRUE(tb_resolve_data_path("a.tb.txt", "./x/y.txt", out));
    EXPECT_EQ(out, "x/y.txt");
    // The first ".." uses up "data"; the second would climb above the starting folder, so the path
    // is refused.
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "../../x", out));
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "/etc/passwd", out));
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "", out));
}

}  // namespace
