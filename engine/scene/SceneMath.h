#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// The conversions the camera and the scene graph share, written out so that
// both turn angles and quaternions into matrices exactly the same way.
namespace grelt::scenemath {

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// Half-angle conversion of Euler angles in degrees (x, y, z).
glm::quat quatFromEulerDegrees(const glm::vec3& degrees);
// Rotation matrix of a quaternion, fourth column (0, 0, 0, 1).
glm::mat4 rotation(const glm::quat& q);
glm::mat4 translation(const glm::vec3& position);
glm::mat4 scaling(const glm::vec3& scale);
// Hamilton product a x b.
glm::quat multiply(const glm::quat& a, const glm::quat& b);

}  // namespace grelt::scenemath
