#pragma once
#include "tb/TBFont.h"

namespace tb {

// Bitmap fonts: a ".tb.txt" description naming a glyph strip image. No
// bitmap fonts ship with the game, so it answers null for everything else.
class TBBFRenderer : public TBFontRendererFactory {
public:
    TBFontRenderer* Create(const char* filename, int size) override;
};

}  // namespace tb
