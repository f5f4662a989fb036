// Prints a .tb.txt file as the node reader understood it: one node a line,
// two spaces of indent per depth, "name" or "name = value" with the value as
// typed (integer, float with a '.', "string" with C escapes, [array]). The
// reader's reports (a missing include, bad indentation) go to stderr, one a
// line, and the tree is still printed. Exits 1 when the file cannot be read
// or is not text.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tb/TBNode.h"

namespace {

std::string quote(const char* s) {
    std::string out = "\"";
    for (const char* p = s; *p; ++p) {
        switch (*p) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += *p;
        }
    }
    return out + "\"";
}

std::string format(const tb::TBValue& v) {
    switch (v.GetType()) {
        case tb::TBValue::TYPE_INT: return std::to_string(v.GetInt());
        case tb::TBValue::TYPE_FLOAT: {
            char buf[48];
            std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v.GetFloat()));
            std::string s = buf;
            // Keep floats recognisable as floats.
            if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
            return s;
        }
        case tb::TBValue::TYPE_STRING: return quote(v.GetString());
        case tb::TBValue::TYPE_ARRAY: {
            std::string s = "[";
            for (int i = 0; i < v.GetArrayLength(); ++i) {
                if (i) s += ", ";
                s += format(*v.GetArray()->GetValue(i));
            }
            return s + "]";
        }
        default: return "";
    }
}

void dump(const tb::TBNode* root) {
    // Iterative: included trees can be deeper than the stack allows.
    std::vector<std::pair<const tb::TBNode*, size_t>> pending;
    for (int i = root->GetChildCount() - 1; i >= 0; --i) pending.emplace_back(root->GetChild(i), 0);
    while (!pending.empty()) {
        auto [n, depth] = pending.back();
        pending.pop_back();
        std::string line(depth * 2, ' ');
        line += n->GetName();
        if (!n->GetValue().IsNull()) line += " = " + format(n->GetValue());
        std::puts(line.c_str());
        for (int i = n->GetChildCount() - 1; i >= 0; --i) pending.emplace_back(n->GetChild(i), depth + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tbdump FILE.tb.txt\n");
        return 2;
    }
    tb::TBNode root;
    bool read = root.ReadFile(argv[1]);
    if (!root.GetError().empty()) std::fprintf(stderr, "%s\n", root.GetError().c_str());
    if (!read) return 1;
    dump(&root);
    return 0;
}
