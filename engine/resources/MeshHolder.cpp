/*
 * Turns a mesh description into a MeshResource with collision shapes, bounds and GPU buffers.
 * decodeStartAsync reads the description, opens the geometry file it names and keeps the decoded
 * parts in decoded_. createResource then derives the shapes from those parts, uploads the buffers
 * and publishes the result through an atomic pointer, so it has to run before decodeCleanup drops
 * the parts. The material library is announced by listDependencies and afterwards kept as an Id
 * only.
 */
#include "engine/resources/MeshHolder.h"

#include <span>
#include <stdexcept>
#include <string>

#include <json/value.h>

#include "engine/core/ConvexHull.h"
#include "engine/core/StringUtils.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/ConsoleVariables.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/MeshReaders.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {

namespace {

// Finds the position inside an interleaved vertex by adding the attribute's byte offset to the
// vertex address. Callers read three floats from it, so `i` must be below the vertex count.
const float* positionOf(const VertexData& vertices, std::size_t i) {
    return reinterpret_cast<const float*>(vertices.getVertex(i) + vertices.format().offsetOf(VertexAttribute::POSITION));
}

} // namespace

void createGpuParts(IRenderBackend* backend, const std::vector<std::unique_ptr<MeshResourceData::Part>>& source,
                    std::vector<MeshPartGpu>& parts, std::vector<Id>& names) {
    // Room first: a part's buffers, once made, are always kept in `parts`,
    // where destroyGpuParts finds them.
    parts.reserve(parts.size() + source.size());
    names.reserve(names.size() + source.size());
    for (const auto& part : source) {
        // One name and one part are appended for each source part, even an empty one, so equal
        // indices in the two lists keep belonging together if they started at equal length.
        names.emplace_back(part->materialName);
        MeshPartGpu gpu;
        const auto vertexCount = static_cast<std::uint32_t>(part->vertices.getVerticesCount());
        if (backend != nullptr && vertexCount > 0) {
            gpu.vertexBuffer = backend->createStaticVertexBuffer(part->vertices.format(), vertexCount,
                                                                 part->vertices.data());
        }
        if (!part->indices.empty()) {
            if (backend != nullptr) {
                gpu.indexBuffer = backend->createIndexBuffer(static_cast<std::uint32_t>(part->indices.size()),
                                                             part->indices.data(), false);
            }
            // The number of elements to draw: indices if there are any, otherwise vertices. A quad
            // of 4 vertices and 6 indices gives 6. It is set without a back end too.
            gpu.elementCount = static_cast<std::uint32_t>(part->indices.size());
        } else {
            gpu.elementCount = vertexCount;
        }
        parts.push_back(gpu);
    }
}

void destroyGpuParts(IRenderBackend* backend, std::vector<MeshPartGpu>& parts) {
    if (backend != nullptr) {
        for (const MeshPartGpu& part : parts) {
            backend->destroyVertexBuffer(part.vertexBuffer);
            if (part.indexBuffer != kInvalidHandle) {
                backend->destroyIndexBuffer(part.indexBuffer);
            }
        }
    }
    // Clearing the list drops the handles, so a second call has nothing left to destroy.
    parts.clear();
}

MeshHolder::MeshHolder(ResourceManager& resources, RenderManager& render) : resources_(resources), render_(render) {}

MeshHolder::~MeshHolder() {
    if (MeshResource* resource = resource_.exchange(nullptr)) {
        allocDelete(*allocator_, resource);
    }
}

void MeshHolder::listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) {
    const Json::Value description = JsonUtils::fromSource(source);
    if (description.isObject() && description["material_lib"].isString()) {
        // Only the material library is listed. The geometry file is no resource of its own here:
        // decodeStartAsync opens it directly through the file system.
        dependencies.push_back(description["material_lib"].asString());
    }
}

// Either returns true or throws; each check throws with a message that says what was wrong with
// the description or its geometry.
bool MeshHolder::decodeStartAsync(ResourceDataSource& source, Allocator&) {
    std::string why;
    const Json::Value description = JsonUtils::fromSource(source, &why);
    // `why` is empty when the text was valid JSON of another kind, such as an array, so that case
    // needs its own wording. Otherwise the reason completes the sentence, as in "the mesh
    // description is empty".
    if (!description.isObject()) {
        throw std::runtime_error(why.empty() ? "the mesh description is no JSON object" : "the mesh description " + why);
    }
    if (!description["path"].isString()) {
        throw std::runtime_error("the mesh description names no geometry \"path\"");
    }
    if (description["material_lib"].isString()) {
        materialLib_ = Id(description["material_lib"].asString());
    }
    const std::string path = description["path"].asString();
    const std::string geometryName = "its geometry \"" + path + "\"";
    // The file name's ending alone picks the reader, and an unknown ending is rejected before the
    // file is opened.
    const bool obj = utils::endsWith(path.c_str(), ".obj");
    if (!obj && !utils::endsWith(path.c_str(), ".grmesh")) {
        throw std::runtime_error(geometryName + " is neither an .obj nor a .grmesh file");
    }
    ResourceFileSystem& fileSystem = resources_.getFileSystem();
    ScopedDataSource geometry = openScoped(fileSystem, path);
    if (!geometry) {
        throw std::runtime_error(geometryName + " is missing");
    }
    // Checked before a reader touches the data, so an oversized file costs no decoding.
    if (geometry->getSize() > kMaxGeometryBytes) {
        throw std::runtime_error(geometryName + " is " + std::to_string(geometry->getSize()) + " bytes, above the " +
                                 std::to_string(kMaxGeometryBytes) + " a geometry file may have");
    }
    decoded_ = obj ? readObjMesh(*geometry, ConsoleVariables::global().getBool(kObjIndexizeVariable, true))
                   : readGrmesh(*geometry);
    if (decoded_ == nullptr) {
        throw std::runtime_error(geometryName + " does not decode");
    }
    return true;
}

void MeshHolder::decodeCleanup(Allocator&) { decoded_.reset(); }

void MeshHolder::buildShapes(const MeshResourceData& data, MeshResource& resource) {
    // The physics mesh shares no vertices: each triangle corner gets its own copy. A quad of 4
    // vertices and 6 indices becomes 6 vertices with indices 0 to 5.
    auto triangles = std::make_shared<PhysicsTriangleMesh>();
    for (const auto& part : data.parts) {
        const VertexData& vertices = part->vertices;
        // Rounds down to whole triangles: 7 unindexed vertices give 7 / 3 * 3 = 6 corners, and the
        // last vertex is left out.
        const std::size_t corners = part->indices.empty() ? vertices.getVerticesCount() / 3 * 3
                                                          : part->indices.size() / 3 * 3;
        triangles->vertices.reserve(triangles->vertices.size() + corners);
        triangles->indices.reserve(triangles->indices.size() + corners);
        for (std::size_t c = 0; c < corners; ++c) {
            const std::size_t v = part->indices.empty() ? c : part->indices[c];
            const float* p = positionOf(vertices, v);
            // The index is the vertex count before the append, so numbering runs on across parts:
            // after a first part of 6 corners the second begins at 6.
            triangles->indices.push_back(static_cast<std::uint32_t>(triangles->vertices.size()));
            triangles->vertices.emplace_back(p[0], p[1], p[2]);
        }
    }
    resource.physicsMesh = std::move(triangles);

    resource.bounds.reset();
    resource.boundingSphere.reset();
    std::vector<HullPointSet> hullInput;
    for (const auto& part : data.parts) {
        const VertexData& vertices = part->vertices;
        // Bounds, sphere and hull take in every vertex of the part, including those no index
        // refers to, and can therefore reach beyond the physics triangles.
        for (std::size_t i = 0; i < vertices.getVerticesCount(); ++i) {
            const float* p = positionOf(vertices, i);
            resource.bounds.updateBounds(glm::vec3(p[0], p[1], p[2]));
        }
        for (std::size_t i = 0; i < vertices.getVerticesCount(); ++i) {
            const float* p = positionOf(vertices, i);
            resource.boundingSphere.updateBounds(glm::vec3(p[0], p[1], p[2]));
        }
        // An empty part has no vertex 0 to point at. For the others the hull input refers to the
        // positions in place, stepping by the vertex stride, so `data` must stay unchanged until
        // the hull is computed.
        if (vertices.getVerticesCount() > 0) {
            hullInput.push_back(HullPointSet{positionOf(vertices, 0), vertices.getVerticesCount(), vertices.format().stride});
        }
    }
    std::vector<glm::vec4> hull;
    // Without any vertices the hull is not computed and hullPoints ends up empty.
    if (!hullInput.empty()) {
        MallocAllocator hullAllocator;
        computeConvexHull(std::span<const HullPointSet>(hullInput), hull, hullAllocator);
    }
    resource.hullPoints.clear();
    for (const glm::vec4& point : hull) {
        resource.hullPoints.emplace_back(point.x, point.y, point.z);
    }
}

bool MeshHolder::createResource(Allocator& allocator) {
    MeshResource* resource = allocNew<MeshResource>(allocator);
    try {
        resource->materialLib = materialLib_;
        if (decoded_) {
            // Shapes come first: if building them throws, no GPU buffer exists yet. A failure
            // during the upload leaves the buffers made so far in resource->parts, where the
            // handler below finds them.
            buildShapes(*decoded_, *resource);
            createGpuParts(render_.getBackend(), decoded_->parts, resource->parts, resource->partMaterialNames);
        }
    } catch (...) {
        // Out of memory on the way: what was made goes with it.
        destroyGpuParts(render_.getBackend(), resource->parts);
        allocDelete(allocator, resource);
        throw;
    }
    allocator_ = &allocator;
    // Published last, with release order, so a reader of getResource cannot see a half-built mesh.
    resource_.store(resource, std::memory_order_release);
    return true;
}

void MeshHolder::destroyResource(Allocator& allocator) {
    // Taking the pointer out first makes getResource return null before the buffers are destroyed,
    // and makes a repeated call do nothing.
    MeshResource* resource = resource_.exchange(nullptr);
    if (resource == nullptr) {
        return;
    }
    destroyGpuParts(render_.getBackend(), resource->parts);
    allocDelete(allocator, resource);
}

} // namespace grelt
