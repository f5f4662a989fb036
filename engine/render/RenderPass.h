#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Id.h"
#include "engine/render/IRenderBackend.h"

namespace grelt {

class GpuProgram;

enum class BlendingMode : std::uint32_t { NONE = 0, ADD = 1, ALPHA = 2, ADDALPHA = 3 };

// The render-queue list a pass's operations go to.
enum class RenderPassGroup : std::uint32_t { LIT = 0, NOT_LIT = 1, TRANSPARENT = 2, UNDEFINED = 5 };

// Bits of the state word that travels to IRenderBackend::setState.
struct RenderState {
    static constexpr std::uint64_t DEPTH_TEST_MASK = 0x0F;  // any non-zero value: less-or-equal
    static constexpr std::uint64_t DEPTH_TEST = 0x04;
    static constexpr std::uint64_t CULL_MASK = 0x30;
    static constexpr std::uint64_t CULL_FRONT = 0x10;
    static constexpr std::uint64_t CULL_BACK = 0x20;  // 0x30 behaves as none
    static constexpr std::uint64_t DEPTH_WRITE = 0x40;
    static constexpr std::uint64_t BLEND_MASK = 0xFF00;  // source factor 8-11, destination 12-15
    static constexpr std::uint64_t BLEND_SRC_SHIFT = 8;
    static constexpr std::uint64_t BLEND_DST_SHIFT = 12;
    // Blend factor codes.
    static constexpr std::uint32_t FACTOR_ZERO = 0;
    static constexpr std::uint32_t FACTOR_ONE = 1;
    static constexpr std::uint32_t FACTOR_SRC_ALPHA = 2;
    static constexpr std::uint32_t FACTOR_ONE_MINUS_SRC_ALPHA = 3;
    // Depth test, depth write, back-face culling.
    static constexpr std::uint64_t DEFAULT = 0x64;
};

// How one draw is made: program, named parameters, fixed-function state and
// render-queue group. A value type; the program is shared, not owned, and
// resolved uniform handles belong to it, so a pass keeps the program it was
// given for its whole drawing life.
class RenderPass {
public:
    enum class ParamKind : std::uint32_t { FLOAT = 0, VEC4 = 1, TEXTURE = 2, UNSET = 3 };

    struct Param {
        // One float (first lane), a vec4, or a texture handle (first 4 bytes).
        union {
            float floats[4];
            std::uint32_t words[4];
        } value{};
        UniformHandle uniform = 0;  // 0 = not yet resolved
        ParamKind kind = ParamKind::UNSET;
    };

    RenderPass() = default;

    // The first parameter of that name, appended (zero, unresolved, unset)
    // when absent. The reference lasts until the next parameter is added.
    Param& getOrCreateParam(Id name);
    // Setters keep the resolved uniform handle, so setting a value every
    // frame costs no look-up.
    void setParam(Id name, float value);
    void setParam(Id name, const glm::vec4& value);
    void setParam(Id name, TextureHandle texture);
    glm::vec4 getParamVec4(Id name);

    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setBackFaceCulling(bool enabled);
    void setBlending(BlendingMode mode);

    // After the pass's program is bound: uploads the parameters, resolving
    // their uniform handles on first use. Texture parameters take units 0,
    // 1, 2 ... in parameter order.
    void bindParams(IRenderBackend& backend);

    const std::vector<Id>& paramNames() const { return names_; }
    const std::vector<Param>& params() const { return params_; }

    GpuProgram* program = nullptr;
    std::uint64_t state = RenderState::DEFAULT;
    RenderPassGroup group = RenderPassGroup::UNDEFINED;

private:
    std::vector<Id> names_;
    std::vector<Param> params_;
};

}  // namespace grelt
