#include "engine/render/ShaderPreprocessor.h"

#include <string>
#include <vector>

#include "engine/core/FileSystemHelpers.h"

namespace grelt {

const std::string_view kShaderPreamble =
    "#ifdef GL_ES\n"
    "#define LOWP lowp\n"
    "#define MEDIUMP mediump\n"
    "precision highp float;\n"
    "#else\n"
    "#define LOWP\n"
    "#define MEDIUMP\n"
    "#endif\n";

namespace {

// One include already spliced into the text: where its bytes lie, so that a
// later include found inside them can be traced back through its parents.
struct Splice {
    std::size_t begin;
    std::size_t end;
    std::string name;
    int parent;  // index into the splice list, -1 for the shader itself
};

// The innermost splice that contains position, or -1.
int owner(const std::vector<Splice>& splices, std::size_t position) {
    int found = -1;
    for (std::size_t i = 0; i < splices.size(); ++i) {
        if (splices[i].begin <= position && position < splices[i].end) {
            // Later splices are nested deeper (they were spliced into text
            // that was already there).
            found = static_cast<int>(i);
        }
    }
    return found;
}

bool isAncestor(const std::vector<Splice>& splices, int index, const std::string& name) {
    for (int i = index; i >= 0; i = splices[static_cast<std::size_t>(i)].parent) {
        if (splices[static_cast<std::size_t>(i)].name == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string preprocessShaderSource(std::string_view source, std::string_view path, const ShaderFileReader& readFile,
                                   std::string* error) {
    std::string text(source);
    if (!path.empty() && readFile) {
        const std::string dir = FileSystemHelpers::getFileDirectory(path);
        std::vector<Splice> splices;
        static constexpr std::string_view kInclude = "#include";
        // Includes repeated without a cycle still multiply; no shader is
        // anywhere near this.
        static constexpr std::size_t kMaxExpandedSize = 16u << 20;
        // Everything before the last expanded include holds no include line,
        // so searching on from there finds what a search from the start would.
        std::size_t searchFrom = 0;
        while (true) {
            const std::size_t at = text.find(kInclude, searchFrom);
            if (at == std::string::npos) {
                break;
            }
            const std::size_t open = text.find('"', at + kInclude.size());
            if (open == std::string::npos) {
                break;
            }
            const std::size_t close = text.find('"', open + 1);
            if (close == std::string::npos || close == open + 1) {
                break;
            }
            const std::string name = text.substr(open + 1, close - open - 1);
            const std::string filePath = FileSystemHelpers::pathConcatenate(dir, name);
            if (!FileSystemHelpers::isSafeRelativePath(filePath)) {
                break;
            }
            // A file that (through others) includes itself would expand
            // forever; stop with the text as it stands.
            const int parent = owner(splices, at);
            if (isAncestor(splices, parent, filePath)) {
                if (error != nullptr) {
                    *error = "cyclic shader include: " + filePath;
                }
                break;
            }
            std::optional<std::string> bytes = readFile(filePath);
            if (!bytes) {
                break;
            }
            const std::size_t removed = close + 1 - at;
            if (text.size() - removed + bytes->size() > kMaxExpandedSize) {
                if (error != nullptr) {
                    *error = "shader source too large after includes: " + filePath;
                }
                break;
            }
            text.replace(at, removed, *bytes);
            // Shift the recorded splices to the new text.
            const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(bytes->size()) - static_cast<std::ptrdiff_t>(removed);
            for (Splice& splice : splices) {
                if (splice.begin > at) {
                    splice.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(splice.begin) + delta);
                }
                if (splice.end > at) {
                    splice.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(splice.end) + delta);
                }
            }
            splices.push_back(Splice{at, at + bytes->size(), filePath, parent});
            searchFrom = at;
        }
    }
    std::string result;
    result.reserve(kShaderPreamble.size() + text.size());
    result.append(kShaderPreamble);
    result.append(text);
    return result;
}

}  // namespace grelt
