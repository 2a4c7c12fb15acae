#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CrownBorderShapes.h"
#include "support/MeshShapes.h"
#include "support/TelescopicStump.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

namespace {

using orvena::test::BorderIsCounterClockwise;
using orvena::test::MakeCircle;
using orvena::test::MakeOpenCrown;
using orvena::test::OpenSurfaceFaults;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

float DistanceToLoop(const CORVAPt& p, const CObjPtCloud& loop)
{
    const float xyz[3] = {p.x, p.y, p.z};
    return CORVAPtCloudFunc().GetDistanceToPolyline(xyz, loop, 1, nullptr);
}

CObjPtCloud LongestBorder(CObjTriMesh& mesh)
{
    CObjPtCloud border;
    CORVAMeshFunc().GetLongestMeshBoundary(mesh, border);
    return border;
}

// The source's vertices stand unchanged at the front of the result.
void ExpectSourceKept(const CObjTriMesh& source, const CObjTriMesh& result)
{
    ASSERT_GE(result.GetNumPoints(), source.GetNumPoints());
    for (int i = 0; i < source.GetNumPoints(); ++i)
        ASSERT_LT(Distance(source.m_vPoints[i], result.m_vPoints[i]), 1e-5f) << "vertex " << i;
}

// ---- ExtendToOffsetCurve --------------------------------------------------------------

// The curve 0.5 outside the crown's border, drawn either way round: the
// band always closes cleanly out to the curve's 0.01 offset.
TEST(CCastTelCrownBorders, ExtendToOffsetCurveBandsOutToTheSeam)
{
    for (const bool againstBorder : {false, true}) {
        SCOPED_TRACE(againstBorder ? "curve against the border" : "curve with the border");
        CObjTriMesh crown = MakeOpenCrown();
        const bool ccw = BorderIsCounterClockwise(crown);
        const CObjPtCloud curve = MakeCircle(2.9f, 0.0f, 160, againstBorder ? ccw : !ccw);
        CCastTelCrown tel;
        CObjTriMesh result;
        ASSERT_EQ(tel.ExtendToOffsetCurve(crown, curve, result), 0);

        ExpectSourceKept(crown, result);
        EXPECT_EQ(OpenSurfaceFaults(result, 1), "");
        // The new border is the seam line: the curve's planar offset by 0.01.
        ASSERT_GT(tel.m_SeamLine.GetNumPoints(), 100);
        for (const CORVAPt& p : tel.m_SeamLine.m_vPoints) {
            ASSERT_EQ(p.tag, -1);
            ASSERT_NEAR(std::hypot(p.x, p.y), 2.91f, 0.01f);
            ASSERT_NEAR(p.z, 0.0f, 1e-3f);
        }
        const CObjPtCloud border = LongestBorder(result);
        EXPECT_EQ(border.GetNumPoints(), tel.m_SeamLine.GetNumPoints());
        for (const CORVAPt& p : border.m_vPoints)
            ASSERT_NEAR(std::hypot(p.x, p.y), 2.91f, 0.01f);
        // The band adds only the seam's points; the inner points are all of
        // the result's vertices.
        EXPECT_EQ(result.GetNumPoints(), crown.GetNumPoints() + tel.m_SeamLine.GetNumPoints());
        ASSERT_EQ(tel.m_InnerPoints.GetNumPoints(), result.GetNumPoints());
        for (int i = 0; i < result.GetNumPoints(); ++i)
            ASSERT_LT(Distance(tel.m_InnerPoints.m_vPoints[i], result.m_vPoints[i]), 1e-6f);
    }
}

// An annulus split by a slit 0.005 wide: grown by 0.01 the slit closes and
// the offset has an outer and an inner line, which fails the extension.
TEST(CCastTelCrownBorders, ExtendToOffsetCurveFailsWhenTheOffsetSplits)
{
    CObjPtCloud slitRing;
    const int count = 120;
    const double gap = 0.0025 / 3.0;   // half the slit's angle at radius 3
    for (int i = 0; i <= count; ++i) {
        const double a = gap + (2.0 * std::numbers::pi - 2.0 * gap) * i / count;
        const float p[3] = {static_cast<float>(3.0 * std::cos(a)), static_cast<float>(3.0 * std::sin(a)), 0.0f};
        slitRing.AddPoint(CORVAPt::At(p));
    }
    for (int i = count; i >= 0; --i) {
        const double a = 2.0 * gap + (2.0 * std::numbers::pi - 4.0 * gap) * i / count;
        const float p[3] = {static_cast<float>(2.0 * std::cos(a)), static_cast<float>(2.0 * std::sin(a)), 0.0f};
        slitRing.AddPoint(CORVAPt::At(p));
    }
    slitRing.ComputeBoundingBox();
    std::vector<CObjPtCloud*> lines;
    const float spacing = CObjPtCloud(slitRing).GetAveragePointDistance();
    ASSERT_EQ(CORVAOffsetPolyline().OffsetPlanarPolyline(slitRing, 0.01f, spacing, spacing, 1, lines), 0);
    EXPECT_EQ(lines.size(), 2u);
    for (CObjPtCloud* line : lines)
        delete line;

    CObjTriMesh crown = MakeOpenCrown();
    CCastTelCrown tel;
    CObjTriMesh result;
    EXPECT_EQ(tel.ExtendToOffsetCurve(crown, slitRing, result), -1);
    EXPECT_EQ(tel.m_SeamLine.GetNumPoints(), 0);
    EXPECT_EQ(tel.m_InnerPoints.GetNumPoints(), 0);
}

// ---- meshes without a border ---------------------------------------------------------------

TEST(CCastTelCrownBorders, ClosedMeshesGetNoBand)
{
    const CObjTriMesh sphere = orvena::test::MakeSphere(12, 24, 3.0f);
    CCastTelCrown tel;
    CObjTriMesh result;
    EXPECT_EQ(tel.ExtendToOffsetCurve(sphere, MakeCircle(3.5f, 0.0f, 80), result), -1);
    EXPECT_EQ(tel.AddBorderSkirt(sphere, result), -1);
    CObjTriMesh mesh = sphere;
    CObjTriMesh crown = MakeOpenCrown();
    EXPECT_EQ(tel.AddBandTowardsBorder(mesh, crown), -1);
    EXPECT_EQ(tel.AddBandTowardsBorder(crown, mesh), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), sphere.GetNumTriangles());
    tel.AddBaseExtension(sphere, result);
    EXPECT_EQ(result.GetNumTriangles(), sphere.GetNumTriangles());
    ExpectSourceKept(sphere, result);
}

// ---- AddBorderSkirt --------------------------------------------------------------------------

TEST(CCastTelCrownBorders, BorderSkirtHangsHalfAMillimetreBelowThePulledBorder)
{
    CObjTriMesh crown = MakeOpenCrown();
    CObjPtCloud oldBorder = LongestBorder(crown);
    for (CORVAPt& p : oldBorder.m_vPoints)
        p.tag = crown.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
    CCastTelCrown tel;
    CObjTriMesh result;
    ASSERT_EQ(tel.AddBorderSkirt(crown, result), 0);
    EXPECT_EQ(OpenSurfaceFaults(result, 1), "");

    // The old border moved 0.05 inward, the rest of the crown stayed.
    std::vector<char> onBorder(crown.GetNumPoints(), 0);
    for (const CORVAPt& p : oldBorder.m_vPoints) {
        onBorder[p.tag] = 1;
        const CORVAPt& before = crown.m_vPoints[p.tag];
        const CORVAPt& after = result.m_vPoints[p.tag];
        ASSERT_NEAR(Distance(before, after), 0.05f, 1e-4f);
        ASSERT_LT(std::hypot(after.x, after.y), std::hypot(before.x, before.y) - 0.03f);
    }
    for (int i = 0; i < crown.GetNumPoints(); ++i) {
        if (!onBorder[i]) {
            ASSERT_LT(Distance(crown.m_vPoints[i], result.m_vPoints[i]), 1e-6f);
        }
    }

    // Every point of the new border lies 0.5 straight below a moved one.
    const CObjPtCloud newBorder = LongestBorder(result);
    ASSERT_EQ(newBorder.GetNumPoints(), oldBorder.GetNumPoints());
    for (const CORVAPt& p : newBorder.m_vPoints) {
        float best = 1e9f;
        for (const CORVAPt& q : oldBorder.m_vPoints) {
            const CORVAPt& moved = result.m_vPoints[q.tag];
            best = std::min(best, std::hypot(p.x - moved.x, p.y - moved.y) + std::fabs(moved.z - 0.5f - p.z));
        }
        ASSERT_LT(best, 1e-4f);
    }
}

// ---- AddBandTowardsBorder --------------------------------------------------------------------

// The crown grows towards a wider shell whose border hangs 1.5 higher: by
// one of the shell's edge lengths, with as many border points as before;
// also when the shell faces the other way (an inner surface), whose border
// then runs against the crown's.
TEST(CCastTelCrownBorders, BandTowardsBorderGrowsOneEdgeTowardsTheOtherMesh)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "shell facing in" : "shell facing out");
        CObjTriMesh crown = MakeOpenCrown();
        const CObjTriMesh source = crown;
        CObjTriMesh shell = MakeOpenCrown();
        for (CORVAPt& p : shell.m_vPoints) {
            p.x *= 1.3f;
            p.y *= 1.3f;
            p.z += 1.5f;
        }
        if (flipped) {
            for (CORVAMeshTri& t : shell.m_vTriangles)
                std::swap(t.i1, t.i2);
        }
        shell.ComputeBoundingBox();
        shell.UpdateNormals(false);
        ASSERT_EQ(BorderIsCounterClockwise(shell), flipped != BorderIsCounterClockwise(crown));
        const float edge = shell.GetAverageEdgeLength();
        const CObjPtCloud oldBorder = LongestBorder(crown);

        // A grid the caller built before must not outlive the change.
        const float cell = 3.0f * crown.GetAverageEdgeLength();
        ASSERT_NE(crown.GetMeshGrid(cell), nullptr);
        CCastTelCrown tel;
        ASSERT_EQ(tel.AddBandTowardsBorder(crown, shell), 0);
        ExpectSourceKept(source, crown);
        const CORVAMeshGrid* grid = crown.GetMeshGrid(cell);
        for (int i = source.GetNumPoints(); i < crown.GetNumPoints(); ++i) {
            const float at[3] = {crown.m_vPoints[i].x, crown.m_vPoints[i].y, crown.m_vPoints[i].z};
            float s = 0.0f, t = 0.0f, d = 1.0f;
            int location = 0;
            ASSERT_NE(grid->FindNearestTriangle(at, 0.01f, s, t, d, location, false), nullptr) << "vertex " << i;
        }
        EXPECT_EQ(OpenSurfaceFaults(crown, 1), "");
        const CObjPtCloud newBorder = LongestBorder(crown);
        EXPECT_EQ(newBorder.GetNumPoints(), oldBorder.GetNumPoints());
        for (const CORVAPt& p : newBorder.m_vPoints) {
            ASSERT_NEAR(DistanceToLoop(p, oldBorder), edge, 0.5f * edge);
            // Towards the shell: outward and upward.
            ASSERT_GT(std::hypot(p.x, p.y), 2.4f);
            ASSERT_GT(p.z, 0.0f);
        }
    }
}

// ---- AddBaseExtension ------------------------------------------------------------------------

// A crown tilted about x: the skirt runs down along its own axis, and the
// crown itself stays where it was.
TEST(CCastTelCrownBorders, BaseExtensionRunsAlongTheInsertionDirection)
{
    for (const float tilt : {0.0f, 0.25f}) {
        SCOPED_TRACE(tilt);
        const CObjTriMesh crown = MakeOpenCrown(tilt);
        orvena::test::BulgeStumpShape shape;
        shape.tilt = tilt;
        float axis[3];
        shape.Axis(axis);
        CCastTelCrown tel;
        CObjTriMesh result;
        tel.AddBaseExtension(crown, result);
        ExpectSourceKept(crown, result);
        ASSERT_GT(result.GetNumTriangles(), crown.GetNumTriangles());
        EXPECT_EQ(OpenSurfaceFaults(result, 1), "");
        // The foot lies about 1.5 below the old border along the axis.
        float foot[3];
        shape.AxisPoint(0.0f, foot);
        for (const CORVAPt& p : LongestBorder(result).m_vPoints) {
            const float along = (p.x - foot[0]) * axis[0] + (p.y - foot[1]) * axis[1] + (p.z - foot[2]) * axis[2];
            ASSERT_NEAR(along, -1.5f, 0.15f);
        }
    }
}

}   // namespace

namespace {

// ---- on the telescopic stump ---------------------------------------------------------------

// The inner crown and minimum wall of the stump as the wizard builds them,
// and a library-like crown over them: the bulging crown widened by 1.25 and
// lowered by 1 so that it stands round the minimum wall.
struct StumpCrowns {
    int status = -1;
    CObjTriMesh inner, cap, minWall, closedWall, library;
    CObjPtCloud border;
    StumpCrowns()
    {
        orvena::test::TelescopicAreas areas = orvena::test::MakeTelescopicAreas();
        if (areas.result != 0)
            return;
        CCastTelCrown tel;
        if (tel.BuildInnerCrown(areas.preparation, areas.occlusalLine, areas.lateralLine, 0.0f, 0.03f, 0.05f, 0.0f,
                                inner, cap) != 0)
            return;
        std::vector<float> field;
        if (tel.BuildMinWallThickness(inner, areas.lateralLine, 0.5f, 0.3f, field, border, closedWall) != 0)
            return;
        minWall = tel.m_MinWallMesh;
        library = MakeOpenCrown();
        for (CORVAPt& p : library.m_vPoints) {
            p.x *= 1.25f;
            p.y *= 1.25f;
            p.z -= 1.0f;
            p.tag = 0x20;
        }
        for (CORVAMeshTri& t : library.m_vTriangles)
            t.tag = 1;
        library.ComputeBoundingBox();
        library.UpdateNormals(false);
        status = 0;
    }
};

float LowestZ(const CObjTriMesh& mesh)
{
    float z = 1e9f;
    for (const CORVAPt& p : mesh.m_vPoints)
        z = std::min(z, p.z);
    return z;
}

const StumpCrowns& SharedStumpCrowns()
{
    static const StumpCrowns crowns;
    return crowns;
}

// The join's bands on the stump: the inner crown banded out to the minimum
// wall's rim, the trimmed library crown, and the band that grows the inner
// crown towards it. Each result is a clean open surface with one border.
TEST(CCastTelCrownBorders, JoinBandsOnTheStump)
{
    const StumpCrowns& crowns = SharedStumpCrowns();
    ASSERT_EQ(crowns.status, 0);
    CObjTriMesh inner = crowns.inner;
    ASSERT_EQ(OpenSurfaceFaults(inner, 1), "");
    CCastTelCrown tel;
    CObjTriMesh extended;
    ASSERT_EQ(tel.ExtendToOffsetCurve(inner, crowns.border, extended), 0);
    ExpectSourceKept(inner, extended);
    EXPECT_EQ(OpenSurfaceFaults(extended, 1), "");
    // The extended border is the rim offset by 0.01 in its plane.
    for (const CORVAPt& p : LongestBorder(extended).m_vPoints)
        ASSERT_LT(DistanceToLoop(p, crowns.border), 0.02f);

    CObjTriMesh library = crowns.library;
    tel.TrimAtCurve(library, crowns.border);
    ASSERT_GT(library.GetNumTriangles(), 1000);
    EXPECT_EQ(OpenSurfaceFaults(library, 1), "");

    const CObjTriMesh before = extended;
    const CObjPtCloud oldBorder = LongestBorder(extended);
    const float edge = library.GetAverageEdgeLength();
    ASSERT_EQ(tel.AddBandTowardsBorder(extended, library), 0);
    ExpectSourceKept(before, extended);
    EXPECT_EQ(OpenSurfaceFaults(extended, 1), "");
    const CObjPtCloud newBorder = LongestBorder(extended);
    EXPECT_EQ(newBorder.GetNumPoints(), oldBorder.GetNumPoints());
    // About one library edge out from the old border, towards the library.
    const CObjPtCloud libraryBorder = LongestBorder(library);
    const auto meanGap = [&libraryBorder](const CObjPtCloud& loop) {
        double sum = 0.0;
        for (const CORVAPt& p : loop.m_vPoints)
            sum += DistanceToLoop(p, libraryBorder);
        return sum / loop.GetNumPoints();
    };
    for (const CORVAPt& p : newBorder.m_vPoints)
        ASSERT_NEAR(DistanceToLoop(p, oldBorder), edge, 0.5f * edge);
    EXPECT_LT(meanGap(newBorder), meanGap(oldBorder) - 0.5 * edge);
}

// The wall step's body: the minimum wall surface with its skirt, and the
// base extension of the inner crown.
TEST(CCastTelCrownBorders, SkirtAndBaseExtensionOnTheStump)
{
    const StumpCrowns& crowns = SharedStumpCrowns();
    ASSERT_EQ(crowns.status, 0);
    CCastTelCrown tel;
    CObjTriMesh body;
    ASSERT_EQ(tel.AddBorderSkirt(crowns.minWall, body), 0);
    EXPECT_EQ(OpenSurfaceFaults(body, 1), "");
    EXPECT_NEAR(LowestZ(body), LowestZ(crowns.minWall) - 0.5f, 0.06f);

    CObjTriMesh extended;
    tel.AddBaseExtension(crowns.inner, extended);
    ExpectSourceKept(crowns.inner, extended);
    ASSERT_GT(extended.GetNumTriangles(), crowns.inner.GetNumTriangles());
    EXPECT_EQ(OpenSurfaceFaults(extended, 1), "");
    EXPECT_NEAR(LowestZ(extended), LowestZ(crowns.inner) - 1.5f, 0.2f);
}

// The bands, skirts and the trim come out the same on 1 and on 16 threads.
TEST(CCastTelCrownBorders, OneAndSixteenThreadsAgree)
{
    const StumpCrowns& crowns = SharedStumpCrowns();
    ASSERT_EQ(crowns.status, 0);
    const auto run = [&crowns](int threads) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        CCastTelCrown tel;
        std::vector<CObjTriMesh> results(4);
        EXPECT_EQ(tel.ExtendToOffsetCurve(crowns.inner, crowns.border, results[0]), 0);
        CObjTriMesh library = crowns.library;
        tel.TrimAtCurve(library, crowns.border);
        EXPECT_EQ(tel.AddBandTowardsBorder(results[0], library), 0);
        EXPECT_EQ(tel.AddBorderSkirt(crowns.minWall, results[1]), 0);
        tel.AddBaseExtension(crowns.inner, results[2]);
        results[3] = library;
        omp_set_num_threads(saved);
        return results;
    };
    const std::vector<CObjTriMesh> one = run(1);
    const std::vector<CObjTriMesh> sixteen = run(16);
    for (size_t k = 0; k < one.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(one[k].GetNumPoints(), sixteen[k].GetNumPoints());
        ASSERT_EQ(one[k].GetNumTriangles(), sixteen[k].GetNumTriangles());
        for (int i = 0; i < one[k].GetNumPoints(); ++i)
            ASSERT_EQ(Distance(one[k].m_vPoints[i], sixteen[k].m_vPoints[i]), 0.0f) << "vertex " << i;
        for (int i = 0; i < one[k].GetNumTriangles(); ++i) {
            const CORVAMeshTri& a = one[k].m_vTriangles[i];
            const CORVAMeshTri& b = sixteen[k].m_vTriangles[i];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << i;
        }
    }
}

}   // namespace
