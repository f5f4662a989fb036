/*
 * Builds the quaternions and column-major matrices with which the scene graph composes transforms,
 * all for column vectors, so the right-hand factor acts first.
 */
#include "engine/scene/SceneMath.h"

#include <cmath>

namespace grelt::scenemath {

// Equals the product of the Z, Y and X turns, so X is applied first and Z last. (0, 90, 0) gives y
// = w = 0.7071.
glm::quat quatFromEulerDegrees(const glm::vec3& degrees) {
    const float a = degrees.x * kDegToRad * 0.5f;
    const float b = degrees.y * kDegToRad * 0.5f;
    const float c = degrees.z * kDegToRad * 0.5f;
    const float sa = std::sin(a), ka = std::cos(a);
    const float sb = std::sin(b), kb = std::cos(b);
    const float sc = std::sin(c), kc = std::cos(c);
    glm::quat q;
    q.w = ka * kb * kc + sa * sb * sc;
    q.x = sa * kb * kc - ka * sb * sc;
    q.y = ka * sb * kc + sa * kb * sc;
    q.z = ka * kb * sc - sa * sb * kc;
    return q;
}

// Expects a unit quaternion; another length would distort the matrix. Each r[i] is the image of
// one axis: 90 degrees about Y makes r[0] (0, 0, -1), so X turns to -Z.
glm::mat4 rotation(const glm::quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    glm::mat4 r(1.0f);
    r[0] = glm::vec4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f);
    r[1] = glm::vec4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f);
    r[2] = glm::vec4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f);
    r[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return r;
}

glm::mat4 translation(const glm::vec3& position) {
    glm::mat4 t(1.0f);
    t[3] = glm::vec4(position, 1.0f);
    return t;
}

glm::mat4 scaling(const glm::vec3& scale) {
    glm::mat4 s(1.0f);
    s[0][0] = scale.x;
    s[1][1] = scale.y;
    s[2][2] = scale.z;
    return s;
}

// The order matters: the result turns by b first, then by a.
glm::quat multiply(const glm::quat& a, const glm::quat& b) {
    glm::quat r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return r;
}

}  // namespace grelt::scenemath
