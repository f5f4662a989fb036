#pragma once

#include "engine/resources/IResourceHolder.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grelt {

// Picks the holder for a path by its suffix. The engine's own kinds are
// tested in a fixed order (".texture", ".shader", ".mtl", ".mesh", ".anim",
// ".vfx", ".entity", ".world"); any other suffix is tested after them, in
// registration order. Suffixes compare exactly, case included.
//
// A library that brings a new file kind registers it once, before loading
// starts:
//
//   manager.holders().registerSuffix(".texture", [] { return std::make_shared<TextureHolder>(); });
class ResourceHolderFactory {
public:
    using Make = std::function<std::shared_ptr<IResourceHolder>()>;

    // A suffix registered twice keeps its first maker, so a library cannot
    // silently take over another's files. False when refused.
    bool registerSuffix(std::string suffix, Make make);
    bool hasSuffix(std::string_view suffix) const;

    // Null when no suffix matches.
    std::shared_ptr<IResourceHolder> create(std::string_view path) const;

private:
    struct Entry {
        std::string suffix;
        int rank;
        Make make;
    };
    std::vector<Entry> m_entries;
};

} // namespace grelt
