/*
 * Checks the text archive in both directions: files packed and read back, an archive built outside
 * the C++ code, and damaged input that must be refused. Whole archives pass through checksum,
 * size, cipher and decompression; hand-built blobs go straight to the table reader, so each table
 * fault is met alone. Small helpers turn text into bytes, patch little-endian numbers in place and
 * turn a refusal into a string that can be compared.
 */
#include "game/state/TextArchive.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "tests/game/state/PythonRunner.h"

namespace zorva {
namespace {

using Bytes = TextArchive::Bytes;
// Exactly 16 bytes, the length of an AES-128 key; a key of another length, such as "short" below,
// is refused with std::invalid_argument.
constexpr const char* kArchiveTestKey = "test key 16 byte";

Bytes archiveBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Gives the text of the exception, or a fixed marker when the read succeeds. Comparing with
// EXPECT_NE against that marker therefore means "refused, whatever the text", for damage whose
// failing stage is not fixed.
std::string archiveErrorOf(const Bytes& archive, std::string_view key = kArchiveTestKey) {
    try {
        TextArchive::read(archive, key);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(read without error)";
}

// Overwrites four bytes, lowest first, so 1000 (0x3E8) becomes E8 03 00 00. It never grows the
// vector: the caller must ensure that at + 4 does not exceed its size.
void archivePutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A blob with the given table entries (name, size, offset) after `content`.
Bytes archiveBlob(const std::string& content, const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>& entries) {
    Bytes blob = archiveBytes(content);
    Bytes tail(8);
    // Taken before any entry is appended, since the blob's size is at this moment the offset where
    // the table starts. For "abc" with one entry named "x", the trailer holds 3 and 1, the entry
    // takes 1 + 1 + 8 bytes, and the blob ends up 21 bytes long.
    archivePutU32(tail, 0, static_cast<std::uint32_t>(blob.size()));
    archivePutU32(tail, 4, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [name, size, offset] : entries) {
        // The name's length has a single byte, so names given here must not exceed 255 bytes.
        blob.push_back(static_cast<std::uint8_t>(name.size()));
        blob.insert(blob.end(), name.begin(), name.end());
        Bytes numbers(8);
        archivePutU32(numbers, 0, size);
        archivePutU32(numbers, 4, offset);
        blob.insert(blob.end(), numbers.begin(), numbers.end());
    }
    blob.insert(blob.end(), tail.begin(), tail.end());
    return blob;
}

TEST(TextArchiveTest, PackedFilesReadBack) {
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"data/script/Boot.nut", archiveBytes("function ScriptsMain() {}\n")},
        {"data/configs/empty.json", {}},
        {"data\\gui\\language\\lng_en.txt", archiveBytes("HELLO \"Hello\"\n")},
        {"data/binary", Bytes{0, 255, 0, 1}},
    };
    const Bytes archive = TextArchive::pack(files, kArchiveTestKey);
    const TextArchive::Files back = TextArchive::read(archive, kArchiveTestKey);
    ASSERT_EQ(back.size(), files.size());
    EXPECT_EQ(back.at("data/script/Boot.nut"), files[0].second);
    EXPECT_TRUE(back.at("data/configs/empty.json").empty());
    EXPECT_EQ(back.at("data/gui/language/lng_en.txt"), files[2].second) << "backslashes become '/'";
    EXPECT_EQ(back.count("data\\gui\\language\\lng_en.txt"), 0u);
    EXPECT_EQ(back.at("data/binary"), files[3].second);

    // Reproducible: the same files give the same archive; other content
    // another vector.
    EXPECT_EQ(TextArchive::pack(files, kArchiveTestKey), archive);
    auto changed = files;
    changed[3].second[0] = 1;
    const Bytes other = TextArchive::pack(changed, kArchiveTestKey);
    // Bytes 8 to 23 are the vector, after the checksum and the size of four bytes each. One
    // changed content byte must be enough to change it.
    EXPECT_NE(Bytes(other.begin() + 8, other.begin() + 24), Bytes(archive.begin() + 8, archive.begin() + 24));
    EXPECT_EQ(TextArchive::crc32(archiveBytes("123456789")), 0xCBF43926u) << "the CRC-32 check value";
    EXPECT_EQ(TextArchive::crc32({}), 0u);
}

// An archive made by Python's cryptography package and zlib, from the
// layout alone: contents before and after the table, a backslash name, an
// empty file, a random vector.
constexpr const char* kArchiveMakerPy = R"PY(
import os, struct, sys, zlib
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
key, out = sys.argv[1].encode(), sys.argv[2]
blob = b"print(\"boot\")\n"
table = bytes([20]) + b"data\\script\\Boot.nut" + struct.pack("<II", 14, 0)
late = b'{"speed": 3}'
table_offset = len(blob)
blob += table
late_offset = len(blob) + 2 * (1 + 22 + 8)
blob += bytes([22]) + b"data/configs/late.json" + struct.pack("<II", len(late), late_offset)
blob += bytes([22]) + b"data/configs/none.json" + struct.pack("<II", 0, 3)
blob += late + struct.pack("<II", table_offset, 3)
padder = padding.PKCS7(128).padder()
plain = padder.update(zlib.compress(blob, 6)) + padder.finalize()
iv = os.urandom(16)
enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
with open(out, "wb") as f:
    f.write(struct.pack("<II", zlib.crc32(blob) & 0xFFFFFFFF, len(blob)) + iv + enc.update(plain) + enc.finalize())
print("ok")
)PY";

// In the script's blob the first content takes 14 bytes, so the table starts at 14. Its entries
// take 29, 31 and 31 bytes, which puts late.json's content at 105, behind the table: a reader that
// expects all contents before the table would fail here.
TEST(TextArchiveTest, ArchiveMadeByAnIndependentToolReads) {
    // The process id keeps test processes running at the same time from sharing one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zorva-app01-" + std::to_string(::getpid()));
    ASSERT_EQ(testing::runPython(kArchiveMakerPy, {kArchiveTestKey, path.string()}), "ok")
        << "python3 with the cryptography package is needed (scripts/setup installs it)";
    std::ifstream in(path, std::ios::binary);
    const Bytes archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    const TextArchive::Files files = TextArchive::read(archive, kArchiveTestKey);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("data/script/Boot.nut"), archiveBytes("print(\"boot\")\n"));
    EXPECT_EQ(files.at("data/configs/late.json"), archiveBytes(R"({"speed": 3})"));
    EXPECT_TRUE(files.at("data/configs/none.json").empty());
}

TEST(TextArchiveTest, TamperedArchivesAreRefusedWithTheirTexts) {
    const Bytes good = TextArchive::pack({{"a.txt", archiveBytes("alpha")}, {"b.txt", archiveBytes("beta")}},
                                         kArchiveTestKey);
    Bytes badCrc = good;
    // Touches only the stored checksum; the encrypted data still decrypts and inflates, so the
    // comparison at the end is what fails.
    badCrc[0] ^= 1;
    Bytes badSize = good;
    // Declares 5 bytes for a blob whose contents alone take 9, so the inflated data cannot fit.
    archivePutU32(badSize, 4, 5);
    Bytes badPadding = good;
    badPadding.back() ^= 0x55;
    // The two names differ only until the backslash becomes '/'. Packing accepts them, and reading
    // finds the clash.
    const Bytes duplicate = TextArchive::pack({{"d/x.txt", archiveBytes("1")}, {"d\\x.txt", archiveBytes("2")}},
                                              kArchiveTestKey);
    EXPECT_EQ(archiveErrorOf(badCrc), "Checksum mismatch");
    EXPECT_EQ(archiveErrorOf(badSize), "Failed to uncompress a text file");
    EXPECT_EQ(archiveErrorOf(duplicate), "duplicate text file!");
    EXPECT_NE(archiveErrorOf(badPadding), "(read without error)");
    // This key also has 16 bytes, so the refusal comes from what it decrypts to and not from its
    // length.
    EXPECT_NE(archiveErrorOf(good, "wrong key 16 byt"), "(read without error)");
    EXPECT_THROW(TextArchive::pack({}, "short"), std::invalid_argument);
}

// Hostile headers and tables: refused before any large allocation or read
// past the blob (AddressSanitizer watches the reads; a 4 GiB allocation
// would fail the sanitizer build).
TEST(TextArchiveTest, BadSizesAndTablesAreRefusedWithBoundedWork) {
    const Bytes good = TextArchive::pack({{"a.txt", archiveBytes("alpha")}}, kArchiveTestKey);
    Bytes huge = good;
    archivePutU32(huge, 4, 0xFFFFFFFFu);
    EXPECT_EQ(archiveErrorOf(huge), "Failed to uncompress a text file");
    // The cuts leave nothing, part of the header, the header and vector without data, a broken
    // first cipher block, and whole blocks with the last one missing.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{24}, std::size_t{30}, good.size() - 16}) {
        EXPECT_NE(archiveErrorOf(Bytes(good.begin(), good.begin() + cut)), "(read without error)") << cut;
    }

    // Sizes and offsets are chosen to defeat careless bounds checks: 0xFFFFFFFF + 2 wraps to 1 in
    // 32 bits, which would seem to lie inside the blob.
    const struct {
        const char* what;
        Bytes blob;
    } tables[] = {
        {"shorter than the trailer", Bytes{1, 2, 3}},
        {"table offset past the end", archiveBlob("abc", {})},
        {"entry past the blob", archiveBlob("abc", {{"x", 100, 0}})},
        {"entry offset past the blob", archiveBlob("abc", {{"x", 1, 0xFFFFFFF0u}})},
        {"size and offset overflowing 32 bits", archiveBlob("abc", {{"x", 0xFFFFFFFFu, 2}})},
        {"more entries than the table holds", archiveBlob("abc", {{"x", 1, 0}})},
    };
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        Bytes blob = tables[i].blob;
        // Cases 1 and 5 are built well formed and get their bad trailer here: the table offset
        // lies 8 bytes before the end, the entry count 4. The indices follow the order of the
        // array, so moving a case means changing them too.
        if (i == 1) archivePutU32(blob, blob.size() - 8, 1000);
        if (i == 5) archivePutU32(blob, blob.size() - 4, 1000000);
        EXPECT_THROW(TextArchive::readBlob(blob), std::runtime_error) << tables[i].what;
    }
    // The same helper with a size and offset that fit is read, which shows that the refusals above
    // come from the bad numbers and not from the helper's layout.
    EXPECT_EQ(TextArchive::readBlob(archiveBlob("abc", {{"x", 3, 0}})).at("x"), archiveBytes("abc"));
    // A blob of no bytes counts as an archive without files, while one of three bytes, too short
    // for its trailer, is an error.
    EXPECT_TRUE(TextArchive::readBlob({}).empty());
}

} // namespace
} // namespace zorva
