/*
 * Builds the signed login text in three layers: base64 encoding, an HMAC-SHA256 tag, and the
 * assembly of header, payload and signature. makeJwtHS256 serialises two JSON objects, encodes
 * each with the URL-safe alphabet, strips the padding and signs the joined text, so the signature
 * covers the very characters that are sent. The functions share no changing state: the key comes
 * in from the caller, and loginSigningKey supplies the build's own.
 */
#include "game/online/LoginToken.h"

#include "engine/core/JsonUtils.h"

#include <algorithm>
#include <chrono>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>
#include <cstring>
#include <json/value.h>

#ifndef ZORVA_LOGIN_SIGNING_KEY
#error "ZORVA_LOGIN_SIGNING_KEY is set by the build"
#endif

namespace zorva {
namespace {

// The URL-safe alphabet first, the standard one second: the alphabet flag
// picks a half.
constexpr char kAlphabets[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// base64Encode always pads, but the parts of a compact token carry no "=", so it is taken off
// afterwards.
std::string withoutPadding(std::string text) {
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string base64Encode(const std::uint8_t* bytes, std::uint32_t count, int alphabet) {
    const char* table = alphabet == 1 ? kAlphabets : kAlphabets + 64;
    std::string out;
    // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((static_cast<std::size_t>(count) + 2) / 3 * 4);
    std::uint32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        // Three bytes make 24 bits, read from the top as four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5 and 46, so "TWFu".
        const std::uint32_t group = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += table[(group >> 18) & 63];
        out += table[(group >> 12) & 63];
        out += table[(group >> 6) & 63];
        out += table[group & 63];
    }
    // One byte left over fills two characters, the missing bits being zero: "M" gives indexes 19
    // and 16, so "TQ==".
    if (count - i == 1) {
        const std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        out += table[(group >> 18) & 63];
        out += table[(group >> 12) & 63];
        out += "==";
    } else if (count - i == 2) {
        // Two bytes left over fill three characters: "Ma" gives "TWE=".
        const std::uint32_t group = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8);
        out += table[(group >> 18) & 63];
        out += table[(group >> 12) & 63];
        out += table[(group >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes, int alphabet) {
    return base64Encode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), alphabet);
}

std::string base64Encode(const std::string& text, int alphabet) {
    return base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()),
                        alphabet);
}

std::size_t hmacSha256(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* data,
                       std::size_t dataLength, std::uint8_t* out, std::size_t outLength) {
    CryptoPP::HMAC<CryptoPP::SHA256> mac(key, keyLength);
    mac.Update(data, dataLength);
    std::uint8_t tag[CryptoPP::SHA256::DIGESTSIZE];
    mac.Final(tag);
    // A shorter `out` gets the front of the tag; a longer one keeps its remaining bytes unwritten.
    const std::size_t n = std::min<std::size_t>(outLength, sizeof(tag));
    std::memcpy(out, tag, n);
    return n;
}

std::string makeJwtHS256(const Json::Value& claims, const char* signingKey) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return makeJwtHS256(claims, signingKey, std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string makeJwtHS256(const Json::Value& claims, const char* signingKey, std::int64_t issuedAt) {
    Json::Value header(Json::objectValue);
    header["alg"] = "HS256";
    header["typ"] = "JWS";

    Json::Value payload(Json::objectValue);
    // Both times are texts: an `issuedAt` of 1000 gives "1000" here and "173800" for the expiry.
    payload["iat"] = std::to_string(issuedAt);
    payload["exp"] = std::to_string(issuedAt + kLoginTokenLifetimeSeconds);
    payload["iss"] = kLoginTokenIssuer;
    // Claims that are not an object leave just the three fixed fields. Claims are added after
    // those, so one of the same name replaces the fixed value.
    if (claims.isObject()) {
        for (const std::string& name : claims.getMemberNames()) {
            const Json::Value& value = claims[name];
            // Claims are scalars; an object or a list has no text form to send.
            if (!value.isObject() && !value.isArray()) {
                payload[name] = value.asString();
            }
        }
    }

    const std::string signingInput = withoutPadding(base64Encode(grelt::JsonUtils::toString(header), 1)) + "." +
                                     withoutPadding(base64Encode(grelt::JsonUtils::toString(payload), 1));
    const std::string key = signingKey ? signingKey : "";
    // Room for the full tag; its 32 bytes encode to 44 characters, 43 once the padding is gone.
    std::vector<std::uint8_t> tag(32);
    hmacSha256(reinterpret_cast<const std::uint8_t*>(key.data()), key.size(),
               reinterpret_cast<const std::uint8_t*>(signingInput.data()), signingInput.size(), tag.data(), tag.size());
    return signingInput + "." + withoutPadding(base64Encode(tag, 1));
}

const char* loginSigningKey() {
    return ZORVA_LOGIN_SIGNING_KEY;
}

} // namespace zorva
