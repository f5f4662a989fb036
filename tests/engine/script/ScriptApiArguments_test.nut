// Every function and method of the engine table, called with arguments of
// every kind and count and with foreign `this` objects: each call either
// works or raises a script error with a text; none may bring the process
// down. Run by ScriptApi_test.cpp.

local world = grelt.world();
local someone = world.spawn();
world.sceneGraph.setName(someone, grelt.Id("someone"));

local values = [null, 0, -1, 2147483648, 1.5, true, "text", [], {}, grelt.vec2(), grelt.vec3(1, 2, 3),
                grelt.vec4(), grelt.quat(), grelt.Id("someone"), grelt.Entity(), someone, world];
local argLists = [[]];
foreach (a in values) argLists.append([a]);
foreach (a in values) {
    argLists.append([someone, a]);
    argLists.append([a, grelt.vec3()]);
    argLists.append([someone, a, grelt.vec3(0, 1, 0)]);
}
argLists.append([1, 2, 3, 4, 5]);

local calls = 0;
local errors = 0;

// extend() changes the array in place and returns null
function withThis(self, args) {
    local all = [self];
    all.extend(args);
    return all;
}

function tryCall(fn, self, args) {
    calls++;
    try {
        fn.acall(withThis(self, args));
    } catch (e) {
        errors++;
        check(type(e) == "string" && e.len() > 0, "an error without text");
    }
}

function sweepFunctions(table, self) {
    local found = 0;
    foreach (name, member in table) {
        if (type(member) != "function") continue;
        // Reseeding from the clock would make later draws of other tests vary.
        if (name == "srand_reset" || name == "constructor" || name.slice(0, 1) == "_") continue;
        found++;
        foreach (args in argLists) tryCall(member, self, args);
    }
    return found;
}

local targets = [
    [grelt.SceneGraphComponentProcessor, world.sceneGraph],
    [grelt.TagComponentProcessor, world.tags],
    [grelt.World, world],
    [grelt.Camera, grelt.worldCamera()],
    [grelt.WorldRenderingParams, world.getRenderingParams()],
    [grelt.Sprite2DComponentProcessor, world.sceneGraph],
    [grelt.StaticMeshComponentProcessor, world.tags],
    [grelt.PhysicsComponentProcessor, world.physics],
    [grelt.ParticleSystemComponentProcessor, world.sceneGraph],
    [grelt.PhysicsComponentCreationParams, grelt.PhysicsComponentCreationParams()],
];

check(sweepFunctions(grelt, grelt) >= 14, "the table's functions are swept");
check(sweepFunctions(grelt.SceneGraphComponentProcessor, world.sceneGraph) >= 25, "class members are swept");
foreach (t in targets) {
    sweepFunctions(t[0], t[1]);
    // Foreign objects as `this`.
    foreach (self in [null, 1, "x", grelt.vec3(), world, grelt.Id()]) sweepFunctions(t[0], self);
}
foreach (name, cls in grelt) {
    if (type(cls) != "class") continue;
    foreach (args in argLists) {
        calls++;
        try { cls.acall(withThis(null, args)); } catch (e) { errors++; check(type(e) == "string", "constructor error text"); }
    }
}

check(calls > 1000, "the sweep made " + calls + " calls");
check(errors > 0 && errors < calls, "some calls fail, some work: " + errors + " of " + calls);
check(grelt.world().getEntitiesCount() >= 0, "the world still answers");

finished <- true;
