#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/ai/MountedTurrets.h"
#include "game/app/RObject.h"
#include "game/gameplay/IAIAgentBehaviour.h"

namespace grelt {
class World;
}

namespace zorva {

struct MissileLauncherWeaponDescription;

// The third boss ("behaviour": "AIBoss_CatsEye"), which does not steer. It
// fights with two groups of four missile launchers, its children
// "missile_launcher_left_1".."_4" and "missile_launcher_right_1".."_4", and
// with the turrets mounted on it. Each group has a small invisible hit box
// of 42 hit points near its flank, "missile_launcher_left_hit_box" or
// "missile_launcher_right_hit_box"; when that runs out the group is dead.
// The groups take turns: every "missile_launch_interval" (a range, drawn
// anew after each volley; the first attempt after 1 s) the group whose turn
// it is fires a volley from each launcher at the player, unless the player
// is nearer than 30 to its hit box or on the other flank; either way the
// turn passes.
//
// The mission script hears "script_boss3_weapon_destroyed" after every
// weapon lost, "script_boss_3_support_request" when a turret's loss leaves
// 2 or 1 and once when the left group dies, and
// "script_boss3_all_weapons_destroyed" when the last weapon goes: the boss
// then gets 30 hit points (a boss that already has health gets neither:
// that is reported at init). The visuals hear Boss_2_TurretDestroyed and
// Boss_3_MissileLauncherGroupDestroyed. Events go out after the update's
// own changes; once the boss is gone the rest are not sent.
//
// The launchers need the weapon "missile_launcher_boss_3" of the catalog;
// without it, or without a named child, those launchers are left out (one
// report each). Turret set-up as the capital ship's, with the tags
// "NPC_ENEMY_TAG" and "NPC_FREEHUNT_ELITE".
class AIBoss_CatsEye final : public IAIAgentBehaviour {
public:
    static inline const RObject::TypeInfoOf<AIBoss_CatsEye> MyTypeInfo{"AIBoss_CatsEye"};

    static constexpr const char* kLauncherWeapon = "missile_launcher_boss_3";
    static constexpr float kHitBoxHealth = 42.0f;
    static constexpr float kFinalHealth = 30.0f;
    static constexpr float kNearestVolleyDistance = 30.0f;

    class LauncherGroup {
    public:
        // Launchers get their component only with the launcher parameters.
        LauncherGroup(grelt::World& world, grelt::Entity boss, const std::array<const char*, 4>& names,
                      const char* hitBoxName, const glm::vec3& hitBoxPosition, const MissileLauncherWeaponDescription* params,
                      std::vector<std::string>& missing);

        // Looks for the player while there is none; true in the update the
        // hit box's health ran out (once: its health component goes).
        bool update();
        // A volley at the player from every launcher still there; false when
        // the player is missing, too near the hit box or on the other flank.
        bool fire(bool isLeft);

        bool isAlive() const { return m_alive; }
        const std::vector<grelt::Entity>& getLaunchers() const { return m_launchers; }
        grelt::Entity getHitBox() const { return m_hitBox; }

    private:
        grelt::World& m_world;
        grelt::Entity m_boss;
        std::vector<grelt::Entity> m_launchers;
        grelt::Entity m_hitBox;
        bool m_alive = true;
        grelt::Entity m_playerEntity;
    };

    AIBoss_CatsEye();
    ~AIBoss_CatsEye() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void onEvent(grelt::Id) override {}
    void init(AIAgentState* state, const Json::Value& data) override;
    void update(float dt) override;
    // Off: the turrets hold fire.
    void setActive(bool active) override;

    const LauncherGroup* getLeftGroup() const { return m_leftGroup.get(); }
    const LauncherGroup* getRightGroup() const { return m_rightGroup.get(); }
    std::size_t getTurretsCount() const { return m_turrets.size(); }
    float getLaunchTimer() const { return m_launchTimer; }
    bool isLeftTurn() const { return m_currentGroup == m_leftGroup.get(); }

private:
    // One thing to tell, in the order it happened.
    struct Notice {
        enum Kind { TurretLost, GroupLost, Text } kind;
        grelt::Entity turret;
        std::vector<grelt::Entity> launchers;
        const char* text = nullptr;
    };

    void updateTurrets(std::vector<Notice>& notices, std::vector<grelt::Entity>& dead);
    void updateLaunchers(float dt, std::vector<Notice>& notices);
    // False once the boss is gone: nothing more is told then.
    bool tell(const std::vector<Notice>& notices) const;
    bool bossAlive() const;

    AIAgentState* m_state = nullptr;
    grelt::World* m_world = nullptr;
    MountedTurrets m_turrets;
    std::unique_ptr<LauncherGroup> m_leftGroup;
    std::unique_ptr<LauncherGroup> m_rightGroup;
    glm::vec2 m_launchInterval{0.0f};
    float m_launchTimer = 0.0f;
    LauncherGroup* m_currentGroup = nullptr;
    bool m_supportRequested = false;
};

} // namespace zorva
