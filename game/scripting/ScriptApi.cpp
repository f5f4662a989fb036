/*
 * Fills the "zorva" table of a Squirrel VM with the native functions that game scripts call, and
 * adds the enumerations and classes they use. registerScriptApi() is the whole set: it binds the
 * table, then adds the math helpers and the game functions group by group. The functions keep no
 * world: each that needs one holds a copy of the WorldSource and asks it again on every call, so a
 * script reaches the world of that moment. The shared helpers at the top turn a missing world,
 * entity, processor or game state into null, and the functions answer null with a neutral value or
 * by doing nothing.
 */
#include "game/scripting/ScriptApi.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/controller/EngineController.h"
#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/InputManager.h"
#include "engine/render/RenderManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptApi.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/app/SpriteUtils.h"
#include "game/ai/AiScriptApi.h"
#include "game/database/CatalogScriptApi.h"
#include "game/database/GameCurrency.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/database/SolarSystemSettings.h"
#include "game/gameplay/AIAgentState.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/online/PlatformServices.h"
#include "game/scripting/ScriptClasses.h"
#include "game/state/ExplorationState.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Quest.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/Tutorial.h"
#include "game/visuals/VisualsScriptApi.h"
#include "sqrat.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"

namespace zorva::scripting {
namespace {

// The tutorial's screen number of a level.
constexpr std::int32_t kLevelTutorialScreen = 3;
// Degrees to half the angle in radians, as a rotation quaternion needs it: 90 degrees become about
// 0.785.
constexpr float kHalfDegree = 0.017453292f * 0.5f;
constexpr float kDegreesPerRadian = 57.29578f;
// MainStoryCompleted asks for all of these to be complete; a location added here becomes part of
// that condition.
constexpr const char* kStoryLocations[] = {"ss_flamy", "ss_big_planet", "ss_foggy", "ss_cold", "ss_cloudy"};

// That world when it holds the entity; null for the null entity, one that
// has gone, or no world at all, so every caller can simply do nothing.
grelt::World* worldOf(const WorldSource& source, grelt::Entity entity) {
    grelt::World* world = worldNow(source);
    return world != nullptr && world->alive(entity) ? world : nullptr;
}

// Passes over what a script destroyed while the world was busy: for scripts
// it has gone.
std::function<bool(grelt::Entity)> doomedIn(const grelt::World& world) {
    // The predicate holds the world by reference, so it must not outlive the call it is made for.
    // The lookups below use it at once and drop it.
    return [&world](grelt::Entity entity) { return world.doomed(entity); };
}

// Null when the entity is not alive in the current world or the world has no such processor, so
// one test covers both. A processor that is found does not mean the entity has a component in it.
template <class P>
P* processorOf(const WorldSource& source, grelt::Entity entity) {
    grelt::World* world = worldOf(source, entity);
    return world != nullptr ? world->findProcessor<P>() : nullptr;
}

// Read from the services on every call and possibly null, so the callers test it each time.
GameState* gameState() { return services().gameState; }

// Squirrel knows only its own integer type, so enumerators are converted here before they are
// registered.
template <class E>
constexpr SQInteger value(E e) {
    return static_cast<SQInteger>(e);
}

// Only queues the stage under the level's screen number. PollActionTutorial uses the same number
// when it asks the tutorial to show something, so the two must stay in step.
void enqueueLevelTutorial(const char* stage) {
    if (GameState* state = gameState(); state != nullptr && state->m_tutorial != nullptr) {
        state->m_tutorial->tryEnqueue(grelt::Id(stage), kLevelTutorialScreen);
    }
}

// Any game controller counts, whether or not it offers the extended pad
// profile (which the desktop's pads all do).
bool controllerOrTv() {
    grelt::EngineController& engine = grelt::svc();
    // The input manager is asked only once the engine is initialized; before that, only the TV
    // check can make the answer true.
    const bool pad = engine.isInitialized() && engine.inputManager().hasControllers();
    return pad || platform::isTvDevice();
}

} // namespace

void registerMathFunctions(Sqrat::Table& zorva, const WorldSource& source) {
    // The source is captured by copy here and in the other functions: scripts call them long after
    // the registration has returned, when a reference to the parameter could be dangling.
    zorva.Func("CreateBlackback", [source] {
        // Scripts build in the world the API serves; the null entity without one.
        grelt::World* world = worldNow(source);
        return world != nullptr ? utils::createBlackback(*world) : grelt::Entity();
    });
    // Builds a rotation whose local -Z axis points from the eye to the target, with +X to the
    // right and +Y up. Looking from the origin to (0, 0, -1) with up (0, 1, 0) gives f = (0, 0,
    // -1), s = (1, 0, 0) and u = (0, 1, 0), which is the identity. The target must differ from the
    // eye, and up must not be parallel to the view direction, since a zero vector cannot be
    // normalized.
    zorva.Func("CreateLookAt", [](const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
        const glm::vec3 f = glm::normalize(target - eye);
        const glm::vec3 s = glm::normalize(glm::cross(f, up));
        const glm::vec3 u = glm::cross(s, f);
        return glm::quat_cast(glm::mat3(s, u, -f));
    });
    // A rotation about the X axis: 90 degrees give w and x of about 0.707 each. Dividing by the
    // length takes out rounding. The comparison is false for a NaN length as well, so an angle
    // that is not a number yields the identity.
    zorva.Func("CreatePitchQuat", [](float degrees) {
        const float h = degrees * kHalfDegree;
        const glm::quat q(std::cos(h), std::sin(h), 0.0f, 0.0f);
        const float length = glm::length(q);
        return length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    });
    zorva.Func("TranslateString", [](const std::string& key) -> std::string {
        // With no language loaded scripts get this marker instead of a crash, and still receive a
        // string.
        if (tb::g_tb_lng == nullptr) return "<TRANSLATE!>";
        return tb::g_tb_lng->GetString(tb::TBID(key.c_str()));
    });
    // A count a script shows, as the loaded language writes numbers (the
    // screens' own grouping).
    zorva.Func("FormatNumber", [](SQInteger number) -> std::string { return formatThousands(number); });
    zorva.Func("QuatToEuler", [](const glm::quat& q) {
        // Reads the angles about X, Y and Z out of a unit quaternion. For a pitch of 90 degrees w
        // and x are 0.7071, so the first argument is 1 and the second 0, and atan2 gives a quarter
        // turn.
        const float pitch = std::atan2(2.0f * (q.y * q.z + q.w * q.x), q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
        // Rounding can push the sine slightly past 1, for which asin would return NaN; the clamp
        // prevents that. The yaw therefore stays between -90 and 90 degrees.
        const float yaw = std::asin(std::clamp(-2.0f * (q.x * q.z - q.w * q.y), -1.0f, 1.0f));
        const float roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z);
        // The vector holds pitch, yaw and roll in that order, in degrees.
        return glm::vec3(pitch, yaw, roll) * kDegreesPerRadian;
    });
}

namespace {

void registerSecondGroup(Sqrat::Table& zorva, const WorldSource& source) {
    zorva.Func("sendString", [](const std::string& text) { publish(text); });
    zorva.Func("GetMiningToolUpgradeLevel", []() -> SQInteger {
        GameState* state = gameState();
        if (state == nullptr) return 0;
        // Looks at the ship the player has now, so the level can change when the player changes
        // ships. A ship without an upgrade state counts as level 0.
        const ShipUpgradeState* upgrades = state->getShipUpgradeState(state->getPlayerShip());
        return upgrades != nullptr ? upgrades->getUpgradeLevel(ShipUpgrade::MINING) : 0;
    });
    zorva.Func("GetFreehuntStartedCount", []() -> SQInteger {
        GameState* state = gameState();
        return state != nullptr && state->m_playerProgressState != nullptr
                   ? state->m_playerProgressState->freehuntStartedCount
                   : 0;
    });
    zorva.Func("addCustomScript", [source](grelt::Entity entity, const std::string& className) {
        if (auto* scripts = processorOf<CustomScriptComponentProcessor>(source, entity)) {
            scripts->add(entity, className);
        }
    });
    zorva.Func("applyCentralForce", [source](grelt::Entity entity, const glm::vec3& force) {
        if (auto* movement = processorOf<ShipMovementComponentProcessor>(source, entity)) {
            movement->applyCentralForce(entity, force);
        }
    });
    // Searches the whole scene graph and skips entities already marked for destruction, so a
    // script that destroys one and looks its name up again does not get the old one back.
    zorva.Func("getEntityByName", [source](const std::string& name) {
        grelt::World* world = worldNow(source);
        return world != nullptr ? world->sceneGraph().getByName(grelt::Id(name), doomedIn(*world)) : grelt::Entity();
    });
    // The same search starting from the given parent, which must itself be alive; otherwise the
    // null entity comes back.
    zorva.Func("GetEntityByNameFrom", [source](grelt::Entity parent, const std::string& name) {
        grelt::World* world = worldOf(source, parent);
        return world != nullptr ? world->sceneGraph().getByName(parent, grelt::Id(name), doomedIn(*world))
                                : grelt::Entity();
    });
    zorva.Func("SetEntityPropInt", [source](grelt::Entity entity, const std::string& key, SQInteger v) {
        if (auto* data = processorOf<DataComponentProcessor>(source, entity)) {
            // Properties are stored as 32-bit integers, while a script integer can be wider, so
            // scripts should stay within the 32-bit range.
            data->setInt(entity, grelt::Id(key), static_cast<std::int32_t>(v));
        }
    });
    zorva.Func("SetEntityPropFloat", [source](grelt::Entity entity, const std::string& key, float v) {
        if (auto* data = processorOf<DataComponentProcessor>(source, entity)) data->setFloat(entity, grelt::Id(key), v);
    });
    zorva.Func("GetEntityPropInt", [source](grelt::Entity entity, const std::string& key) -> SQInteger {
        auto* data = processorOf<DataComponentProcessor>(source, entity);
        // The default is 0 for a property never set and also for an entity that is gone, so a
        // script cannot tell these from a stored 0.
        return data != nullptr ? data->getInt(entity, grelt::Id(key), 0) : 0;
    });
    // An integer on purpose: the scripts compare it with 1.
    zorva.Func("GetEntityPropBool", [source](grelt::Entity entity, const std::string& key) -> SQInteger {
        auto* data = processorOf<DataComponentProcessor>(source, entity);
        return data != nullptr && data->getBool(entity, grelt::Id(key), false) ? 1 : 0;
    });
    zorva.Func("GetEntityPropFloat", [source](grelt::Entity entity, const std::string& key) -> float {
        auto* data = processorOf<DataComponentProcessor>(source, entity);
        return data != nullptr ? data->getFloat(entity, grelt::Id(key), 0.0f) : 0.0f;
    });
    zorva.Func("GetMandatoryMissionsCount", [](const std::string& location) -> SQInteger {
        const GameDatabase* database = services().database;
        const auto* missions = database != nullptr ? database->getMissions(grelt::Id(location)) : nullptr;
        if (missions == nullptr) return 0;
        // Only missions of the MAIN kind count. With one MAIN mission among three the result is 1;
        // a location without a mission list gives 0.
        return std::count_if(missions->begin(), missions->end(),
                             [](const auto& mission) { return mission->m_kind == MissionKind::MAIN; });
    });
    zorva.Func("SetAiDataVec3", [source](grelt::Entity entity, const std::string& key, const glm::vec3& v) {
        auto* ai = processorOf<AIComponentProcessor>(source, entity);
        // The agent state is looked up only when the processor was found; an entity without one
        // leaves the state null, and the write is skipped.
        if (AIAgentState* state = ai != nullptr ? ai->getAgentState(entity) : nullptr) state->setVec3(grelt::Id(key), v);
    });
    zorva.Func("SetAiDataFloat", [source](grelt::Entity entity, const std::string& key, float v) {
        auto* ai = processorOf<AIComponentProcessor>(source, entity);
        if (AIAgentState* state = ai != nullptr ? ai->getAgentState(entity) : nullptr) state->setFloat(grelt::Id(key), v);
    });
    registerQuadFunction(zorva, source);
    zorva.Func("GetHangarShieldPreview", []() -> std::string {
        const GameDatabase* database = services().database;
        const GameState* state = gameState();
        if (database == nullptr || state == nullptr) return std::string();
        // Goes from the last visited system to its settings in the database, so the result changes
        // as the player travels.
        const SolarSystemSettings* settings = database->getSolarSystem(state->getLastVisitedSolarSystem());
        return settings != nullptr ? settings->m_hangarShieldPreview : std::string();
    });
    zorva.Func("ShowNarrativeFullscreen", [](const std::string& dialogue) {
        const auto& open = services().narrativeWindow;
        // Tested before the hold is taken, so a game without a narrative window is not held at
        // all.
        if (!open) return;
        // The story holds the game still while it is told; a dialogue that
        // does not open lets go at once.
        const std::shared_ptr<GameHold> hold = GameHold::share();
        // The callback keeps its own reference to the hold, which therefore lives on after this
        // function returns and is released when the callback runs.
        if (!open(grelt::Id(dialogue), [hold] { hold->release(); })) hold->release();
    });
    zorva.Func("TryEnqueueActionTutorial", [] { enqueueLevelTutorial("TUTORIAL_STAGE_FIRST_ACTION"); });
    zorva.Func("TryEnqueueGamepadRadarTutorial", [] {
        // The pad comes first: without one the inventory is not even read.
        if (!controllerOrTv()) return;
        GameState* state = gameState();
        if (state == nullptr || state->m_playerInventory == nullptr) return;
        // One probe in the inventory is enough; with none, nothing is queued, and a later call can
        // try again.
        if (state->m_playerInventory->m_otherItems.getItemCount(grelt::Id("scanning_probe")) >= 1) {
            enqueueLevelTutorial("TUTORIAL_STAGE_GAMEPAD_RADAR");
        }
    });
    zorva.Func("TryEnqueueSpeedControlTutorial", [] { enqueueLevelTutorial("TUTORIAL_STAGE_SPEED_CONTROL"); });
    zorva.Func("PollActionTutorial", [] {
        if (GameState* state = gameState(); state != nullptr && state->m_tutorial != nullptr) {
            state->m_tutorial->tryShow(kLevelTutorialScreen);
        }
    });
    zorva.Func("HQGraphics", [] {
        const GameState* state = gameState();
        // With no game state yet the answer is true, unlike the other state queries here, which
        // fall back to false or 0.
        return state == nullptr || state->isHighQualityGraphics();
    });
    zorva.Func("PlayerHasShip", [](const std::string& ship) {
        const GameState* state = gameState();
        return state != nullptr && state->hasShip(grelt::Id(ship));
    });
    zorva.Func("IsF2P", [] { return platform::isF2P(); });
    registerAiHandleGetters(zorva.GetVM(), source);
    zorva.Func("SetNPCVisible", [source](grelt::Entity entity, bool visible) {
        if (grelt::World* world = worldOf(source, entity)) LevelEntitiesHelpers::setNpcVisible(*world, entity, visible);
    });
    zorva.Func("EnableShipEngines", [source](grelt::Entity entity, bool on) {
        auto* visuals = processorOf<VisualComponentProcessor>(source, entity);
        // The processor exists for the whole world, so the entity's own component is checked
        // before the event is sent.
        if (visuals != nullptr && visuals->has(entity)) {
            visuals->sendEvent(entity, on ? VisualsEvent::ENGINES_ON : VisualsEvent::ENGINES_OFF);
        }
    });
    zorva.Func("MainStoryCompleted", [] {
        const GameState* state = gameState();
        if (state == nullptr) return false;
        // Stops at the first location that is not complete: four finished out of the five still
        // give false.
        return std::all_of(std::begin(kStoryLocations), std::end(kStoryLocations),
                           [state](const char* location) { return state->isLocationComplete(grelt::Id(location)); });
    });
}

// Enumerations go into the VM's constant table, which Squirrel consults while compiling. They must
// be registered before the scripts that name them are compiled.
void registerEnumerations(HSQUIRRELVM vm) {
    registerCatalogEnumerations(vm);
    Sqrat::ConstTable constants(vm);
    Sqrat::Enumeration quests(vm);
    // Listed as the scripts have always seen them, not by value.
    struct Named {
        const char* name;
        QuestType type;
    };
    // Scripts see only the quest types listed here, so a new QuestType needs a row of its own. The
    // numbers come from the enumerators, and the order of the rows does not affect them.
    constexpr Named kQuests[] = {
        {"QUEST_KILL_ENEMY", QuestType::QUEST_KILL_ENEMY},
        {"QUEST_MISSION_COMPLETE", QuestType::QUEST_MISSION_COMPLETE},
        {"QUEST_BUY_AN_ITEM", QuestType::QUEST_BUY_AN_ITEM},
        {"QUEST_SPEND_SOFT_CURRENCY", QuestType::QUEST_SPEND_SOFT_CURRENCY},
        {"QUEST_EARN_SOFT_CURRENCY", QuestType::QUEST_EARN_SOFT_CURRENCY},
        {"QUEST_BUY_A_SHIP", QuestType::QUEST_BUY_A_SHIP},
        {"QUEST_COMPLETE_LOCATION", QuestType::QUEST_COMPLETE_LOCATION},
        {"QUEST_TRY_MINING", QuestType::QUEST_TRY_MINING},
        {"QUEST_MINING_WITH_FULL_CARGO", QuestType::QUEST_MINING_WITH_FULL_CARGO},
        {"QUEST_COLLECT_POWERUP", QuestType::QUEST_COLLECT_POWERUP},
        {"QUEST_TRAVEL_TO_LOCATION", QuestType::QUEST_TRAVEL_TO_LOCATION},
        {"QUEST_UNLOCK_FREE_HUNT", QuestType::QUEST_UNLOCK_FREE_HUNT},
        {"QUEST_COMPLETE_FREE_HUNT", QuestType::QUEST_COMPLETE_FREE_HUNT},
        {"QUEST_COMPLETE_STORY_MISSIONS", QuestType::QUEST_COMPLETE_STORY_MISSIONS},
        {"QUEST_MINING_KG", QuestType::QUEST_MINING_KG},
        {"QUEST_DAILY_COMPLETE_ALL", QuestType::QUEST_DAILY_COMPLETE_ALL},
        {"QUEST_UPGRADE_WEAPON_ONCE", QuestType::QUEST_UPGRADE_WEAPON_ONCE},
        {"QUEST_PURCHASE_SKIN", QuestType::QUEST_PURCHASE_SKIN},
        {"QUEST_UPGRADE_SHIP_ONCE", QuestType::QUEST_UPGRADE_SHIP_ONCE},
        {"QUEST_UPGRADE_SHIP_5_STARS", QuestType::QUEST_UPGRADE_SHIP_5_STARS},
        {"QUEST_PLAYER_REACH_LEVEL", QuestType::QUEST_PLAYER_REACH_LEVEL},
    };
    for (const Named& quest : kQuests) quests.Const(quest.name, value(quest.type));
    constants.Enum("QuestType", quests);
    constants.Enum("QuestRewardType", Sqrat::Enumeration(vm)
                                          .Const("CURRENCY", value(QuestRewardType::CURRENCY))
                                          .Const("ITEM", value(QuestRewardType::ITEM)));
}

void registerThirdGroup(Sqrat::Table& zorva, const WorldSource& source) {
    zorva.Func("IsMissionComplete", [](const std::string& mission) {
        const GameState* state = gameState();
        return state != nullptr && state->isMissionComplete(grelt::Id(mission));
    });
    zorva.Func("IsLocationComplete", [](const std::string& location) {
        const GameState* state = gameState();
        return state != nullptr && state->isLocationComplete(grelt::Id(location));
    });
    zorva.Func("PlaySound", [](const std::string& path) { GameSounds::playSound(path); });
    zorva.Func("PlaySound3D", [](const std::string& path, const glm::vec3& at) { GameSounds::playSound3D(path, at); });
    zorva.Func("PlayMusic", [](const std::string& path) {
        // Music needs the sound object from the services and is skipped without it, whereas the
        // two calls above are static.
        if (GameSounds* sounds = services().sounds) sounds->playMusic(path);
    });
    // Takes the location as an Id, while GetExplorationPartsCollected takes its name as a string.
    // The index is narrowed to int before the lookup.
    zorva.Func("ExplorationPartCollected", [](grelt::Id location, SQInteger index) {
        const GameState* state = gameState();
        return state != nullptr && state->m_explorationState != nullptr &&
               state->m_explorationState->isCollected(location, static_cast<int>(index));
    });
    zorva.Func("GetExplorationPartsCollected", [](const std::string& location) -> SQInteger {
        const GameState* state = gameState();
        return state != nullptr && state->m_explorationState != nullptr
                   ? state->m_explorationState->getCount(grelt::Id(location))
                   : 0;
    });
    zorva.Func("HasTag", [source](grelt::Entity entity, const std::string& tag) {
        grelt::World* world = worldOf(source, entity);
        // An entity that has gone has no tags as far as scripts can tell, so the answer is false
        // rather than an error.
        return world != nullptr && world->tags().hasTag(entity, grelt::Id(tag));
    });
    zorva.Func("AddTag", [source](grelt::Entity entity, const std::string& tag) {
        if (grelt::World* world = worldOf(source, entity)) world->tags().add(entity, grelt::Id(tag));
    });
    registerExplosionManagerFunction(zorva, source);
    zorva.Func("CountWithTag", [source](const std::string& tag) -> SQInteger {
        // No entity is involved, so the current world is used directly, without the alive test.
        grelt::World* world = worldNow(source);
        return world != nullptr ? world->tags().getCountByTag(grelt::Id(tag)) : 0;
    });
    registerCurrencyFunction(zorva);
}

} // namespace

// Adds everything except the math helpers, which a caller that uses this function alone has to
// register separately.
void registerGameApi(Sqrat::Table& zorva, const WorldSource& source) {
    HSQUIRRELVM vm = zorva.GetVM();
    registerSecondGroup(zorva, source);
    registerEnumerations(vm);
    registerCurrencyClass(vm);
    registerThirdGroup(zorva, source);
    registerScriptClasses(zorva, source);
}

void registerScriptApi(HSQUIRRELVM vm, const WorldSource& source) {
    Sqrat::Table zorva(vm);
    // The table is bound while still empty. Squirrel tables are shared by reference, so the
    // functions added afterwards are visible to scripts under the same name.
    Sqrat::RootTable(vm).Bind("zorva", zorva);
    registerMathFunctions(zorva, source);
    registerGameApi(zorva, source);
}

} // namespace zorva::scripting
