/*
 * Keeps a perspective camera's world, view and projection matrices in step with its frustum, and
 * uses them to convert between pixels and world space. Pose changes go through updateViewMatrix
 * and field-of-view changes through updateProjectionMatrix, and both rebuild the frustum from the
 * combined matrices. The screen size source is shared by all cameras. A new size affects the
 * conversions at once, but the projection only when it is next rebuilt, for instance by setFov.
 */
#include "engine/scene/Camera.h"

#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/scene/SceneMath.h"

namespace grelt {

namespace {
// A function-local static is built on first use, so the source can be set or read even during
// static initialisation.
Camera::ScreenSizeSource& screenSizeSource() {
    static Camera::ScreenSizeSource source;
    return source;
}
}  // namespace

void Camera::setScreenSizeSource(ScreenSizeSource source) { screenSizeSource() = std::move(source); }

glm::vec2 Camera::getScreenSize() {
    const auto& source = screenSizeSource();
    glm::vec2 size = source ? source() : glm::vec2(1920.0f, 1080.0f);
    // A zero or negative size (a window minimised to nothing) would put
    // infinities into the projection and every conversion.
    if (!(size.x >= 1.0f)) size.x = 1.0f;
    // The negated comparison also catches NaN, which fails every ordered comparison and so becomes
    // 1.
    if (!(size.y >= 1.0f)) size.y = 1.0f;
    return size;
}

Camera::Camera(const glm::vec3& position, float fovDegrees, float nearPlane, float farPlane)
    : fov_(fovDegrees), near_(nearPlane), far_(farPlane), position_(position) {
    updateViewMatrix();
    updateProjectionMatrix();
}

Camera::~Camera() = default;

void Camera::setFov(float fovDegrees) {
    fov_ = fovDegrees;
    updateProjectionMatrix();
}

void Camera::setPosition(const glm::vec3& position) {
    position_ = position;
    updateViewMatrix();
}

void Camera::setOrientation(const glm::quat& orientation) {
    orientation_ = orientation;
    updateViewMatrix();
}

void Camera::setOrientation(const glm::vec3& eulerDegrees) {
    orientation_ = scenemath::quatFromEulerDegrees(eulerDegrees);
    updateViewMatrix();
}

glm::vec3 Camera::getRight() const { return glm::normalize(glm::vec3(world_[0])); }
glm::vec3 Camera::getUp() const { return glm::normalize(glm::vec3(world_[1])); }
glm::vec3 Camera::getDir() const { return glm::normalize(-glm::vec3(world_[2])); }

void Camera::updateViewMatrix() {
    // Rotation applies first, then translation, which leaves the camera's axes in columns 0 to 2,
    // where getRight, getUp and getDir read them.
    world_ = scenemath::translation(position_) * scenemath::rotation(orientation_);
    view_ = glm::inverse(world_);
    frustum_ = Frustum(projection_ * view_);
}

void Camera::updateProjectionMatrix() {
    const glm::vec2 screen = getScreenSize();
    const float aspect = screen.x / screen.y;
    // The field of view is vertical. At 90 degrees t is 1, so on a 1920 x 1080 screen the y scale
    // is 1 and the x scale 0.5625.
    const float t = std::tan(fov_ * scenemath::kDegToRad * 0.5f);
    projection_ = glm::mat4(0.0f);
    projection_[0][0] = 1.0f / (aspect * t);
    projection_[1][1] = 1.0f / t;
    // Near and far must differ, or this divides by zero. With near 1 and far 3 the terms are -2
    // and -3, which take view z = -1 to depth -1 and z = -3 to depth 1.
    projection_[2][2] = -(far_ + near_) / (far_ - near_);
    projection_[2][3] = -1.0f;
    projection_[3][2] = -(2.0f * far_ * near_) / (far_ - near_);
    frustum_ = Frustum(projection_ * view_);
}

glm::vec3 Camera::screenToWorldPoint(float x, float y, float z) const {
    const glm::vec2 screen = getScreenSize();
    // The one-pixel offset on y maps the bottom row (y = height - 1) to -1.
    const glm::vec4 ndc(x / screen.x * 2.0f - 1.0f, ((screen.y - y) - 1.0f) / screen.y * 2.0f - 1.0f,
                        2.0f * z - 1.0f, 1.0f);
    const glm::vec4 p = glm::inverse(projection_ * view_) * ndc;
    return glm::vec3(p) / p.w;
}

CameraRay Camera::screenPointToRay(float x, float y) const {
    CameraRay ray;
    // The ray starts on the near plane, not at the camera's position.
    ray.origin = screenToWorldPoint(x, y, 0.0f);
    const glm::vec3 farPoint = screenToWorldPoint(x, y, 1.0f);
    ray.direction = glm::normalize(farPoint - ray.origin);
    return ray;
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& point) const {
    const glm::vec2 screen = getScreenSize();
    // c.w is the distance in front of the camera along its view direction, so it is zero for a
    // point level with the camera. To pass a result back to screenToWorldPoint, use height - 1 - y
    // for its y.
    const glm::vec4 c = projection_ * view_ * glm::vec4(point, 1.0f);
    return glm::vec3((c.x / c.w * 0.5f + 0.5f) * screen.x, (c.y / c.w * 0.5f + 0.5f) * screen.y,
                     c.z / c.w * 0.5f + 0.5f);
}

}  // namespace grelt
