/*
 * Turns two mesh formats, packed binary and OBJ text, into CPU-side parts, each with its vertices,
 * 16-bit indices and material name. The binary path copies blocks straight from the source after
 * checking sizes, then checks the indices against the part's vertex count. The text path splits
 * the input into words, collects positions, texcoords and normals, and expands face corners into
 * one unindexed vertex list per material. When the text ends, tangents are computed on those
 * lists, and then, if asked for, equal corners are merged. That order matters, because the tangent
 * step needs three consecutive vertices per triangle.
 */
#include "engine/resources/MeshReaders.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/resources/MeshUtils.h"

namespace grelt {

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Bytes are put together by shifts, so neither the machine's byte order nor alignment matters: 8C
// 00 00 00 gives 140. Each byte is widened first, because a top byte of 128 or more shifted by 24
// would not fit a signed int.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A zero count succeeds without touching the source, so the data pointer of an empty vector is
// never passed on. A short read counts as failure.
bool readExactly(ResourceDataSource& source, void* out, std::size_t count) {
    return count == 0 || source.read(out, count) == count;
}

// A failed tell() or a position past the end counts as nothing left, which keeps the subtraction
// from wrapping to a huge size.
std::size_t remainingBytes(const ResourceDataSource& source) {
    const std::int64_t at = source.tell();
    const std::size_t size = source.getSize();
    return at < 0 || static_cast<std::size_t>(at) > size ? 0 : size - static_cast<std::size_t>(at);
}

} // namespace

std::unique_ptr<MeshResourceData> readGrmesh(ResourceDataSource& source) {
    std::uint8_t header[kGrmeshHeaderSize];
    // The read comes first in the chain, so the fields are looked at only once all 18 bytes are
    // there.
    if (!readExactly(source, header, sizeof(header)) || std::memcmp(header, "GRME", 4) != 0 ||
        u16(header + 4) != kGrmeshVersion || u32(header + 8) != 2) {
        return nullptr;
    }
    const VertexFormat& format =
        u16(header + 6) == kGrmeshFormatP3Tx2C4 ? vertexFormatP3Tx2C4() : vertexFormatP3N3Tx2Tan3Bitan3();
    const std::size_t vertexSize = format.stride;
    const std::uint16_t partCount = u16(header + 12);
    const std::uint32_t partsOffset = u32(header + 14);
    // seek() takes a signed 32-bit offset, so larger values are refused before the narrowing cast
    // could turn them negative.
    if (partsOffset > source.getSize() || partsOffset > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        !source.seek(static_cast<std::int32_t>(partsOffset), ResourceDataSource::Start)) {
        return nullptr;
    }

    auto data = std::make_unique<MeshResourceData>();
    // There is no table of part positions: a record starts where the previous part's index block
    // ended. Vertices and indices must therefore be read in full and in this order. A count of
    // zero gives a mesh without parts.
    for (std::uint16_t p = 0; p < partCount; ++p) {
        std::uint8_t record[kGrmeshPartRecordSize];
        if (!readExactly(source, record, sizeof(record))) {
            return nullptr;
        }
        const std::uint32_t vertexBytes = u32(record + 4);
        const std::uint32_t indexBytes = u32(record + 8);
        // Sizes are checked against what is left of the file before any
        // memory is taken, so a lying record cannot ask for gigabytes.
        if (vertexBytes % vertexSize != 0 || indexBytes % 2 != 0 ||
            static_cast<std::uint64_t>(vertexBytes) + indexBytes > remainingBytes(source)) {
            return nullptr;
        }
        auto part = std::make_unique<MeshResourceData::Part>(format);
        // The division is exact after the check above: with a 56-byte stride, 168 bytes make 3
        // vertices, while 170 were refused.
        const std::size_t vertexCount = vertexBytes / vertexSize;
        if (vertexCount > 0) {
            growVertices(part->vertices, vertexCount);
            if (!readExactly(source, part->vertices.getVertex(0), vertexBytes)) {
                return nullptr;
            }
        }
        part->indices.resize(indexBytes / 2);
        if (!readExactly(source, part->indices.data(), indexBytes)) {
            return nullptr;
        }
        // The block was read as raw bytes, so each index is rebuilt in place from its
        // little-endian form before it is compared. In a part without vertices even index 0 is
        // refused.
        for (std::uint16_t& index : part->indices) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&index);
            index = u16(bytes);
            if (index >= vertexCount) {
                return nullptr;
            }
        }
        const char* name = reinterpret_cast<const char*>(record + 12);
        // The name field need not be terminated. The scan stops after 127 characters, so it cannot
        // run past the record.
        part->materialName.assign(name, strnlen(name, kGrmeshMaterialNameSize - 1));
        data->parts.push_back(std::move(part));
    }
    return data;
}

namespace {

// Words separated by white space, with a way to drop the rest of a line.
class WordReader {
public:
    // Only a view is kept: the text must outlive the reader and the words it hands out.
    explicit WordReader(std::string_view text) : text_(text) {}

    // A returned word is never empty, so callers may look at its first character. Line ends are
    // ordinary white space here: in "v 1 2" followed by a line "v 3 4 5", the third number asked
    // for is the word "v", which fails to parse.
    bool next(std::string_view& word) {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
        if (pos_ >= text_.size()) {
            return false;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_])) {
            ++pos_;
        }
        word = text_.substr(start, pos_ - start);
        return true;
    }

    // Stops on the line end without consuming it; next() then skips it as white space.
    void skipLine() {
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            ++pos_;
        }
    }

    bool nextFloat(float& value) {
        std::string_view word;
        if (!next(word)) {
            return false;
        }
        return parseFloat(word, value);
    }

    // strtof needs a terminated string and a view has none, hence the copy. Words of 64 characters
    // or more are refused. A leading number is enough: "1.5x" gives 1.5.
    static bool parseFloat(std::string_view word, float& value) {
        char buffer[64];
        if (word.size() >= sizeof(buffer)) {
            return false;
        }
        std::memcpy(buffer, word.data(), word.size());
        buffer[word.size()] = '\0';
        char* end = nullptr;
        value = std::strtof(buffer, &end);
        return end != buffer;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// One number of a face reference; -1 for an empty field, -2 for text that
// is not a non-negative integer.
long parseIndexField(std::string_view field) {
    if (field.empty()) {
        return -1;
    }
    long value = 0;
    for (char c : field) {
        // The limit is tested before the digit is added, so the largest result is 1000000009,
        // which still fits a 32-bit long.
        if (c < '0' || c > '9' || value > 100000000) {
            return -2;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Numbers as written in the file, counted from 1. For texcoord and normal, readObjMesh takes
// anything below 1 as absent.
struct Reference {
    long position = -1;
    long texcoord = -1;
    long normal = -1;
};

// Splits at slashes: "5//7" gives position 5, no texcoord, normal 7, and "5" gives a position
// alone. A fourth field, a sign or a missing or zero position fails.
bool parseReference(std::string_view word, Reference& out) {
    long fields[3] = {-1, -1, -1};
    int field = 0;
    std::size_t start = 0;
    // Runs one step past the last character so that the end of the word closes the last field just
    // as a slash does.
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i == word.size() || word[i] == '/') {
            if (field > 2) {
                return false;
            }
            fields[field] = parseIndexField(word.substr(start, i - start));
            if (fields[field] == -2) {
                return false;
            }
            ++field;
            start = i + 1;
        }
    }
    out.position = fields[0];
    out.texcoord = fields[1];
    out.normal = fields[2];
    return out.position >= 1;
}

} // namespace

std::unique_ptr<MeshResourceData> readObjMesh(std::string_view text, bool indexize) {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> texcoords;
    std::vector<glm::vec3> normals;
    std::map<std::string, std::unique_ptr<MeshResourceData::Part>> parts;
    MeshResourceData::Part* current = nullptr;

    // Returning to an earlier material continues its part instead of starting a second one. The
    // pointer stays valid as the map grows, since the map owns parts through unique_ptr.
    auto partFor = [&](const std::string& name) {
        auto& slot = parts[name];
        if (!slot) {
            slot = std::make_unique<MeshResourceData::Part>(vertexFormatP3N3Tx2Tan3Bitan3());
        }
        return slot.get();
    };

    WordReader reader(text);
    std::string_view word;
    bool reading = true;
    while (reading && reader.next(word)) {
        if (word[0] == '#') {
            reader.skipLine();
        } else if (word == "v" || word == "vn") {
            glm::vec3 v;
            if (!reader.nextFloat(v.x) || !reader.nextFloat(v.y) || !reader.nextFloat(v.z)) {
                // A malformed number ends the reading but not the load: the faces gathered so far
                // still become a mesh. A bad face, by contrast, gives null.
                reading = false;
                break;
            }
            (word == "v" ? positions : normals).push_back(v);
        } else if (word == "vt") {
            glm::vec2 t;
            if (!reader.nextFloat(t.x) || !reader.nextFloat(t.y)) {
                reading = false;
                break;
            }
            // Flips the vertical texture coordinate: 0.25 in the file is stored as 0.75.
            texcoords.emplace_back(t.x, 1.0f - t.y);
        } else if (word == "vp" || word == "o" || word == "g" || word == "s") {
            reader.skipLine();
        } else if (word == "usemtl") {
            std::string_view name;
            if (!reader.next(name)) {
                break;
            }
            current = partFor(std::string(name));
        } else if (word == "f") {
            if (current == nullptr) {
                current = partFor(std::string());
            }
            for (int corner = 0; corner < 3; ++corner) {
                std::string_view refWord;
                Reference ref;
                if (!reader.next(refWord) || !parseReference(refWord, ref)) {
                    return nullptr;
                }
                // Numbers count from 1, so one equal to the list size is valid: with 8 positions,
                // 8 picks element 7 and 9 is refused. Only entries above the face in the text
                // count.
                if (static_cast<std::size_t>(ref.position) > positions.size() ||
                    (ref.texcoord >= 1 && static_cast<std::size_t>(ref.texcoord) > texcoords.size()) ||
                    (ref.normal >= 1 && static_cast<std::size_t>(ref.normal) > normals.size())) {
                    return nullptr;
                }
                growVertices(current->vertices, 1);
                // The address is asked for anew after each growth, so nothing relies on the
                // storage staying in place.
                float* v = reinterpret_cast<float*>(
                    current->vertices.getVertex(current->vertices.getVerticesCount() - 1));
                const glm::vec3& p = positions[static_cast<std::size_t>(ref.position) - 1];
                const glm::vec3 n = ref.normal >= 1 ? normals[static_cast<std::size_t>(ref.normal) - 1] : glm::vec3(0.0f);
                const glm::vec2 t =
                    ref.texcoord >= 1 ? texcoords[static_cast<std::size_t>(ref.texcoord) - 1] : glm::vec2(0.0f);
                // Follows the float order of the tangent vertex format; the last six, tangent and
                // bitangent, stay zero until computeTangentBasis fills them.
                const float values[kTangentVertexFloats] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y,
                                                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                std::memcpy(v, values, sizeof(values));
            }
        }
        // Any other word is skipped by itself.
    }

    auto data = std::make_unique<MeshResourceData>();
    // The map yields parts sorted by material name, not in file order, so the empty name comes
    // first. A material without faces still gives an empty part.
    for (auto& [name, part] : parts) {
        // Has to run before indexing: it pairs vertices by threes, and the merge compares tangents
        // too, so corners with different tangents stay apart.
        computeTangentBasis(part->vertices.getVerticesCount() > 0 ? part->vertices.getVertex(0) : nullptr,
                            part->vertices.getVerticesCount());
        if (indexize) {
            // The merged vertices go into a fresh part, because meshIndexize keeps views of its
            // input while its output grows.
            auto indexed = std::make_unique<MeshResourceData::Part>(vertexFormatP3N3Tx2Tan3Bitan3());
            if (part->vertices.getVerticesCount() > 0) {
                meshIndexize(part->vertices.getVertex(0), part->vertices.getVerticesCount(), indexed->vertices,
                             indexed->indices);
            }
            part = std::move(indexed);
        }
        part->materialName = name;
        data->parts.push_back(std::move(part));
    }
    return data;
}

std::unique_ptr<MeshResourceData> readObjMesh(ResourceDataSource& source, bool indexize) {
    std::string text(remainingBytes(source), '\0');
    const std::size_t got = text.empty() ? 0 : source.read(text.data(), text.size());
    // A short read is accepted; the text is cut to the bytes that arrived.
    text.resize(got);
    return readObjMesh(text, indexize);
}

} // namespace grelt
