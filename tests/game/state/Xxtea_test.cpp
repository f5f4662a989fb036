#include "game/state/Xxtea.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/game/state/PythonRunner.h"

namespace zorva {
namespace {

// XXTEA as the cipher's authors published it (corrected block TEA), written
// here in Python from that description, independently of our C++: its
// output is the known answer ours must match. It reads "KEYHEX DATAHEX" and
// writes the enciphered bytes, framed with the length word, in hex.
constexpr const char* kXxteaReferencePy = R"PY(
import sys, struct
D = 0x9E3779B9
M = 0xFFFFFFFF
def mx(s, y, z, p, e, k):
    return ((((z >> 5) ^ ((y << 2) & M)) + ((y >> 3) ^ ((z << 4) & M))) ^ ((s ^ y) + (k[(p & 3) ^ e] ^ z))) & M
def btea_encrypt(v, k):
    n = len(v)
    rounds = 6 + 52 // n
    s = 0
    z = v[n - 1]
    while rounds > 0:
        s = (s + D) & M
        e = (s >> 2) & 3
        for p in range(n - 1):
            y = v[p + 1]
            v[p] = (v[p] + mx(s, y, z, p, e, k)) & M
            z = v[p]
        p = n - 1
        y = v[0]
        v[n - 1] = (v[n - 1] + mx(s, y, z, p, e, k)) & M
        z = v[n - 1]
        rounds -= 1
    return v
key_hex, data_hex = sys.argv[1], sys.argv[2]
key = bytes.fromhex(key_hex).split(b"\0")[0][:16].ljust(16, b"\0")
k = list(struct.unpack("<4I", key))
data = bytes.fromhex(data_hex)
padded = data + b"\0" * (-len(data) % 4)
v = list(struct.unpack("<%dI" % (len(padded) // 4), padded)) + [len(data)]
print(struct.pack("<%dI" % len(v), *btea_encrypt(v, k)).hex())
)PY";

std::string xxteaHex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char buffer[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02x", b);
        text += buffer;
    }
    return text;
}

std::string xxteaReference(const std::string& key, const std::vector<std::uint8_t>& data) {
    return testing::runPython(kXxteaReferencePy,
                              {xxteaHex(std::vector<std::uint8_t>(key.begin(), key.end())) + "00", xxteaHex(data)});
}

std::vector<std::uint8_t> xxteaBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(XxteaTest, MatchesAnIndependentImplementation) {
    struct Case {
        std::string key;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {"sixteen chars ok", xxteaBytes("A")},
        {"sixteen chars ok", xxteaBytes("four")},
        {"short", xxteaBytes("five!")},
        {"k", xxteaBytes(R"({"ver":10,"m_currency":{"amount":1200}})")},
        // Only the first 16 bytes of a longer key count.
        {"a key longer than sixteen", std::vector<std::uint8_t>(200, 0xC3)},
    };
    for (const Case& c : cases) {
        const auto ours = xxteaEncrypt(c.data, c.key);
        ASSERT_TRUE(ours.has_value());
        const std::string reference = xxteaReference(c.key, c.data);
        ASSERT_FALSE(reference.empty()) << "the reference implementation did not run";
        EXPECT_EQ(xxteaHex(*ours), reference) << "key \"" << c.key << "\", " << c.data.size() << " bytes";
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
