/*
 * Decodes an image file into 32-bit pixels through stb_image, unless a factory has been set, which
 * then handles each named file instead. Callers must tell two failures apart: an unreadable file
 * gives null, while undecodable data gives a loader with null Data and zero sizes.
 */
#include "tb/TBImageLoader.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "tb/TBFile.h"

// The system's stb build (libstb), the one the engine's decoders use too.
#include <stb_image.h>

namespace tb {

namespace {

// Owns the stb buffer, so the pointer from Data is valid only while the loader lives.
class StbImageLoader : public TBImageLoader {
public:
    StbImageLoader(unsigned char* data, int w, int h) : data_(data), w_(w), h_(h) {}
    ~StbImageLoader() override { stbi_image_free(data_); }
    int Width() override { return data_ ? w_ : 0; }
    int Height() override { return data_ ? h_ : 0; }
    uint32_t* Data() override { return reinterpret_cast<uint32_t*>(data_); }

private:
    unsigned char* data_;
    int w_, h_;
};

// A function-local static is built on first use, so SetFactory works even during static
// initialisation elsewhere.
TBImageLoader::Factory& factory() {
    static TBImageLoader::Factory f;
    return f;
}

}  // namespace

TBImageLoader* TBImageLoader::CreateFromFile(const char* filename) {
    if (!filename) return nullptr;
    if (factory()) return factory()(filename);
    std::vector<char> bytes;
    if (!TBFile::ReadAll(filename, bytes) || bytes.size() > INT_MAX) return nullptr;
    int w = 0, h = 0, comp = 0;
    // Reject absurd sizes before decoding (the header is untrusted).
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h, &comp) ||
        w <= 0 || h <= 0 || static_cast<long long>(w) * h > 8192LL * 8192LL)
        return new StbImageLoader(nullptr, 0, 0);
    // The final 4 forces four channels whatever the file holds; comp only reports the original
    // count.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &comp, 4);
    return new StbImageLoader(data, w, h);
}

void TBImageLoader::SetFactory(Factory f) { factory() = std::move(f); }

}  // namespace tb
