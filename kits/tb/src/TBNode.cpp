/*
 * Turns tab-indented text into a tree of TBNode objects and gives that tree its editing, copying
 * and path look-up. ReadData clears the node and hands the text to a TBNodeParser, which goes line
 * by line and hangs each new node under the one its indentation points to. Values and children
 * written on the same line go through the compact readers. An included file gets its own parser,
 * while the root, the reports and the node count stay shared, so look-ups and the node limit span
 * all the files. Problems within the text are gathered as reports and do not fail the read.
 */
#include "tb/TBNode.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "tb/TBFile.h"

namespace tb {

namespace {

// Counts tabs within one file: a line with 126 tabs is still read, one with 127 is skipped
// together with what is under it. An included file starts again at zero tabs.
constexpr size_t kMaxDepth = 128;
// The first text has depth 0 and a file at depth 8 may include no other, which also ends a file
// that includes itself.
constexpr int kMaxIncludeDepth = 8;
constexpr size_t kMaxNodes = 100000;

// Counts the descendants of n but not n itself, because CloneChildren copies only what is below
// the source. The explicit stack keeps a deep tree from exhausting the call stack.
size_t count_nodes(const TBNode* n) {
    size_t c = 0;
    std::vector<const TBNode*> pending{n};
    while (!pending.empty()) {
        const TBNode* p = pending.back();
        pending.pop_back();
        for (int i = 0; i < p->GetChildCount(); ++i) {
            ++c;
            pending.push_back(p->GetChild(i));
        }
    }
    return c;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return s.substr(i);
}

std::string_view trim(std::string_view s) {
    s = skip_blanks(s);
    size_t e = s.size();
    while (e && is_blank(s[e - 1])) --e;
    return s.substr(0, e);
}

bool is_quote(char c) { return c == '"' || c == '\''; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escape whose letter is at s[i] (just after the backslash) and
// returns the index after it. Unknown escapes are kept as written.
size_t decode_escape(std::string_view s, size_t i, std::string& out) {
    char e = s[i++];
    switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '0': out += '\0'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Takes at most two hex digits, so \x41B gives A and then a plain B. With no digit at
            // all the \x is kept as written.
            int v = 0, n = 0;
            while (n < 2 && i < s.size() && hex_digit(s[i]) >= 0) v = v * 16 + hex_digit(s[i++]), ++n;
            if (n == 0) out += "\\x";
            else out += static_cast<char>(v);
            break;
        }
        default: out += '\\'; out += e; break;
    }
    return i;
}

std::string decode_escapes(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // A backslash at the very end has no letter after it to decode, so it is copied as it is.
        if (s[i] == '\\' && i + 1 < s.size()) i = decode_escape(s, i + 1, out);
        else out += s[i++];
    }
    return out;
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa".
bool is_color(std::string_view s) {
    if (s.empty() || s[0] != '#') return false;
    size_t n = 1;
    while (n < s.size() && hex_digit(s[n]) >= 0) ++n;
    size_t digits = n - 1;
    // The digits must not run into another letter: "#fff, x" starts with a color, "#fffz" does
    // not.
    if (n < s.size() && std::isalnum(static_cast<unsigned char>(s[n]))) return false;
    return digits == 3 || digits == 4 || digits == 6 || digits == 8;
}

// "@name:" is a directive used as a compact child, not a reference value.
bool is_directive_key(std::string_view s) {
    size_t i = 1;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '-')) ++i;
    s = skip_blanks(s.substr(i));
    return i > 1 && !s.empty() && s[0] == ':';
}

// Tells a value after "key:" from the first child of a compact line. "5, min: 3" starts with a
// value; "min: 3" does not, so ParseCompact leaves all of it to ParseChildren.
bool is_value_start(std::string_view s) {
    if (s.empty()) return false;
    char c = s[0];
    if (is_quote(c) || c == '[') return true;
    if (c == '#') return is_color(s);
    if (c == '@') return !is_directive_key(s);
    return tb_is_start_of_number(s.data(), s.size());
}

// Keys nested on one line ("a: b: c: 1"); deeper pieces are read as text.
constexpr int kMaxInlineNesting = 8;

// "key:" with a key of letters, digits, '_' and '-' and no value before it.
bool starts_with_key(std::string_view s) {
    if (s.empty() || is_value_start(s)) return false;
    size_t i = 0;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '-')) ++i;
    return i > 0 && i < s.size() && s[i] == ':';
}

// Decides an @if. Null, zero, an empty array, an empty string and the text "false" all count as
// false.
bool is_truthy(const TBValue& v) {
    switch (v.GetType()) {
        case TBValue::TYPE_INT: return v.GetInt() != 0;
        case TBValue::TYPE_FLOAT: return v.GetFloat() != 0;
        case TBValue::TYPE_STRING: return *v.GetString() && std::strcmp(v.GetString(), "false") != 0;
        case TBValue::TYPE_ARRAY: return v.GetArrayLength() > 0;
        default: return false;
    }
}

}  // namespace

// Reads the lines of one file into a target node. Included files get their
// own parser that shares the root (for @include and @if look-ups), the
// reports and the node budget.
class TBNodeParser {
public:
    struct Shared {
        TBNode* root = nullptr;
        std::string reports;
        size_t nodes = 0;
        // Once set, the line loop ends in the included file's parser and in those that included
        // it.
        bool stopped = false;
    };

    TBNodeParser(Shared& shared, int include_depth, std::string filename)
        : shared_(shared), include_depth_(include_depth), filename_(std::move(filename)) {}

    void Parse(std::string_view data, TBNode* target);

private:
    // Where the lines one level deeper than a line go.
    struct Level {
        TBNode* node = nullptr;  // null: the lines are skipped
        // For @else: 0 no @if before at this level, 1 its branch was read, 2 it was skipped.
        int if_state = 0;
    };

    void Report(const std::string& msg) {
        shared_.reports += (filename_.empty() ? std::string("<data>") : filename_) + ":" + std::to_string(line_no_) + ": " +
                           msg + "\n";
    }
    // To be called before nodes are added. A copy asks for all its nodes at once, so one that is
    // too big is refused whole. The count stays raised after a refusal, so later calls fail too,
    // and stopped keeps the report from being repeated.
    bool Budget(size_t more) {
        shared_.nodes += more;
        if (shared_.nodes <= kMaxNodes) return true;
        if (!shared_.stopped) Report("too many nodes; the rest is not read");
        shared_.stopped = true;
        return false;
    }
    bool NextLine(std::string_view& line);
    // Returns the node the lines indented under this one go to (null: skip them).
    TBNode* ParseLine(std::string_view content, TBNode* parent, bool skip, int& if_state);
    void ParseCompact(std::string_view rest, TBNode* node, bool skip);
    // The value at the start of text; returns how much of text it used.
    size_t ParseCompactValue(std::string_view text, TBValue& value, bool& multiline);
    // A quoted string at the start of text; with may_continue, a line that
    // ends in a backslash makes it go on with the next line.
    size_t ParseQuoted(std::string_view text, std::string& out, bool& multiline, bool may_continue);
    size_t ParseArray(std::string_view text, TBValue& value);
    void ParseChildren(std::string_view text, TBNode* node, bool skip);
    TBNode* Directive(const std::string& name, const std::string& arg, TBNode* parent);
    TBNode* IncludeFile(const std::string& arg, TBNode* parent);
    TBNode* IncludeNode(const std::string& arg, TBNode* parent);
    bool Condition(const std::string& arg);

    Shared& shared_;
    int include_depth_;
    std::string filename_;
    std::string_view data_;
    size_t pos_ = 0;
    int line_no_ = 0;
};

// ParseQuoted also calls this to fetch the further lines of a string, which keeps pos_ and
// line_no_ right for the line loop and the reports. A last line without '\n' leaves pos_ one past
// the end, which the first test allows for.
bool TBNodeParser::NextLine(std::string_view& line) {
    if (pos_ >= data_.size()) return false;
    size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos) end = data_.size();
    line = data_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++line_no_;
    return true;
}

void TBNodeParser::Parse(std::string_view data, TBNode* target) {
    data_ = data;
    if (data_.substr(0, 3) == "\xEF\xBB\xBF") data_.remove_prefix(3);
    // levels[d] says where a line with d tabs goes. After "a" with no tab it is {target, a}; "b"
    // with one tab goes to a and makes it {target, a, b}; a following "c" with no tab cuts it back
    // and leaves {target, c}.
    std::vector<Level> levels{{target, 0}};
    std::string_view line;
    while (!shared_.stopped && NextLine(line)) {
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t') ++depth;
        std::string_view content = skip_blanks(line.substr(depth));
        // Blank lines and '#' lines leave levels untouched, so they may stand between an @if and
        // its @else at any indentation.
        if (content.empty() || content[0] == '#') continue;
        if (depth >= levels.size()) {
            Report("bad indentation (more than one tab deeper than the line above)");
            // The line is still read, as a child of the line before it.
            depth = levels.size() - 1;
        }
        // Forgets the deeper levels but keeps this one, whose if_state must outlast the lines of
        // an @if branch until the @else comes.
        levels.resize(depth + 1);
        Level& level = levels[depth];
        bool skip = level.node == nullptr;
        if (depth + 1 >= kMaxDepth) {
            if (!skip) Report("nesting too deep; the line is skipped");
            skip = true;
        }
        TBNode* parent = level.node;
        // Skipped lines are parsed too, so that a string continued over several lines consumes
        // them all; otherwise its later pieces would be read as lines of their own. The level
        // reference ends its use here, as push_back may move the vector.
        TBNode* under = ParseLine(content, parent, skip, level.if_state);
        levels.push_back({skip ? nullptr : under, 0});
    }
}

// The name ends at the first colon or blank. "key: ..." is the compact form, which can hold a
// value and children; "key ..." takes the whole rest of the line as its value, commas and colons
// included.
TBNode* TBNodeParser::ParseLine(std::string_view content, TBNode* parent, bool skip, int& if_state) {
    size_t i = 0;
    while (i < content.size() && content[i] != ':' && !is_blank(content[i])) ++i;
    std::string name(content.substr(0, i));
    bool compact = i < content.size() && content[i] == ':';
    std::string_view rest = compact ? skip_blanks(content.substr(i + 1)) : skip_blanks(content.substr(i));

    if (!name.empty() && name[0] == '@') {
        // A directive's argument reads like a value; quotes around it are not part of it.
        TBValue arg;
        if (compact) {
            bool multiline = false;
            // An unquoted argument ends at the first comma here, while the form without a colon
            // keeps its commas.
            if (!rest.empty()) ParseCompactValue(rest, arg, multiline);
            if (arg.IsNull() && !rest.empty()) arg.SetString(std::string(trim(rest)));
        } else {
            std::string text = decode_escapes(trim(rest));
            if (text.size() >= 2 && is_quote(text[0]) && text.back() == text[0]) text = text.substr(1, text.size() - 2);
            arg.SetString(text);
        }
        std::string arg_text = arg.GetString();
        if (name == "@if") {
            if (skip) { if_state = 0; return nullptr; }
            bool taken = Condition(arg_text);
            if_state = taken ? 1 : 2;
            // An @if makes no node of its own: the lines indented under it go to the parent, as if
            // they stood one level higher.
            return taken ? parent : nullptr;
        }
        if (name == "@else") {
            int state = if_state;
            // Cleared at once, so that a second @else finds no @if to belong to.
            if_state = 0;
            if (skip) return nullptr;
            if (state == 0) {
                Report("@else without @if; its lines are skipped");
                return nullptr;
            }
            return state == 2 ? parent : nullptr;
        }
        // Any other line at this level parts an @else from an earlier @if. Names with '@' that are
        // not handled here go on below and become plain nodes.
        if_state = 0;
        if (name == "@file" || name == "@include") return skip ? nullptr : Directive(name, arg_text, parent);
    }
    if_state = 0;

    // Owned here until it is added, so that a node that is skipped or over the budget is freed
    // along with the inline children it already has.
    auto node = std::make_unique<TBNode>(name.c_str());
    if (compact) {
        ParseCompact(rest, node.get(), skip);
    } else if (!rest.empty()) {
        node->GetValue().SetFromStringAuto(decode_escapes(rest).c_str());
    }
    if (skip || !Budget(1)) return nullptr;
    TBNode* added = node.get();
    parent->Add(node.release());
    return added;
}

void TBNodeParser::ParseCompact(std::string_view rest, TBNode* node, bool skip) {
    size_t used = 0;
    bool multiline = false;
    // For "width: 5, min: 3" the value reader uses the "5", and ParseChildren gets ", min: 3" and
    // adds min under width.
    if (is_value_start(rest)) used = ParseCompactValue(rest, node->GetValue(), multiline);
    // What follows the last piece of a string continued over lines is dropped.
    if (!multiline) ParseChildren(rest.substr(used), node, skip);
}

// A quoted value stays a string even if it looks like a number; an unquoted one gets its type from
// its text. The comma that ends a value is not counted as used.
size_t TBNodeParser::ParseCompactValue(std::string_view text, TBValue& value, bool& multiline) {
    if (text.empty()) return 0;
    if (is_quote(text[0])) {
        std::string s;
        size_t used = ParseQuoted(text, s, multiline, true);
        value.SetString(s);
        return used;
    }
    if (text[0] == '[') return ParseArray(text, value);
    size_t end = text.find(',');
    if (end == std::string_view::npos) end = text.size();
    value.SetFromStringAuto(decode_escapes(text.substr(0, end)).c_str());
    return end;
}

// The returned index counts from the start of the last line read. It fits the caller's text only
// while multiline is false, so callers must check that flag before they go on from the index.
size_t TBNodeParser::ParseQuoted(std::string_view text, std::string& out, bool& multiline, bool may_continue) {
    char quote = text[0];
    size_t i = 1;
    while (true) {
        bool closed = false;
        bool continued = false;
        while (i < text.size()) {
            char c = text[i];
            if (c == quote) {
                ++i;
                closed = true;
                break;
            }
            if (c == '\\') {
                if (may_continue && trim(text.substr(i + 1)).empty()) {
                    continued = true;
                    i = text.size();
                    break;
                }
                // Reached only where the string may not continue: a backslash at the end of the
                // text is then an ordinary character.
                if (i + 1 >= text.size()) {
                    out += c;
                    ++i;
                    break;
                }
                i = decode_escape(text, i + 1, out);
                continue;
            }
            out += c;
            ++i;
        }
        // A backslash alone after the closing quote makes the string go on with
        // the next line. One that ends a later value of a compact line belongs
        // to that value, not to this one.
        if (closed && may_continue) continued = trim(text.substr(i)) == "\\";
        if (!continued) return i;
        std::string_view next;
        // With no line left the string ends with what it has.
        if (!NextLine(next)) return text.size();
        multiline = true;
        // Leading blanks of the next line are dropped and nothing is put between the pieces, so a
        // space wanted there must be inside the quotes. The new piece may use the other kind of
        // quote.
        text = skip_blanks(next);
        i = 0;
        // The next piece is quoted again, or else goes on where the string was.
        if (!text.empty() && is_quote(text[0])) quote = text[i++];
    }
}

size_t TBNodeParser::ParseArray(std::string_view text, TBValue& value) {
    TBValueArray* arr = value.SetArray();
    // Starts after the '['. A run of commas and blanks separates like a single comma, so "[1,,2]"
    // has two items. Without a ']' the array takes the rest of the line.
    size_t i = 1;
    while (i < text.size()) {
        while (i < text.size() && (is_blank(text[i]) || text[i] == ',')) ++i;
        if (i >= text.size()) break;
        if (text[i] == ']') return i + 1;
        if (is_quote(text[i])) {
            std::string s;
            bool multiline = false;
            // An array stays on its line.
            i += ParseQuoted(text.substr(i), s, multiline, false);
            arr->AddValue()->SetString(s);
            continue;
        }
        size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ']') ++i;
        std::string item = decode_escapes(trim(text.substr(start, i - start)));
        if (!item.empty()) arr->AddValue()->SetFromStringAuto(item.c_str());
    }
    return text.size();
}

// node moves down at each nested key and does not come back up. With the text "lp: w: 2, h: 3"
// both w and h become children of lp.
void TBNodeParser::ParseChildren(std::string_view text, TBNode* node, bool skip) {
    size_t i = 0;
    int nested = 0;
    while (i < text.size()) {
        size_t sep = text.find_first_of(":,", i);
        if (sep == std::string_view::npos) break;
        if (text[sep] == ',') {  // a piece without colon makes no child
            i = sep + 1;
            continue;
        }
        std::string key(trim(text.substr(i, sep - i)));
        std::string_view rest = skip_blanks(text.substr(sep + 1));
        // rest is the tail of text, so the difference of their lengths is where it starts.
        i = text.size() - rest.size();
        // "lp: width: 200, height: 12": a key whose value reads as another
        // "key:" holds the rest of the line as its children.
        if (!key.empty() && key[0] != '@' && nested < kMaxInlineNesting && starts_with_key(rest)) {
            if (skip || !Budget(1)) {
                // The pieces after this are still parsed, so that a continued string among them
                // consumes its lines.
                skip = true;
            } else {
                TBNode* child = new TBNode(key.c_str());
                node->Add(child);
                node = child;
            }
            ++nested;
            continue;
        }
        TBValue value;
        bool multiline = false;
        if (!rest.empty() && rest[0] != ',') i += ParseCompactValue(rest, value, multiline);
        // A key without a value, as in "a:, b: 1", holds an empty string and not null, so
        // GetValueString returns "" for it and not the caller's default.
        if (value.IsNull()) value.SetString("");
        if (!key.empty() && key[0] == '@' && (key == "@include" || key == "@file")) {
            // The result is not needed: lines indented under a compact line go to that line's own
            // node.
            if (!skip) Directive(key, value.GetString(), node);
        } else if (!skip && Budget(1)) {
            TBNode* child = new TBNode(key.c_str());
            child->GetValue().Copy(value);
            node->Add(child);
        }
        // The index now belongs to a later line, so no more of text can be read with it.
        if (multiline) break;
    }
}

TBNode* TBNodeParser::Directive(const std::string& name, const std::string& arg, TBNode* parent) {
    if (arg.empty()) {
        Report(name + " needs an argument");
        return nullptr;
    }
    return name == "@file" ? IncludeFile(arg, parent) : IncludeNode(arg, parent);
}

// Returns the last node the file added, so that lines indented under the directive extend that
// node. When the file adds none the result is null and those lines are skipped.
TBNode* TBNodeParser::IncludeFile(const std::string& arg, TBNode* parent) {
    if (include_depth_ >= kMaxIncludeDepth) {
        Report("includes nested too deep: " + arg);
        return nullptr;
    }
    std::string path;
    if (!tb_resolve_data_path(filename_, arg, path)) {
        Report("include path leaves the data tree: " + arg);
        return nullptr;
    }
    std::vector<char> bytes;
    if (!TBFile::ReadAll(path.c_str(), bytes)) {
        Report("cannot read included file " + path);
        return nullptr;
    }
    if (std::memchr(bytes.data(), '\0', bytes.size())) {
        Report("included file is not text: " + path);
        return nullptr;
    }
    TBNode* before = parent->GetLastChild();
    // The resolved path becomes the new parser's filename, so its reports name that file and its
    // own includes are resolved from there. The parser only views bytes, which must live until
    // Parse returns.
    TBNodeParser sub(shared_, include_depth_ + 1, path);
    sub.Parse(std::string_view(bytes.data(), bytes.size()), parent);
    TBNode* last = parent->GetLastChild();
    return last != before ? last : nullptr;
}

// Finds the source from the root by its path, among the nodes attached so far, and copies its
// children. Lines indented under the directive go to the last copy.
TBNode* TBNodeParser::IncludeNode(const std::string& arg, TBNode* parent) {
    TBNode* source = shared_.root->GetNode(arg.c_str());
    if (!source) {
        Report("@include of a node not read (yet): " + arg);
        return nullptr;
    }
    // Copying an enclosing node into its own subtree would keep meeting the copies just made and
    // never end.
    for (TBNode* p = parent; p; p = p->GetParent())
        if (p == source) {
            Report("@include of an enclosing node: " + arg);
            return nullptr;
        }
    // The whole copy is charged before anything is cloned, so a refusal leaves the parent
    // unchanged.
    if (source->GetChildCount() == 0 || !Budget(count_nodes(source))) return nullptr;
    parent->CloneChildren(source);
    return parent->GetLastChild();
}

// "@a>b" and "@>a>b" both test the value of the node a>b, looked up from the root as far as it has
// been read; a missing node is false. Any other argument is itself the value tested.
bool TBNodeParser::Condition(const std::string& arg) {
    if (!arg.empty() && arg[0] == '@') {
        size_t skip = arg.size() > 1 && arg[1] == '>' ? 2 : 1;
        TBNode* n = shared_.root->GetNode(arg.c_str() + skip);
        return n && is_truthy(n->GetValue());
    }
    TBValue v;
    v.SetFromStringAuto(arg.c_str());
    return is_truthy(v);
}

TBNode::~TBNode() {
    // Flatten the teardown so a deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<TBNode>> pending;
    for (auto& c : children_) pending.push_back(std::move(c));
    children_.clear();
    while (!pending.empty()) {
        // Each node dies at the end of its turn with its children already moved out, so its own
        // destructor finds nothing to do.
        std::unique_ptr<TBNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children_) pending.push_back(std::move(c));
        n->children_.clear();
    }
}

void TBNode::Clear() {
    std::vector<std::unique_ptr<TBNode>> old;
    // children_ is empty before the old nodes are destroyed, which happens as old goes out of
    // scope.
    old.swap(children_);
}

// Takes ownership of n, which must have no other owner: a node from another parent has to be taken
// out with Remove first.
void TBNode::Add(TBNode* n) {
    n->parent_ = this;
    children_.emplace_back(n);
}

// Takes ownership like Add. A reference that is null or not a child of this node puts n at the
// end.
void TBNode::AddBefore(TBNode* n, TBNode* reference) {
    n->parent_ = this;
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == reference) { children_.emplace(it, n); return; }
    children_.emplace_back(n);
}

void TBNode::Remove(TBNode* n) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == n) {
            // Released before the erase, which would otherwise delete the node. Ownership passes
            // to the caller; a node that is not a child is left alone.
            it->release();
            children_.erase(it);
            n->parent_ = nullptr;
            return;
        }
}

// Adds deep copies after the children already here. This node must not be the source or lie below
// it, which IncludeNode checks before it calls.
void TBNode::CloneChildren(const TBNode* source) {
    // Iterative, so that a deep tree cannot exhaust the stack.
    std::vector<std::pair<const TBNode*, TBNode*>> pending{{source, this}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& c : from->children_) {
            auto* copy = new TBNode(c->GetName());
            copy->value_.Copy(c->value_);
            to->Add(copy);
            if (!c->children_.empty()) pending.emplace_back(c.get(), copy);
        }
    }
}

// Searches the parent's list from its start, so each step from sibling to sibling costs a search;
// GetChild with an index does not.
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

// The flags have no effect. When the file cannot be read the old children are gone as well, and
// error_ says why.
bool TBNode::ReadFile(const char* filename, TB_NODE_READ_FLAGS) {
    std::vector<char> bytes;
    if (!filename || !TBFile::ReadAll(filename, bytes)) {
        Clear();
        error_ = std::string("cannot read ") + (filename ? filename : "(null)");
        return false;
    }
    return ReadData(bytes.data(), bytes.size(), filename);
}

// True means the text was read, not that it had no problems: those are left in error_, one per
// line. Null data gives an empty tree and true; a NUL byte refuses the text before any node is
// made.
bool TBNode::ReadData(const char* data, size_t length, const char* filename) {
    Clear();
    error_.clear();
    if (!data) return true;
    if (const void* nul = std::memchr(data, '\0', length)) {
        error_ = std::string(filename && *filename ? filename : "<data>") + ": not a text file (NUL byte at offset " +
                 std::to_string(static_cast<const char*>(nul) - data) + ")";
        return false;
    }
    // Each call starts a new count, so the node limit covers this text and what it includes.
    TBNodeParser::Shared shared;
    shared.root = this;
    TBNodeParser parser(shared, 0, filename ? filename : "");
    parser.Parse(std::string_view(data, length), this);
    error_ = std::move(shared.reports);
    if (!error_.empty() && error_.back() == '\n') error_.pop_back();
    return true;
}

// Walks one name per '>'. "a>b" takes the first child named a, then the first b below it; a second
// a is not tried if the first has no b.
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
        // Makes each missing step on the way, so "a>b" on an empty node adds both. An empty name
        // is never created.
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

// The default serves both a missing node and one whose value is null, here and in the two getters
// below.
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
