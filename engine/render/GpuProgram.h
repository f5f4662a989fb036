#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Allocator.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "engine/render/IRenderBackend.h"
#include "engine/render/ShaderPreprocessor.h"

namespace grelt {

// Uniforms the shared program state writes itself, by code.
enum class SharedUniformType : std::uint32_t {
    WORLD_VIEW_PROJECTION_MATRIX = 0,
    WORLD_VIEW_MATRIX = 1,
    WORLD_VIEW_MATRIX_3X3 = 2,
    VIEW_MATRIX_INVERSE = 3,
    VIEW_MATRIX = 4,
    WORLD_MATRIX_INVERSE = 5,
    WORLD_MATRIX = 6,
    NORMAL_MATRIX = 7,
    PROJECTION_MATRIX = 8,
    CAMERA_POSITION = 9,
    GLOBAL_AMBIENT = 10,
    FOG_DENSITY = 11,
    FOG_COLOR = 12,
    PIXEL_SIZE = 13,
    ELAPSED_TIME = 14,
    LIGHT0_COLOR = 15,
    LIGHT0_POSITION = 16,
    LIGHT1_COLOR = 17,
    LIGHT1_POSITION = 18,
};

inline constexpr std::uint32_t kSharedUniformTypeCount = 19;

// The uniform name of a code ("u_worldViewProjectionMatrix" ...).
const char* sharedUniformName(SharedUniformType type);
// The code of an exact shared name; nullopt for any other name.
std::optional<SharedUniformType> sharedUniformTypeFromName(std::string_view name);

// A back-end program with its uniforms split into shared ones (written by the
// shared state each draw, in list order, duplicates kept) and custom ones
// (set by material passes by name). Placed with, and freed through, the
// allocator it was created with.
class GpuProgram : public NonCopyable {
public:
    GpuProgram(GpuProgramHandle handle, Allocator& allocator);
    ~GpuProgram();

    // Looks every name up in the back end; unknown names (location 0) are
    // left out of both tables. Memory running out throws std::bad_alloc.
    void initUniforms(IRenderBackend& backend, const std::vector<std::string>& names);

    GpuProgramHandle getHandle() const { return handle_; }

    // Entries: location in the high 32 bits, SharedUniformType in the low.
    const std::uint64_t* sharedUniforms() const { return shared_; }
    std::size_t sharedUniformCount() const { return sharedCount_; }
    std::size_t sharedUniformCapacity() const { return sharedCapacity_; }
    static UniformHandle sharedLocation(std::uint64_t entry) { return static_cast<UniformHandle>(entry >> 32); }
    static SharedUniformType sharedType(std::uint64_t entry) {
        return static_cast<SharedUniformType>(entry & 0xFFFFFFFFu);
    }

    // Location of a custom uniform, 0 when the program has none by that name.
    UniformHandle findCustomUniform(Id name) const;
    const std::unordered_map<Id, UniformHandle>& customUniforms() const { return custom_; }

    Allocator& allocator() const { return allocator_; }

private:
    bool appendShared(std::uint64_t entry);

    GpuProgramHandle handle_;
    std::uint64_t* shared_ = nullptr;
    std::size_t sharedCount_ = 0;
    std::size_t sharedCapacity_ = 0;
    std::unordered_map<Id, UniformHandle> custom_;
    Allocator& allocator_;
};

// A program from two shader functions of the back end's library; null when
// the back end refuses them. Memory running out throws std::bad_alloc, the
// back-end program destroyed again.
GpuProgram* createGpuProgramFromFunctionNames(IRenderBackend& backend, const char* vertexFunction,
                                              const char* fragmentFunction, const std::vector<std::string>& uniformNames,
                                              Allocator& allocator);

// A program from GLSL source texts, each preprocessed relative to its own
// path first.
GpuProgram* createGpuProgramFromFiles(IRenderBackend& backend, std::string_view vertexSource,
                                      std::string_view fragmentSource, const std::vector<std::string>& uniformNames,
                                      Allocator& allocator, std::string_view vertexPath, std::string_view fragmentPath,
                                      const ShaderFileReader& readFile);

// Destroys the back-end program (when a back end is given) and frees the
// record with its allocator. Null does nothing.
void destroyGpuProgram(IRenderBackend* backend, GpuProgram* program);

}  // namespace grelt
