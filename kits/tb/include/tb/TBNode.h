#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tb/TBValue.h"

namespace tb {

// A node of a ".tb.txt" tree: a name, an optional value and children.
//
// The text format, one node a line, children one tab deeper than their
// parent; a line whose first non-blank character is "#" is a comment.
//
//   name value        the whole rest of the line is the value: backslash
//                     escapes are decoded, quote characters stay part of the
//                     text. A number is an integer, or a float when it has a
//                     '.' or an exponent ("1.0E-8", "2e3"); text that starts
//                     like a number and has an inner space is an array split
//                     on spaces and commas ("1 2", "1, 2", "1px 2px"); anything
//                     else is a string, trailing blanks included.
//   name: value, k: v the compact form. It has a value only when what
//                     follows the colon starts with a quote, '[', a number, a
//                     '#' colour of 3, 4, 6 or 8 hex digits, or an '@'
//                     reference; a quoted value is a string, a '[' value an
//                     array, an unquoted one runs to the next comma and is
//                     typed as above. What follows the value are "key: value"
//                     children separated by commas (a piece without colon
//                     makes no child). A child whose value would start with
//                     another "key:" holds the rest of the line as its own
//                     children: "w: id: a, lp: width: 2, height: 3" gives w
//                     the children id and lp, and lp width and height.
//   name: "a\n" \    a quoted value followed by nothing but a backslash goes
//       "b"           on with the next line's piece; the pieces join. Only
//                     the last value of a compact line can go on this way.
//
// Quoted strings decode \n \t \r \a \b \f \v \0 \xXX \" \' and \\.
// Directives:
//   @file path        reads another file (relative to this one, inside the
//                     data tree) in place
//   @include a>b      copies the children of a node read earlier
//   @if value / @else the branch whose lines are indented under it is read,
//                     the other skipped; "@a>b" as the condition refers to a
//                     node read earlier (missing: false)
// Lines indented under @file or @include become children of the last node
// it added. Problems (a missing file or node, bad indentation) are reported
// and the read goes on.
class TBNode {
public:
    enum TB_NODE_READ_FLAGS { TB_NODE_READ_FLAGS_NONE = 0 };

    TBNode() = default;
    explicit TBNode(const char* name) : name_(name ? name : "") {}
    ~TBNode();
    TBNode(const TBNode&) = delete;
    TBNode& operator=(const TBNode&) = delete;

    static TBNode* Create(const char* name) { return new TBNode(name); }

    // Both replace the children of this node. False when the input is
    // refused as a whole: a file that cannot be read, or data holding a NUL
    // byte (not text). Problems inside a file that was read are reported in
    // GetError(), one "file:line: message" a line, and the rest is read.
    bool ReadFile(const char* filename, TB_NODE_READ_FLAGS flags = TB_NODE_READ_FLAGS_NONE);
    bool ReadData(const char* data, size_t length, const char* filename = "");
    bool ReadData(const char* data) { return ReadData(data, data ? std::char_traits<char>::length(data) : 0); }
    const std::string& GetError() const { return error_; }

    void Clear();
    void Add(TBNode* n);
    void AddBefore(TBNode* n, TBNode* reference);
    void Remove(TBNode* n);  // does not delete
    void CloneChildren(const TBNode* source);

    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    TBValue& GetValue() { return value_; }
    const TBValue& GetValue() const { return value_; }

    TBNode* GetParent() const { return parent_; }
    TBNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    TBNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    TBNode* GetNext() const;
    TBNode* GetPrev() const;
    int GetChildCount() const { return static_cast<int>(children_.size()); }
    TBNode* GetChild(int index) const;

    // Looks a node up by a path of names separated by ">" ("WindowInfo>size"),
    // the first match at each level. With create, missing nodes are added.
    enum GET_MISS_POLICY { GET_MISS_POLICY_NULL, GET_MISS_POLICY_CREATE };
    TBNode* GetNode(const char* request, GET_MISS_POLICY mp = GET_MISS_POLICY_NULL);

    int GetValueInt(const char* request, int def);
    float GetValueFloat(const char* request, float def);
    const char* GetValueString(const char* request, const char* def);

private:
    std::string name_;
    TBValue value_;
    TBNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TBNode>> children_;
    std::string error_;
    friend class TBNodeParser;
};

}  // namespace tb
