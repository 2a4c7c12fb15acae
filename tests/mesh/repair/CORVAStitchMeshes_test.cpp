// The stitcher: a surface and its offset skin joined into one closed,
// consistently oriented shell by each connection type, the border index
// vectors, the cases that return the second mesh unchanged, several borders,
// the two-loop join and the command "Stitch" through the scripted UI.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/repair/StitchDialogs.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;
using orvena::platform::DialogModel;

// The rims are circles of radius 5 and about 7 around the z axis in the plane z = 0, so the band
// has to bridge a gap 2 wide. The bounds in the tests below derive from these two values.
constexpr float Radius = 5.0f;
constexpr float Offset = 2.0f;

// The dome the tray core would pass first, and its offset skin second.
CObjTriMesh Dome() { return MakeHemisphere(12, 32, Radius); }

// Signed volume: positive when the triangles face out of the enclosed space.
float Volume(const CObjTriMesh& mesh) { return static_cast<float>(orvena::test::SignedVolume(mesh)); }

// The checks are EXPECTs, so a broken shell is reported with its label and the calling test goes
// on.
void ExpectClosedOrientedShell(const CObjTriMesh& mesh, const std::string& what)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented)
        << what << ": " << check.Describe();
}

// This is the distance from the z axis and ignores z. For a point on a rim it is the radius of the
// rim.
float RadialDistance(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

struct TypeCase {
    int type;
    // With 0 the triangles of the first mesh are reversed in the result. With 1 they keep their
    // winding, and the whole shell faces the other way, so its signed volume is negative.
    int flip;
    float reinforcement;
};

TEST(CORVAStitchMeshes, EveryTypeJoinsASurfaceAndItsOffsetIntoOneOrientedShell)
{
    const CObjTriMesh inner = Dome();
    const CObjTriMesh outer = MakeOffsetCopy(inner, Offset);
    // Half a spherical shell: 2/3 pi (343 - 125) = 457, so the 15 percent tolerance used below is
    // about 68.
    const float shellVolume = 2.0f / 3.0f * 3.14159265f *
                              ((Radius + Offset) * (Radius + Offset) * (Radius + Offset) - Radius * Radius * Radius);
    const TypeCase cases[] = {
        {CORVAStitchMeshes::TypeStraight, 0, 0.0f},         {CORVAStitchMeshes::TypeStraight, 1, 0.0f},
        {CORVAStitchMeshes::TypeCrownReinforced, 0, 0.35f}, {CORVAStitchMeshes::TypeCrownReinforced, 1, 0.35f},
        {CORVAStitchMeshes::TypeInlayReinforced, 0, 0.35f}, {CORVAStitchMeshes::TypeInlayReinforced, 1, 0.35f},
    };
    for (const TypeCase& c : cases) {
        const std::string what = "type " + std::to_string(c.type) + " flip " + std::to_string(c.flip);
        // Each case gets its own copies, and inner and outer stay as the reference for what Stitch
        // may have changed.
        CObjTriMesh first(inner), second(outer), out;
        CORVAStitchMeshes stitcher;
        ASSERT_EQ(stitcher.Stitch(first, second, out, c.flip, c.reinforcement, c.type), 0) << what;
        ExpectClosedOrientedShell(out, what);
        // The second mesh comes first and unchanged, the first follows inverted.
        const int nB = outer.GetNumPoints(), tB = outer.GetNumTriangles();
        // The band may add vertices of its own behind those of the two meshes, so the sum is a
        // lower bound and not the exact count.
        ASSERT_GE(out.GetNumPoints(), nB + inner.GetNumPoints()) << what;
        EXPECT_EQ(out.m_vPoints[7].x, outer.m_vPoints[7].x) << what;
        EXPECT_EQ(out.m_vPoints[nB + 7].z, inner.m_vPoints[7].z) << what;
        // Triangles are laid out like the points: tB triangles of the second mesh first, so tB + 3
        // is triangle 3 of the first mesh. Its indices are shifted by nB because its points follow
        // those of the second mesh.
        const CORVAMeshTri& t = out.m_vTriangles[tB + 3];
        const CORVAMeshTri& source = inner.m_vTriangles[3];
        if (c.flip == 0)
            EXPECT_TRUE(t.i0 == source.i0 + nB && t.i1 == source.i2 + nB && t.i2 == source.i1 + nB) << what;
        else
            EXPECT_TRUE(t.i0 == source.i0 + nB && t.i1 == source.i1 + nB && t.i2 == source.i2 + nB) << what;
        // Positive volume: the shell's triangles face out of the material.
        const float volume = Volume(out);
        const float expected = c.flip ? -shellVolume : shellVolume;
        // The faceted domes enclose less than true spheres, and the shape of the band adds or
        // takes a little more, hence the wide tolerance. The sign is what catches a shell turned
        // inside out.
        EXPECT_NEAR(volume, expected, 0.15f * shellVolume) << what;
        // The first mesh's geometry is left alone.
        EXPECT_EQ(first.GetNumPoints(), inner.GetNumPoints()) << what;
        // Reversing a triangle swaps i1 and i2, so an inversion done in the caller's mesh instead
        // of in the result would show in i1.
        EXPECT_EQ(first.m_vTriangles[3].i1, inner.m_vTriangles[3].i1) << what;
        EXPECT_EQ(second.GetNumTriangles(), outer.GetNumTriangles()) << what;
        // The band stays near the gap between the rims.
        for (int v = nB + inner.GetNumPoints(); v < out.GetNumPoints(); ++v) {
            const CORVAPt& p = out.m_vPoints[v];
            // The limits are 4.7 to 7.6 from the axis and -1 to 0.3 in height, around rims at 5
            // and 7 in the plane z = 0. A band vertex thrown far off by the refinement or the
            // reinforcement falls outside them.
            EXPECT_TRUE(RadialDistance(p) > Radius - 0.3f && RadialDistance(p) < Radius + Offset + 0.6f && p.z < 0.3f &&
                        p.z > -1.0f)
                << what << " vertex " << v << " at " << p.x << ", " << p.y << ", " << p.z;
        }
    }
}

TEST(CORVAStitchMeshes, TheJawAndItsOffsetSkinBecomeOneShell)
{
    // As the tray core joins a spacer surface and its offset: the synthetic
    // jaw (one ragged border) and its copy 0.5 mm out along the normals.
    const CObjTriMesh jaw = MakeSyntheticJaw(20000);
    const CObjTriMesh skin = MakeOffsetCopy(jaw, 0.5f);
    CObjTriMesh first(jaw), second(skin), out;
    CORVAStitchMeshes stitcher;
    ASSERT_EQ(stitcher.Stitch(first, second, out, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
    ExpectClosedOrientedShell(out, "jaw");
    // The skin is a copy of the jaw, so both borders have the same number of points and the two
    // lists must be equally long.
    EXPECT_EQ(stitcher.FirstBorderIndices.size(), stitcher.SecondBorderIndices.size());
    // There is no formula for the jaw's volume to compare with, so the sign alone is tested: the
    // shell faces out of the material.
    EXPECT_GT(Volume(out), 0.0f);
}

TEST(CORVAStitchMeshes, AStraightStitchListsBothBordersAndFairsTheAddedPoints)
{
    const CObjTriMesh inner = Dome();
    const CObjTriMesh outer = MakeOffsetCopy(inner, Offset);
    const int nA = inner.GetNumPoints(), nB = outer.GetNumPoints();
    CObjTriMesh first(inner), second(outer), out;
    CORVAStitchMeshes stitcher;
    ASSERT_EQ(stitcher.Stitch(first, second, out, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
    // The dome is built with 32 segments around, so its rim has 32 points, and so has the rim of
    // its offset copy.
    ASSERT_EQ(stitcher.FirstBorderIndices.size(), 32u);
    ASSERT_EQ(stitcher.SecondBorderIndices.size(), 32u);
    std::set<int32_t> firstSet, secondSet;
    for (int32_t v : stitcher.FirstBorderIndices) {
        // The lists hold indices into the result, not into the input meshes. The second mesh fills
        // 0 to nB - 1 and the first mesh follows from nB, so the vertices listed for the first
        // border carry that shift.
        EXPECT_TRUE(v >= nB && v < nB + nA) << v;
        EXPECT_NEAR(out.m_vPoints[v].z, 0.0f, 1e-4f);
        EXPECT_NEAR(RadialDistance(out.m_vPoints[v]), Radius, 1e-3f);
        firstSet.insert(v);
    }
    for (int32_t v : stitcher.SecondBorderIndices) {
        EXPECT_TRUE(v >= 0 && v < nB) << v;
        // The skin was moved along the normals of a faceted mesh, which need not be exactly
        // radial, so its rim is held to 0.05 where the inner rim is held to 0.001.
        EXPECT_NEAR(RadialDistance(out.m_vPoints[v]), Radius + Offset, 0.05f);
        secondSet.insert(v);
    }
    // A set as large as the list shows that no rim vertex is listed twice.
    EXPECT_EQ(firstSet.size(), 32u);
    EXPECT_EQ(secondSet.size(), 32u);
    // In border order: consecutive listed vertices are neighbours on the rim.
    for (size_t i = 0; i < 32; ++i) {
        const CORVAPt& a = out.m_vPoints[stitcher.FirstBorderIndices[i]];
        const CORVAPt& b = out.m_vPoints[stitcher.FirstBorderIndices[(i + 1) % 32]];
        // Neighbours on a 32-sided rim of radius 5 are 2 * 5 * sin(pi / 32) = 0.98 apart. A list
        // in any other order would have longer gaps, and the modulo includes the step from the
        // last entry to the first.
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 2.0f * Radius * std::sin(3.14159265f / 32.0f), 1e-3f);
    }
    // The refined band added points.
    EXPECT_GT(out.GetNumPoints(), nA + nB);

    // Both domes meet their rims vertically: faired, the band sags below the
    // rims' plane as a smooth continuation of the two walls; unfaired it stays
    // in the plane.
    for (bool fair : {false, true}) {
        // ConnectBorderCurves builds the joined shell in its second mesh, so each pass needs new
        // copies.
        CObjTriMesh a(inner), b(outer);
        CObjPtCloud borderA, borderB;
        ASSERT_EQ(CORVAMeshFunc().GetLongestMeshBoundary(a, borderA), 0);
        ASSERT_EQ(CORVAMeshFunc().GetLongestMeshBoundary(b, borderB), 0);
        CORVAStitchMeshes joiner;
        ASSERT_EQ(joiner.ConnectBorderCurves(a, b, borderA, borderB, fair), 0);
        // This is fatal on purpose: without added vertices the mean below would divide by zero.
        ASSERT_GT(b.GetNumPoints(), nA + nB);
        double sumZ = 0.0;
        for (int v = nA + nB; v < b.GetNumPoints(); ++v)
            sumZ += b.m_vPoints[v].z;
        // The vertices from nA + nB on are those the band added, so the rims, which lie at z = 0,
        // do not dilute the mean.
        const double meanZ = sumZ / (b.GetNumPoints() - nA - nB);
        if (fair)
            EXPECT_LT(meanZ, -0.15);
        else
            EXPECT_GT(meanZ, -0.05);
        ExpectClosedOrientedShell(b, fair ? "faired" : "not faired");
    }

    // out may be the second mesh itself: the same result in place.
    CObjTriMesh inPlace(outer), firstAgain(inner);
    CORVAStitchMeshes again;
    // Passing one object as both input and output must work although the second mesh is read while
    // the result is formed. Equal counts and equal border indices show that the outcome does not
    // depend on it.
    ASSERT_EQ(again.Stitch(firstAgain, inPlace, inPlace, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
    EXPECT_EQ(inPlace.GetNumPoints(), out.GetNumPoints());
    EXPECT_EQ(inPlace.GetNumTriangles(), out.GetNumTriangles());
    EXPECT_EQ(again.FirstBorderIndices, stitcher.FirstBorderIndices);
    ExpectClosedOrientedShell(inPlace, "in place");
}

TEST(CORVAStitchMeshes, WithoutBandRefinementTheMergeAddsNoVertex)
{
    const CObjTriMesh inner = Dome();
    const CObjTriMesh outer = MakeOffsetCopy(inner, Offset);
    CObjTriMesh first(inner), second(outer), out;
    CORVAStitchMeshes stitcher;
    // The switch is set before the call. It leaves the bare strip, in which each triangle advances
    // along one rim by one edge: 32 on one side and 32 on the other make the 64 triangles expected
    // below.
    stitcher.RefineBand = false;
    ASSERT_EQ(stitcher.Stitch(first, second, out, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
    EXPECT_EQ(out.GetNumPoints(), inner.GetNumPoints() + outer.GetNumPoints());
    // The strip: one triangle per border point of either side.
    EXPECT_EQ(out.GetNumTriangles(), inner.GetNumTriangles() + outer.GetNumTriangles() + 64);
    ExpectClosedOrientedShell(out, "strip only");
}

TEST(CORVAStitchMeshes, UnknownTypesAndAFirstMeshWithoutBorderGiveTheSecondMeshUnchanged)
{
    const CObjTriMesh outer = MakeOffsetCopy(Dome(), Offset);
    struct Case {
        const char* what;
        CObjTriMesh first;
        int type;
    };
    const Case cases[] = {
        {"closed first mesh", MakeSphere(8, 16, 2.0f), CORVAStitchMeshes::TypeStraight},
        {"closed first mesh, inlay", MakeSphere(8, 16, 2.0f), CORVAStitchMeshes::TypeInlayReinforced},
        {"type 0", Dome(), 0},
        {"type 4", Dome(), 4},
        {"type -1", Dome(), -1},
    };
    for (const Case& c : cases) {
        // The output starts as a cube, so a call that returned 0 without writing it would fail the
        // comparisons with the outer mesh.
        CObjTriMesh first(c.first), second(outer), out = MakeCube();
        CORVAStitchMeshes stitcher;
        // Vectors of an earlier stitch do not survive.
        CObjTriMesh earlierFirst = Dome(), earlierOut;
        // A successful stitch on the same object fills both index vectors first. Otherwise finding
        // them empty after the second call would prove nothing.
        ASSERT_EQ(stitcher.Stitch(earlierFirst, second, earlierOut, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
        ASSERT_FALSE(stitcher.FirstBorderIndices.empty());
        // Nothing to join is not a failure here: the call returns 0 and hands the second mesh on.
        // A missing border on the second mesh is treated differently and gives -1, as the next
        // test shows.
        EXPECT_EQ(stitcher.Stitch(first, second, out, 0, 0.35f, c.type), 0) << c.what;
        EXPECT_TRUE(stitcher.FirstBorderIndices.empty()) << c.what;
        EXPECT_TRUE(stitcher.SecondBorderIndices.empty()) << c.what;
        ASSERT_EQ(out.GetNumPoints(), outer.GetNumPoints()) << c.what;
        ASSERT_EQ(out.GetNumTriangles(), outer.GetNumTriangles()) << c.what;
        EXPECT_EQ(out.m_vPoints[11].y, outer.m_vPoints[11].y) << c.what;
        EXPECT_EQ(out.m_vTriangles[5].i2, outer.m_vTriangles[5].i2) << c.what;
    }
}

TEST(CORVAStitchMeshes, FailuresReturnMinusOne)
{
    const CObjTriMesh inner = Dome();
    struct Case {
        const char* what;
        CObjTriMesh second;
        int type;
        float reinforcement;
    };
    const Case cases[] = {
        {"second mesh without border", MakeSphere(8, 16, 8.0f), CORVAStitchMeshes::TypeStraight, 0.0f},
        {"second mesh without border, crown", MakeSphere(8, 16, 8.0f), CORVAStitchMeshes::TypeCrownReinforced, 0.35f},
        {"reinforcement not a number", MakeOffsetCopy(inner, Offset), CORVAStitchMeshes::TypeInlayReinforced,
         std::numeric_limits<float>::quiet_NaN()},
        {"reinforcement not a number, crown", MakeOffsetCopy(inner, Offset), CORVAStitchMeshes::TypeCrownReinforced,
         std::numeric_limits<float>::quiet_NaN()},
    };
    // The first mesh has a border in each of these cases and the type is a known one, so the
    // failure comes from the second mesh or from the reinforcement.
    for (const Case& c : cases) {
        CObjTriMesh first(inner), second(c.second), out;
        CORVAStitchMeshes stitcher;
        EXPECT_EQ(stitcher.Stitch(first, second, out, 0, c.reinforcement, c.type), -1) << c.what;
        EXPECT_EQ(first.GetNumPoints(), inner.GetNumPoints()) << c.what;
    }
    // A border whose tags are no corners of its mesh changes nothing.
    CObjTriMesh first(inner), second = MakeOffsetCopy(inner, Offset);
    CObjPtCloud firstBorder, secondBorder;
    CORVAMeshFunc().GetLongestMeshBoundary(first, firstBorder);
    CORVAMeshFunc().GetLongestMeshBoundary(second, secondBorder);
    // Valid corner codes run from 0 to 3 * triangles - 1, so this is the first value past the end.
    // One bad tag among 32 is enough for the whole join to be refused.
    firstBorder.m_vPoints[4].tag = 3 * first.GetNumTriangles();
    CORVAStitchMeshes stitcher;
    EXPECT_EQ(stitcher.ConnectBorderCurves(first, second, firstBorder, secondBorder, true), -1);
    // The offset copy has as many points as the dome, so an unchanged count means nothing was
    // appended before the bad tag was found.
    EXPECT_EQ(second.GetNumPoints(), inner.GetNumPoints());
}

TEST(CORVAStitchMeshes, SeveralBordersAreJoinedAlongTheLongestOnly)
{
    // A grid with a hole: the outer rim (most points) is joined, the hole's
    // rims stay open on both skins.
    const CObjTriMesh plate = MakeGridWithHole(12, 10, 4, 3, 3, 2);
    const CObjTriMesh lifted = MakeOffsetCopy(plate, 0.8f);
    CObjTriMesh first(plate), second(lifted), out;
    CORVAStitchMeshes stitcher;
    ASSERT_EQ(stitcher.Stitch(first, second, out, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
    // The check for a closed mesh is left out here because the rims of the holes are meant to stay
    // open.
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.indicesInRange) << check.Describe();
    // The hole is 3 by 2 cells, so its rim has 10 edges, and the two skins together have 20. Any
    // other count would mean that the outer rims were not fully joined or that a hole was closed.
    EXPECT_EQ(check.boundaryEdges, 2 * 2 * (3 + 2));
    EXPECT_EQ(stitcher.FirstBorderIndices.size(), static_cast<size_t>(2 * (12 + 10)));
}

TEST(CORVAStitchMeshes, StitchByClippingJoinsTwoLoopPairsLargestWithLargest)
{
    // The tube widens from radius 2 at z = 0 to radius 4 at z = 3, so the two loops of each mesh
    // differ clearly in size and pairing by size also pairs by height.
    const CObjTriMesh inner = MakeFlaredTube(2.0f, 3.0f, 6, 24);
    const CObjTriMesh outer = MakeOffsetCopy(inner, 0.5f);
    CObjTriMesh first(inner), second(outer), out;
    CORVAStitchMeshes stitcher;
    ASSERT_EQ(stitcher.StitchByClipping(first, second, out), 0);
    ExpectClosedOrientedShell(out, "two loops");
    EXPECT_GT(Volume(out), 0.0f);
    // Each band joins rims of the same height: none of its triangles spans the tube.
    for (int t = inner.GetNumTriangles() + outer.GetNumTriangles(); t < out.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = out.m_vTriangles[t];
        const float z0 = out.m_vPoints[tri.i0].z, z1 = out.m_vPoints[tri.i1].z, z2 = out.m_vPoints[tri.i2].z;
        // A band joined crosswise would have triangles reaching from near z = 0 to near z = 3, a
        // span of about 3. Correct bands stay near one rim height, well below 1.
        EXPECT_LT(std::max({z0, z1, z2}) - std::min({z0, z1, z2}), 1.0f) << t;
    }
    // One loop only: nothing to pair.
    CObjTriMesh dome = Dome(), domeOut;
    // The dome has a single border, and the join by loop pairs needs two on each mesh, so this is
    // a failure and not a pass-through.
    EXPECT_EQ(CORVAStitchMeshes().StitchByClipping(dome, second, domeOut), -1);
}

TEST(CORVAStitchMeshes, SolveFairingBendsTheBandIntoTheWallsOfBothMeshes)
{
    // Without the later vertex fairing, the band's own solve decides: its
    // seam rings come from the two domes, whose walls meet the rims
    // vertically, so the faired band sags below the rims' plane.
    const CObjTriMesh inner = Dome();
    const CObjTriMesh outer = MakeOffsetCopy(inner, Offset);
    // This is the number of points both inputs bring and so also the index of the first vertex the
    // band adds.
    const int added = inner.GetNumPoints() + outer.GetNumPoints();
    CObjTriMesh first(inner), second(outer);
    CObjPtCloud firstBorder, secondBorder;
    ASSERT_EQ(CORVAMeshFunc().GetLongestMeshBoundary(first, firstBorder), 0);
    ASSERT_EQ(CORVAMeshFunc().GetLongestMeshBoundary(second, secondBorder), 0);
    CORVAStitchMeshes stitcher;
    stitcher.SolveFairing = true;
    // The last argument switches the vertex fairing off, so any sag measured below comes from the
    // solve alone.
    ASSERT_EQ(stitcher.ConnectBorderCurves(first, second, firstBorder, secondBorder, false), 0);
    ExpectClosedOrientedShell(second, "solve fairing");
    ASSERT_GT(second.GetNumPoints(), added);
    double sumZ = 0.0;
    for (int v = added; v < second.GetNumPoints(); ++v) {
        const CORVAPt& p = second.m_vPoints[v];
        // The band may sink below the rims by at most the width of the gap, 2, and may hardly rise
        // above them. A solve that diverged would leave this range or give values that are not
        // finite.
        EXPECT_TRUE(std::isfinite(p.x) && RadialDistance(p) > Radius - 0.3f &&
                    RadialDistance(p) < Radius + Offset + 0.3f && p.z < 0.1f && p.z > -Offset)
            << v << " at " << p.x << ", " << p.y << ", " << p.z;
        sumZ += p.z;
    }
    EXPECT_LT(sumZ / (second.GetNumPoints() - added), -0.15);
}

TEST(CORVAStitchMeshes, RingWeightsAreInverseDistances)
{
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const float a[3] = {2.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.5f, 0.0f}, same[3] = {0.0f, 0.0f, 0.0f};
    // The vector and the sum start with values that must be told apart afterwards: the 9 has to
    // stay in front, and the -1 has to be overwritten.
    std::vector<float> weights{9.0f};
    float sum = -1.0f;
    // The distances are 2, 0.5 and 0, so the new weights are 0.5, 2 and, for the point that
    // coincides with p, a very large but finite number instead of a division by zero.
    CORVAStitchMeshes::ComputeRingWeights(p, {a, b, same}, weights, sum);
    ASSERT_EQ(weights.size(), 4u);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
    EXPECT_FLOAT_EQ(weights[2], 2.0f);
    EXPECT_TRUE(std::isfinite(weights[3]) && weights[3] > 1e5f);
    // The sum covers the three new weights and not the 9 already in the vector. Adding to the old
    // sum would give 1.5 plus the last weight instead of 2.5.
    EXPECT_FLOAT_EQ(sum, 2.5f + weights[3]);
}

// ---- the command ------------------------------------------------------------------------

class StitchMeshesCommandTest : public ::testing::Test {
protected:
    // The mesh is handed to the document as a pointer and not deleted here. The returned pointer
    // lets the tests compare identities after an undo, not just contents.
    CObjTriMesh* AddMesh(const CObjTriMesh& mesh, const std::string& name, int mode = dispMeshDefault)
    {
        auto* p = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetDisplayMode(mode);
        return p;
    }
    std::vector<CObjTriMesh*> Meshes()
    {
        std::vector<CObjTriMesh*> out;
        // The order is that of the document's list. An object that is no triangle mesh would
        // appear as a null entry, so it would still change the counts and comparisons.
        for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
            out.push_back(dynamic_cast<CObjTriMesh*>(p));
        return out;
    }
    // Answers the dialog with the type and the keep check after checking what it shows.
    void AnswerDialog(int type, bool keep, bool ok = true)
    {
        // The handler runs later, when the command opens the dialog and this function has already
        // returned, so it captures its values by copy.
        services.ui.ExpectDialog(CStitchMeshesDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Stitch Meshes");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchMeshesDlg::IDC_REINFORCEMENT)), 0.35f);
            // The preset is choice 1, crown reinforced. Choices count from zero while Stitch
            // treats type 0 as unknown, so the command has to translate the choice and cannot pass
            // it on as it is.
            EXPECT_EQ(m.GetChoice(CStitchMeshesDlg::IDC_STRAIGHT), 1);
            EXPECT_EQ(m.Field(CStitchMeshesDlg::IDC_STRAIGHT).choices[1], "Crown Reinforced");
            EXPECT_FALSE(m.GetBool(CStitchMeshesDlg::IDC_FLIP));
            m.SetChoice(CStitchMeshesDlg::IDC_STRAIGHT, type);
            m.SetBool(CStitchMeshesDlg::IDC_KEEP, keep);
            // True closes the dialog as with OK, false as with Cancel.
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Members are destroyed in reverse order, so declaring the override last ends it before the
    // document it points to goes away.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(StitchMeshesCommandTest, StitchAddsOneShellAndUndoBringsTheSourcesBack)
{
    CObjTriMesh* inner = AddMesh(Dome(), "Inner");
    CObjTriMesh* outer = AddMesh(MakeOffsetCopy(Dome(), Offset), "Outer", dispWireframe);
    AnswerDialog(0, false);
    // With keep off the command removes both sources, so the shell is the one mesh left in the
    // document.
    CORVAStitchMeshes().OnStitchMeshes({inner, outer});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(Meshes().size(), 1u);
    CObjTriMesh* shell = Meshes()[0];
    EXPECT_EQ(shell->GetName(), "Inner");
    EXPECT_EQ(shell->GetStatus(), "Stitched");
    EXPECT_EQ(shell->GetDisplayMode(), dispShaded);   // the first mesh's default becomes shaded
    ExpectClosedOrientedShell(*shell, "command");
    EXPECT_GT(Volume(*shell), 0.0f);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Stitch");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Stitching...", "Ready"}));
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 2u);
    // The undo step holds the source object itself and not a copy, which is why the pointer can be
    // compared.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], inner);

    doc.m_Undo.Undo();
    // Undo takes the shell out again and puts the same two objects back in their former order.
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{inner, outer}));

    // Kept sources stay; another display mode is copied as it is.
    inner->SetDisplayMode(dispWireframe);
    AnswerDialog(0, true);
    CORVAStitchMeshes().OnStitchMeshes({inner, outer});
    ASSERT_EQ(Meshes().size(), 3u);
    // The shell is appended behind the kept sources, so it is at index 2.
    EXPECT_EQ(Meshes()[2]->GetDisplayMode(), dispWireframe);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(StitchMeshesCommandTest, WrongSelectionsCancelAndFailuresLeaveTheDocumentAsItWas)
{
    CObjTriMesh* inner = AddMesh(Dome(), "Inner");
    CObjTriMesh* outer = AddMesh(MakeOffsetCopy(Dome(), Offset), "Outer");
    CObjTriMesh* closed = AddMesh(MakeSphere(8, 16, 9.0f), "Closed");
    // Not two objects: the message and nothing else.
    for (const std::vector<CORVAObject*>& selection :
         {std::vector<CORVAObject*>{inner, outer, closed}, std::vector<CORVAObject*>{inner}}) {
        // The message has to be announced before the command runs. No dialog is announced, so the
        // command must stop before it would open one.
        services.ui.ExpectMessage("Please select just 2 objects!");
        CORVAStitchMeshes().OnStitchMeshes(selection);
        EXPECT_TRUE(services.ui.Done());
    }
    // Cancel.
    AnswerDialog(1, false, false);
    // Cancel is silent: no message is announced for this call, unlike for the failure that
    // follows.
    CORVAStitchMeshes().OnStitchMeshes({inner, outer});
    // A second mesh without border cannot be joined.
    AnswerDialog(0, false);
    services.ui.ExpectMessage("Stitching failed!");
    CORVAStitchMeshes().OnStitchMeshes({inner, closed});
    EXPECT_TRUE(services.ui.Done());
    // The failed stitch neither added a shell nor removed a source, although keep was off. Sources
    // may go only after the join has succeeded.
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{inner, outer, closed}));
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    // The status line must return to Ready on the failure path as well, or it would go on showing
    // that work is in progress.
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
}

TEST_F(StitchMeshesCommandTest, TheDialogModelsCarryTheirControlsAndValues)
{
    CStitchPatchDlg patch;
    patch.m_fOverlapRadius = 1.5f;
    // The negative value has to reach the dialog as it is, neither clamped nor replaced by a
    // default.
    patch.m_fSampleRadius = -1.0f;
    services.ui.ExpectDialog(CStitchPatchDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Stitch Patch");
        EXPECT_EQ(m.Field(CStitchPatchDlg::IDC_OVERLAP_RADIUS).label, "Overlap Radius:");
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_OVERLAP_RADIUS)), 1.5f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_SAMPLE_RADIUS)), -1.0f);
        EXPECT_EQ(m.GetFloat(CStitchPatchDlg::IDC_FILTER_RADIUS), 0.0);
        m.SetFloat(CStitchPatchDlg::IDC_MESHING_RADIUS, 3.0);
        m.SetBool(CStitchPatchDlg::IDC_KEEP, true);
        return true;
    });
    ASSERT_TRUE(patch.DoModal());
    EXPECT_FLOAT_EQ(patch.m_fMeshingRadius, 3.0f);
    // The check box arrives as a bool and is stored in the member as 1.
    EXPECT_EQ(patch.m_nKeep, 1);

    // An empty caption selects the dialog's own default title, and any other text replaces it.
    for (const std::string& caption : {std::string(), std::string("Mesh Points Using Normals")}) {
        CSurfRecDlg surf;
        surf.m_strCaption = caption;
        surf.m_fCubeSize = 0.6f;
        services.ui.ExpectDialog(CSurfRecDlg::IDD, [caption](DialogModel& m) {
            EXPECT_EQ(m.Title(), caption.empty() ? "Check Normals Using Nrv File" : caption);
            EXPECT_EQ(m.Field(CSurfRecDlg::IDC_CALC_DIST_RADIUS).label, "CalcDist Radius:");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSurfRecDlg::IDC_CUBE_SIZE)), 0.6f);
            // The value is changed and then cancelled, so the member must still be 0 afterwards.
            m.SetFloat(CSurfRecDlg::IDC_FIT_PLANE_RADIUS, 2.0);
            return false;
        });
        EXPECT_FALSE(surf.DoModal());
        EXPECT_EQ(surf.m_fFitPlaneRadius, 0.0f);   // Cancel keeps the members
    }
    CStitchMeshesDlg stitch;
    // A new dialog object has no type chosen and no reinforcement. The choice 1 and the 0.35 seen
    // in the command tests are therefore set by the command before it opens the dialog.
    EXPECT_EQ(stitch.m_nType, -1);
    EXPECT_EQ(stitch.m_fReinforcement, 0.0f);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
