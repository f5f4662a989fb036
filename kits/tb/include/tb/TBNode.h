#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tb/TBValue.h"

namespace tb {

// A node of a ".tb.txt" tree: a name, an optional value and children.
//
// The text format, one node a line:
//   Name                      a node without value
//   Name value  / Name: value a node with a value
//   Name: key: v, key: v      inline children (a "key:" right after the colon)
// Children are indented deeper than their parent, with tabs or spaces (an
// indent must extend its parent's indent and a dedent must return to an
// indent used before). "#" starts a comment line. Values: "quoted" or
// 'quoted' strings with \n \t \r \\ \" \' escapes; integers; floats;
// [a, b] arrays; bare lists of two or more numbers or dimensions
// ("10 20", "10dp, 2px") become arrays; any other bare text is a string
// (dimensions such as "12dp", language keys such as "@KEY").
// "@file path" reads another file in place (relative to the including file);
// "@include a>b" copies the children of an earlier node of the same tree.
class TBNode {
public:
    enum TB_NODE_READ_FLAGS { TB_NODE_READ_FLAGS_NONE = 0 };

    TBNode() = default;
    explicit TBNode(const char* name) : name_(name ? name : "") {}
    ~TBNode();
    TBNode(const TBNode&) = delete;
    TBNode& operator=(const TBNode&) = delete;

    static TBNode* Create(const char* name) { return new TBNode(name); }

    // Both replace the children of this node. On failure the tree holds what
    // was read before the error, and GetError() tells where and why.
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
