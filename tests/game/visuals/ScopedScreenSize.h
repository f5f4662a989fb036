#pragma once

#include <glm/vec2.hpp>

#include "engine/controller/EngineController.h"
#include "engine/scene/Camera.h"

namespace zorva::test {

// The screen size cameras and flares read, set for a scope as a desktop
// window's resize would; the engine's own afterwards. Make it once the
// engine has started (starting it installs the engine's).
class ScopedScreenSize {
public:
    explicit ScopedScreenSize(glm::vec2 size) { set(size); }
    ~ScopedScreenSize() {
        grelt::Camera::setScreenSizeSource([] { return grelt::svc().getScreenSize(); });
    }
    ScopedScreenSize(const ScopedScreenSize&) = delete;
    ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;

    void set(glm::vec2 size) {
        grelt::Camera::setScreenSizeSource([size] { return size; });
    }
};

} // namespace zorva::test
