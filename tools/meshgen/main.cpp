// meshgen: regenerates the sample tree's binary files.
//
//   build/bin/meshgen [DATA_DIR]     (default: data)
//
// writes DATA_DIR/meshes/{crate,ship,fighter,rock,turret_rack,turret_gun}.grmesh and
// DATA_DIR/textures/{crate,hull,sprite}.png, the trail glow
// DATA_DIR/textures/vfx_atlas/trails/trail_002.png and the PVRTC-compressed
// DATA_DIR/textures/hull_pvrtc.ktx.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/meshgen/KtxWriter.h"
#include "tools/meshgen/MeshGenerator.h"
#include "tools/meshgen/TurretMeshes.h"

int main(int argc, char** argv) {
    using namespace grelt::meshgen;
    const std::filesystem::path root = argc > 1 ? argv[1] : "data";
    std::error_code error;
    std::filesystem::create_directories(root / "meshes", error);
    std::filesystem::create_directories(root / "textures", error);
    std::filesystem::create_directories(root / "textures/vfx_atlas/trails", error);
    bool ok = true;
    ok &= writeFile((root / "meshes/crate.grmesh").string(), writeGrmesh(2, {makeBox("crate", 0.5f, 0.5f, 0.5f)}));
    ok &= writeFile((root / "meshes/ship.grmesh").string(), writeGrmesh(2, makeShip()));
    ok &= writeFile((root / "meshes/fighter.grmesh").string(), writeGrmesh(2, makeFighter()));
    ok &= writeFile((root / "meshes/rock.grmesh").string(), writeGrmesh(2, {makeRock(3.0f)}));
    ok &= writeFile((root / "meshes/turret_rack.grmesh").string(), writeGrmesh(2, {makeTurretRack()}));
    ok &= writeFile((root / "meshes/turret_gun.grmesh").string(), writeGrmesh(2, {makeTurretBarrel()}));
    ok &= writePng((root / "textures/crate.png").string(), makeCratePicture(32));
    ok &= writePng((root / "textures/hull.png").string(), makeHullPicture(32));
    ok &= writePng((root / "textures/sprite.png").string(), makeSpritePicture(16, 16));
    ok &= writePng((root / "textures/vfx_atlas/trails/trail_002.png").string(), makeTrailPicture(32, 4));
    ok &= writeFile((root / "textures/hull_pvrtc.ktx").string(), writePvrtcKtx(makeHullPicture(32)));
    if (!ok) {
        std::fprintf(stderr, "meshgen: could not write into %s\n", root.string().c_str());
        return 1;
    }
    std::printf("meshgen: wrote meshes and textures into %s\n", root.string().c_str());
    return 0;
}
