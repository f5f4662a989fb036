/*
 * Holds a texture's mip levels in one zeroed allocation and copies regions of texels in and out of
 * it. PVRTC data is decoded as it is uploaded, so the storage holds plain 4-byte texels and
 * everything that reads levels can ignore the compression. Bad arguments are reported as
 * validation errors and leave both the texture and the caller's buffer untouched. A summary of the
 * texels is cached beside them and remade once the change counter has moved on.
 */
#include "Metal/MTLTexture.h"

#include "Pvrtc.h"
#include "TexelSummary.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace MTL {

namespace {
// The first flag selects the 2-bit formats, the second those with alpha.
detail::PvrtcLayout pvrtcLayout(PixelFormat f)
{
    return detail::PvrtcLayout{f == PixelFormat::PVRTC_RGB_2BPP || f == PixelFormat::PVRTC_RGBA_2BPP,
                               f == PixelFormat::PVRTC_RGBA_2BPP || f == PixelFormat::PVRTC_RGBA_4BPP};
}
// A texture's storage is first written on the thread that makes it (for
// the engine, the one creating resources while its loader threads decode),
// one page fault per 4 KiB page. Storage of a few megabytes and up is kept
// in huge pages where the system offers them, as a GPU maps its memory in
// large pages, so that first touch costs a few faults instead of hundreds.
constexpr UInteger kHugePage = UInteger(2) << 20;

// Returns zeroed memory or throws, never null. Both branches allocate from the C heap, so
// std::free releases either.
std::uint8_t* newStorage(UInteger bytes)
{
    void* storage = nullptr;
    if (bytes >= kHugePage) {
        // aligned_alloc wants a size that is a multiple of the alignment, so 3 MiB becomes 4 MiB.
        // The advice has to come before the memset, whose writes are what fault the pages in. Its
        // result is ignored because a refusal only means ordinary pages.
        const UInteger rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        storage = std::aligned_alloc(kHugePage, rounded);
        if (storage) {
            ::madvise(storage, rounded, MADV_HUGEPAGE);
            std::memset(storage, 0, bytes);
        }
    } else {
        // calloc may return null for zero bytes, which would look like running out of memory,
        // hence at least one byte.
        storage = std::calloc(std::max<UInteger>(bytes, 1), 1);
    }
    if (!storage)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(storage);
}
} // namespace

UInteger pvrtcLevelSize(PixelFormat format, UInteger width, UInteger height)
{
    if (!isPvrtc(format))
        return 0;
    return detail::pvrtcLevelSize(static_cast<unsigned>(width), static_cast<unsigned>(height), pvrtcLayout(format));
}

TextureDescriptor TextureDescriptor::texture2DDescriptor(PixelFormat format, UInteger width, UInteger height,
                                                         bool mipmapped)
{
    TextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    if (mipmapped) {
        // Counts halvings of the longer side down to 1: 5x3 goes 5, 2, 1 and gets three levels.
        // The constructor holds the shorter side at 1 once it gets there.
        UInteger levels = 1;
        for (UInteger s = std::max(width, height); s > 1; s >>= 1)
            ++levels;
        d.mipmapLevelCount = levels;
    }
    return d;
}

Texture::Texture(const TextureDescriptor& d)
    : m_format(d.pixelFormat), m_bytesPerPixel(isPvrtc(d.pixelFormat) ? 4 : bytesPerPixel(d.pixelFormat))
{
    UInteger w = d.width, h = d.height, total = 0;
    std::vector<UInteger> offsets;
    for (UInteger i = 0; i < d.mipmapLevelCount; ++i) {
        // For a 5x3 texture with 4-byte texels, level 0 takes 60 bytes, rounded up to 64, so level
        // 1 (2x1) starts at offset 64. Only offsets are noted here, since the storage can't be
        // allocated until the total is known.
        offsets.push_back(total);
        // Levels start on 64-byte boundaries so rows of level 0 stay aligned.
        total += (w * h * m_bytesPerPixel + 63) & ~UInteger(63);
        m_levels.push_back(Level{nullptr, w, h, w * m_bytesPerPixel});
        w = std::max<UInteger>(1, w / 2);
        h = std::max<UInteger>(1, h / 2);
    }
    m_storage.reset(newStorage(total));
    for (UInteger i = 0; i < m_levels.size(); ++i)
        m_levels[i].data = m_storage.get() + offsets[i];
}

Texture::~Texture() = default;

std::shared_ptr<detail::TexelSummary> Texture::summary() const
{
    // The version is read before the texels are scanned, so a counter that moves during the scan
    // makes the next call build a new summary. A stale summary is replaced, not updated: callers
    // still holding the old pointer keep an unchanged object.
    const std::uint64_t version = m_changes.load(std::memory_order_relaxed);
    if (!m_summary || m_summary->version() != version) {
        m_summary = std::make_shared<detail::TexelSummary>(*this);
        m_summary->setVersion(version);
    }
    return m_summary;
}

void Texture::replaceRegion(const Region& region, UInteger mipmapLevel, const void* bytes, UInteger bytesPerRow)
{
    if (mipmapLevel >= m_levels.size() || !bytes) {
        reportValidationError("replaceRegion: no such mipmap level");
        return;
    }
    const Level& l = m_levels[mipmapLevel];
    const Origin& o = region.origin;
    const Size& s = region.size;
    // The origin is tested first so that the unsigned subtractions can't wrap, and no sum is
    // formed that could overflow. In a level 8 wide, x = 6 with width 3 fails because 3 > 2. An
    // origin right on the edge passes with an empty size and copies nothing.
    if (o.x > l.width || o.y > l.height || s.width > l.width - o.x || s.height > l.height - o.y) {
        reportValidationError("replaceRegion: region outside the texture level");
        return;
    }
    if (isPvrtc(m_format)) {
        // Blocks blend with their neighbours across the whole level, so a
        // compressed level is replaced as a whole.
        if (o.x != 0 || o.y != 0 || s.width != l.width || s.height != l.height || bytesPerRow != 0) {
            reportValidationError("replaceRegion: a PVRTC level is replaced whole, with bytesPerRow 0");
            return;
        }
        detail::decodePvrtc(static_cast<const std::uint8_t*>(bytes), static_cast<unsigned>(l.width),
                            static_cast<unsigned>(l.height), pvrtcLayout(m_format), l.data);
        contentsChanged();
        return;
    }
    UInteger rowBytes = s.width * m_bytesPerPixel;
    // Zero means the caller's rows are tightly packed.
    if (bytesPerRow == 0)
        bytesPerRow = rowBytes;
    if (bytesPerRow < rowBytes) {
        reportValidationError("replaceRegion: bytesPerRow smaller than a row");
        return;
    }
    const auto* src = static_cast<const std::uint8_t*>(bytes);
    for (UInteger y = 0; y < s.height; ++y)
        std::memcpy(l.data + (o.y + y) * l.bytesPerRow + o.x * m_bytesPerPixel, src + y * bytesPerRow, rowBytes);
    // Only calls that got through the checks and wrote their rows arrive here; rejected ones
    // return earlier with the texels as they were.
    contentsChanged();
}

// For a PVRTC texture this gives back the decoded 4-byte texels, not the compressed blocks that
// were uploaded, and partial regions are allowed.
void Texture::getBytes(void* bytes, UInteger bytesPerRow, const Region& region, UInteger mipmapLevel) const
{
    if (mipmapLevel >= m_levels.size() || !bytes) {
        reportValidationError("getBytes: no such mipmap level");
        return;
    }
    const Level& l = m_levels[mipmapLevel];
    const Origin& o = region.origin;
    const Size& s = region.size;
    if (o.x > l.width || o.y > l.height || s.width > l.width - o.x || s.height > l.height - o.y) {
        reportValidationError("getBytes: region outside the texture level");
        return;
    }
    UInteger rowBytes = s.width * m_bytesPerPixel;
    if (bytesPerRow == 0)
        bytesPerRow = rowBytes;
    if (bytesPerRow < rowBytes) {
        reportValidationError("getBytes: bytesPerRow smaller than a row");
        return;
    }
    auto* dst = static_cast<std::uint8_t*>(bytes);
    for (UInteger y = 0; y < s.height; ++y)
        std::memcpy(dst + y * bytesPerRow, l.data + (o.y + y) * l.bytesPerRow + o.x * m_bytesPerPixel, rowBytes);
}

} // namespace MTL
