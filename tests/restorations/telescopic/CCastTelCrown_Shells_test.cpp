/*
 * Tests the steps that build the shells of a telescopic crown on a synthetic stump, from the small
 * telcrown helpers up to the CCastTelCrown builders. The stump is cut at its margin line into a
 * preparation, the inner crown is offset from that, and the minimum wall and the offset crown are
 * built on the inner crown. The preparation and the inner crown are made once, on first use, and
 * shared as const objects, so tests copy the meshes they hand to the builders. A thickness field
 * holds one value per vertex of an inner crown and fits only that mesh. The builders return 0 on
 * success and -1 on failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownShellSteps.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/TelescopicStump.h"

namespace {

using orvena::test::TelescopicStump;
using telcrown::SpacingZone;

// A ring of points about 0.1 apart round the stump wall at height z: the
// margin line moved up the wall.
CObjPtCloud WallRing(float z)
{
    CObjPtCloud ring = orvena::test::MakeTelescopicMarginLine(0.1f);
    // The margin line lies at ShoulderHeight + MarginLift, so the ratio of the two wall radii
    // carries each point onto the wall at z. This relies on the wall being round about the z axis.
    // The number of points stays, so their spacing changes by the same ratio.
    const float scale = TelescopicStump::WallRadius(z) /
                        TelescopicStump::WallRadius(TelescopicStump::ShoulderHeight + TelescopicStump::MarginLift);
    for (CORVAPt& p : ring.m_vPoints) {
        p.x *= scale;
        p.y *= scale;
        p.z = z;
    }
    // The points were moved in place, so the box taken from the margin line no longer fits them.
    ring.ComputeBoundingBox();
    return ring;
}

// The stump inside its margin line, cut without the zone-line code, and
// zone lines as rings round the wall: occlusal at 6.5, lateral at 4.
struct Prep {
    CObjTriMesh model = orvena::test::MakeTelescopicStump();
    CObjTriMesh part, base;
    CObjPtCloud occlusal = WallRing(6.5f);
    CObjPtCloud lateral = WallRing(4.0f);
    CObjPtCloud limit = WallRing(4.5f);
    Prep()
    {
        model.ComputeBoundingBox();
        const CObjPtCloud margin = orvena::test::MakeTelescopicMarginLine(0.1f);
        // ASSERT cannot be used in a constructor, because it returns a value-less failure from a
        // void function. EXPECT records a failed cut and construction goes on, so later failures
        // in tests that use this object may only follow from this one.
        EXPECT_EQ(telcrown::ClipWithClosedCurve(model, margin, 0.1f, model, part, base), 0);
        part.UpdateNormals(false);
        part.ComputeBoundingBox();
    }
};

// Built on the first call and kept for the whole run. The builders are given a copy of the part,
// which keeps one test from affecting the next.
const Prep& SharedPrep()
{
    static const Prep prep;
    return prep;
}

// Distance of p to the mesh's surface, searched within 1.
float DistanceTo(CObjTriMesh& mesh, const CORVAPt& p)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    float s = 0.0f, t = 0.0f, d = 0.0f;
    int location = 0;
    const float at[3] = {p.x, p.y, p.z};
    return grid->FindNearestTriangle(at, 1.0f, s, t, d, location, false) ? d : 1.0f;
}

// The zone with the smallest distance wins, and a tie goes to the zone nearer the occlusal side.
// With 0.005, 0.01, 0.005 the lateral and occlusal pieces tie and occlusal wins; with 0.005, 0.01,
// 0.02 lateral is strictly nearest and keeps the point. A point out of reach of every piece is a
// three-way tie and so counts as occlusal.
TEST(TelCrownShellSteps, ZoneTiesGoTowardTheOcclusal)
{
    const float far = telcrown::FarFromPiece;
    struct Case {
        float lateral, transitional, occlusal;
        SpacingZone zone;
    } cases[] = {
        {0.0f, far, far, SpacingZone::Lateral},
        {far, 0.0f, far, SpacingZone::Transitional},
        {far, far, 0.0f, SpacingZone::Occlusal},
        {0.0f, 0.0f, far, SpacingZone::Transitional},   // on the lateral zone line
        {far, 0.0f, 0.0f, SpacingZone::Occlusal},       // on the occlusal zone line
        {0.0f, 0.0f, 0.0f, SpacingZone::Occlusal},
        {0.0f, far, 0.0f, SpacingZone::Occlusal},
        {0.01f, 0.005f, 0.005f, SpacingZone::Occlusal},
        {0.005f, 0.01f, 0.005f, SpacingZone::Occlusal},
        {0.005f, 0.01f, 0.02f, SpacingZone::Lateral},
        {far, far, far, SpacingZone::Occlusal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(telcrown::ZoneOfDistances(c.lateral, c.transitional, c.occlusal), c.zone)
            << c.lateral << " " << c.transitional << " " << c.occlusal;
}

// The sample point stands over the middle of the square, so its height is its distance. The
// heights 0.019 and 0.021 bracket the reach of 0.02, beyond which the result is FarFromPiece
// instead of the real distance.
TEST(TelCrownShellSteps, DistanceToPieceReachesOnlyTwoHundredths)
{
    CObjTriMesh square = orvena::test::MakeGrid(2, 2);
    square.ComputeBoundingBox();
    const CORVAMeshGrid* grid = telcrown::PieceGrid(square);
    ASSERT_NE(grid, nullptr);
    struct Case {
        float height, expected;
    } cases[] = {{0.0f, 0.0f},
                 {0.01f, 0.01f},
                 {0.019f, 0.019f},
                 {0.021f, telcrown::FarFromPiece},
                 {1.0f, telcrown::FarFromPiece}};
    for (const Case& c : cases) {
        const float p[3] = {0.5f, 0.5f, c.height};
        EXPECT_NEAR(telcrown::DistanceToPiece(grid, p), c.expected, 1e-5f) << c.height;
    }
    // An empty piece has no grid, and a null grid reads as out of reach. A zone without triangles
    // therefore needs no special case when distances are compared.
    CObjTriMesh empty;
    EXPECT_EQ(telcrown::PieceGrid(empty), nullptr);
    const float p[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(telcrown::DistanceToPiece(nullptr, p), telcrown::FarFromPiece);
}

TEST(CCastTelCrownShells, InnerCrownStandsOffByTheZoneSpacing)
{
    Prep prep = SharedPrep();
    CCastTelCrown crown;
    CObjTriMesh inner, cap;
    // The zone lines lie at 6.5 and 4. The lateral zone gets spacing 0 and the other two get 0.05,
    // so the top must stand off by 0.05 and the wall well below 4 must stay on the preparation.
    ASSERT_EQ(crown.BuildInnerCrown(prep.part, prep.occlusal, prep.lateral, 0.0f, 0.05f, 0.05f, 0.0f, inner, cap), 0);
    ASSERT_GT(inner.GetNumTriangles(), 0);
    // The cell is 0.75 edge lengths; the offset meets its distance within a
    // tenth of a cell.
    const float tolerance = 0.1f * 0.75f * prep.part.GetAverageEdgeLength();
    int top = 0, wall = 0;
    for (const CORVAPt& v : prep.part.m_vPoints) {
        const float r = std::hypot(v.x, v.y);
        if (v.z > 6.99f && r < 1.0f) {
            EXPECT_NEAR(DistanceTo(inner, v), 0.05f, tolerance);
            ++top;
        } else if (v.z > 2.4f && v.z < 3.0f) {
            EXPECT_LT(DistanceTo(inner, v), tolerance);
            ++wall;
        }
    }
    // The counts make sure that both height bands really held vertices; without them the loop
    // could pass without measuring anything.
    EXPECT_GT(top, 5);
    EXPECT_GT(wall, 20);
}

// A cap vertex is lifted by 0.01 where its zone spacing plus the additional spacing is at most
// about 0.005. With lateral 0, an additional 0.004 still lifts the wall and 0.006 does not. The
// top has 0.05 of its own, so it stays put in every case.
TEST(CCastTelCrownShells, CapDisplayLiftsTheZeroSpacingRegion)
{
    struct Case {
        float lateral, additional;
        bool wallLifted, topLifted;
    } cases[] = {
        {0.0f, 0.0f, true, false},      // lateral zone on the tooth
        {0.0f, 0.004f, true, false},    // within 0.005 still counts as touching
        {0.0f, 0.006f, false, false},   // the additional spacing lifts it off
        {0.05f, 0.0f, false, false},
    };
    const Prep& prep = SharedPrep();
    for (const Case& c : cases) {
        CObjTriMesh part = prep.part;
        CCastTelCrown crown;
        CObjTriMesh inner, cap;
        ASSERT_EQ(crown.BuildInnerCrown(part, prep.occlusal, prep.lateral, c.lateral, 0.05f, 0.05f, c.additional, inner,
                                        cap),
                  0);
        // Vertices are compared by index below, which needs the cap to keep the part's vertices in
        // the same order.
        ASSERT_EQ(cap.GetNumPoints(), part.GetNumPoints());
        for (size_t i = 0; i < part.m_vPoints.size(); ++i) {
            const CORVAPt& p = part.m_vPoints[i];
            const CORVAPt& q = cap.m_vPoints[i];
            const float moved =
                std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
            // This band is well below the lateral line at 4, and the next one is above the
            // occlusal line at 6.5. Heights between them are not checked.
            if (p.z > 2.3f && p.z < 2.8f) {
                EXPECT_NEAR(moved, c.wallLifted ? 0.01f : 0.0f, 1e-4f) << c.lateral << " " << c.additional;
            } else if (p.z > 6.99f) {
                EXPECT_NEAR(moved, c.topLifted ? 0.01f : 0.0f, 1e-4f) << c.lateral << " " << c.additional;
            }
        }
    }
}

TEST(CCastTelCrownShells, AllSpacingsZeroLiftEveryCapVertex)
{
    Prep prep = SharedPrep();
    CCastTelCrown crown;
    CObjTriMesh inner, cap;
    ASSERT_EQ(crown.BuildInnerCrown(prep.part, prep.occlusal, prep.lateral, 0.0f, 0.0f, 0.0f, 0.0f, inner, cap), 0);
    for (size_t i = 0; i < prep.part.m_vPoints.size(); ++i) {
        const CORVAPt& p = prep.part.m_vPoints[i];
        const CORVAPt& q = cap.m_vPoints[i];
        EXPECT_NEAR(std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z)), 0.01f,
                    1e-4f);
    }
    // The inner crown is the preparation offset by zero.
    for (size_t i = 0; i < inner.m_vPoints.size(); i += 7)
        EXPECT_LT(DistanceTo(prep.part, inner.m_vPoints[i]), 0.1f * 0.75f * prep.part.GetAverageEdgeLength());
}

struct Wall {
    CObjTriMesh inner, cap;
    Wall()
    {
        Prep prep = SharedPrep();
        CCastTelCrown crown;
        EXPECT_EQ(crown.BuildInnerCrown(prep.part, prep.occlusal, prep.lateral, 0.0f, 0.05f, 0.05f, 0.0f, inner, cap),
                  0);
    }
};

// The first call also builds the shared preparation if no test has done so yet.
const Wall& SharedWall()
{
    static const Wall wall;
    return wall;
}

// The two unit squares meet at x = 1. The point at 0.99 lies on the upper piece and gets 0.3; the
// point at 1.0 touches both and gets the margin's 0.1. At 5.0 neither piece is touched and the
// margin thickness applies. The comparison is exact because a thickness is taken over whole, not
// blended.
TEST(TelCrownShellSteps, ThicknessGoesToTheMarginPieceOnTies)
{
    CObjTriMesh upper = orvena::test::MakeGrid(1, 1);
    CObjTriMesh margin = orvena::test::MakeGrid(1, 1);
    for (CORVAPt& p : margin.m_vPoints)
        p.x += 1.0f;
    upper.ComputeBoundingBox();
    margin.ComputeBoundingBox();
    struct Case {
        float x, expected;
    } cases[] = {{0.5f, 0.3f}, {0.99f, 0.3f}, {1.0f, 0.1f}, {1.5f, 0.1f}, {5.0f, 0.1f}};
    CObjTriMesh mesh;
    for (const Case& c : cases) {
        CORVAPt p;
        p.x = c.x;
        p.y = 0.5f;
        mesh.AddVertex(p);
    }
    std::vector<float> field;
    telcrown::ThicknessByPiece(mesh, upper, margin, 0.3f, 0.1f, field);
    ASSERT_EQ(field.size(), std::size(cases));
    for (size_t i = 0; i < field.size(); ++i)
        EXPECT_EQ(field[i], cases[i].expected) << cases[i].x;
    // An empty margin piece: every vertex on the upper piece is general.
    CObjTriMesh none;
    // The field is reused, so entry 2 going from 0.1 to 0.3 also shows that old values are
    // overwritten.
    telcrown::ThicknessByPiece(mesh, upper, none, 0.3f, 0.1f, field);
    EXPECT_EQ(field[0], 0.3f);
    EXPECT_EQ(field[2], 0.3f);
}

TEST(CCastTelCrownShells, MinimumWallThicknessBySideOfTheLimitLine)
{
    struct Case {
        float general, margin;
        float above, below;   // bounds of the smoothed field
    } cases[] = {
        {0.3f, 0.3f, 0.3f, 0.3f},
        {0.4f, 0.2f, 0.4f, 0.2f},
        {0.2f, 0.4f, 0.2f, 0.4f},
        {0.01f, 0.0f, 0.05f, 0.05f},   // the floor
    };
    const CObjPtCloud limit = SharedPrep().limit;
    for (const Case& c : cases) {
        CObjTriMesh inner = SharedWall().inner;
        CCastTelCrown crown;
        std::vector<float> field;
        CObjPtCloud border;
        CObjTriMesh surface;
        ASSERT_EQ(crown.BuildMinWallThickness(inner, limit, c.general, c.margin, field, border, surface), 0);
        ASSERT_EQ(field.size(), inner.m_vPoints.size());
        double top = 0.0, bottom = 0.0;
        int nTop = 0, nBottom = 0;
        // Each value must lie between the floor of 0.05 and the largest input. With 0.01 and 0.0
        // both inputs are below the floor, so the whole field is 0.05.
        for (size_t i = 0; i < field.size(); ++i) {
            EXPECT_GE(field[i], 0.05f);
            EXPECT_LE(field[i], std::max({c.general, c.margin, 0.05f}) + 1e-5f);
            const float z = inner.m_vPoints[i].z;
            // The means are taken above 6.5 and below 2.5, well away from the limit line at 4.5
            // where the blending is strongest.
            if (z > 6.5f) {
                top += field[i];
                ++nTop;
            } else if (z < 2.5f) {
                bottom += field[i];
                ++nBottom;
            }
        }
        ASSERT_GT(nTop, 0);
        ASSERT_GT(nBottom, 0);
        top /= nTop;
        bottom /= nBottom;
        // The smoothing blends the two across the limit line; each side
        // keeps nearer its own thickness.
        if (c.above == c.below) {
            EXPECT_NEAR(top, c.above, 1e-5);
            EXPECT_NEAR(bottom, c.below, 1e-5);
        } else {
            // For 0.4 over 0.2 this means a top mean above 0.3 and a bottom mean below 0.3;
            // smoothing a constant field changes nothing, hence the tight bound in the other
            // branch.
            EXPECT_LT(std::fabs(top - c.above), std::fabs(top - c.below)) << c.general;
            EXPECT_LT(std::fabs(bottom - c.below), std::fabs(bottom - c.above)) << c.general;
        }
        // The member holds the open surface, the output the closed one: the
        // stitch keeps the surface's vertices first.
        ASSERT_GT(crown.m_MinWallMesh.GetNumPoints(), 0);
        ASSERT_GT(surface.GetNumPoints(), crown.m_MinWallMesh.GetNumPoints());
        for (size_t i = 0; i < crown.m_MinWallMesh.m_vPoints.size(); i += 11) {
            EXPECT_EQ(surface.m_vPoints[i].x, crown.m_MinWallMesh.m_vPoints[i].x);
            EXPECT_EQ(surface.m_vPoints[i].z, crown.m_MinWallMesh.m_vPoints[i].z);
        }
        EXPECT_GT(border.GetNumPoints(), 10);
        EXPECT_EQ(orvena::test::SolidFaults(surface, "minwall"), "");
    }
}

TEST(CCastTelCrownShells, OffsetCrownIsNeverThinnerThanTheMinimumField)
{
    CObjTriMesh inner = SharedWall().inner;
    const CObjPtCloud limit = SharedPrep().limit;
    CCastTelCrown crown;
    // A minimum field thicker than both thicknesses on the upper half.
    std::vector<float> minimum(inner.m_vPoints.size(), 0.1f);
    for (size_t i = 0; i < minimum.size(); ++i)
        if (inner.m_vPoints[i].z > 5.0f)
            minimum[i] = 0.5f;
    CObjPtCloud border;
    CObjTriMesh offset, closed;
    // Both thicknesses are 0.3, so the limit line has no influence on the distance. The larger of
    // thickness and minimum applies: 0.5 at the top, where the minimum is 0.5, and 0.3 on the
    // lower wall, where it is only 0.1. Both measured bands keep clear of the jump at z = 5.
    ASSERT_EQ(crown.BuildOffsetCrown(inner, limit, 0.3f, 0.3f, minimum, border, offset, closed), 0);
    const float tolerance = 0.1f * inner.GetAverageEdgeLength();
    for (const CORVAPt& v : inner.m_vPoints) {
        const float r = std::hypot(v.x, v.y);
        if (v.z > 7.0f && r < 1.0f) {
            EXPECT_NEAR(DistanceTo(offset, v), 0.5f, tolerance);
        } else if (v.z > 2.6f && v.z < 3.6f) {
            EXPECT_NEAR(DistanceTo(offset, v), 0.3f, tolerance);
        }
    }
    EXPECT_GT(border.GetNumPoints(), 10);
    EXPECT_EQ(orvena::test::SolidFaults(closed, "offsetcrown"), "");
}

TEST(CCastTelCrownShells, OffsetCrownRefusesAFieldOfAnotherInnerCrown)
{
    CObjTriMesh inner = SharedWall().inner;
    CCastTelCrown crown;
    CObjPtCloud border;
    CObjTriMesh offset, closed;
    // The field is indexed by the inner crown's vertices, so one entry too few or too many is
    // refused just like an empty field.
    for (const size_t size : {size_t{0}, inner.m_vPoints.size() - 1, inner.m_vPoints.size() + 1}) {
        const std::vector<float> minimum(size, 0.1f);
        EXPECT_EQ(crown.BuildOffsetCrown(inner, SharedPrep().limit, 0.3f, 0.3f, minimum, border, offset, closed), -1);
    }
}

TEST(CCastTelCrownShells, SubtractBaseCutsAwayTheBaseBody)
{
    CObjTriMesh cube = orvena::test::MakeCube(2.0f);
    CObjTriMesh base = orvena::test::MakeCube(2.0f);
    for (CORVAPt& p : base.m_vPoints) {
        p.x -= 0.5f;
        p.y -= 0.5f;
        p.z -= 1.0f;
    }
    base.ComputeBoundingBox();
    cube.ComputeBoundingBox();
    CCastTelCrown crown;
    CObjTriMesh result;
    // The base is the first argument and the body to be cut the second. Shifted by 0.5, 0.5 and 1,
    // the base overlaps the cube in 1.5 x 1.5 x 1 = 2.25, which leaves 8 - 2.25 = 5.75.
    ASSERT_EQ(crown.SubtractBase(base, cube, result), 0);
    EXPECT_EQ(orvena::test::SolidFaults(result, "subtracted"), "");
    EXPECT_NEAR(orvena::test::SignedVolume(result), 8.0f - 1.5f * 1.5f * 1.0f, 1e-3);
}

}   // namespace

namespace {

// A closed ring far from the stump, which no clip can lay onto it.
CObjPtCloud FarRing()
{
    CObjPtCloud ring = WallRing(4.0f);
    for (CORVAPt& p : ring.m_vPoints)
        p.z += 30.0f;
    ring.ComputeBoundingBox();
    return ring;
}

TEST(CCastTelCrownShells, ALineOffTheMeshFailsTheShell)
{
    const CObjPtCloud far = FarRing();
    {
        Prep prep = SharedPrep();
        CCastTelCrown crown;
        CObjTriMesh inner, cap;
        // Each call has one bad line and one good one, so both zone lines are shown to be checked.
        EXPECT_EQ(crown.BuildInnerCrown(prep.part, far, prep.lateral, 0.0f, 0.02f, 0.04f, 0.0f, inner, cap), -1);
        EXPECT_EQ(crown.BuildInnerCrown(prep.part, prep.occlusal, far, 0.0f, 0.02f, 0.04f, 0.0f, inner, cap), -1);
    }
    CObjTriMesh inner = SharedWall().inner;
    CCastTelCrown crown;
    std::vector<float> field;
    CObjPtCloud border;
    CObjTriMesh surface, closed;
    EXPECT_EQ(crown.BuildMinWallThickness(inner, far, 0.3f, 0.2f, field, border, surface), -1);
    // The crown object is fresh, so an empty member shows that the failed call left no partial
    // surface behind.
    EXPECT_EQ(crown.m_MinWallMesh.GetNumPoints(), 0);
    // The field has the right size, so the -1 comes from the line and not from the size check.
    const std::vector<float> minimum(inner.m_vPoints.size(), 0.1f);
    EXPECT_EQ(crown.BuildOffsetCrown(inner, far, 0.3f, 0.2f, minimum, border, surface, closed), -1);
}

}   // namespace
