/*
 * Builds GPU program records and sorts their uniforms into two tables. The create functions get a
 * handle from the back end and pass it to wrapProgram, which places the record and has
 * initUniforms look up the requested names. Names found in kSharedNames go to a packed array that
 * keeps their order, the others to a map keyed by Id. destroyGpuProgram undoes both halves, the
 * record and the back end's program.
 */
#include "engine/render/GpuProgram.h"

#include <cstring>
#include <new>

namespace grelt {

namespace {
// Indexed by SharedUniformType, so the order must match the enum: entry 9, "u_cameraPosition", is
// CAMERA_POSITION. A new code needs its name at the same position and a higher
// kSharedUniformTypeCount.
constexpr const char* kSharedNames[kSharedUniformTypeCount] = {
    "u_worldViewProjectionMatrix",
    "u_worldViewMatrix",
    "u_worldViewMatrix3x3",
    "u_viewMatrixInverse",
    "u_viewMatrix",
    "u_worldMatrixInverse",
    "u_worldMatrix",
    "u_normalMatrix",
    "u_projectionMatrix",
    "u_cameraPosition",
    "u_globalAmbient",
    "u_fogDensity",
    "u_fogColor",
    "u_pixelSize",
    "u_elapsedTime",
    "light_0.color",
    "light_0.position",
    "light_1.color",
    "light_1.position",
};
}  // namespace

const char* sharedUniformName(SharedUniformType type) {
    const auto code = static_cast<std::uint32_t>(type);
    return code < kSharedUniformTypeCount ? kSharedNames[code] : "";
}

// Compares whole names one after the other, so "u_viewMatrix" does not match the longer
// "u_viewMatrixInverse" that stands before it.
std::optional<SharedUniformType> sharedUniformTypeFromName(std::string_view name) {
    for (std::uint32_t code = 0; code < kSharedUniformTypeCount; ++code) {
        if (name == kSharedNames[code]) {
            return static_cast<SharedUniformType>(code);
        }
    }
    return std::nullopt;
}

GpuProgram::GpuProgram(GpuProgramHandle handle, Allocator& allocator) : handle_(handle), allocator_(allocator) {}

// Frees the shared list only. The back end's program is not touched here; destroyGpuProgram
// releases it by its handle.
GpuProgram::~GpuProgram() { allocator_.dealloc(shared_); }

bool GpuProgram::appendShared(std::uint64_t entry) {
    if (sharedCount_ == sharedCapacity_) {
        // Grows by half plus 4, so an empty list gets room too: capacities run 4, 10, 19, 32.
        const auto grown = static_cast<std::size_t>(static_cast<float>(sharedCount_) * 1.5f + 4.0f);
        auto* block = static_cast<std::uint64_t*>(allocator_.alloc(grown * sizeof(std::uint64_t), alignof(std::uint64_t)));
        // Nothing has changed yet at this point, so a failed allocation leaves the old list whole.
        if (block == nullptr) {
            return false;
        }
        if (sharedCount_ != 0) {
            std::memcpy(block, shared_, sharedCount_ * sizeof(std::uint64_t));
        }
        allocator_.dealloc(shared_);
        shared_ = block;
        sharedCapacity_ = grown;
    }
    shared_[sharedCount_++] = entry;
    return true;
}

void GpuProgram::initUniforms(IRenderBackend& backend, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const UniformHandle location = backend.getUniform(handle_, name.c_str());
        if (location == 0) {
            continue;
        }
        // An entry packs both numbers: location 3 with CAMERA_POSITION (9) becomes
        // 0x0000000300000009, which sharedLocation and sharedType take apart again.
        if (auto type = sharedUniformTypeFromName(name)) {
            // A uniform left out would draw wrong, not fail: no room for it
            // is memory running out.
            if (!appendShared((static_cast<std::uint64_t>(location) << 32) | static_cast<std::uint32_t>(*type))) {
                throw std::bad_alloc();
            }
        } else {
            custom_[Id(name)] = location;
        }
    }
}

UniformHandle GpuProgram::findCustomUniform(Id name) const {
    auto it = custom_.find(name);
    return it == custom_.end() ? 0 : it->second;
}

namespace {
// Takes over the handle: it ends up in the returned record or, when something throws, is destroyed
// before the exception goes on.
GpuProgram* wrapProgram(IRenderBackend& backend, GpuProgramHandle handle, const std::vector<std::string>& names,
                        Allocator& allocator) {
    if (handle == kInvalidHandle) {
        return nullptr;
    }
    // Out of memory on the way, the back end's program goes with it.
    GpuProgram* program = nullptr;
    try {
        program = allocNew<GpuProgram>(allocator, handle, allocator);
    } catch (...) {
        backend.destroyGpuProgram(handle);
        throw;
    }
    try {
        program->initUniforms(backend, names);
    } catch (...) {
        // The record now exists and knows its handle, so this one call releases both it and the
        // back end's program.
        destroyGpuProgram(&backend, program);
        throw;
    }
    return program;
}
}  // namespace

GpuProgram* createGpuProgramFromFunctionNames(IRenderBackend& backend, const char* vertexFunction,
                                              const char* fragmentFunction, const std::vector<std::string>& uniformNames,
                                              Allocator& allocator) {
    return wrapProgram(backend, backend.createGpuProgram(vertexFunction, fragmentFunction), uniformNames, allocator);
}

GpuProgram* createGpuProgramFromFiles(IRenderBackend& backend, std::string_view vertexSource,
                                      std::string_view fragmentSource, const std::vector<std::string>& uniformNames,
                                      Allocator& allocator, std::string_view vertexPath, std::string_view fragmentPath,
                                      const ShaderFileReader& readFile) {
    // Named strings keep the text alive while the back end reads it through c_str().
    const std::string vertex = preprocessShaderSource(vertexSource, vertexPath, readFile);
    const std::string fragment = preprocessShaderSource(fragmentSource, fragmentPath, readFile);
    return wrapProgram(backend, backend.createGpuProgram(vertex.c_str(), fragment.c_str()), uniformNames, allocator);
}

void destroyGpuProgram(IRenderBackend* backend, GpuProgram* program) {
    if (program == nullptr) {
        return;
    }
    // The record goes first: a back end that fails to let go of its program
    // leaves no record behind with it.
    const GpuProgramHandle handle = program->getHandle();
    // The handle was copied out above because the record can't be read after this. The allocator
    // is held by reference and lives outside the record, so it can free it.
    allocDelete(program->allocator(), program);
    if (backend != nullptr) {
        backend->destroyGpuProgram(handle);
    }
}

}  // namespace grelt
