// Texts handed to the interface are shown as given: they are translated
// here.
//
// The trigger objects of the battle-type missions: what each mission's
// "triggers" returns. The battle mode calls them at fixed moments (set up,
// intro, every frame, the end, and the level's events) and reads the intro,
// the end, the rewards and the outro from them. Every one counts its own
// kills and deaths: the game does not.

// What every battle mission shares: the level scene, the frame clock and
// the calls a mission without a use for them leaves empty.
class BattleTriggers {
    scene = null;
    time = 0.0;
    kills = 0;
    deaths = 0;

    // The running battle hears the level's string events through the boot
    // script's OnStringEvent, until the next battle or a Cleanup. Only the
    // relay's bosses send what a battle answers.
    function setLevelScene(levelScene) {
        scene = levelScene;
        ::g_battle <- this;
    }
    function onStringEvent(text) {}
    function setFreehuntDuration(seconds) {}
    function postInit() {}
    function allowPlayerRespawn() { return false; }
    function onStarted() {}
    function onIntroCompleted() {}
    // The level's lessons queued so far show as the battle runs.
    function onUpdate(dt) {
        time += dt;
        zorva.PollActionTutorial();
    }
    function onOutroUpdate(dt) {}
    function onCompleted() {}
    function onNpcStartDying(npc) {}
    function onNpcWillBeDestroyedByPlayer(npc) { kills++; }
    function onNpcWillBeDestroyed(npc) {}
    function onEntityDestroyed(entity) {}
    function getOutro() { return null; }
    function enemiesLeft() { return zorva.CountWithTag("NPC_ENEMY_TAG"); }
    function ui() { return scene.getUi(); }
    // The factory's ship hunts no one until it is told whom: without a
    // target a fighter only flies its one escape and never shoots. The
    // fighters a battle brings in hunt the player's side, as the enemies the
    // level's world places do.
    function newEnemyFighter(at, eulerDegrees) {
        local npc = zorva.LevelEntitiesFactory.newNpcShip("data/entities/enemy_fighter.entity", at, eulerDegrees);
        local ai = zorva.getAIComponentProcessor();
        if (ai != null && ai.has(npc)) ai.setTargetsTag(npc, grelt.Id("NPC_TEAM_PLAYER"));
        return npc;
    }
}

// A story battle: every enemy of the level must go. Won when none is left;
// the rewards are the mission's own.
class StoryBattleTriggers extends BattleTriggers {
    objective = null;
    rewards = null;
    // When the battle's lessons are queued: once the new objective has been
    // announced (its banner's 3.5 s and fade), so that a lesson never opens
    // over the announcement or the panel coming in.
    lessonsAt = null;
    static announced = 4.5;

    constructor(objectiveKey, missionRewards) {
        objective = objectiveKey;
        rewards = missionRewards;
    }
    function getIntro() { return { type = "player_flyby", time = 3.2 }; }
    // The banner announces a new objective; the panel says which, once.
    function onIntroCompleted() {
        ui().newObjective("", zorva.TranslateString(objective));
        lessonsAt = time + announced;
    }
    function onUpdate(dt) {
        if (lessonsAt != null && time + dt >= lessonsAt) {
            lessonsAt = null;
            // A new player's first battles teach as they start: how to fight
            // in the first, how to set the speed in the second.
            if (isFirstAttemptAt("ss_flamy_battle_1")) zorva.TryEnqueueActionTutorial();
            if (isFirstAttemptAt("ss_flamy_battle_2")) zorva.TryEnqueueSpeedControlTutorial();
        }
        base.onUpdate(dt);
    }
    function isFirstAttemptAt(mission) {
        return scene.getMissionId().id == grelt.Id(mission).id && !zorva.IsMissionComplete(mission);
    }
    function isCompleted() { return enemiesLeft() == 0; }
    function onCompleted() { ui().objectiveComplete(); }
    function wonMission() { return enemiesLeft() == 0; }
    function getRewards() { return rewards; }
}

// A story battle fought in waves: the level's world holds the first, and
// each later wave comes out of portals where the raiders first stood once
// the one before it is gone, its news on the banner. A new player meets one
// raider at a time rather than the whole band at once. Won when the last
// wave is gone.
class WaveBattleTriggers extends StoryBattleTriggers {
    waves = null;
    next = 0;

    // laterWaves: a list of waves, each a list of { at, accuracy } (the
    // share of its shots aimed at the player, as the world's raiders have).
    constructor(objectiveKey, missionRewards, laterWaves) {
        base.constructor(objectiveKey, missionRewards);
        waves = laterWaves;
    }
    function onUpdate(dt) {
        if (next < waves.len() && enemiesLeft() == 0) bringWave();
        base.onUpdate(dt);
    }
    function bringWave() {
        foreach (raider in waves[next]) {
            local npc = newEnemyFighter(raider.at, grelt.vec3(0, 180, 0));
            zorva.SetEntityPropFloat(npc, "accuracy", raider.accuracy);
            zorva.LevelEntitiesHelpers.animateNpcFromSimplePortal(npc);
        }
        next++;
        // The world's wave is the first.
        ui().newGeneralInfoQueued(format(zorva.TranslateString("FREEHUNT_WAVE"), next + 1), 2.0);
    }
    function isCompleted() { return next >= waves.len() && enemiesLeft() == 0; }
    function wonMission() { return isCompleted(); }
}

// The first battle over the big planet: the camera sweeps in from far ahead
// toward the ship, watching the relay's field at the world's centre; once
// the raiders are gone it lingers on the relay while the screen fades.
class RelayBattleTriggers extends StoryBattleTriggers {
    function getIntro() { return { type = "fly_thru" }; }
    function getOutro() {
        return { type = "entity_lookat", entity_name = "relay_rock", initial_pos = grelt.vec3(75, 18, -10),
                 cam_vel = 3.0, len = 4.0 };
    }
}

// A story battle around the relay's bosses: a boss that calls for support
// brings a fighter out of a portal beside the place it guards, on one side
// and then the other, and the level's defender, if it has one, patrols
// around that place.
class RelayBossTriggers extends StoryBattleTriggers {
    guarded = null;
    support = null;

    constructor(objectiveKey, missionRewards, guardedPlace) {
        base.constructor(objectiveKey, missionRewards);
        guarded = guardedPlace;
        support = [];
    }
    function postInit() {
        local defender = zorva.getEntityByName("relay_defender");
        if (defender.valid) zorva.SetAiDataVec3(defender, "base_pos", guarded);
    }
    function onStringEvent(text) {
        if (text == "script_boss2_request_support" || text == "script_boss_3_support_request") callSupport();
    }
    function callSupport() {
        local side = support.len() % 2 == 0 ? -1 : 1;
        local at = grelt.vec3(guarded.x + 25 * side, guarded.y + 8, guarded.z + 30);
        local npc = newEnemyFighter(at, grelt.vec3(0, 0, 0));
        zorva.SetEntityPropInt(npc, "reward_soft_curr", 30);
        zorva.SetEntityPropInt(npc, "experience", 3);
        zorva.LevelEntitiesHelpers.animateNpcFromSimplePortal(npc);
        support.append(npc);
    }
}

// A story battle in Daar's system: the player hears when a carrier raises
// or drops its drone-held shield and when the Daar boss goes to charge and
// comes back.
class DaarTriggers extends StoryBattleTriggers {
    static banners = {
        drone_carrier_enable_shield = "DAAR_SHIELD_UP",
        drone_carrier_disable_shield = "DAAR_SHIELD_DOWN",
        daar_boss_enters_charging = "DAAR_CHARGING",
        daar_boss_done_charging = "DAAR_CHARGED",
    };
    function onStringEvent(text) {
        if (text in banners) ui().newGeneralInfo(zorva.TranslateString(banners[text]), 2.0);
    }
}

// A free hunt: hunt for as long as the chosen time runs. Enemies come in
// waves through portals, every third wave led by an elite; a lost ship comes
// back after a countdown. The results (score, kills, assists, deaths) close
// the hunt, and the score goes to the location's leaderboard.
class FreeHuntTriggers extends BattleTriggers {
    duration = 180.0;
    wave = 0;
    assists = 0;
    score = 0;
    lastTimerText = "";
    // The call for the player's kills comes right before the one for all.
    playerKill = false;

    function setFreehuntDuration(seconds) {
        if (seconds > 0) duration = seconds;
    }
    function allowPlayerRespawn() { return true; }
    function getIntro() { return { type = "from_portal" }; }
    function onIntroCompleted() {
        ui().setFreeHuntMode();
        ui().newObjective("", zorva.TranslateString("FREEHUNT_OBJECTIVE"));
    }
    function onUpdate(dt) {
        base.onUpdate(dt);
        local left = duration - time;
        if (left < 0) left = 0;
        local text = format("%d:%02d", (left / 60).tointeger(), (left % 60).tointeger());
        if (text != lastTimerText) {
            lastTimerText = text;
            ui().setFreeHuntTimerText(text);
        }
        if (enemiesLeft() == 0 && left > 0) nextWave();
    }
    function nextWave() {
        wave++;
        local count = 1 + wave;
        for (local i = 0; i < count; ++i) {
            local angle = i * 6.2832 / count;
            local at = grelt.vec3(140 * cos(angle), 10 * (i % 3 - 1), -140 * sin(angle));
            local npc = newEnemyFighter(at, grelt.vec3(0, angle * 57.3 + 90, 0));
            zorva.SetEntityPropInt(npc, "reward_soft_curr", 20 * wave);
            zorva.SetEntityPropInt(npc, "experience", 2 * wave);
            zorva.LevelEntitiesHelpers.animateNpcFromSimplePortal(npc);
            if (wave % 3 == 0 && i == 0) {
                zorva.AddTag(npc, "NPC_FREEHUNT_ELITE");
                zorva.SetEntityPropInt(npc, "reward_soft_curr", 100 * wave);
                ui().showNewEliteEnemyWidget(npc);
            }
        }
        if (wave > 1) zorva.sendString("script_free_hunt_wave_complete");
        ui().newGeneralInfoQueued(format(zorva.TranslateString("FREEHUNT_WAVE"), wave), 2.0);
    }
    function onNpcWillBeDestroyedByPlayer(npc) {
        playerKill = true;
        kills++;
        score += zorva.HasTag(npc, "NPC_FREEHUNT_ELITE") ? 50 : 10;
    }
    // Another's kill of an enemy the player hit counts as an assist.
    function onNpcWillBeDestroyed(npc) {
        local ai = zorva.getAIComponentProcessor();
        if (ai != null && ai.has(npc) && ai.wasDamagedByPlayer(npc) && !playerKill) assists++;
        playerKill = false;
    }
    function onPlayerStartedRespawn() {
        deaths++;
        local params = zorva.FreehuntRespawnParams();
        params.respawnPosition = grelt.vec3(-30, 0, 0);
        params.respawnOrientation = grelt.vec3(0, 90, 0);
        params.respawnTime = 3.0;
        return params;
    }
    function isCompleted() { return time >= duration; }
    function wonMission() { return true; }
    function getRewards() { return { soft = 10 * kills, xp = kills, freehunt_score = score }; }
    function getOutro() {
        return { type = "freehunt", score = score, killsCount = kills, assists = assists, deaths = deaths };
    }
}

// An exploration: three containers of a wrecked ship drift in the field,
// with an intel beacon that shows where they are. Those found on an earlier
// visit stay found. Once all are aboard the level asks the pilot to leave
// (the leave dialog); leaving ends the exploration.
class ExplorationTriggers extends BattleTriggers {
    location = null;
    found = 0;
    total = 3;
    intel = false;
    asked = false;
    leaving = false;
    askAgainAt = 0.0;

    // Where the containers drift, by their index.
    places = null;

    function postInit() {
        location = scene.getMissionId();
        places = [grelt.vec3(60, 5, -80), grelt.vec3(-90, -10, -40), grelt.vec3(20, 15, 120)];
        foreach (index, at in places) {
            if (zorva.ExplorationPartCollected(location, index)) {
                found++;
                continue;
            }
            zorva.LevelEntitiesFactory.newExplorationShipPart("data/entities/cargo_crate.entity", at,
                                                             "ship_part_avalon", index);
        }
        zorva.LevelEntitiesFactory.newIntel("data/entities/beacon.entity", grelt.vec3(0, 0, -40));
    }
    function getIntro() { return { type = "follow_player" }; }
    function onIntroCompleted() {
        local text = zorva.TranslateString("EXPLORATION_OBJECTIVE");
        ui().newObjective(text, text);
        ui().updateObjectiveText(zorva.FormatNumber(found) + " / " + zorva.FormatNumber(total));
        zorva.TryEnqueueGamepadRadarTutorial();
    }
    function onIntelCollected(entity) {
        intel = true;
        ui().newGeneralInfo(zorva.TranslateString("EXPLORATION_INTEL"), 2.0);
    }
    function onExplorationContainerCollected(container) {
        found++;
        ui().updateObjectiveText(zorva.FormatNumber(found) + " / " + zorva.FormatNumber(total));
    }
    // With every container aboard the pilot is asked whether to leave; a
    // pilot who stays is asked again a while later.
    function onUpdate(dt) {
        base.onUpdate(dt);
        if (found < total || leaving || asked) return;
        if (time < askAgainAt) return;
        asked = true;
        zorva.sendString("script_exploration_teleport_request");
    }
    function onStringEvent(text) {
        if (text == "script_exploration_leave") leaving = true;
        if (text == "script_exploration_cancel_exit") {
            asked = false;
            askAgainAt = time + 20.0;
        }
    }
    function isCompleted() { return leaving; }
    function wonMission() { return found >= total; }
    function getRewards() { return { soft = 300, xp = 20 }; }
}

// Daar's last stand (the finale): his flagship, a capital ship that fights
// only with its four turrets, guards a convoy ship. The camera first flies
// past the flagship while the convoy lies docked in its lee (its AI off).
// Then the convoy runs for its jump point and stops there to charge its
// drive (the script sets its thrust); once the flagship's guns are silenced
// it flees again at full thrust ("AI_USE_DEFAULT_THRUST") and stops for good
// at a second point ("AI_USE_0_THRUST"). The flagship can be hurt only once
// its guns are gone. When the last enemy is gone the script plays its own
// camera around the last wreck and the level ends without another outro.
class DaarFinaleTriggers extends StoryBattleTriggers {
    convoy = null;
    flagship = null;
    legStart = null;
    leg = 0;
    exposed = false;
    wreck = null;
    farewell = null;
    static legLength = 50.0;

    function postInit() {
        convoy = zorva.getEntityByName("daar_convoy");
        flagship = zorva.getEntityByName("daar_flagship");
        local ai = zorva.getAIComponentProcessor();
        if (ai != null && convoy.valid) ai.setActive(convoy, false);
    }
    function getIntro() {
        return { type = "entity_flyby", entity_name = "daar_flagship", pt1 = grelt.vec3(55, 22, -70),
                 pt2 = grelt.vec3(22, 6, -135), pt3 = grelt.vec3(-20, 5, -175), len = 6.0 };
    }
    function onIntroCompleted() {
        base.onIntroCompleted();
        local ai = zorva.getAIComponentProcessor();
        if (ai != null && grelt.world().alive(convoy)) {
            ai.setActive(convoy, true);
            startLeg();
        }
    }
    // A run starts as another message takes the banner (the new objective
    // for the first, the flagship laid open for the second): its news waits
    // for its turn in the queue rather than being dropped or cutting in.
    function startLeg() {
        leg++;
        legStart = grelt.world().sceneGraph.getWorldPosition(convoy);
        ui().newGeneralInfoQueued(zorva.TranslateString("DAAR_CONVOY_RUNS"), 2.0);
    }
    function legDone() {
        local at = grelt.world().sceneGraph.getWorldPosition(convoy);
        local dx = at.x - legStart.x, dy = at.y - legStart.y, dz = at.z - legStart.z;
        return dx * dx + dy * dy + dz * dz >= legLength * legLength;
    }
    function onUpdate(dt) {
        base.onUpdate(dt);
        local world = grelt.world();
        if (legStart != null && world.alive(convoy) && legDone()) {
            legStart = null;
            if (leg == 1) {
                // At its jump point the convoy stops to charge its drive.
                local ship = zorva.GetAICargoShip(convoy);
                if (ship != null) ship.setThrust(0.0);
                ui().newGeneralInfo(zorva.TranslateString("DAAR_CONVOY_CHARGING"), 2.0);
            } else {
                zorva.getAIComponentProcessor().sendEvent2(convoy, "AI_USE_0_THRUST");
            }
        }
        if (!exposed && world.alive(flagship) && zorva.getHealthComponentProcessor().has(flagship)) {
            exposed = true;
            ui().newGeneralInfo(zorva.TranslateString("DAAR_FLAGSHIP_EXPOSED"), 2.0);
        }
        // Without its guard's guns the convoy flees once more, as soon as it
        // has stopped at its first point.
        if (exposed && leg == 1 && legStart == null && world.alive(convoy)) {
            zorva.getAIComponentProcessor().sendEvent2(convoy, "AI_USE_DEFAULT_THRUST");
            startLeg();
        }
        if (farewell == null && enemiesLeft() == 0) {
            farewell = FinaleCamera(wreck != null ? wreck : grelt.vec3(0, 0, -150));
            scene.playScriptCinematic(farewell);
        }
    }
    // The last ship to fall is where the last camera looks.
    function onNpcStartDying(npc) { wreck = grelt.world().sceneGraph.getWorldPosition(npc); }
    function isCompleted() { return farewell != null && farewell.done; }
    function getOutro() { return { type = "null" }; }
}

// The finale's last camera: a slow turn around the last wreck, looking at
// it, for five seconds.
class FinaleCamera {
    centre = null;
    time = 0.0;
    done = false;
    static length = 5.0;
    constructor(at) { centre = at; }
    function onUpdate(dt) {
        time += dt;
        local camera = grelt.worldCamera();
        if (camera != null) {
            local angle = 0.6 + 0.25 * time;
            local eye = grelt.vec3(centre.x + 45 * sin(angle), centre.y + 14, centre.z + 45 * cos(angle));
            camera.setPosition(eye);
            camera.setOrientation(zorva.CreateLookAt(eye, centre, grelt.vec3(0, 1, 0)));
        }
        if (time >= length) done = true;
    }
    function isCompleted() { return done; }
}

// The pick-ups' own scripts: each slowly turns its entity; a container
// attached to a wreck does not fly.
class IntelScript {
    entity = null;
    angle = 0.0;
    constructor(e) { entity = e; }
    function onUpdate(dt) {
        angle += dt * 40;
        grelt.world().sceneGraph.setOrientation2(entity, grelt.vec3(0, angle, 0));
    }
}

class ExplorationContainerScript {
    entity = null;
    fly = true;
    angle = 0.0;
    constructor(e) { entity = e; }
    function setNoFly() { fly = false; }
    function onUpdate(dt) {
        if (!fly) return;
        angle += dt * 25;
        grelt.world().sceneGraph.setOrientation2(entity, grelt.vec3(angle, angle * 0.5, 0));
    }
}
