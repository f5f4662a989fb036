// Prints a .tb.txt file as the node reader understood it: one node a line,
// two spaces of indent per depth, "name" or "name = value" with the value as
// typed (integer, float, "string", [array]). Exits 1 with the reader's error
// when the file is malformed.
#include <cmath>
#include <cstdio>
#include <string>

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

void dump(const tb::TBNode* node, int depth) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const tb::TBNode* n = node->GetChild(i);
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        line += n->GetName();
        if (!n->GetValue().IsNull()) line += " = " + format(n->GetValue());
        std::puts(line.c_str());
        dump(n, depth + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tbdump FILE.tb.txt\n");
        return 2;
    }
    tb::TBNode root;
    if (!root.ReadFile(argv[1])) {
        std::fprintf(stderr, "tbdump: %s\n", root.GetError().c_str());
        return 1;
    }
    dump(&root, 0);
    return 0;
}
