/*
 * Builds icospheres, hemispheres and rounded rods and checks them against counts and volumes
 * worked out separately. A parameter table lists the shape, its input and the expected outcome;
 * one test body builds each shape, checks the structure of the mesh and then the distance of its
 * vertices from the centre or axis. From there hemispheres go on to their open rim and normals,
 * closed solids to volume and facing. Two further tests fix the extent of a rod and the place of
 * the icosahedron's corners in the vertex list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Sum of the signed tetrahedra about the origin: positive only when the
// closed mesh's triangles face outwards.
double SignedVolume(const CObjTriMesh& mesh)
{
    // Each term is a . (b x c), six times the volume of one tetrahedron. In a closed mesh the
    // parts outside the solid cancel wherever the origin lies; for an open one the sum would
    // depend on the origin, so hemispheres are not measured this way.
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
               double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return sum / 6.0;
}

// Distance of p from the segment a-b.
double DistanceToSegment(const CORVAPt& p, const float* a, const float* b)
{
    const double ab[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double ap[3] = {double(p.x) - a[0], double(p.y) - a[1], double(p.z) - a[2]};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // The place of the nearest point along a-b, 0 at a and 1 at b; clamping picks an end for
    // points beyond it. If both ends coincide, s stays 0 and the result is the distance from a
    // single point, which is how spheres are checked.
    double s = len2 > 0.0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    const double d[3] = {ap[0] - s * ab[0], ap[1] - s * ab[1], ap[2] - s * ab[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Points and triangles of a cap of 4 steps: the sphere's 2562 and 5120, halved,
// plus the 80 points of the equator ring.
constexpr int CapPoints = 1321;
// The ring belongs to both halves, so the points come to (2562 + 80) / 2 = 1321. No triangle lies
// across the equator, and 5120 halves evenly.
constexpr int CapTriangles = 2560;
constexpr int RimPoints = 80;

// Bands of a rod: its length over the rim's edge (a regular 80-gon), rounded.
int RodBands(double length, double radius)
{
    // The edge of the 80-gon is 2 r sin(pi / 80), about 0.0785 for radius 1, so a length of 10
    // gives 127 bands. A length of 0.01 rounds to 0 and is raised to 1, since the two rims still
    // need a band between them.
    const double bands = std::round(length / (2.0 * radius * std::sin(Pi / RimPoints)));
    return bands > 0 ? static_cast<int>(bands) : 1;
}

enum class Solid { Sphere, Hemisphere, Rod };

struct SolidCase {
    std::string name;
    Solid solid;
    float first[3];
    float second[3];   // the rod's second end
    float radius;
    // Has no effect for rods, whose builder takes no step count.
    int subdivisions;
    // What the builder returns: 0 for a finished mesh, -1 for refused input.
    int result;
    int points;
    int triangles;
    // Stays 0 for hemispheres and refused input, where the test returns before it looks at the
    // volume.
    double volume;      // analytic volume of closed solids
    double tolerance;   // relative
};

// GoogleTest finds this function by its name and prints the case's name instead of its raw bytes.
void PrintTo(const SolidCase& c, std::ostream* os) { *os << c.name; }

std::vector<SolidCase> Cases()
{
    // The circumradius of an icosahedron is its edge times sin(2 pi / 5), so the edge follows by
    // division.
    const double icosahedronEdge = 2.0 / std::sin(2.0 * Pi / 5.0);   // circumradius 2
    const double icosahedron = 5.0 / 12.0 * (3.0 + std::sqrt(5.0)) * std::pow(icosahedronEdge, 3);
    // The ends differ by (3, -4, 5), so the axis has length sqrt(9 + 16 + 25).
    const int skewBands = RodBands(std::sqrt(50.0), 0.5);
    // A cylinder and two half spheres: pi r^2 times the length, plus 4/3 pi r^3.
    const double rod = Pi * 10.0 + 4.0 / 3.0 * Pi;
    const double skewRod = Pi * 0.25 * std::sqrt(50.0) + 4.0 / 3.0 * Pi * 0.125;
    // N bands need N - 1 rings between the rims: 127 bands give 2 * 1321 + 80 * 126 = 12722 points
    // and 2 * 2560 + 160 * 127 = 25440 triangles. Flat facets enclose less than the round surface,
    // hence the tolerance of 0.05 after two steps and 0.005 after four. Refused input expects 0
    // points, so the old content of the output mesh has to go even on failure.
    return {
        {"IcosahedronWithoutSteps", Solid::Sphere, {1, 2, 3}, {}, 2.0f, 0, 0, 12, 20, icosahedron, 1e-4},
        {"NegativeStepsAsNone", Solid::Sphere, {0, 0, 0}, {}, 2.0f, -3, 0, 12, 20, icosahedron, 1e-4},
        {"SphereTwoSteps", Solid::Sphere, {0, 0, 0}, {}, 1.0f, 2, 0, 162, 320, 4.0 / 3.0 * Pi, 0.05},
        {"SphereFourSteps", Solid::Sphere, {-5, 0, 7}, {}, 3.0f, 4, 0, 2562, 5120, 36.0 * Pi, 0.005},
        {"HemisphereRaisedToTwoSteps", Solid::Hemisphere, {0, 0, 0}, {}, 1.0f, 0, 0, 91, 160, 0.0, 0.0},
        {"HemisphereOneStep", Solid::Hemisphere, {1, -1, 2}, {}, 2.0f, 1, 0, 91, 160, 0.0, 0.0},
        {"HemisphereFourSteps", Solid::Hemisphere, {0, 0, 0}, {}, 1.0f, 4, 0, CapPoints, CapTriangles, 0.0, 0.0},
        {"RodAlongZ",
         Solid::Rod,
         {0, 0, 0},
         {0, 0, 10},
         1.0f,
         0,
         0,
         2 * CapPoints + RimPoints * 126,
         2 * CapTriangles + 2 * RimPoints * 127,
         rod,
         0.005},
        {"RodAgainstZ",
         Solid::Rod,
         {0, 0, 5},
         {0, 0, -5},
         1.0f,
         0,
         0,
         2 * CapPoints + RimPoints * 126,
         2 * CapTriangles + 2 * RimPoints * 127,
         rod,
         0.005},
        {"SkewRod",
         Solid::Rod,
         {1, 2, 3},
         {4, -2, 8},
         0.5f,
         0,
         0,
         2 * CapPoints + RimPoints * (skewBands - 1),
         2 * CapTriangles + 2 * RimPoints * skewBands,
         skewRod,
         0.005},
        {"ShortRodOneBand",
         Solid::Rod,
         {0, 0, 0},
         {0, 0.01f, 0},
         1.0f,
         0,
         0,
         2 * CapPoints,
         2 * CapTriangles + 2 * RimPoints,
         Pi * 0.01 + 4.0 / 3.0 * Pi,
         0.005},
        {"CoincidentEndsSphere", Solid::Rod, {1, 1, 1}, {1, 1, 1}, 2.0f, 0, 0, 2562, 5120, 32.0 / 3.0 * Pi, 0.005},
        {"SphereZeroRadius", Solid::Sphere, {0, 0, 0}, {}, 0.0f, 2, -1, 0, 0, 0.0, 0.0},
        {"SphereNegativeRadius", Solid::Sphere, {0, 0, 0}, {}, -1.0f, 2, -1, 0, 0, 0.0, 0.0},
        {"SphereNaNRadius",
         Solid::Sphere,
         {0, 0, 0},
         {},
         std::numeric_limits<float>::quiet_NaN(),
         2,
         -1,
         0,
         0,
         0.0,
         0.0},
        {"SphereTooManySteps",
         Solid::Sphere,
         {0, 0, 0},
         {},
         1.0f,
         CORVAMeshFunc::MaxSphereSubdivisions + 1,
         -1,
         0,
         0,
         0.0,
         0.0},
        {"SphereInfiniteCentre",
         Solid::Sphere,
         {std::numeric_limits<float>::infinity(), 0, 0},
         {},
         1.0f,
         1,
         -1,
         0,
         0,
         0.0,
         0.0},
        {"HemisphereZeroRadius", Solid::Hemisphere, {0, 0, 0}, {}, 0.0f, 2, -1, 0, 0, 0.0, 0.0},
        {"HemisphereNegativeRadius", Solid::Hemisphere, {0, 0, 0}, {}, -2.0f, 2, -1, 0, 0, 0.0, 0.0},
        {"RodZeroRadius", Solid::Rod, {0, 0, 0}, {0, 0, 10}, 0.0f, 0, -1, 0, 0, 0.0, 0.0},
        {"RodNegativeRadius", Solid::Rod, {0, 0, 0}, {0, 0, 10}, -1.0f, 0, -1, 0, 0, 0.0, 0.0},
        {"CoincidentEndsZeroRadius", Solid::Rod, {1, 1, 1}, {1, 1, 1}, 0.0f, 0, -1, 0, 0, 0.0, 0.0},
        {"RodNaNEnd",
         Solid::Rod,
         {0, 0, 0},
         {0, std::numeric_limits<float>::quiet_NaN(), 1},
         1.0f,
         0,
         -1,
         0,
         0,
         0.0,
         0.0},
    };
}

class SimpleSolidsTest : public ::testing::TestWithParam<SolidCase> {};

TEST_P(SimpleSolidsTest, BuildsValidSolidOrFails)
{
    const SolidCase& c = GetParam();
    CORVAMeshFunc func;
    CObjTriMesh mesh = orvena::test::MakeCube(3.0f);   // not empty: the output is replaced
    int result = 0;
    switch (c.solid) {
    case Solid::Sphere:
        result = func.CreateIcosphere(c.first, c.radius, c.subdivisions, mesh);
        break;
    case Solid::Hemisphere:
        result = func.CreateHemisphere(c.first, c.radius, c.subdivisions, mesh);
        break;
    case Solid::Rod:
        result = func.CreateRoundedRod(c.first, c.second, c.radius, mesh);
        break;
    }
    ASSERT_EQ(result, c.result);
    EXPECT_EQ(mesh.GetNumPoints(), c.points);
    EXPECT_EQ(mesh.GetNumTriangles(), c.triangles);
    if (c.result != 0)
        return;

    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.noDegenerate) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_TRUE(check.vertexManifold) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);

    // Every vertex lies on the surface: at the radius from the centre, or
    // from the rod's axis segment.
    const float* second = c.solid == Solid::Rod ? c.second : c.first;
    // Float rounding grows with the size of the coordinates, so the bound grows too: radius 3
    // about (-5, 0, 7) gives a scale of 15 and a bound of 1.2e-4.
    const double scale = c.radius + std::abs(c.first[0]) + std::abs(c.first[1]) + std::abs(c.first[2]);
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_NEAR(DistanceToSegment(p, c.first, second), c.radius, 2e-6 * scale * 4.0);

    if (c.solid == Solid::Hemisphere) {
        // Open along one ring on the equator, nothing below it.
        EXPECT_FALSE(check.closed);
        // Two steps give 5 * 4 = 20 edges, and fewer steps are raised to two; four steps give 80,
        // the value of RimPoints.
        const int ring = 5 << std::max(c.subdivisions, 2);   // the equator ring doubles with each step
        EXPECT_EQ(check.boundaryEdges, ring);
        for (const CORVAPt& p : mesh.m_vPoints)
            ASSERT_GE(p.z, c.first[2] - 0.001f * c.radius);
        const bool pole = std::any_of(mesh.m_vPoints.begin(), mesh.m_vPoints.end(), [&c](const CORVAPt& p) {
            return std::abs(p.z - (c.first[2] + c.radius)) < 1e-5f * c.radius;
        });
        EXPECT_TRUE(pole);
        CORVAMeshBoundaries boundaries;
        std::vector<CObjPtCloud*> loops;
        // The loops are handed over to the caller, who has to delete them. One open rim gives one
        // loop.
        EXPECT_EQ(boundaries.GetPartBoundaries(mesh, loops), 1);
        for (CObjPtCloud* loop : loops)
            delete loop;
        // Normals stay radial, pointing away from the centre.
        for (const CORVAPt& p : mesh.m_vPoints) {
            const double dot = (double(p.x) - c.first[0]) * p.nx + (double(p.y) - c.first[1]) * p.ny +
                               (double(p.z) - c.first[2]) * p.nz;
            // A vertex is one radius away from the centre, so with a unit normal the product is
            // the radius times the cosine of the angle between them. The factor 0.99 allows about
            // 8 degrees.
            ASSERT_GT(dot, 0.99 * c.radius);
        }
        return;
    }

    EXPECT_TRUE(check.closed) << check.Describe();
    // Points minus edges plus triangles, for the plain icosahedron 12 - 30 + 20 = 2. A handle or a
    // second separate part would change the number.
    EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(mesh), 2);
    const double signedVolume = SignedVolume(mesh);
    EXPECT_GT(signedVolume, 0.0) << "triangles face inwards";
    EXPECT_NEAR(signedVolume, c.volume, c.tolerance * c.volume);
    EXPECT_NEAR(orvena::objects::ComputeVolume(mesh), signedVolume, 1e-3 * c.volume);
    // Normals were computed for every vertex.
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float len = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        ASSERT_NEAR(len, 1.0f, 1e-4f);
    }
}

// The last argument names each test after its table row. GoogleTest wants these names unique and
// free of spaces and punctuation, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, SimpleSolidsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SolidCase>& info) { return info.param.name; });

TEST(SimpleSolids, RodAlongZStaysInsideItsCapsule)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh;
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 10};
    ASSERT_EQ(func.CreateRoundedRod(a, b, 1.0f, mesh), 0);
    float zMin = 1e9f, zMax = -1e9f;
    for (const CORVAPt& p : mesh.m_vPoints) {
        zMin = std::min(zMin, p.z);
        zMax = std::max(zMax, p.z);
        ASSERT_LE(std::hypot(p.x, p.y), 1.0f + 1e-5f);
    }
    // The axis runs from 0 to 10 and each cap adds the radius of 1. Both checks hold only if a
    // vertex sits at each pole.
    EXPECT_NEAR(zMin, -1.0f, 1e-5f);
    EXPECT_NEAR(zMax, 11.0f, 1e-5f);
}

TEST(SimpleSolids, SphereVerticesAreTheIcosahedronsFirst)
{
    // The twelve corners come first, in the fixed order, and stay where the
    // subdivision put them: on the unit sphere at (±phi, ±1, 0)/s and so on.
    CORVAMeshFunc func;
    CObjTriMesh mesh;
    const float centre[3] = {0, 0, 0};
    ASSERT_EQ(func.CreateIcosphere(centre, 1.0f, 2, mesh), 0);
    // With phi about 1.618 the length s is about 1.902, so the coordinates are about 0.851 and
    // 0.526. Dividing by s puts the corners on the unit sphere.
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0, s = std::sqrt(1.0 + phi * phi);
    EXPECT_NEAR(mesh.m_vPoints[0].x, phi / s, 1e-6);
    EXPECT_NEAR(mesh.m_vPoints[0].y, 1.0 / s, 1e-6);
    // Corner 8 is (0, phi, 1) / s, and corner 11 lies opposite to it.
    EXPECT_NEAR(mesh.m_vPoints[8].y, phi / s, 1e-6);
    EXPECT_NEAR(mesh.m_vPoints[8].z, 1.0 / s, 1e-6);
    EXPECT_NEAR(mesh.m_vPoints[11].y, -phi / s, 1e-6);
    EXPECT_NEAR(mesh.m_vPoints[11].z, -1.0 / s, 1e-6);
}

}   // namespace
