// The rasteriser benchmark scene drawn by Mesa's llvmpipe, the yardstick
// the kit's rasteriser (bench_metal) is held against on the same machine:
// OpenGL 3.3 core through EGL without a window system, into a 1280x720
// RGBA8 colour and 32-bit float depth framebuffer, the same 50,000
// triangles, texture, sampling and shading, back to front (btf), front to
// back (ftb) and with the depth test off (nodepth). Each frame is finished
// (glFinish) before the next starts.
//
// llvmpipe takes its number of rasteriser threads when its screen is made,
// from LP_NUM_THREADS: every thread count gets a display and context of its
// own, made after the variable is set. "threads" is that count (1, and all
// cores); for one-core figures run the program under `taskset -c 0`.
// Time is wall time a frame, CPU the time of every thread of the process,
// as bench_metal reports them. Without Mesa's EGL or with a renderer that is
// not llvmpipe the benchmarks are skipped with the reason.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/kits/metal/RasterSceneData.h"

namespace {

using raster_scene::kHeight;
using raster_scene::kWidth;

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 projection;
out vec3 vNormal;
out vec2 vUv;
void main() {
    gl_Position = projection * vec4(position, 1.0);
    vNormal = normal;
    vUv = uv;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D checker;
out vec4 colour;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, normalize(vec3(0.3, 0.5, 0.8))), 0.0);
    vec4 texel = texture(checker, vUv);
    colour = vec4(texel.rgb * (0.25 + 0.75 * diffuse), texel.a);
}
)";

// One EGL display and GL context with the scene's objects, for one
// llvmpipe thread count.
class GlScene {
public:
    explicit GlScene(unsigned threads)
    {
        // Software rendering on llvmpipe, whatever GPU the machine has.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            m_error = "no eglGetPlatformDisplayEXT";
            return;
        }
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
            m_error = "no surfaceless EGL display (Mesa's EGL missing?)";
            return;
        }
        eglBindAPI(EGL_OPENGL_API);
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(m_display, configAttributes, &config, 1, &configs) || configs < 1)
            config = nullptr; // EGL_KHR_no_config_context
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            m_error = "no OpenGL 3.3 core context";
            return;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_renderer = renderer ? renderer : "";
        if (m_renderer.find("llvmpipe") == std::string::npos) {
            m_error = "the renderer is not llvmpipe: " + m_renderer;
            return;
        }
        if (!build())
            return;
        m_ready = true;
    }

    ~GlScene()
    {
        if (m_display == EGL_NO_DISPLAY)
            return;
        if (m_context != EGL_NO_CONTEXT) {
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        // The next thread count makes its own llvmpipe screen.
        eglTerminate(m_display);
    }

    bool ready() const { return m_ready; }
    const std::string& error() const { return m_error; }
    const std::string& renderer() const { return m_renderer; }

    void makeCurrent() { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context); }

    // 0 btf, 1 ftb, 2 depth test off (btf order); finished on return.
    void frame(int variant)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glDepthRange(0.0, 1.0);
        glClearColor(raster_scene::kClear[0], raster_scene::kClear[1], raster_scene::kClear[2],
                     raster_scene::kClear[3]);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(variant == 2 ? GL_ALWAYS : GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(m_program);
        glBindVertexArray(m_vertexArray);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        for (int i = 0; i < raster_scene::kLayers; ++i) {
            const int layer = variant == 1 ? raster_scene::kLayers - 1 - i : i;
            const std::size_t offset = std::size_t(layer) * raster_scene::kIndicesPerLayer * sizeof(std::uint32_t);
            glDrawElements(GL_TRIANGLES, raster_scene::kIndicesPerLayer, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(offset));
        }
        glFinish();
    }

    // The samples that passed the depth test in one frame of the variant.
    std::uint64_t passedSamples(int variant)
    {
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        frame(variant);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 samples = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        return samples;
    }

private:
    static GLuint shader(GLenum type, const char* text, std::string& error)
    {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            error = std::string("shader does not compile: ") + log;
        }
        return s;
    }

    bool build()
    {
        const GLuint vs = shader(GL_VERTEX_SHADER, kVertexShader, m_error);
        const GLuint fs = shader(GL_FRAGMENT_SHADER, kFragmentShader, m_error);
        if (!m_error.empty())
            return false;
        m_program = glCreateProgram();
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            m_error = "program does not link";
            return false;
        }
        glUseProgram(m_program);
        float projection[16];
        raster_scene::projection(projection);
        glUniformMatrix4fv(glGetUniformLocation(m_program, "projection"), 1, GL_FALSE, projection);
        glUniform1i(glGetUniformLocation(m_program, "checker"), 0);

        std::vector<raster_scene::Vertex> vertices;
        std::vector<std::uint32_t> indices;
        raster_scene::geometry(vertices, indices);
        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(raster_scene::Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = sizeof(raster_scene::Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));

        const std::vector<std::uint8_t> texels = raster_scene::texels();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, raster_scene::kTextureSize, raster_scene::kTextureSize, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        GLuint renderbuffers[2];
        glGenRenderbuffers(2, renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kWidth, kHeight);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            m_error = "framebuffer incomplete";
            return false;
        }
        return glGetError() == GL_NO_ERROR || (m_error = "OpenGL error while building the scene", false);
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_program = 0, m_vertexArray = 0, m_texture = 0, m_framebuffer = 0;
    std::string m_renderer;
    std::string m_error;
    bool m_ready = false;
};

// One scene at a time: a new thread count tears the last one down first.
GlScene& sceneFor(unsigned threads)
{
    static std::unique_ptr<GlScene> scene;
    static unsigned current = 0;
    if (!scene || current != threads) {
        scene.reset();
        scene = std::make_unique<GlScene>(threads);
        current = threads;
    }
    scene->makeCurrent();
    return *scene;
}

void BM_RasterSceneLlvmpipe(benchmark::State& state)
{
    const int variant = static_cast<int>(state.range(0));
    const unsigned threads = static_cast<unsigned>(state.range(1));
    GlScene& scene = sceneFor(threads);
    if (!scene.ready()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    for (int i = 0; i < 10; ++i)
        scene.frame(variant);
    for (auto _ : state)
        scene.frame(variant);
    state.counters["threads"] = threads;
    state.counters["passed"] = static_cast<double>(scene.passedSamples(variant));
    state.SetLabel(std::string(variant == 0 ? "btf" : variant == 1 ? "ftb" : "nodepth") + " " + scene.renderer());
}

void arguments(benchmark::internal::Benchmark* b)
{
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    for (long threads : {1L, cores})
        for (long variant : {0, 1, 2})
            b->Args({variant, threads});
}

} // namespace

BENCHMARK(BM_RasterSceneLlvmpipe)
    ->ArgNames({"variant", "threads"})
    ->Apply(arguments)
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
