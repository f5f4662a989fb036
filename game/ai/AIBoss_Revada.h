#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "game/ai/AICapitalShip_Type1.h"

namespace zorva {

// The second boss ("behaviour": "AIBoss_Revada"): a capital ship that also
// tells the mission script, by string events, how its turrets fare. Once
// per count left it announces "script_boss2_request_support" (at 4, 2 and 1)
// or "script_boss2_all_turrets_destroyed" (at 0), then says
// "script_boss2_turret_destroyed" once per turret lost in the tick. The
// events go out after the tick's own changes; once the boss is gone (a
// script destroyed it) the rest of the tick's events are not sent.
class AIBoss_Revada final : public AICapitalShip_Type1 {
public:
    static inline const RObject::TypeInfoOf<AIBoss_Revada> MyTypeInfo{"AIBoss_Revada"};


    AIBoss_Revada();
    ~AIBoss_Revada() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void update(float dt) override;

    // Publishes the text unless the count was announced before.
    void announce(const std::string& text, std::int32_t count);

private:
    std::unordered_set<std::int32_t> m_announced;
};

} // namespace zorva
