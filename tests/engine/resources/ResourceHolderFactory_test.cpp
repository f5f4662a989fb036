/*
 * Checks that a factory picks a holder by the ending of a path, with letter case significant.
 * Makers that stamp their holders with a tag are registered under several suffixes, then a table
 * of paths runs through the factory, and the tag that comes back tells which maker was chosen.
 */
#include "engine/resources/ResourceHolderFactory.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

// Remembers which suffix made it.
class TaggedHolder final : public IResourceHolder {
public:
    explicit TaggedHolder(std::string tag) : tag(std::move(tag)) {}
    void listDependencies(ResourceDataSource&, std::vector<std::string>&) override {}
    bool decodeStartAsync(ResourceDataSource&, Allocator&) override { return true; }
    void decodeCleanup(Allocator&) override {}
    bool createResource(Allocator&) override { return true; }
    void destroyResource(Allocator&) override {}
    void* getResource() override { return nullptr; }
    std::string tag;
};

ResourceHolderFactory::Make maker(const std::string& tag) {
    return [tag] { return std::make_shared<TaggedHolder>(tag); };
}

// The cast holds only because every maker registered here builds a TaggedHolder; a null holder
// becomes "none".
std::string tagFor(const ResourceHolderFactory& factory, const std::string& path) {
    auto holder = factory.create(path);
    return holder ? static_cast<TaggedHolder&>(*holder).tag : "none";
}

TEST(ResourceHolderFactoryTest, PicksTheHolderBySuffixExactly) {
    ResourceHolderFactory factory;
    // ".gz" registered first still comes after the engine's own kinds.
    EXPECT_TRUE(factory.registerSuffix(".gz", maker("gz")));
    EXPECT_TRUE(factory.registerSuffix(".mesh", maker("mesh")));
    EXPECT_TRUE(factory.registerSuffix(".texture", maker("texture")));
    // A taken suffix and an empty one are refused, and the first maker stays: ring.mesh below
    // still gives "mesh", not "other".
    EXPECT_FALSE(factory.registerSuffix(".mesh", maker("other")));
    EXPECT_FALSE(factory.registerSuffix("", maker("empty")));

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"data/objects/stuff/ring.mesh", "mesh"},
        {"data/objects/stuff/ring.MESH", "none"},
        {"data/t.texture", "texture"},
        {"data/t.texture.gz", "gz"},
        {"mesh", "none"},
        {"", "none"},
    };
    for (const auto& [path, tag] : cases) {
        EXPECT_EQ(tagFor(factory, path), tag) << path;
    }
}

} // namespace
} // namespace grelt
