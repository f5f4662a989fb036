// Answers every call of the contract as a finished, won mission does.
class Answering {
    frames = 0;
    function setLevelScene(s) {}
    function setFreehuntDuration(d) {}
    function postInit() {}
    function allowPlayerRespawn() { return true; }
    function getIntro() { return { type = "follow_player", duration = 2.0 }; }
    function onStarted() {}
    function onIntroCompleted() {}
    function onUpdate(dt) { frames++; }
    function isCompleted() { return frames >= 3; }
    function onCompleted() {}
    function wonMission() { return true; }
    function getRewards() { return { soft = 250, loot = ["goods_ore_iron", "loot_box_1"], xp = 20, freehunt_score = 12.5 }; }
    function getOutro() { return { type = "freehunt", score = 10, killsCount = 2, assists = 0, deaths = 1 }; }
    function onOutroUpdate(dt) {}
    function onPlayerStartedRespawn() { return null; }
    function onPlayerRespawned() {}
}
function triggers() { return Answering(); }
