// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. Every other battle of the play is fought and won by the hand. The
// play's test reads the list below and holds every battle it does not name
// to kills of the player's own.
//
// Why each is here (each is a mission a player wins; the hand does not yet):
// - ss_big_planet_revada: the boss takes no damage while its four deck
//   turrets stand, and a player's ship can be lost here (the first battle is
//   won): the turrets, the transport's two guns, the defender and the
//   fighters the boss calls hit a ship of 100 hit points several times a
//   second. The hand, coming in level with the hull, rams it or is shot
//   down within a minute, long before its first turret falls.
// - ss_big_planet_catseye: the boss takes no damage while its four turrets
//   and two launcher pods stand; its guns and missiles shoot the hand's ship
//   down within a minute, the pods gone but no turret yet.
// - ss_daar_carrier: the hand outlives the spawner's drones (8 damage a hit;
//   a health box comes in time) and kills the spawner, but the drones that
//   hold each shield stage sit still beside the bubble and have no drive:
//   shots go along the crosshair from the guns, not at them, and the hand's
//   crosshair on one does not put the beam on it. It lands a hit now and
//   then and takes minutes a drone.
// - ss_daar_battle_14: the flagship's four turrets and the convoy's two (8
//   damage a hit; the flagship's reach 120 units, beyond the red laser's
//   90) shoot the hand down in under half a minute. It flies at the nearest
//   enemy, the convoy docked beside the flagship, or the turrets
//   themselves; even with the turrets hit wherever the crosshair holds
//   them it needs to fight the escorts clear of both ships first and come
//   at the turrets in passes.

local kAided = ["ss_big_planet_revada", "ss_big_planet_catseye", "ss_daar_carrier", "ss_daar_battle_14"];
local kWinAfter = 2.0;

local function isBattleTriggers(value) {
    if (typeof value != "class") return false;
    for (local c = value.getbase(); c != null; c = c.getbase()) {
        if (c == BattleTriggers) return true;
    }
    return false;
}

local function aided(scene) {
    local id = scene.getMissionId().id;
    foreach (mission in kAided) {
        if (grelt.Id(mission).id == id) return true;
    }
    return false;
}

local classes = {};
foreach (name, value in getroottable()) {
    if (isBattleTriggers(value)) classes[name] <- value;
}
foreach (name, original in classes) {
    getroottable()[name] = class extends original {
        function isCompleted() { return (aided(scene) && time >= kWinAfter) || base.isCompleted(); }
        function wonMission() { return aided(scene) || base.wonMission(); }
    };
}
