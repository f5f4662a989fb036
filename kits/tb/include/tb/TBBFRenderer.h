#pragma once
#include "tb/TBFont.h"

namespace tb {

// Bitmap fonts: a ".tb.txt" description and a glyph strip image, one row of
// glyphs in the order of the description's glyph list, each separated from
// the next by at least one fully transparent column.
//
//   info
//       glyph_str: "0123456789:"   the glyphs of the strip, in order (UTF-8)
//       size 16                    the pixel size it was drawn at (default: strip height)
//       advance_delta 1            pixels added to each glyph's width
//       space_advance 5            advance of a character not in the list
//       x_ofs 0                    shift of every glyph from the pen
//       image digits.png           the strip, relative to the description
//                                  (default: its name with ".png" for ".tb.txt")
//
// Glyphs keep their own colours; text is drawn at the strip's size whatever
// size is asked. Files not named ".tb.txt", and descriptions whose strip
// cannot be read or holds another number of glyphs than the list, are not
// bitmap fonts (null).
class TBBFRenderer : public TBFontRendererFactory {
public:
    TBFontRenderer* Create(const char* filename, int size) override;
};

}  // namespace tb
