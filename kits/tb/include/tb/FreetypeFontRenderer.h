#pragma once
#include "tb/TBFont.h"

namespace tb {

// Reads TrueType and OpenType fonts with FreeType. The whole file is read
// through TBFile and the face is opened from memory.
class FreetypeFontRenderer : public TBFontRendererFactory {
public:
    FreetypeFontRenderer();
    ~FreetypeFontRenderer() override;
    TBFontRenderer* Create(const char* filename, int size) override;
};

}  // namespace tb
