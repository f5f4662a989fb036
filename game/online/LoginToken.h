#pragma once

#include <cstddef>
#include <cstdint>
#include <json/value.h>
#include <string>
#include <vector>

// The signed token that proves to the game server that a login comes from
// the game: a compact JSON Web Signature (header.payload.signature) signed
// with HMAC-SHA256 under a key the game shares with the server.
//
// The wire form is the server's, and it is not a textbook JWT: the header's
// type is "JWS", and "iat" and "exp" are decimal texts rather than numbers.
// The signature covers the exact texts sent, so the server verifies what it
// received and never re-serialises.
namespace zorva {

// Base64 (RFC 4648): the URL-safe alphabet ("-", "_") when `alphabet` is 1,
// the standard one ("+", "/") for any other value. Always padded with "=" to
// a multiple of four characters.
std::string base64Encode(const std::uint8_t* bytes, std::uint32_t count, int alphabet);
std::string base64Encode(const std::vector<std::uint8_t>& bytes, int alphabet);
std::string base64Encode(const std::string& text, int alphabet);

// HMAC-SHA256 of the data under the key (RFC 2104); copies the first
// min(outLength, 32) bytes of the tag to `out` and returns that count.
std::size_t hmacSha256(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* data,
                       std::size_t dataLength, std::uint8_t* out, std::size_t outLength);

// The issuer every token names.
inline constexpr const char* kLoginTokenIssuer = "quorlith2";
// A token is valid for 48 hours from its issue time.
inline constexpr std::int64_t kLoginTokenLifetimeSeconds = 172800;

// The token for the claims (a JSON object whose values are texts or
// booleans; each is sent as text, true as "true"), issued now by the system
// clock, or at `issuedAt` seconds since 1970.
std::string makeJwtHS256(const Json::Value& claims, const char* signingKey);
std::string makeJwtHS256(const Json::Value& claims, const char* signingKey, std::int64_t issuedAt);

// The login key this build shares with its server: a build setting
// (ZORVA_LOGIN_SIGNING_KEY). Never written to a log.
const char* loginSigningKey();

} // namespace zorva
