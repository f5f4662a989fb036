/*
 * Lets a test paint GUI frames without a window and read their pixels back. Building a GuiSurface
 * brings up the file system, the renderer, a world and the GUI, in that order; destroying it takes
 * them down from the GUI backwards. frame() updates the GUI and draws the view, whose delegate
 * draws the world, and a frame hook of the renderer then paints the GUI. pixelsRGB() reads what
 * that frame presented.
 */
#pragma once

// A 64 x 64 MetalKit view on the kit's rasteriser with a render manager and
// a GUI manager drawing into it; GUI files come from an in-memory file
// system filled from the source tree and from inline texts.

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Metal/Metal.h"
#include "MetalKit/MetalKit.h"
#include "engine/gui/GuiManager.h"
#include "engine/render/RenderManager.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"

namespace grelt::test {

// Reads bytes unchanged. A file that cannot be opened gives an empty string and no error.
inline std::string readSourceFile(const std::string& path) {
    std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ViewDelegate : public MTK::ViewDelegate {
public:
    std::function<void()> onDraw;
    void drawInMTKView(MTK::View&) override {
        if (onDraw) onDraw();
    }
    void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
};

// Everything a GUI frame needs, on the Metal back end.
struct GuiSurface {
    explicit GuiSurface(int size = 64)
        : size(size), view(MTK::Rect{0, 0, static_cast<double>(size), static_cast<double>(size)},
                           MTL::CreateSystemDefaultDevice()),
          renderManager(metalBackendFactory()), gui(renderManager) {
        auto memory = std::make_unique<MemoryFileSystem>();
        // Keeps a plain pointer for adding files later; the resource manager owns the file system
        // from the next line on, so `files` is good only while it does.
        files = memory.get();
        resources.setFileSystem(std::move(memory));
        // Installs a process-wide manager, so two surfaces should not be alive at once. The
        // destructor clears it last.
        ResourceManager::install(&resources);

        view.setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        view.setDelegate(&delegate);
        EngineInitParams params;
        params.windowWidth = size;
        params.windowHeight = size;
        params.nativeView = &view;
        renderManager.initialize(params);
        renderManager.getBackend()->setClearData(glm::vec3(0.1f, 0.1f, 0.15f), 1.0f);
        renderManager.setFrameHooks(
            {{}, [this](RenderManager&, const Viewport& v) { gui.paint(v.width, v.height); }, {}, {}});
        world = std::make_unique<World>(builtins);
        // Comes after the renderer is initialized and the resources are installed.
        gui.init(size, size);
    }
    ~GuiSurface() {
        // The GUI goes first, while the renderer it draws with is still up.
        gui.shutdown();
        world.reset();
        renderManager.shutdown();
        ResourceManager::install(nullptr);
    }

    // Copies a file of the source tree into the file system under its path.
    void addSourceFile(const std::string& path) { files->write(path, readSourceFile(path)); }
    void addSourceFileAs(const std::string& sourcePath, const std::string& path) {
        files->write(path, readSourceFile(sourcePath));
    }

    void frame() {
        gui.update();
        // Set on each call, so the view draws the world only once frame() has been used.
        delegate.onDraw = [this] { renderManager.drawWorld(*world); };
        view.draw();
        // Waits for the back end to finish, so the pixels can be read as soon as frame() returns.
        static_cast<RenderBackendMetal*>(renderManager.getBackend())->waitIdle();
    }

    // The last frame, RGB rows from the top.
    std::vector<std::uint8_t> pixelsRGB() const {
        // Starts as zeros, so a view that has presented nothing reads as black.
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(size * size * 4));
        MTL::TexturePtr texture = view.lastPresentedTexture();
        if (texture) texture->getBytes(bgra.data(), static_cast<std::size_t>(size) * 4,
                                       MTL::Region::Make2D(0, 0, size, size), 0);
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(size * size * 3));
        // The texture holds blue first: bytes 2, 1 and 0 of each four become red, green and blue,
        // and alpha is dropped.
        for (std::size_t i = 0; i < bgra.size(); i += 4) {
            rgb.push_back(bgra[i + 2]);
            rgb.push_back(bgra[i + 1]);
            rgb.push_back(bgra[i]);
        }
        return rgb;
    }

    int size;
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
    MTK::View view;
    ViewDelegate delegate;
    RenderManager renderManager;
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
    // Declared after the renderer it refers to, so it is built later and destroyed earlier.
    GuiManager gui;
};

}  // namespace grelt::test
