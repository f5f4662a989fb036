#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBBitmapFragment.h"
#include "tb/TBColor.h"
#include "tb/TBGeometry.h"
#include "tb/TBID.h"
#include "tb/TBValue.h"

namespace tb {

class TBNode;
class TBSkin;

enum SKIN_STATE {
    SKIN_STATE_NONE = 0,
    SKIN_STATE_DISABLED = 1,
    SKIN_STATE_FOCUSED = 2,
    SKIN_STATE_PRESSED = 4,
    SKIN_STATE_SELECTED = 8,
    SKIN_STATE_HOVERED = 16,
    SKIN_STATE_ALL = 31
};

// Turns layout and skin lengths into pixels: "12dp" and plain numbers are
// density-independent units scaled by screen width / reference width;
// "12px" is taken as is.
class TBDimensionConverter {
public:
    void SetScale(int screen_width, int reference_width);
    int DpToPx(int dp) const;
    float DpToPxF(float dp) const { return dp * scale_; }
    // "12dp", "12px", "12"; def when the text is not a length.
    int GetPxFromString(const char* str, int def) const;
    int GetPxFromValue(const TBValue* value, int def) const;
    float GetScale() const { return scale_; }

private:
    float scale_ = 1.0f;
};

// A state-bound reference from an element to another element: a child
// that replaces it, or an overlay painted on top, when the state matches.
struct TBSkinElementState {
    TBID element_id;
    uint32_t state = SKIN_STATE_NONE;
    // No state ("all") matches always; otherwise every listed state must be on.
    bool IsMatch(uint32_t widget_state) const { return (state & widget_state) == state; }
};

class TBSkinElement {
public:
    enum TYPE { TYPE_STRETCH_BOX, TYPE_IMAGE, TYPE_STRETCH_IMAGE, TYPE_TILE, TYPE_EMPTY };

    TBID id;
    std::string name;
    std::string bitmap_file;
    TBBitmapFragment* bitmap = nullptr;
    TYPE type = TYPE_STRETCH_BOX;
    int cut = 0;
    int expand = 0;
    int padding_left = 0, padding_top = 0, padding_right = 0, padding_bottom = 0;
    int min_width = -1, min_height = -1, max_width = -1, max_height = -1;
    int pref_width = -1, pref_height = -1;
    int width = -1, height = -1;  // fixed size (overrides preferred)
    bool has_text_color = false;
    TBColor text_color;
    bool has_bg_color = false;
    TBColor bg_color;
    float opacity = 1.0f;
    std::vector<TBSkinElementState> children;
    std::vector<TBSkinElementState> overlays;

    int GetPaddingH() const { return padding_left + padding_right; }
    int GetPaddingV() const { return padding_top + padding_bottom; }
    // Content size of the bitmap (or fixed size).
    int GetIntrinsicWidth() const;
    int GetIntrinsicHeight() const;
    int GetPrefWidth() const;
    int GetPrefHeight() const;
    bool HasState(uint32_t state) const;
};

// Paint state passed down the widget tree.
class TBSkinPaintProps {
public:
    TBColor text_color = TBColor(255, 255, 255);
};

// Skin elements read from skin files, with the images they name.
//
// Skin file:
//   description
//       base-width 1280            reference width for dp (default: screen width)
//   defaults
//       text-color #fefefe
//       disabled
//           opacity 0.3
//   elements
//       TBButton
//           bitmap button.png      relative to the skin file
//           cut 8, expand 2, padding 4 8, min-width 40 ...
//           type StretchBox|Image|Stretch|Tile|Empty
//           text-color #fff, background-color #00000080, opacity 0.5
//           children
//               element TBButton.pressed
//                   state pressed
//           overlays
//               element generic_focus
//                   state focused
class TBSkin {
public:
    explicit TBSkin(int screen_width = 0);
    ~TBSkin();

    // Reads a skin and optionally an override skin whose elements replace
    // same-named ones. False when the base skin cannot be read.
    bool Load(const char* skin_file, const char* override_skin_file = nullptr);
    void UnloadBitmaps();
    void Clear();
    const std::string& GetLastError() const { return error_; }

    TBSkinElement* GetSkinElement(const TBID& id) const;
    // The element to paint for the widget state: the first matching child
    // (state variant) or the element itself.
    TBSkinElement* GetSkinElementStrongOverride(const TBID& id, uint32_t state) const;

    // Paints the element (and its state children and overlays) into rect.
    // Returns the element actually used, or null.
    TBSkinElement* PaintSkin(const TBRect& dst_rect, const TBID& element_id, uint32_t state, TBSkinPaintProps& props);
    TBSkinElement* PaintSkin(const TBRect& dst_rect, TBSkinElement* element, uint32_t state, TBSkinPaintProps& props);
    void PaintSkinOverlay(const TBRect& dst_rect, TBSkinElement* element, uint32_t state, TBSkinPaintProps& props);

    TBDimensionConverter* GetDimensionConverter() { return &converter_; }
    const TBColor& GetDefaultTextColor() const { return default_text_color_; }
    float GetDefaultDisabledOpacity() const { return disabled_opacity_; }
    int GetDefaultSpacing() const { return default_spacing_; }
    int GetScreenWidth() const { return screen_width_; }

private:
    bool LoadInternal(const char* skin_file);
    void ReadElement(TBSkinElement* e, TBNode* n, const std::string& folder);
    void PaintElement(const TBRect& dst, TBSkinElement* e);
    void PaintElementBitmap(const TBRect& dst, TBSkinElement* e);

    int screen_width_;
    TBDimensionConverter converter_;
    TBBitmapFragmentManager fragments_;
    std::unordered_map<TBID, std::unique_ptr<TBSkinElement>> elements_;
    TBColor default_text_color_ = TBColor(255, 255, 255);
    float disabled_opacity_ = 0.3f;
    int default_spacing_ = 0;
    std::string error_;
    int paint_depth_ = 0;
};

}  // namespace tb
