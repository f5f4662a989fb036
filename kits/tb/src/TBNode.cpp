#include "tb/TBNode.h"

#include <cctype>
#include <cstring>

#include "tb/TBFile.h"

namespace tb {

namespace {

constexpr size_t kMaxDepth = 128;
constexpr int kMaxIncludeDepth = 8;
constexpr size_t kMaxNodes = 100000;

size_t count_nodes(const TBNode* n) {
    size_t c = 0;
    for (int i = 0; i < n->GetChildCount(); ++i) c += 1 + count_nodes(n->GetChild(i));
    return c;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (is_space(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (is_space(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// "12", "1.5", "12dp", "3px": the pieces a bare list may hold.
bool is_number_or_dimension(const std::string& s) {
    size_t len = s.size();
    if (len > 2 && (s.compare(len - 2, 2, "dp") == 0 || s.compare(len - 2, 2, "px") == 0)) len -= 2;
    bool fl;
    return tb_is_number(s.c_str(), len, &fl);
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

class TBNodeParser {
public:
    // The node budget is shared with the including file's parser, so
    // includes cannot multiply a tree past it either.
    TBNodeParser(TBNode* root, int include_depth, size_t* nodes)
        : root_(root), include_depth_(include_depth), nodes_(nodes ? nodes : &own_nodes_) {}

    bool Parse(const char* data, size_t len, TBNode* target, const std::string& filename);
    std::string error;

private:
    struct Level {
        std::string indent;
        TBNode* node;  // null: a line that cannot take children (an include)
    };

    bool Fail(const std::string& msg) {
        error = (filename_.empty() ? std::string("<data>") : filename_) + ":" + std::to_string(line_) + ": " + msg;
        return false;
    }
    bool ParseLine(const std::string& content, TBNode* parent, TBNode*& added);
    bool ParseInline(const std::string& text, TBNode* node);
    bool ParseValue(const std::string& text, TBValue& value);
    bool ParseQuoted(const std::string& text, size_t& pos, std::string& out);
    bool ParseArray(const std::string& text, TBValue& value);
    bool SplitTopLevel(const std::string& text, char sep, std::vector<std::string>& out);

    TBNode* root_;
    int include_depth_;
    size_t own_nodes_ = 0;
    size_t* nodes_;
    std::string filename_;
    int line_ = 0;
};

bool TBNodeParser::Parse(const char* data, size_t len, TBNode* target, const std::string& filename) {
    filename_ = filename;
    std::vector<Level> stack;
    size_t pos = 0;
    if (len >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    while (pos < len) {
        size_t end = pos;
        while (end < len && data[end] != '\n') ++end;
        std::string line(data + pos, end - pos);
        pos = end + 1;
        ++line_;
        if (line.find('\0') != std::string::npos) return Fail("unexpected NUL byte");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t ind = 0;
        while (ind < line.size() && is_space(line[ind])) ++ind;
        std::string indent = line.substr(0, ind);
        std::string content = trim(line.substr(ind));
        if (content.empty() || content[0] == '#') continue;

        TBNode* parent = target;
        if (!stack.empty()) {
            const Level& top = stack.back();
            if (indent.size() > top.indent.size() && indent.compare(0, top.indent.size(), top.indent) == 0) {
                if (!top.node) return Fail("an include line cannot have children");
                parent = top.node;
            } else {
                bool found = false;
                while (!stack.empty()) {
                    if (stack.back().indent == indent) {
                        stack.pop_back();
                        found = true;
                        break;
                    }
                    stack.pop_back();
                }
                if (!found) return Fail("bad indentation");
                parent = stack.empty() ? target : stack.back().node;
            }
        }
        if (stack.size() >= kMaxDepth) return Fail("nesting too deep");
        TBNode* added = nullptr;
        if (!ParseLine(content, parent, added)) return false;
        stack.push_back({indent, added});
    }
    return true;
}

bool TBNodeParser::ParseLine(const std::string& content, TBNode* parent, TBNode*& added) {
    size_t i = 0;
    while (i < content.size() && content[i] != ':' && !is_space(content[i])) ++i;
    std::string name = content.substr(0, i);
    if (name.empty()) return Fail("missing node name");
    bool colon = i < content.size() && content[i] == ':';
    if (colon) ++i;
    std::string rest = trim(content.substr(i));

    if (name == "@file") {
        TBValue v;
        if (rest.empty() || !ParseValue(rest, v) || !v.IsString()) return error.empty() ? Fail("@file needs a path") : false;
        if (include_depth_ >= kMaxIncludeDepth) return Fail("includes nested too deep");
        std::string path;
        if (!tb_resolve_data_path(filename_, v.GetString(), path)) return Fail(std::string("include path leaves the data tree: ") + v.GetString());
        std::vector<char> bytes;
        if (!TBFile::ReadAll(path.c_str(), bytes)) return Fail("cannot read include " + path);
        TBNode included;
        TBNodeParser sub(&included, include_depth_ + 1, nodes_);
        if (!sub.Parse(bytes.data(), bytes.size(), &included, path)) {
            error = sub.error;
            return false;
        }
        while (TBNode* n = included.GetFirstChild()) {
            included.Remove(n);
            parent->Add(n);
        }
        added = nullptr;
        return true;
    }
    if (name == "@include") {
        TBValue v;
        if (rest.empty() || !ParseValue(rest, v) || !v.IsString()) return error.empty() ? Fail("@include needs a node path") : false;
        TBNode* source = root_->GetNode(v.GetString());
        if (!source) return Fail(std::string("@include of unknown node ") + v.GetString());
        if (source == parent || source->GetParent() == nullptr) return Fail("@include of an enclosing node");
        for (TBNode* p = parent; p; p = p->GetParent())
            if (p == source) return Fail("@include of an enclosing node");
        *nodes_ += count_nodes(source);
        if (*nodes_ > kMaxNodes) return Fail("too many nodes");
        parent->CloneChildren(source);
        added = nullptr;
        return true;
    }

    if (++*nodes_ > kMaxNodes) return Fail("too many nodes");
    auto node = std::make_unique<TBNode>(name.c_str());
    if (!rest.empty()) {
        bool inline_props = false;
        if (colon && is_ident_start(rest[0])) {
            size_t k = 1;
            while (k < rest.size() && is_ident_char(rest[k])) ++k;
            while (k < rest.size() && is_space(rest[k])) ++k;
            inline_props = k < rest.size() && rest[k] == ':';
        }
        if (inline_props ? !ParseInline(rest, node.get()) : !ParseValue(rest, node->GetValue())) return false;
    }
    added = node.get();
    parent->Add(node.release());
    return true;
}

bool TBNodeParser::SplitTopLevel(const std::string& text, char sep, std::vector<std::string>& out) {
    size_t start = 0;
    char quote = 0;
    int brackets = 0;
    // A quote opens a string only where a value starts, so bare text such
    // as Don't stays bare.
    char last = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (!is_space(c)) {
            char prev = last;
            last = c;
            if ((c == '"' || c == '\'') && (prev == 0 || prev == ':' || prev == '[' || prev == ',')) {
                quote = c;
                continue;
            }
        }
        if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == sep && brackets == 0) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
            last = 0;
        }
    }
    if (quote) return Fail("unterminated string");
    out.push_back(text.substr(start));
    return true;
}

bool TBNodeParser::ParseInline(const std::string& text, TBNode* node) {
    std::vector<std::string> items;
    if (!SplitTopLevel(text, ',', items)) return false;
    for (const std::string& raw : items) {
        std::string item = trim(raw);
        size_t k = 0;
        while (k < item.size() && is_ident_char(item[k])) ++k;
        std::string key = item.substr(0, k);
        if (key.empty() || !is_ident_start(key[0])) return Fail("expected a property name in \"" + item + "\"");
        while (k < item.size() && is_space(item[k])) ++k;
        if (k >= item.size() || item[k] != ':') return Fail("expected ':' after " + key);
        std::string value = trim(item.substr(k + 1));
        auto child = std::make_unique<TBNode>(key.c_str());
        if (!value.empty() && !ParseValue(value, child->GetValue())) return false;
        node->Add(child.release());
    }
    return true;
}

bool TBNodeParser::ParseQuoted(const std::string& text, size_t& pos, std::string& out) {
    char quote = text[pos++];
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == quote) return true;
        if (c != '\\') { out += c; continue; }
        if (pos >= text.size()) break;
        char e = text[pos++];
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case 'u': {
                uint32_t cp = 0;
                int n = 0;
                while (n < 4 && pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos]))) {
                    char h = text[pos++];
                    cp = cp * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    ++n;
                }
                if (n != 4) return Fail("bad \\u escape");
                append_utf8(out, cp);
                break;
            }
            default: out += '\\'; out += e; break;  // kept as written
        }
    }
    return Fail("unterminated string");
}

bool TBNodeParser::ParseArray(const std::string& text, TBValue& value) {
    if (text.back() != ']') return Fail("unterminated array");
    std::string inner = trim(text.substr(1, text.size() - 2));
    TBValueArray* arr = value.SetArray();
    if (inner.empty()) return true;
    std::vector<std::string> items;
    if (!SplitTopLevel(inner, ',', items)) return false;
    for (const std::string& raw : items) {
        std::string item = trim(raw);
        if (item.empty()) return Fail("empty array element");
        if (item[0] == '[') return Fail("nested arrays are not supported");
        TBValue* v = arr->AddValue();
        if (item[0] == '"' || item[0] == '\'') {
            size_t p = 0;
            std::string s;
            if (!ParseQuoted(item, p, s)) return false;
            if (p != item.size()) return Fail("unexpected text after string");
            v->SetString(s.c_str());
        } else {
            v->SetFromStringAuto(item.c_str());
        }
    }
    return true;
}

bool TBNodeParser::ParseValue(const std::string& raw, TBValue& value) {
    std::string text = trim(raw);
    if (text.empty()) { value.SetNull(); return true; }
    if (text[0] == '"' || text[0] == '\'') {
        size_t p = 0;
        std::string s;
        if (!ParseQuoted(text, p, s)) return false;
        if (!trim(text.substr(p)).empty()) return Fail("unexpected text after string");
        value.SetString(s.c_str());
        return true;
    }
    if (text[0] == '[') return ParseArray(text, value);

    std::vector<std::string> pieces;
    if (text.find(',') != std::string::npos) {
        SplitTopLevel(text, ',', pieces);
    } else {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && is_space(text[i])) ++i;
            size_t s = i;
            while (i < text.size() && !is_space(text[i])) ++i;
            if (i > s) pieces.push_back(text.substr(s, i - s));
        }
    }
    bool list = pieces.size() >= 2;
    for (std::string& p : pieces) {
        p = trim(p);
        if (!is_number_or_dimension(p)) list = false;
    }
    if (list) {
        TBValueArray* arr = value.SetArray();
        for (const std::string& p : pieces) arr->AddValue()->SetFromStringAuto(p.c_str());
        return true;
    }
    value.SetFromStringAuto(text.c_str());
    return true;
}

TBNode::~TBNode() {
    // Flatten the teardown so a deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<TBNode>> pending;
    for (auto& c : children_) pending.push_back(std::move(c));
    children_.clear();
    while (!pending.empty()) {
        std::unique_ptr<TBNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children_) pending.push_back(std::move(c));
        n->children_.clear();
    }
}

void TBNode::Clear() {
    std::vector<std::unique_ptr<TBNode>> old;
    old.swap(children_);
}

void TBNode::Add(TBNode* n) {
    n->parent_ = this;
    children_.emplace_back(n);
}

void TBNode::AddBefore(TBNode* n, TBNode* reference) {
    n->parent_ = this;
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == reference) { children_.emplace(it, n); return; }
    children_.emplace_back(n);
}

void TBNode::Remove(TBNode* n) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == n) {
            it->release();
            children_.erase(it);
            n->parent_ = nullptr;
            return;
        }
}

void TBNode::CloneChildren(const TBNode* source) {
    for (const auto& c : source->children_) {
        auto copy = std::make_unique<TBNode>(c->GetName());
        copy->value_.Copy(c->value_);
        copy->CloneChildren(c.get());
        Add(copy.release());
    }
}

TBNode* TBNode::GetNext() const {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    for (size_t i = 0; i + 1 < sib.size(); ++i)
        if (sib[i].get() == this) return sib[i + 1].get();
    return nullptr;
}

TBNode* TBNode::GetPrev() const {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    for (size_t i = 1; i < sib.size(); ++i)
        if (sib[i].get() == this) return sib[i - 1].get();
    return nullptr;
}

TBNode* TBNode::GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)].get() : nullptr;
}

bool TBNode::ReadFile(const char* filename, TB_NODE_READ_FLAGS) {
    std::vector<char> bytes;
    if (!filename || !TBFile::ReadAll(filename, bytes)) {
        error_ = std::string("cannot read ") + (filename ? filename : "(null)");
        return false;
    }
    return ReadData(bytes.data(), bytes.size(), filename);
}

bool TBNode::ReadData(const char* data, size_t length, const char* filename) {
    Clear();
    error_.clear();
    if (!data) return true;
    TBNodeParser parser(this, 0, nullptr);
    bool ok = parser.Parse(data, length, this, filename ? filename : "");
    if (!ok) error_ = parser.error;
    return ok;
}

TBNode* TBNode::GetNode(const char* request, GET_MISS_POLICY mp) {
    if (!request) return nullptr;
    TBNode* n = this;
    const char* p = request;
    while (n) {
        const char* end = std::strchr(p, '>');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        TBNode* found = nullptr;
        for (auto& c : n->children_)
            if (c->name_.size() == len && c->name_.compare(0, len, p, len) == 0) { found = c.get(); break; }
        if (!found && mp == GET_MISS_POLICY_CREATE && len) {
            found = new TBNode(std::string(p, len).c_str());
            n->Add(found);
        }
        n = found;
        if (!end) break;
        p = end + 1;
    }
    return n;
}

int TBNode::GetValueInt(const char* request, int def) {
    TBNode* n = GetNode(request);
    return n && !n->value_.IsNull() ? n->value_.GetInt() : def;
}

float TBNode::GetValueFloat(const char* request, float def) {
    TBNode* n = GetNode(request);
    return n && !n->value_.IsNull() ? n->value_.GetFloat() : def;
}

const char* TBNode::GetValueString(const char* request, const char* def) {
    TBNode* n = GetNode(request);
    return n && !n->value_.IsNull() ? n->value_.GetString() : def;
}

}  // namespace tb
