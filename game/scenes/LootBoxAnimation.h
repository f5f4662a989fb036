#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/ui/hangar/HangarHost.h"
#include "tb/TBWidgetSafePointer.h"

namespace grelt {
class Camera;
class World;
} // namespace grelt

namespace zorva {

class CameraMove;
class CameraShaker;

// The daily gift's short show, built away from the hangar at a position of
// its own: a box falls onto a plate in front of a camera of its own, lands
// with dust, a metal sound and a short shake, opens with a portal and a
// "get" effect while the camera swings onto it, and the reward window lists
// the gift. Six timed stages, each counting from the start:
//   1 at 0.7 s landing (dust, sound, the box's animation, a 0.3 s shake),
//   2 at 0.7 s portal, 3 at 1.15 s get effect, 4 at 1.0 s mechanism sound,
//   5 at 0.8 s the camera swing (1 s), 6 at 1.8 s the window, input back on.
// Input is off and the hangar HUD hidden from the start; the HUD comes back
// when the show ends. The gift is granted and saved before the show starts:
// the show and its window only display it, so a hangar that ends midway
// loses nothing. The world's gravity and the direction of "light1" are put
// back as they were. It plays in the world it is given (the hangar's), which
// the hangar keeps until it has dropped the show.
class LootBoxAnimation {
public:
    static constexpr float kStageSeconds[6] = {0.7f, 0.7f, 1.15f, 1.0f, 0.8f, 1.8f};

    LootBoxAnimation(grelt::World& world, const glm::vec3& position, const DailyRewardData& reward);
    ~LootBoxAnimation();
    LootBoxAnimation(const LootBoxAnimation&) = delete;
    LootBoxAnimation& operator=(const LootBoxAnimation&) = delete;

    void update(float dt);

    // The five resources the show needs; the hangar loads them first.
    static std::vector<std::string> listResources();
    // The reward window alone, over whatever is on screen; `finished`
    // (optional) is set when it closes.
    static tb::TBWidget* openRewardWindow(const DailyRewardData& reward, bool* finished = nullptr);

    // Run when the show ends (or the hangar drops it).
    std::function<void()> m_onFinished;
    // Set when the reward window closes; the hangar then drops the show.
    bool m_finished = false;

    // The stages run so far, in the order they ran (1 to 6).
    const std::vector<int>& stagesRun() const { return m_stagesRun; }
    tb::TBWidget* getRewardWindow() const { return m_window.Get(); }

private:
    struct Stage {
        int number;
        float remaining;
        std::function<void()> run;
    };

    grelt::Entity spawnEffect(const glm::vec3& at, const char* effect);
    void land();
    void swingCamera();
    void showRewardWindow();

    grelt::World& m_world;
    std::unique_ptr<CameraMove> m_cameraMove;
    std::unique_ptr<CameraShaker> m_shaker;
    std::vector<Stage> m_stages;
    glm::vec3 m_position;
    std::vector<grelt::Entity> m_entities;
    grelt::Entity m_groundEntity;
    grelt::Entity m_boxEntity;
    DailyRewardData m_reward;
    tb::TBWidgetSafePointer m_window;
    std::vector<int> m_stagesRun;
    // What the show changes in the world, to put back at its end.
    glm::vec3 m_savedGravity{0.0f};
    glm::vec3 m_savedLightDirection{0.0f, -1.0f, 0.0f};
    bool m_hadLight = false;
};

} // namespace zorva
