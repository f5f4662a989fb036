/*
 * Chooses what covers the screen during a scene switch and ends the switch once loading is done.
 * The rotation outlives the single controllers and carries the picture order, the tip counter and
 * the first-switch flag from one to the next. A controller picks its visual when constructed, does
 * nothing until start registers it for updates, and then raises the visual at each update until
 * the resource manager is idle and the completion can run.
 */
#include "game/flow/LoadingController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/GlobalIds.h"
#include "game/database/MissionDescription.h"
#include "game/scenes/SceneCreationParams.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva {

const char* const LoadingRotation::kPictures[10] = {
    "data/gui_additional/loading_screens/flamy.texture",   "data/gui_additional/loading_screens/cold.texture",
    "data/gui_additional/loading_screens/foggy.texture",   "data/gui_additional/loading_screens/big_planet.texture",
    "data/gui_additional/loading_screens/foggy_1.texture", "data/gui_additional/loading_screens/main.texture",
    "data/gui_additional/loading_screens/cloud.texture",   "data/gui_additional/loading_screens/ice.texture",
    "data/gui_additional/loading_screens/crystal_1.texture", "data/gui_additional/loading_screens/daar.texture",
};

namespace {

constexpr int kTipCount = 10;
const grelt::Id kFirstStoryMissionId("ss_flamy_battle_1");

} // namespace

// Copied because the shuffle reorders the array in place. The position starts at 10, past the end,
// so the first request already shuffles.
LoadingRotation::LoadingRotation() { std::copy(std::begin(kPictures), std::end(kPictures), m_pictures.begin()); }

std::string LoadingRotation::nextPicture() {
    if (m_position >= m_pictures.size()) {
        for (std::size_t i = 0; i + 1 < m_pictures.size(); ++i) {
            // Each place i swaps with one drawn from i up to the last index, so places already
            // settled are not touched again.
            const auto j = static_cast<std::size_t>(grelt::utils::randIntRange(
                static_cast<std::int32_t>(i), static_cast<std::int32_t>(m_pictures.size() - 1)));
            if (i != j) std::swap(m_pictures[i], m_pictures[j]);
        }
        m_position = 0;
    }
    // After the tenth picture the position is 10, which makes the next call reshuffle. The new
    // order may begin with the picture just shown.
    return m_pictures[m_position++];
}

std::string LoadingRotation::nextTip() {
    const int index = m_tipCounter % kTipCount;
    // Storing the wrapped index plus one keeps the counter between 1 and 10 after the first call:
    // a counter of 10 gives index 0, key "loading_tip_1" and a new counter of 1.
    m_tipCounter = index + 1;
    const std::string key = "loading_tip_" + std::to_string(index + 1);
    // Without a language table the key itself serves as the text.
    return tb::g_tb_lng != nullptr ? tb::g_tb_lng->GetString(tb::TBID(key.c_str())) : key;
}

LoadingController::LoadingController(LoadingRotation& rotation, grelt::Id sceneId,
                                     const std::shared_ptr<SceneCreationParams>& params, Completion completion)
    : m_completion(std::move(completion)) {
    if (!rotation.loadingShown) {
        m_visual = std::make_unique<LoadingVisualNull>();
    } else if (sceneId == LEVEL) {
        const auto* level = dynamic_cast<const LevelCreationParams*>(params.get());
        // Parameters that are null, of another type or without a mission fall through to the
        // location picture.
        if (level != nullptr && level->mission != nullptr && level->mission->m_id == kFirstStoryMissionId) {
            m_visual = std::make_unique<LoadingVisualSimple>();
        } else {
            // Only this branch takes a picture, so other switches do not advance the picture
            // order.
            m_visual = std::make_unique<LoadingVisualLocationPreview>(rotation.nextPicture());
            m_visual->setTip(rotation.nextTip());
        }
    } else {
        m_visual = std::make_unique<LoadingVisualSimple>();
        if (sceneId != GALAXY_MAP) {
            m_visual->setTip(rotation.nextTip());
        }
    }
    // Set whichever visual was made, so the empty one is used for a rotation's first switch only.
    rotation.loadingShown = true;
}

LoadingController::~LoadingController() {
    // The engine may already be down when this runs, and a controller that was never started has
    // nothing to unregister.
    if (m_registered && grelt::svc().isInitialized()) {
        grelt::svc().timeManager().unregisterTimeListener(this);
    }
}

void LoadingController::start() {
    grelt::svc().timeManager().registerTimeListener(this);
    m_registered = true;
}

void LoadingController::onUpdate() {
    m_visual->update();
    if (grelt::svc().timer().getFixedFrameTime() > 0.0f) {
        // A recorded run waits for the loader threads here, so the scene
        // starts at the same frame in every run however busy the machine is.
        grelt::svc().resourceManager().flushLoading();
    }
    // An empty completion means the switch has already been finished, so a further update does
    // nothing more.
    if (grelt::svc().resourceManager().isLoading() || !m_completion) {
        return;
    }
    // The completion releases this controller: it is moved out first so
    // that it is not destroyed while it runs.
    Completion completion = std::move(m_completion);
    // A moved-from std::function has an unspecified value; clearing it makes the test above
    // reliable if another update comes.
    m_completion = nullptr;
    completion();
}

} // namespace zorva
