/*
 * Covers the 32-bit Id hashed from text, whose values must stay equal to those in saved data. One
 * table fixes the hashes and another the parsing of decimal text back into an Id. The remaining
 * tests cover the empty Id, agreement between constructors, and use as a map key.
 */
#include "engine/core/Id.h"

#include <gtest/gtest.h>
#include <unordered_map>

namespace grelt {
namespace {

struct HashCase {
    const char* text;
    std::uint32_t expected;
};

class IdHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(IdHash, MatchesTheSavedDataValues) {
    EXPECT_EQ(Id(GetParam().text).getId(), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, IdHash,
                         ::testing::Values(HashCase{"", 0x811C9DC5u}, HashCase{"a", 0xE40C292Cu},
                                           HashCase{"abc", 0x1A47E90Bu},
                                           // Sign-extended bytes: textbook FNV-1a gives 0x1E9DE8C1.
                                           HashCase{"\xC3\xA9", 0x3CFA68C1u}));

// As a signed char, byte 0xC3 widens to 0xFFFFFFC3, so the XOR also flips the upper 24 bits. Bytes
// below 0x80 widen the same way signed or unsigned.
TEST(Id, SignExtensionDiffersFromTextbookFnvForHighBytes) {
    auto textbook = [](const char* text) {
        std::uint32_t h = 0x811C9DC5u;
        for (const char* p = text; *p; ++p) {
            h ^= static_cast<unsigned char>(*p);
            h *= 16777619u;
        }
        return h;
    };
    EXPECT_EQ(textbook("\xC3\xA9"), 0x1E9DE8C1u);
    EXPECT_NE(Id("\xC3\xA9").getId(), textbook("\xC3\xA9"));
    // ASCII text is the same either way.
    EXPECT_EQ(Id("data/objects/ship.mesh").getId(), textbook("data/objects/ship.mesh"));
}

// The empty Id is the hash's start value, 0x811C9DC5 or 2166136261 in decimal, and not zero.
TEST(Id, DefaultIsEmptyAndPrintsAsDecimal) {
    Id id;
    EXPECT_TRUE(id.empty());
    EXPECT_EQ(id, Id(""));
    EXPECT_EQ(id.toString(), "2166136261");
    EXPECT_FALSE(Id("x").empty());
}

TEST(Id, ConstructorsAgreeAndStopAtNul) {
    EXPECT_EQ(Id("hangar"), Id(std::string("hangar")));
    EXPECT_EQ(Id("hangar"), Id(std::string_view("hangar")));
    // The explicit length of 11 puts the NUL and "tail" inside the view, yet only "hangar" is
    // hashed.
    EXPECT_EQ(Id(std::string_view("hangar\0tail", 11)), Id("hangar"));
    EXPECT_TRUE(Id(static_cast<const char*>(nullptr)).empty());
    static_assert(Id("abc").getId() == 0x1A47E90Bu, "usable in constant expressions");
}

struct ParseCase {
    const char* text;
    std::uint32_t expected;
};

class IdFromString : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IdFromString, ReadsTheLeadingDecimalNumber) {
    EXPECT_EQ(Id::fromString(GetParam().text).getId(), GetParam().expected) << GetParam().text;
}

// Leading blanks are skipped and reading stops at the first non-digit, so "17abc" gives 17; text
// without a leading number gives 0.
INSTANTIATE_TEST_SUITE_P(Table, IdFromString,
                         ::testing::Values(ParseCase{"2166136261", 0x811C9DC5u}, ParseCase{"  42", 42u},
                                           ParseCase{"17abc", 17u}, ParseCase{"abc", 0u}, ParseCase{"", 0u},
                                           ParseCase{"4294967295", 0xFFFFFFFFu}));

// The text form is the hash in decimal, not the original name, so fromString must parse it rather
// than hash it again.
TEST(Id, TextFormRoundTrips) {
    const Id id("ss_daar_battle_14");
    EXPECT_EQ(Id::fromString(id.toString()), id);
    EXPECT_FALSE(Id::fromString("nothing").empty()) << "no number is value 0, not the empty Id";
}

// std::hash passes the stored value through unchanged, and ordering compares the numbers, not the
// names.
TEST(Id, IdentityHashAndOrdering) {
    EXPECT_EQ(std::hash<Id>{}(Id("abc")), 0x1A47E90Bu);
    std::unordered_map<Id, int> map{{Id("a"), 1}, {Id("b"), 2}};
    EXPECT_EQ(map.at(Id("b")), 2);
    EXPECT_LT(Id::fromValue(1), Id::fromValue(2));
}

} // namespace
} // namespace grelt
