/*
 * Enciphers and deciphers byte buffers by turning them into little-endian 32-bit words, mixing the
 * words in place over several rounds, and turning them back into bytes. Encryption appends a word
 * with the plain length, and decryption uses that word to drop the padding and to reject data
 * whose length cannot fit. Both directions must share the same key words, round count and mixing
 * function, or the result will not reverse.
 */
#include "game/state/Xxtea.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zorva {
namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;

using Key = std::array<std::uint32_t, 4>;

Key keyWords(std::string_view text) {
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), text.data(), std::min<std::size_t>(text.size(), bytes.size()));
    Key key{};
    for (std::size_t i = 0; i < 4; ++i) {
        key[i] = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                 std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
    }
    return key;
}

std::uint32_t mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e, const Key& k) {
    // Both directions call this with the same sum, neighbours and position for a given step, so
    // one subtracts exactly what the other added.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encipher(std::vector<std::uint32_t>& v, const Key& k) {
    const std::size_t n = v.size();
    // Short data gets more rounds: 2 words give 6 + 26 = 32, while 53 or more give 6. An empty
    // vector would divide by zero; the callers pass at least two words.
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        for (std::size_t p = 0; p < n; ++p) {
            // The last word wraps round to v[0], which this round has already changed; decipher
            // relies on that order.
            const std::uint32_t y = v[(p + 1) % n];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
    }
}

void decipher(std::vector<std::uint32_t>& v, const Key& k) {
    const std::size_t n = v.size();
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
    // Starts from the sum encipher ended with, wrapping modulo 2^32 in the same way, and steps it
    // down after each round.
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    while (rounds-- > 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        // Words are undone last to first, so the left neighbour of each still holds the value it
        // had when that word was enciphered.
        for (std::size_t p = n; p-- > 0;) {
            const std::uint32_t z = v[(p + n - 1) % n];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        sum -= kDelta;
    }
}

std::vector<std::uint32_t> toWords(std::span<const std::uint8_t> data, std::size_t count) {
    std::vector<std::uint32_t> words(count, 0);
    for (std::size_t i = 0; i < data.size(); ++i) words[i / 4] |= std::uint32_t(data[i]) << (8 * (i % 4));
    return words;
}

std::vector<std::uint8_t> toBytes(const std::vector<std::uint32_t>& words, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> xxteaEncrypt(std::span<const std::uint8_t> data, std::string_view key) {
    // The length word holds 32 bits; larger data has no framing.
    if (data.empty() || data.size() > 0xFFFFFFF0u) return std::nullopt;
    // Rounds up to whole words and adds one for the length: 5 bytes take 2 + 1 = 3 words, so 12
    // bytes come out.
    const std::size_t n = (data.size() + 3) / 4 + 1;
    std::vector<std::uint32_t> words = toWords(data, n);
    words[n - 1] = static_cast<std::uint32_t>(data.size());
    encipher(words, keyWords(key));
    return toBytes(words, 4 * n);
}

std::optional<std::vector<std::uint8_t>> xxteaDecrypt(std::span<const std::uint8_t> data, std::string_view key) {
    const std::size_t n = (data.size() + 3) / 4;
    if (n < 2) return std::nullopt;
    std::vector<std::uint32_t> words = toWords(data, n);
    decipher(words, keyWords(key));
    const std::size_t m = words[n - 1];
    // The length must need exactly n - 1 words: with n = 3, only 5 to 8 pass. This also keeps
    // toBytes inside the vector.
    if (m + 7 < 4 * n || m > 4 * n - 4) return std::nullopt;
    return toBytes(words, m);
}

} // namespace zorva
