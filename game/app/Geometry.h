#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Small geometric helpers shared by gameplay, cinematics and the interface.
namespace zorva::utils {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Three uniform values in [-1, 1] from the engine's generator, normalised,
// so the directions lean towards the cube's corners rather than covering the
// sphere evenly. An all-zero triple is drawn again.
glm::vec3 randomUnitVector();

// The orientation whose local -Z looks from eye at target and whose local +Y
// leans towards up.
glm::quat createLookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);

// The shortest rotation taking the direction `from` onto `to`. For opposite
// directions it is a half turn about an axis perpendicular to `from`.
glm::quat rotationBetween(const glm::vec3& from, const glm::vec3& to);

// How near a heading came to facing along a line during a frame in which
// it turned from `headingBefore` to `heading` while the line turned from
// `towardBefore` to `toward` (all unit vectors): the least and the greatest
// dot product of heading and line over the frame, the turn taken as the
// shortest one relative to the line. A window of facing checked only at the
// frames' ends is passed over in long frames; one checked against this
// range is met at any frame time.
struct FacingRange {
    float least = 0.0f;
    float most = 0.0f;
};
FacingRange sweptFacing(const glm::vec3& headingBefore, const glm::vec3& towardBefore, const glm::vec3& heading,
                        const glm::vec3& toward);

// Bounds included.
bool pointInRect(const glm::vec2& point, const Rect& rect);
// Each component within single-precision epsilon.
bool vec3Equal(const glm::vec3& a, const glm::vec3& b);
// Inside or on the ellipse of the given full size around centre.
bool pointInEllipse(const glm::vec2& point, const glm::vec2& size, const glm::vec2& centre);

glm::vec3 cubicBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t);
glm::vec3 quadraticBezier(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t);

} // namespace zorva::utils
