#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "tb/TBID.h"
#include "tb/TBValue.h"

namespace tb {

class TBNode;
class TBWidget;
class TBWidgetsReader;

// What a widget reads its properties from while a layout is inflated.
struct INFLATE_INFO {
    TBWidgetsReader* reader = nullptr;
    TBWidget* target = nullptr;  // the parent the widget will be added to
    TBNode* node = nullptr;      // the widget's own node
};

// Builds widget trees from layout node trees. Every node whose name is a
// registered widget class becomes a widget with the node's properties; the
// other nodes are properties (or data such as "WindowInfo") and are skipped.
class TBWidgetsReader {
public:
    using CreateFunction = std::function<TBWidget*(INFLATE_INFO*)>;

    // With the toolkit's own classes registered.
    TBWidgetsReader();
    ~TBWidgetsReader();

    // Registers (or replaces) a widget class by name.
    void AddFactory(const char* name, CreateFunction create);
    bool HasFactory(const char* name) const;

    // False when the file cannot be read or is not text (nothing is made).
    // Problems the node reader reported while reading the rest, and widget
    // trees nested too deep, are in GetLastError() (empty when none).
    bool LoadFile(TBWidget* target, const char* filename);
    bool LoadData(TBWidget* target, const char* data, size_t length = static_cast<size_t>(-1));
    void LoadNodeTree(TBWidget* target, TBNode* node);
    const std::string& GetLastError() const { return error_; }

    // Turns a layout text into what is shown: "@KEY" is looked up in the
    // language table ("@@" keeps a literal "@").
    static std::string ResolveText(const char* text);

private:
    bool CreateWidget(TBWidget* target, TBNode* node);
    std::unordered_map<std::string, CreateFunction> factories_;
    std::string error_;
    int depth_ = 0;
};

}  // namespace tb
