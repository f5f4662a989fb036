#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/ITimeListener.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/flow/LoadingVisual.h"

namespace zorva {

struct SceneCreationParams;

// Covers the screen while a scene switch loads the new scene, and calls the
// switch's completion at the first engine update that finds the resource
// manager idle. Which visual it shows depends on where the player goes:
// nothing at the first switch of the run, a location picture with a tip for
// a mission (the plain screen for the first story mission), the plain screen
// otherwise (with a tip, except on the way to the galaxy map).
class LoadingController final : public grelt::ITimeListener, public grelt::NonCopyable {
public:
    using Completion = std::function<void()>;

    LoadingController(grelt::Id sceneId, const std::shared_ptr<SceneCreationParams>& params, Completion completion);
    ~LoadingController() override;

    // Registers with the engine time manager.
    void start();
    // The completion may delete this controller; nothing of it is touched
    // after the completion returns.
    void onUpdate() override;

    LoadingVisual* visual() const { return m_visual.get(); }

    // The run's picture and tip rotation, for tests: back to the state of a
    // fresh process (no loading screen shown yet, first cycle not begun).
    static void resetRotation();
    static const char* const kPictures[10];

private:
    static std::string nextPicture();
    static std::string nextTip();

    std::unique_ptr<LoadingVisual> m_visual;
    Completion m_completion;
    bool m_registered = false;
};

} // namespace zorva
