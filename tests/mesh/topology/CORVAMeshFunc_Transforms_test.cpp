/*
 * Checks the forward and inverse rigid transforms of CORVAMeshFunc, which take a 3x3 rotation
 * stored row by row and a shift. A test builds a mesh, runs a transform in place (one mesh as both
 * arguments) or into a second mesh, and compares flattened snapshots. Comparisons are exact where
 * the matrix holds only 0 and ±1, and within a tolerance for the skew rotation. Other tests follow
 * the state kept beside the geometry: box, centre, grid, edge tables, crease normals and average
 * edge length. The thread override set by the last test outlives a single call, so that test must
 * reset it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::MeshFrom;
using orvena::test::Near3;

const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float Zero[3] = {0, 0, 0};
// 90° about z, row by row: (x, y, z) -> (-y, x, z); exact in floats.
const float QuarterTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
// Whole numbers that differ per axis: sums with whole coordinates stay exact, and swapped axes
// would show.
const float Shift[3] = {1, 2, 3};

// A rotation about a skew axis (Rodrigues), for the round trips.
void SkewRotation(float R[9])
{
    // The vector (1, 2, 3) has length sqrt(14). The formula below holds only for a unit axis,
    // hence the division.
    const double axis[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
    const double a = 0.7, c = std::cos(a), s = std::sin(a), C = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    // Row by row, like the other matrices here. The first entry is 0.765 + 0.235 / 14, about
    // 0.782.
    const double m[9] = {c + x * x * C,     x * y * C - z * s, x * z * C + y * s, y * x * C + z * s, c + y * y * C,
                         y * z * C - x * s, z * x * C - y * s, z * y * C + x * s, c + z * z * C};
    // Rounding to float leaves R orthogonal only to float precision, so tests using it for round
    // trips need a tolerance.
    for (int i = 0; i < 9; ++i)
        R[i] = static_cast<float>(m[i]);
}

// Everything the transforms may change, for exact comparisons.
struct Geometry {
    // Six floats per point, then three per triangle.
    std::vector<float> values;
    // Colour and tag per point, then three corners and the tag per triangle.
    std::vector<int> indices;
    // Floats compare with ==, so the -0.0 that a turn makes from a zero equals 0.0, while a NaN
    // makes a snapshot unequal even to itself.
    bool operator==(const Geometry&) const = default;
};

// Flattens points first, then triangles, in stored order, so a reordered mesh compares as
// different. Four points and four triangles give 36 floats and 24 ints. Crease normals, the box
// and the caches are left out; tests that need them read them directly.
Geometry Snapshot(const CObjTriMesh& mesh)
{
    Geometry g;
    for (const CORVAPt& p : mesh.m_vPoints) {
        g.values.insert(g.values.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
        g.indices.insert(g.indices.end(), {static_cast<int>(p.colour), p.tag});
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        g.values.insert(g.values.end(), {t.nx, t.ny, t.nz});
        g.indices.insert(g.indices.end(), {t.i0, t.i1, t.i2, t.tag});
    }
    return g;
}

::testing::AssertionResult SameGeometryWithin(const CObjTriMesh& a, const CObjTriMesh& b, float tolerance)
{
    const Geometry ga = Snapshot(a), gb = Snapshot(b);
    // The size check also keeps the loop below from reading past the end of gb.values.
    if (ga.indices != gb.indices || ga.values.size() != gb.values.size())
        return ::testing::AssertionFailure() << "indices, tags or colours differ";
    // The condition is written as !(difference <= tolerance) so that a NaN on either side fails;
    // difference > tolerance would be false for NaN and let it pass.
    for (size_t i = 0; i < ga.values.size(); ++i)
        if (!(std::fabs(ga.values[i] - gb.values[i]) <= tolerance))
            return ::testing::AssertionFailure() << "value " << i << ": " << ga.values[i] << " vs " << gb.values[i];
    return ::testing::AssertionSuccess();
}

// Gives points and triangles distinct tags, and points distinct colours, so that a lost or
// shuffled attribute shows in a snapshot.
CObjTriMesh TaggedSphere()
{
    CObjTriMesh mesh = orvena::test::MakeSphere(8, 12, 2.0f);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        mesh.m_vPoints[i].tag = static_cast<int>(i) * 3;
        mesh.m_vPoints[i].colour = 0x010203u + static_cast<uint32_t>(i);
    }
    // Tags count up from -5, so negative values have to survive the transforms too.
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        mesh.m_vTriangles[i].tag = static_cast<int>(i) - 5;
    return mesh;
}

// Returns one of the six box values, ordered min x, max x, min y, max y, min z, max z; i must lie
// in 0 to 5.
float BoxOf(const CObjTriMesh& mesh, int i)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return b[i];
}

// GoogleTest builds a new fixture for each test, so func is shared by the calls within one test
// but not between tests.
class MeshTransforms : public ::testing::Test {
protected:
    CORVAMeshFunc func;
};

// Multiplying by 0 and 1 and adding 0 loses nothing in floats, so exact equality can be demanded
// for both directions, in place and into a copy.
TEST_F(MeshTransforms, IdentityChangesNothing)
{
    const CObjTriMesh original = TaggedSphere();
    for (const bool inverse : {false, true}) {
        CObjTriMesh inPlace = original;
        CObjTriMesh source = original;
        CObjTriMesh copy;
        if (inverse) {
            func.TransformInverse(inPlace, inPlace, Identity, Zero);
            func.TransformInverse(source, copy, Identity, Zero);
        } else {
            func.TransformCopyParallel(inPlace, inPlace, Identity, Zero);
            func.TransformCopyParallel(source, copy, Identity, Zero);
        }
        EXPECT_EQ(Snapshot(inPlace), Snapshot(original)) << (inverse ? "inverse" : "forward");
        EXPECT_EQ(Snapshot(copy), Snapshot(original)) << (inverse ? "inverse" : "forward");
    }
}

// The turn comes before the shift: the point (1, 0, 0) turns to (0, 1, 0) and lands on (1, 3, 3).
TEST_F(MeshTransforms, QuarterTurnMovesPointsAndTurnsNormals)
{
    const CObjTriMesh original = orvena::test::MakeTetrahedron();
    CObjTriMesh moved;
    CObjTriMesh source = original;
    func.TransformCopyParallel(source, moved, QuarterTurnZ, Shift);
    for (size_t i = 0; i < original.m_vPoints.size(); ++i) {
        const CORVAPt& p = original.m_vPoints[i];
        const float position[3] = {-p.y + 1, p.x + 2, p.z + 3};
        // Normals are directions, so they turn but take no shift.
        const float normal[3] = {-p.ny, p.nx, p.nz};
        // Passing the address of x reads three floats in a row, which relies on x, y, z (and
        // likewise nx, ny, nz) lying next to each other. A tolerance of 0.0 asks for exact values.
        EXPECT_TRUE(Near3(&moved.m_vPoints[i].x, position, 0.0)) << "point " << i;
        EXPECT_TRUE(Near3(&moved.m_vPoints[i].nx, normal, 0.0)) << "point " << i;
    }
    for (size_t j = 0; j < original.m_vTriangles.size(); ++j) {
        const CORVAMeshTri& t = original.m_vTriangles[j];
        const float normal[3] = {-t.ny, t.nx, t.nz};
        EXPECT_TRUE(Near3(&moved.m_vTriangles[j].nx, normal, 0.0)) << "triangle " << j;
    }
    // The box of the moved points: x in [0, 1], y in [2, 3], z in [3, 4].
    EXPECT_EQ(BoxOf(moved, 0), 0.0f);
    EXPECT_EQ(BoxOf(moved, 3), 3.0f);
    EXPECT_EQ(BoxOf(moved, 5), 4.0f);
    // The source is untouched.
    EXPECT_EQ(Snapshot(source), Snapshot(original));

    // The inverse undoes it exactly here, in place.
    func.TransformInverse(moved, moved, QuarterTurnZ, Shift);
    EXPECT_EQ(Snapshot(moved), Snapshot(original));
    // Max x is back at 1, so the box follows an in-place transform as well.
    EXPECT_EQ(BoxOf(moved, 1), 1.0f);
}

// The skew rotation mixes all three axes, so a row and column mix-up that a simpler matrix might
// hide would leave a visible error.
TEST_F(MeshTransforms, ForwardThenInverseRestoresTheMesh)
{
    float R[9];
    SkewRotation(R);
    const float t[3] = {12.5f, -3.25f, 40.0f};
    const CObjTriMesh original = TaggedSphere();
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "into copies");
        CObjTriMesh mesh = original;
        if (inPlace) {
            func.TransformCopyParallel(mesh, mesh, R, t);
            // Shows that the forward step really moved the mesh; without it, two transforms that
            // do nothing would pass.
            EXPECT_FALSE(SameGeometryWithin(mesh, original, 1e-3f));
            func.TransformInverse(mesh, mesh, R, t);
            // The shift takes z to around 40, where neighbouring floats are about 3.8e-6 apart.
            // The tolerance leaves room for a few such roundings.
            EXPECT_TRUE(SameGeometryWithin(mesh, original, 2e-5f));
        } else {
            CObjTriMesh moved, back;
            func.TransformCopyParallel(mesh, moved, R, t);
            func.TransformInverse(moved, back, R, t);
            EXPECT_TRUE(SameGeometryWithin(back, original, 2e-5f));
            EXPECT_NEAR(BoxOf(back, 5), BoxOf(original, 5), 2e-5f);
        }
    }
}

// Fills the caches first, then checks which ones an in-place transform keeps. Edge tables depend
// only on connectivity and stay; the grid and centre depend on positions and must go.
TEST_F(MeshTransforms, InPlaceDropsTheGridAndKeepsTheAdjacency)
{
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        CObjTriMesh mesh = orvena::test::MakeCube(2.0f);
        mesh.ComputeCreaseNormals();
        // With no crease normals the comparison loop at the end would check nothing.
        ASSERT_FALSE(mesh.m_vCreaseNormals.empty());
        const std::vector<float> creases = mesh.m_vCreaseNormals;
        mesh.BuildMeshGrid(1.0f);
        const CORVAMeshEdges* edges = mesh.GetMeshEdges();
        ASSERT_NE(edges, nullptr);
        float centre[3];
        // Asking for the centre sets the valid flag, so its clearing can be seen later.
        mesh.GetCenter(centre);
        ASSERT_TRUE(mesh.m_bCenterValid);
        const float lengthBefore = mesh.GetAverageEdgeLength();

        // Forward maps p to R p + t, the inverse maps p to the transposed R times (p - t). For the
        // inverse, y in [0, 2] less 2 becomes x in [-2, 0]; turning before subtracting would give
        // [-1, 1] instead.
        if (inverse)
            func.TransformInverse(mesh, mesh, QuarterTurnZ, Shift);
        else
            func.TransformCopyParallel(mesh, mesh, QuarterTurnZ, Shift);

        // Read the member here, before GetMeshGrid below builds a new grid and hides whether the
        // old one was dropped.
        EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
        // The same pointer means the tables were kept, not rebuilt.
        EXPECT_EQ(mesh.GetMeshEdges(), edges);
        EXPECT_FALSE(mesh.m_bCenterValid);
        EXPECT_EQ(mesh.m_fAverageEdgeLength, lengthBefore);   // a rigid motion keeps lengths
        // The cube [0, 2]³ moves to x in [-1, 1] (forward) or [-2, 0] (inverse).
        EXPECT_EQ(BoxOf(mesh, 0), inverse ? -2.0f : -1.0f);
        ASSERT_EQ(mesh.m_vCreaseNormals.size(), creases.size());
        // Crease normals are a flat list of x, y, z triples, hence the step of 3.
        for (size_t i = 0; i < creases.size(); i += 3) {
            // A normal (1, 0, 0) becomes (0, 1, 0) forward and (0, -1, 0) by the inverse.
            const float turned[3] = {inverse ? creases[i + 1] : -creases[i + 1], inverse ? -creases[i] : creases[i],
                                     creases[i + 2]};
            EXPECT_TRUE(Near3(&mesh.m_vCreaseNormals[i], turned, 0.0)) << "crease " << i / 3;
        }
        // The next grid request builds a new grid over the moved mesh.
        EXPECT_NE(mesh.GetMeshGrid(1.0f), nullptr);
    }
}

TEST_F(MeshTransforms, CopiesReplaceTheTargetAndItsCaches)
{
    for (const bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        CObjTriMesh source = orvena::test::MakeStrip(3);
        // A negative length means not yet computed. The checks below tell the two directions apart
        // by it, so the strip has to start this way.
        ASSERT_LT(source.m_fAverageEdgeLength, 0.0f);
        // The target starts with another shape and filled caches, so anything left over from it
        // would be noticed.
        CObjTriMesh target = orvena::test::MakeSphere(4, 6);
        target.EnsureMeshEdges();
        target.BuildMeshGrid(1.0f);
        float centre[3];
        target.GetCenter(centre);

        if (inverse)
            func.TransformInverse(source, target, QuarterTurnZ, Shift);
        else
            func.TransformCopyParallel(source, target, QuarterTurnZ, Shift);

        EXPECT_EQ(target.GetNumPoints(), source.GetNumPoints());
        EXPECT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
        EXPECT_EQ(target.GetMeshEdges(), nullptr);
        EXPECT_EQ(target.m_pMeshGrid, nullptr);
        EXPECT_FALSE(target.m_bCenterValid);
        if (inverse) {
            // The inverse computes the source's edge length and passes it on.
            EXPECT_GT(source.m_fAverageEdgeLength, 0.0f);
            EXPECT_EQ(target.m_fAverageEdgeLength, source.m_fAverageEdgeLength);
        } else {
            // Forward passes the field on as it stands, still negative, without computing it.
            EXPECT_EQ(target.m_fAverageEdgeLength, source.m_fAverageEdgeLength);
        }
        EXPECT_EQ(target.m_vTriangles[5].i2, source.m_vTriangles[5].i2);
    }
}

TEST_F(MeshTransforms, EmptyMeshGivesAnEmptyTarget)
{
    for (const bool inverse : {false, true}) {
        CObjTriMesh empty;
        CObjTriMesh target = orvena::test::MakeCube();
        if (inverse)
            func.TransformInverse(empty, target, QuarterTurnZ, Shift);
        else
            func.TransformCopyParallel(empty, target, QuarterTurnZ, Shift);
        EXPECT_EQ(target.GetNumPoints(), 0);
        EXPECT_EQ(target.GetNumTriangles(), 0);
        EXPECT_LT(BoxOf(target, 0), BoxOf(target, 1));   // the widened empty box
        // The shift must not reach the empty box: it would put min x near 1 forward and near -2
        // for the inverse.
        EXPECT_NEAR(BoxOf(target, 0), 0.0f, 0.02f);
        // Both directions also run in place on the empty mesh, whichever one this pass tests.
        func.TransformCopyParallel(empty, empty, QuarterTurnZ, Shift);
        func.TransformInverse(empty, empty, QuarterTurnZ, Shift);
        EXPECT_EQ(empty.GetNumPoints(), 0);
    }
}

// Corner 7 refers to no point, as there are only points 0 to 2. The transforms have to copy it
// unchanged rather than look it up.
TEST_F(MeshTransforms, CornersOutsideThePointsAreCarriedAlong)
{
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    CObjTriMesh target;
    func.TransformInverse(broken, target, QuarterTurnZ, Shift);
    EXPECT_EQ(target.m_vTriangles[0].i2, 7);
    // The inverse otherwise fills in the average edge length; with a corner out of range it stays
    // at -1.
    EXPECT_EQ(target.m_fAverageEdgeLength, -1.0f);
    func.TransformCopyParallel(broken, target, QuarterTurnZ, Shift);
    EXPECT_EQ(target.GetNumPoints(), 3);
}

TEST_F(MeshTransforms, ResultDoesNotDependOnTheThreadCount)
{
    float R[9];
    SkewRotation(R);
    const float t[3] = {1.5f, 2.5f, -3.5f};
    const CObjTriMesh original = orvena::test::MakeSphere(40, 60, 5.0f);   // above the one-thread limit
    // Guards the premise: a mesh small enough for one thread would make the comparison pointless.
    ASSERT_GT(original.GetNumTriangles(), 1000);
    std::vector<Geometry> results;
    // One thread, sixteen, and 0, which lifts the override.
    for (const int threads : {1, 16, 0}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh copy, inPlace = original;
        CObjTriMesh source = original;
        func.TransformCopyParallel(source, copy, R, t);
        func.TransformCopyParallel(inPlace, inPlace, R, t);
        // Exact equality holds only if a value's result does not depend on how the loop is split.
        // EXPECT is used in this loop so that a failure still reaches the reset below it.
        EXPECT_EQ(Snapshot(copy), Snapshot(inPlace));
        results.push_back(Snapshot(copy));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

}   // namespace
