// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. The play's test reads the list below and holds every battle it
// does not name to kills of the player's own. It names none now: every
// battle of the play is fought and won by the hand.
//
// The last one taken off, the Daar finale (ss_daar_battle_14), and how:
// - Its flagship's four turrets and the convoy's two (8 damage a hit,
//   accuracy 0.6) shoot at the ship from 120 units, beyond the red laser's
//   beam (90), and the flagship's hull hides its deck guns from a ship
//   level with it or below. With the laser it was lost in every trial:
//   stopped after the intro, the escorts fell (18 and 92 seconds in) and
//   then nothing was in reach; flying in at any throttle, lost 12 to 17
//   seconds later (some 16 hits); in bursts, one turret at best, lost 114
//   to 140 seconds in; with the turrets reaching only 90, 75 or 60 units,
//   less accurate (0.35) or reloading slower, lost 103 to 138 seconds in; a
//   Tornado X with shields at 250, lost 34 seconds in. Standing off with
//   the laser (the hand stopping once its target is marked within reach)
//   took all four turrets once, but from within their reach, and was lost
//   with the convoy's turrets on it.
// - Won: before it the play fits the pixel gun again, upgraded to its top
//   (its bolts fly 216 units, its lock 180), and the hand stands off
//   ("hunt stand-off"): it closes in at half throttle and stops as soon as
//   its target is marked within its guns' reach, so from beyond the
//   turrets' reach. Handed over, the ship first climbs for two thirds of a
//   second, so that it comes in above the flagship's deck and sees its
//   guns. In the play it is won 57 seconds in, hit 3 times. In the battle
//   alone (from the play's save before it), at 1/30, 1/30.3 and 1/29.94 s
//   a frame, with a climb of 15, 20 or 25 frames and the hand starting 35,
//   45 or 60 frames after it: 25 of 27 runs won, hit 0 to 11 times; the
//   two lost climbed longest.

local kAided = [];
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
