/*
 * Turns the toolkit's draw calls into indexed triangle draws. A draw call applies the current
 * translation and opacity and adds four vertices to the batcher; a change of bitmap or clip closes
 * the open batch, and EndPaint() draws the batches in the order they were closed. Translation and
 * opacity live in the renderer and carry over from call to call, while the clip is kept both there
 * and in the batcher. Bitmaps and the batcher reach the back end through the renderer, so it must
 * outlive them. Without a back end, quads are still collected and then dropped.
 */
#include "engine/gui/TBRendererImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/vec4.hpp>

#include "engine/core/Id.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderOperation.h"
#include "engine/render/VertexFormat.h"
#include "tb/TBBitmapFragment.h"

namespace grelt {

namespace {

// 16384 / 4 = 4096 quads, which at 6 indices each fill kMaxIndices (24576) exactly. The highest
// index is 4 * 4095 + 3 = 16383, so 16 bits are enough.
constexpr int kMaxQuads = TBRendererImpl::kMaxVertices / 4;

TBRendererImpl::Rect toRect(const tb::TBRect& r) {
    return {r.x, r.y, r.w, r.h};
}

tb::TBRect toTB(const TBRendererImpl::Rect& r) {
    return tb::TBRect(r.x, r.y, r.w, r.h);
}

// Rectangles that don't meet give a size of 0, not a negative one: x 0 to 10 against x 20 to 25
// gives x0 = 20, x1 = 10 and a width of 0.
TBRendererImpl::Rect intersect(const TBRendererImpl::Rect& a, const TBRendererImpl::Rect& b) {
    const std::int32_t x0 = std::max(a.x, b.x);
    const std::int32_t y0 = std::max(a.y, b.y);
    const std::int32_t x1 = std::min(a.x + a.w, b.x + b.w);
    const std::int32_t y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Red goes in the top byte and alpha in the lowest: (255, 128, 0, 255) gives 0xFF8000FF. Values
// are masked, not clamped, so 256 would become 0.
std::uint32_t packColor(int r, int g, int b, int a) {
    return (static_cast<std::uint32_t>(r & 0xFF) << 24) | (static_cast<std::uint32_t>(g & 0xFF) << 16) |
           (static_cast<std::uint32_t>(b & 0xFF) << 8) | static_cast<std::uint32_t>(a & 0xFF);
}

}  // namespace

// --- QuadBatcher -------------------------------------------------------------

TBRendererImpl::QuadBatcher::QuadBatcher(TBRendererImpl& renderer)
    : vertices(static_cast<std::size_t>(kMaxVertices) * kVertexFloats, 0.0f), m_renderer(renderer) {
    RenderManager& manager = renderer.getRenderManager();
    pass.program = manager.getEmbedResources().coloredProgram;
    // With depth off, the drawing order alone decides what lies on top.
    pass.setDepthTest(false);
    pass.setDepthWrite(false);
    pass.setBlending(BlendingMode::ALPHA);
    pass.setParam(Id("material_diffuse"), glm::vec4(1.0f));
    pass.setParam(Id("diffuseMap"), manager.getEmbedResources().whiteTexture);

    if (IRenderBackend* backend = manager.getBackend()) {
        vertexBuffer = backend->createDynamicVertexBuffer(vertexFormatP3Tx2C4(), kMaxVertices, vertices.data());
        std::vector<std::uint16_t> indices(kMaxIndices);
        for (int i = 0; i < kMaxQuads; ++i) {
            const auto base = static_cast<std::uint16_t>(4 * i);
            std::uint16_t* out = &indices[static_cast<std::size_t>(i) * 6];
            // The corners are 0 bottom left, 1 bottom right, 2 top left, 3 top right, and the two
            // triangles share the diagonal from 1 to 2. addQuad() must write its vertices in this
            // same order. The pattern is the same for every quad, so the index buffer is filled
            // once here.
            out[0] = base;
            out[1] = static_cast<std::uint16_t>(base + 1);
            out[2] = static_cast<std::uint16_t>(base + 2);
            out[3] = static_cast<std::uint16_t>(base + 1);
            out[4] = static_cast<std::uint16_t>(base + 3);
            out[5] = static_cast<std::uint16_t>(base + 2);
        }
        indexBuffer = backend->createIndexBuffer(kMaxIndices, indices.data(), false);
    }
}

TBRendererImpl::QuadBatcher::~QuadBatcher() {
    if (IRenderBackend* backend = m_renderer.getRenderManager().getBackend()) {
        backend->destroyVertexBuffer(vertexBuffer);
        backend->destroyIndexBuffer(indexBuffer);
    }
}

void TBRendererImpl::QuadBatcher::addQuad(const tb::TBRect& d, const tb::TBRect& s, std::uint32_t rgba,
                                          TBBitmapImpl* bitmap, tb::TBBitmapFragment* fragment) {
    // The old batch is closed before currentBitmap and currentFragment change, because
    // closeBatch() takes the texture and the pending atlas changes from them.
    if (bitmap != currentBitmap) {
        closeBatch();
        currentBitmap = bitmap;
    }
    currentFragment = fragment;
    if (bitmap != nullptr && bitmap->Width() > 0 && bitmap->Height() > 0) {
        const float bw = static_cast<float>(bitmap->Width());
        const float bh = static_cast<float>(bitmap->Height());
        // Pixels become fractions of the bitmap: a source 16 wide at x = 32 in a bitmap 64 wide
        // gives uMin 0.5 and uMax 0.75. Without a bitmap the last coordinates stay, and the batch
        // draws with the white texture.
        uMin = static_cast<float>(s.x) / bw;
        vMin = static_cast<float>(s.y) / bh;
        uMax = static_cast<float>(s.x + s.w) / bw;
        vMax = static_cast<float>(s.y + s.h) / bh;
    }
    // One rectangle short of the buffer, as the paint has always been cut.
    if (vertexCount > kMaxVertices - 5) {
        // The count grows by 4, so 16376 still passes and 16380 stops here: a paint holds 4095
        // quads, and later ones are dropped until the batcher is emptied.
        return;
    }
    const float c[4] = {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
                        static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
    const float x0 = static_cast<float>(d.x);
    const float y0 = static_cast<float>(d.y);
    const float x1 = static_cast<float>(d.x + d.w);
    const float y1 = static_cast<float>(d.y + d.h);
    const float corners[4][4] = {{x0, y1, uMin, vMax}, {x1, y1, uMax, vMax}, {x0, y0, uMin, vMin}, {x1, y0, uMax, vMin}};
    float* out = &vertices[static_cast<std::size_t>(vertexCount) * kVertexFloats];
    for (const auto& corner : corners) {
        out[0] = corner[0];
        out[1] = corner[1];
        out[2] = 0.0f;
        out[3] = corner[2];
        out[4] = corner[3];
        std::memcpy(out + 5, c, sizeof(c));
        out += kVertexFloats;
    }
    vertexCount += 4;
    quadCount += 1;
    if (fragment != nullptr) {
        // Marks the fragment as used by the open batch, which FlushBitmapFragment() checks.
        fragment->batch_id = static_cast<std::uint32_t>(batchId);
    }
}

void TBRendererImpl::QuadBatcher::closeBatch() {
    // A batch without quads is not recorded, so clip changes with nothing drawn between them cost
    // no draw. The closing flag makes a call that comes back in here while GetBitmap() runs return
    // at once, so the batch is recorded once.
    if (quadCount == 0 || closing) {
        return;
    }
    closing = true;
    if (currentFragment != nullptr) {
        // Pending atlas changes (a glyph added this paint) reach the texture
        // before the batch that samples it is drawn.
        currentFragment->GetBitmap(true);
    }
    Batch batch;
    batch.clip = clip;
    batch.texture = currentBitmap != nullptr ? currentBitmap->getTexture()
                                             : m_renderer.getRenderManager().getEmbedResources().whiteTexture;
    batch.firstVertex = batchStart;
    batch.quadCount = static_cast<std::uint32_t>(quadCount);
    batches.push_back(batch);
    quadCount = 0;
    batchStart = static_cast<std::uint32_t>(vertexCount);
    // The number runs on from paint to paint while this batcher lives, so a fragment's mark from a
    // closed batch doesn't match the open one.
    batchId += 1;
    closing = false;
}

void TBRendererImpl::QuadBatcher::flush() {
    closeBatch();
    RenderManager& manager = m_renderer.getRenderManager();
    IRenderBackend* backend = manager.getBackend();
    if (backend != nullptr) {
        if (vertexCount >= 1) {
            backend->updateVertexBuffer(vertexBuffer, 0, static_cast<std::uint32_t>(vertexCount), vertices.data());
        }
        // The clip counts y from the top; except on Metal, the scissor gets it counted from the
        // bottom. On a screen 600 high, a clip at y = 100 with height 50 goes in at 600 - 100 - 50
        // = 450.
        const bool flipY = backend->getID() != RenderBackendID::METAL;
        const std::int32_t screenHeight = m_renderer.m_screen.h;
        for (const Batch& batch : batches) {
            // One pass serves all batches, so its texture must be set again before each draw.
            pass.setParam(Id("diffuseMap"), batch.texture);
            const std::int32_t y = flipY ? screenHeight - batch.clip.y - batch.clip.h : batch.clip.y;
            backend->setScissorTest(true, batch.clip.x, y, batch.clip.w, batch.clip.h);
            RenderOperation op;
            op.pass = &pass;
            op.type = PrimitiveType::TRIANGLES;
            op.vertexBuffer = vertexBuffer;
            op.indexBuffer = indexBuffer;
            // Every batch uses the index buffer from its start, and firstVertex says where its own
            // vertices begin. A batch of two quads that follows three others has startVertex 12
            // and count 12.
            op.startVertex = batch.firstVertex;
            op.count = batch.quadCount * 6;
            manager.drawRenderOperation(op);
        }
    }
    // Done without a back end too, or the quads would pile up into the next paint.
    discard();
}

// Leaves the clip, the batch number and the GPU buffers as they are. The closing flag is cleared
// for a paint that an exception ended inside closeBatch().
void TBRendererImpl::QuadBatcher::discard() {
    vertexCount = 0;
    quadCount = 0;
    batchStart = 0;
    batches.clear();
    closing = false;
    currentBitmap = nullptr;
    currentFragment = nullptr;
}

// --- TBBitmapImpl --------------------------------------------------------------

TBRendererImpl::TBBitmapImpl::TBBitmapImpl(TBRendererImpl& renderer, int width, int height,
                                           const std::uint32_t* pixels)
    : m_renderer(renderer), m_width(std::max(0, width)), m_height(std::max(0, height)) {
    PixelData image;
    image.format = PixelFormat::RGBA;
    PixelData::Level level;
    level.width = static_cast<std::uint64_t>(m_width);
    level.height = static_cast<std::uint64_t>(m_height);
    if (pixels != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
        // The pixels must cover the whole bitmap, 4 bytes each: 256 x 128 copies 131072 bytes. The
        // sizes are widened before multiplying so that a large bitmap doesn't overflow int. With
        // null pixels the level keeps its size but has no bytes.
        level.bytes.assign(bytes, bytes + static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
    }
    image.levels.push_back(std::move(level));
    if (IRenderBackend* backend = m_renderer.backend()) {
        m_texture = backend->createTexture(image, TextureFlag::BILINEAR | TextureFlag::WRAP);
    }
}

TBRendererImpl::TBBitmapImpl::~TBBitmapImpl() {
    QuadBatcher* batcher = m_renderer.getBatcher();
    // closeBatch() asks this bitmap for its texture, so the open quads are closed while the object
    // still exists. The batcher is null after a context loss, and then there is nothing to close.
    if (batcher != nullptr && batcher->currentBitmap == this) {
        batcher->closeBatch();
        // The closed batch keeps only the texture handle; nothing may point
        // at this object once it is gone.
        batcher->currentBitmap = nullptr;
        batcher->currentFragment = nullptr;
    }
    if (IRenderBackend* backend = m_renderer.backend()) {
        backend->destroyTexture(m_texture);
    }
}

void TBRendererImpl::TBBitmapImpl::SetData(std::uint32_t* data) {
    IRenderBackend* backend = m_renderer.backend();
    if (backend != nullptr && data != nullptr) {
        // Replaces the whole image, so the data must hold width x height pixels.
        backend->updateTexture(m_texture, 0, 0, static_cast<std::uint32_t>(m_width),
                               static_cast<std::uint32_t>(m_height), data);
    }
}

// --- TBRendererImpl -------------------------------------------------------------

TBRendererImpl::TBRendererImpl(RenderManager& renderManager)
    : m_renderManager(renderManager), m_batcher(std::make_unique<QuadBatcher>(*this)) {}

TBRendererImpl::~TBRendererImpl() {
    // The batcher's destructor reaches the back end through this renderer, so it runs while the
    // members are still there.
    m_batcher.reset();
}

IRenderBackend* TBRendererImpl::backend() const {
    return m_renderManager.getBackend();
}

void TBRendererImpl::BeginPaint(int render_target_w, int render_target_h) {
    // The height kept here is what flush() turns the scissor rectangles over with. Translation and
    // opacity are not reset, so they carry over from the previous paint unless cancelPaint() put
    // them back.
    m_screen = Rect{0, 0, render_target_w, render_target_h};
    m_clip = m_screen;
    if (m_batcher) {
        m_batcher->clip = m_screen;
    }
    if (IRenderBackend* b = backend()) {
        b->setScissorTest(true, 0, 0, render_target_w, render_target_h);
    }
}

void TBRendererImpl::EndPaint() {
    if (m_batcher) {
        m_batcher->flush();
    }
    if (IRenderBackend* b = backend()) {
        // Turned off so that the last batch's clip doesn't cut what is drawn after the GUI.
        b->setScissorTest(false, 0, 0, 0, 0);
    }
}

void TBRendererImpl::cancelPaint() {
    if (m_batcher) {
        m_batcher->discard();
    }
    m_translationX = 0;
    m_translationY = 0;
    m_opacity = 255;
    if (IRenderBackend* b = backend()) {
        b->setScissorTest(false, 0, 0, 0, 0);
    }
}

void TBRendererImpl::Translate(int dx, int dy) {
    m_translationX += dx;
    m_translationY += dy;
}

void TBRendererImpl::SetOpacity(float opacity) {
    // NaN passes a clamp, and converting it to an integer is undefined.
    const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    // The fraction is cut off: 0.5 gives 127, and GetOpacity() then answers about 0.498.
    m_opacity = static_cast<std::uint8_t>(clamped * 255.0f);
}

float TBRendererImpl::GetOpacity() {
    return static_cast<float>(m_opacity) / 255.0f;
}

// The clip is stored in screen coordinates, while callers pass and get it relative to the
// translation. With a translation of (10, 20) and an old clip of {0, 0, 40, 100}, adding {0, 0,
// 50, 50} first gives {10, 20, 50, 50}, then {10, 20, 30, 50}. The answer is {-10, -20, 40, 100};
// passing it back with add_to_current false restores the old clip, provided the translation is the
// same.
tb::TBRect TBRendererImpl::SetClipRect(const tb::TBRect& rect, bool add_to_current) {
    const Rect old = m_clip;
    Rect clip = toRect(rect.Offset(m_translationX, m_translationY));
    if (add_to_current) {
        clip = intersect(clip, old);
    }
    m_clip = clip;
    if (m_batcher) {
        // Closed before the clip changes, since the batch copies the batcher's clip and its quads
        // belong to the old one.
        m_batcher->closeBatch();
        m_batcher->clip = clip;
    }
    return toTB(old).Offset(-m_translationX, -m_translationY);
}

tb::TBRect TBRendererImpl::GetClipRect() {
    return toTB(m_clip).Offset(-m_translationX, -m_translationY);
}

void TBRendererImpl::addQuad(const tb::TBRect& dst, const tb::TBRect& src, std::uint32_t rgba, tb::TBBitmap* bitmap,
                             tb::TBBitmapFragment* fragment) {
    // Between a context loss and its restoration, drawing does nothing.
    if (!m_batcher) {
        return;
    }
    // Every bitmap the toolkit draws with was made by CreateBitmap.
    m_batcher->addQuad(dst.Offset(m_translationX, m_translationY), src, rgba, static_cast<TBBitmapImpl*>(bitmap),
                       fragment);
}

void TBRendererImpl::DrawBitmap(const tb::TBRect& dst_rect, const tb::TBRect& src_rect,
                                tb::TBBitmapFragment* bitmap_fragment) {
    DrawBitmapColored(dst_rect, src_rect, tb::TBColor(255, 255, 255, 255), bitmap_fragment);
}

void TBRendererImpl::DrawBitmap(const tb::TBRect& dst_rect, const tb::TBRect& src_rect, tb::TBBitmap* bitmap) {
    addQuad(dst_rect, src_rect, packColor(255, 255, 255, m_opacity), bitmap, nullptr);
}

void TBRendererImpl::DrawBitmapColored(const tb::TBRect& dst_rect, const tb::TBRect& src_rect,
                                       const tb::TBColor& color, tb::TBBitmapFragment* bitmap_fragment) {
    if (bitmap_fragment == nullptr) {
        return;
    }
    // Asked for before the quad is added, so that the fragment's bitmap is up to date and known
    // when the batcher compares it with the current one.
    tb::TBBitmap* bitmap = bitmap_fragment->GetBitmap(true);
    if (bitmap == nullptr) {
        return;
    }
    // The source is relative to the fragment, so it is moved to the fragment's place in the shared
    // bitmap.
    const tb::TBRect src = src_rect.Offset(bitmap_fragment->rect.x, bitmap_fragment->rect.y);
    // Both factors run from 0 to 255, and the division rounds down: 128 * 127 / 255 = 63.
    const int alpha = color.a * m_opacity / 255;
    addQuad(dst_rect, src, packColor(color.r, color.g, color.b, alpha), bitmap, bitmap_fragment);
}

void TBRendererImpl::DrawBitmapColored(const tb::TBRect& dst_rect, const tb::TBRect& src_rect,
                                       const tb::TBColor& color, tb::TBBitmap* bitmap) {
    const int alpha = color.a * m_opacity / 255;
    addQuad(dst_rect, src_rect, packColor(color.r, color.g, color.b, alpha), bitmap, nullptr);
}

void TBRendererImpl::DrawBitmapTile(const tb::TBRect& dst_rect, tb::TBBitmap* bitmap) {
    // The source is as large as the target, so coordinates go past 1 and the repeating texture
    // does the tiling: 100 pixels over a bitmap 32 wide give uMax 3.125.
    addQuad(dst_rect, tb::TBRect(0, 0, dst_rect.w, dst_rect.h), packColor(255, 255, 255, m_opacity), bitmap, nullptr);
}

void TBRendererImpl::FlushBitmapFragment(tb::TBBitmapFragment* bitmap_fragment) {
    // Cuts the batch only when the fragment's latest quad is in the open one; otherwise that
    // quad's batch is already closed.
    if (m_batcher && bitmap_fragment != nullptr &&
        bitmap_fragment->batch_id == static_cast<std::uint32_t>(m_batcher->batchId)) {
        m_batcher->closeBatch();
    }
}

tb::TBBitmap* TBRendererImpl::CreateBitmap(int width, int height, std::uint32_t* data) {
    return new TBBitmapImpl(*this, width, height, data);
}

void TBRendererImpl::InvokeContextLost() {
    // Dropped before the base class call, so a bitmap deleted during it finds no batcher and
    // leaves batches alone.
    m_batcher.reset();
    tb::TBRenderer::InvokeContextLost();
}

void TBRendererImpl::InvokeContextRestored() {
    // New GPU buffers are made here; the batcher's clip stays empty until BeginPaint() or
    // SetClipRect() sets it.
    m_batcher = std::make_unique<QuadBatcher>(*this);
    tb::TBRenderer::InvokeContextRestored();
}

}  // namespace grelt
