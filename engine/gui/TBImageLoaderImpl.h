#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/PixelData.h"
#include "tb/TBImageLoader.h"

namespace grelt {

// A decoded image for the toolkit (RGBA8, first level only). Without an
// image (decoding failed) it is 0 x 0 with no data.
class TBImageLoaderImpl : public tb::TBImageLoader {
public:
    explicit TBImageLoaderImpl(std::unique_ptr<PixelData> image);
    int Width() override;
    int Height() override;
    std::uint32_t* Data() override;

    // The factory the GUI manager installs. A ".texture" description names
    // its image with "path" (a bundle path); any other name is taken as the
    // image itself. PNG, JPEG, TGA and BMP decode. Null when the named file
    // cannot be opened; a loader without image when the description or the
    // image is bad.
    static tb::TBImageLoader* create(const char* filename);

    // Largest file read for an image or a description.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

private:
    std::unique_ptr<PixelData> m_image;
};

}  // namespace grelt
