#include "engine/resources/RenderResourceHolders.h"

#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/engine/resources/RenderResourceFixture.h"
#include "tests/support/AllocationWatch.h"

namespace grelt {
namespace {

// The loader threads do not start, so that the files decode on the thread
// that flushes the load, whose allocations the test runs out.
class RenderResourceHoldersTest : public test::RenderResourceFixture {
protected:
    void SetUp() override {
        RenderResourceFixture::SetUp();
        resources.setLoaderThreadSpawn([](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    }
};

// Every kind of file the renderer's holders read (textures from PNG, KTX and
// WebP, meshes from .grmesh and .obj with their material library, shaders,
// an animated mesh), loaded with memory running out after each allocation
// of their decoding and creation in turn, for a moment and for good: what
// could not load is told out for want of memory, never as a file that does
// not decode, and the sky of a level is never a grey one for want of
// memory. With memory, each loads.
TEST_F(RenderResourceHoldersTest, RunningOutOfMemoryIsToldAsMemoryNeverAsABadFile) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    backend->knownFunctions.push_back("LaserBeam_VertexMain");
    backend->knownFunctions.push_back("LaserBeam_FragmentMain");
    for (const char* path : {"data/objects/skybox/skybox.mesh", "data/objects/skybox/skybox.grmesh",
                             "data/objects/skybox/skybox.mtl", "data/objects/skybox/stars.texture",
                             "data/objects/skybox/stars.png", "data/shaders/laser_beam.shader",
                             "data/textures/hull_pvrtc.texture", "data/textures/hull_pvrtc.ktx",
                             "data/objects/lootbox/box.anim", "data/objects/lootbox/box.xml",
                             "data/objects/lootbox/box.mtl", "data/shaders/lit_mesh.shader",
                             "data/textures/crate.texture", "data/textures/crate.png"}) {
        copyFromDataTree(path);
    }
    files->write("data/cube.obj", test::kObjCube);
    files->write("data/cube.mesh", R"({"path": "data/cube.obj", "material_lib": "data/objects/lootbox/box.mtl"})");
    files->write("data/glow.webp", test::webpFile(16, 8, true));
    files->write("data/glow.texture", R"({"path": "data/glow.webp", "filtering": "TRILINEAR"})");
    for (const std::string path : {"data/objects/skybox/skybox.mesh", "data/textures/hull_pvrtc.texture",
                                   "data/glow.texture", "data/cube.mesh", "data/objects/lootbox/box.anim"}) {
        SCOPED_TRACE(path);
        // Loaded and let go once with memory: what a first load makes once
        // is made, and the load's allocations are counted.
        ASSERT_TRUE(load({path}));
        ASSERT_NE(resources.getResource(Id(path)), nullptr);
        ASSERT_TRUE(resources.loadFailures().empty()) << resources.loadFailures().front().reason;
        ASSERT_TRUE(resources.unloadPackage({path}));
        ASSERT_TRUE(resources.loadPackageAsync({path}));
        ::test::AllocationWatch::count = 0;
        ::test::AllocationWatch::counting = true;
        ASSERT_TRUE(resources.flushLoading());
        ::test::AllocationWatch::counting = false;
        const int allocations = ::test::AllocationWatch::count;
        ASSERT_TRUE(resources.unloadPackage({path}));
        ASSERT_GT(allocations, 0);
        for (int at = 0; at < 2 * allocations; ++at) {
            const int granted = at % allocations;
            const int refusals = at < allocations ? 1 : -1;
            SCOPED_TRACE("memory runs out after " + std::to_string(granted) + " allocations, " +
                         (refusals < 0 ? "for good" : "once"));
            logLines.clear();
            ASSERT_TRUE(resources.loadPackageAsync({path}));
            ::test::AllocationWatch::grants = granted;
            ::test::AllocationWatch::refusals = refusals;
            try {
                resources.flushLoading();
            } catch (const std::bad_alloc&) {
            }
            ::test::AllocationWatch::grants = -1;
            ::test::AllocationWatch::refusals = -1;
            ASSERT_TRUE(resources.flushLoading());
            const bool ranOut = resources.takeOutOfMemory();
            for (const ResourceManager::LoadFailure& failure : resources.loadFailures()) {
                EXPECT_TRUE(failure.reason == "out of memory" || failure.reason == "it cannot be created: out of memory")
                    << failure.path << ": " << failure.reason;
                EXPECT_TRUE(ranOut) << failure.path;
            }
            for (const std::string& line : logLines) {
                EXPECT_EQ(line.find("does not decode"), std::string::npos) << line;
            }
            resources.unloadPackage({path});
        }
    }
}

} // namespace
} // namespace grelt
