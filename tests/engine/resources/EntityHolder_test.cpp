/*
 * Drives the entity description holder first on its own, from a memory source and a counting
 * allocator, then through a resource manager over an in-memory file system. The direct tests
 * follow one description from listing its dependencies through decode and creation to destruction,
 * and count live blocks to show who still holds memory. The manager tests load files by path and
 * look the parsed JSON up again with findDescription, at the stages of decoded, loaded and
 * unloaded.
 */
#include "engine/resources/EntityHolder.h"

#include "engine/resources/MemoryDataSource.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <thread>

namespace grelt {
namespace {

// Uses a fresh holder and an empty list for each call, so the result holds just what this one text
// names, in the order the holder appended it.
std::vector<std::string> dependenciesOf(const std::string& text) {
    MemoryDataSource source(text.data(), static_cast<std::int32_t>(text.size()));
    std::vector<std::string> out;
    EntityHolder().listDependencies(source, out);
    return out;
}

TEST(EntityHolderTest, ListsMeshAndEffectPathsOfTheEntityThenItsChildren) {
    const std::string text = R"({
        "components": [{"type": "sprite_2d", "data": {"path": "data/t.texture"}},
                       {"type": "mesh", "data": {"path": "data/ship.mesh"}}],
        "children": [
            {"components": [{"type": "vfx", "data": {"path": "data/a.vfx"}}]},
            {"components": [{"type": "vfx", "data": {"path": "data/b.vfx"}}, {"type": 7}],
             "children": [{"components": [{"type": "mesh", "data": {}}]}]}
        ]})";
    // The entity's own mesh comes first, then each child in file order. The sprite's texture path
    // is not listed and the component whose type is the number 7 adds nothing, while the nested
    // mesh without a path still gives an entry, the empty string.
    EXPECT_EQ(dependenciesOf(text),
              (std::vector<std::string>{"data/ship.mesh", "data/a.vfx", "data/b.vfx", ""}));
}

TEST(EntityHolderTest, BrokenOrWrongTypedFilesListNothingAndFailToDecode) {
    MallocAllocator allocator;
    // The first two texts do not parse; the others are valid JSON whose root is an array, string,
    // number or null instead of an object. Both groups must end alike, with no dependencies and no
    // resource.
    for (const std::string text : {"", "{\"components\": [", "[1, 2]", "\"text\"", "42", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(dependenciesOf(text).empty());
        MemoryDataSource source(text.data(), static_cast<std::int32_t>(text.size()));
        EntityHolder holder;
        EXPECT_FALSE(holder.decodeStartAsync(source, allocator));
        EXPECT_EQ(holder.getResource(), nullptr);
    }
    // One allocator serves all six texts, so a block kept by any failed decode would still be
    // counted here.
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

TEST(EntityHolderTest, TheDescriptionLivesFromDecodeUntilDestroy) {
    MallocAllocator allocator;
    const std::string text = R"({"components": []})";
    MemoryDataSource source(text.data(), static_cast<std::int32_t>(text.size()));
    EntityHolder holder;
    ASSERT_TRUE(holder.decodeStartAsync(source, allocator));
    ASSERT_NE(holder.getResource(), nullptr);
    // getResource hands out an untyped pointer, so the reader has to know that an entity holder's
    // resource is a Json::Value.
    EXPECT_TRUE(static_cast<Json::Value*>(holder.getResource())->isMember("components"));
    // The one live block belongs to the decoded description. It must be gone after
    // destroyResource, which gets the same allocator that decoding used.
    EXPECT_EQ(allocator.getLiveBlockCount(), 1u);
    EXPECT_TRUE(holder.createResource(allocator));
    holder.destroyResource(allocator);
    EXPECT_EQ(holder.getResource(), nullptr);
    EXPECT_EQ(allocator.getLiveBlockCount(), 0u);
}

class EntityResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fileSystem = std::make_unique<MemoryFileSystem>();
        // The plain pointer is taken before the move, because afterwards the manager owns the file
        // system and the local unique_ptr is null. Tests write their files through it, and it is
        // good only while the manager keeps that file system.
        files = fileSystem.get();
        manager.setFileSystem(std::move(fileSystem));
        // Drops the log text, since some of these tests load broken or absent files on purpose.
        manager.setLogSink([](const std::string&) {});
    }
    ResourceManager manager;
    MemoryFileSystem* files = nullptr;
};

TEST_F(EntityResourceTest, EntityAndWorldFilesShareOneHolderKind) {
    EXPECT_NE(dynamic_cast<EntityHolder*>(manager.createResourceHolder("data/worlds/a.world").get()), nullptr);
    EXPECT_NE(dynamic_cast<EntityHolder*>(manager.createResourceHolder("data/entities/a.entity").get()), nullptr);
    // The suffix is compared with its case, so an upper-case ending matches no holder kind and
    // gives null.
    EXPECT_EQ(manager.createResourceHolder("data/entities/a.ENTITY"), nullptr);
}

TEST_F(EntityResourceTest, TheDescriptionIsVisibleBetweenDecodeAndCreation) {
    files->write("data/e.entity", R"({"components": [{"type": "tags", "data": {"tags": ["x"]}}]})");
    ASSERT_TRUE(manager.loadPackageAsync({"data/e.entity"}));
    // No poll runs here, so the entity cannot be created yet.
    while (manager.getResource(Id("data/e.entity")) == nullptr) {
        std::this_thread::yield();
    }
    // A description that can be fetched is not yet a loaded resource: decoding has published it,
    // but the creation step waits for flushLoading below. Code that looks at descriptions early
    // must not take a non-null result as loaded.
    EXPECT_FALSE(manager.isLoaded(Id("data/e.entity")));
    const Json::Value* description = EntityHolder::findDescription(manager, "data/e.entity");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ((*description)["components"][0]["type"].asString(), "tags");
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(manager.isLoaded(Id("data/e.entity")));
    EXPECT_TRUE(manager.unloadPackage({"data/e.entity"}));
    EXPECT_EQ(EntityHolder::findDescription(manager, "data/e.entity"), nullptr);
}

TEST_F(EntityResourceTest, ABrokenEntityFileFailsOnlyItself) {
    files->write("data/bad.entity", R"({"components": [)");
    files->write("data/array.entity", R"([{"components": []}])");
    files->write("data/good.entity", R"({"children": []})");
    // Three of the four paths fail: one is cut short, one has an array as its root and one was
    // never written. The load and the flush still return true, so success has to be checked per
    // file.
    ASSERT_TRUE(manager.loadPackageAsync({"data/bad.entity", "data/array.entity", "data/good.entity", "data/no.entity"}));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_EQ(EntityHolder::findDescription(manager, "data/bad.entity"), nullptr);
    EXPECT_EQ(EntityHolder::findDescription(manager, "data/array.entity"), nullptr);
    EXPECT_EQ(EntityHolder::findDescription(manager, "data/no.entity"), nullptr);
    EXPECT_NE(EntityHolder::findDescription(manager, "data/good.entity"), nullptr);
    // Failed files leave no entry in the table, yet the unload below takes the same full list and
    // returns true.
    EXPECT_EQ(manager.getResourceCount(), 1u);
    EXPECT_TRUE(manager.unloadPackage({"data/bad.entity", "data/array.entity", "data/good.entity", "data/no.entity"}));
}

} // namespace
} // namespace grelt
