// Engine script table checks, run by ScriptApi_test.cpp. check(cond, text)
// records a failure; the run must reach the end and set `finished`.

function expectError(fn, text) {
    try {
        fn();
        check(false, "no error, expected: " + text);
    } catch (e) {
        check(e == text, "error '" + e + "', expected '" + text + "'");
    }
}

function near(a, b) { return fabs(a - b) < 1e-4; }

function quatNear(q, w, x, y, z) {
    return near(q.w, w) && near(q.x, x) && near(q.y, y) && near(q.z, z);
}

// Values
local empty = grelt.Id("");
check(empty.empty, "Id('') is empty");
check(empty.id == 2166136261, "Id('') hash is 2166136261, got " + empty.id);
check(grelt.Id().id == 2166136261, "Id() is the empty Id");
check(!grelt.Id("ship").empty, "Id('ship') is not empty");
check(grelt.Id("ship").id >= 0, "Id values are never negative");
check(grelt.Id(5).id == grelt.Id("5").id, "Id of a number hashes its text");
expectError(@() grelt.Id("a", "b"), "wrong number of parameters");
expectError(function() { local id = grelt.Id(); id.id = 5; }, "property 'id' is read-only");

local q = grelt.quat(1, 0, 0, 0);
check(q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0, "quat(1,0,0,0) is the identity");
local qi = grelt.quat();
check(qi.w == 1 && qi.x == 0, "quat() is the identity");
local v = grelt.vec3();
check(v.x == 0 && v.y == 0 && v.z == 0, "vec3() is zero");
local v2 = grelt.vec3(true, 2, 2.5);
check(v2.x == 1 && v2.y == 2 && v2.z == 2.5, "vec3 floats take bools and integers");
v2.y = 7;
check(v2.y == 7, "vec3 members are writable");
check(grelt.vec4(1, 2, 3, 4).w == 4, "vec4 w");
check(grelt.vec2(5, 6).y == 6, "vec2 y");
expectError(@() grelt.vec3(1, 2), "wrong number of parameters");
expectError(@() grelt.vec3("a", 1, 2), "parameter 1: expected float, got string");

// Slerp
local qy90 = grelt.toQuatAngles(grelt.vec3(0, 90, 0));
check(quatNear(qy90, 0.7071068, 0, 0.7071068, 0), "toQuatAngles(0,90,0)");
local same = grelt.slerp(qy90, qy90, 0.3);
check(same.w == qy90.w && same.y == qy90.y, "slerp of equal quaternions is the first one");
local half = grelt.slerp(grelt.quat(), qy90, 0.5);
check(quatNear(half, 0.9238795, 0, 0.3826834, 0), "slerp halfway to 90 degrees is 45 degrees");
local negated = grelt.quat(-qy90.w, -qy90.x, -qy90.y, -qy90.z);
local shortest = grelt.slerp(qy90, negated, 0.5);
check(quatNear(shortest, qy90.w, qy90.x, qy90.y, qy90.z), "slerp takes the shorter way");
check(quatNear(grelt.slerp(grelt.quat(), qy90, 1), qy90.w, 0, qy90.y, 0), "slerp at 1 is the second one");
check(quatNear(grelt.slerp(grelt.quat(), qy90, true), qy90.w, 0, qy90.y, 0), "slerp t takes a bool");
expectError(@() grelt.slerp(grelt.quat(), grelt.vec3(), 0.5), "parameter 2: expected an instance of quat, got an instance of vec3");
expectError(@() grelt.slerp(grelt.quat(), grelt.quat()), "wrong number of parameters");

// toQuat variants
check(quatNear(grelt.toQuat(grelt.vec3(0, 0, 0)), 1, 0, 0, 0), "toQuat(0,0,0)");
check(quatNear(grelt.toQuat(grelt.vec3(PI / 2, 0, 0)), 0.7071068, 0.7071068, 0, 0), "toQuat about x");
check(quatNear(grelt.toQuat(grelt.vec3(0, 0, PI / 2)), 0.7071068, 0, 0, 0.7071068), "toQuat about z");
check(quatNear(grelt.toQuatAngles(grelt.vec3(0, 0, 0)), 1, 0, 0, 0), "toQuatAngles(0,0,0) is the identity");
check(quatNear(grelt.toQuatRHS(grelt.vec3(0, 0, 0)), 0, 0, -1, 0), "toQuatRHS(0,0,0) is a half turn about y");
check(quatNear(grelt.toQuatAngles(grelt.vec3(30, 40, 50)), grelt.toQuat(grelt.vec3(30 * 0.017453292, 40 * 0.017453292, 50 * 0.017453292)).w,
               grelt.toQuat(grelt.vec3(30 * 0.017453292, 40 * 0.017453292, 50 * 0.017453292)).x,
               grelt.toQuat(grelt.vec3(30 * 0.017453292, 40 * 0.017453292, 50 * 0.017453292)).y,
               grelt.toQuat(grelt.vec3(30 * 0.017453292, 40 * 0.017453292, 50 * 0.017453292)).z), "toQuatAngles converts degrees");
expectError(@() grelt.toQuat(5), "parameter 1: expected an instance of vec3, got integer");

// Gaussian and random
check(fabs(grelt.gaussian(0, 0, 1) - 0.39894) < 1e-5, "gaussian(0,0,1)");
check(grelt.gaussian(1, 0, true) == grelt.gaussian(1.0, 0.0, 1.0), "gaussian takes bools and integers");
expectError(@() grelt.gaussian(1), "wrong number of parameters");
expectError(@() grelt.gaussian(null, 0, 1), "parameter 1: expected float, got null");
grelt.srand(7);
local r1 = grelt.rand();
grelt.srand(7);
check(grelt.rand() == r1, "srand repeats the sequence");
check(r1 >= 0 && r1 <= 32767, "rand range");
check(grelt.random_int_range(7, 3) == 7, "random_int_range gives a when a >= b");
local ri = grelt.random_int_range(1, 3);
check(ri >= 1 && ri <= 3, "random_int_range in range");
check(grelt.random_float_range(2.5, 1) == 2.5, "random_float_range gives a when b <= a");

// Particle stepping: kit-wide, so it needs no processor or entity
local vfxClass = grelt.ParticleSystemComponentProcessor;
vfxClass.useConstantStep(0.02);
check(particleStepping() == "constant 0.020000", "useConstantStep: " + particleStepping());
vfxClass.useRealStep();
check(particleStepping() == "real", "useRealStep: " + particleStepping());
vfxClass.useConstantStep(1);
check(particleStepping() == "constant 1.000000", "useConstantStep takes an integer: " + particleStepping());
expectError(@() vfxClass.useConstantStep(), "wrong number of parameters");
expectError(@() vfxClass.useConstantStep("fast"), "parameter 1: expected float, got string");
vfxClass.useRealStep();

// Entities and the world
local e0 = grelt.Entity();
check(!e0.valid && e0.id == 0, "Entity() is the null entity");
check(grelt.createEntity(12345).id == 12345, "createEntity carries the handle");
expectError(@() grelt.Entity(1), "wrong number of parameters");
expectError(@() grelt.World(), "World cannot be constructed by scripts");

local world = grelt.world();
check(world != null, "a world exists");
local sg = world.sceneGraph;
local ship = world.spawn();
local gun = world.spawn();
check(ship.valid && world.alive(ship), "spawned entity is alive");
check(!world.alive(grelt.createEntity(12345)), "a made-up handle is not alive");
check(!world.alive(null) && !world.alive(5) && !world.alive("x"), "a non-entity reads as the null entity");
check(world.getEntitiesCount() == 2, "two entities");
sg.setName(ship, grelt.Id("ship"));
sg.setName(gun, grelt.Id("gun"));
sg.attachChild(ship, gun);
check(sg.getParent(gun).id == ship.id, "getParent");
check(!sg.getParent(ship).valid, "a root has the null parent");
check(sg.getByName(grelt.Id("ship")).id == ship.id, "getByName finds a root");
check(!sg.getByName(grelt.Id("gun")).valid, "getByName with one argument never finds a child");
check(sg.getByName(ship, grelt.Id("gun")).id == gun.id, "getByName(parent, name) finds the child");
check(!sg.getByName(gun, grelt.Id("ship")).valid, "getByName(parent, name) only looks below the parent");
expectError(@() sg.getByName(), "wrong number of parameters");
expectError(@() sg.getByName(ship, grelt.Id("gun"), 3), "wrong number of parameters");
sg.setName(gun, "not an Id");
check(sg.getName(gun).empty, "a non-Id name reads as the empty Id");
sg.setName(gun, grelt.Id("gun"));

sg.setPosition(ship, grelt.vec3(1, 2, 3));
sg.translate(ship, grelt.vec3(1, 0, 0));
local p = sg.getWorldPosition(ship);
check(p.x == 2 && p.y == 2 && p.z == 3, "setPosition and translate");
sg.rotateYaw(ship, 90);
local dir = sg.getWorldDirection(ship);
check(near(dir.x, -1) && near(dir.z, 0), "rotateYaw(90) looks down -x");
sg.rotateYaw(ship, true);
expectError(@() sg.rotateYaw(ship, "x"), "parameter 2: expected float, got string");
expectError(@() sg.setPosition(ship, 5), "parameter 2: expected an instance of vec3, got integer");
sg.setPosition(null, grelt.vec3(9, 9, 9));
check(world.getEntitiesCount() == 2, "an operation on the null entity does nothing");

local tags = world.tags;
tags.add(ship, grelt.Id("enemy"));
tags.add(gun, grelt.Id("enemy"));
tags.add(null, grelt.Id("enemy"));
check(tags.getCountByTag(grelt.Id("enemy")) == 2, "getCountByTag");
check(tags.getCountByTag(null) == 0, "no entity carries the empty tag");

local pp = grelt.PhysicsComponentCreationParams();
check(pp.mass == 1 && pp.friction == 0.5 && pp.restitution == 0, "physics parameter defaults");
check(!pp.disableDeactivation && !pp.noContactResponse && pp.groupId.empty, "physics flag defaults");
pp.mass = 3;
pp.noContactResponse = true;
pp.groupId = grelt.Id("ships");
pp.setShape("sphere");
check(pp.mass == 3 && pp.noContactResponse && pp.groupId.id == grelt.Id("ships").id, "physics parameters are writable");
expectError(function() { pp.mass = "heavy"; }, "property 'mass': expected float, got string");
pp.groupId = 5;
check(pp.groupId.empty, "a non-Id group reads as the empty Id");
local physics = world.physics;
check(physics != null, "world.physics");
physics.add(ship, pp, grelt.Id("data/meshes/missing.mesh"));
expectError(@() physics.add(ship, grelt.vec3(), grelt.Id("x")),
            "parameter 2: expected an instance of PhysicsComponentCreationParams, got an instance of vec3");
world.destroy(ship);
check(!world.alive(ship), "an entity with a physics record is destroyed");
ship = world.spawn();
sg.setName(ship, grelt.Id("ship"));
sg.attachChild(ship, gun);

check(world.staticMesh == null && world.sprite2d == null && world.vfx == null, "processors this world was built without read as null");

local params = world.getRenderingParams();
check(params.getLightByName(grelt.Id("missing")) == null, "unknown light is null");
check(params.getLightByName(grelt.Id()) == null, "empty Id light is null");
local sun = params.getLightByName(grelt.Id("sun"));
check(sun != null && sun.name.id == grelt.Id("sun").id && near(sun.intensity, 0.5), "getLightByName finds the sun");

local camera = grelt.worldCamera();
camera.setPosition(grelt.vec3(1, 2, 3));
check(camera.getPosition().y == 2, "camera position");
local cdir = camera.getDir();
check(near(cdir.z, -1), "camera looks down -z");
camera.setOrientation(qy90);
check(near(camera.getOrientation().y, qy90.y), "camera orientation");
check(near(camera.getDir().x, -1), "camera turned about y looks down -x");
local size = grelt.getScreenSize();
check(size.x > 0 && size.y > 0, "screen size");

world.destroyWithChildren(ship);
check(world.getEntitiesCount() == 0 && !world.alive(gun), "destroyWithChildren");

// executeFile
check(grelt.executeFile("data/script/Helper.nut"), "executeFile runs a file");
check(executedValue == 7, "the file ran");
check(!grelt.executeFile("data/script/Missing.nut"), "a missing file is false");
check(!grelt.executeFile("../ScriptApi_test.nut") && !grelt.executeFile("/etc/passwd")
      && !grelt.executeFile("data/../../x.nut"), "paths outside the data tree are refused");

// A world re-created under a script's feet
local oldWorld = grelt.world();
local oldSceneGraph = oldWorld.sceneGraph;
local oldTags = oldWorld.tags;
local oldCamera = grelt.worldCamera();
local oldParams = oldWorld.getRenderingParams();
local kept = oldWorld.spawn();
recreateWorld();
expectError(@() oldWorld.getEntitiesCount(), "World object has been released");
expectError(@() oldWorld.sceneGraph, "property 'sceneGraph': World object has been released");
expectError(@() oldSceneGraph.getParent(kept), "SceneGraphComponentProcessor object has been released");
expectError(@() oldTags.getCountByTag(grelt.Id("enemy")), "TagComponentProcessor object has been released");
expectError(@() oldCamera.getPosition(), "Camera object has been released");
expectError(@() oldParams.getLightByName(grelt.Id("sun")), "WorldRenderingParams object has been released");
local fresh = grelt.world();
check(fresh.getEntitiesCount() == 0 && !fresh.alive(kept), "the new world starts empty");
check(fresh.sceneGraph.getByName(grelt.Id("ship")).valid == false, "the new scene graph is empty");

finished <- true;
