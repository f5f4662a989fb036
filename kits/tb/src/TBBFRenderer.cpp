#include "tb/TBBFRenderer.h"

namespace tb {

TBFontRenderer* TBBFRenderer::Create(const char* filename, int size) {
    (void)filename;
    (void)size;
    return nullptr;
}

}  // namespace tb
