/*
 * Turns a JSON texture description into a back-end texture in two stages: decodeStartAsync parses
 * the description and decodes the image into decoded_, then createResource uploads those pixels
 * and publishes a Texture record through texture_. The second stage reads the flags_ and decoded_
 * left by the first, so it must run after a successful decode and before decodeCleanup.
 * getResource gives null until the record is stored, and again once destroyResource has taken it
 * back.
 */
#include "engine/resources/TextureHolder.h"

#include <json/value.h>

#include "engine/platform/PlatformFile.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

TextureHolder::TextureHolder(ResourceManager& resources, RenderManager& render)
    : resources_(resources), render_(render) {}

TextureHolder::~TextureHolder() {
    // A holder dropped without destroyResource (the manager going away)
    // still frees its record; the back-end texture belongs to the back end.
    if (Texture* texture = texture_.exchange(nullptr)) {
        // A non-null texture_ implies a valid allocator_, because createResource sets the
        // allocator before it stores the record.
        allocDelete(*allocator_, texture);
    }
}

// A key that is absent or not a string takes its default name, while a string that matches no name
// adds no flag at all: {"filtering": "LINEAR"} ends up with the WRAP flag alone.
TextureFlags TextureHolder::computeFlags(const Json::Value& description) {
    const Json::Value& filteringValue = description["filtering"];
    const std::string filtering = filteringValue.isString() ? filteringValue.asString() : "ANISOTROPIC";
    const Json::Value& wrapValue = description["wrap_mode"];
    const std::string wrap = wrapValue.isString() ? wrapValue.asString() : "WRAP";
    TextureFlags flags = 0;
    if (filtering == "NEAREST") {
        flags = TextureFlag::NEAREST;
    } else if (filtering == "BILINEAR") {
        flags = TextureFlag::BILINEAR;
    } else if (filtering == "TRILINEAR") {
        flags = TextureFlag::TRILINEAR;
    } else if (filtering == "ANISOTROPIC") {
        flags = TextureFlag::ANISOTROPIC;
    }
    if (wrap == "WRAP") {
        flags |= TextureFlag::WRAP;
    } else if (wrap == "CLAMP") {
        flags |= TextureFlag::CLAMP;
    }
    return flags;
}

std::string TextureHolder::lowQualityVariant(const std::string& path) {
    // The last dot is the split point, so "a.b.png" becomes "a.b_lq.png".
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    return path.substr(0, dot) + "_lq" + path.substr(dot);
}

bool TextureHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    const Json::Value description = JsonUtils::fromSource(source);
    if (!description.isObject() || !description["path"].isString()) {
        return false;
    }
    flags_ = computeFlags(description);
    imagePath_ = description["path"].asString();
    if (resources_.useLowQualityTextures()) {
        const std::string variant = lowQualityVariant(imagePath_);
        // The variant is optional per image: without such a file the full-quality path stays in
        // use.
        if (!variant.empty() && PlatformFile::exists(variant)) {
            imagePath_ = variant;
        }
    }
    const bool metal = render_.getBackendID() == RenderBackendID::METAL;
    decoded_ = decodeImage(resources_.getFileSystem(), imagePath_, metal);
    if (decoded_ == nullptr) {
        return false;
    }
    // Filtering between levels needs the mip chain, which the Metal back end
    // would otherwise build on the thread creating resources; built here, on
    // the loader thread, it leaves that thread only the upload.
    const TextureFlags filter = flags_ & TextureFlag::FILTER_MASK;
    // The mask has removed the wrap bits, so these equality tests hold whichever wrap mode was
    // chosen.
    if (metal && (filter == TextureFlag::TRILINEAR || filter == TextureFlag::ANISOTROPIC)) {
        appendMipChain(*decoded_);
    }
    return true;
}

// createResource does not free the pixels itself; after this call it returns false until another
// decode has succeeded.
void TextureHolder::decodeCleanup(Allocator&) { decoded_.reset(); }

bool TextureHolder::createResource(Allocator& allocator) {
    IRenderBackend* backend = render_.getBackend();
    // The check for empty levels also guards the reads of levels[0] further down.
    if (backend == nullptr || !decoded_ || decoded_->levels.empty()) {
        return false;
    }
    const TextureHandle handle = backend->createTexture(*decoded_, flags_);
    if (handle == kInvalidHandle) {
        return false;
    }
    Texture* texture = nullptr;
    // Until the record exists only the local handle refers to the back-end texture, so a throwing
    // allocation would leak it without this cleanup.
    try {
        texture = allocNew<Texture>(allocator);
    } catch (...) {
        backend->destroyTexture(handle);
        throw;
    }
    texture->handle = handle;
    texture->width = decoded_->levels[0].width;
    texture->height = decoded_->levels[0].height;
    allocator_ = &allocator;
    // This store comes last and pairs with the acquire load in getResource: a thread that sees the
    // pointer also sees the handle and size written above.
    texture_.store(texture, std::memory_order_release);
    return true;
}

void TextureHolder::destroyResource(Allocator& allocator) {
    // Taking the pointer out atomically makes a repeated call, or the destructor afterwards, find
    // null and free nothing twice.
    Texture* texture = texture_.exchange(nullptr);
    if (texture == nullptr) {
        return;
    }
    if (IRenderBackend* backend = render_.getBackend()) {
        backend->destroyTexture(texture->handle);
    }
    allocDelete(allocator, texture);
}

} // namespace grelt
