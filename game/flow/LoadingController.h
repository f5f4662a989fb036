#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/ITimeListener.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/flow/LoadingVisual.h"

namespace zorva {

struct SceneCreationParams;

// The loading screens' pictures and tips run through the whole run: whether
// a loading screen was shown yet, the shuffled order of the ten location
// pictures and the next tip. The game controller keeps the run's one.
class LoadingRotation {
public:
    static const char* const kPictures[10];

    LoadingRotation();

    // The next picture; a new random order of all ten (engine random
    // generator) each time the previous order is used up.
    std::string nextPicture();
    // The text of the next of the ten "loading_tip_N" keys, in turn.
    std::string nextTip();

    bool loadingShown = false;

private:
    std::array<const char*, 10> m_pictures{};
    std::size_t m_position = 10;
    int m_tipCounter = 0;
};

// Covers the screen while a scene switch loads the new scene, and calls the
// switch's completion at the first engine update that finds the resource
// manager idle. Which visual it shows depends on where the player goes:
// nothing at the first switch of the run, a location picture with a tip for
// a mission (the plain screen for the first story mission), the plain screen
// otherwise (with a tip, except on the way to the galaxy map).
class LoadingController final : public grelt::ITimeListener, public grelt::NonCopyable {
public:
    using Completion = std::function<void()>;

    LoadingController(LoadingRotation& rotation, grelt::Id sceneId, const std::shared_ptr<SceneCreationParams>& params,
                      Completion completion);
    ~LoadingController() override;

    // Registers with the engine time manager.
    void start();
    // The completion may delete this controller; nothing of it is touched
    // after the completion returns.
    void onUpdate() override;

    LoadingVisual* visual() const { return m_visual.get(); }

private:
    std::unique_ptr<LoadingVisual> m_visual;
    Completion m_completion;
    bool m_registered = false;
};

} // namespace zorva
