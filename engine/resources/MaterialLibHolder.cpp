/*
 * Takes a material library from JSON bytes to a published MaterialLib. listDependencies reports
 * the resources its passes refer to, decodeStartAsync parses the source into document_,
 * createResource builds the library from that document, and decodeCleanup drops the document. The
 * finished library is shared through an atomic pointer that getResource reads. destroyResource has
 * to run before another createResource, since publishing overwrites the pointer.
 */
#include "engine/resources/MaterialLibHolder.h"

#include <json/value.h>

#include "engine/resources/JsonFileReader.h"
#include "engine/resources/MaterialLib.h"

namespace grelt {

MaterialLibHolder::MaterialLibHolder(ResourceManager& resources, RenderManager& render)
    : resources_(resources), render_(render) {}

MaterialLibHolder::~MaterialLibHolder() {
    // A non-null pointer implies that allocator_ is set, because createResource stores the
    // allocator first.
    if (MaterialLib* library = library_.exchange(nullptr)) {
        allocDelete(*allocator_, library);
    }
}

// Follows the same path through the document as MaterialLib::parse and must cover whatever
// parsePass looks up. It is slightly wider: a material or sampler without an "id" still
// contributes its paths, though the library skips it.
void MaterialLibHolder::collectDependencies(const Json::Value& document, std::vector<std::string>& dependencies) {
    if (!document.isObject() || !document["materials"].isArray()) {
        return;
    }
    for (const Json::Value& material : document["materials"]) {
        if (!material.isObject() || !material["techniques"].isArray() || material["techniques"].empty()) {
            continue;
        }
        const Json::Value& technique = material["techniques"][0];
        if (!technique.isObject() || !technique["passes"].isArray()) {
            continue;
        }
        for (const Json::Value& pass : technique["passes"]) {
            if (!pass.isObject()) {
                continue;
            }
            if (const Json::Value& samplers = pass["samplers"]; samplers.isArray()) {
                for (const Json::Value& sampler : samplers) {
                    if (sampler.isObject() && sampler["path"].isString()) {
                        dependencies.push_back(sampler["path"].asString());
                    }
                }
            }
            if (const Json::Value& shader = pass["shader"]; shader.isString() && shader.asString() != "colored") {
                dependencies.push_back(shader.asString());
            }
        }
    }
}

void MaterialLibHolder::listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) {
    // Unreadable JSON arrives as the null value and simply adds no dependencies. The read starts
    // at the source's current position and consumes it, so decoding needs a source positioned at
    // the start again.
    collectDependencies(JsonUtils::fromSource(source), dependencies);
}

bool MaterialLibHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    Json::Value document = JsonUtils::fromSource(source);
    // Only a null document fails. Another non-object value, such as [], is accepted and gives an
    // empty library.
    if (document.isNull()) {
        return false;
    }
    document_ = std::make_unique<Json::Value>(std::move(document));
    return true;
}

void MaterialLibHolder::decodeCleanup(Allocator&) { document_.reset(); }

bool MaterialLibHolder::createResource(Allocator& allocator) {
    MaterialLib* library = allocNew<MaterialLib>(allocator);
    try {
        if (document_) {
            library->parse(*document_, resources_, render_);
        }
    } catch (...) {
        // Out of memory on the way: what was made goes with it.
        allocDelete(allocator, library);
        throw;
    }
    allocator_ = &allocator;
    // The release store pairs with the acquire load in getResource: a thread that sees the pointer
    // also sees the fully built library.
    library_.store(library, std::memory_order_release);
    return true;
}

void MaterialLibHolder::destroyResource(Allocator& allocator) {
    if (MaterialLib* library = library_.exchange(nullptr)) {
        allocDelete(allocator, library);
    }
}

} // namespace grelt
