/*
 * Creates and frees the toolkit's global services as one set. tb_core_init() stores the renderer
 * and hooks a listener to it before building the services; tb_core_shutdown() releases widget
 * captures, deletes the services and unhooks the listener. The renderer is only borrowed: it is
 * never deleted here and must still be alive at shutdown.
 */
#include "tb/TBCore.h"

#include "tb/TBFont.h"
#include "tb/TBImageManager.h"
#include "tb/TBLanguage.h"
#include "tb/TBRenderer.h"
#include "tb/TBSkin.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsReader.h"

namespace tb {

TBRenderer* g_renderer = nullptr;
TBSkin* g_tb_skin = nullptr;
TBWidgetsReader* g_widgets_reader = nullptr;
TBLanguage* g_tb_lng = nullptr;
TBFontManager* g_font_manager = nullptr;
TBImageManager* g_image_manager = nullptr;

void tb_bitmap_fragments_context_lost();

namespace {

// Drops every atlas bitmap when the renderer loses its context; they are
// made again from the kept pixels at the next paint.
class CoreRendererListener : public TBRendererListener {
public:
    void OnContextLost() override { tb_bitmap_fragments_context_lost(); }
    // Nothing to do: each atlas makes its bitmap again when it is next asked for a valid one.
    void OnContextRestored() override {}
};

CoreRendererListener g_core_listener;
bool g_initialized = false;

}  // namespace

bool tb_core_init(TBRenderer* renderer, int screen_width) {
    // A second init starts afresh, so pointers to the old services do not survive it.
    if (g_initialized) tb_core_shutdown();
    g_renderer = renderer;
    // A null renderer is accepted; the services are then built without one.
    if (g_renderer) g_renderer->AddListener(&g_core_listener);
    g_tb_lng = new TBLanguage();
    g_font_manager = new TBFontManager();
    g_tb_skin = new TBSkin(screen_width);
    g_widgets_reader = new TBWidgetsReader();
    g_image_manager = new TBImageManager();
    g_initialized = true;
    return true;
}

void tb_core_shutdown() {
    // Makes a repeated shutdown, or one without an init, do nothing.
    if (!g_initialized) return;
    TBWidget::ReleaseAllCaptures();
    delete g_image_manager;
    delete g_widgets_reader;
    delete g_tb_skin;
    delete g_font_manager;
    delete g_tb_lng;
    g_image_manager = nullptr;
    g_widgets_reader = nullptr;
    g_tb_skin = nullptr;
    g_font_manager = nullptr;
    g_tb_lng = nullptr;
    // Must come before g_renderer is cleared, or the renderer would keep calling the listener
    // after shutdown.
    if (g_renderer) g_renderer->RemoveListener(&g_core_listener);
    g_renderer = nullptr;
    g_initialized = false;
}

bool tb_core_is_initialized() { return g_initialized; }

}  // namespace tb
