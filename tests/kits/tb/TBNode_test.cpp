#include "tb/TBNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tb/TBFile.h"

using namespace tb;

namespace {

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
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Describe(n->GetValue()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NodeValueTest,
    ::testing::Values(
        ValueCase{"n 12", "n", "int:12"},
        ValueCase{"n: -7", "n", "int:-7"},
        ValueCase{"n 1.5", "n", "float:1.5"},
        ValueCase{"n word", "n", "str:word"},
        ValueCase{"n bottom left", "n", "str:bottom left"},
        ValueCase{"n: \"a \\\"q\\\" \\\\ \\n\\t\"", "n", "str:a \"q\" \\ \n\t"},
        ValueCase{"n 'single \\' q'", "n", "str:single ' q"},
        ValueCase{"n \"\\u00e9\"", "n", "str:\xC3\xA9"},
        ValueCase{"n 12dp", "n", "str:12dp"},
        ValueCase{"n 4px", "n", "str:4px"},
        ValueCase{"n @TAP_TO_CONTINUE", "n", "str:@TAP_TO_CONTINUE"},
        ValueCase{"n 300 200", "n", "[int:300,int:200]"},
        ValueCase{"n 300dp, 20px", "n", "[str:300dp,str:20px]"},
        ValueCase{"n [1, 2.5, \"x, y\", word]", "n", "[int:1,float:2.5,str:x, y,str:word]"},
        ValueCase{"n []", "n", "[]"},
        ValueCase{"n Don't panic, really", "n", "str:Don't panic, really"},
        ValueCase{"n 99999999999", "n", "float:1e+11"},
        ValueCase{"n", "n", "null"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>text", "str:Hi, there"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>size", "[int:1,int:2]"},
        ValueCase{"w: text: \"Hi, there\", size: [1, 2], gravity: bottom left", "w>gravity", "str:bottom left"},
        ValueCase{"TBTextField: text: \"@TAP_TO_CONTINUE\", gravity: bottom left, skin: WhiteText", "TBTextField>skin",
                  "str:WhiteText"},
        ValueCase{"lp: min-width: 100dp, max-width: 20", "lp>min-width", "str:100dp"},
        ValueCase{"title: Warning", "title", "str:Warning"}));

TEST(TBNode, NestsByTabsOrSpaces) {
    for (const char* text : {"a\n\tb\n\t\tc\n\td\ne\n", "a\n  b\n    c\n  d\ne\n", "a\r\n    b\r\n        c\r\n    d\r\ne\r\n"}) {
        TBNode root;
        ASSERT_TRUE(root.ReadData(text)) << root.GetError();
        ASSERT_EQ(root.GetChildCount(), 2) << text;
        EXPECT_NE(root.GetNode("a>b>c"), nullptr) << text;
        EXPECT_NE(root.GetNode("a>d"), nullptr) << text;
        EXPECT_EQ(root.GetNode("a>b>d"), nullptr) << text;
        EXPECT_STREQ(root.GetChild(1)->GetName(), "e");
    }
}

TEST(TBNode, SkipsCommentsBlankLinesAndBom) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("\xEF\xBB\xBF# header\n\na\n\t# inside\n\n\tb 1\n"));
    EXPECT_EQ(root.GetValueInt("a>b", 0), 1);
    EXPECT_EQ(root.GetChildCount(), 1);
}

TEST(TBNode, InlineChildrenAndIndentedChildrenCombine) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("TBButton: id: ok, text: Go\n\tlp: width: 40\n"));
    TBNode* b = root.GetNode("TBButton");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetChildCount(), 3);
    EXPECT_STREQ(b->GetChild(2)->GetName(), "lp");
    EXPECT_EQ(root.GetValueInt("TBButton>lp>width", 0), 40);
}

TEST(TBNode, PathLookupAndDefaults) {
    TBNode root;
    ASSERT_TRUE(root.ReadData("WindowInfo\n\ttitle \"T\"\n\tsize 10 20\n"));
    EXPECT_STREQ(root.GetValueString("WindowInfo>title", "x"), "T");
    EXPECT_STREQ(root.GetValueString("WindowInfo>missing", "x"), "x");
    EXPECT_EQ(root.GetValueInt("Nope>size", 5), 5);
    EXPECT_EQ(root.GetNode("WindowInfo>size")->GetValue().GetArrayLength(), 2);
    TBNode* created = root.GetNode("A>B", TBNode::GET_MISS_POLICY_CREATE);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(root.GetNode("A>B"), created);
}

struct BadCase {
    const char* text;
    const char* message;
};

class NodeErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(NodeErrorTest, ReportsErrorWithLine) {
    TBNode root;
    EXPECT_FALSE(root.ReadData(GetParam().text, std::char_traits<char>::length(GetParam().text), "f.tb.txt"));
    EXPECT_NE(root.GetError().find(GetParam().message), std::string::npos) << root.GetError();
    EXPECT_EQ(root.GetError().rfind("f.tb.txt:", 0), 0u) << root.GetError();
}

INSTANTIATE_TEST_SUITE_P(Errors, NodeErrorTest,
                         ::testing::Values(BadCase{"a\n\t\tb\n\tc\n", ":3: bad indentation"},
                                           BadCase{"a\n\tb\n  c\n", "bad indentation"},
                                           BadCase{"a \"open\n", ":1: unterminated string"},
                                           BadCase{"a \"x\" y\n", "unexpected text after string"},
                                           BadCase{"a [1, 2\n", "unterminated array"},
                                           BadCase{"a [1, [2]]\n", "nested arrays"},
                                           BadCase{"a: k: 1, 2\n", "expected a property name"},
                                           BadCase{"a: k: 1, j 2\n", "expected ':'"},
                                           BadCase{"a \"\\u12\"\n", "bad \\u escape"},
                                           BadCase{"@include nowhere\n", "unknown node"},
                                           BadCase{"a\n\t@include a\n", "enclosing node"},
                                           BadCase{"@file /etc/hostname\n", "leaves the data tree"}));

TEST(TBNode, TooDeepNestingIsAnErrorNotACrash) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += std::string(static_cast<size_t>(i), ' ') + "n\n";
    TBNode root;
    EXPECT_FALSE(root.ReadData(text.c_str()));
    EXPECT_NE(root.GetError().find("nesting too deep"), std::string::npos);
}

TEST(TBNode, IncludeExpandsTemplatesWithinBudget) {
    // Each level doubles the previous one: the reader must stop, not explode.
    std::string text = "t0\n\tx 1\n";
    for (int i = 1; i < 40; ++i)
        text += "t" + std::to_string(i) + "\n\t@include t" + std::to_string(i - 1) + "\n\t@include t" + std::to_string(i - 1) + "\n";
    TBNode root;
    EXPECT_FALSE(root.ReadData(text.c_str()));
    EXPECT_NE(root.GetError().find("too many nodes"), std::string::npos);

    TBNode small;
    ASSERT_TRUE(small.ReadData("tmpl\n\ta 1\n\tb 2\nuse\n\t@include tmpl\n\tc 3\n")) << small.GetError();
    EXPECT_EQ(small.GetNode("use")->GetChildCount(), 3);
    EXPECT_EQ(small.GetValueInt("use>b", 0), 2);
}

TEST(TBNode, FileIncludeIsRelativeToIncludingFile) {
    TBNode root;
    ASSERT_TRUE(root.ReadFile("tests/kits/tb/fixtures/include/main.tb.txt")) << root.GetError();
    EXPECT_STREQ(root.GetValueString("root>included", ""), "yes");
    EXPECT_EQ(root.GetValueInt("root>nested>deep", 0), 2);
    EXPECT_EQ(root.GetValueInt("root>after", 0), 1);
    EXPECT_STREQ(root.GetNode("root")->GetChild(0)->GetName(), "included");
}

TEST(TBNode, SelfIncludingFileStopsAtTheIncludeDepth) {
    TBNode root;
    EXPECT_FALSE(root.ReadFile("tests/kits/tb/fixtures/include/self.tb.txt"));
    EXPECT_NE(root.GetError().find("includes nested too deep"), std::string::npos) << root.GetError();
}

TEST(TBNode, FileIncludeCannotLeaveTheDataTree) {
    TBNode root;
    EXPECT_FALSE(root.ReadFile("tests/kits/tb/fixtures/include/escape.tb.txt"));
    EXPECT_NE(root.GetError().find("leaves the data tree"), std::string::npos) << root.GetError();
}

TEST(TBNode, MissingFileIsAnError) {
    TBNode root;
    EXPECT_FALSE(root.ReadFile("tests/kits/tb/fixtures/nope.tb.txt"));
    EXPECT_FALSE(root.GetError().empty());
}

TEST(TBNode, ReadsThroughTheHostFileHook) {
    TBFile::SetOpener([](const char* name, TBFile::TBFileMode) -> TBFile* {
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
        return std::string(name) == "virtual.tb.txt" ? new MemFile : nullptr;
    });
    TBNode root;
    bool ok = root.ReadFile("virtual.tb.txt");
    TBFile::SetOpener(nullptr);
    ASSERT_TRUE(ok) << root.GetError();
    EXPECT_EQ(root.GetValueInt("hooked", 0), 1);
}

TEST(TBFile, ResolveDataPath) {
    std::string out;
    EXPECT_TRUE(tb_resolve_data_path("data/gui/hangar/a.tb.txt", "../common/b.tb.txt", out));
    EXPECT_EQ(out, "data/gui/common/b.tb.txt");
    EXPECT_TRUE(tb_resolve_data_path("a.tb.txt", "./x/y.txt", out));
    EXPECT_EQ(out, "x/y.txt");
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "../../x", out));
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "/etc/passwd", out));
    EXPECT_FALSE(tb_resolve_data_path("data/a.tb.txt", "", out));
}

}  // namespace
