// The main menu's backdrop (the main menu scene calls it; see its class).
// The system the player visited last picks the world and the sun: the
// flaming system's red sun over its rocks, every other system the deep
// blue one. Every backdrop has the star skybox and tumbling asteroids
// (entities tagged ASTEROID_TAG with their "torque_magn"); the camera
// sways slowly.

local kBackdrops = {
    ss_flamy = {
        world = "data/worlds/main_menu/flamy.world",
        flareColors = [grelt.vec3(1.0, 0.75, 0.45), grelt.vec3(1.0, 0.5, 0.2)]
    },
    deep_space = {
        world = "data/worlds/main_menu/deep_space.world",
        flareColors = [grelt.vec3(0.75, 0.85, 1.0), grelt.vec3(0.45, 0.6, 1.0)]
    }
};

local kSkybox = "data/meshes/menu_skybox.mesh";

class MainMenuTriggers {
    backdrop = null;
    time = 0.0;

    constructor(lastSystem) {
        backdrop = (lastSystem != null && lastSystem.id == grelt.Id("ss_flamy").id)
            ? kBackdrops.ss_flamy : kBackdrops.deep_space;
    }

    function getWorld() { return backdrop.world; }

    // Loaded with the world (whose own meshes come along with it).
    function listResources() { return [kSkybox]; }

    function createScene() {}

    function getSkybox() { return kSkybox; }

    // The sun's glow and rays: materials of data/materials/sun_flare.mtl,
    // RGB colours, and pairs of scale numerators (the game divides them,
    // and alphaBase, by the sun's distance from the screen centre).
    function getSunFlareSettings() {
        return {
            flare1MaterialName = "sun_glow",
            flare2MaterialName = "sun_rays",
            flare1Color = backdrop.flareColors[0],
            flare2Color = backdrop.flareColors[1],
            alphaBase = 90,
            flare1ScaleCoeff = grelt.vec2(140, 140),
            flare2ScaleCoeff = grelt.vec2(300, 300)
        };
    }

    // A slow sway of the view, a few degrees either way.
    function onUpdate(dt) {
        time += dt;
        local camera = grelt.worldCamera();
        if (camera == null) return;
        camera.setOrientation(grelt.toQuatAngles(grelt.vec3(2.0 * sin(time * 0.11), 5.0 * sin(time * 0.07), 0.0)));
    }

    function onDestroy() {}
}

function CreateMainMenuTriggers(lastSystem) {
    return MainMenuTriggers(lastSystem);
}
