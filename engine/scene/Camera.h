#pragma once

#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Frustum.h"
#include "engine/core/NonCopyable.h"

namespace grelt {

// A ray from the camera into the scene; direction is unit length.
struct CameraRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// The engine's perspective camera: looks down local -Z with +Y up, angles in
// degrees, right-handed projection with clip depth -1..1. Position,
// orientation and field of view keep the world, view and frustum in step.
class Camera : public NonCopyable {
public:
    // The viewport size in pixels, read at every projection rebuild and
    // screen conversion. The engine installs its screen size at start-up;
    // until then 1920 x 1080 is used.
    using ScreenSizeSource = std::function<glm::vec2()>;
    static void setScreenSizeSource(ScreenSizeSource source);
    static glm::vec2 getScreenSize();

    Camera(const glm::vec3& position, float fovDegrees, float nearPlane, float farPlane);
    virtual ~Camera();

    // Rebuilds the projection with the current screen aspect ratio.
    void setFov(float fovDegrees);
    void setPosition(const glm::vec3& position);
    void setOrientation(const glm::quat& orientation);
    // Euler angles in degrees (x, y, z).
    void setOrientation(const glm::vec3& eulerDegrees);

    const glm::vec3& getPosition() const { return position_; }
    const glm::quat& getOrientation() const { return orientation_; }
    float getFov() const { return fov_; }
    float getNear() const { return near_; }
    float getFar() const { return far_; }
    const glm::mat4& getWorldTransform() const { return world_; }
    const glm::mat4& getViewMatrix() const { return view_; }
    const glm::mat4& getProjectionMatrix() const { return projection_; }
    const Frustum& getFrustum() const { return frustum_; }

    glm::vec3 getRight() const;
    glm::vec3 getUp() const;
    glm::vec3 getDir() const;

    // Screen origin top-left, y down; depth z in 0..1 (0 near, 1 far).
    glm::vec3 screenToWorldPoint(float x, float y, float z) const;
    CameraRay screenPointToRay(float x, float y) const;
    // Screen origin bottom-left, y up; z depth in 0..1. A point behind the
    // camera comes out mirrored: callers check the depth and the direction.
    glm::vec3 worldToScreenPoint(const glm::vec3& point) const;

protected:
    void updateViewMatrix();
    void updateProjectionMatrix();

private:
    glm::mat4 view_{1.0f};
    glm::mat4 projection_{1.0f};
    float fov_;
    float near_;
    float far_;
    Frustum frustum_;
    glm::vec3 position_;
    glm::quat orientation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 world_{1.0f};
};

}  // namespace grelt
