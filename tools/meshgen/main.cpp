// meshgen: regenerates the sample tree's binary files.
//
//   build/bin/meshgen [DATA_DIR]     (default: data)
//
// writes DATA_DIR/meshes/{crate,ship,fighter,rock,turret_rack,turret_gun,shield,shield_impact}.grmesh and
// DATA_DIR/textures/{crate,hull,sprite}.png, the trail glow
// DATA_DIR/textures/vfx_atlas/trails/trail_002.png and the PVRTC-compressed
// DATA_DIR/textures/hull_pvrtc.ktx; the mining field's asteroids, their
// pieces and the micro-asteroids under DATA_DIR/objects/asteroids/ with
// their stone picture, the mining beam's two glows under
// DATA_DIR/textures/vfx_atlas/weapons/ and the mining debris atlas under
// DATA_DIR/textures/vfx_atlas/mining/; a level's scenery: the debris shards
// DATA_DIR/objects/stuff/broken_details/debris/BD9 to BD20, the sky
// DATA_DIR/objects/skybox/ with its stars, the glow
// DATA_DIR/textures/vfx_atlas/ship_effects/Glow.png and the lens flare's
// and the sun's pictures under DATA_DIR/textures/vfx_atlas/lens_flare/;
// the mining exit's ring DATA_DIR/objects/stuff/ring.grmesh and the
// free-hunt portal DATA_DIR/objects/stuff/portal_big/portal.grmesh; and the
// models of the ship kinds, DATA_DIR/meshes/NAME.grmesh each (bomber, guard,
// spawner, drone, shield_drone, carrier, capital, cargo, the bosses
// boss_flamy, boss_revada, boss_catseye, boss_kongelar, boss_atria,
// boss_daar, and the player's endurance, avalon and tornado_x), with the
// Endurance's collision hull DATA_DIR/meshes/endurance_hull.grmesh.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/meshgen/KtxWriter.h"
#include "tools/meshgen/MeshGenerator.h"
#include "tools/meshgen/SceneryArt.h"
#include "tools/meshgen/ShipModels.h"
#include "tools/meshgen/TurretMeshes.h"

int main(int argc, char** argv) {
    using namespace grelt::meshgen;
    const std::filesystem::path root = argc > 1 ? argv[1] : "data";
    std::error_code error;
    std::filesystem::create_directories(root / "meshes", error);
    std::filesystem::create_directories(root / "textures", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/trails", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/weapons", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/mining", error);
    std::filesystem::create_directories(root / "objects/asteroids", error);
    std::filesystem::create_directories(root / "objects/stuff/broken_details/debris", error);
    std::filesystem::create_directories(root / "objects/skybox", error);
    std::filesystem::create_directories(root / "objects/stuff/portal_big", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/ship_effects", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/lens_flare", error);
    bool ok = true;
    ok &= writeFile((root / "meshes/crate.grmesh").string(), writeGrmesh(2, {makeBox("crate", 0.5f, 0.5f, 0.5f)}));
    ok &= writeFile((root / "meshes/ship.grmesh").string(), writeGrmesh(2, makeShip()));
    ok &= writeFile((root / "meshes/fighter.grmesh").string(), writeGrmesh(2, makeFighter()));
    ok &= writeFile((root / "meshes/rock.grmesh").string(), writeGrmesh(2, {makeRock(3.0f)}));
    for (const ShipModel& model : makeShipModels()) {
        ok &= writeFile((root / "meshes" / (model.name + ".grmesh")).string(), writeGrmesh(2, model.parts));
    }
    ok &= writeFile((root / "meshes/endurance_hull.grmesh").string(), writeGrmesh(2, makeEnduranceHull()));
    ok &= writeFile((root / "meshes/turret_rack.grmesh").string(), writeGrmesh(2, {makeTurretRack()}));
    ok &= writeFile((root / "meshes/turret_gun.grmesh").string(), writeGrmesh(2, {makeTurretBarrel()}));
    ok &= writeFile((root / "meshes/shield.grmesh").string(), writeGrmesh(2, {makeShieldSphere("shield", 1.0f, 8, 12)}));
    ok &= writeFile((root / "meshes/shield_impact.grmesh").string(),
                    writeGrmesh(2, {makeBox("shield_impact", 0.12f, 0.12f, 0.02f)}));
    ok &= writePng((root / "textures/crate.png").string(), makeCratePicture(32));
    ok &= writePng((root / "textures/hull.png").string(), makeHullPicture(32));
    ok &= writePng((root / "textures/sprite.png").string(), makeSpritePicture(16, 16));
    ok &= writePng((root / "textures/vfx_atlas/trails/trail_002.png").string(), makeTrailPicture(32, 4));
    ok &= writeFile((root / "textures/hull_pvrtc.ktx").string(), writePvrtcKtx(makeHullPicture(32)));

    const std::filesystem::path asteroids = root / "objects/asteroids";
    const auto writeMesh = [&](const std::string& name, const std::vector<GrmeshPart>& parts) {
        return writeFile((asteroids / (name + ".grmesh")).string(), writeGrmesh(2, parts));
    };
    RockShape big;
    big.lumpStride = 7;
    RockShape long_;
    long_.lumpStride = 3;
    long_.stretch = {1.3f, 0.8f, 0.9f};
    ok &= writeMesh("asteroid_01", {makeLumpyRock("asteroid", 4.0f, big)});
    ok &= writeMesh("asteroid_02", {makeLumpyRock("asteroid", 3.0f, long_)});
    // Two alternative sets per asteroid: three smaller pieces or two halves.
    for (const auto& [name, radius] : {std::pair<std::string, float>{"asteroid_01", 4.0f}, {"asteroid_02", 3.0f}}) {
        const std::vector<GrmeshPart> thirds = makeAsteroidPieces("asteroid", radius, 3);
        const std::vector<GrmeshPart> halves = makeAsteroidPieces("asteroid", radius, 2);
        for (std::size_t i = 0; i < thirds.size(); ++i) {
            ok &= writeMesh(name + "_piece_" + std::to_string(i + 1), {thirds[i]});
        }
        for (std::size_t i = 0; i < halves.size(); ++i) {
            ok &= writeMesh(name + "_half_" + std::to_string(i + 1), {halves[i]});
        }
    }
    RockShape micro2;
    micro2.lumpStride = 4;
    micro2.stretch = {1.2f, 0.9f, 1.0f};
    ok &= writeMesh("microasteroid1", {makeLumpyRock("asteroid", 1.0f, big)});
    ok &= writeMesh("microasteroid2", {makeLumpyRock("asteroid", 0.8f, micro2)});
    ok &= writePng((asteroids / "asteroid.png").string(), makeAsteroidPicture(32));
    ok &= writePng((root / "textures/vfx_atlas/weapons/plasma_beam_stream_green.png").string(),
                   makeBeamPicture(32, 16, 60, 255, 110));
    ok &= writePng((root / "textures/vfx_atlas/weapons/plasma_beam_heavy_red.png").string(),
                   makeBeamPicture(32, 16, 255, 70, 40));
    ok &= writePng((root / "textures/vfx_atlas/mining/asteroid_debris.png").string(), makeDebrisAtlasPicture(16, 4, 2));

    for (int piece = 9; piece <= 20; ++piece) {
        const std::string name = "BD" + std::to_string(piece) + ".grmesh";
        ok &= writeFile((root / "objects/stuff/broken_details/debris" / name).string(),
                        writeGrmesh(2, {makeDebrisShard(piece)}));
    }
    ok &= writeFile((root / "objects/skybox/skybox.grmesh").string(), writeGrmesh(2, {makeSkybox(10.0f, 12, 24)}));
    ok &= writePng((root / "objects/skybox/stars.png").string(), makeStarsPicture(1024, 512));
    ok &= writePng((root / "textures/vfx_atlas/ship_effects/Glow.png").string(), makeGlowPicture(32));
    const std::filesystem::path lens = root / "textures/vfx_atlas/lens_flare";
    ok &= writePng((lens / "lens5.png").string(), makeLensDiscPicture(32));
    ok &= writePng((lens / "lensflare3.png").string(), makeLensRingPicture(32));
    ok &= writePng((lens / "lens2.png").string(), makeLensHexagonPicture(32));
    ok &= writePng((lens / "sun_rays.png").string(), makeSunRaysPicture(64));
    // Unit-sized: the factory scales them to the portal's size.
    ok &= writeFile((root / "objects/stuff/ring.grmesh").string(),
                    writeGrmesh(2, {makeRing("ring", 0.5f, 0.05f, 48, 10)}));
    ok &= writeFile((root / "objects/stuff/portal_big/portal.grmesh").string(),
                    writeGrmesh(2, {makeRing("portal_frame", 1.0f, 0.12f, 64, 12),
                                    makeRing("portal_glow", 0.86f, 0.025f, 64, 6)}));
    if (!ok) {
        std::fprintf(stderr, "meshgen: could not write into %s\n", root.string().c_str());
        return 1;
    }
    std::printf("meshgen: wrote meshes and textures into %s\n", root.string().c_str());
    return 0;
}
