// Feeds arbitrary bytes to both font renderers as a font file (FreeType for
// TrueType and OpenType, the bitmap font reader for a description whose
// glyph strip is the sample digits image), then measures and draws text
// with whatever face they made. Neither may crash, hang or read out of
// bounds. Input that no renderer takes as a font answers -1.
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "TestRenderer.h"
#include "tb/FreetypeFontRenderer.h"
#include "tb/TBBFRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tbtest::TestRenderer renderer;
    static bool ready = tb::tb_core_init(&renderer, 800);
    (void)ready;
    // Named like the sample description, so a description's strip is found.
    const char* font_file = "tests/kits/tb/fixtures/bitmap_font/digits.tb.txt";
    tbtest::ServeFuzzInputAs(font_file, data, size);
    int made = 0;
    tb::TBBFRenderer bitmap_fonts;
    tb::FreetypeFontRenderer freetype_fonts;
    for (tb::TBFontRendererFactory* factory : {static_cast<tb::TBFontRendererFactory*>(&bitmap_fonts),
                                               static_cast<tb::TBFontRendererFactory*>(&freetype_fonts)}) {
        tb::TBFontRenderer* font = factory->Create(font_file, 16);
        if (!font) continue;
        ++made;
        tb::TBFontDescription desc;
        desc.SetSize(16);
        tb::TBFontFace face(font, desc);  // owns the renderer
        const char* text = "0123 Ag\xC3\xA9\xE2\x82\xAC";
        face.GetStringWidth(text);
        renderer.BeginPaint(200, 50);
        face.DrawString(0, 0, tb::TBColor(255, 255, 255), text);
        renderer.EndPaint();
    }
    return made ? 0 : -1;
}
