/*
 * Checks the SPK zones against geometry worked out by hand. Two tests walk the table from
 * zoneCases(), draw random positions from each zone and ask the zone, or an independent distance
 * formula, whether the point belongs there. The others check the spread of positions, the fixed
 * zones, outward normals and the repair of bad setter input. Tests that need random numbers build
 * their own Random from a fixed number, so none depends on draws made by another.
 */
#include "SparkTestSupport.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace SPK;
using spktest::LogCapture;

namespace {

// Pairs a zone with a distance formula written without the zone's own code, so that a mistake
// shared by generatePosition and contains can still be noticed.
struct ZoneCase {
    const char* name;
    Ref<Zone> zone;
    // How far a point lies from the zone's border, in length units (0 on it).
    std::function<float(const Vector3D&)> borderDistance;
};

// The zones share a centre away from the origin, so a generator that left out the translation
// would fail.
std::vector<ZoneCase> zoneCases() {
    const Vector3D c(1, 2, 3);
    auto box = Box::create(c, Vector3D(2, 4, 6), Vector3D(0, 0, 1), Vector3D(0, 1, 0));
    // The cylinder formula drops z, so only the curved side counts as border, not the end caps.
    // The ring formula measures to the outer radius 2, so a point on the inner radius 1 would be 1
    // away and fail.
    return {
        {"sphere", Sphere::create(c, 2.0f), [c](const Vector3D& p) { return std::fabs(glm::length(p - c) - 2.0f); }},
        {"box", box,
         [c](const Vector3D& p) {
             // Subtracts the half dimensions, which makes a component 0 on its face and negative
             // inside. For p = (2, 3, 4), d is (0, -1, -2) and the largest value, 0, puts p on the
             // border.
             const Vector3D d = glm::abs(p - c) - Vector3D(1, 2, 3);
             return std::fabs(std::max({d.x, d.y, d.z}));
         }},
        {"cylinder", Cylinder::create(c, Vector3D(0, 0, 3), 1.5f, 4.0f),
         [c](const Vector3D& p) { return std::fabs(glm::length(Vector3D(p.x - c.x, p.y - c.y, 0)) - 1.5f); }},
        {"ring", Ring::create(c, Vector3D(0, 1, 0), 1.0f, 2.0f),
         [c](const Vector3D& p) { return std::fabs(glm::length(Vector3D(p.x - c.x, 0, p.z - c.z)) - 2.0f); }},
    };
}

TEST(Zone, FullGenerationStaysInside) {
    Random random(7);
    for (const ZoneCase& z : zoneCases()) {
        SCOPED_TRACE(z.name);
        // ASSERT leaves the test at the first bad point, and the trace above tells which zone it
        // came from.
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(z.zone->contains(z.zone->generatePosition(true, random)));
    }
}

TEST(Zone, BorderGenerationLiesOnTheBorder) {
    Random random(8);
    for (const ZoneCase& z : zoneCases()) {
        SCOPED_TRACE(z.name);
        for (int i = 0; i < 2000; ++i) {
            const Vector3D p = z.zone->generatePosition(false, random);
            ASSERT_TRUE(z.zone->contains(p));
            ASSERT_LT(z.borderDistance(p), 1e-4f);
        }
    }
}

TEST(Zone, FullGenerationFillsTheVolumeEvenly) {
    // Uniform in a ball, the mean distance from the centre is 3/4 of the radius; in a disc annulus
    // between 1 and 2 it is 14/9.
    Random random(9);
    auto sphere = Sphere::create(Vector3D(0), 2.0f);
    auto ring = Ring::create(Vector3D(0), Vector3D(0, 0, 1), 1.0f, 2.0f);
    double sphereSum = 0, ringSum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        sphereSum += glm::length(sphere->generatePosition(true, random));
        ringSum += glm::length(ring->generatePosition(true, random));
    }
    // For radius 2 the mean is 3/4 * 2 = 1.5. Drawing the radius linearly would give 1.0 here and
    // 1.5 for the ring, both outside the tolerance, while the sampling error at 20000 draws is
    // only about 0.003.
    EXPECT_NEAR(sphereSum / n, 1.5, 0.02);
    EXPECT_NEAR(ringSum / n, 14.0 / 9.0, 0.02);
}

TEST(Zone, PointAndPlaneBirthAtTheirPosition) {
    Random random(10);
    auto point = Point::create(Vector3D(4, 5, 6));
    auto plane = Plane::create(Vector3D(1, 1, 1), Vector3D(0, 2, 0));
    for (bool full : {true, false}) {
        EXPECT_EQ(point->generatePosition(full, random), Vector3D(4, 5, 6));
        EXPECT_EQ(plane->generatePosition(full, random), Vector3D(1, 1, 1));
    }
    EXPECT_EQ(plane->getNormal(), Vector3D(0, 1, 0));
    // The inside of a plane is the side its normal points away from: relative to (1, 1, 1) this
    // point lies at -1 along the normal, the next one at +1.
    EXPECT_TRUE(plane->contains(Vector3D(7, 0, 7)));
    EXPECT_FALSE(plane->contains(Vector3D(0, 2, 0)));
}

TEST(Zone, NormalsPointOutwards) {
    Random random(11);
    auto box = Box::create(Vector3D(0), Vector3D(2, 2, 2));
    // The nearest face decides: the gaps to the faces of this half-size 1 box are 0.8, 0.1 and
    // 0.9, so +y wins.
    EXPECT_EQ(box->computeNormal(Vector3D(0.2f, 0.9f, 0.1f), random), Vector3D(0, 1, 0));
    EXPECT_EQ(box->computeNormal(Vector3D(-0.95f, 0.1f, 0.1f), random), Vector3D(-1, 0, 0));
    auto cylinder = Cylinder::create(Vector3D(0), Vector3D(0, 1, 0), 1.0f, 2.0f);
    // The point is outside the radius but within the height, so the normal is radial, along z.
    const Vector3D n = cylinder->computeNormal(Vector3D(0, 0.5f, 3), random);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    auto ring = Ring::create(Vector3D(0), Vector3D(0, 0, -5));
    EXPECT_EQ(ring->computeNormal(Vector3D(1, 0, 0), random), Vector3D(0, 0, -1));
}

TEST(Zone, BadSetterInputIsCorrectedWithAMessage) {
    LogCapture log;
    auto ring = Ring::create();
    ring->setRadius(3.0f, 1.0f);
    EXPECT_EQ(ring->getMinRadius(), 1.0f);
    EXPECT_EQ(ring->getMaxRadius(), 3.0f);
    EXPECT_TRUE(log.contains("Ring::setRadius(float,float) - minRadius is greater than maxRadius - Values are swapped"));
    ring->setNormal(Vector3D(0.0f));
    EXPECT_EQ(ring->getNormal(), Vector3D(0, 1, 0));
    // A usable vector is normalised silently, which is why the list at the end has no entry for
    // this call.
    ring->setNormal(Vector3D(3, 0, 0));
    EXPECT_EQ(ring->getNormal(), Vector3D(1, 0, 0));
    auto sphere = Sphere::create();
    sphere->setRadius(-2.0f);
    EXPECT_EQ(sphere->getRadius(), 2.0f);
    auto box = Box::create();
    box->setDimensions(Vector3D(-1, 2, -3));
    EXPECT_EQ(box->getDimensions(), Vector3D(1, 2, 3));
    // Parallel vectors span no plane, so no third axis could be derived from them.
    box->setAxis(Vector3D(0, 1, 0), Vector3D(0, 2, 0));
    EXPECT_EQ(box->getFront(), Vector3D(0, 0, 1));
    // Compares the whole log, so an extra, missing or reordered message fails too.
    EXPECT_EQ(log.messages, (std::vector<std::string>{
        "Ring::setRadius(float,float) - minRadius is greater than maxRadius - Values are swapped",
        "Ring::setNormal(const Vector3D&) - the vector is null - the default is used",
        "Sphere::setRadius(float) - the radius is negative - the value is made positive",
        "Box::setDimensions(const Vector3D&) - a dimension is negative - the values are made positive",
        "Box::setAxis(const Vector3D&,const Vector3D&) - front and up are null or parallel - the previous axes are kept",
    }));
}

} // namespace
