#include "game/state/Xxtea.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zorva {
namespace {

std::string xxteaHex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char buffer[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02x", b);
        text += buffer;
    }
    return text;
}

std::vector<std::uint8_t> xxteaBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Known answers, made once by XXTEA as the cipher's authors published it
// (corrected block TEA), written in Python from that description apart
// from our C++: the data framed with its length word and enciphered under
// the key cut at its first NUL and padded to 16 bytes.
TEST(XxteaTest, MatchesAnIndependentImplementation) {
    struct Case {
        std::string key;
        std::vector<std::uint8_t> data;
        const char* enciphered;
    };
    const Case cases[] = {
        {"sixteen chars ok", xxteaBytes("A"), "b6471e9db78631a8"},
        {"sixteen chars ok", xxteaBytes("four"), "11f4d0732d9551e1"},
        {"short", xxteaBytes("five!"), "8840e93b994b8209e9304b63"},
        {"k", xxteaBytes(R"({"ver":10,"m_currency":{"amount":1200}})"),
         "805335982d37c24edbc4061bb785b553c30939deb0a44244bfe154b1c07b6d80a73fa18d676a0cc8b279d9c2"},
        // Only the first 16 bytes of a longer key count.
        {"a key longer than sixteen", std::vector<std::uint8_t>(200, 0xC3),
         "4f0bbed8ac9b661942dfbf231edda3eeb2cadd37624a590de8a7ba170022e7bc83181c38c353ad5660402ed42d70e0a6"
         "b2434d33211d99ddb5877d120d86cfb8cd27ab5439f2200e1f5f122dfac11d090d7fc89e100fc53d6c0d3e0170641862"
         "0420ef0d4551a114eab5e7c57d0988188a8822dd1aba911b807883335cb9ef511967bf91d2e542a9de181d5e5b7c1987"
         "c186bec95710391b3a5631de289baeec6ca5a5a4c9d2c6786f20b4c9246c028a2fcf148a550c4a3bd14cc25f31712de2"
         "7b55f238612a8b41939aa9c3"},
    };
    for (const Case& c : cases) {
        const auto ours = xxteaEncrypt(c.data, c.key);
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(xxteaHex(*ours), c.enciphered) << "key \"" << c.key << "\", " << c.data.size() << " bytes";
        EXPECT_EQ(xxteaDecrypt(*ours, c.key), c.data);
    }
}

TEST(XxteaTest, FramesTheLengthAndChecksItOnTheWayBack) {
    for (std::size_t length : {1u, 3u, 4u, 5u, 8u, 9u, 1000u}) {
        const std::vector<std::uint8_t> data(length, 0x5A);
        const auto sealed = xxteaEncrypt(data, "key");
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->size(), 4 * ((length + 3) / 4 + 1)) << length;
        EXPECT_EQ(xxteaDecrypt(*sealed, "key"), data) << length;
    }
    EXPECT_FALSE(xxteaEncrypt({}, "key").has_value());
    EXPECT_FALSE(xxteaDecrypt({}, "key").has_value());
    // One word is too short for the cipher.
    EXPECT_FALSE(xxteaDecrypt(xxteaBytes("abcd"), "key").has_value());
    // A wrong key makes the length word nonsense (with this data, for certain).
    const auto sealed = xxteaEncrypt(xxteaBytes("a saved game"), "key");
    EXPECT_FALSE(xxteaDecrypt(*sealed, "other key").has_value());
    // The key stops at its first NUL.
    EXPECT_EQ(xxteaDecrypt(*sealed, std::string("key\0ignored", 11)), xxteaBytes("a saved game"));
}

} // namespace
} // namespace zorva
