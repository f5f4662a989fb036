#include "game/ai/AiBehaviours.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "game/ai/AIBoss_Atria.h"
#include "game/ai/AIBoss_CatsEye.h"
#include "game/ai/AIBoss_Daar.h"
#include "game/ai/AIBoss_Flamy.h"
#include "game/ai/AIBoss_Kongelar.h"
#include "game/ai/AIBoss_Revada.h"
#include "game/ai/AICapitalShip_Type1.h"
#include "game/ai/AICargoShip.h"
#include "game/ai/AIDaarElite.h"
#include "game/ai/AIDroneCarrier.h"
#include "game/ai/AIDumbShip.h"
#include "game/ai/AIMediumDroneSpawner.h"
#include "game/ai/AITurretDefender.h"
#include "game/app/GameServices.h"
#include "game/app/NativeTypes.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/IAIAgentBehaviour.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

TEST(AiBehavioursTest, EveryBehaviourIsMadeByItsName) {
    NativeTypes types;
    registerAiBehaviours(types);
    const std::size_t registered = types.size();
    registerAiBehaviours(types);
    EXPECT_EQ(types.size(), registered);
    GameServices table;
    table.nativeTypes = &types;
    const ScopedGameServices installed(table);
    const std::pair<const char*, const RObject::TypeInfo*> classes[] = {
        {"AIDumbShip", &AIDumbShip::MyTypeInfo},
        {"AICapitalShip_Type1", &AICapitalShip_Type1::MyTypeInfo},
        {"AIBoss_Revada", &AIBoss_Revada::MyTypeInfo},
        {"AICargoShip", &AICargoShip::MyTypeInfo},
        {"AITurretDefender", &AITurretDefender::MyTypeInfo},
        {"AIBoss_CatsEye", &AIBoss_CatsEye::MyTypeInfo},
        {"AIDaarElite", &AIDaarElite::MyTypeInfo},
        {"AIBoss_Flamy", &AIBoss_Flamy::MyTypeInfo},
        {"AIBoss_Atria", &AIBoss_Atria::MyTypeInfo},
        {"AIBoss_Kongelar", &AIBoss_Kongelar::MyTypeInfo},
        {"AIDroneCarrier", &AIDroneCarrier::MyTypeInfo},
        {"AIMediumDroneSpawner", &AIMediumDroneSpawner::MyTypeInfo},
        {"AIBoss_Daar", &AIBoss_Daar::MyTypeInfo},
    };
    for (const auto& [text, info] : classes) {
        const std::string name = text;
        const auto behaviour =
            IAIAgentBehaviour::create(grelt::JsonUtils::fromString(R"({"behaviour": ")" + name + R"("})"));
        ASSERT_NE(behaviour, nullptr) << name;
        EXPECT_EQ(&behaviour->getTypeInfo(), info) << name;
        EXPECT_EQ(behaviour->getTypeInfo().getName(), grelt::Id(name)) << name;
    }
}

TEST(AiBehavioursTest, BrokenAiBlocksLoadWithOneReportEachNamingFileAndKey) {
    // The harness registers the game's native types, the AI behaviours among them.
    struct Case {
        const char* file;
        std::string report;
        bool agent;
        bool behaviour;
    };
    const std::string folder = "tests/game/ai/fixtures/";
    const Case cases[] = {
        {"behaviour_number.entity", "\"behaviour\" is not a text", true, false},
        {"behaviour_unknown.entity", "\"AINoSuchShip\" names no AI behaviour", true, false},
        {"shoot_time_text.entity", "\"shootTime_min\" is of the wrong type", true, true},
        {"ai_not_object.entity", "the component is not an object", false, false},
    };
    test::GameplayHarness harness;
    AIComponentProcessor& ai = harness.addAiProcessor();
    for (const Case& c : cases) {
        const std::string path = folder + c.file;
        harness.loaderReports().clear();
        const grelt::Entity entity = harness.spawnFile(path);
        ASSERT_TRUE(harness.world().alive(entity)) << c.file;
        harness.step();
        ASSERT_EQ(harness.loaderReports().size(), 1u) << c.file;
        const std::string& line = harness.loaderReports()[0];
        EXPECT_EQ(line.rfind("ai: " + path + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.report), std::string::npos) << line;
        EXPECT_EQ(ai.has(entity), c.agent) << c.file;
        EXPECT_EQ(ai.getBehaviour(entity) != nullptr, c.behaviour) << c.file;
    }
    // The broken value kept its default; the good one beside it was read.
    const grelt::Entity ship = harness.spawnFile(folder + "shoot_time_text.entity");
    harness.step();
    const auto& params = dynamic_cast<AIDumbShip&>(*ai.getBehaviour(ship)).getParams();
    EXPECT_EQ(params.shootTime_min, 0.0f);
    EXPECT_EQ(params.shootTime_max, 2.0f);
}

} // namespace
} // namespace zorva
