// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. Every other battle of the play is fought and won by the hand. The
// play's test reads the list below and holds every battle it does not name
// to kills of the player's own.
//
// Why each is here (each is a mission a player wins; the hand does not yet):
// - ss_daar_battle_14: the flagship's four turrets and the convoy's two (8
//   damage a hit; the flagship's reach 120 units, beyond the red laser's
//   90) shoot the hand down 30 seconds in (the play's ship, 160 hit
//   points). It flies at the turrets on the flagship, and the flagship
//   shows no health (it is no enemy yet) until they fall, so the hand, which
//   turns away from the ships it fights, flies into its hull. Trials outside
//   the play: a Tornado X with its shields at 250 (the play has some 40000
//   credits by then) is lost 34 seconds in; with the hand also turning away
//   at full boost for three seconds whenever the health bar falls by 12%
//   within two seconds, it takes both escorts but is lost 81 seconds in,
//   circling within 50 units of the flagship and seldom holding a turret
//   (the red laser at level 3 or 5: lost 78 and 60 seconds in). It needs to
//   stand off past the turrets' reach until the escorts come out, and to keep
//   clear of the hull on passes at the turrets.

local kAided = ["ss_daar_battle_14"];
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
