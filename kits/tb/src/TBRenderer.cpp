/*
 * Tells registered listeners when the graphics context is lost or restored, and builds filled and
 * outlined rectangles on DrawBitmapColored, passing a null bitmap for plain colour.
 */
#include "tb/TBRenderer.h"

#include <algorithm>

namespace tb {

void TBRenderer::InvokeContextLost() {
    // Walks a copy, since a callback may add or remove listeners and so invalidate iterators into
    // listeners_.
    std::vector<TBRendererListener*> copy = listeners_;
    for (TBRendererListener* l : copy) l->OnContextLost();
}

void TBRenderer::InvokeContextRestored() {
    std::vector<TBRendererListener*> copy = listeners_;
    for (TBRendererListener* l : copy) l->OnContextRestored();
}

void TBRenderer::DrawRectFill(const TBRect& dst, const TBColor& color) {
    if (dst.IsEmpty()) return;
    DrawBitmapColored(dst, TBRect(), color, static_cast<TBBitmap*>(nullptr));
}

void TBRenderer::DrawRect(const TBRect& dst, const TBColor& color) {
    if (dst.IsEmpty()) return;
    DrawRectFill(TBRect(dst.x, dst.y, dst.w, 1), color);
    DrawRectFill(TBRect(dst.x, dst.y + dst.h - 1, dst.w, 1), color);
    // The sides leave out the two rows already drawn, so corners are not blended twice: with y =
    // 10 and h = 5 they cover rows 11 to 13.
    DrawRectFill(TBRect(dst.x, dst.y + 1, 1, dst.h - 2), color);
    DrawRectFill(TBRect(dst.x + dst.w - 1, dst.y + 1, 1, dst.h - 2), color);
}

void TBRenderer::AddListener(TBRendererListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void TBRenderer::RemoveListener(TBRendererListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

}  // namespace tb
