#pragma once

namespace tb {

class TBRenderer;
class TBSkin;
class TBWidgetsReader;
class TBLanguage;
class TBFontManager;
class TBImageManager;

// The toolkit's singletons, valid between tb_core_init and tb_core_shutdown.
extern TBRenderer* g_renderer;
extern TBSkin* g_tb_skin;
extern TBWidgetsReader* g_widgets_reader;
extern TBLanguage* g_tb_lng;
extern TBFontManager* g_font_manager;
extern TBImageManager* g_image_manager;

// Creates the language table, font manager, skin (for the screen width),
// widgets reader and image manager. The renderer is not owned.
bool tb_core_init(TBRenderer* renderer, int screen_width = 0);
void tb_core_shutdown();
bool tb_core_is_initialized();

}  // namespace tb
