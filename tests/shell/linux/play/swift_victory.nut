// The sample play's aid (--extra-script): every battle of the data is won a
// few seconds after its intro ends. The battles run as they always do (the
// level, its intro, its enemies, the lessons, the outro, the rewards, the
// mission-complete scene); only their end comes by the clock, so that one
// scripted run can go through every mission in the data. Each class of
// battle triggers the scripts define is replaced, under its own name, by one
// that extends it with that end: the missions' "triggers" make them by name.

local kWinAfter = 3.0;

local function isBattleTriggers(value) {
    if (typeof value != "class") return false;
    for (local c = value.getbase(); c != null; c = c.getbase()) {
        if (c == BattleTriggers) return true;
    }
    return false;
}

local classes = {};
foreach (name, value in getroottable()) {
    if (isBattleTriggers(value)) classes[name] <- value;
}
foreach (name, original in classes) {
    getroottable()[name] = class extends original {
        function isCompleted() { return time >= kWinAfter || base.isCompleted(); }
        function wonMission() { return true; }
    };
}
