/*
 * Stands in for the graphics layer so that tests can check what the engine asked of it and in
 * which order. Binding calls update the current program, buffers and state, and draw copies these
 * into a RecordedDraw. Frame, bind, state and draw calls leave log entries, while creating objects
 * or setting clear data changes fields without one. The shared state can write into the same log,
 * which gives one sequence for both, and it passes the world matrix to the back end for the next
 * draw.
 */
#pragma once

// A render back end for tests that keeps every call in a log, hands out real
// handles and remembers programs, uniforms, textures and state like a
// back end would, without drawing anything.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/render/IGPUProgramSharedState.h"
#include "engine/render/IRenderBackend.h"

namespace grelt::test {

// A snapshot of the bindings in force at one draw call, so later binds do not alter it.
struct RecordedDraw {
    GpuProgramHandle program = 0;
    std::uint64_t state = 0;
    VertexBufferHandle vertexBuffer = 0;
    std::uint32_t firstVertex = 0;
    IndexBufferHandle indexBuffer = 0;  // 0 when not indexed
    PrimitiveType type = PrimitiveType::TRIANGLES;
    std::uint32_t count = 0;
    glm::mat4 world{1.0f};  // from the recording shared state, when used
};

class RecordingBackend : public IRenderBackend {
public:
    struct Program {
        std::string vertex;
        std::string fragment;
        std::vector<std::string> uniforms;  // handle = position + 1
    };

    // Functions the "library" knows; createGpuProgram refuses others.
    std::vector<std::string> knownFunctions = {"ColoredPass_VertexMain", "ColoredPass_FragmentMain",
                                               "AmbientPass_VertexMain", "AmbientPass_FragmentMain", "Test_Vertex",
                                               "Test_Fragment"};
    // Uniform names programs know, in the order handles are given out.
    std::vector<std::string> knownUniforms = {"u_worldViewProjectionMatrix", "material_diffuse", "diffuseMap",
                                              "normalMap", "u_globalAmbient", "material_shininess", "u_worldMatrix"};

    // Shared so that a recording shared state can write into the same log.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::vector<RecordedDraw> draws;
    std::map<GpuProgramHandle, Program> programs;
    std::map<TextureHandle, PixelData> textures;
    // Raw bytes of the last value set, 16 for each program and uniform pair, whatever the
    // uniform's real type.
    std::map<std::pair<GpuProgramHandle, UniformHandle>, std::vector<std::uint8_t>> uniformValues;
    std::map<std::uint32_t, TextureHandle> units;
    std::uint64_t state = 0;
    GpuProgramHandle boundProgram = 0;
    VertexBufferHandle boundVertexBuffer = 0;
    std::uint32_t firstVertex = 0;
    IndexBufferHandle boundIndexBuffer = 0;
    bool indexed = false;
    // Starts outside the normal range, so a test can tell an unset clear colour from black.
    glm::vec3 clearColor{-1.0f};
    float clearDepth = -1.0f;
    Viewport viewport;
    int frames = 0;
    // Set by the recording shared state before each draw.
    glm::mat4 currentWorld{1.0f};

    const RenderBackendCaps& getCaps() const override { return caps_; }
    FrameStats getLastFrameStats() const override {
        FrameStats stats;
        stats.counters[3] = textures.size();
        return stats;
    }
    void frameBegin() override { log->push_back("frameBegin"); }
    void frameEnd() override {
        log->push_back("frameEnd");
        ++frames;
    }
    VertexBufferHandle createStaticVertexBuffer(const VertexFormat&, std::uint32_t, const void*) override {
        return ++nextHandle_;
    }
    VertexBufferHandle createDynamicVertexBuffer(const VertexFormat&, std::uint32_t, const void*) override {
        return ++nextHandle_;
    }
    void destroyVertexBuffer(VertexBufferHandle) override {}
    // Binding vertices drops indexed mode, so an index buffer has to be bound afterwards. Binding
    // vertex buffer 5, index buffer 6 and then vertex buffer 7 makes the next draw record index
    // buffer 0.
    void bindVertexBuffer(VertexBufferHandle handle, std::uint32_t first) override {
        log->push_back("bindVertexBuffer " + std::to_string(handle));
        boundVertexBuffer = handle;
        firstVertex = first;
        indexed = false;
    }
    void updateVertexBuffer(VertexBufferHandle, std::uint32_t, std::uint32_t, const void*) override {}
    IndexBufferHandle createIndexBuffer(std::uint32_t, const void*, bool) override { return ++nextHandle_; }
    void destroyIndexBuffer(IndexBufferHandle) override {}
    void bindIndexBuffer(IndexBufferHandle handle) override {
        log->push_back("bindIndexBuffer " + std::to_string(handle));
        boundIndexBuffer = handle;
        indexed = true;
    }
    TextureHandle createTexture(const PixelData& pixels, TextureFlags flags) override {
        const TextureHandle handle = ++nextHandle_;
        textures[handle] = pixels;
        textureFlags[handle] = flags;
        return handle;
    }
    void updateTexture(TextureHandle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                       const void*) override {}
    void destroyTexture(TextureHandle handle) override {
        log->push_back("destroyTexture " + std::to_string(handle));
        // The entry in textureFlags stays, so whether a texture still exists has to be judged by
        // this map alone.
        textures.erase(handle);
    }
    void bindTexture(GpuProgramHandle program, TextureHandle texture, UniformHandle uniform,
                     std::uint32_t unit) override {
        log->push_back("bindTexture " + std::to_string(texture) + " unit " + std::to_string(unit));
        units[unit] = texture;
        // The recorder keeps 16 bytes per value; a sampler uses the first 4.
        const std::uint32_t value[4] = {unit, 0, 0, 0};
        // Goes through setUniformValue, so one texture bind leaves two log entries and counts
        // among the uniform writes.
        setUniformValue(program, uniform, value);
    }
    GpuProgramHandle createGpuProgram(const char* vertex, const char* fragment) override {
        auto known = [&](const char* name) {
            for (const auto& f : knownFunctions) {
                if (f == name) return true;
            }
            return false;
        };
        if (!known(vertex) || !known(fragment)) {
            return 0;
        }
        const GpuProgramHandle handle = ++nextHandle_;
        programs[handle] = Program{vertex, fragment, {}};
        return handle;
    }
    void destroyGpuProgram(GpuProgramHandle handle) override {
        log->push_back("destroyGpuProgram " + std::to_string(handle));
        programs.erase(handle);
    }
    void bindGpuProgram(GpuProgramHandle handle) override {
        log->push_back("bindGpuProgram " + std::to_string(handle));
        boundProgram = handle;
    }
    // Handles are positions in the program's own list plus one, given in the order names are first
    // asked for. Asking a new program for diffuseMap, normalMap and diffuseMap again gives 1, 2
    // and 1. A name outside knownUniforms, or an unknown program, gives 0, and such a name is not
    // remembered.
    UniformHandle getUniform(GpuProgramHandle program, const char* name) override {
        auto it = programs.find(program);
        if (it == programs.end()) return 0;
        auto& list = it->second.uniforms;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == name) return static_cast<UniformHandle>(i + 1);
        }
        for (const auto& known : knownUniforms) {
            if (known == name) {
                list.push_back(name);
                return static_cast<UniformHandle>(list.size());
            }
        }
        return 0;
    }
    void setUniformValue(GpuProgramHandle program, UniformHandle uniform, const void* value) override {
        log->push_back("setUniformValue " + std::to_string(uniform));
        auto bytes = static_cast<const std::uint8_t*>(value);
        // Copies 16 bytes whatever the type, so the caller must pass at least that many, even for
        // a single float.
        uniformValues[{program, uniform}] = std::vector<std::uint8_t>(bytes, bytes + 16);
    }
    void setViewport(const Viewport& v) override {
        log->push_back("setViewport");
        viewport = v;
    }
    void setScissorTest(bool enabled, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        log->push_back(enabled ? "scissor on" : "scissor off");
    }
    void setClearData(const glm::vec3& color, float depth) override {
        clearColor = color;
        clearDepth = depth;
    }
    void setState(std::uint64_t s) override {
        log->push_back("setState " + std::to_string(s));
        state = s;
    }
    void draw(PrimitiveType type, std::uint32_t count) override {
        log->push_back("draw " + std::to_string(count));
        // The index buffer handle stays set after a switch to unindexed drawing, so the flag
        // decides whether it counts.
        draws.push_back(RecordedDraw{boundProgram, state, boundVertexBuffer, firstVertex,
                                     indexed ? boundIndexBuffer : 0, type, count, currentWorld});
        // The start offset lasts for one draw. A second draw without a new bind uses the same
        // vertex buffer from vertex 0.
        firstVertex = 0;
    }
    void onDeviceLost() override { log->push_back("onDeviceLost"); }
    RenderBackendID getID() const override { return RenderBackendID::GL; }

    // Log entries starting with prefix, in order.
    std::vector<std::string> entries(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& entry : *log) {
            if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
        }
        return out;
    }
    // Gives 0 for a uniform that was never set, so a test expecting 0 cannot tell the two cases
    // apart. The value is copied out with memcpy because the stored bytes may not be read directly
    // as a float.
    float uniformFloat(GpuProgramHandle program, UniformHandle uniform) const {
        float f = 0.0f;
        auto it = uniformValues.find({program, uniform});
        if (it != uniformValues.end()) std::memcpy(&f, it->second.data(), 4);
        return f;
    }

    std::map<TextureHandle, TextureFlags> textureFlags;

private:
    RenderBackendCaps caps_{4096, 16.0f};
    // One counter serves buffers, textures and programs, so these kinds do not share numbers. It
    // is raised before use, which keeps 0 free to mean no object.
    std::uint32_t nextHandle_ = 0;
};

// A shared state that only records what the render manager tells it.
class RecordingSharedState : public IGPUProgramSharedState {
public:
    // Without a log, calls still update the fields but note drops its entries.
    explicit RecordingSharedState(std::shared_ptr<std::vector<std::string>> log = nullptr) : log_(std::move(log)) {}

    void clear(IRenderBackend& backend) override {
        // Must run before setWorldMatrix, because this is where the back end pointer comes from.
        // With a back end of another type the cast gives null and world matrices are ignored.
        backend_ = dynamic_cast<RecordingBackend*>(&backend);
        note("shared.clear");
    }
    void setWorldMatrix(const glm::mat4& world) override {
        if (backend_) backend_->currentWorld = world;
    }
    void setViewMatrix(const glm::mat4& v) override { view = v; note("shared.view"); }
    void setProjectionMatrix(const glm::mat4& p) override { projection = p; note("shared.projection"); }
    void setViewPort(const Viewport&) override {}
    void setFog(float density, const glm::vec3& color) override {
        fogDensity = density;
        fogColor = color;
    }
    void setAmbientColor(const glm::vec3& color) override { ambient = color; }
    void setLight(const Light& light, int index) override {
        // An index outside 0 and 1 stores nothing, yet the call is still logged.
        if (index >= 0 && index < 2) lights[index] = light;
        note("shared.light");
    }
    void updateSharedUniforms(const GpuProgram& program) override {
        note("shared.update " + std::to_string(program.getHandle()));
    }
    void setCameraPosition(const glm::vec3& position) override { cameraPosition = position; }
    void setElapsedTime(float seconds) override { elapsed = seconds; }

    // Initial values mark what has not been set yet: a zero matrix is no usable transform, and -1
    // is no real colour, density or time.
    glm::mat4 view{0.0f};
    glm::mat4 projection{0.0f};
    glm::vec3 ambient{-1.0f};
    float fogDensity = -1.0f;
    glm::vec3 fogColor{-1.0f};
    Light lights[2];
    glm::vec3 cameraPosition{-1.0f};
    float elapsed = -1.0f;

private:
    void note(const std::string& entry) {
        if (log_) log_->push_back(entry);
    }
    std::shared_ptr<std::vector<std::string>> log_;
    // Not owned. It is replaced at each clear, so the back end has to live until the last
    // setWorldMatrix before the next clear.
    RecordingBackend* backend_ = nullptr;
};

}  // namespace grelt::test
