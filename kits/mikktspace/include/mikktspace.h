#pragma once
// Tangent-space generation over a mesh the caller describes through six
// callbacks, so the mesh can stay in whatever layout its loader uses.
//
// What the generator produces, per face corner:
//   - a unit tangent lying in the plane of the corner's normal, pointing
//     along increasing u of the texture mapping;
//   - a sign (+1 or -1) such that bitangent = sign * cross(normal, tangent)
//     points along increasing v.
//
// How it is computed:
//   - Every triangle gets a tangent and a bitangent from its uv derivatives.
//     Quads are split into the triangles (0,1,2) and (0,2,3); faces with any
//     other corner count are left alone (no output for them).
//   - Corners are welded when position, normal and texcoord are bit-for-bit
//     equal. Welded corners are further split by handedness: a triangle
//     whose uv mapping is mirrored relative to the normal never shares its
//     tangent with an unmirrored one.
//   - Each welded group sums its triangles' tangents, projected into the
//     normal's plane, weighted by the corner angle; the sum is normalised.
//     All corners of a group receive bit-identical results, so a later
//     byte-wise vertex de-duplication still merges them.
//   - With an angular threshold below 180 degrees a group is split further:
//     a corner joins the first sub-group whose first corner's face tangent
//     lies within the threshold, else starts its own.
//   - Triangles with zero area or zero uv area contribute nothing. A group
//     left without any contribution gets an arbitrary unit vector
//     perpendicular to its normal and sign +1. Non-finite input counts as
//     degenerate; the output is always finite.
//
// The generator keeps no state between calls and touches nothing but the
// context, so different meshes may be processed on different threads at once.

#ifdef __cplusplus
extern "C" {
#endif

typedef int tbool;
typedef struct SMikkTSpaceContext SMikkTSpaceContext;

typedef struct SMikkTSpaceInterface {
    // Number of faces of the mesh.
    int (*m_getNumFaces)(const SMikkTSpaceContext* context);
    // Corner count of a face: 3 or 4; other values skip the face.
    int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext* context, int face);
    void (*m_getPosition)(const SMikkTSpaceContext* context, float positionOut[3], int face, int corner);
    void (*m_getNormal)(const SMikkTSpaceContext* context, float normalOut[3], int face, int corner);
    void (*m_getTexCoord)(const SMikkTSpaceContext* context, float texCoordOut[2], int face, int corner);
    // Receives the unit tangent and the bitangent sign of one corner. May be
    // null when m_setTSpace is given.
    void (*m_setTSpaceBasic)(const SMikkTSpaceContext* context, const float tangent[3], float sign, int face,
                             int corner);
    // Optional richer output: unit tangent and bitangent directions, their
    // unnormalised magnitudes, and whether the corner's group ends up
    // orientation preserving. May be null.
    void (*m_setTSpace)(const SMikkTSpaceContext* context, const float tangent[3], const float bitangent[3],
                        float magnitudeS, float magnitudeT, tbool isOrientationPreserving, int face, int corner);
} SMikkTSpaceInterface;

struct SMikkTSpaceContext {
    SMikkTSpaceInterface* m_pInterface;
    void* m_pUserData;
};

// Generates tangents with an angular threshold of 180 degrees (no splitting
// by angle). Returns nonzero on success; zero when the context or a required
// callback is missing or memory runs out, in which case no corner has been
// written.
tbool genTangSpaceDefault(const SMikkTSpaceContext* context);

// As above with an angular threshold in degrees; values of 180 and above (or
// not a number) behave as the default.
tbool genTangSpace(const SMikkTSpaceContext* context, float angularThresholdDegrees);

#ifdef __cplusplus
}
#endif
