/*
 * Checks how a material stores its techniques and selects the current one, by name or by index,
 * using small one-pass techniques built by a helper.
 */
#include "engine/render/Material.h"

#include <gtest/gtest.h>

namespace grelt {
namespace {

Technique technique(const char* name, std::uint64_t state) {
    Technique t;
    t.name = Id(name);
    t.passes.emplace_back();
    t.passes.back().state = state;
    return t;
}

TEST(MaterialTest, AppendKeepsTheFirstTechniqueOfAName) {
    Material material("hull");
    // The two states differ so that the check can tell which technique survived.
    material.appendTechnique(technique("main", 0x64));
    material.appendTechnique(technique("main", 0x44));
    ASSERT_EQ(material.techniques().size(), 1u);
    EXPECT_EQ(material.techniques()[0].passes[0].state, 0x64u);
}

TEST(MaterialTest, CurrentTechniqueByNameAndOutOfRangeIndices) {
    Material material;
    EXPECT_EQ(material.getCurrentTechnique(), nullptr);
    material.appendTechnique(technique("a", 1));
    material.appendTechnique(technique("b", 2));
    material.setCurrentTechnique(Id("b"));
    ASSERT_NE(material.getCurrentTechnique(), nullptr);
    EXPECT_EQ(material.getCurrentTechnique()->name, Id("b"));
    material.setCurrentTechnique(Id("missing"));
    EXPECT_EQ(material.getCurrentTechnique()->name, Id("b"));
    // With two techniques the valid indices are 0 and 1. An index outside that range leaves no
    // current technique, whereas a missing name keeps the old one.
    for (std::int32_t index : {-1, 2, 100}) {
        material.setCurrentTechniqueIndex(index);
        EXPECT_EQ(material.getCurrentTechnique(), nullptr) << index;
    }
}

}  // namespace
}  // namespace grelt
