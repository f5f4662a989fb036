/*
 * Packs named files into one enciphered archive and reads such an archive back. pack lays out the
 * contents, the table and the trailer, takes the checksum and the vector from that plain blob,
 * then compresses and enciphers it. read goes the other way: decipher, inflate, compare the
 * checksum, and let readBlob walk the table. Sizes and offsets are checked before they are used,
 * and a failed check throws, so a caller gets either the whole set of files or none.
 */
#include "game/state/TextArchive.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>
#include <stdexcept>
#include <zlib.h>

#include "engine/core/Compression.h"
#include "engine/core/FileSystemHelpers.h"

#ifndef ZORVA_ARCHIVE_KEY
#define ZORVA_ARCHIVE_KEY "seven quiet moon"
#endif

namespace zorva {
namespace {

using Bytes = TextArchive::Bytes;

constexpr std::size_t kTrailerBytes = 8;
// The smallest entry has an empty name: one length byte, a u32 size and a u32 offset, 9 bytes in
// all.
constexpr std::size_t kMinEntryBytes = 1 + 4 + 4;
// zlib never inflates one input byte to more than about 1032.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
void appendU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Does no bounds check: the caller must know that four bytes lie from at onwards. Each byte is
// widened before its shift, so the top one never lands in the sign bit of an int.
std::uint32_t readU32(std::span<const std::uint8_t> in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

// The result points into the caller's key, which must outlive every use of it.
const CryptoPP::byte* keyBytes(std::string_view key) {
    if (key.size() != TextArchive::kKeyBytes) throw std::invalid_argument("the archive key must be 16 bytes");
    return reinterpret_cast<const CryptoPP::byte*>(key.data());
}

[[noreturn]] void corrupt() {
    throw std::runtime_error("Corrupt archive table");
}

} // namespace

const std::string& TextArchive::buildKey() {
    static const std::string key = ZORVA_ARCHIVE_KEY;
    return key;
}

std::uint32_t TextArchive::crc32(std::span<const std::uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // zlib takes the length as a uInt, so a longer span goes in pieces of at most 1 GiB; the
        // running value carries over and the result equals that of a single pass.
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        crc = ::crc32(crc, bytes.data() + done, chunk);
        done += chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

Bytes TextArchive::pack(const std::vector<std::pair<std::string, Bytes>>& files, std::string_view key) {
    const CryptoPP::byte* aesKey = keyBytes(key);
    Bytes blob;
    std::vector<std::uint32_t> offsets;
    for (const auto& [name, content] : files) {
        if (name.size() > 255) throw std::invalid_argument("a name in the archive is longer than 255 bytes: " + name);
        // Taken before the content is appended: files of 5 and 3 bytes get offsets 0 and 5, and
        // the table then starts at 8.
        offsets.push_back(static_cast<std::uint32_t>(blob.size()));
        blob.insert(blob.end(), content.begin(), content.end());
        if (blob.size() > kMaxBlobBytes) throw std::invalid_argument("the archive's texts are too large");
    }
    const auto tableOffset = static_cast<std::uint32_t>(blob.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, content] = files[i];
        blob.push_back(static_cast<std::uint8_t>(name.size()));
        blob.insert(blob.end(), name.begin(), name.end());
        appendU32(blob, static_cast<std::uint32_t>(content.size()));
        appendU32(blob, offsets[i]);
    }
    appendU32(blob, tableOffset);
    appendU32(blob, static_cast<std::uint32_t>(files.size()));
    // Checked again because the table and the trailer have grown the blob since the loop, and read
    // refuses anything above this limit.
    if (blob.size() > kMaxBlobBytes) throw std::invalid_argument("the archive's texts are too large");

    // A keyed hash of the content as the vector: reproducible builds, and
    // two different archives never share a vector.
    CryptoPP::byte mac[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(aesKey, kKeyBytes);
    hmac.CalculateDigest(mac, blob.data(), blob.size());

    const Bytes compressed = grelt::utils::zlibCompress(blob);
    Bytes archive;
    appendU32(archive, crc32(blob));
    appendU32(archive, static_cast<std::uint32_t>(blob.size()));
    // Only the first 16 of the 32 digest bytes are stored; the cipher below starts from the same
    // ones, so read can decipher with what the header holds.
    archive.insert(archive.end(), mac, mac + CryptoPP::AES::BLOCKSIZE);
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher(aesKey, kKeyBytes, mac);
    std::string sealed;
    // The source pumps all its input within its constructor, so sealed is complete after this
    // statement. It owns the filter, and the filter owns the sink, which is why neither is deleted
    // here.
    CryptoPP::StringSource(compressed.data(), compressed.size(), true,
                           new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(sealed)));
    archive.insert(archive.end(), sealed.begin(), sealed.end());
    return archive;
}

TextArchive::Files TextArchive::read(std::span<const std::uint8_t> archive, std::string_view key) {
    const CryptoPP::byte* aesKey = keyBytes(key);
    if (archive.size() < kHeaderBytes) throw std::runtime_error("Failed to uncompress a text file");
    const std::uint32_t storedCrc = readU32(archive, 0);
    const std::size_t blobSize = readU32(archive, 4);
    const std::span<const std::uint8_t> ciphertext = archive.subspan(kHeaderBytes);
    // The inflated size comes from the file: bound it by what the stream
    // could possibly yield before allocating it.
    if (blobSize > kMaxBlobBytes || blobSize > ciphertext.size() * kMaxInflateRatio) {
        throw std::runtime_error("Failed to uncompress a text file");
    }

    Bytes compressed;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher(aesKey, kKeyBytes, archive.data() + 8);
        CryptoPP::StringSource(ciphertext.data(), ciphertext.size(), true,
                               new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::VectorSink(compressed)));
    } catch (const CryptoPP::Exception& e) {
        // Crypto++ errors, such as bad padding from a wrong key, become the exception type that
        // the other failures here use.
        throw std::runtime_error(e.what());
    }

    Bytes blob(blobSize);
    std::uint8_t none = 0;  // an empty blob still needs somewhere to inflate to
    if (!grelt::utils::uncompressTo(blobSize ? blob.data() : &none, blob.size(), compressed.data(), compressed.size())) {
        throw std::runtime_error("Failed to uncompress a text file");
    }
    // Frees the compressed bytes before readBlob copies the contents, which lowers the peak memory
    // use.
    compressed = Bytes();
    if (crc32(blob) != storedCrc) throw std::runtime_error("Checksum mismatch");
    return readBlob(blob);
}

TextArchive::Files TextArchive::readBlob(std::span<const std::uint8_t> blob) {
    Files files;
    // An empty blob is an archive without files.
    if (blob.empty()) return files;
    if (blob.size() < kTrailerBytes) corrupt();
    const std::size_t tableEnd = blob.size() - kTrailerBytes;
    std::size_t at = readU32(blob, tableEnd);
    const std::size_t count = readU32(blob, tableEnd + 4);
    // The first test keeps the subtraction from wrapping. Dividing the room by the smallest entry
    // then bounds the count without a product: 27 bytes of table allow at most 3 entries.
    if (at > tableEnd || count > (tableEnd - at) / kMinEntryBytes) corrupt();
    for (std::size_t i = 0; i < count; ++i) {
        // The check before the loop counted names as empty; longer ones use up the room sooner, so
        // each entry is checked again.
        if (tableEnd - at < kMinEntryBytes) corrupt();
        const std::size_t nameLength = blob[at++];
        if (tableEnd - at < nameLength + 8) corrupt();
        std::string name(reinterpret_cast<const char*>(blob.data() + at), nameLength);
        at += nameLength;
        // Held in 64 bits so that the sum of two u32 values below cannot wrap past the bounds
        // check.
        const std::uint64_t size = readU32(blob, at);
        const std::uint64_t offset = readU32(blob, at + 4);
        at += 8;
        if (offset + size > blob.size()) corrupt();
        // Done before the insertion, so names differing only in their separators count as
        // duplicates.
        grelt::FileSystemHelpers::convertSeparators(name);
        const auto content = blob.subspan(offset, size);
        if (!files.emplace(std::move(name), Bytes(content.begin(), content.end())).second) {
            throw std::runtime_error("duplicate text file!");
        }
    }
    return files;
}

} // namespace zorva
