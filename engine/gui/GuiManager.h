#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/NonCopyable.h"
#include "engine/gui/GuiSystemHooks.h"
#include "engine/gui/TBRendererImpl.h"

namespace tb {
class TBWidget;
class TBSkin;
class TBWidgetsReader;
class TBLanguage;
class TBFontManager;
class TBImageManager;
class TBRenderer;
}  // namespace tb

namespace grelt {

class RenderManager;

// Brings the GUI toolkit up and down with the engine, owns the root widget
// that covers the screen and the toolkit's renderer, and runs the toolkit's
// per-frame work. Files and images the toolkit reads come through the
// installed resource manager's file system. Main thread only.
//
// Engine controller: init(width, height) after the render manager is
// initialised; update() once per frame before the resource poll; paint()
// from the render manager's GUI hook; shutdown() before the render manager
// shuts down.
class GuiManager : public NonCopyable {
public:
    // The renderer draws through this render manager; it must outlive the
    // GUI manager.
    explicit GuiManager(RenderManager& renderManager);
    ~GuiManager();

    // A second init shuts the first one down before starting again.
    void init(std::int32_t width, std::int32_t height);
    // Animations, then the root's state and per-frame processing, then the
    // toolkit's due messages.
    void update();
    // The GUI pass: the root paints itself with the viewport size. A paint
    // that runs out of memory is cancelled whole and the failure goes on.
    void paint(std::int32_t width, std::int32_t height);
    // A new empty root replaces the old one (deleted with every window);
    // without memory for it, the old one is emptied instead. Never throws.
    // Not while isDispatching(): the widget whose handler runs would go.
    void replaceRoot();
    // Whether the toolkit is inside its event, pointer, key or process work,
    // that is, whether a widget's handler may be running right now.
    static bool isDispatching();
    // Whether a widget's deletion dropped work that ran out of memory since
    // the last call (a destructor cannot pass the failure on).
    static bool takeDroppedWork();
    void shutdown();

    tb::TBWidget* getRoot() const { return m_root.get(); }
    TBRendererImpl* getRenderer() const { return m_renderer.get(); }
    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    GuiSystemHooks& getSystemHooks() { return m_hooks; }

    // Loading entry points for the game. Each answers false with a line in
    // getLastError() naming the file when it cannot be read or parsed; the
    // toolkit keeps what it had. A skin whose bitmaps or override cannot be
    // read is in use with the elements that could be read, and answers false.
    bool loadSkin(const std::string& skinFile, const std::string& overrideSkinFile = {});
    bool loadLanguage(const std::string& languageFile);
    // Replaces the language table with the texts of `languageFile` over
    // those of `defaultFile` (the default language's), so that every text
    // the file lacks (all of them when it is empty or cannot be read) shows
    // in the default language instead of as a placeholder. False, with a
    // line in getLastError() saying how many texts the file lacks, when it
    // cannot be read whole or lacks any text of the default; also when the
    // default itself (the two files are the same) holds no text.
    bool loadLanguage(const std::string& languageFile, const std::string& defaultFile);
    // Registers a font file under a name; false when the file cannot be
    // opened (text then draws with the fallback face).
    bool addFont(const std::string& fontFile, const std::string& name);
    void setDefaultFont(const std::string& name, std::uint32_t sizePx);
    // Inflates a layout file into the target widget (the root when null). A
    // layout read with reported problems (a missing include, bad
    // indentation) is inflated with the rest and answers false.
    bool loadLayout(const std::string& layoutFile, tb::TBWidget* target = nullptr);
    const std::string& getLastError() const { return m_lastError; }

private:
    bool fail(const std::string& file, const std::string& reason);

    RenderManager& m_renderManager;
    GuiSystemHooks m_hooks;
    std::unique_ptr<tb::TBWidget> m_root;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::unique_ptr<TBRendererImpl> m_renderer;
    std::string m_lastError;
};

// The toolkit's singletons; null while the toolkit is down.
namespace gui {
tb::TBRenderer* getRenderer();
tb::TBSkin* getSkin();
tb::TBWidgetsReader* getWidgetsReader();
tb::TBLanguage* getLanguage();
tb::TBFontManager* getFontManager();
tb::TBImageManager* getImageManager();
}  // namespace gui

}  // namespace grelt
