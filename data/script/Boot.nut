// Boot script of the game. It defines the game's data tables, which the game
// database reads once after this script has run, and the four functions the
// game calls: ScriptsMain() once at start, GlobalUpdate(dt) every frame,
// OnStringEvent(text) for every string event and Cleanup() before a scene
// ends.
//
// Order matters where the player sees it: goods are an array because the
// shop lists them in this order; missions are arrays per solar system
// because the galaxy map offers them in this order.

// Questions about the player's progress go to the game's script API. Tools
// that only read these tables run without it; then nothing counts as done.
function IsDone(missionId) {
    return ("IsMissionComplete" in zorva) && zorva.IsMissionComplete(missionId);
}

function Text(key) {
    return ("TranslateString" in zorva) ? zorva.TranslateString(key) : key;
}

// Goods: every item the player can own, buy, sell, equip or mine. The id is
// also the language key of the item's name; "<id>_descr" is its text.
g_goods <- [
    { id = "pixel_gun", icon_path = "data/gui/icons/pixel_gun.png", type = ItemType.PRIMARY_WEAPON,
      flags = ItemFlag.EQUIPPABLE | ItemFlag.CAN_BUY_IN_SHOP, price = zorva.MakeCurrency(500, CurrencyKind.SOFT) },
    { id = "laser_red", icon_path = "data/gui/icons/laser_red.png", type = ItemType.PRIMARY_WEAPON,
      flags = ItemFlag.EQUIPPABLE | ItemFlag.CAN_BUY_IN_SHOP, price = zorva.MakeCurrency(2500, CurrencyKind.SOFT) },
    { id = "missile_launcher_swarm_1", icon_path = "data/gui/icons/missile_swarm.png",
      type = ItemType.SECONDARY_WEAPON, flags = ItemFlag.EQUIPPABLE | ItemFlag.CAN_BUY_IN_SHOP,
      price = zorva.MakeCurrency(4000, CurrencyKind.SOFT) },
    { id = "goods_ore_asteroid_soil", icon_path = "data/gui/icons/ore_soil.png", type = ItemType.ORE,
      flags = 0, price = zorva.MakeCurrency(5, CurrencyKind.SOFT) },
    { id = "goods_ore_iron", icon_path = "data/gui/icons/ore_iron.png", type = ItemType.ORE,
      flags = 0, price = zorva.MakeCurrency(12, CurrencyKind.SOFT) },
    { id = "goods_ore_crystal", icon_path = "data/gui/icons/ore_crystal.png", type = ItemType.ORE,
      flags = 0, price = zorva.MakeCurrency(40, CurrencyKind.SOFT) },
    // Loot boxes are bought, opened and spent on weapon upgrades, never sold.
    { id = "loot_box_1", icon_path = "data/gui/icons/loot_box.png", type = ItemType.NPC_LOOT,
      flags = ItemFlag.CAN_BUY_IN_SHOP | ItemFlag.CANT_SELL, price = zorva.MakeCurrency(300, CurrencyKind.SOFT) },
    // A blueprint part: found in missions, spent on crafting the Avalon.
    { id = "ship_part_avalon", icon_path = "data/gui/icons/blueprint_avalon.png", type = ItemType.NPC_LOOT,
      flags = ItemFlag.USELESS, price = zorva.MakeCurrency(150, CurrencyKind.SOFT) },
    { id = "scanning_probe", icon_path = "data/gui/icons/scanning_probe.png", type = ItemType.EQUIPMENT,
      flags = ItemFlag.EQUIPPABLE | ItemFlag.CAN_BUY_IN_SHOP, price = zorva.MakeCurrency(100, CurrencyKind.SOFT) },
];

// Player ships. Per-level tables are keyed by level from 1.
g_playerShips <- {
    // The ship every new game starts with.
    endurance = {
        sorting_id = 1, level_required = 1, tier = 1, weapon_slots = 1,
        model = "data/entities/ships/endurance.entity", hangar_model = "data/meshes/endurance.mesh",
        preview_icon = "data/gui/icons/ship_endurance.png",
        scale = 0.1, max_speed = 60.0, default_thrust = 12.0, mining_thrust = 6.0,
        price = zorva.MakeCurrency(0, CurrencyKind.SOFT), missiles = false,
        cam_position_offset = grelt.vec3(0, 2.5, 9), mining_tool_position = grelt.vec3(0, -0.4, -2),
        shields = { [1] = 100, [2] = 130, [3] = 160 },
        acceleration_restore_time = { [1] = 6.0, [2] = 5.0 },
        acceleration_thrust = { [1] = 24.0, [2] = 28.0 },
        acceleration_time = { [1] = 1.5, [2] = 2.0 },
        mining_damage = { [1] = 10.0, [2] = 15.0 },
        mining_prob_modifier = { [1] = 0.0, [2] = 0.1 },
        mining_add_resources = { [1] = grelt.vec2(0, 0), [2] = grelt.vec2(0, 1) },
        cargo = { [1] = 20, [2] = 30 },
    },
    // Crafted from blueprint parts and crystals rather than bought.
    avalon = {
        sorting_id = 2, level_required = 4, tier = 2, weapon_slots = 2,
        model = "data/entities/ships/avalon.entity", hangar_model = "data/meshes/avalon.mesh",
        preview_icon = "data/gui/icons/ship_avalon.png",
        scale = 0.12, max_speed = 70.0, default_thrust = 14.0, mining_thrust = 7.0,
        price = zorva.MakeCurrency(12000, CurrencyKind.SOFT), missiles = true,
        cam_position_offset = grelt.vec3(0, 3, 11), mining_tool_position = grelt.vec3(0, -0.5, -2.5),
        shields = { [1] = 180, [2] = 220, [3] = 260 },
        acceleration_restore_time = { [1] = 5.0, [2] = 4.5, [3] = 4.0 },
        acceleration_thrust = { [1] = 30.0, [2] = 34.0, [3] = 38.0 },
        acceleration_time = { [1] = 2.0, [2] = 2.5, [3] = 3.0 },
        mining_damage = { [1] = 15.0, [2] = 20.0 },
        mining_prob_modifier = { [1] = 0.05, [2] = 0.15 },
        mining_add_resources = { [1] = grelt.vec2(0, 1), [2] = grelt.vec2(1, 2) },
        cargo = { [1] = 35, [2] = 50, [3] = 65 },
        craft_data = {
            recipe = { ship_part_avalon = 5, goods_ore_crystal = 20 },
            craft_window_preview = "data/textures/hull.texture",
            craft_description_lng_id = "ship_avalon_craft_descr",
        },
    },
    // Bought; its pirate skin is crafted and strengthens it.
    tornado_x = {
        sorting_id = 3, level_required = 6, tier = 3, weapon_slots = 2,
        model = "data/entities/ships/tornado_x.entity", hangar_model = "data/meshes/tornado_x.mesh",
        model_pirate_in_game = "data/entities/ships/tornado_x_pirate.entity",
        pirate_model = "data/meshes/tornado_x_pirate_hangar.mesh",
        preview_icon = "data/gui/icons/ship_tornado_x.png",
        scale = 0.14, max_speed = 80.0, default_thrust = 16.0, mining_thrust = 8.0,
        price = zorva.MakeCurrency(30000, CurrencyKind.SOFT), missiles = true,
        cam_position_offset = grelt.vec3(0, 3.5, 12), mining_tool_position = grelt.vec3(0, -0.6, -3),
        shields = { [1] = 100, [2] = 150, [3] = 200, [4] = 250 },
        acceleration_restore_time = { [1] = 4.5, [2] = 4.0 },
        acceleration_thrust = { [1] = 36.0, [2] = 40.0 },
        acceleration_time = { [1] = 2.5, [2] = 3.0 },
        mining_damage = { [1] = 2.0 },
        mining_prob_modifier = { [1] = 0.1 },
        mining_add_resources = { [1] = grelt.vec2(1, 1) },
        cargo = { [1] = 40, [2] = 60 },
        pirate_skin_recipe = { loot_box_1 = 3, goods_ore_iron = 30 },
        pirate_buffs = { shields = 20.9, acceleration_thrust = 5, cargo = 2 },
    },
};

// Trails of the swarm missiles.
local swarmTrails = zorva.TrailsCreationParams();
swarmTrails.startColor = grelt.vec4(1.0, 0.6, 0.2, 1.0);
swarmTrails.endColor = grelt.vec4(0.4, 0.1, 0.0, 0.0);
swarmTrails.startWidth = 0.6;
swarmTrails.pointsCount = 12;
swarmTrails.texturePath = "data/textures/spark.texture";

// Weapons by goods id. Upgrade lists are indexed by upgrade level from 0
// and hold one element for every level 0 to 5.
g_weaponData <- {
    pixel_gun = { kind = WeaponKind.Projectile, data = {
        level_required = 1, shapeType = "sphere", shapeRadius = 0.25,
        bulletLifeTime = 1.8, bulletLifeTimeWigglePercent = 0.1,
        impulseMagnitude = 120.0, dispersion = 0.02, bulletDamage = 4.0, shotInterval = 0.25,
        lock_on_distance = 180.0, render_projectile = "pixel_bolt", render_impact = "data/vfx/weapons/bolt_impact.vfx",
        upgrade = { damage = [4.0, 10.0, 12.5, 15.0, 18.0, 21.5], shotInterval = [0.25, 0.23, 0.21, 0.2, 0.19, 0.18],
                    dispersion = [0.02, 0.018, 0.015, 0.012, 0.01, 0.008] } } },
    laser_red = { kind = WeaponKind.Laser, data = {
        level_required = 3, rayLen = 90.0, lock_on_distance = 160.0, damage_per_sec = 30.0,
        render_laser = "laser_red_ray",
        upgrade = { damage_per_sec = [30.0, 36.0, 44.0, 52.0, 61.0, 72.0] } } },
    missile_launcher_swarm_1 = { kind = WeaponKind.MissileLauncher, data = {
        level_required = 5, trails = swarmTrails, count = 2, damage = 40.0,
        missile_radius = 0.3, missile_mass = 1.0, rand_force_min = 4.0,
        warhead_vfx = "data/vfx/sparks.vfx",
        upgrade = { damage = [40.0, 48.0, 58.0, 69.0, 81.0, 95.0], max_missiles = [4, 6, 8, 10, 12, 14] } } },
    // The CatsEye boss's flank launchers; the boss arms each with its own
    // volley count.
    missile_launcher_boss_3 = { kind = WeaponKind.MissileLauncher, data = {
        level_required = 99, trails = swarmTrails, count = 2, damage = 25.0,
        missile_radius = 0.3, missile_mass = 1.0, rand_force_min = 4.0,
        warhead_vfx = "data/vfx/sparks.vfx" } },
    // The Daar boss's two lasers from its second stage on.
    npc_daar_boss_laser = { kind = WeaponKind.Laser, data = {
        level_required = 99, rayLen = 80.0, lock_on_distance = 140.0, damage_per_sec = 8.0,
        render_laser = "laser_red_ray" } },
};

// How projectiles and rays are drawn, by render name.
function GetProjectileRenderData(name) {
    local renders = {
        pixel_bolt = { kind = "projectile_render", body_texture = "data/textures/spark.texture",
                       front_texture = "data/textures/sprite.texture", scale = grelt.vec3(0.4, 0.4, 2.5),
                       front_dist = -0.5, front_size = 0.6 },
        laser_red_ray = { ray_mtl_lib = "data/materials/weapon_beams.mtl", ray_mtl_id = "laser_red_ray",
                          ray_muzzle = "data/vfx/sparks.vfx", ray_hit_effect = "data/vfx/sparks.vfx",
                          ray_effect_param_scale = 7.2, ray_effect_param_speed = 2.5, yScale = 0.5 },
    };
    return (name in renders) ? renders[name] : null;
}

// Experience needed for each player level.
g_expTable <- { [1] = 0, [2] = 100, [3] = 250, [4] = 500, [5] = 900, [6] = 1500, [7] = 2300, [8] = 3300,
                [9] = 4600, [10] = 6200 };

// What bringing a weapon to a level (2 to 5) costs: money and loot boxes.
// No answer for any other weapon or level: such a step cannot be bought.
function GetWeaponUpgradeResources(weapon, level) {
    local prices = {
        pixel_gun = [300, 500, 800, 1200],
        laser_red = [1200, 1800, 2600, 3600],
        missile_launcher_swarm_1 = [2000, 3000, 4200, 5600],
    };
    foreach (name, steps in prices) {
        if (grelt.Id(name).id == weapon.id && level >= 2 && level - 2 < steps.len()) {
            return { price = zorva.MakeCurrency(steps[level - 2], CurrencyKind.SOFT), loot_box_1 = level - 1 };
        }
    }
    return null;
}

// What bringing a ship's upgrade kind to a level costs: dearer for the
// bigger ships and for every level.
function GetShipUpgradePrice(ship, kind, level) {
    local perLevel = { [ShipUpgrade.ARMOR] = 400, [ShipUpgrade.ACCELERATION] = 300,
                       [ShipUpgrade.MINING] = 250, [ShipUpgrade.CARGO] = 200 };
    local tiers = { endurance = 1, avalon = 2, tornado_x = 3 };
    foreach (name, tier in tiers) {
        if (grelt.Id(name).id == ship.id && (kind in perLevel) && level >= 2) {
            return zorva.MakeCurrency(perLevel[kind] * tier * (level - 1), CurrencyKind.SOFT);
        }
    }
    return null;
}

// What a mission's level looks like: the world file it is played in
// ("grelt_world", the lights, rocks and the enemies already there) and
// the scenery around it (LevelScenery, below).
function SceneVisual(missionId) {
    local visual = LevelScenery(grelt.vec3(1.0, 0.85, 0.6));
    visual.grelt_world <- "data/worlds/missions/" + missionId + ".world";
    return visual;
}

// A mining location's scenery: besides the usual scenery, its generator
// makes the ore field through the level's asteroid factory, the one way an
// asteroid gets the mining settings the beam wears down. Each rock names its
// kind (a key of g_miningAsteroids), where it floats and its size.
function MiningScenery(missionId, field) {
    local visual = SceneVisual(missionId);
    local scenery = visual.environmentGenerator;
    visual.environmentGenerator = function() {
        scenery.call(this);
        foreach (rock in field) {
            local kind = g_miningAsteroids[rock.kind];
            local params = zorva.ObstacleCreationParams();
            params.meshPath = kind.mesh;
            params.pos = rock.pos;
            params.scale = grelt.vec3(rock.size, rock.size, rock.size);
            params.hasPhysics = true;
            params.torqueMagn = 0;
            params.miningData = kind.miningData;
            zorva.LevelEntitiesFactory.newAsteroid(params);
        }
    };
    return visual;
}

// The battle missions' trigger objects (StoryBattleTriggers,
// FreeHuntTriggers, ExplorationTriggers) and the pick-ups' scripts.
grelt.executeFile("data/script/missions/Battles.nut");

// Missions by solar system, in the order the galaxy map offers them. Each
// names its level in scene_visual(); a battle's triggers() gives the object
// that runs it.
g_missions <- {
    ss_flamy = [
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_flamy_battle_1", idx = 1,
          ss_location = "flamy_outpost", icon = "action", endless = false, experience = 100,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 180, 0), initial_player_position = grelt.vec3(0, 0, 40),
          preview_path = "data/gui_additional/loading_screens/flamy.texture",
          replay_descr = "ss_flamy_battle_1_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/worlds/training_grounds.world", "data/entities/beacon.entity"]; },
          function isAvailable() { return !IsDone(id); },
          function ui_descr() { return Text("ss_flamy_battle_1_descr"); },
          function triggers() { return StoryBattleTriggers("OBJ_FLAMY_OUTPOST", { soft = 250, loot = ["goods_ore_iron"], xp = 20 }); }
          narrative = { hangar_on_complete = "ss_flamy_after_mission_1" } },
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_flamy_battle_2", idx = 2,
          ss_location = "flamy_outpost", icon = "action", endless = false, experience = 150,
          additional_data = { waves = 3 },
          initial_player_orientation = grelt.vec3(0, 180, 0), initial_player_position = grelt.vec3(0, 0, 40),
          replay_descr = "ss_flamy_battle_2_replay",
          preview_path = "data/gui_additional/loading_screens/crystal_1.texture",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/worlds/training_grounds.world", "data/entities/relay_station.entity"]; },
          function isAvailable() { return IsDone("ss_flamy_battle_1") && !IsDone(id); },
          function ui_descr() { return Text("ss_flamy_battle_2_descr"); }
          // Its three raiders come one at a time, as its three waves.
          function triggers() {
              return WaveBattleTriggers("OBJ_FLAMY_RELAY", { soft = 400, loot = ["loot_box_1"], xp = 30 },
                                        [[{ at = grelt.vec3(0, 10, 150), accuracy = 0.25 }],
                                         [{ at = grelt.vec3(25, -5, 130), accuracy = 0.25 }]]);
          }
          narrative = { before_mission = "dlg_flamy_outpost" } },
        // The raiders' last stand before the flame boss, at the relay's
        // fields; until it is won the last gun cannot be sold.
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_flamy_battle_3", idx = 3,
          ss_location = "flamy_outpost", icon = "action", endless = false, experience = 200,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 180, 0), initial_player_position = grelt.vec3(0, 0, 40),
          replay_descr = "ss_flamy_battle_3_replay",
          preview_path = "data/gui_additional/loading_screens/crystal_1.texture",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/worlds/training_grounds.world", "data/entities/relay_station.entity"]; },
          function isAvailable() { return IsDone("ss_flamy_battle_2") && !IsDone(id); },
          function ui_descr() { return Text("ss_flamy_battle_3_descr"); }
          function triggers() { return StoryBattleTriggers("OBJ_FLAMY_LAST_STAND", { soft = 500, loot = ["loot_box_1"], xp = 35 }); } },
        { type = MissionType.BATTLE, kind = MissionKind.FREE_HUNT, id = "ss_flamy_freehunt",
          ss_location = "flamy_hunting_grounds", icon = "freehunt", endless = true, experience = 60,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 90, 0), initial_player_position = grelt.vec3(-30, 0, 0),
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return null; },
          function isAvailable() { return true; },
          function ui_descr() { return Text("ss_flamy_freehunt_descr"); }
          function triggers() { return FreeHuntTriggers(); } },
        { type = MissionType.MINING, kind = MissionKind.MINING, id = "ss_flamy_mining",
          ss_location = "flamy_ore_belt", icon = "mining", endless = false, experience = 40,
          // The ship leaves the exit portal where it starts, flying toward
          // -Z above the ore field; the intro's camera watches from ahead
          // and to the side (orientation in radians, the portal's in
          // degrees).
          additional_data = { ore = "goods_ore_iron",
                              portal_position = grelt.vec3(0, 40, 0), portal_orientation = grelt.vec3(0, 0, 0),
                              cam_initial_pos = grelt.vec3(15, 42, -20), cam_initial_orient = grelt.vec3(-0.08, 2.5, 0) },
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 40, 0),
          // The ore field lies ahead of the portal, the nearest rock in
          // the beam's line as the ship comes out.
          function scene_visual() {
              return MiningScenery(id, [ { kind = "large_iron", pos = grelt.vec3(0, 40, -70), size = 1.5 },
                                         { kind = "small_soil", pos = grelt.vec3(-25, 46, -95), size = 1.0 },
                                         { kind = "small_soil", pos = grelt.vec3(30, 34, -110), size = 1.0 } ]);
          }
          function list_resources() { return ["data/entities/cargo_crate.entity"]; },
          function isAvailable() { return true; },
          function ui_descr() { return Text("ss_flamy_mining_descr"); } },
        // The flame boss of the outpost: rams and break-aways, its engines
        // flaring after each. Its level is centred on the world origin.
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_flamy_boss", idx = 4,
          ss_location = "flamy_outpost", icon = "action", endless = false, experience = 350,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 90),
          preview_path = "data/gui_additional/loading_screens/flamy.texture",
          replay_descr = "ss_flamy_boss_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return []; },
          function isAvailable() { return IsDone("ss_flamy_battle_3") && !IsDone(id); },
          function ui_descr() { return Text("ss_flamy_boss_descr"); },
          function triggers() { return StoryBattleTriggers("OBJ_DESTROY_BOSS", { soft = 1000, xp = 70 }); } },
    ],
    ss_big_planet = [
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_big_planet_battle_1", idx = 1,
          ss_location = "big_planet_relay", icon = "action", endless = false, experience = 200,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, -50),
          preview_path = "data/gui_additional/loading_screens/big_planet.texture",
          replay_descr = "ss_big_planet_battle_1_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/entities/relay_station.entity"]; },
          function isAvailable() { return !IsDone(id); },
          function ui_descr() { return Text("ss_big_planet_battle_1_descr"); },
          function triggers() { return RelayBattleTriggers("OBJ_BIG_PLANET_RELAY", { soft = 600, loot = ["goods_ore_crystal", "goods_ore_crystal"], xp = 40 }); }
          narrative = { hangar_on_complete = "dlg_big_planet_relay",
                        function hangar_on_complete_evaluate() {
                            return IsDone("ss_big_planet_exploration") ? "dlg_big_planet_all_clear" : null;
                        } } },
        { type = MissionType.BATTLE, kind = MissionKind.EXPLORATION, id = "ss_big_planet_exploration",
          ss_location = "big_planet_wreck_field", icon = "daily", endless = false, experience = 120,
          additional_data = { containers = 3 },
          initial_player_orientation = grelt.vec3(0, 270, 0), initial_player_position = grelt.vec3(40, 0, 0),
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/entities/beacon.entity", "data/entities/cargo_crate.entity"]; },
          function isAvailable() { return IsDone("ss_big_planet_battle_1"); },
          function ui_descr() { return Text("ss_big_planet_exploration_descr"); }
          function triggers() { return ExplorationTriggers(); } },
        // The two bosses of the relay: the Revada with its four turrets and
        // an armed transport and a defender beside it, then the CatsEye with
        // its flank launchers.
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_big_planet_revada", idx = 2,
          ss_location = "big_planet_relay", icon = "action", endless = false, experience = 300,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 200),
          preview_path = "data/gui_additional/loading_screens/main.texture",
          replay_descr = "ss_big_planet_revada_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"]; },
          function isAvailable() { return IsDone("ss_big_planet_battle_1") && !IsDone(id); },
          function ui_descr() { return Text("ss_big_planet_revada_descr"); },
          function triggers() { return RelayBossTriggers("OBJ_BIG_PLANET_REVADA", { soft = 900, xp = 60 }, grelt.vec3(0, 0, -140)); } },
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_big_planet_catseye", idx = 3,
          ss_location = "big_planet_relay", icon = "action", endless = false, experience = 400,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 100),
          preview_path = "data/gui_additional/loading_screens/ice.texture",
          replay_descr = "ss_big_planet_catseye_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"]; },
          function isAvailable() { return IsDone("ss_big_planet_revada") && !IsDone(id); },
          function ui_descr() { return Text("ss_big_planet_catseye_descr"); },
          function triggers() { return RelayBossTriggers("OBJ_BIG_PLANET_CATSEYE", { soft = 1200, xp = 80 }, grelt.vec3(0, 0, -150)); } },
        // An elite bomber over the relay: its bombs arm themselves as they fall.
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_big_planet_elites", idx = 4,
          ss_location = "big_planet_relay", icon = "action", endless = false, experience = 250,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 60),
          preview_path = "data/gui_additional/loading_screens/big_planet.texture",
          replay_descr = "ss_big_planet_elites_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/entities/bomb.entity"]; },
          function isAvailable() { return IsDone("ss_big_planet_battle_1") && !IsDone(id); },
          function ui_descr() { return Text("ss_big_planet_elites_descr"); },
          function triggers() { return StoryBattleTriggers("OBJ_DESTROY_BOSS", { soft = 700, xp = 50 }); } },
    ],
    // The teleporting bosses: their levels are centred on the world origin,
    // around which they reappear.
    ss_cold = [
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_cold_kongelar", idx = 1,
          ss_location = "cold_fortress", icon = "action", endless = false, experience = 450,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 90),
          preview_path = "data/gui_additional/loading_screens/cold.texture",
          replay_descr = "ss_cold_kongelar_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return []; },
          function isAvailable() { return !IsDone(id); },
          function ui_descr() { return Text("ss_cold_kongelar_descr"); },
          function triggers() { return StoryBattleTriggers("OBJ_DESTROY_BOSS", { soft = 1400, xp = 90 }); }
          // The fortress's drones warn the pilot off on the way in.
          narrative = { before_mission = "dlg_cold_drones" } },
    ],
    ss_cloudy = [
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_cloudy_atria", idx = 1,
          ss_location = "cloudy_nebula", icon = "action", endless = false, experience = 500,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 90),
          preview_path = "data/gui_additional/loading_screens/cloud.texture",
          replay_descr = "ss_cloudy_atria_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return []; },
          function isAvailable() { return !IsDone(id); },
          function ui_descr() { return Text("ss_cloudy_atria_descr"); },
          function triggers() { return StoryBattleTriggers("OBJ_DESTROY_BOSS", { soft = 1600, xp = 100 }); } },
    ],
    // Daar's system: a drone carrier that shields itself with its drones
    // and a spawner sending drone waves, then the Daar boss with its two
    // charging stations, then the finale at his flagship. The system opens
    // with the first one's completion, so its carrier waits for nothing.
    ss_daar = [
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_daar_carrier", idx = 1,
          ss_location = "daar_shipyard", icon = "action", endless = false, experience = 400,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 40),
          preview_path = "data/gui_additional/loading_screens/daar.texture",
          replay_descr = "ss_daar_carrier_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return DaarDroneResources(); },
          function isAvailable() { return !IsDone(id); },
          function ui_descr() { return Text("ss_daar_carrier_descr"); },
          function triggers() { return DaarTriggers("OBJ_DAAR_CARRIER", { soft = 1400, xp = 90 }); } },
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_daar_boss", idx = 2,
          ss_location = "daar_shipyard", icon = "action", endless = false, experience = 600,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 40),
          preview_path = "data/gui_additional/loading_screens/daar.texture",
          replay_descr = "ss_daar_boss_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return DaarDroneResources(); },
          function isAvailable() { return IsDone("ss_daar_carrier") && !IsDone(id); },
          function ui_descr() { return Text("ss_daar_boss_descr"); },
          function triggers() { return DaarTriggers("OBJ_DAAR_BOSS", { soft = 2000, xp = 120 }); } },
        // The finale: Daar's flagship, a capital ship fighting with its
        // turrets, guards a convoy that runs for its jump point.
        { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "ss_daar_battle_14", idx = 3,
          ss_location = "daar_shipyard", icon = "action", endless = false, experience = 700,
          additional_data = null,
          initial_player_orientation = grelt.vec3(0, 0, 0), initial_player_position = grelt.vec3(0, 0, 40),
          preview_path = "data/gui_additional/loading_screens/daar.texture",
          replay_descr = "ss_daar_battle_14_replay",
          function scene_visual() { return SceneVisual(id); }
          function list_resources() { return ["data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh"]; },
          function isAvailable() { return IsDone("ss_daar_boss") && !IsDone(id); },
          function ui_descr() { return Text("ss_daar_battle_14_descr"); },
          function triggers() { return DaarFinaleTriggers("OBJ_DAAR_FINALE", { soft = 2500, xp = 150 }); }
          // The story's end: back in the hangar its last dialogue, then the
          // game's outro.
          narrative = { hangar_on_complete = "ss_cloudy_after_mission_7" } },
    ],
};

// What the Daar system's ships launch and raise, loaded with the level.
function DaarDroneResources() {
    return ["data/entities/defender_drone.entity", "data/entities/small_drone.entity", "data/entities/bomb.entity",
            "data/meshes/shield.mesh", "data/meshes/shield_impact.mesh", "data/meshes/turret_rack.mesh"];
}

// Soft currency for reaching a player level (the level just reached).
function GetLevelUpReward(level) {
    return zorva.MakeCurrency(250 * level, CurrencyKind.SOFT);
}

// Bonus for completing a solar system, by its short name.
function GetBonusLocationValue(location) {
    local bonuses = { flamy = 2000, big_planet = 3000, foggy = 4000, cold = 5000, daar = 6000 };
    return zorva.MakeCurrency((location in bonuses) ? bonuses[location] : 0, CurrencyKind.SOFT);
}

// The scenery of a level (its scene-visual table, the level's world aside):
// the starry sky, the sun with its glare and lens flare, the speed dust
// streaming past the camera, and far rocks the generator strews around the
// battlefield. The rocks are scenery only, beyond any fight: they carry no
// physics. "tint" colours the sun.
function LevelScenery(tint) {
    return {
        skybox = "data/objects/skybox/skybox.mesh",
        sunFlareSettings = { flare1MaterialName = "sun_glow", flare2MaterialName = "sun_rays",
                             flare1Color = tint, flare2Color = grelt.vec3(tint.x, tint.y * 0.7, tint.z * 0.5),
                             alphaBase = 90, flare1ScaleCoeff = grelt.vec2(140, 140),
                             flare2ScaleCoeff = grelt.vec2(300, 300) },
        spaceVfxSettings = [ { path = "data/vfx/space_dust.vfx", defaultFlow = 40, acceleratedFlow = 120,
                               spawnMagnitude = 40, spawnMagnitudeAccelerated = 60,
                               defaultScale = grelt.vec2(1, 1), acceleratedScale = grelt.vec2(1, 4) } ],
        function environmentGenerator() {
            local world = grelt.world();
            local graph = world.sceneGraph;
            for (local i = 0; i < 12; ++i) {
                local angle = i * 0.5236 + 0.3 * sin(i * 1.7);
                local distance = 420 + 140 * sin(i * 2.3);
                local size = 14 + 10 * (i % 3);
                local rock = world.spawn();
                world.staticMesh.add(rock, grelt.Id("data/meshes/rock.mesh"));
                graph.setPosition(rock, grelt.vec3(distance * cos(angle), 90 * sin(i * 1.3), distance * sin(angle)));
                graph.setOrientation2(rock, grelt.vec3(i * 37, i * 71, i * 13));
                graph.setScale(rock, grelt.vec3(size, size * 0.8, size));
            }
        }
    };
}

// Story quests: each key opens the quests it lists once it is claimed; a
// quest that is nobody's successor is offered from the start.
g_questsSeq <- {
    quest_first_blood = ["quest_buy_weapon", "quest_travel_big_planet"],
    quest_buy_weapon = ["quest_upgrade_weapon"],
    quest_travel_big_planet = ["quest_complete_flamy"],
    quest_reach_level_3 = [],
};

// Daily quests, all offered every day; "daily_battles" only while a story
// location is left to complete.
g_dailyQuests <- ["daily_battles", "daily_freehunt", "daily_mining", "daily_earn", "daily_complete_all"];

// Quest kinds by their zorva.QuestType value.
enum Quest {
    KILL_ENEMY = 0, MISSION_COMPLETE = 1, BUY_AN_ITEM = 2, SPEND_SOFT_CURRENCY = 3, EARN_SOFT_CURRENCY = 4,
    BUY_A_SHIP = 5, COMPLETE_LOCATION = 6, TRY_MINING = 7, MINING_WITH_FULL_CARGO = 8, COLLECT_POWERUP = 9,
    TRAVEL_TO_LOCATION = 10, UNLOCK_FREE_HUNT = 11, COMPLETE_STORY_MISSIONS = 12, COMPLETE_FREE_HUNT = 13,
    MINING_KG = 14, DAILY_COMPLETE_ALL = 15, PLAYER_REACH_LEVEL = 16, UPGRADE_WEAPON_ONCE = 17,
    PURCHASE_SKIN = 18, UPGRADE_SHIP_ONCE = 19, UPGRADE_SHIP_5_STARS = 20
}
enum Reward { CURRENCY = 0, ITEM = 1 }

// The definition of a quest: its kind, the kind's parameters and the reward.
// The id is also the language key of its title ("<id>_title").
function GetQuestData(id) {
    local soft = function(amount) { return { type = Reward.CURRENCY, data = zorva.MakeCurrency(amount, CurrencyKind.SOFT) }; };
    local item = function(goods) { return { type = Reward.ITEM, data = goods }; };
    local quests = {
        quest_first_blood = { type = Quest.KILL_ENEMY, data = { oneof = "fighters", count = 3 }, reward = soft(500) },
        quest_buy_weapon = { type = Quest.BUY_AN_ITEM, data = { item = "laser_red" }, reward = item("loot_box_1") },
        quest_travel_big_planet = { type = Quest.TRAVEL_TO_LOCATION, data = { location = "ss_big_planet" },
                                    reward = soft(800) },
        quest_upgrade_weapon = { type = Quest.UPGRADE_WEAPON_ONCE, data = {}, reward = soft(600) },
        quest_complete_flamy = { type = Quest.COMPLETE_LOCATION, data = { location = "ss_flamy" },
                                 reward = soft(1500) },
        quest_reach_level_3 = { type = Quest.PLAYER_REACH_LEVEL, data = { level = 3 }, reward = item("loot_box_1") },
        daily_battles = { type = Quest.COMPLETE_STORY_MISSIONS, data = { count = 1 }, reward = soft(300) },
        daily_freehunt = { type = Quest.COMPLETE_FREE_HUNT, data = { count = 2 }, reward = soft(300) },
        daily_mining = { type = Quest.MINING_KG, data = { count = 50 }, reward = soft(300) },
        daily_earn = { type = Quest.EARN_SOFT_CURRENCY, data = { count = 5000 }, reward = item("loot_box_1") },
        daily_complete_all = { type = Quest.DAILY_COMPLETE_ALL, data = {}, reward = soft(1000) },
    };
    if (!(id in quests)) return null;
    local quest = quests[id];
    quest.id <- id;
    return quest;
}

// Mining: the ore-bearing asteroids of the mining fields, by kind. The
// level's asteroid factory hands one of these tables to each asteroid it
// makes with ore (the miningData of its creation parameters); the asteroid
// reads it once, drawing its number of ore bunches from oreBunches.
// destructedMeshes lists alternative sets of pieces, one chosen when the
// asteroid breaks; texture_index is the range of frames of the debris atlas
// its mining debris shows; goods are tried from the least probable up, the
// first whose probability (plus the ship's mining bonus) passes a draw in
// [0, 0.99) fills the bunch.
function AsteroidPieces(name) {
    local dir = "data/objects/asteroids/" + name;
    return [[dir + "_piece_1.mesh", dir + "_piece_2.mesh", dir + "_piece_3.mesh"],
            [dir + "_half_1.mesh", dir + "_half_2.mesh"]];
}

g_miningAsteroids <- {
    // A small rock of mostly soil.
    small_soil = {
        entity = "data/entities/asteroid_ore_02.entity",
        mesh = "data/objects/asteroids/asteroid_02.mesh",
        miningData = {
            miningHP = 60, oreBunches = [2, 4],
            destructedMeshes = AsteroidPieces("asteroid_02"),
            debrisSettings = { texture_index = [0, 3] },
            goods = [
                { id = "goods_ore_asteroid_soil", probability = 0.99, minCount = 2, maxCount = 5 },
                { id = "goods_ore_iron", probability = 0.25, minCount = 1, maxCount = 2 },
            ],
        },
    },
    // A large rock veined with iron.
    large_iron = {
        entity = "data/entities/asteroid_ore_01.entity",
        mesh = "data/objects/asteroids/asteroid_01.mesh",
        miningData = {
            miningHP = 120, oreBunches = [4, 6],
            destructedMeshes = AsteroidPieces("asteroid_01"),
            debrisSettings = { texture_index = [4, 7] },
            goods = [
                { id = "goods_ore_asteroid_soil", probability = 0.99, minCount = 1, maxCount = 3 },
                { id = "goods_ore_iron", probability = 0.6, minCount = 2, maxCount = 4 },
                { id = "goods_ore_crystal", probability = 0.05, minCount = 1, maxCount = 1 },
            ],
        },
    },
};

function ScriptsMain() {
    // The main menu's backdrop.
    grelt.executeFile("data/script/MainMenu.nut");
    // The hangar's pad.
    grelt.executeFile("data/script/Hangar.nut");
}

function GlobalUpdate(dt) {
}

// The battle that is running, if any (BattleTriggers.setLevelScene).
g_battle <- null;

function OnStringEvent(text) {
    if (g_battle != null) g_battle.onStringEvent(text);
}

function Cleanup() {
    g_battle = null;
}
