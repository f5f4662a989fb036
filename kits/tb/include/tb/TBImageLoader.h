#pragma once
#include <cstdint>
#include <functional>

namespace tb {

// A decoded RGBA8 image. The host supplies its own loader (for instance for
// its texture descriptions); without one, image files (PNG, JPEG...) are
// decoded from the file hook with the system's stb_image.
class TBImageLoader {
public:
    using Factory = std::function<TBImageLoader*(const char* filename)>;

    virtual ~TBImageLoader() = default;
    virtual int Width() = 0;
    virtual int Height() = 0;
    // Width()*Height() pixels, bytes in the order red, green, blue, alpha;
    // null when the image has no data.
    virtual uint32_t* Data() = 0;

    // Null when the file cannot be opened.
    static TBImageLoader* CreateFromFile(const char* filename);
    static void SetFactory(Factory factory);
};

}  // namespace tb
