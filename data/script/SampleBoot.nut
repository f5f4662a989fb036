// Boot script of the sample world. The shell has loaded the sample package
// and the world description (two meshes, camera and lights); this script
// puts the moving parts in: a crate that drops onto the big cargo crate, a
// particle fountain beside the ship and a sprite badge in the screen's
// lower right corner.

local world = grelt.world();
if (world == null) {
    throw "SampleBoot: there is no world to populate";
}
local graph = world.sceneGraph;
local crateMesh = grelt.Id("data/meshes/crate.mesh");

// The big crate of the world file, when there is one, becomes the ground the
// small one lands on; other worlds just see the small crate fall.
local dropAt = grelt.vec3(-2.2, 3.2, 0.2);
local cargo = graph.getByName(grelt.Id("cargo_crate"));
if (world.alive(cargo)) {
    local ground = grelt.PhysicsComponentCreationParams();
    ground.setShape("box");
    ground.mass = 0;
    ground.groupId = grelt.Id("obstacle");
    world.physics.add(cargo, ground, crateMesh);
    local top = graph.getWorldPosition(cargo);
    dropAt = grelt.vec3(top.x, top.y + 3.2, top.z + 0.2);
}

local falling = world.spawn();
graph.setName(falling, grelt.Id("falling_crate"));
graph.setPosition(falling, dropAt);
graph.setOrientation2(falling, grelt.vec3(0, 20, 0));
graph.setScale(falling, grelt.vec3(0.8, 0.8, 0.8));
world.staticMesh.add(falling, crateMesh);
local body = grelt.PhysicsComponentCreationParams();
body.setShape("box");
body.mass = 1;
body.restitution = 0.2;
body.groupId = grelt.Id("asteroid");
world.physics.add(falling, body, crateMesh);

local fountain = world.spawn();
graph.setName(fountain, grelt.Id("fountain"));
graph.setPosition(fountain, grelt.vec3(0.1, -0.6, -0.5));
world.vfx.addWithResource(fountain, grelt.Id("data/vfx/fountain.vfx"));

// Sprites are placed in screen pixels, so the badge follows the screen size.
local screen = grelt.getScreenSize();
local side = screen.y * 0.18;
local badge = world.spawn();
graph.setName(badge, grelt.Id("badge"));
graph.setPosition(badge, grelt.vec3(screen.x - side * 0.75, screen.y - side * 0.75, 0));
world.sprite2d.add(badge, grelt.Id("data/textures/sprite.texture"));
world.sprite2d.setSize(badge, grelt.vec2(side, side));

SampleBootDone <- true;
