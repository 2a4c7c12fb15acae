#include "restorations/crownbridge/CTovak_FindRedArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace {

using orvena::test::CrownShape;

constexpr int M = 36;
constexpr int P = 20;
const float Buccal[3] = {1.0f, 0.0f, 0.0f};   // meridian 0 faces +x
const float Occlusal[3] = {0.0f, 0.0f, 1.0f};

struct ShapeMesh {
    CObjTriMesh mesh;
    int closed = 0;
};

ShapeMesh MakeMesh(bool pontic, const CrownShape& crown = {})
{
    CObjPtCloud cloud, border;
    ShapeMesh result;
    if (pontic)
        orvena::test::MakePonticShape(cloud, M, P, crown);
    else
        orvena::test::MakeStumpShape(cloud, M, P, crown);
    CTovak_Tools tools;
    EXPECT_EQ(pontic ? tools.MeshPontic(cloud, result.mesh, border) : tools.MeshStump(cloud, result.mesh, border), 0);
    result.closed = tools.IsClosedShapeMesh(result.mesh);
    return result;
}

// The meridian of a point by its grid slots, rounded onto 0..M-1.
int MeridianOf(const CORVAPt& p) { return (CTovak_FindRedArea::RoundToNearest(p.nx) % M + M) % M; }

// Start and end meridian of the range, as the finder computes them in its
// local frame (here the world frame already has the apex on the axis).
void Range(ShapeMesh& s, float v, int& a, int& e)
{
    CTovak_FindRedArea finder;
    CObjTriMesh local = s.mesh;
    local.m_nScanGridSize = s.mesh.m_nScanGridSize;
    const float apexZ = s.mesh.m_vPoints[0].z;
    for (CORVAPt& p : local.m_vPoints)
        p.z -= apexZ;
    ASSERT_EQ(finder.FindMeridianRange(local, Buccal, v * 3.1415927f / 180.0f, 0.7071f, s.closed, a, e), 0);
}

int RangeCount(int a, int e) { return a <= e ? e - a + 1 : M - a + e + 1; }

TEST(CTovak_FindRedArea, RoundsHalvesAwayFromZero)
{
    const struct {
        float x;
        int expected;
    } rows[] = {{2.5f, 3}, {2.49f, 2}, {-2.5f, -3}, {-2.49f, -2}, {0.0f, 0},
                {0.4f, 0}, {-0.4f, 0}, {-0.5f, -1}, {6.5f, 7},    {35.9f, 36}};
    for (const auto& row : rows)
        EXPECT_EQ(CTovak_FindRedArea::RoundToNearest(row.x), row.expected) << row.x;
}

// A meridian-like polyline going out along +x and down; normals given.
CObjPtCloud Polyline(const std::vector<float>& normalZ)
{
    CObjPtCloud L;
    for (size_t i = 0; i < normalZ.size(); ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.z = -0.3f * static_cast<float>(i * i);
        p.nz = normalZ[i];
        p.nx = std::sqrt(1.0f - p.nz * p.nz);
        L.AddPoint(p);
    }
    return L;
}

TEST(CTovak_FindRedArea, WallRunTakesTheFirstOfTheLongestRuns)
{
    CTovak_FindRedArea finder;
    CObjPtCloud run;
    // Threshold 0.5: |nz| strictly below qualifies, 0.5 itself does not.
    CObjPtCloud L = Polyline({0.9f, 0.1f, 0.2f, 0.9f, 0.3f, 0.0f, 0.5f, 0.1f, 0.2f, 0.9f});
    ASSERT_EQ(finder.FindWallRun(L, 0.5f, run), 0);
    EXPECT_EQ(run.GetNumPoints(), 2);
    EXPECT_EQ(run.m_nScanGridSize, 1);
    EXPECT_FLOAT_EQ(run.m_vPoints[0].x, 1.0f);

    // Normals facing inward never qualify; fewer than 4 points fail.
    CObjPtCloud inward = Polyline({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    for (CORVAPt& p : inward.m_vPoints)
        p.nx = -p.nx;
    EXPECT_EQ(finder.FindWallRun(inward, 0.5f, run), -1);
    CObjPtCloud shortLine = Polyline({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(finder.FindWallRun(shortLine, 0.5f, run), -1);
}

TEST(CTovak_FindRedArea, MeridianRangeNarrowsWithTheVerticalAngle)
{
    ShapeMesh s = MakeMesh(false);
    int a110 = 0, e110 = 0, a70 = 0, e70 = 0, a180 = 0, e180 = 0;
    Range(s, 110.0f, a110, e110);
    Range(s, 70.0f, a70, e70);
    Range(s, 180.0f, a180, e180);
    // The buccal meridian is 0; the range is symmetric about it.
    EXPECT_EQ(M - a110, e110);
    EXPECT_EQ(M - a70, e70);
    EXPECT_LT(RangeCount(a70, e70), RangeCount(a110, e110));
    EXPECT_GT(RangeCount(a70, e70), 3);
    // Nothing faces beyond 180 degrees: every meridian but the buccal one.
    EXPECT_EQ(a180, 1);
    EXPECT_EQ(e180, M - 1);
}

TEST(CTovak_FindRedArea, FrontStumpCurveRunsDownAlongTheMarginUpAndAcross)
{
    ShapeMesh s = MakeMesh(false);
    int a = 0, e = 0;
    Range(s, 110.0f, a, e);
    CTovak_FindRedArea finder;
    CObjPtCloud C;
    ASSERT_EQ(finder.FindReductionAreaFront(s.mesh, Buccal, Occlusal, 30.0f, 110.0f, C), 0);

    // The margin ring keeps its exact vertices, tags and slots; find it.
    int firstMargin = -1, marginCount = 0;
    CTovak_Tools tools;
    for (int i = 0; i < C.GetNumPoints(); ++i) {
        const CORVAPt& p = C.m_vPoints[i];
        if (p.nz > 0.0f && static_cast<int>(p.ny) == P - 1) {
            if (firstMargin < 0)
                firstMargin = i;
            ++marginCount;
        }
    }
    ASSERT_GT(firstMargin, 0);
    ASSERT_EQ(marginCount, RangeCount(a, e));
    for (int k = 0; k < marginCount; ++k) {
        const CORVAPt& p = C.m_vPoints[firstMargin + k];
        const int m = (a + k) % M;
        EXPECT_EQ(p.tag, (P - 1) * 65536 + m);
        EXPECT_FLOAT_EQ(p.nx, static_cast<float>(m));
        EXPECT_FLOAT_EQ(p.ny, static_cast<float>(P - 1));
        EXPECT_FLOAT_EQ(p.nz, 1.0f);
        const CORVAPt* v = tools.GetMeshVertex(s.mesh, P - 1, m, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(p.x, v->x, 1e-4f);
        EXPECT_NEAR(p.y, v->y, 1e-4f);
        EXPECT_NEAR(p.z, v->z, 1e-4f);
    }
    // Before the margin: down meridian a (ring coordinates rising).
    for (int i = 0; i < firstMargin; ++i) {
        EXPECT_NEAR(C.m_vPoints[i].nx, static_cast<float>(a), 1.0f) << i;
        if (i > 0) {
            EXPECT_GE(C.m_vPoints[i].ny, C.m_vPoints[i - 1].ny - 0.5f) << i;
        }
    }
    // After it: up meridian e, then one point per meridian from e back to a
    // across the opposite side.
    const int opposite = RangeCount(e, a);
    const int upEnd = C.GetNumPoints() - opposite;
    ASSERT_GT(upEnd, firstMargin + marginCount);
    for (int i = firstMargin + marginCount; i < upEnd; ++i)
        EXPECT_NEAR(C.m_vPoints[i].nx, static_cast<float>(e), 1.0f) << i;
    std::set<int> across;
    for (int i = upEnd; i < C.GetNumPoints(); ++i) {
        EXPECT_EQ(C.m_vPoints[i].nz, -1.0f);
        EXPECT_EQ(C.m_vPoints[i].tag, -1);
        across.insert(MeridianOf(C.m_vPoints[i]));
    }
    EXPECT_TRUE(across.count(M / 2)) << "the lingual side is crossed";
}

TEST(CTovak_FindRedArea, MolarCurveClosesAcrossTheTopFromEndToStart)
{
    ShapeMesh s = MakeMesh(false);
    int a = 0, e = 0;
    Range(s, 70.0f, a, e);
    CTovak_FindRedArea finder;
    CObjPtCloud front, molar;
    ASSERT_EQ(finder.FindReductionAreaMolar(s.mesh, Buccal, Occlusal, 30.0f, 70.0f, molar), 0);
    ASSERT_EQ(finder.FindReductionAreaFront(s.mesh, Buccal, Occlusal, 30.0f, 70.0f, front), 0);
    // The last RangeCount points are the wall starts of e down to a.
    const int n = RangeCount(a, e);
    ASSERT_GT(molar.GetNumPoints(), n);
    const int first = molar.GetNumPoints() - n;
    EXPECT_NEAR(molar.m_vPoints[first].nx, static_cast<float>(e), 1.0f);
    EXPECT_NEAR(molar.m_vPoints[molar.GetNumPoints() - 1].nx, static_cast<float>(a), 1.0f);
    for (int i = first; i < molar.GetNumPoints(); ++i) {
        EXPECT_EQ(molar.m_vPoints[i].tag, -1);
        // Across the buccal top, never the oral side.
        const int m = MeridianOf(molar.m_vPoints[i]);
        EXPECT_TRUE(m >= a || m <= e) << m;
    }
    EXPECT_NE(front.GetNumPoints(), molar.GetNumPoints());
}

TEST(CTovak_FindRedArea, PonticCurvesAreSmoothedOntoTheShape)
{
    ShapeMesh s = MakeMesh(true);
    ASSERT_EQ(s.closed, 1);
    CTovak_FindRedArea finder;
    CObjPtCloud C;
    ASSERT_EQ(finder.FindReductionAreaFront(s.mesh, Buccal, Occlusal, 30.0f, 110.0f, C), 0);
    ASSERT_GT(C.GetNumPoints(), 10);
    int interpolated = 0;
    for (const CORVAPt& p : C.m_vPoints) {
        if (p.nz < 0.0f) {
            ++interpolated;
            EXPECT_EQ(p.tag, -1);
            EXPECT_GE(p.ny, 0.0f);
            EXPECT_LE(p.ny, static_cast<float>(P - 1));
        }
        // No exact vertex on the bottom apex ring: a pontic has no margin.
        if (p.nz > 0.0f) {
            EXPECT_LT(p.ny, static_cast<float>(P - 1));
        }
    }
    EXPECT_GT(interpolated, C.GetNumPoints() / 2);
}

TEST(CTovak_FindRedArea, ShapesWithoutMeridiansOrWithOneFail)
{
    CTovak_FindRedArea finder;
    CObjPtCloud C;
    ShapeMesh s = MakeMesh(false);
    CObjTriMesh none = s.mesh;
    none.m_nScanGridSize = 0;
    EXPECT_EQ(finder.FindReductionAreaFront(none, Buccal, Occlusal, 30.0f, 110.0f, C), -1);
    CObjTriMesh one = s.mesh;
    one.m_nScanGridSize = 1 + (P << 16);
    EXPECT_EQ(finder.FindReductionAreaMolar(one, Buccal, Occlusal, 30.0f, 70.0f, C), -1);
    CObjTriMesh empty;
    EXPECT_EQ(finder.FindReductionAreaFront(empty, Buccal, Occlusal, 30.0f, 110.0f, C), -1);
}

// The raw ring coordinate of a point on the cell (2, 5)-(3, 6) at ring
// parameter t, before snapping: the cell fractions of the projected point.
float RawRing(CTovak_FindRedArea& finder, CObjTriMesh& mesh, float t, CORVAPt& point)
{
    CTovak_Tools tools;
    const CORVAPt* V00 = tools.GetMeshVertex(mesh, 2, 5, 0);
    const CORVAPt* V10 = tools.GetMeshVertex(mesh, 3, 5, 0);
    const CORVAPt* V01 = tools.GetMeshVertex(mesh, 2, 6, 0);
    const CORVAPt* V11 = tools.GetMeshVertex(mesh, 3, 6, 0);
    const CORVAPt* corners[4] = {V00, V10, V01, V11};
    const float weights[4] = {(1 - t) * 0.5f, t * 0.5f, (1 - t) * 0.5f, t * 0.5f};
    point = CORVAPt();
    for (int k = 0; k < 4; ++k) {
        point.x += weights[k] * corners[k]->x;
        point.y += weights[k] * corners[k]->y;
        point.z += weights[k] * corners[k]->z;
        point.nx += weights[k] * corners[k]->nx;
        point.ny += weights[k] * corners[k]->ny;
        point.nz += weights[k] * corners[k]->nz;
    }
    CORVAPt moved = point;
    float mc = 0.0f, rc = 0.0f;
    if (finder.ProjectToGridCoordinates(mesh, moved, 0, mc, rc) != 0)
        return -1.0f;
    const float p00[3] = {V00->x, V00->y, V00->z}, p10[3] = {V10->x, V10->y, V10->z};
    const float p01[3] = {V01->x, V01->y, V01->z}, p11[3] = {V11->x, V11->y, V11->z};
    const float q[3] = {moved.x, moved.y, moved.z};
    float ringFraction = 0.0f, meridianFraction = 0.0f;
    finder.GetCellFractions(p00, p10, p01, p11, q, ringFraction, meridianFraction);
    return 2.0f + ringFraction;
}

TEST(CTovak_FindRedArea, GridProjectionSnapsWithinFiveHundredths)
{
    ShapeMesh s = MakeMesh(false);
    s.mesh.GetMeshGrid(s.mesh.GetAverageEdgeLength() / 2.0f);
    CTovak_FindRedArea finder;
    for (const float target : {2.96f, 2.94f}) {
        // Bisection on the ring parameter for the raw coordinate wanted.
        float lo = 0.5f, hi = 1.0f;
        CORVAPt point;
        for (int i = 0; i < 30; ++i) {
            const float mid = (lo + hi) / 2.0f;
            (RawRing(finder, s.mesh, mid, point) < target ? lo : hi) = mid;
        }
        const float raw = RawRing(finder, s.mesh, (lo + hi) / 2.0f, point);
        ASSERT_NEAR(raw, target, 1e-3f);
        float mc = 0.0f, rc = 0.0f;
        ASSERT_EQ(finder.ProjectToGridCoordinates(s.mesh, point, 0, mc, rc), 0);
        if (target > 2.95f) {
            EXPECT_EQ(rc, 3.0f);
        } else {
            EXPECT_NEAR(rc, 2.94f, 1e-3f);
        }
        EXPECT_GT(mc, 5.0f);
        EXPECT_LT(mc, 6.0f);
    }
}

TEST(CTovak_FindRedArea, GridProjectionNumbersCellsAcrossTheSeamAndAtTheApex)
{
    ShapeMesh s = MakeMesh(false);
    s.mesh.GetMeshGrid(s.mesh.GetAverageEdgeLength() / 2.0f);
    CTovak_FindRedArea finder;
    CTovak_Tools tools;
    // Halfway between meridians M-1 and 0 on ring 4, and between meridians
    // 10 and 11 just below the apex.
    const struct {
        int ringA, meridianA, ringB, meridianB;
        float minMeridian, maxMeridian;
    } rows[] = {{4, M - 1, 5, 0, M - 1.0f, static_cast<float>(M)}, {1, 10, 1, 11, 10.0f, 11.0f}};
    for (const auto& row : rows) {
        const CORVAPt* A = tools.GetMeshVertex(s.mesh, row.ringA, row.meridianA, 0);
        const CORVAPt* B = tools.GetMeshVertex(s.mesh, row.ringB, row.meridianB, 0);
        const CORVAPt* apex = tools.GetMeshVertex(s.mesh, 0, 0, 0);
        CORVAPt p;
        const float w = row.ringA == 1 ? 0.2f : 0.0f;   // pulled toward the apex
        p.x = (1 - w) * (A->x + B->x) / 2 + w * apex->x;
        p.y = (1 - w) * (A->y + B->y) / 2 + w * apex->y;
        p.z = (1 - w) * (A->z + B->z) / 2 + w * apex->z;
        p.nx = (A->nx + B->nx) / 2;
        p.ny = (A->ny + B->ny) / 2;
        p.nz = (A->nz + B->nz) / 2;
        float mc = -1.0f, rc = -1.0f;
        ASSERT_EQ(finder.ProjectToGridCoordinates(s.mesh, p, 0, mc, rc), 0);
        EXPECT_GT(mc, row.minMeridian);
        EXPECT_LT(mc, row.maxMeridian);
    }
}

TEST(CTovak_FindRedArea, SectorsFollowTheToothAxes)
{
    // Buccal and mesial axes whose bisector is +x and difference +y.
    const float h = std::sqrt(0.5f);
    const float buccal[3] = {h, h, 0.0f}, mesial[3] = {h, -h, 0.0f};
    constexpr int Side = 13;   // a ring on the side wall, away from both poles
    for (const bool pontic : {false, true}) {
        ShapeMesh s = MakeMesh(pontic);
        CTovak_Tools tools;
        float c[3];
        s.mesh.GetCenter(c);
        // A vertex of the side put exactly into the bisector plane, on the +y
        // side: on the plane is not behind it.
        CORVAPt* onPlane = tools.GetMeshVertex(s.mesh, Side, 9, s.closed);
        onPlane->x = c[0];
        const struct {
            int ring, meridian, code;
        } rows[] = {{0, 0, 3}, {Side, 9, 1}, {Side, 5, 1}, {Side, 13, 4}, {Side, 22, 5}, {Side, 31, 2}};
        CTovak_FindRedArea finder;
        const int last = s.mesh.GetNumPoints() - 1;
        ASSERT_EQ(finder.ClassifyShapeSectors(s.mesh, buccal, mesial, Occlusal), 0);
        for (const auto& row : rows)
            EXPECT_EQ(tools.GetMeshVertex(s.mesh, row.ring, row.meridian, s.closed)->tag, row.code)
                << row.ring << " " << row.meridian << (pontic ? " pontic" : " stump");
        // Only a closed shape has an apical sector.
        EXPECT_EQ(s.mesh.m_vPoints[last].tag == CTovak_FindRedArea::SectorApical, pontic);
    }
}

}   // namespace
