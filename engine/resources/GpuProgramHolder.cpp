/*
 * Builds a GPU program in two steps: decodeStartAsync takes two strings and the uniform names from
 * the JSON, and createResource turns them into a program. What the strings mean depends on the
 * back end: function names for Metal, source paths for GL. Each step makes that choice for itself,
 * so both must see the same back end. The program is published through an atomic pointer, which is
 * swapped for null before the program is destroyed.
 */
#include "engine/resources/GpuProgramHolder.h"

#include <json/value.h>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

namespace {

std::string textOf(const Json::Value& value) { return value.isString() ? value.asString() : std::string(); }

std::optional<std::string> readWhole(ResourceFileSystem& fileSystem, const std::string& path) {
    ScopedDataSource source = openScoped(fileSystem, path);
    if (!source) {
        // No value means the file could not be opened; an empty file gives an empty string
        // instead.
        return std::nullopt;
    }
    std::string text(source->getSize(), '\0');
    // Cuts the text to the bytes actually read, so a short read leaves no trailing zeros.
    text.resize(text.empty() ? 0 : source->read(text.data(), text.size()));
    return text;
}

} // namespace

GpuProgramHolder::GpuProgramHolder(ResourceManager& resources, RenderManager& render)
    : resources_(resources), render_(render) {}

GpuProgramHolder::~GpuProgramHolder() {
    // Without destroyResource the back end is already gone or going; only
    // the record is freed.
    destroyGpuProgram(nullptr, program_.exchange(nullptr));
}

bool GpuProgramHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    const Json::Value description = JsonUtils::fromSource(source);
    if (description.isNull()) {
        return false;
    }
    if (!description.isObject()) {
        return false;
    }
    const Json::Value& names = description["uniformNames"];
    if (names.isArray()) {
        for (const Json::Value& name : names) {
            // Entries that are not strings are dropped, and the rest keep their order.
            if (name.isString()) {
                uniformNames_.push_back(name.asString());
            }
        }
    }
    if (render_.getBackendID() != RenderBackendID::GL) {
        const Json::Value& metal = description["metal_backend_data"];
        if (metal.isObject()) {
            vertex_ = textOf(metal["vertexFunctionName"]);
            fragment_ = textOf(metal["fragmentFunctionName"]);
        }
    } else {
        vertex_ = textOf(description["vertex"]);
        fragment_ = textOf(description["fragment"]);
    }
    // A missing key, a value that is not a string and an absent Metal section all leave an empty
    // string, so they all fail here.
    return !vertex_.empty() && !fragment_.empty();
}

bool GpuProgramHolder::createResource(Allocator& allocator) {
    IRenderBackend* backend = render_.getBackend();
    if (backend == nullptr) {
        return false;
    }
    GpuProgram* program = nullptr;
    if (backend->getID() == RenderBackendID::METAL) {
        program = createGpuProgramFromFunctionNames(*backend, vertex_.c_str(), fragment_.c_str(), uniformNames_,
                                                    allocator);
    } else if (backend->getID() == RenderBackendID::GL) {
        ResourceFileSystem& fileSystem = resources_.getFileSystem();
        // A file that cannot be opened is passed on as empty text. The paths go along too, with a
        // callback that reads further files through the same file system.
        const std::string vertexSource = readWhole(fileSystem, vertex_).value_or(std::string());
        const std::string fragmentSource = readWhole(fileSystem, fragment_).value_or(std::string());
        program = createGpuProgramFromFiles(*backend, vertexSource, fragmentSource, uniformNames_, allocator, vertex_,
                                            fragment_,
                                            [&fileSystem](const std::string& path) { return readWhole(fileSystem, path); });
    }
    // If no program was made, or the back end is neither kind, this stores null and the call
    // reports failure.
    program_.store(program, std::memory_order_release);
    return program != nullptr;
}

void GpuProgramHolder::destroyResource(Allocator&) {
    destroyGpuProgram(render_.getBackend(), program_.exchange(nullptr));
}

} // namespace grelt
