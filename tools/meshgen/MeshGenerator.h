#pragma once

// Builds the sample tree's own meshes and textures: ".grmesh" geometry and
// small PNG pictures, all from code so that nothing binary in data/ needs
// to be kept by hand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grelt::meshgen {

// One ".grmesh" part: vertex floats in the file's order and 16-bit indices.
struct GrmeshPart {
    std::string material;
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
};

// Format code 1: position, texcoord, colour (9 floats); 2: position,
// normal, texcoord, tangent, bitangent (14 floats).
std::vector<std::uint8_t> writeGrmesh(std::uint16_t format, const std::vector<GrmeshPart>& parts);

// Indexed 14-float parts with tangents along +u.
GrmeshPart makeBox(const std::string& material, float halfX, float halfY, float halfZ);
// A small ship: a pointed hull and a cockpit canopy, two materials.
std::vector<GrmeshPart> makeShip();
// An enemy fighter: a slim body with forward-swept wings and a tail fin,
// nose at -z, one material "fighter"; about 4 units long and 3.6 wide.
std::vector<GrmeshPart> makeFighter();
// A rock of about the given radius: an icosahedron split once, its corners
// pushed in and out by a fixed pattern, one material "rock". Closed and
// convex enough to serve as its own collision hull.
GrmeshPart makeRock(float radius);

// How makeLumpyRock bends its sphere: which fixed lump pattern (a stride
// through the corners), a stretch per axis and where the centre sits.
struct RockShape {
    std::size_t lumpStride = 7;
    struct {
        float x = 1.0f, y = 1.0f, z = 1.0f;
    } stretch;
    struct {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    } centre;
};
// makeRock with a material, a lump pattern, a stretch and a centre.
GrmeshPart makeLumpyRock(const std::string& material, float radius, const RockShape& shape);
// The pieces an asteroid of that radius breaks into (1 to 5): lumpy rocks
// whose centres sit off the asteroid's centre, each in its own direction, so
// that placed at the asteroid's transform they fill its volume.
std::vector<GrmeshPart> makeAsteroidPieces(const std::string& material, float radius, int count);

// RGBA pixels, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
Picture makeCratePicture(int size);
Picture makeHullPicture(int size);
// A soft round marker with transparent corners.
Picture makeSpritePicture(int width, int height);
// Grey speckled stone with warm veins of ore.
Picture makeAsteroidPicture(int size);
// A beam's glow across its width (rows), in a colour, white in the middle;
// alpha follows the glow.
Picture makeBeamPicture(int width, int height, int r, int g, int b);
// Rock chips in a grid of columns x rows square frames, numbered row by row,
// warmer from frame to frame; transparent around each chip.
Picture makeDebrisAtlasPicture(int cell, int columns, int rows);
// A ribbon's glow: white, brightest and most opaque along the middle column.
Picture makeTrailPicture(int width, int height);

bool writePng(const std::string& path, const Picture& picture);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace grelt::meshgen
