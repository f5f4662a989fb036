#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The block cipher of saved games: XXTEA (corrected block TEA) with a framing
// that stores the plain length in the last word, so any byte count can be
// enciphered and the length is checked when deciphering.
namespace zorva {

// The key is the text cut at its first NUL and at 16 bytes, zero-padded to
// 16 bytes and read as four little-endian words.
//
// Enciphers L >= 1 bytes into 4 * (ceil(L / 4) + 1) bytes; none for empty data.
std::optional<std::vector<std::uint8_t>> xxteaEncrypt(std::span<const std::uint8_t> data, std::string_view key);
// None for empty data, for fewer than two words, or when the stored length
// does not fit the word count.
std::optional<std::vector<std::uint8_t>> xxteaDecrypt(std::span<const std::uint8_t> data, std::string_view key);

} // namespace zorva
