#include "PassReuse.h"

#include "Executor.h"
#include "ThreadPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace MTL {

namespace {

// -1 until first asked: then MTL_NO_PASS_REUSE=1 in the environment turns it off.
std::atomic<int> g_passReuse{-1};

} // namespace

void setPassReuse(bool enabled) { g_passReuse.store(enabled ? 1 : 0); }

bool passReuse()
{
    int state = g_passReuse.load();
    if (state < 0) {
        const char* off = std::getenv("MTL_NO_PASS_REUSE");
        state = off != nullptr && off[0] != '\0' && off[0] != '0' ? 0 : 1;
        int expected = -1;
        if (!g_passReuse.compare_exchange_strong(expected, state))
            state = expected;
    }
    return state == 1;
}

namespace detail {

namespace {

// Passes after this many in one command buffer are drawn as they come.
constexpr unsigned kRememberedPasses = 4;
// Rows copied per work item when the opening is kept or put back.
constexpr int kRowsPerCopy = 16;
// Keys copy what draws bind; a draw binding more, or draws past this many
// key bytes in all, are drawn every time, so keying stays cheap.
constexpr std::size_t kMaxKeyedBytes = 256 * 1024;
constexpr std::size_t kMaxPassKeyBytes = 2 * 1024 * 1024;

template <class T> void put(std::vector<std::uint8_t>& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

void putBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t length)
{
    put(out, static_cast<std::uint64_t>(length));
    if (length != 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + length);
    }
}

// Index bytes a draw reads: [begin, end) of its index buffer.
void indexRange(const Draw& d, UInteger& begin, UInteger& end)
{
    const UInteger length = d.indexBuffer->length();
    const UInteger size = d.indexType == IndexType::UInt16 ? 2 : 4;
    begin = std::min(d.indexOffset, length);
    end = std::min<UInteger>(length, begin + UInteger(d.count) * size);
}

// Each stage's function with the buffers bound to it.
std::array<std::pair<const Function*, const Binding*>, 2> stagesOf(const DrawState& s)
{
    const RenderPipelineDescriptor& pipeline = s.pipeline->descriptor();
    return {{{pipeline.vertexFunction.get(), s.vertex}, {pipeline.fragmentFunction.get(), s.fragment}}};
}

// Calls take(data, length) for each run of bytes the function may read at
// buffer index b: all that is bound, or the ranges it declared.
template <class Take> void readBytes(const Function& function, unsigned b, const BufferView& view, Take&& take)
{
    const UInteger length = view.data ? view.length : 0;
    const std::vector<ByteRange>* ranges = function.bufferReads(b);
    if (!ranges) {
        take(view.data, length);
        return;
    }
    for (const ByteRange& r : *ranges) {
        const UInteger begin = std::min(r.offset, length);
        const UInteger end = begin + std::min(r.length, length - begin);
        take(static_cast<const std::uint8_t*>(view.data) + begin, end - begin);
    }
}

// Bytes of buffer contents a draw's key would copy.
std::size_t boundBytes(const Draw& d)
{
    const DrawState& s = *d.state;
    std::size_t total = 0;
    for (const auto& [function, stage] : stagesOf(s)) {
        for (unsigned b = 0; b < kMaxBufferBindings; ++b)
            readBytes(*function, b, stage[b].resolve(), [&](const void*, UInteger length) { total += length; });
    }
    if (d.indexed) {
        UInteger begin = 0, end = 0;
        indexRange(d, begin, end);
        total += end - begin;
    }
    return total;
}

// Everything a draw's pixels depend on, as bytes: two draws with equal keys
// draw the same pixels onto the same target contents. Objects that never
// change once made (pipeline, depth-stencil and sampler states) go in by
// address, textures by address and state of their texels, and bound bytes
// and buffers by their contents, read now as the draw will read them. A
// draw that binds more than kMaxKeyedBytes (a window of a large shared
// buffer) is not keyed: false, and nothing appended.
bool appendDrawKey(const Draw& d, std::vector<std::uint8_t>& out)
{
    if (boundBytes(d) > kMaxKeyedBytes)
        return false;
    const DrawState& s = *d.state;
    put(out, s.pipeline);
    put(out, s.depthStencil);
    put(out, s.viewportSet);
    if (s.viewportSet) {
        const Viewport& v = s.viewport;
        for (double value : {v.originX, v.originY, v.width, v.height, v.znear, v.zfar})
            put(out, value);
    }
    put(out, s.scissorSet);
    if (s.scissorSet) {
        for (UInteger value : {s.scissor.x, s.scissor.y, s.scissor.width, s.scissor.height})
            put(out, value);
    }
    put(out, s.winding);
    put(out, s.cullMode);
    for (const auto& [function, stage] : stagesOf(s)) {
        for (unsigned b = 0; b < kMaxBufferBindings; ++b) {
            const BufferView view = stage[b].resolve();
            put(out, static_cast<std::uint64_t>(view.data ? view.length : 0));
            readBytes(*function, b, view, [&](const void* data, UInteger length) { putBytes(out, data, length); });
        }
    }
    for (unsigned t = 0; t < kMaxTextureSlots; ++t) {
        put(out, s.textures[t]);
        put(out, s.textures[t] ? s.textures[t]->changeCount() : 0);
        put(out, s.samplers[t]);
    }
    put(out, d.type);
    put(out, d.first);
    put(out, d.count);
    put(out, d.instanceCount);
    put(out, d.indexed);
    if (d.indexed) {
        put(out, d.indexType);
        put(out, d.indexOffset);
        put(out, d.indexBuffer->length());
        UInteger begin = 0, end = 0;
        indexRange(d, begin, end);
        putBytes(out, static_cast<const std::uint8_t*>(d.indexBuffer->contents()) + begin, end - begin);
    }
    return true;
}

// What the pass starts from: a pass that clears every attachment it has
// starts from the same pixels whatever the target held.
struct PassStart {
    bool colour = false, depth = false;
    PixelFormat colourFormat = PixelFormat::Invalid;
    int width = 0, height = 0;
    double clear[4] = {};
    double clearDepth = 0.0;

    bool operator==(const PassStart& o) const
    {
        return colour == o.colour && depth == o.depth && colourFormat == o.colourFormat && width == o.width &&
               height == o.height && std::equal(clear, clear + 4, o.clear) && clearDepth == o.clearDepth;
    }
};

bool startOf(const RenderPass& pass, PassStart& start)
{
    const auto& ca = pass.descriptor.colorAttachments[0];
    const auto& da = pass.descriptor.depthAttachment;
    int width = 1 << 30, height = 1 << 30;
    if (ca.texture) {
        if (ca.loadAction != LoadAction::Clear)
            return false;
        const Texture::Level l = ca.texture->level(ca.level);
        start.colour = true;
        start.colourFormat = ca.texture->pixelFormat();
        width = std::min<int>(width, static_cast<int>(l.width));
        height = std::min<int>(height, static_cast<int>(l.height));
        start.clear[0] = ca.clearColor.red;
        start.clear[1] = ca.clearColor.green;
        start.clear[2] = ca.clearColor.blue;
        start.clear[3] = ca.clearColor.alpha;
    }
    if (da.texture) {
        if (da.loadAction != LoadAction::Clear)
            return false;
        const Texture::Level l = da.texture->level(da.level);
        start.depth = true;
        width = std::min<int>(width, static_cast<int>(l.width));
        height = std::min<int>(height, static_cast<int>(l.height));
        start.clearDepth = da.clearDepth;
    }
    start.width = width;
    start.height = height;
    return start.colour || start.depth;
}

// One pass's place in the command buffers that ran: its draws' keys the
// last time, and the colour and depth after the opening draws that matched.
struct History {
    bool known = false;
    PassStart start;
    std::vector<std::uint8_t> keys;
    std::vector<std::size_t> ends; // draw i's key is keys[ends[i-1] .. ends[i])
    RetainedObjects keptAlive;     // the objects the keys point at
    std::size_t keptDraws = 0;     // 0: no opening kept
    std::vector<std::uint32_t> colour, depth;
    Statistics keptStats;
    std::size_t declined = 0; // an opening this long drew too little to be worth a copy
};

// Rows of the pass's area between an attachment level and a packed copy.
template <bool Save> void copyArea(const Texture& texture, UInteger levelIndex, int width, int height,
                                   std::vector<std::uint32_t>& packed)
{
    const Texture::Level level = texture.level(levelIndex);
    if (Save)
        packed.resize(std::size_t(width) * height);
    const std::size_t rowBytes = std::size_t(width) * 4;
    const std::size_t bands = (static_cast<std::size_t>(height) + kRowsPerCopy - 1) / kRowsPerCopy;
    ThreadPool::instance().parallelFor(bands, [&](std::size_t band, unsigned) {
        const int y0 = static_cast<int>(band) * kRowsPerCopy;
        const int y1 = std::min(height, y0 + kRowsPerCopy);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = level.data + std::size_t(y) * level.bytesPerRow;
            std::uint32_t* copy = packed.data() + std::size_t(y) * width;
            if (Save)
                std::memcpy(copy, row, rowBytes);
            else
                std::memcpy(row, copy, rowBytes);
        }
    });
}

// Copies the pass's colour and depth into the history (Save) or back.
template <bool Save> void copyAttachments(History& h, const RenderPass& pass)
{
    const auto& ca = pass.descriptor.colorAttachments[0];
    const auto& da = pass.descriptor.depthAttachment;
    if (ca.texture)
        copyArea<Save>(*ca.texture, ca.level, h.start.width, h.start.height, h.colour);
    if (da.texture)
        copyArea<Save>(*da.texture, da.level, h.start.width, h.start.height, h.depth);
}

void keepOpening(History& h, const RenderPass& pass, std::size_t draws, const Statistics& stats)
{
    copyAttachments<true>(h, pass);
    h.keptDraws = draws;
    h.keptStats = stats;
}

void dropOpening(History& h)
{
    h.keptDraws = 0;
    h.keptStats = Statistics{};
    h.colour = {};
    h.depth = {};
}

// Draws [begin, end) of the pass, onto cleared attachments or onto what
// they hold.
void drawRange(const RenderPass& pass, std::size_t begin, std::size_t end, bool cleared, Statistics& stats)
{
    if (cleared && begin == 0 && end == pass.draws.size()) {
        executeRenderPass(pass, stats);
        return;
    }
    RenderPass part;
    part.descriptor = pass.descriptor;
    if (!cleared) {
        part.descriptor.colorAttachments[0].loadAction = LoadAction::Load;
        part.descriptor.depthAttachment.loadAction = LoadAction::Load;
    }
    part.draws.assign(pass.draws.begin() + static_cast<std::ptrdiff_t>(begin),
                      pass.draws.begin() + static_cast<std::ptrdiff_t>(end));
    executeRenderPass(part, stats);
}

// An opening is worth a copy when it covered the area at least once: putting
// it back costs about what filling the area once does.
bool worthKeeping(const Statistics& opening, const PassStart& start)
{
    return opening.rasterizedFragments >= std::uint64_t(start.width) * std::uint64_t(start.height);
}

} // namespace

void executeRenderPassReusingOpening(const RenderPass& pass, unsigned ordinal, const RetainedObjects& retained,
                                     Statistics& stats)
{
    // Only the execution thread runs passes.
    thread_local std::vector<History> histories(kRememberedPasses);
    thread_local std::vector<std::uint8_t> keys;
    thread_local std::vector<std::size_t> ends;
    History* history = ordinal < kRememberedPasses ? &histories[ordinal] : nullptr;
    PassStart start;
    if (!history || !passReuse() || !startOf(pass, start)) {
        if (history)
            *history = History{};
        executeRenderPass(pass, stats);
        return;
    }
    History& h = *history;
    if (!h.known || !(h.start == start)) {
        h = History{};
        h.known = true;
        h.start = start;
    }

    // The draws that repeat last time's, from the first on. Past the last
    // draw remembered (all of which matched) every draw is learnt; otherwise
    // keys stop at the first that changed.
    keys.clear();
    ends.clear();
    std::size_t matched = 0;
    const std::size_t n = pass.draws.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = keys.size();
        if (from > kMaxPassKeyBytes || !appendDrawKey(pass.draws[i], keys))
            break;
        ends.push_back(keys.size());
        if (i < h.ends.size()) {
            const std::size_t was = i == 0 ? 0 : h.ends[i - 1];
            const bool same = h.ends[i] - was == keys.size() - from &&
                              std::memcmp(h.keys.data() + was, keys.data() + from, keys.size() - from) == 0;
            if (!same)
                break;
            matched = i + 1;
        }
    }

    if (h.keptDraws > matched)
        dropOpening(h);
    Statistics passStats;
    std::size_t drawn = 0;
    if (h.keptDraws > 0) {
        copyAttachments<false>(h, pass);
        passStats += h.keptStats;
        drawn = h.keptDraws;
    }
    if (matched > drawn && matched != h.declined) {
        Statistics opening = drawn > 0 ? h.keptStats : Statistics{};
        Statistics part;
        drawRange(pass, drawn, matched, drawn == 0, part);
        opening += part;
        passStats += part;
        if (worthKeeping(opening, start)) {
            keepOpening(h, pass, matched, opening);
        } else {
            dropOpening(h);
            h.declined = matched;
        }
        drawn = matched;
    }
    drawRange(pass, drawn, n, drawn == 0, passStats);
    stats += passStats;

    std::swap(h.keys, keys);
    std::swap(h.ends, ends);
    h.keptAlive = retained;
}

} // namespace detail
} // namespace MTL
