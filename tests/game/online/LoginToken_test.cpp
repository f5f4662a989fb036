/*
 * Checks the login token from its building blocks upwards: Base64 in two alphabets, HMAC-SHA256,
 * and the signed token made from both. The blocks are held against fixed vectors, while the token
 * is compared with one assembled by the loopback server's own encoder and HMAC, so a mistake in
 * the client's code is not repeated in the expected value. The token is header, payload and tag
 * joined by dots, the tag covering the encoded text of the first two. The same claims, key and
 * issue time must give the same token, and several tests rely on that.
 */
#include "game/online/LoginToken.h"

#include "tools/gameserver/LoopbackGameServer.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <openssl/sha.h>

namespace zorva {
namespace {

// Takes the characters without a terminating zero, which would otherwise change encodings and
// tags.
std::vector<std::uint8_t> loginTokenBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Reads two digits per byte, so "0102" gives 1 and 2. A single digit left at the end is ignored,
// and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<std::uint8_t> loginTokenHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string loginTokenToHex(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // The high half comes first, so 0xB0 is written as "b0", the lower-case form used by the
        // expected tags.
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

// Inputs of zero to six bytes pass through each padding length: a group of one byte ends in two
// signs, two bytes in one, three bytes in none. The second argument picks the alphabet, and both
// alphabets keep the padding.
TEST(Base64, Rfc4648VectorsInBothAlphabets) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, expected] : vectors) {
        EXPECT_EQ(base64Encode(std::string(input), 0), expected) << input;
        EXPECT_EQ(base64Encode(std::string(input), 1), expected) << input;
        EXPECT_EQ(base64Encode(loginTokenBytes(input), 7), expected) << "any flag but 1 is the standard alphabet";
    }
}

// 0xFB 0xFF splits into the six-bit values 62, 63 and 60, giving "+/8=" or "-_8=". The last row
// holds the values 0 to 7 and reads the same in both alphabets.
TEST(Base64, GroupValues62And63AreTheOnlyOnesThatDiffer) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* standard;
        const char* urlSafe;
    } cases[] = {
        {{0xFB, 0xFF}, "+/8=", "-_8="},
        {{0xFF, 0xFF, 0xFF}, "////", "____"},
        {{0xF8}, "+A==", "-A=="},
        {{0x00, 0x10, 0x83, 0x10, 0x51, 0x87}, "ABCDEFGH", "ABCDEFGH"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes, 0), c.standard);
        EXPECT_EQ(base64Encode(c.bytes, 1), c.urlSafe);
        // The overload taking a pointer and a length must agree with the one taking a vector.
        EXPECT_EQ(base64Encode(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), 1), c.urlSafe);
    }
}

TEST(HmacSha256, Rfc4231Vectors) {
    const struct {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        const char* tag;
        // Passed as the room in the output buffer and expected back as the count of bytes written.
        // The row with 16 asks for a shortened tag, so its text has 32 digits instead of 64.
        std::size_t length;
    } vectors[] = {
        {std::vector<std::uint8_t>(20, 0x0b), loginTokenBytes("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", 32},
        {loginTokenBytes("Jefe"), loginTokenBytes("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", 32},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe", 32},
        {loginTokenHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<std::uint8_t>(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b", 32},
        {std::vector<std::uint8_t>(20, 0x0c), loginTokenBytes("Test With Truncation"),
         "a3b6167473100ee06e0c796c2955552b", 16},
        {std::vector<std::uint8_t>(131, 0xaa), loginTokenBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", 32},
        {std::vector<std::uint8_t>(131, 0xaa),
         loginTokenBytes("This is a test using a larger than block-size key and a larger than block-size data. The "
                         "key needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2", 32},
    };
    for (const auto& v : vectors) {
        std::uint8_t out[32] = {};
        // The return value decides how much of the buffer is turned into text, so a wrong count
        // also shows up as a wrong tag.
        const std::size_t n = hmacSha256(v.key.data(), v.key.size(), v.data.data(), v.data.size(), out, v.length);
        EXPECT_EQ(n, v.length);
        EXPECT_EQ(loginTokenToHex(out, n), v.tag);
    }
}

// The tag is 32 bytes long. More room leaves the rest of the buffer alone, and less room cuts the
// tag short.
TEST(HmacSha256, WritesAtMostTheTagAndNeverPastTheBuffer) {
    const std::vector<std::uint8_t> key = loginTokenBytes("key");
    const std::vector<std::uint8_t> data = loginTokenBytes("data");
    // Twice the tag's size and filled with a marker, so a write past byte 31 becomes visible.
    std::uint8_t full[64];
    std::fill(std::begin(full), std::end(full), 0xEE);
    EXPECT_EQ(hmacSha256(key.data(), key.size(), data.data(), data.size(), full, sizeof(full)), 32u);
    for (std::size_t i = 32; i < sizeof(full); ++i) {
        EXPECT_EQ(full[i], 0xEE) << "byte " << i << " beyond the tag is untouched";
    }
    // One byte more than the size passed in; the last one is a guard that must keep its marker.
    std::uint8_t part[17];
    part[16] = 0xEE;
    EXPECT_EQ(hmacSha256(key.data(), key.size(), data.data(), data.size(), part, 16), 16u);
    EXPECT_EQ(part[16], 0xEE);
    // A shortened tag is the beginning of the full one, not a different value.
    EXPECT_TRUE(std::equal(part, part + 16, full));
}

// SHA-256 works on blocks of 64 bytes, and HMAC replaces a longer key by its digest. The key of
// 100 bytes and its 32-byte digest must therefore produce the same tag.
TEST(HmacSha256, AKeyLongerThanABlockActsAsItsDigest) {
    std::vector<std::uint8_t> key(100);
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Gives a varied key whose values wrap at 256: index 36 yields 253 and index 37 yields
        // 260, stored as 4.
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(key.data(), key.size(), digest);
    const std::vector<std::uint8_t> data = loginTokenBytes("payload");
    std::uint8_t withKey[32];
    std::uint8_t withDigest[32];
    hmacSha256(key.data(), key.size(), data.data(), data.size(), withKey, 32);
    hmacSha256(digest, sizeof(digest), data.data(), data.size(), withDigest, 32);
    EXPECT_EQ(loginTokenToHex(withKey, 32), loginTokenToHex(withDigest, 32));
}

constexpr const char* kTokenTestKey = "TestFleetLedger::BeaconRelayIndex::LoopbackSignalPath";

TEST(LoginToken, EqualsATokenBuiltIndependentlyFromTheSameTexts) {
    // The claims are added out of order and one is a boolean, so the test also covers the sorting
    // and the conversion of true to the text "true".
    Json::Value claims(Json::objectValue);
    claims["CreateAccount"] = true;
    claims["LoginDeviceId"] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    claims["LoginDeviceModel"] = "x86_64";
    claims["DeviceId"] = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    claims["DeviceModel"] = "x86_64";
    const std::int64_t issuedAt = 1709622489;

    // The header and payload as the writer lays them out: two blanks of
    // indentation, keys in byte order, every value a text.
    const std::string header = "{\n  \"alg\" : \"HS256\",\n  \"typ\" : \"JWS\"\n}";
    // The three claims at the end are added by the token builder. The expiry is the issue time
    // plus 172800 seconds, two days: 1709622489 becomes 1709795289.
    const std::string payload = "{\n"
                                "  \"CreateAccount\" : \"true\",\n"
                                "  \"DeviceId\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
                                "  \"DeviceModel\" : \"x86_64\",\n"
                                "  \"LoginDeviceId\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
                                "  \"LoginDeviceModel\" : \"x86_64\",\n"
                                "  \"exp\" : \"1709795289\",\n"
                                "  \"iat\" : \"1709622489\",\n"
                                "  \"iss\" : \"quorlith2\"\n"
                                "}";
    using Server = gameserver::LoopbackGameServer;
    // The tag is computed over this encoded text including the dot, not over the raw JSON, so any
    // change in blanks or key order changes the whole token.
    const std::string signingInput = Server::base64UrlEncode(header) + "." + Server::base64UrlEncode(payload);
    const std::string expected =
        signingInput + "." + Server::base64UrlEncode(Server::hmacSha256(kTokenTestKey, signingInput));

    const std::string token = makeJwtHS256(claims, kTokenTestKey, issuedAt);
    EXPECT_EQ(token, expected);
    // 32 bytes are 256 bits, which need 43 characters of six bits. The encoder on its own would
    // add one padding sign, which the token must not carry.
    EXPECT_EQ(token.size() - token.rfind('.') - 1, 43u) << "an unpadded 32-byte tag";
    EXPECT_EQ(token.find('='), std::string::npos);
}

// Zero must count as a real issue time and not as a missing one. The largest value exceeds a
// signed 32-bit integer, so a narrower type on the way would corrupt the text.
TEST(LoginToken, LifetimeIsDecimalTextAndEmptyClaimsLeaveTheStandardOnes) {
    for (const std::int64_t issuedAt : {std::int64_t{0}, std::int64_t{1709622489}, std::int64_t{4102444800}}) {
        const std::string token = makeJwtHS256(Json::Value(Json::objectValue), kTokenTestKey, issuedAt);
        // The payload lies between the two dots; neither the encoding nor its alphabet contains a
        // dot, so the search is unambiguous.
        const std::size_t first = token.find('.');
        const std::size_t second = token.find('.', first + 1);
        bool ok = false;
        const std::string payload =
            gameserver::LoopbackGameServer::base64UrlDecode(token.substr(first + 1, second - first - 1), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(payload, "{\n  \"exp\" : \"" + std::to_string(issuedAt + 172800) + "\",\n  \"iat\" : \"" +
                               std::to_string(issuedAt) + "\",\n  \"iss\" : \"quorlith2\"\n}");
    }
}

// Without an issue time the builder reads the clock itself, and the second may change during the
// call. The test therefore notes the time on both sides and accepts a match with any second in
// that span.
TEST(LoginToken, TheSystemClockGivesTheIssueTime) {
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string token = makeJwtHS256(Json::Value(Json::objectValue), kTokenTestKey);
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    bool matched = false;
    for (auto t = before; t <= after; ++t) {
        matched = matched || token == makeJwtHS256(Json::Value(Json::objectValue), kTokenTestKey, t);
    }
    EXPECT_TRUE(matched);
}

} // namespace
} // namespace zorva
