/*
 * Makes sample models and textures purely from formulas and fixed tables, so the same arguments
 * describe the same content on every run. The model functions fill GrmeshPart objects through the
 * Geometry helpers, and writeGrmesh turns a list of such parts into the bytes of one file. The
 * picture functions start from a cleared Picture and set pixels one by one. Nothing touches the
 * disk until the caller hands a result to writeFile or writePng, and no state is kept between
 * calls.
 */
#include "tools/meshgen/MeshGenerator.h"

#include "tools/meshgen/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include <stb_image_write.h>

namespace grelt::meshgen {

namespace {

// Shifting writes the low byte first whatever the byte order of the machine that runs the tool.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Every pixel starts as transparent black, which the debris and sprite pictures rely on for the
// area around their shapes.
Picture blank(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return p;
}

// Neither position nor colour is checked. A channel keeps only its low 8 bits, so callers have to
// stay within 0 to 255; 256 would come out as 0.
void setPixel(Picture& p, int x, int y, int r, int g, int b, int a) {
    std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    px[0] = static_cast<std::uint8_t>(r);
    px[1] = static_cast<std::uint8_t>(g);
    px[2] = static_cast<std::uint8_t>(b);
    px[3] = static_cast<std::uint8_t>(a);
}

} // namespace

std::vector<std::uint8_t> writeGrmesh(std::uint16_t format, const std::vector<GrmeshPart>& parts) {
    // Parts built by the Geometry helpers have 14 floats per vertex, so they must be written with
    // a format other than 1. Format 1 would cut the same floats into vertices of 9.
    const std::uint32_t floatsPerVertex = format == 1 ? 9 : 14;
    std::vector<std::uint8_t> out;
    for (char c : {'G', 'R', 'M', 'E'}) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    put16(out, 1);
    put16(out, format);
    put32(out, 2);
    put16(out, static_cast<std::uint16_t>(parts.size()));
    // The fields up to and including this one take 4 + 2 + 2 + 4 + 2 + 4 = 18 bytes, so the first
    // part begins at byte 18.
    put32(out, 18);
    for (const GrmeshPart& part : parts) {
        // Floats left over after the last whole vertex are not written, and the size field counts
        // whole vertices only. A box from makeBox has 36 vertices: 140 bytes of sizes and name,
        // 2016 of vertices and 72 of indices.
        const std::uint32_t vertexCount = static_cast<std::uint32_t>(part.vertices.size() / floatsPerVertex);
        put32(out, 0);
        put32(out, vertexCount * floatsPerVertex * 4);
        put32(out, static_cast<std::uint32_t>(part.indices.size() * 2));
        // The field always takes 128 bytes. It is zeroed first and at most 127 characters are
        // copied, so a longer name is cut but still ends in a zero.
        char name[128] = {};
        std::strncpy(name, part.material.c_str(), sizeof(name) - 1);
        out.insert(out.end(), name, name + sizeof(name));
        for (std::uint32_t i = 0; i < vertexCount * floatsPerVertex; ++i) {
            std::uint32_t bits;
            // memcpy takes the float's bit pattern as it is; a cast would convert the value to an
            // integer.
            std::memcpy(&bits, &part.vertices[i], 4);
            put32(out, bits);
        }
        for (std::uint16_t index : part.indices) {
            put16(out, index);
        }
    }
    return out;
}

// hx, hy and hz are half sizes: 1, 1, 1 gives a box 2 units wide around the origin.
GrmeshPart makeBox(const std::string& material, float hx, float hy, float hz) {
    GrmeshPart part;
    part.material = material;
    addBox(part, {0.0f, 0.0f, 0.0f}, {hx, hy, hz});
    return part;
}

std::vector<GrmeshPart> makeShip() {
    GrmeshPart hull;
    hull.material = "hull";
    // Nose at -z (the camera's forward), wide flat tail at +z.
    const V3 nose{0.0f, 0.0f, -2.0f};
    const V3 tailTop{0.0f, 0.35f, 1.0f};
    const V3 tailBottom{0.0f, -0.3f, 1.0f};
    const V3 wingLeft{-1.4f, 0.0f, 0.9f};
    const V3 wingRight{1.4f, 0.0f, 0.9f};
    // The helper's winding counts on the nose at the lowest z and wingRight at positive x;
    // swapping the wings would turn the faces inward.
    addDeltaHull(hull, nose, tailTop, tailBottom, wingLeft, wingRight);

    GrmeshPart cockpit;
    cockpit.material = "cockpit";
    // The cockpit gets only three faces and no underside. Its lower corners are sunk into the
    // hull: at z -0.9 the hull's ridge is 0.128 high and front lies at 0.1, and beside it at z 0
    // the hull is 0.173 high and left and right lie at 0.12. Raising the cockpit would show the
    // opening.
    const V3 front{0.0f, 0.1f, -0.9f};
    const V3 top{0.0f, 0.45f, -0.2f};
    const V3 left{-0.25f, 0.12f, 0.0f};
    const V3 right{0.25f, 0.12f, 0.0f};
    addTriangle(cockpit, front, top, right, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f);
    addTriangle(cockpit, front, left, top, 0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f);
    addTriangle(cockpit, left, right, top, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f);
    return {hull, cockpit};
}

std::vector<GrmeshPart> makeFighter() {
    GrmeshPart body;
    body.material = "fighter";
    const V3 nose{0.0f, 0.0f, -2.2f};
    const V3 top{0.0f, 0.3f, 0.6f};
    const V3 bottom{0.0f, -0.25f, 0.6f};
    const V3 left{-0.35f, 0.0f, 0.6f};
    const V3 right{0.35f, 0.0f, 0.6f};
    const V3 tail{0.0f, 0.0f, 1.8f};
    // The fuselage: two pyramids on the diamond at z 0.6.
    const V3 ring[4] = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i) {
        const V3 a = ring[i];
        const V3 b = ring[(i + 1) % 4];
        addTriangle(body, nose, a, b, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        addTriangle(body, tail, b, a, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    // Forward-swept wings, flat plates seen from both sides.
    for (const float side : {-1.0f, 1.0f}) {
        const V3 root0{0.3f * side, 0.0f, 0.2f};
        const V3 root1{0.3f * side, 0.0f, 1.2f};
        const V3 tip{1.8f * side, 0.0f, -0.4f};
        addTriangle(body, root0, tip, root1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        addTriangle(body, root0, root1, tip, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
    // The tail fin.
    const V3 finBase0{0.0f, 0.2f, 0.8f};
    const V3 finBase1{0.0f, 0.1f, 1.7f};
    const V3 finTop{0.0f, 0.9f, 1.6f};
    addTriangle(body, finBase0, finBase1, finTop, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    addTriangle(body, finBase0, finTop, finBase1, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    return {body};
}

// The shape comes from RockShape's defaults.
GrmeshPart makeRock(float radius) { return makeLumpyRock("rock", radius, RockShape()); }

// Starts from an icosahedron, cuts its 20 faces into 80, pushes the corners out to a sphere and
// then scales each one by its own lump. The 12 corners and one midpoint for each of the 30 edges
// make 42 positions, but the part ends up with 240 vertices, since addTriangle shares none.
GrmeshPart makeLumpyRock(const std::string& material, float radius, const RockShape& shape) {
    // The icosahedron's twelve corners and twenty faces.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<V3> corners = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Split every face in four; a shared edge gets one midpoint.
    std::vector<std::array<int, 3>> split;
    std::map<std::pair<int, int>, int> midpoints;
    const auto midpoint = [&](int a, int b) {
        // Two neighbouring faces meet the same edge in opposite directions; sorting the pair makes
        // both find the same midpoint. With two copies, each would get its own lump from its own
        // index and the surface would crack open.
        const std::pair<int, int> key(std::min(a, b), std::max(a, b));
        auto found = midpoints.find(key);
        if (found != midpoints.end()) {
            return found->second;
        }
        // Copies, because push_back below may move the corners in memory.
        const V3 pa = corners[static_cast<std::size_t>(a)];
        const V3 pb = corners[static_cast<std::size_t>(b)];
        corners.push_back({(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f});
        const int index = static_cast<int>(corners.size() - 1);
        midpoints.emplace(key, index);
        return index;
    };
    for (const auto& face : faces) {
        const int ab = midpoint(face[0], face[1]);
        const int bc = midpoint(face[1], face[2]);
        const int ca = midpoint(face[2], face[0]);
        // Every small triangle keeps the direction of its parent face, so the normals still point
        // outward.
        split.push_back({face[0], ab, ca});
        split.push_back({face[1], bc, ab});
        split.push_back({face[2], ca, bc});
        split.push_back({ab, bc, ca});
    }
    // Onto the sphere, each corner at its own fixed height: lumps without a
    // random generator, so every run writes the same file. The stride picks
    // the lump pattern; the stretch and the centre place the rock.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The remainder 0 to 4 gives factors from 0.85 to 1: stride 3 and corner 4 make 12 % 5 =
        // 2, hence 0.925. Only the stride's remainder by 5 counts, and a multiple of 5 sets every
        // corner to 0.85. The factor depends on the corner's index, so a new order of faces would
        // move the lumps.
        const float lump = 0.85f + 0.15f * static_cast<float>((i * shape.lumpStride) % 5) / 4.0f;
        const V3 n = normalize(corners[i]);
        // The centre is added last, so neither radius nor stretch moves the rock.
        corners[i] = {shape.centre.x + n.x * radius * lump * shape.stretch.x,
                      shape.centre.y + n.y * radius * lump * shape.stretch.y,
                      shape.centre.z + n.z * radius * lump * shape.stretch.z};
    }
    GrmeshPart part;
    part.material = material;
    for (const auto& face : split) {
        const V3 a = corners[static_cast<std::size_t>(face[0])];
        const V3 b = corners[static_cast<std::size_t>(face[1])];
        const V3 c = corners[static_cast<std::size_t>(face[2])];
        addTriangle(part, a, b, c, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f);
    }
    return part;
}

std::vector<GrmeshPart> makeAsteroidPieces(const std::string& material, float radius, int count) {
    // Directions spread around the asteroid, alternating above and below.
    static const V3 kDirections[] = {{1.0f, 0.3f, 0.1f},   {-0.6f, 0.5f, 0.7f}, {-0.4f, -0.6f, -0.7f},
                                     {0.2f, -0.7f, 0.6f},  {0.3f, 0.8f, -0.5f}};
    std::vector<GrmeshPart> pieces;
    // A count outside 1 to 5 is brought into that range, because there is one direction for each
    // piece.
    const int n = std::clamp(count, 1, static_cast<int>(std::size(kDirections)));
    // Fewer pieces are bigger, so that together they fill the asteroid.
    const float pieceRadius = radius * (n <= 2 ? 0.7f : 0.55f);
    // Offset and piece radius add up to the asteroid's radius, so an unstretched piece stays
    // inside it: radius 10 in three pieces gives radius 5.5 at offset 4.5, in two pieces 7 at 3.
    const float offset = radius - pieceRadius;
    for (int i = 0; i < n; ++i) {
        const V3 d = normalize(kDirections[i]);
        RockShape shape;
        shape.centre = {d.x * offset, d.y * offset, d.z * offset};
        // The strides 3, 5, 7, 9 and 11 leave 3, 0, 2, 4 and 1 when divided by 5, so no two pieces
        // share a lump pattern.
        shape.lumpStride = static_cast<std::size_t>(3 + 2 * i);
        pieces.push_back(makeLumpyRock(material, pieceRadius, shape));
    }
    return pieces;
}

Picture makeAsteroidPicture(int size) {
    Picture p = blank(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Grey stone with a fixed speckle; a few warm veins of ore.
            const int speckle = ((x * 37 + y * 91 + x * y * 13) % 29) - 14;
            // The first test draws slanted lines, the second keeps 4 rows of every 12, which
            // breaks the lines into dashes. At size 64, pixel (10, 1) gives 32 - 32 = 0 in the
            // first band of rows and is ore.
            const bool vein = std::abs((x * 3 + y * 2) % size - size / 2) < 2 && (y / 4) % 3 == 0;
            if (vein) {
                setPixel(p, x, y, 200, 140 + speckle, 60, 255);
            } else {
                const int grey = 120 + speckle;
                setPixel(p, x, y, grey, grey - 4, grey - 10, 255);
            }
        }
    }
    return p;
}

Picture makeBeamPicture(int width, int height, int r, int g, int b) {
    Picture p = blank(width, height);
    for (int y = 0; y < height; ++y) {
        // Brightest along the middle row, fading to nothing at the edges;
        // a slow ripple along the beam keeps it alive when it scrolls.
        const float across = 1.0f - std::abs((static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f);
        for (int x = 0; x < width; ++x) {
            // Repeats every 8 pixels, so the ripple joins up at the ends when the width is a
            // multiple of 8.
            const float ripple = 0.8f + 0.2f * static_cast<float>((x * 5) % 8) / 7.0f;
            const float k = across * across * ripple;
            // The fourth power falls off faster than the square in k, which leaves a white core
            // inside a coloured rim. At 0.875 across and full ripple, white is 89 and alpha 195.
            const int white = static_cast<int>(255.0f * across * across * across * across * 0.6f);
            setPixel(p, x, y, std::min(255, static_cast<int>(static_cast<float>(r) * k) + white),
                     std::min(255, static_cast<int>(static_cast<float>(g) * k) + white),
                     std::min(255, static_cast<int>(static_cast<float>(b) * k) + white), static_cast<int>(255.0f * k));
        }
    }
    return p;
}

Picture makeDebrisAtlasPicture(int cell, int columns, int rows) {
    Picture p = blank(cell * columns, cell * rows);
    for (int frame = 0; frame < columns * rows; ++frame) {
        // Frames run left to right, then down.
        const int ox = (frame % columns) * cell;
        const int oy = (frame / columns) * cell;
        // Each frame a chip of a different size and tint: stone first, ore
        // colours in the later frames.
        const float radius = static_cast<float>(cell) * (0.25f + 0.05f * static_cast<float>(frame % 4));
        // Frame 0 is (110, 105, 100), frame 4 is (190, 131, 60). Red and blue are limited below;
        // green fits a byte up to frame 22.
        const int warm = frame * 20;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(cell) * 0.5f;
                const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(cell) * 0.5f;
                // A lumpy outline: the radius shrinks in two opposite corners.
                const float limit = radius * (dx * dy > 0.0f ? 0.8f : 1.0f);
                if (dx * dx + dy * dy <= limit * limit) {
                    setPixel(p, ox + x, oy + y, std::min(255, 110 + warm), 105 + warm / 3, std::max(40, 100 - warm / 2),
                             255);
                }
            }
        }
    }
    return p;
}

Picture makeCratePicture(int size) {
    Picture p = blank(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool border = x < size / 8 || y < size / 8 || x >= size - size / 8 || y >= size - size / 8;
            // The + 1 centres the second brace on x + y = size - 1, the line between the two other
            // corners. At size 64 the border is 8 pixels wide and a brace covers 9 pixels of a
            // row.
            const bool brace = std::abs(x - y) < size / 12 || std::abs(x + y - size + 1) < size / 12;
            if (border || brace) {
                setPixel(p, x, y, 150, 96, 40, 255);
            } else {
                setPixel(p, x, y, 205, 160, 90, 255);
            }
        }
    }
    return p;
}

Picture makeHullPicture(int size) {
    Picture p = blank(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // size has to be at least 4, as size / 4 is a divisor here. At 64 the seams lie at 0,
            // 16, 32 and 48; with none on the far edge, repeated tiles show a single line where
            // they meet.
            const bool seam = x % (size / 4) == 0 || y % (size / 4) == 0;
            const int shade = seam ? 90 : 170 + ((x / (size / 4) + y / (size / 4)) % 2) * 20;
            setPixel(p, x, y, shade, shade, shade + 15, 255);
        }
    }
    return p;
}

Picture makeSpritePicture(int width, int height) {
    Picture p = blank(width, height);
    const float cx = (width - 1) * 0.5f;
    const float cy = (height - 1) * 0.5f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Scaled by half the size in each direction, so d = 1 is an ellipse that fills the
            // picture. Beyond it the pixels stay transparent.
            const float dx = (x - cx) / (width * 0.5f);
            const float dy = (y - cy) / (height * 0.5f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0f) {
                // Only red changes between rim and middle.
                const int ring = d > 0.7f ? 255 : 120;
                setPixel(p, x, y, ring, 230, 80, 255);
            }
        }
    }
    return p;
}

Picture makeTrailPicture(int width, int height) {
    Picture p = blank(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Across the ribbon (u) the glow is brightest in the middle.
            const float u = (x + 0.5f) / width;
            const float glow = 1.0f - std::abs(u - 0.5f) * 2.0f;
            // At a width of 8, column 0 gets 4 and column 3 gets 195. Alpha takes the same value
            // as the colour, so both fade together, and all rows are alike.
            const int value = static_cast<int>(255.0f * glow * glow + 0.5f);
            setPixel(p, x, y, value, value, value, value);
        }
    }
    return p;
}

bool writePng(const std::string& path, const Picture& picture) {
    // The last argument is the length of a row in bytes, with no padding between rows. stb returns
    // 0 on failure.
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) != 0;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // An existing file is replaced. If opening fails, the stream stays in its failed state, the
    // write does nothing and the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace grelt::meshgen
