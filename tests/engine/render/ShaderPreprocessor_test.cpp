/*
 * Checks the step that puts a fixed preamble before a shader source and replaces its include
 * directives with file contents. Files come through a reader callback, so the tests serve them
 * from a map and can see which paths were asked for. Include names are resolved against the
 * directory of the first shader, even inside nested files. An include that cannot be resolved ends
 * expansion quietly and leaves the rest of the text as it was, while a cycle or runaway growth
 * also fills in the error string.
 */
#include "engine/render/ShaderPreprocessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace grelt {
namespace {

// An in-memory file tree for the preprocessor. The reader captures this object by pointer, so the
// object must outlive each reader it hands out. Paths are logged before the lookup, so failed
// requests appear in the log too.
struct FakeFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
    ShaderFileReader reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            opened.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
};

TEST(ShaderPreprocessorTest, PreambleIsTheEightFixedLines) {
    EXPECT_EQ(kShaderPreamble.size(), 120u);
    EXPECT_EQ(std::string(kShaderPreamble).substr(0, 13), "#ifdef GL_ES\n");
    // The closing newline makes the shader's own first line start on a fresh line, as a directive
    // there needs.
    EXPECT_EQ(kShaderPreamble.back(), '\n');
}

TEST(ShaderPreprocessorTest, IncludeTable) {
    const std::string pre(kShaderPreamble);
    struct Case {
        const char* label;
        const char* source;
        const char* path;
        const char* expected;  // after the preamble
    };
    // A stop affects the whole remainder: after the missing file, the valid include of common.glsl
    // on the next line also stays as text. In the row where quotes are looked for past the line,
    // the first directive takes its name from the second line, so both lines collapse into one
    // copy of the file.
    const Case cases[] = {
        {"no include, byte for byte", "a\r\n#version 100\nb", "data/shaders/a.vert", "a\r\n#version 100\nb"},
        {"empty path expands nothing", "#include \"common.glsl\"\n", "", "#include \"common.glsl\"\n"},
        {"relative to the shader directory", "x\n#include \"common.glsl\"\ny", "data/shaders/a.vert",
         "x\nfloat common;\ny"},
        {"nested names stay relative to the first shader", "#include \"outer.glsl\"", "data/shaders/a.vert",
         "outer(float common;)"},
        {"missing file stops expansion", "#include \"missing.glsl\"\n#include \"common.glsl\"", "data/shaders/a.vert",
         "#include \"missing.glsl\"\n#include \"common.glsl\""},
        {"missing quotes stop expansion", "#include \"common.glsl\"\n#include common.glsl\n", "data/shaders/a.vert",
         "float common;\n#include common.glsl\n"},
        {"missing closing quote stops expansion", "#include \"common.glsl", "data/shaders/a.vert",
         "#include \"common.glsl"},
        // The name runs to the next quote wherever it is, even on a later line.
        {"quotes are looked for past the line", "#include common.glsl\n#include \"common.glsl\"",
         "data/shaders/a.vert", "float common;"},
        {"empty name stops expansion", "#include \"\"", "data/shaders/a.vert", "#include \"\""},
        {"expansion before a stop is kept", "#include \"common.glsl\" #include \"nope\"", "data/shaders/a.vert",
         "float common; #include \"nope\""},
        {"a path leaving the data tree is not read", "#include \"../../../etc/passwd\"", "data/shaders/a.vert",
         "#include \"../../../etc/passwd\""},
        {"the same file twice without a cycle", "#include \"common.glsl\"#include \"common.glsl\"",
         "data/shaders/a.vert", "float common;float common;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeFiles fs;
        fs.files["data/shaders/common.glsl"] = "float common;";
        fs.files["data/shaders/outer.glsl"] = "outer(#include \"common.glsl\")";
        fs.files["etc/passwd"] = "secret";
        std::string error;
        EXPECT_EQ(preprocessShaderSource(c.source, c.path, fs.reader(), &error), pre + c.expected);
        // Stopping at an unresolved include is not reported: the error string stays empty in each
        // of these rows.
        EXPECT_TRUE(error.empty());
    }
}

TEST(ShaderPreprocessorTest, ReadsTheIncludedFileThroughTheReader) {
    FakeFiles fs;
    fs.files["data/shaders/common.glsl"] = "c";
    preprocessShaderSource("#include \"common.glsl\"", "data/shaders/a.vert", fs.reader());
    EXPECT_EQ(fs.opened, std::vector<std::string>{"data/shaders/common.glsl"});
}

TEST(ShaderPreprocessorTest, IncludeCyclesEndWithAnError) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> files;
        const char* expected;
    };
    // In the second case a.glsl gives "A" and pulls in b.glsl, which gives "B" and asks for a.glsl
    // again while that is still being expanded. That directive is left as text, so the result is
    // "AB" followed by it.
    const Case cases[] = {
        {"self", {{"s/a.glsl", "A#include \"a.glsl\""}}, "A#include \"a.glsl\""},
        {"two files", {{"s/a.glsl", "A#include \"b.glsl\""}, {"s/b.glsl", "B#include \"a.glsl\""}},
         "AB#include \"a.glsl\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeFiles fs;
        fs.files = c.files;
        std::string error;
        const std::string out = preprocessShaderSource("#include \"a.glsl\"", "s/main.frag", fs.reader(), &error);
        EXPECT_EQ(out, std::string(kShaderPreamble) + c.expected);
        EXPECT_NE(error.find("cyclic"), std::string::npos);
    }
}

TEST(ShaderPreprocessorTest, RunawayGrowthWithoutACycleStops) {
    FakeFiles fs;
    // Each level doubles: 2^40 copies would never finish.
    for (int i = 0; i < 40; ++i) {
        // Files l0 to l39 each include the next one twice and l40 holds 1 MiB. No file reaches
        // itself, so a check for cycles alone would let the expansion run on.
        const std::string level = std::to_string(i), nextLevel = std::to_string(i + 1);
        const std::string next = "l" + nextLevel + ".glsl";
        fs.files["s/l" + level + ".glsl"] =
            "#include \"" + next + "\"#include \"" + next + "\"";
    }
    fs.files["s/l40.glsl"] = std::string(1u << 20, 'x');
    std::string error;
    const std::string out = preprocessShaderSource("#include \"l0.glsl\"", "s/main.frag", fs.reader(), &error);
    EXPECT_FALSE(error.empty());
    // The expanded text may reach 16 MiB at most, with the preamble counted on top.
    EXPECT_LE(out.size(), (16u << 20) + kShaderPreamble.size());
}

}  // namespace
}  // namespace grelt
