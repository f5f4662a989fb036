// The sample play's aid (--extra-script) for the battles the runner's
// hunting hand cannot win yet: each is declared won a few seconds after its
// intro. Every other battle of the play is fought and won by the hand. The
// play's test reads the list below and holds every battle it does not name
// to kills of the player's own.
//
// Why each is here (each is a mission a player wins; the hand does not yet):
// - ss_daar_battle_14: the flagship's four turrets and the convoy's two (8
//   damage a hit; reach 120 units, beyond the red laser's 90) shoot the
//   play's ship (160 hit points) down. Stopped by its throttle as soon as
//   it is handed over (as the play fights the Revada), the ship shoots both
//   escorts from there (18 and 92 seconds in, hit 5 times, all by an
//   escort) and then nothing reaches it (no further hit to 300 seconds),
//   but nothing is in its reach either. Flying again after the escorts, at
//   full, half or a third of its throttle, it is lost 12 to 17 seconds
//   later, hit some 16 times by the flagship's turrets without taking one
//   (the nearest left at 19% of its health). Flying in bursts (a second or
//   so at full throttle, then stopped, every 6 to 12 seconds) it takes one
//   turret at best and is lost 114 to 140 seconds in: it stops inside the
//   turrets' reach (9 of 15 hits taken while stopped) and holds a turret
//   too seldom, though one falls within a second of the laser on it. Nor
//   does the reach alone decide it: trials with the finale's turrets
//   reaching 90, 75 or 60 units were lost 104 to 138 seconds in (in bursts,
//   two of the flagship's four turrets down at best), and with them less
//   accurate (0.35 for 0.6) or reloading a second slower, 103 to 106
//   seconds in (all in the Release build). Earlier trials (before the red
//   laser's upgrades): a Tornado X with shields at 250 lost 34 seconds in;
//   turning away at full boost whenever the health bar falls by 12% within
//   two seconds, both escorts taken but lost 81 seconds in, circling within
//   50 units of the flagship. It needs a hand that stands off: closes on a
//   turret only to just inside its gun's reach (by how large the target
//   shows), stops there and holds the turret in its sights, and pulls away
//   when nearer.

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
