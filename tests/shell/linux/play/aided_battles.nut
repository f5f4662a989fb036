// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. Every other battle of the play is fought and won by the hand. The
// play's test reads the list below and holds every battle it does not name
// to kills of the player's own.
//
// Why each is here (each is a mission a player wins; the hand does not yet):
// - ss_big_planet_catseye: the boss takes no damage while its four turrets
//   and two launcher pods stand. The hand hits turrets now (where the ship
//   cannot be lost it takes three turrets and a pod), but the intro hands
//   the ship over 190 units out, flying away from the boss, and the pods'
//   missiles (25 damage each, at any range, four at once) hit it wherever
//   it is: turned round and coming in on a pod's side, the ship (160 hit
//   points with its armour upgraded twice) is shot down 14 seconds in;
//   stopped where it is handed over (as the play fights the Revada, beyond
//   its turrets' reach) it is hit by the missiles all the same and lost 18
//   seconds in, before the first pod falls. A pod fires only at a ship on
//   its own flank: handed over instead on the boss's long axis at its
//   turrets' end, facing it, and stopped at once, the ship takes the four
//   turrets in 16 seconds, hit twice, but cannot hit the pods' boxes from
//   there. Flying again once four of its weapons have fallen, the hand
//   takes both pods and wins (in one trial play 84 seconds in, at 44% of
//   its health), but that play's later Daar boss battle was lost in the
//   sanitizer build, where the CatsEye's battle already ran differently
//   (a missile that hit in the Release build missed). Moving the start
//   there needs the later battles to hold up in both builds.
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

local kAided = ["ss_big_planet_catseye", "ss_daar_battle_14"];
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
