// The game's script API as a mission script sees it, run in the game's own
// script machine inside a level. `check(condition, what)` is the test's
// native: every false condition is a failure named by its text. The test
// sets g_scene (the level scene's handle) and g_flagged (an entity whose
// data "k" holds true) before running this file.

function near(a, b) { return fabs(a - b) < 1e-4; }
function fails(fn) {
    try { fn(); } catch (e) { return e; }
    return null;
}

// Enumerations are constants of the compiler, not slots of zorva.
check(MissionKind.FREE_HUNT == 2, "MissionKind.FREE_HUNT is 2");
check(QuestType.QUEST_COMPLETE_STORY_MISSIONS == 12, "QUEST_COMPLETE_STORY_MISSIONS is 12");
check(QuestType.QUEST_PLAYER_REACH_LEVEL == 16 && QuestRewardType.ITEM == 1, "the quest enumerations");
check(!("MissionKind" in zorva), "no MissionKind in zorva");

// The currency class is nowhere by name, yet its values reach scripts.
check(!("GameCurrency" in zorva), "no GameCurrency in zorva");
local price = zorva.MakeCurrency(-5, CurrencyKind.SOFT);
check(price.amount == 0 && price.kind == 0, "a negative amount is clamped at 0");

// Data values: a bool answers as an integer.
local flag = zorva.GetEntityPropBool(g_flagged, "k");
check(typeof flag == "integer" && flag == 1, "GetEntityPropBool answers the integer 1");
check(zorva.GetEntityPropInt(g_flagged, "missing") == 0, "a missing key reads 0");

// Math.
local pitch = zorva.CreatePitchQuat(90);
check(near(pitch.x, 0.7071068) && near(pitch.y, 0) && near(pitch.z, 0) && near(pitch.w, 0.7071068),
      "CreatePitchQuat(90)");
local euler = zorva.QuatToEuler(pitch);
check(near(euler.x, 90) && near(euler.y, 0) && near(euler.z, 0), "QuatToEuler turns it back");
local ahead = zorva.CreateLookAt(grelt.vec3(0, 0, 0), grelt.vec3(0, 0, -1), grelt.vec3(0, 1, 0));
check(near(ahead.x, 0) && near(ahead.y, 0) && near(ahead.z, 0) && near(ahead.w, 1), "looking down -Z is the identity");
local side = zorva.CreateLookAt(grelt.vec3(0, 0, 0), grelt.vec3(1, 0, 0), grelt.vec3(0, 0, 1));
check(near(side.x, 0.5) && near(side.y, -0.5) && near(side.z, -0.5) && near(side.w, 0.5), "looking down +X, up +Z");
check(zorva.TranslateString("NO_SUCH_KEY_ANYWHERE") == "<TRANSLATE!>", "an unknown key");
check(zorva.FormatNumber(2431971) == "2,431,971" && zorva.FormatNumber(-5000) == "-5,000" && zorva.FormatNumber(3) == "3",
      "FormatNumber groups as the screens do");

// Constructors by argument count.
local noShaker = fails(function() { return zorva.CameraShaker(); });
check(noShaker != null && noShaker.find("wrong number of parameters") != null, "CameraShaker() fails");
local shaker = zorva.CameraShaker(0, 45, 0.5);
local at = grelt.vec3(1, 2, 3);
local turn = grelt.quat(1, 0, 0, 0);
shaker.calculateShake(0.1, at, turn);
check(!near(turn.y, 0), "calculateShake turns the script's own quaternion");
local oneArgument = fails(function() { return zorva.ObstacleCreationParams(1); });
check(oneArgument != null && oneArgument.find("wrong number of parameters") != null, "ObstacleCreationParams(1) fails");
local obstacle = zorva.ObstacleCreationParams();
obstacle.hasPhysics = false;
check(obstacle.hasPhysics == false, "a property reads back");

// Vector properties are copies both ways.
local respawn = zorva.FreehuntRespawnParams();
local where = respawn.respawnPosition;
where.x = 50;
check(respawn.respawnPosition.x == 0, "changing a read vector leaves the stored one");
respawn.respawnPosition = where;
where.x = 70;
check(respawn.respawnPosition.x == 50, "a written vector is copied in");

// Handles are never cloned.
local cloneError = fails(function() { return clone g_scene; });
check(cloneError != null && cloneError.find("LevelScene cloning is not allowed") != null, "a handle is not cloned");
check(g_scene.getMissionId().id == grelt.Id("ss_flamy_battle_1").id, "the scene's mission");
check(g_scene.getUi() != null, "the level's interface");

// Anything but an Entity reads as the null entity.
check(zorva.HasTag("raider_1", "NPC_TAG") == false, "a text is no entity");
check(zorva.GetEntityPropInt(12, "k") == 0, "a number is no entity");
local raider = zorva.getEntityByName("raider_1");
check(zorva.HasTag(raider, "NPC_TAG"), "a world entity by its name");
check(zorva.CountWithTag("NPC_ENEMY_TAG") >= 1, "the level's enemies are counted");

// A wrong type where a vector is expected is a script error, not a crash.
local badVector = fails(function() { return zorva.CreateLookAt("up", grelt.vec3(0, 0, 1), grelt.vec3(0, 1, 0)); });
check(badVector != null, "a text for a vec3 raises an error");

// A string event reaches the boot script's handler before sendString returns.
g_heard <- null;
local bootHandler = OnStringEvent;
::OnStringEvent <- function(text) { ::g_heard = text; };
zorva.sendString("api_test_ping");
check(g_heard == "api_test_ping", "OnStringEvent heard it at once");
::OnStringEvent <- bootHandler;

// The processors of the level's world, and nothing that the game says is
// a paid edition.
check(zorva.getHealthComponentProcessor().has(raider), "the health processor of the level");
check(zorva.getHealthComponentProcessor().getHealthPercent(raider) ==
      zorva.getHealthComponentProcessor().getHealthLeftPercent(raider), "the two health readings agree");
check(zorva.ExplMgr() != null, "the level's explosion manager");
check(zorva.IsF2P() == false, "IsF2P");

// Without a game pad nothing is queued, scanning probes or not.
zorva.TryEnqueueGamepadRadarTutorial();
