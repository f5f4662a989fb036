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

    // The factory the GUI manager installs. A ".texture" description is read
    // with the engine's texture loader (its "path" image decoded by suffix:
    // WebP, KTX, else PNG or JPEG); any other name is taken as the image
    // itself and goes through the same decoders. Null when the named file
    // cannot be opened; a loader without image when the description or the
    // image is bad, or the image is not 8-bit RGBA (compressed KTX).
    static tb::TBImageLoader* create(const char* filename);

private:
    std::unique_ptr<PixelData> m_image;
};

}  // namespace grelt
