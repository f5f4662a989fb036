#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The packed text archive "app01": the game's named text files in one
// enciphered, compressed file. Integers are little-endian:
//
//   0   4  CRC-32 of the inflated blob (zlib's; 0 for an empty blob)
//   4   4  size of the inflated blob
//   8  16  AES initialisation vector
//   24 ..  AES-128-CBC (PKCS #7 padding) of the zlib stream of the blob
//
// The blob holds the file contents anywhere, a table of entries (name
// length u8, name, size u32, offset u32) at the offset named by its last
// 8 bytes (table offset u32, entry count u32). The packer (tools/textpack)
// and the game's file system share this code, so both ends agree on it.
namespace zorva {

class TextArchive {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Files = std::unordered_map<std::string, Bytes>;

    static constexpr std::size_t kHeaderBytes = 24;
    static constexpr std::size_t kKeyBytes = 16;
    // Far above the game's texts; a header asking for more is refused before
    // anything is allocated.
    static constexpr std::size_t kMaxBlobBytes = 256 * 1024 * 1024;

    // The archive key: a build setting (ZORVA_ARCHIVE_KEY) shared with the
    // packer. It ships inside the program, so it only obscures the texts;
    // it is never logged.
    static const std::string& buildKey();

    // The archive of the files in the given order. The vector is derived
    // from the key and the blob, so the same files give the same bytes.
    // Throws std::invalid_argument for a key that is not 16 bytes, a name
    // longer than 255 bytes or a blob past kMaxBlobBytes.
    static Bytes pack(const std::vector<std::pair<std::string, Bytes>>& files, std::string_view key);

    // The files of an archive, names with '\' turned into '/'. Throws
    // std::runtime_error with "Failed to uncompress a text file", "Checksum
    // mismatch", "duplicate text file!", "Corrupt archive table" (an entry or
    // the trailer outside the blob) or the cipher's error text.
    static Files read(std::span<const std::uint8_t> archive, std::string_view key);
    // The table part of read, over an inflated blob.
    static Files readBlob(std::span<const std::uint8_t> blob);

    static std::uint32_t crc32(std::span<const std::uint8_t> bytes);
};

} // namespace zorva
