/*
 * Checks volume, surface area and Euler characteristic of small meshes against values worked out
 * by hand. A table of named cases covers closed, open, inverted and inconsistently wound meshes,
 * each built afresh and passed to all three measures. Separate tests cover a mesh far from the
 * origin and a triangle with an invalid corner index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mesh/CORVAMeshFunc.h"
#include "mesh/MeshFuncTestSupport.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::MeshFrom;

// A negative volume marks a case whose volume is not checked, while area and Euler characteristic
// still are.
struct MeasureCase {
    std::string name;
    std::function<CObjTriMesh()> make;
    float volume;
    float area;
    int euler;
};

// The table expects +1000 for this inward-facing cube, so ComputeVolume must not let the
// orientation's sign through.
CObjTriMesh InvertedCube()
{
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    orvena::objects::InvertOrientation(cube);
    return cube;
}

// One triangle turned against its neighbours: the edges still count once each.
CObjTriMesh CubeWithOneTriangleFlipped()
{
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    std::swap(cube.m_vTriangles[0].i1, cube.m_vTriangles[0].i2);
    return cube;
}

// Vertices count whether used or not: 4 vertices - 3 edges + 1 triangle = 2, against 1 for the
// same triangle alone.
CObjTriMesh TriangleWithUnusedVertex() { return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}}); }

TEST(CORVAMeshFuncMeasures, VolumeAreaAndEulerCharacteristic)
{
    // Three right-angled faces of area 0.5 each, plus the slanted equilateral face of side √2 with
    // area √3 / 2.
    const float tetraArea = 1.5f + std::sqrt(3.0f) / 2.0f;
    const std::vector<MeasureCase> cases = {
        {"tetrahedron", orvena::test::MakeTetrahedron, 1.0f / 6.0f, tetraArea, 2},
        {"single triangle",
         [] {
             return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
         },
         0.0f, 0.5f, 1},
        {"unused vertex counts", TriangleWithUnusedVertex, -1.0f, 0.5f, 2},
        {"cube of edge 10", [] { return orvena::test::MakeCube(10.0f); }, 1000.0f, 600.0f, 2},
        {"cube of edge 10, inverted", InvertedCube, 1000.0f, 600.0f, 2},
        {"cube with an open top", [] { return orvena::test::MakeCubeWithHole(10.0f); }, -1.0f, 500.0f, 1},
        {"cube with one triangle flipped", CubeWithOneTriangleFlipped, -1.0f, 600.0f, 2},
        {"empty mesh", [] { return CObjTriMesh(); }, 0.0f, 0.0f, 0},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        CORVAMeshFunc func;
        if (c.volume >= 0.0f) {
            // The tolerance is relative above 1 and absolute below it: 0.1 for a volume of 1000,
            // but 1e-4 for 1/6 or 0.
            EXPECT_NEAR(func.ComputeVolume(mesh), c.volume, 1e-4f * std::max(1.0f, c.volume));
        }
        EXPECT_NEAR(func.ComputeSurfaceArea(mesh), c.area, 1e-4f * std::max(1.0f, c.area));
        EXPECT_EQ(func.ComputeEulerCharacteristic(mesh), c.euler);
    }
}

TEST(CORVAMeshFuncMeasures, ClosedVolumeDoesNotDependOnTheMeshPosition)
{
    // Far from the origin the tetrahedra about the vertex centroid still sum
    // to the cube's volume.
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    for (CORVAPt& p : cube.m_vPoints) {
        p.x += 500.0f;
        p.y -= 300.0f;
        p.z += 80.0f;
    }
    EXPECT_NEAR(CORVAMeshFunc().ComputeVolume(cube), 1000.0f, 0.1f);
}

TEST(CORVAMeshFuncMeasures, CornerOutsideThePointsGivesZero)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Index 7 lies outside the three points. The valid first triangle alone would give area 0.5
    // and Euler characteristic 1, so the zeros show that one bad corner voids the whole result
    // instead of being skipped.
    mesh.m_vTriangles.push_back(CORVAMeshTri(0, 1, 7));
    CORVAMeshFunc func;
    EXPECT_EQ(func.ComputeVolume(mesh), 0.0f);
    EXPECT_EQ(func.ComputeSurfaceArea(mesh), 0.0f);
    EXPECT_EQ(func.ComputeEulerCharacteristic(mesh), 0);
}

}   // namespace
