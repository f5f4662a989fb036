#include "tools/meshgen/ShipModels.h"

#include <cmath>

#include "tools/meshgen/Geometry.h"
#include "tools/meshgen/SceneryArt.h"

namespace grelt::meshgen {

namespace {

constexpr float kShipPi = 3.14159265f;
// Section turns: a hexagon and an octagon with a flat top, a diamond with a
// corner on top, a square with flat sides.
constexpr float kHexagon = kShipPi / 6.0f;
constexpr float kOctagon = kShipPi / 8.0f;
constexpr float kDiamond = 0.0f;
constexpr float kSquare = kShipPi / 4.0f;

GrmeshPart part(const char* material) {
    GrmeshPart made;
    made.material = material;
    return made;
}

// A plate mirrored to both sides of the ship (x and -x).
void addMirroredPlate(GrmeshPart& into, const std::vector<V3>& right) {
    std::vector<V3> left;
    for (const V3& p : right) left.push_back({-p.x, p.y, p.z});
    addPlate(into, right);
    addPlate(into, left);
}

void addMirroredBox(GrmeshPart& into, V3 centre, V3 half) {
    addBox(into, centre, half);
    addBox(into, {-centre.x, centre.y, centre.z}, half);
}

// The player ships' canopy: a low three-sided glass ridge from z0 to z1.
GrmeshPart canopy(float z0, float z1, float y, float halfWidth, float height) {
    GrmeshPart glass = part("cockpit");
    const V3 front{0.0f, y, z0};
    const V3 top{0.0f, y + height, z0 + (z1 - z0) * 0.6f};
    const V3 left{-halfWidth, y + 0.02f, z1};
    const V3 right{halfWidth, y + 0.02f, z1};
    addTriangle(glass, front, top, right, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f);
    addTriangle(glass, front, left, top, 0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f);
    addTriangle(glass, left, right, top, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f);
    return glass;
}

// The elite bomber: a fat hexagonal body on straight wings with a bomb pod
// under each and twin tail fins; about 4.5 long and 4.8 across.
ShipModel bomber() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.4f, 0, 0, 0}, {-1.4f, 0.5f, 0.35f, 0}, {0.2f, 0.75f, 0.45f, 0.05f}, {1.6f, 0.6f, 0.4f, 0.05f},
                   {2.1f, 0.35f, 0.25f, 0.05f}},
            6, kHexagon);
    for (const float x : {-0.45f, 0.45f}) addPlate(hull, {{x, 0.3f, 1.0f}, {x, 0.3f, 2.0f}, {x, 1.0f, 2.1f}});
    GrmeshPart trim = part("trim");
    addMirroredPlate(trim, {{0.6f, 0.0f, -0.4f}, {2.4f, 0.0f, 0.1f}, {2.4f, 0.0f, 0.8f}, {0.6f, 0.0f, 1.0f}});
    addMirroredBox(trim, {1.5f, -0.22f, 0.3f}, {0.22f, 0.2f, 0.85f});
    return {"bomber", {hull, trim}};
}

// The guard craft: a squat diamond body with a missile pod on each side
// and short canards; about 3.2 long.
ShipModel guard() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-1.8f, 0, 0, 0}, {-0.8f, 0.55f, 0.4f, 0}, {0.6f, 0.6f, 0.45f, 0}, {1.4f, 0.3f, 0.25f, 0}}, 4,
            kDiamond);
    addMirroredPlate(hull, {{0.4f, 0.0f, -1.1f}, {0.9f, 0.0f, -0.9f}, {0.5f, 0.0f, -0.6f}});
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {1.0f, 0.0f, -0.3f}, {0.22f, 0.22f, 0.8f});
    addPlate(trim, {{0.0f, 0.3f, 0.4f}, {0.0f, 0.3f, 1.3f}, {0.0f, 0.85f, 1.4f}});
    return {"guard", {hull, trim}};
}

// The drone spawner: a broad octagonal body over a drone bay, four tail fins
// in an X; about 4 long.
ShipModel spawner() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.0f, 0.3f, 0.3f, 0}, {-1.0f, 0.9f, 0.7f, 0}, {1.2f, 1.0f, 0.75f, 0}, {2.0f, 0.6f, 0.5f, 0}}, 8,
            kOctagon);
    GrmeshPart trim = part("trim");
    addBox(trim, {0.0f, -0.8f, 0.2f}, {0.6f, 0.25f, 1.0f});
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            addPlate(trim, {{0.4f * sx, 0.35f * sy, 1.2f}, {0.4f * sx, 0.35f * sy, 2.1f}, {1.1f * sx, 1.0f * sy, 2.2f}});
        }
    }
    return {"spawner", {hull, trim}};
}

// The small drone: an octahedral core with four spikes around it; about
// 1.6 across.
ShipModel drone() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-0.45f, 0, 0, 0}, {0.0f, 0.45f, 0.45f, 0}, {0.45f, 0, 0, 0}}, 4, kDiamond);
    GrmeshPart trim = part("trim");
    addSpike(trim, {0.3f, 0.0f, 0.0f}, {0.8f, 0.0f, 0.1f}, 0.08f);
    addSpike(trim, {-0.3f, 0.0f, 0.0f}, {-0.8f, 0.0f, 0.1f}, 0.08f);
    addSpike(trim, {0.0f, 0.3f, 0.0f}, {0.0f, 0.8f, 0.1f}, 0.08f);
    addSpike(trim, {0.0f, -0.3f, 0.0f}, {0.0f, -0.8f, 0.1f}, 0.08f);
    return {"drone", {hull, trim}};
}

// The shield drone: a ring lying flat around a bright core; about 1.4
// across.
ShipModel shieldDrone() {
    GrmeshPart hull = part("hull");
    appendMoved(hull, makeRing("hull", 0.6f, 0.1f, 16, 6), {0.0f, 0.0f, 0.0f}, 1.0f, true);
    GrmeshPart trim = part("trim");
    appendMoved(trim, makeShieldSphere("trim", 0.35f, 6, 8), {0.0f, 0.0f, 0.0f});
    return {"shield_drone", {hull, trim}};
}

// The drone carrier: a long slab under a wide flight deck, its bridge
// standing on the deck's right edge; about 8 long.
ShipModel carrier() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-4.0f, 0.6f, 0.3f, 0}, {-3.0f, 1.4f, 0.6f, 0}, {3.0f, 1.5f, 0.7f, 0}, {4.0f, 1.2f, 0.55f, 0}}, 4,
            kSquare);
    addBox(hull, {1.3f, 1.25f, 1.2f}, {0.3f, 0.5f, 0.8f});
    GrmeshPart trim = part("trim");
    addBox(trim, {0.0f, 0.72f, 0.0f}, {1.8f, 0.06f, 3.6f});
    addMirroredBox(trim, {1.1f, -0.1f, 4.0f}, {0.3f, 0.3f, 0.3f});
    return {"carrier", {hull, trim}};
}

// The capital ship: a long hexagonal hull with a flat gun deck and a bridge
// tower aft; about 7 long.
ShipModel capital() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-4.0f, 0.1f, 0.1f, 0.1f}, {-2.5f, 1.0f, 0.5f, 0.1f}, {2.0f, 1.4f, 0.7f, 0.1f},
                   {3.0f, 1.0f, 0.5f, 0.1f}},
            6, 0.0f);
    GrmeshPart trim = part("trim");
    addBox(trim, {0.0f, 1.05f, 1.8f}, {0.35f, 0.45f, 0.5f});
    addMirroredBox(trim, {0.7f, 0.0f, 3.1f}, {0.25f, 0.25f, 0.2f});
    return {"capital", {hull, trim}};
}

// The cargo ship: a spine with three containers on each side, a cab ahead
// and the engine block behind; about 6.4 long.
ShipModel cargo() {
    GrmeshPart hull = part("hull");
    addBox(hull, {0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 2.6f});
    addLoft(hull, {{-3.2f, 0.2f, 0.2f, 0.05f}, {-2.5f, 0.5f, 0.4f, 0.05f}}, 6, kHexagon);
    addBox(hull, {0.0f, 0.0f, 2.9f}, {0.55f, 0.4f, 0.3f});
    GrmeshPart trim = part("trim");
    for (const float z : {-1.6f, 0.0f, 1.6f}) addMirroredBox(trim, {0.6f, 0.0f, z}, {0.35f, 0.4f, 0.7f});
    return {"cargo", {hull, trim}};
}

// The flame boss: a wide delta with two pairs of engine nacelles and twin
// fins; about 3.2 long and 3.6 across before the world scales it.
ShipModel bossFlamy() {
    GrmeshPart hull = part("hull");
    addDeltaHull(hull, {0.0f, 0.0f, -2.0f}, {0.0f, 0.45f, 1.1f}, {0.0f, -0.3f, 1.1f}, {-1.8f, 0.0f, 1.0f},
                 {1.8f, 0.0f, 1.0f});
    for (const float x : {-0.4f, 0.4f}) addPlate(hull, {{x, 0.2f, 0.2f}, {x, 0.25f, 1.1f}, {x, 0.85f, 1.2f}});
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {0.7f, -0.05f, 1.1f}, {0.17f, 0.17f, 0.45f});
    addMirroredBox(trim, {1.3f, -0.05f, 1.0f}, {0.15f, 0.15f, 0.4f});
    return {"boss_flamy", {hull, trim}};
}

// The Revada: an armoured octagonal gunship with side armour belts and four
// gun platforms; about 3.3 long before the world scales it.
ShipModel bossRevada() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.0f, 0.1f, 0.1f, 0}, {-1.2f, 0.7f, 0.35f, 0}, {0.8f, 0.9f, 0.45f, 0}, {1.3f, 0.6f, 0.35f, 0}}, 8,
            kOctagon);
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {0.85f, -0.05f, -0.1f}, {0.12f, 0.2f, 0.9f});
    for (const float z : {-0.6f, 0.6f}) addMirroredBox(trim, {0.42f, 0.42f, z}, {0.14f, 0.05f, 0.14f});
    return {"boss_revada", {hull, trim}};
}

// The CatsEye: a long lance with its great eye on the bow, a launcher pod on
// each cheek and a broad deck aft for its turrets; about 1.5 long before the world
// scales it. The fore body stays slimmer than the pods, whose hit boxes the
// boss's behaviour places at x = +-0.075 around z = -0.49: their outer faces
// must be in the open, or no shot reaches them. (The boss's body is this
// very mesh, "static_mesh": a convex hull would close over the pods.)
ShipModel bossCatseye() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-0.72f, 0, 0, -0.01f}, {-0.62f, 0.05f, 0.045f, -0.01f}, {-0.3f, 0.062f, 0.06f, 0.0f},
                   {0.15f, 0.17f, 0.075f, 0.0f}, {0.55f, 0.15f, 0.065f, 0.0f}, {0.75f, 0.06f, 0.035f, 0.0f}},
            8, kOctagon);
    GrmeshPart trim = part("trim");
    // The pods sit just inside the hit boxes (half extents 0.0094, 0.0605,
    // 0.1678), so a shot meets the box before the pod's face.
    addMirroredBox(trim, {0.0754f, -0.0149f, -0.4859f}, {0.0078f, 0.058f, 0.165f});
    appendMoved(trim, makeShieldSphere("trim", 0.055f, 6, 10), {0.0f, 0.06f, -0.42f});
    return {"boss_catseye", {hull, trim}};
}

// Kongelar: a long ice crystal with a shard on each flank, swept back;
// about 3.8 long before the world scales it.
ShipModel bossKongelar() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.2f, 0, 0, 0}, {-0.6f, 0.6f, 0.7f, 0}, {0.8f, 0.5f, 0.6f, 0}, {1.6f, 0, 0, 0}}, 4, kDiamond);
    GrmeshPart trim = part("trim");
    for (const float x : {-0.95f, 0.95f}) {
        addLoft(trim, {{-1.0f, 0, 0, 0}, {0.2f, 0.25f, 0.3f, 0}, {1.5f, 0, 0, 0}}, 4, kDiamond, x);
    }
    return {"boss_kongelar", {hull, trim}};
}

// Atria: a slim body under a crescent of swept wings; about 3.2 long and
// 4.4 across before the world scales it.
ShipModel bossAtria() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-1.8f, 0, 0, 0}, {-1.0f, 0.3f, 0.25f, 0}, {0.8f, 0.35f, 0.3f, 0}, {1.4f, 0.15f, 0.15f, 0}}, 6,
            kHexagon);
    GrmeshPart trim = part("trim");
    // The crescent: wing segments along an arc curving back to the tips.
    const int segments = 4;
    for (int i = 0; i < segments; ++i) {
        const auto at = [](int k, float out) {
            const float a = 0.15f * kShipPi + 0.3f * kShipPi * static_cast<float>(k) / 4.0f;
            return V3{out * std::sin(a) * 2.2f, 0.0f, -0.6f + out * (1.0f - std::cos(a)) * 2.6f};
        };
        addMirroredPlate(trim, {at(i, 0.55f), at(i, 1.0f), at(i + 1, 1.0f), at(i + 1, 0.55f)});
    }
    return {"boss_atria", {hull, trim}};
}

// Daar: a heavy octagonal dreadnought with two prongs ahead and a dorsal
// spine; about 4.8 long before the world scales it.
ShipModel bossDaar() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-1.6f, 0.6f, 0.5f, 0}, {-0.4f, 1.0f, 0.7f, 0}, {1.2f, 1.1f, 0.75f, 0}, {1.8f, 0.7f, 0.5f, 0}}, 8,
            kOctagon);
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {0.7f, 0.0f, -2.2f}, {0.18f, 0.2f, 0.8f});
    addPlate(trim, {{0.0f, 0.6f, -1.2f}, {0.0f, 0.6f, 1.6f}, {0.0f, 1.2f, 1.4f}, {0.0f, 1.0f, -0.2f}});
    return {"boss_daar", {hull, trim}};
}

// The player's ships keep within the bounds of the first small ship (x
// -1.4 to 1.4, y -0.3 to 0.45, z -2 to 1), so each handles alike: a hull's
// turning inertia follows its bounds.

// The Endurance, every pilot's first ship: a stout hexagonal fuselage
// under a raised canopy, swept wings with a gun pod along each tip and twin
// tail fins; 3 long. It collides as its older delta did (makeEnduranceHull),
// which its outline keeps close to.
ShipModel endurance() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.0f, 0, 0, 0}, {-1.2f, 0.2f, 0.14f, 0.02f}, {0.0f, 0.36f, 0.3f, 0}, {0.8f, 0.32f, 0.24f, 0},
                   {1.0f, 0.24f, 0.16f, 0}},
            6, kHexagon);
    GrmeshPart trim = part("trim");
    addMirroredPlate(trim, {{0.3f, 0.0f, -0.6f}, {1.22f, 0.0f, 0.35f}, {1.22f, 0.0f, 0.85f}, {0.3f, 0.0f, 0.9f}});
    addMirroredBox(trim, {1.3f, 0.0f, 0.55f}, {0.1f, 0.08f, 0.35f});
    for (const float x : {-0.3f, 0.3f}) addPlate(trim, {{x, 0.2f, 0.45f}, {x, 0.2f, 0.95f}, {x * 1.2f, 0.42f, 1.0f}});
    return {"endurance", {hull, trim, canopy(-1.0f, -0.2f, 0.15f, 0.22f, 0.3f)}};
}

// The Avalon: a slim fuselage, forward canards, long swept wings and a tall
// fin; 3 long.
ShipModel avalon() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.0f, 0, 0, 0}, {-1.0f, 0.25f, 0.22f, 0}, {0.5f, 0.3f, 0.3f, 0}, {1.0f, 0.2f, 0.18f, 0}}, 6,
            kHexagon);
    GrmeshPart trim = part("trim");
    addMirroredPlate(trim, {{0.25f, 0.0f, -0.4f}, {1.4f, 0.0f, 0.6f}, {1.3f, 0.0f, 0.9f}, {0.25f, 0.0f, 0.9f}});
    addMirroredPlate(trim, {{0.2f, 0.05f, -1.4f}, {0.75f, 0.05f, -1.0f}, {0.2f, 0.05f, -0.9f}});
    addPlate(trim, {{0.0f, 0.2f, 0.2f}, {0.0f, 0.18f, 1.0f}, {0.0f, 0.45f, 1.0f}});
    return {"avalon", {hull, trim, canopy(-1.1f, -0.3f, 0.18f, 0.18f, 0.25f)}};
}

// The Tornado X: a slim octagonal pod between two engine booms that run
// back to the tail, on arrow wings that reach past the booms, with a fin on
// each boom and a keel beneath; 3 long. It collides as the small ship's
// wedge (meshes/ship.grmesh), which its outline keeps close to.
ShipModel tornadoX() {
    GrmeshPart hull = part("hull");
    addLoft(hull, {{-2.0f, 0, 0, 0}, {-1.0f, 0.3f, 0.22f, 0.05f}, {0.2f, 0.36f, 0.26f, 0.05f}, {0.7f, 0.24f, 0.18f, 0.05f}},
            8, kOctagon);
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {0.85f, -0.05f, 0.45f}, {0.12f, 0.15f, 0.55f});
    addMirroredPlate(trim, {{0.3f, 0.0f, -0.2f}, {1.4f, 0.0f, 0.55f}, {1.4f, 0.0f, 0.85f}, {0.3f, 0.0f, 0.6f}});
    for (const float x : {-0.85f, 0.85f}) addPlate(trim, {{x, 0.1f, 0.4f}, {x, 0.1f, 1.0f}, {x, 0.4f, 0.95f}});
    addPlate(trim, {{0.0f, -0.15f, 0.1f}, {0.0f, -0.15f, 0.7f}, {0.0f, -0.3f, 0.75f}});
    return {"tornado_x", {hull, trim, canopy(-1.2f, -0.4f, 0.2f, 0.18f, 0.25f)}};
}

} // namespace

std::vector<GrmeshPart> makeEnduranceHull() {
    GrmeshPart hull = part("hull");
    addDeltaHull(hull, {0.0f, 0.0f, -2.0f}, {0.0f, 0.35f, 1.0f}, {0.0f, -0.3f, 1.0f}, {-1.4f, 0.0f, 0.9f},
                 {1.4f, 0.0f, 0.9f});
    GrmeshPart trim = part("trim");
    addMirroredBox(trim, {0.75f, 0.05f, 0.6f}, {0.1f, 0.1f, 0.4f});
    for (const float x : {-0.75f, 0.75f}) addPlate(trim, {{x, 0.15f, 0.4f}, {x, 0.15f, 1.0f}, {x, 0.45f, 1.0f}});
    return {hull, trim, canopy(-0.9f, 0.0f, 0.1f, 0.25f, 0.35f)};
}

std::vector<ShipModel> makeShipModels() {
    return {bomber(),     guard(),     spawner(),      drone(),        shieldDrone(),  carrier(),
            capital(),    cargo(),     bossFlamy(),    bossRevada(),   bossCatseye(),  bossKongelar(),
            bossAtria(),  bossDaar(),  endurance(),    avalon(),       tornadoX()};
}

} // namespace grelt::meshgen
