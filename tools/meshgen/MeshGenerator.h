#pragma once

// Builds the sample tree's own meshes and textures: ".grmesh" geometry and
// small PNG pictures, all from code so that nothing binary in data/ needs
// to be kept by hand.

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
// A ribbon's glow: white, brightest and most opaque along the middle column.
Picture makeTrailPicture(int width, int height);

bool writePng(const std::string& path, const Picture& picture);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace grelt::meshgen
