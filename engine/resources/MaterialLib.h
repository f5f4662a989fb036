#pragma once

#include <unordered_map>

#include "engine/core/Id.h"
#include "engine/render/Material.h"

namespace Json {
class Value;
}

namespace grelt {

class RenderManager;
class ResourceManager;

// The materials of one ".mtl" file by the Id of their name.
class MaterialLib {
public:
    // Builds every material of the document; the textures and programs the
    // passes name must already be loaded in `resources`. Values of the
    // wrong JSON type are ignored key by key instead of failing the file.
    void parse(const Json::Value& document, ResourceManager& resources, RenderManager& render);

    // Null when the library has no material of that name.
    const Material* getMaterial(Id name) const;
    std::size_t size() const { return materials_.size(); }

    // One pass object as the library reads it (exposed for tests).
    static RenderPass parsePass(const Json::Value& pass, ResourceManager& resources, RenderManager& render);

private:
    std::unordered_map<Id, Material> materials_;
};

} // namespace grelt
