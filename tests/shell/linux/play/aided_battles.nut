// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. Every other battle of the play is fought and won by the hand. The
// play's test reads the list below and holds every battle it does not name
// to kills of the player's own.
//
// Why each is here (each is a mission a player wins; the hand does not yet):
// - ss_big_planet_revada: the boss takes no damage while its four mounted
//   turrets stand, and the hand, flying straight at them, is shot down
//   before it has silenced them.
// - ss_big_planet_catseye: the boss takes no damage while its four turrets
//   and two launcher pods stand; the hand silences them one by one, but
//   has four of the six after some eleven minutes of game time.
// - ss_daar_carrier: the hand wins it (through the drone-held shield's three
//   stages) but only after some twenty minutes of game time, too long for
//   the play's budget.
// - ss_daar_battle_14: the flagship's turrets, then the flagship, outlast
//   the hand.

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
