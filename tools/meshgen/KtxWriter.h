#pragma once

// Compressed sample textures: pictures encoded as PVRTC with 4 bits per
// pixel (opaque RGB) in KTX 1.1 files with their whole mip chain, the form
// the engine's KTX decoder reads.

#include <cstdint>
#include <vector>

#include "tools/meshgen/MeshGenerator.h"

namespace grelt::meshgen {

// One level as PVRTC 4 bpp blocks in Morton order. Width and height are
// powers of two; levels under 8 x 8 pixels still fill 2 x 2 blocks (the
// picture repeats into them).
std::vector<std::uint8_t> encodePvrtc4(const Picture& picture);

// The picture and its 2 x 2 box-filtered levels down to 1 x 1, as a KTX file
// with glInternalFormat GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG.
std::vector<std::uint8_t> writePvrtcKtx(const Picture& picture);

}  // namespace grelt::meshgen
