/*
 * Checks the path helpers on plain strings, with no file system involved. Two of them are driven
 * by tables: one maps each input to its normalised form, the other says whether a relative path is
 * acceptable. The rest are direct calls, and for every helper both slash directions count as
 * separators.
 */
#include "engine/core/FileSystemHelpers.h"

#include <gtest/gtest.h>

namespace grelt::FileSystemHelpers {
namespace {

struct PathCase {
    const char* input;
    const char* expected;
};

class Normalize : public ::testing::TestWithParam<PathCase> {};

TEST_P(Normalize, Table) {
    EXPECT_EQ(normalizePath(GetParam().input), GetParam().expected) << GetParam().input;
}

// In "a/../../x" the first ".." cancels "a" and the second has nothing left to cancel, so it
// stays; after a leading slash it is dropped instead. A trailing slash survives, which is why
// "a/b/../" and "a/b/.." differ.
INSTANTIATE_TEST_SUITE_P(Table, Normalize,
                         ::testing::Values(PathCase{"", ""}, PathCase{"a/b/../c/x.glsl", "a/c/x.glsl"},
                                           PathCase{"a\\b\\..\\c\\x.glsl", "a/c/x.glsl"},
                                           PathCase{"a//b///c", "a/b/c"}, PathCase{"./a/./b/.", "a/b"},
                                           PathCase{"a/b/c/../../d", "a/d"}, PathCase{"a/b/../", "a/"},
                                           PathCase{"a/b/..", "a"}, PathCase{"../x", "../x"},
                                           PathCase{"a/../../x", "../x"}, PathCase{"/abs/path", "abs/path"},
                                           PathCase{"/../x", "x"}, PathCase{"data/", "data/"},
                                           PathCase{"/", "/"}));

TEST(FileSystemHelpers, FileDirectory) {
    EXPECT_EQ(getFileDirectory("a/b/../c/x.glsl"), "a/c/");
    EXPECT_EQ(getFileDirectory("a\\b\\..\\c\\x.glsl"), "a/c/");
    EXPECT_EQ(getFileDirectory("x.glsl"), "");
    EXPECT_EQ(getFileDirectory("data/shaders/"), "data/shaders/");
}

TEST(FileSystemHelpers, Concatenate) {
    EXPECT_EQ(pathConcatenate("data/shaders", "a.glsl"), "data/shaders/a.glsl");
    EXPECT_EQ(pathConcatenate("data/shaders/", "a.glsl"), "data/shaders/a.glsl");
    // Joining adds a slash only when neither kind already ends the first part, and leaves existing
    // backslashes alone. A second part that starts with a separator makes the whole result empty.
    EXPECT_EQ(pathConcatenate("data\\shaders\\", "a.glsl"), "data\\shaders\\a.glsl");
    EXPECT_EQ(pathConcatenate("data", "/etc/passwd"), "");
    EXPECT_EQ(pathConcatenate("data", "\\x"), "");
    EXPECT_EQ(pathConcatenate("", "a.glsl"), "a.glsl");
    EXPECT_EQ(pathConcatenate("data", ""), "data");
}

TEST(FileSystemHelpers, ConvertSeparators) {
    std::string p = "a\\b/c\\";
    convertSeparators(p);
    EXPECT_EQ(p, "a/b/c/");
}

struct SafeCase {
    std::string_view path;
    bool safe;
};

class SafePath : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafePath, Table) {
    EXPECT_EQ(isSafeRelativePath(GetParam().path), GetParam().safe) << GetParam().path;
}

// Dots inside a name, as in "a..b", pass, but a whole ".." component is refused even where
// "data/.." would not climb above the start. The last case gives its length, 13, because a view
// built from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Table, SafePath,
                         ::testing::Values(SafeCase{"data/configs/physics.json", true}, SafeCase{"a..b/c", true},
                                           SafeCase{"./data/x", true}, SafeCase{"", false},
                                           SafeCase{"/etc/passwd", false}, SafeCase{"\\\\server\\x", false},
                                           SafeCase{"C:/x", false}, SafeCase{"../x", false},
                                           SafeCase{"data/../../x", false}, SafeCase{"data\\..\\x", false},
                                           SafeCase{"data/..", false},
                                           SafeCase{std::string_view("data/x\0/../..", 13), false}));

} // namespace
} // namespace grelt::FileSystemHelpers
