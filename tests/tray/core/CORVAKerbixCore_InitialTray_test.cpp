// The initial tray of the design step: its layout, its no-go area and border
// loops, the spacer and thickness offsets, and the tray on a wax model of the
// synthetic jaw.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SelfIntersection.h"
#include "support/SyntheticJaw.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_InitialTrayMends.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/CKerbixWizardDlg.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265f;
constexpr float DomeRadius = 10.0f;
constexpr float ContourHeight = 5.0f;

// A closed circle of `points` points about the z axis at height z,
// counter-clockwise seen from +z unless clockwise; the edge thickness in
// the first normal component.
CObjPtCloud Circle(float radius, float z, int points, float edgeThickness, bool clockwise = false)
{
    CObjPtCloud circle;
    for (int i = 0; i < points; ++i) {
        const float a = (clockwise ? -2.0f : 2.0f) * Pi * static_cast<float>(i) / static_cast<float>(points);
        const float p[3] = {radius * std::cos(a), radius * std::sin(a), z};
        const float n[3] = {edgeThickness, 0.0f, 0.0f};
        circle.AddPoint(CORVAPt::At(p, 0, n));
    }
    circle.ComputeBoundingBox();
    return circle;
}

// The dome's boundary curve at ContourHeight.
CObjPtCloud DomeContour(float edgeThickness, bool clockwise = false)
{
    const float r = std::sqrt(DomeRadius * DomeRadius - ContourHeight * ContourHeight);
    return Circle(r, ContourHeight, 240, edgeThickness, clockwise);
}

// About 0.25 mm edges, the density of a scan.
CObjTriMesh FineDome() { return MakeHemisphere(64, 128, DomeRadius); }

CObjTriMesh Dome() { return MakeHemisphere(36, 72, DomeRadius); }

// MakeGrid scaled to squares of `spacing`, centred on the origin.
CObjTriMesh SquareGrid(int n, float spacing)
{
    CObjTriMesh grid = MakeGrid(n, n);
    const float half = 0.5f * static_cast<float>(n) * spacing;
    for (CORVAPt& p : grid.m_vPoints) {
        p.x = p.x * spacing - half;
        p.y = p.y * spacing - half;
    }
    grid.ComputeBoundingBox();
    grid.UpdateNormals();
    grid.m_fAverageEdgeLength = -1.0f;
    return grid;
}

double SignedAreaXY(const CObjPtCloud& loop)
{
    double area = 0.0;
    const size_t n = loop.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt &a = loop.m_vPoints[i], &b = loop.m_vPoints[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return 0.5 * area;
}

// Unsigned distance of a point to the mesh (through its grid), or a large
// value beyond `reach`.
float DistanceTo(const CObjTriMesh& mesh, const CORVAPt& p, float reach)
{
    const CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    float s = 0.0f, t = 0.0f, d = 0.0f;
    int location = 0;
    const float position[3] = {p.x, p.y, p.z};
    if (!grid || !grid->FindNearestTriangle(position, reach, s, t, d, location, false))
        return std::numeric_limits<float>::max();
    return d;
}

float Median(std::vector<float> values)
{
    if (values.empty())
        return std::numeric_limits<float>::quiet_NaN();
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct TrayRun {
    int result = -2;
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
};

// Where the tray's parts are: the inner triangles are the block tagged 0,
// the vertices from the first one they use on are inner (or band).
struct Layout {
    bool tagsValid = true;   // only 0 and -1, the zeros one block
    int firstInner = -1;     // triangle
    int innerCount = 0;
    int firstInnerVertex = -1;
    bool outerUsesOuterVertices = true;
    bool innerUsesInnerVertices = true;
};

Layout ReadLayout(const CObjTriMesh& tray)
{
    Layout layout;
    const int n = tray.GetNumTriangles();
    for (int i = 0; i < n; ++i) {
        const int tag = tray.m_vTriangles[i].tag;
        if (tag != 0 && tag != -1)
            layout.tagsValid = false;
        if (tag == 0) {
            if (layout.firstInner < 0)
                layout.firstInner = i;
            else if (tray.m_vTriangles[i - 1].tag != 0)
                layout.tagsValid = false;
            ++layout.innerCount;
        }
    }
    if (layout.firstInner < 0)
        return layout;
    int lowest = std::numeric_limits<int>::max();
    for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
        const CORVAMeshTri& t = tray.m_vTriangles[i];
        lowest = std::min({lowest, t.i0, t.i1, t.i2});
    }
    layout.firstInnerVertex = lowest;
    for (int i = 0; i < layout.firstInner; ++i) {
        const CORVAMeshTri& t = tray.m_vTriangles[i];
        if (std::max({t.i0, t.i1, t.i2}) >= lowest)
            layout.outerUsesOuterVertices = false;
    }
    return layout;
}

// The inner surface alone (the block tagged 0) with a grid.
CObjTriMesh InnerSurface(const CObjTriMesh& tray)
{
    CObjTriMesh copy = tray, inner;
    for (CORVAMeshTri& t : copy.m_vTriangles)
        t.tag = t.tag == 0 ? 0 : -1;
    copy.CopyWithoutDeletedTriangles(inner);
    inner.ComputeBoundingBox();
    inner.BuildMeshGrid(1.0f);
    return inner;
}

// Wall thickness along the inverted normal of each vertex of the inner
// surface whose distance from the inner border lies in [nearest, farthest]:
// the distance to the next crossing of the tray.
std::vector<float> WallThickness(CObjTriMesh& tray, const CObjPtCloud& innerBorder, float nearest, float farthest)
{
    const Layout layout = ReadLayout(tray);
    std::vector<char> inner(tray.m_vPoints.size(), 0);
    for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
        const CORVAMeshTri& t = tray.m_vTriangles[i];
        inner[t.i0] = inner[t.i1] = inner[t.i2] = 1;
    }
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
    const CORVAMeshGrid* grid = tray.BuildMeshGrid(1.0f);
    std::vector<float> thickness;
    for (size_t v = 0; v < tray.m_vPoints.size(); ++v) {
        if (!inner[v])
            continue;
        const CORVAPt& p = tray.m_vPoints[v];
        float rim = std::numeric_limits<float>::max();
        for (const CORVAPt& b : innerBorder.m_vPoints)
            rim = std::min(rim, std::hypot(p.x - b.x, p.y - b.y, p.z - b.z));
        if (rim < nearest || rim > farthest)
            continue;
        // The vertex normal faces the model; the wall lies against it.
        const float dir[3] = {-p.nx, -p.ny, -p.nz};
        const float start[3] = {p.x + 0.01f * dir[0], p.y + 0.01f * dir[1], p.z + 0.01f * dir[2]};
        int triangle = -1;
        float hit[3];
        const float d = grid->IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle >= 0) {
            thickness.push_back(d + 0.01f);
        }
    }
    return thickness;
}

class KerbixInitialTrayTest : public ::testing::Test {
protected:
    KerbixInitialTrayTest() : savedWidth(CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist)
    {
        CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = 2.5f;
        SetDirection({0.0f, 0.0f, 1.0f});
    }
    ~KerbixInitialTrayTest() override { CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = savedWidth; }

    void SetDirection(const std::array<float, 3>& d)
    {
        auto* cloud = new CObjPtCloud();
        const float a[3] = {0.0f, 0.0f, 0.0f};
        cloud->AddPoint(CORVAPt::At(a, 0, d.data()));
        const float b[3] = {25.0f * d[0], 25.0f * d[1], 25.0f * d[2]};
        cloud->AddPoint(CORVAPt::At(b, 0, d.data()));
        cloud->SetName("OptDir");
        doc.AddObject(nullptr, cloud, 0);
    }

    TrayRun Build(CObjTriMesh model, CObjPtCloud contour, float spacer, float thickness, float localSpacer = 0.0f,
                  std::vector<CObjPtCloud*> locals = {})
    {
        TrayRun run;
        run.result = core.BuildInitialTray(model, contour, locals, spacer, thickness, localSpacer, run.tray, run.noGo,
                                           run.inner, run.outer);
        return run;
    }

    MonitorCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    float savedWidth;
    CORVAKerbixCore core;
};

TEST_F(KerbixInitialTrayTest, DomeTrayIsAClosedShellLaidOutOuterInnerBandWithItsBorderLoopsAndNoGoArea)
{
    CObjTriMesh model = Dome();
    TrayRun run = Build(model, DomeContour(1.5f), 0.0f, 2.0f);
    ASSERT_EQ(run.result, 0);

    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(run.tray), 0.0);

    const Layout layout = ReadLayout(run.tray);
    ASSERT_TRUE(layout.tagsValid);
    ASSERT_GT(layout.firstInner, 0);
    // The band follows the inner surface.
    EXPECT_LT(layout.firstInner + layout.innerCount, run.tray.GetNumTriangles());
    EXPECT_TRUE(layout.outerUsesOuterVertices);
    const int no = layout.firstInnerVertex;
    ASSERT_GT(no, 0);

    // Zero spacer: the inner surface lies on the model, the outer one off it.
    model.BuildMeshGrid(1.0f);
    for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
        const CORVAMeshTri& t = run.tray.m_vTriangles[i];
        for (const int v : {t.i0, t.i1, t.i2})
            ASSERT_LT(DistanceTo(model, run.tray.m_vPoints[v], 1.0f), 1e-3f) << v;
    }
    for (int v = 0; v < no; ++v)
        ASSERT_GT(DistanceTo(model, run.tray.m_vPoints[v], 5.0f), 0.4f) << v;

    // Border loops: copies of tray vertices (inner ones from No on, outer
    // ones before), counter-clockwise seen along +z.
    auto expectCopies = [&](const CObjPtCloud& loop, bool innerLoop) {
        ASSERT_GT(loop.GetNumPoints(), 20);
        EXPECT_GT(SignedAreaXY(loop), 0.0);
        for (const CORVAPt& q : loop.m_vPoints) {
            const auto same = [&](const CORVAPt& p) {
                return p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag && p.nx == q.nx;
            };
            const auto begin = run.tray.m_vPoints.begin();
            const auto it = std::find_if(begin, run.tray.m_vPoints.end(), same);
            ASSERT_NE(it, run.tray.m_vPoints.end());
            EXPECT_EQ(it - begin >= no, innerLoop);
        }
    };
    expectCopies(run.inner, true);
    expectCopies(run.outer, false);

    // No-go area: closed, down to 10 below its lowest point, tags against
    // the 0.25 offset of the inner surface.
    const MeshCheck noGoCheck = CheckMesh(run.noGo);
    EXPECT_TRUE(noGoCheck.closed && noGoCheck.edgeManifold && noGoCheck.oriented) << noGoCheck.Describe();
    run.noGo.ComputeBoundingBox();
    float box[6];
    run.noGo.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_LT(box[4], ContourHeight - 9.0f);
    // The flange reaches 10 beyond the inner surface's rim (radius 8.66).
    EXPECT_GT(box[1], 17.0f);
    const CObjTriMesh inner = InnerSurface(run.tray);
    int marked = 0;
    for (const CORVAPt& p : run.noGo.m_vPoints) {
        ASSERT_TRUE(p.tag == 1 || p.tag == -1);
        if (p.tag == 1) {
            ++marked;
            EXPECT_NEAR(DistanceTo(inner, p, 1.0f), 0.25f, 0.06f);
        }
    }
    EXPECT_GT(marked, 100);
    int onOffset = 0;
    for (const CORVAMeshTri& t : run.noGo.m_vTriangles) {
        const bool all = run.noGo.m_vPoints[t.i0].tag == 1 && run.noGo.m_vPoints[t.i1].tag == 1 &&
                         run.noGo.m_vPoints[t.i2].tag == 1;
        ASSERT_EQ(t.tag, all ? 0 : -1);
        onOffset += all;
    }
    EXPECT_GT(onOffset, 100);
}

// The outer surface's smoothing (umbrella rounds limited to 0.5 along the
// normals) pulls a convex outer surface in, the more the coarser its
// triangles: the wall may lose up to that limit away from the rim.
TEST_F(KerbixInitialTrayTest, DomeTrayHasTheSetThicknessAwayFromTheRimAndTheEdgeThicknessAtIt)
{
    TrayRun run = Build(FineDome(), DomeContour(1.5f), 0.0f, 2.0f);
    ASSERT_EQ(run.result, 0);
    const std::vector<float> away = WallThickness(run.tray, run.inner, 3.5f, 1e9f);
    ASSERT_GT(away.size(), 100u);
    for (const float t : away) {
        EXPECT_GT(t, 2.0f - 0.5f);
        EXPECT_LT(t, 2.0f + 0.1f);
    }
    EXPECT_NEAR(Median(away), 2.0f, 0.3f);
    const std::vector<float> rim = WallThickness(run.tray, run.inner, 0.15f, 1.0f);
    ASSERT_GT(rim.size(), 20u);
    EXPECT_NEAR(Median(rim), 1.5f, 0.3f);
    for (const float t : rim)
        EXPECT_GT(t, 0.45f);
}

// FineDome with a dent pressed radially into it: a Gaussian of `depth` and
// width `width` about the dome point at `polarDegrees` from the pole.
CObjTriMesh DentedDome(float polarDegrees, float depth, float width)
{
    CObjTriMesh dome = FineDome();
    const float a = polarDegrees * Pi / 180.0f;
    const float c[3] = {DomeRadius * std::sin(a), 0.0f, DomeRadius * std::cos(a)};
    for (CORVAPt& p : dome.m_vPoints) {
        const float d2 = (p.x - c[0]) * (p.x - c[0]) + (p.y - c[1]) * (p.y - c[1]) + (p.z - c[2]) * (p.z - c[2]);
        const float scale = 1.0f - depth / DomeRadius * std::exp(-d2 / (width * width));
        p.x *= scale;
        p.y *= scale;
        p.z *= scale;
    }
    dome.ComputeBoundingBox();
    dome.UpdateNormals();
    dome.m_fAverageEdgeLength = -1.0f;
    return dome;
}

// Over a dent the outer surface is concave, and its smoothing fills it up
// beyond the set wall; the wall stays within +0.1 of the set thickness.
TEST_F(KerbixInitialTrayTest, OverADentTheOuterSmoothingDoesNotThickenTheWall)
{
    TrayRun run = Build(DentedDome(25.0f, 1.0f, 3.0f), DomeContour(1.5f), 0.0f, 2.0f);
    ASSERT_EQ(run.result, 0);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    const std::vector<float> away = WallThickness(run.tray, run.inner, 3.5f, 1e9f);
    ASSERT_GT(away.size(), 100u);
    const auto [thinnest, widest] = std::minmax_element(away.begin(), away.end());
    EXPECT_GT(*thinnest, 2.0f - 0.25f);
    EXPECT_LT(*widest, 2.0f + 0.1f);
    EXPECT_NEAR(Median(away), 2.0f, 0.05f);
}

// The edge cases of the spacer and the contour's direction.
TEST_F(KerbixInitialTrayTest,
       SpacerBelowTheThresholdKeepsTheInnerSurfaceOnTheModelAndTheDirectionOfTheContourDoesNotMatter)
{
    CObjTriMesh model = Dome();
    model.BuildMeshGrid(1.0f);
    struct Case {
        float spacer;
        bool onModel;
    };
    for (const Case c : {Case{0.004f, true}, Case{0.005f, false}}) {
        TrayRun run = Build(model, DomeContour(1.5f), c.spacer, 2.0f);
        ASSERT_EQ(run.result, 0) << c.spacer;
        const Layout layout = ReadLayout(run.tray);
        float largest = 0.0f;
        double sum = 0.0;
        int count = 0;
        for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
            const CORVAPt& p = run.tray.m_vPoints[run.tray.m_vTriangles[i].i0];
            const float d = DistanceTo(model, p, 1.0f);
            largest = std::max(largest, d);
            sum += d;
            ++count;
        }
        if (c.onModel) {
            EXPECT_LT(largest, 1e-3f) << c.spacer;
        } else {
            EXPECT_GT(sum / count, 0.002) << c.spacer;
        }
    }

    TrayRun ccw = Build(model, DomeContour(1.5f, false), 0.0f, 2.0f);
    TrayRun cw = Build(model, DomeContour(1.5f, true), 0.0f, 2.0f);
    ASSERT_EQ(ccw.result, 0);
    ASSERT_EQ(cw.result, 0);
    // Reversed, the curve is resampled from the other side, so the cut
    // points differ by less than the spacing: the same shell up to that.
    EXPECT_NEAR(SignedVolume(cw.tray), SignedVolume(ccw.tray), 0.01 * SignedVolume(ccw.tray));
    float a[6], b[6];
    cw.tray.GetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
    ccw.tray.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(a[k], b[k], 0.1f) << k;
    EXPECT_NEAR(cw.tray.GetNumTriangles(), ccw.tray.GetNumTriangles(), 0.05 * ccw.tray.GetNumTriangles());
    EXPECT_GT(SignedAreaXY(cw.inner), 0.0);
    EXPECT_GT(SignedAreaXY(cw.outer), 0.0);
}

TEST_F(KerbixInitialTrayTest, ZeroSpacerWithALocalAreaLiftsTheInnerSurfaceOnlyThere)
{
    CObjTriMesh model = Dome();
    model.BuildMeshGrid(1.0f);
    // A local area round the pole.
    CObjPtCloud local = Circle(4.0f, std::sqrt(DomeRadius * DomeRadius - 16.0f), 120, 0.0f);
    TrayRun run = Build(model, DomeContour(1.5f), 0.0f, 2.0f, 0.5f, {&local});
    ASSERT_EQ(run.result, 0);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    const Layout layout = ReadLayout(run.tray);
    int lifted = 0, resting = 0;
    for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
        const CORVAPt& p = run.tray.m_vPoints[run.tray.m_vTriangles[i].i0];
        const float radial = std::hypot(p.x, p.y);
        const float d = DistanceTo(model, p, 2.0f);
        // Zeros stay zero through the smoothing; the local spacer is
        // averaged with them.
        if (radial < 2.0f) {
            EXPECT_GT(d, 0.1f);
            EXPECT_LT(d, 0.55f);
            ++lifted;
        } else if (radial > 5.5f) {
            // The offset surface's grid of half an edge.
            EXPECT_LT(d, 0.08f);
            ++resting;
        }
    }
    EXPECT_GT(lifted, 5);
    EXPECT_GT(resting, 5);
}

// The core's own loops (offset lookups, smoothing, tags) split their points
// over threads; each point's value is its own, so the count changes nothing.
TEST_F(KerbixInitialTrayTest, OneThreadBuildsTheSameTrayAsAll)
{
    const CObjTriMesh model = Dome();
    TrayRun all = Build(model, DomeContour(1.5f), 0.3f, 2.0f);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    TrayRun one = Build(model, DomeContour(1.5f), 0.3f, 2.0f);
    omp_set_num_threads(threads);
    ASSERT_EQ(all.result, 0);
    ASSERT_EQ(one.result, 0);
    ASSERT_EQ(one.tray.GetNumPoints(), all.tray.GetNumPoints());
    ASSERT_EQ(one.tray.GetNumTriangles(), all.tray.GetNumTriangles());
    for (int i = 0; i < one.tray.GetNumPoints(); ++i) {
        const CORVAPt &a = one.tray.m_vPoints[i], &b = all.tray.m_vPoints[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << i;
    }
    ASSERT_EQ(one.noGo.GetNumPoints(), all.noGo.GetNumPoints());
    for (int i = 0; i < one.noGo.GetNumPoints(); ++i)
        ASSERT_EQ(one.noGo.m_vPoints[i].tag, all.noGo.m_vPoints[i].tag) << i;
}

// The no-go area made beside the stitched tray's mends is kept when the
// mended inner surface has the same corners and vertices, whatever its
// normals (the mends turn the inner rim's normals when they move the outer
// rim): the no-go area is the same from a tray whose normals are anything.
TEST_F(KerbixInitialTrayTest, TheNoGoAreaDoesNotDependOnTheTraysNormals)
{
    for (const float spacer : {0.0f, 0.3f}) {
        TrayRun run = Build(Dome(), DomeContour(1.5f), spacer, 2.0f);
        ASSERT_EQ(run.result, 0) << spacer;
        const Layout layout = ReadLayout(run.tray);
        ASSERT_TRUE(layout.tagsValid) << spacer;
        CObjTriMesh turned = run.tray;
        for (size_t i = 0; i < turned.m_vPoints.size(); ++i) {
            CORVAPt& p = turned.m_vPoints[i];
            p.nx = i % 3 == 0 ? 1.0f : 0.0f;
            p.ny = i % 3 == 1 ? -1.0f : 0.0f;
            p.nz = i % 3 == 2 ? 1.0f : 0.0f;
        }
        for (CORVAMeshTri& t : turned.m_vTriangles) {
            t.nx = -t.nx;
            t.ny = 0.5f;
            t.nz = 0.0f;
        }
        CObjTriMesh fromTray, fromTurned;
        ASSERT_EQ(core.BuildNoGoArea(run.tray, layout.innerCount, layout.firstInner, fromTray), 0) << spacer;
        ASSERT_EQ(core.BuildNoGoArea(turned, layout.innerCount, layout.firstInner, fromTurned), 0) << spacer;
        const unsigned all = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                             MeshFingerprint::TriangleNormal;
        EXPECT_GT(fromTray.GetNumTriangles(), 0) << spacer;
        EXPECT_EQ(MeshFingerprint(all).Add(fromTray).Value(), MeshFingerprint(all).Add(fromTurned).Value()) << spacer;
        EXPECT_EQ(MeshFingerprint(all).Add(fromTray).Value(), MeshFingerprint(all).Add(run.noGo).Value()) << spacer;
    }
}

// The area is shaped from the inner offset with the adjacency the offset's
// cut left, or with tables of its own where the offset carries none: the
// same no-go area, tags included, either way.
TEST_F(KerbixInitialTrayTest, TheNoGoAreaIsTheSameWhetherTheInnerOffsetCarriesItsTablesOrNot)
{
    for (const float spacer : {0.0f, 0.3f}) {
        TrayRun run = Build(Dome(), DomeContour(1.5f), spacer, 2.0f);
        ASSERT_EQ(run.result, 0) << spacer;
        const Layout layout = ReadLayout(run.tray);
        ASSERT_TRUE(layout.tagsValid) << spacer;
        CORVAKerbixCore::NoGoInnerOffset carried;
        ASSERT_EQ(core.OffsetNoGoInnerSurface(run.tray, layout.innerCount, layout.firstInner, carried), 0) << spacer;
        CORVAKerbixCore::NoGoInnerOffset bare;
        // Assignment leaves the tables behind.
        bare.offset = carried.offset;
        bare.offset.ComputeBoundingBox();
        std::copy(std::begin(carried.rotation), std::end(carried.rotation), std::begin(bare.rotation));
        bare.gridCell = carried.gridCell;
        ASSERT_EQ(bare.offset.GetMeshEdges(), nullptr) << spacer;
        CObjTriMesh fromCarried, fromBare;
        ASSERT_EQ(core.ShapeNoGoArea(carried, fromCarried), 0) << spacer;
        ASSERT_EQ(core.ShapeNoGoArea(bare, fromBare), 0) << spacer;
        const unsigned all = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                             MeshFingerprint::TriangleNormal;
        EXPECT_GT(fromCarried.GetNumTriangles(), 0) << spacer;
        EXPECT_EQ(MeshFingerprint(all).Add(fromCarried).Value(), MeshFingerprint(all).Add(fromBare).Value()) << spacer;
        EXPECT_EQ(MeshFingerprint(all).Add(fromCarried).Value(), MeshFingerprint(all).Add(run.noGo).Value()) << spacer;
        // The offset stays whole for a caller that reads it after the shaping.
        EXPECT_EQ(carried.offset.GetNumTriangles(), bare.offset.GetNumTriangles()) << spacer;
    }
}

// Every figure of two inspections, kind by kind.
void ExpectSameFlaws(const TrayFlaws& a, const TrayFlaws& b, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.euler, b.euler);
    EXPECT_EQ(a.parts, b.parts);
    EXPECT_EQ(a.handles, b.handles);
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw &p = a.flaws[static_cast<size_t>(k)], &q = b.flaws[static_cast<size_t>(k)];
        EXPECT_EQ(p.count, q.count) << k;
        EXPECT_EQ(p.places, q.places) << k;
        EXPECT_EQ(p.where, q.where) << k;
        EXPECT_EQ(p.measure, q.measure) << k;
        EXPECT_EQ(p.points, q.points) << k;
    }
}

// The core answers the wizard's inspection of the tray it built from the
// mends' own last look at it: the figures of a fresh inspection for every
// set of checks and openings asked, and a fresh inspection once the tray
// has changed (a moved vertex, a flipped triangle) or for another mesh.
TEST_F(KerbixInitialTrayTest, TheBuiltTraysInspectionAnswersAsAFreshOne)
{
    for (const float spacer : {0.0f, 0.3f}) {
        SCOPED_TRACE(spacer);
        TrayRun run = Build(Dome(), DomeContour(1.5f), spacer, 2.0f);
        ASSERT_EQ(run.result, 0);
        const TrayFlawChecks thin = TrayCheck(TrayFlawKind::ThinMaterial);
        const TrayFlawChecks asked[] = {AllTrayChecks, thin, TrayCheck(TrayFlawKind::Crossings) | thin,
                                        TrayCheck(TrayFlawKind::Handles), TrayEdgeChecks};
        for (const TrayFlawChecks checks : asked)
            for (const int openings : {0, 1})
                ExpectSameFlaws(core.InspectResult(run.tray, openings, checks), InspectTray(run.tray, openings, checks),
                                "checks " + std::to_string(checks) + ", openings " + std::to_string(openings));
        CObjTriMesh moved = run.tray;
        moved.m_vPoints[moved.m_vPoints.size() / 2].z += 1.9f;
        ExpectSameFlaws(core.InspectResult(moved, 0, AllTrayChecks), InspectTray(moved, 0, AllTrayChecks), "moved");
        CObjTriMesh flipped = run.tray;
        std::swap(flipped.m_vTriangles[7].i1, flipped.m_vTriangles[7].i2);
        const TrayFlaws flippedFlaws = core.InspectResult(flipped, 0, AllTrayChecks);
        EXPECT_TRUE(flippedFlaws.Has(TrayFlawKind::Misoriented));
        ExpectSameFlaws(flippedFlaws, InspectTray(flipped, 0, AllTrayChecks), "flipped");
        const CObjTriMesh dome = Dome();
        ExpectSameFlaws(core.InspectResult(dome, 0, AllTrayChecks), InspectTray(dome, 0, AllTrayChecks), "dome");
    }
}

TEST_F(KerbixInitialTrayTest, FaultsAreRefusedBeforeOrDuringTheWork)
{
    // The border zone's width must be a positive length.
    for (const float width : {0.0f, -1.0f}) {
        CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = width;
        log.Clear();
        TrayRun run = Build(Dome(), DomeContour(1.5f), 0.0f, 2.0f);
        EXPECT_EQ(run.result, -1) << width;
        EXPECT_EQ(run.tray.GetNumTriangles(), 0);
        EXPECT_EQ(run.noGo.GetNumTriangles(), 0);
        EXPECT_TRUE(log.Contains("TrayTransDist")) << log.Text();
    }
    CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = 2.5f;

    // No curve to clip with, or a local curve that is missing.
    EXPECT_EQ(Build(Dome(), CObjPtCloud(), 0.0f, 2.0f).result, -1);
    EXPECT_EQ(Build(Dome(), DomeContour(1.5f), 0.0f, 2.0f, 0.5f, {nullptr}).result, -1);

    // A contour that does not lie on the model cannot be clipped with.
    TrayRun off = Build(Dome(), Circle(5.0f, 40.0f, 100, 1.5f), 0.0f, 2.0f);
    EXPECT_EQ(off.result, -1);

    // The inner surface's offset must exist for the no-go area.
    CObjTriMesh tray = MakeSphere(8, 16, 5.0f);
    CObjTriMesh noGo;
    EXPECT_EQ(core.BuildNoGoArea(tray, 0, 0, noGo), -1);
    EXPECT_EQ(core.BuildNoGoArea(tray, 10, tray.GetNumTriangles() - 5, noGo), -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (CORVAPt& p : tray.m_vPoints)
        p.x = p.y = p.z = nan;
    EXPECT_EQ(core.BuildNoGoArea(tray, 20, 0, noGo), -1);
}

TEST_F(KerbixInitialTrayTest, WithoutAnInsertionDirectionNothingIsBuilt)
{
    doc.GetObjects().FindByName("OptDir")->SetName("FormerDirection");
    TrayRun run = Build(Dome(), DomeContour(1.5f), 0.0f, 2.0f);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.tray.GetNumTriangles(), 0);
}

// ---- the offsets ---------------------------------------------------------------------------

TEST_F(KerbixInitialTrayTest, SpacerOffsetsTakeTheLocalSpacerAndKeepZerosThroughTheSmoothing)
{
    CObjTriMesh grid = SquareGrid(60, 0.5f);
    // The local part: the grid's squares within 8 of the centre, as a clip
    // would give them (the same vertices).
    CObjTriMesh part = WithoutTriangles(grid, [&](int t) {
        float c[3];
        grid.GetTriangleCenter(t, c);
        return std::hypot(c[0], c[1]) > 8.0f;
    });
    std::vector<float> offsets;
    core.ComputeSpacerOffsets(grid, {&part}, 0.0f, 0.5f, offsets);
    ASSERT_EQ(offsets.size(), grid.m_vPoints.size());
    int raised = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const CORVAPt& p = grid.m_vPoints[i];
        const float r = std::hypot(p.x, p.y);
        if (r > 9.0f) {
            ASSERT_EQ(offsets[i], 0.0f) << i;
        }
        if (r < 1.0f) {
            EXPECT_GT(offsets[i], 0.3f);
            EXPECT_LE(offsets[i], 0.5f);
            ++raised;
        }
    }
    EXPECT_GT(raised, 5);
}

TEST_F(KerbixInitialTrayTest, ThicknessOffsetsStartAtTheTruncatedEdgeThicknessAndBlendWithoutOvershoot)
{
    // The rim carries 1.5009 mm, stored as 1500 µm.
    struct Case {
        float width;
        float edge;
        float thickness;
    };
    for (const Case c : {Case{2.5f, 1.5009f, 2.0f}, Case{0.02f, 1.5009f, 2.0f}, Case{2.5f, 1.5009f, 0.3f}}) {
        CORVAApp::GetCurrent()->m_Settings.m_fTrayTransDist = c.width;
        CObjTriMesh grid = SquareGrid(40, 0.5f);
        CObjPtCloud rim;
        CORVAMeshBoundaries boundaries;
        ASSERT_EQ(boundaries.GetLongestBoundary(grid, rim), 0);
        for (CORVAPt& p : rim.m_vPoints) {
            p.nx = c.edge;
            p.ny = p.nz = 0.0f;
        }
        std::vector<float> offsets;
        core.ComputeThicknessOffsets(grid, rim, c.thickness, offsets);
        ASSERT_EQ(offsets.size(), grid.m_vPoints.size());
        const float high = std::max(1.5f, c.thickness);
        for (size_t i = 0; i < offsets.size(); ++i) {
            const CORVAPt& p = grid.m_vPoints[i];
            const float toRim = 10.0f - std::max(std::fabs(p.x), std::fabs(p.y));
            ASSERT_GE(offsets[i], 0.5f) << i;
            ASSERT_LE(offsets[i], high) << i;
            if (toRim < 1e-4f && c.thickness >= 1.5f) {
                EXPECT_GT(offsets[i], 1.2f) << i;
            }
            if (toRim > c.width + 3.0f * 1.5f && c.thickness >= 0.5f) {
                EXPECT_EQ(offsets[i], c.thickness) << i;
            }
        }
    }
}

TEST_F(KerbixInitialTrayTest, OffsetSmoothingKeepsZerosOrOnlyLowersDownToHalfAMillimetre)
{
    CObjTriMesh grid = SquareGrid(20, 0.5f);
    std::vector<float> input(grid.m_vPoints.size());
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 7 == 0) ? 0.0f : (i % 5 == 0 ? 0.2f : 0.5f + static_cast<float>(i % 11) * 0.25f);

    std::vector<float> spacer = input;
    EXPECT_EQ(core.SmoothVertexOffsets(spacer, grid, 5, 1.5f, false), 0);
    int changed = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == 0.0f) {
            ASSERT_EQ(spacer[i], 0.0f) << i;
        }
        changed += spacer[i] != input[i];
    }
    EXPECT_GT(changed, 100);

    std::vector<float> thickness = input;
    EXPECT_EQ(core.SmoothVertexOffsets(thickness, grid, 3, 1.5f, true), 0);
    for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_GE(thickness[i], 0.5f) << i;
        if (input[i] >= 0.5f) {
            ASSERT_LE(thickness[i], input[i]) << i;
        }
    }
}

// ---- the helpers ---------------------------------------------------------------------------

TEST_F(KerbixInitialTrayTest, OutlineOffsetInThePlaneWidensACounterClockwiseLoop)
{
    CObjPtCloud loop = Circle(10.0f, 3.0f, 200, 0.0f);
    CObjPtCloud out;
    EXPECT_EQ(core.OffsetOutlineInPlane(loop, out, 10.0f), 0);
    ASSERT_GT(out.GetNumPoints(), 300);
    for (const CORVAPt& p : out.m_vPoints) {
        // The 2.0 resampling cuts the corners before the offset.
        EXPECT_NEAR(std::hypot(p.x, p.y), 20.0f, 0.15f);
        EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    }
    EXPECT_GT(SignedAreaXY(out), 0.0);
}

TEST_F(KerbixInitialTrayTest, RestoreAndExtractWorkOnTheTrayVertices)
{
    CObjTriMesh outer = MakeGrid(4, 4), spacer = MakeGrid(4, 4);
    for (CORVAPt& p : outer.m_vPoints)
        p.z = 2.0f;
    CObjTriMesh tray = outer;
    CObjTriMesh inner = spacer;
    for (CORVAPt& p : inner.m_vPoints)
        p.z = 0.5f;
    tray.AppendMesh(inner);
    const int no = outer.GetNumPoints();
    core.RestoreInnerSurface(tray, spacer, no);
    for (int i = 0; i < tray.GetNumPoints(); ++i)
        ASSERT_EQ(tray.m_vPoints[i].z, i < no ? 2.0f : 0.0f) << i;

    // The grid's rim listed clockwise comes out counter-clockwise.
    for (int i = 0; i < tray.GetNumPoints(); ++i)
        tray.m_vPoints[i].tag = 100 + i;
    const std::vector<int> clockwise = {0, 5, 10, 15, 20, 21, 22, 23, 24, 19, 14, 9, 4, 3, 2, 1};
    CObjPtCloud loop;
    core.ExtractBorderCurve(tray, clockwise, loop);
    ASSERT_EQ(loop.GetNumPoints(), 16);
    EXPECT_GT(SignedAreaXY(loop), 0.0);
    for (const CORVAPt& p : loop.m_vPoints) {
        const CORVAPt& v = tray.m_vPoints[p.tag - 100];
        EXPECT_TRUE(p.x == v.x && p.y == v.y && p.z == v.z);
    }
}

TEST_F(KerbixInitialTrayTest, OuterSmoothingKeepsColoursAndOrderAndLeavesTheRimInPlace)
{
    CObjTriMesh mesh = MakeNoisySphere(30, 60, 10.0f, 0.05f);
    mesh = WithoutTriangles(mesh, [&](int t) {
        float c[3];
        mesh.GetTriangleCenter(t, c);
        return c[2] < 0.0f;
    });
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].colour = 0x00102030u + static_cast<uint32_t>(i % 97);
    const CObjTriMesh before = mesh;
    core.SmoothOuterSurface(mesh);
    ASSERT_EQ(mesh.GetNumPoints(), before.GetNumPoints());
    ASSERT_EQ(mesh.GetNumTriangles(), before.GetNumTriangles());
    CObjPtCloud rim;
    CORVAMeshBoundaries boundaries;
    ASSERT_EQ(boundaries.GetLongestBoundary(const_cast<CObjTriMesh&>(before), rim), 0);
    std::vector<char> onRim(before.m_vPoints.size(), 0);
    for (const CORVAPt& r : rim.m_vPoints)
        for (size_t i = 0; i < before.m_vPoints.size(); ++i)
            if (before.m_vPoints[i].x == r.x && before.m_vPoints[i].y == r.y && before.m_vPoints[i].z == r.z)
                onRim[i] = 1;
    int moved = 0;
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt &p = mesh.m_vPoints[i], &q = before.m_vPoints[i];
        ASSERT_EQ(p.colour, q.colour) << i;
        ASSERT_EQ(p.tag, static_cast<int32_t>(i));
        if (onRim[i]) {
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << i;
        }
        moved += std::hypot(p.x - q.x, p.y - q.y, p.z - q.z) > 1e-3f;
    }
    EXPECT_GT(moved, 100);
}

// ---- the synthetic jaw -----------------------------------------------------------------------

// The design step over the wax model of the edentulous synthetic jaw along
// its tilted axis, contour with edge thickness 1.5, spacer 0, thickness 2.
class KerbixJawTrayTest : public KerbixInitialTrayTest {
protected:
    void BuildOverJaw(int triangles, bool dentate = false, float spacer = 0.0f, float thickness = 2.0f)
    {
        doc.GetObjects().FindByName("OptDir")->SetName("FormerDirection");
        const std::array<float, 3> axis = TiltedJawAxis();
        SetDirection(axis);
        CObjTriMesh jaw = MakeSyntheticJaw(triangles, 1u, dentate);
        CObjPtCloud direction;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        direction.AddPoint(CORVAPt::At(origin, 0, axis.data()));
        direction.AddPoint(CORVAPt::At(origin, 0, axis.data()));
        CObjTriMesh material;
        ASSERT_EQ(core.ComputeBlockOut(jaw, direction, material, wax), 0);
        CObjPtCloud contour = MakeJawContour(600);
        for (CORVAPt& p : contour.m_vPoints) {
            p.nx = 1.5f;
            p.ny = p.nz = 0.0f;
        }
        run = Build(wax, contour, spacer, thickness);
        ASSERT_EQ(run.result, 0);
    }

    CObjTriMesh wax;
    TrayRun run;
};

// The outer surface's smoothing pulls the convex ridge's outer surface in
// by up to its 0.5 limit on coarse meshes; at about 0.3 mm edges the wall
// stays within -0.3/+0.15 of the set thickness.
TEST_F(KerbixJawTrayTest, TrayOverTheWaxModelIsAClosedShellWithTheSetWall)
{
    BuildOverJaw(100000);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_GT(SignedVolume(run.tray), 0.0);
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);

    const std::vector<float> away = WallThickness(run.tray, run.inner, 3.5f, 1e9f);
    ASSERT_GT(away.size(), 5000u);
    EXPECT_NEAR(Median(away), 2.0f, 0.15f);
    for (const float t : away) {
        EXPECT_GT(t, 2.0f - 0.3f);
        EXPECT_LT(t, 2.0f + 0.15f);
    }
    const std::vector<float> rim = WallThickness(run.tray, run.inner, 0.15f, 1.0f);
    ASSERT_GT(rim.size(), 100u);
    EXPECT_NEAR(Median(rim), 1.5f, 0.3f);
    // One ray in about two thousand, at a corner of the rim where the
    // contour crosses the ridge, leaves the wall early.
    const auto thin = std::count_if(rim.begin(), rim.end(), [](float t) { return t < 0.45f; });
    EXPECT_LE(thin, static_cast<long>(rim.size() / 1000));
    EXPECT_GT(*std::min_element(away.begin(), away.end()), 0.45f);
}

// The distance from the inner surface of the nearest outer vertex (the
// vertices before the first one of the inner triangles).
float NearestOuterVertex(const CObjTriMesh& tray)
{
    const Layout layout = ReadLayout(tray);
    int firstInnerVertex = tray.GetNumPoints();
    for (int i = layout.firstInner; i < layout.firstInner + layout.innerCount; ++i) {
        const CORVAMeshTri& t = tray.m_vTriangles[i];
        firstInnerVertex = std::min({firstInnerVertex, t.i0, t.i1, t.i2});
    }
    CObjTriMesh inner = InnerSurface(tray);
    const CORVAMeshGrid* grid = inner.GetMeshGrid(1.0f);
    float nearest = std::numeric_limits<float>::max();
    for (int i = 0; i < firstInnerVertex; ++i) {
        const CORVAPt& p = tray.m_vPoints[i];
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (grid->FindNearestTriangle(position, 5.0f, s, t, distance, location, false))
            nearest = std::min(nearest, distance);
    }
    return nearest;
}

// Over the cusps of the dentate jaw the outer smoothing pulls the outer
// surface into the inner one, the offset folds in the notches between them
// and leaves pin holes and rim ears; the tray is closed, free of crossings,
// no outer vertex comes nearer the inner surface than half a millimetre,
// and the wall keeps the set thickness.
TEST_F(KerbixJawTrayTest, OverTheCuspsTheOuterSurfaceNeitherFoldsNorDipsUnderTheWall)
{
    BuildOverJaw(20000, true);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    ASSERT_EQ(MeshSelfIntersects(wax), 0);
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
    EXPECT_GE(NearestOuterVertex(run.tray), 0.5f - 1e-3f);

    const std::vector<float> away = WallThickness(run.tray, run.inner, 3.5f, 1e9f);
    ASSERT_GT(away.size(), 1000u);
    EXPECT_NEAR(Median(away), 2.0f, 0.1f);
    // A ray from a cusp's tip along its vertex normal may leave the wall
    // through its flank: one in a thousand.
    const auto thin = std::count_if(away.begin(), away.end(), [](float t) { return t < 0.45f; });
    EXPECT_LE(thin, static_cast<long>(away.size() / 1000));

    // The mend's searches and smoothing give the same tray on one thread.
    CObjPtCloud contour = MakeJawContour(600);
    for (CORVAPt& p : contour.m_vPoints) {
        p.nx = 1.5f;
        p.ny = p.nz = 0.0f;
    }
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    TrayRun one = Build(wax, contour, 0.0f, 2.0f);
    omp_set_num_threads(threads);
    ASSERT_EQ(one.result, 0);
    ASSERT_EQ(one.tray.GetNumPoints(), run.tray.GetNumPoints());
    ASSERT_EQ(one.tray.GetNumTriangles(), run.tray.GetNumTriangles());
    for (int i = 0; i < one.tray.GetNumPoints(); ++i) {
        const CORVAPt &a = one.tray.m_vPoints[i], &b = run.tray.m_vPoints[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << i;
    }
}

TEST_F(KerbixJawTrayTest, LibraryMaterialBeadsKeepTheTrayClosedAndLeaveABeadingNoGo)
{
    BuildOverJaw(20000);
    CObjPtCloud inner = run.inner, outer = run.outer;
    CObjTriMesh beaded, beadingNoGo;
    // Inner bead 1.0 thick and 1.0 high, no outer bead.
    ASSERT_EQ(core.FinishInitialTrayBorder(run.tray, run.noGo, outer, inner, 1.0f, 1.0f, -1.0f, beaded, beadingNoGo),
              0);
    const MeshCheck check = CheckMesh(beaded);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_GT(beadingNoGo.GetNumTriangles(), 1000);

    // The inner loop carries the bead: 1000 µm thick, half of 1000 µm high.
    for (const CORVAPt& p : inner.m_vPoints)
        ASSERT_EQ(p.tag, (500 << 16) | 1000);
    EXPECT_GT(beaded.GetNumTriangles(), run.tray.GetNumTriangles());
}

// ---- narrow gaps and folds ---------------------------------------------------------------------

// A ground plane at z = 0 on a square grid of `spacing` with two blocks 5
// high side by side along x, the slot between them `gap` wide at the top
// (the grid's steps leave it a cell narrower at the bottom): a post beside
// a tooth.
CObjTriMesh SlotModel(float gap, float spacing)
{
    const int n = static_cast<int>(std::lround(24.0f / spacing));
    CObjTriMesh model = SquareGrid(n, spacing);
    for (CORVAPt& p : model.m_vPoints) {
        const float x = std::fabs(p.x), y = std::fabs(p.y);
        if (x >= 0.5f * gap - 1e-4f && x <= 4.0f && y <= 3.0f)
            p.z = 5.0f;
    }
    model.ComputeBoundingBox();
    model.UpdateNormals();
    model.m_fAverageEdgeLength = -1.0f;
    return model;
}

// The thinnest piece of material: from the centre of every triangle farther
// than `clearance` from both border loops, the distance along its inverted
// normal to the next crossing of the tray (the opposite side).
struct PieceFigures {
    float thinnest = std::numeric_limits<float>::max();
    int thin = 0;   // below 0.45
    CORVAPt where;
};
PieceFigures ThinnestPiece(CObjTriMesh& tray, const CObjPtCloud& inner, const CObjPtCloud& outer, float clearance)
{
    tray.ComputeBoundingBox();
    tray.UpdateNormals(false);
    tray.DeleteMeshGrid();
    const CORVAMeshGrid* grid = tray.BuildMeshGrid(1.0f);
    PieceFigures figures;
    for (const CORVAMeshTri& t : tray.m_vTriangles) {
        const CORVAPt &a = tray.m_vPoints[t.i0], &b = tray.m_vPoints[t.i1], &c = tray.m_vPoints[t.i2];
        const float m[3] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        bool nearRim = false;
        for (const CObjPtCloud* loop : {&inner, &outer})
            for (const CORVAPt& p : loop->m_vPoints)
                nearRim = nearRim || std::hypot(p.x - m[0], p.y - m[1], p.z - m[2]) < clearance;
        if (nearRim)
            continue;
        const float dir[3] = {-t.nx, -t.ny, -t.nz};
        const float start[3] = {m[0] + 0.01f * dir[0], m[1] + 0.01f * dir[1], m[2] + 0.01f * dir[2]};
        int triangle = -1;
        float hit[3];
        const float d = grid->IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        if (d + 0.01f < 0.45f)
            ++figures.thin;
        if (d + 0.01f < figures.thinnest) {
            figures.thinnest = d + 0.01f;
            figures.where = a;
        }
    }
    tray.DeleteMeshGrid();
    return figures;
}

struct SlotCase {
    const char* name;
    float gap, spacer, thickness, edge;
};

class KerbixSlotTrayTest : public KerbixInitialTrayTest, public ::testing::WithParamInterface<SlotCase> {};

// The tray over the blocks and their slot is one solid of genus 0 without
// crossings or folds and without a piece of material thinner than 0.45:
// where the outer surface turns round the concave edge at a block's foot it
// leaves no thin lip, and over a slot narrower than twice the spacer and the
// wall it closes over the slot or fills it with at least the thinnest wall,
// never with a fin of material standing in it.
TEST_P(KerbixSlotTrayTest, TheTrayOverBlocksAndTheirSlotIsOneSolidWithoutThinPieces)
{
    const SlotCase& c = GetParam();
    TrayRun run = Build(SlotModel(c.gap, 0.2f), Circle(9.0f, 0.0f, 360, c.edge), c.spacer, c.thickness);
    ASSERT_EQ(run.result, 0);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(Genus(run.tray).euler, 2);
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    const PieceFigures piece = ThinnestPiece(run.tray, run.inner, run.outer, 1.0f);
    EXPECT_EQ(piece.thin, 0) << "thinnest " << piece.thinnest << " at " << piece.where.x << " " << piece.where.y << " "
                             << piece.where.z;

    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    TrayRun one = Build(SlotModel(c.gap, 0.2f), Circle(9.0f, 0.0f, 360, c.edge), c.spacer, c.thickness);
    omp_set_num_threads(threads);
    ASSERT_EQ(one.result, 0);
    ASSERT_EQ(one.tray.GetNumPoints(), run.tray.GetNumPoints());
    ASSERT_EQ(one.tray.GetNumTriangles(), run.tray.GetNumTriangles());
    for (int i = 0; i < one.tray.GetNumPoints(); ++i) {
        const CORVAPt &a = one.tray.m_vPoints[i], &b = run.tray.m_vPoints[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SpacerWallEdge, KerbixSlotTrayTest,
                         ::testing::Values(SlotCase{"S03T25E2_gap08", 0.8f, 0.3f, 2.5f, 2.0f},
                                           SlotCase{"S05T2E15_gap12", 1.2f, 0.5f, 2.0f, 1.5f},
                                           SlotCase{"S05T3E2_gap12", 1.2f, 0.5f, 3.0f, 2.0f},
                                           SlotCase{"S05T3E2_gap3", 3.0f, 0.5f, 3.0f, 2.0f},
                                           SlotCase{"S0T2E15_gap08", 0.8f, 0.0f, 2.0f, 1.5f},
                                           SlotCase{"S0T2E15_gap03", 0.3f, 0.0f, 2.0f, 1.5f}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// Over a zero spacer the no-go area is made from the spacer surface while the
// outer shell is made; it is the one the finished tray's inner surface gives
// (also where the model's slits were closed, which the mends may move), and
// the one a build on one thread makes from the tray.
TEST_F(KerbixInitialTrayTest, OverAZeroSpacerTheNoGoAreaIsTheFinishedTraysOwn)
{
    const unsigned all = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                         MeshFingerprint::TriangleNormal;
    for (const float gap : {0.3f, 0.8f, 3.0f}) {
        SCOPED_TRACE(gap);
        const CObjTriMesh model = SlotModel(gap, 0.2f);
        TrayRun run = Build(model, Circle(9.0f, 0.0f, 360, 1.5f), 0.0f, 2.0f);
        ASSERT_EQ(run.result, 0);
        const Layout layout = ReadLayout(run.tray);
        ASSERT_TRUE(layout.tagsValid);
        CObjTriMesh tray = run.tray, fromTray;
        ASSERT_EQ(core.BuildNoGoArea(tray, layout.innerCount, layout.firstInner, fromTray), 0);
        EXPECT_GT(run.noGo.GetNumTriangles(), 0);
        EXPECT_EQ(MeshFingerprint(all).Add(run.noGo).Value(), MeshFingerprint(all).Add(fromTray).Value());
        const int threads = omp_get_max_threads();
        omp_set_num_threads(1);
        TrayRun one = Build(model, Circle(9.0f, 0.0f, 360, 1.5f), 0.0f, 2.0f);
        omp_set_num_threads(threads);
        ASSERT_EQ(one.result, 0);
        EXPECT_EQ(MeshFingerprint(all).Add(one.tray).Value(), MeshFingerprint(all).Add(run.tray).Value());
        EXPECT_EQ(MeshFingerprint(all).Add(one.noGo).Value(), MeshFingerprint(all).Add(run.noGo).Value());
    }
}

// A plane of 0.25 mm squares whose vertex at the centre slid `cells`
// squares along x past its neighbours: the triangles of its ring on that side
// turn over onto the plane, as in a crumpled spot of a work model.
CObjTriMesh FoldedPlane(float cells)
{
    constexpr int N = 80;
    constexpr float Spacing = 0.25f;
    CObjTriMesh plane = SquareGrid(N, Spacing);
    CORVAPt& centre = plane.m_vPoints[static_cast<size_t>((N / 2) * (N + 1) + N / 2)];
    centre.x += cells * Spacing;
    plane.ComputeBoundingBox();
    plane.UpdateNormals();
    plane.m_fAverageEdgeLength = -1.0f;
    return plane;
}

// With a zero spacer the inner surface is the model itself: a fold in it
// must not reach the tray as folded edges or as crossings.
TEST_F(KerbixInitialTrayTest, OverAZeroSpacerAFoldOfTheModelDoesNotReachTheTray)
{
    for (const float cells : {1.5f, 2.5f}) {
        SCOPED_TRACE(cells);
        CObjTriMesh model = FoldedPlane(cells);
        ASSERT_GT(FoldedEdges(model).count, 0);
        TrayRun run = Build(model, Circle(8.0f, 0.0f, 240, 1.5f), 0.0f, 2.0f);
        ASSERT_EQ(run.result, 0);
        const MeshCheck check = CheckMesh(run.tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
        EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
    }
}

struct CuspCase {
    const char* name;
    float spacer, thickness;
};

class KerbixCuspTrayTest : public KerbixJawTrayTest, public ::testing::WithParamInterface<CuspCase> {};

// The wall mend moves every outer vertex on its own to its wall; over the
// cusps of the dentate jaw the offset's tiny triangles turn over when their
// corners go to feet on the two sides of a crease, whatever the spacer. No
// edge of the tray folds.
TEST_P(KerbixCuspTrayTest, OverTheCuspsNoEdgeOfTheTrayFolds)
{
    BuildOverJaw(20000, true, GetParam().spacer, GetParam().thickness);
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
}

INSTANTIATE_TEST_SUITE_P(SpacerWall, KerbixCuspTrayTest,
                         ::testing::Values(CuspCase{"S0_T2", 0.0f, 2.0f}, CuspCase{"S05_T2", 0.5f, 2.0f}),
                         [](const ::testing::TestParamInfo<CuspCase>& info) { return std::string(info.param.name); });

// The initial tray over a family jaw's work model at a zero spacer (or the
// one given), a 2 mm wall and a 1.5 mm edge, built from the work model as
// the wizard builds it; with `triangles` the scan made at about that many
// triangles instead of the member's own size, `scanTriangles` what it has.
class KerbixFamilyJawTest : public KerbixInitialTrayTest {
protected:
    TrayRun BuildOverMember(const std::string& name, float spacer = 0.0f, int triangles = 0,
                            int* scanTriangles = nullptr)
    {
        const auto member = std::find_if(JawFamily().begin(), JawFamily().end(),
                                         [&](const JawFamilyMember& m) { return m.name == name; });
        EXPECT_NE(member, JawFamily().end()) << name;
        if (member == JawFamily().end())
            return {};
        JawSpec spec = member->spec;
        if (triangles > 0)
            spec.triangles = triangles;
        SyntheticJawModel jaw = MakeJaw(spec);
        if (scanTriangles)
            *scanTriangles = jaw.mesh.GetNumTriangles();
        PaintJaw(jaw.mesh);
        CObjTriMesh optDirModel, material, wax, work;
        auto* optDir = new CObjPtCloud();
        EXPECT_EQ(core.ComputeOptimalDirection(jaw.mesh, optDirModel, *optDir), 0);
        EXPECT_EQ(core.ComputeBlockOut(optDirModel, *optDir, material, wax), 0);
        EXPECT_EQ(core.MergeWorkModel(material, wax, work), 0);
        doc.GetObjects().FindByName("OptDir")->SetName("FormerDirection");
        optDir->SetName("OptDir");
        doc.AddObject(nullptr, optDir, 0);
        CObjPtCloud contour = jaw.contour;
        SnapCurveOnto(contour, work);
        for (CORVAPt& p : contour.m_vPoints) {
            p.nx = 1.5f;
            p.ny = p.nz = 0.0f;
        }
        return Build(work, contour, spacer, 2.0f);
    }
};

// A family jaw over a zero spacer: the inner surface is the work model
// itself, and between the crowns and the ridge of the upper partial jaw it
// runs in notches narrower than the thinnest wall, whose vertices count as
// crumpled. Their smoothing must leave such a notch as it is: no vertex goes
// over to the wall opposite, no triangle of the model turns over, and the
// tray neither folds nor crosses itself there.
class KerbixFamilyTrayTest : public KerbixFamilyJawTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KerbixFamilyTrayTest, OverAZeroSpacerTheNotchesOfTheJawNeitherFoldNorCross)
{
    TrayRun run = BuildOverMember(GetParam());
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
}

// At a zero spacer the inner surface is the model cut at the contour: the
// cut leaves caps at the rim (nearly straight angles at a rim vertex) whose
// normals stand across the surface, and the whole-tray smoothing must not
// pull the band's first row over the inner rim, which stays on the model.
// The upper edentulous jaw has both at the back ends of its contour. The
// tray leaves the step as the wizard inspects it: closed, no folded edge at
// the rim join and no material there thinner than a printer makes.
TEST_P(KerbixFamilyTrayTest, AtAZeroSpacerTheRimJoinNeitherFoldsNorThins)
{
    TrayRun run = BuildOverMember(GetParam());
    ASSERT_EQ(run.result, 0);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    const ThicknessFigures thickness = orvena::test::ThinnestPiece(run.tray);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    // Nor needles where the contour's points fall micrometres from each
    // other or from a vertex of the model.
    EXPECT_EQ(DegenerateTriangles(run.tray).count, 0) << DegenerateTriangles(run.tray).Describe();
}

INSTANTIATE_TEST_SUITE_P(FamilyJaws, KerbixFamilyTrayTest, ::testing::Values("UpperPartial", "UpperEdentulous"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Over a spacer the tray's outer surface is smooth and carries none of the
// model's detail: reduced beyond the border zone to longer edges than the
// spacer surface (over a spacer with narrow slots everywhere but in and near
// its valleys), a tray over a scan of the laboratory's resolution (a 100 k
// edentulous jaw, the partial jaws with implants at their own sizes, 190 k
// and 270 k) holds at most twice the scan's triangles, and it
// leaves the step as the wizard inspects it: closed, no fold, no thin place,
// no needle.
struct TrayCountCase {
    const char* name;
    int triangles;   // the scan's, about (0: the member's own)
};

class KerbixInitialTrayCountTest : public KerbixFamilyJawTest, public ::testing::WithParamInterface<TrayCountCase> {};

TEST_P(KerbixInitialTrayCountTest, OverASpacerTheTrayHoldsAtMostTwiceTheScansTriangles)
{
    int scan = 0;
    TrayRun run = BuildOverMember(GetParam().name, 0.5f, GetParam().triangles, &scan);
    ASSERT_EQ(run.result, 0);
    EXPECT_LE(run.tray.GetNumTriangles(), 2 * scan) << "scan " << scan;
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    const ThicknessFigures thickness = orvena::test::ThinnestPiece(run.tray);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    EXPECT_EQ(DegenerateTriangles(run.tray).count, 0) << DegenerateTriangles(run.tray).Describe();
}

INSTANTIATE_TEST_SUITE_P(
    LabScans, KerbixInitialTrayCountTest,
    ::testing::Values(TrayCountCase{"UpperEdentulous", 100000}, TrayCountCase{"LowerEdentulous", 100000},
                      TrayCountCase{"LowerPartialImplant", 0}, TrayCountCase{"UpperPartialImplant", 0}),
    [](const ::testing::TestParamInfo<TrayCountCase>& info) { return std::string(info.param.name); });

// The dentate jaw without undercuts at its own size, its order walked to
// the design step as the wizard walks it (spacer 0.5, wall 2, edge 1.5, the
// contour of 600 points on the work model). Its crowns leave slots, so the
// spacer surface is the closing, offset out and back, and the back offset's
// rim is cut and its short edges collapsed. Where the cut's points crowd
// at the back of the jaw, a collapse that moved a rim vertex next to the
// chord of its neighbours stood a rim triangle up, its normal turned by 80
// degrees; the outer offset takes its side beyond the rim from the planes
// of the rim triangles, so its surface ended short of the outer rim there
// and the band stitched into the notch lay on the outer wall (in the design
// step benchmark's run of this order 16 vertices 0.03 mm thin; here a place
// 0.003 mm thin and 3 folded edges). The tray leaves the step as the wizard
// inspects it: no flaw.
TEST(KerbixInitialTrayOnAnOrder, OverASpacerTheClosingsRimLeavesTheOuterRimWhole)
{
    const auto member = std::find_if(JawFamily().begin(), JawFamily().end(),
                                     [](const JawFamilyMember& m) { return m.name == "UpperDentateNoUndercuts"; });
    ASSERT_NE(member, JawFamily().end());
    const SyntheticJawModel jaw = MakeJaw(member->spec, 600);
    ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    TrayStepDriver driver(doc);
    driver.spacerField = "0.5";
    driver.thicknessField = "2";
    driver.edgeThickness = 1.5f;
    driver.AddImportedScan(jaw.mesh);
    while (driver.step < 6) {
        if (driver.step == 5 && !doc.GetObjects().FindByName("TrayBoundaryCurve"))
            if (auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"))) {
                auto* contour = new CObjPtCloud(jaw.contour);
                SnapCurveOnto(*contour, *work);
                doc.AddObject(nullptr, contour, 0);
                contour->SetName("TrayBoundaryCurve");
                contour->SetStatus("Defined");
                contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
            }
        ASSERT_TRUE(driver.Next()) << "step " << driver.step;
    }
    auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    auto* boundary = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName("TrayBoundaryCurve"));
    ASSERT_TRUE(work && boundary);
    CObjTriMesh model(*work), tray, noGo;
    CObjPtCloud contour(*boundary), inner, outer;
    ASSERT_EQ(driver.core.BuildInitialTray(model, contour, {}, 0.5f, 2.0f, 0.0f, tray, noGo, inner, outer), 0);
    const TrayFlaws flaws = InspectTray(tray, 0, AllTrayChecks);
    const TrayFlaw& thin = flaws.Get(TrayFlawKind::ThinMaterial);
    EXPECT_EQ(thin.count, 0) << "the thinnest " << thin.measure << " mm at " << thin.where[0] << ", " << thin.where[1]
                             << ", " << thin.where[2];
    EXPECT_TRUE(flaws.Clean());
    EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
}

// The contour of the walk in the program over the dentate synthetic jaw,
// drawn on its work model in path mode along the painted line (points x y
// z, one a line); the edge thickness 1.5 goes into each point's normal.
CObjPtCloud WalkContour()
{
    CObjPtCloud contour;
    std::ifstream in(std::string(ORVENA_TRAY_FIXTURES) + "/jaw-walk-contour.xyz");
    float p[3];
    const float edge[3] = {1.5f, 0.0f, 0.0f};
    while (in >> p[0] >> p[1] >> p[2])
        contour.AddPoint(CORVAPt::At(p, 0, edge));
    contour.ComputeBoundingBox();
    return contour;
}

// The walk's contour as drawn, and as another hand draws it: starting
// elsewhere on the loop (points) and shifted across the surface (mm).
struct WalkContourCase {
    const char* name;
    int start;
    float dx, dy;
};

class KerbixWalkTrayTest : public KerbixInitialTrayTest, public ::testing::WithParamInterface<WalkContourCase> {};

// The dentate synthetic jaw with its painted line, the work model of its
// order and the contour a technician drew on it: at a zero spacer, a 2 mm
// wall and a 1.5 mm edge the outer offset's fronts meet in the notches
// between the front crowns. The tray is closed, no edge of it folds, and
// the design step finds no flaw in it.
TEST_P(KerbixWalkTrayTest, TheContourOfAWalkOverTheDentateJawGivesASoundTray)
{
    CObjTriMesh jaw = MakeSyntheticJaw(20000);
    PaintJawBorderLine(jaw, MakeJawContour(2000), 0.7f);
    CObjTriMesh optDirModel, material, wax, work;
    auto* optDir = new CObjPtCloud();
    ASSERT_EQ(core.ComputeOptimalDirection(jaw, optDirModel, *optDir), 0);
    ASSERT_EQ(core.ComputeBlockOut(optDirModel, *optDir, material, wax), 0);
    ASSERT_EQ(core.MergeWorkModel(material, wax, work), 0);
    doc.GetObjects().FindByName("OptDir")->SetName("FormerDirection");
    optDir->SetName("OptDir");
    doc.AddObject(nullptr, optDir, 0);
    const CObjPtCloud drawn = WalkContour();
    ASSERT_EQ(drawn.GetNumPoints(), 980);
    const WalkContourCase& c = GetParam();
    CObjPtCloud contour;
    for (int i = 0; i < drawn.GetNumPoints(); ++i) {
        CORVAPt p = drawn.m_vPoints[static_cast<size_t>((i + c.start) % drawn.GetNumPoints())];
        p.x += c.dx;
        p.y += c.dy;
        contour.AddPoint(p);
    }
    contour.ComputeBoundingBox();
    TrayRun run = Build(work, contour, 0.0f, 2.0f);
    ASSERT_EQ(run.result, 0);
    const MeshCheck check = CheckMesh(run.tray);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(FoldedEdges(run.tray).count, 0) << FoldedEdges(run.tray).Describe();
    EXPECT_EQ(MeshSelfIntersects(run.tray), 0);
    const TrayFlaws flaws = InspectTray(run.tray, 0);
    EXPECT_FALSE(flaws.failed);
    for (const TrayFlawKind kind : flaws.Kinds())
        ADD_FAILURE() << "flaw of kind " << static_cast<int>(kind) << ": " << flaws.Get(kind).count << " near ("
                      << flaws.Get(kind).where[0] << ", " << flaws.Get(kind).where[1] << ", "
                      << flaws.Get(kind).where[2] << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Hands, KerbixWalkTrayTest,
    ::testing::Values(WalkContourCase{"AsDrawn", 0, 0.0f, 0.0f}, WalkContourCase{"Start37", 37, 0.02f, -0.015f},
                      WalkContourCase{"Start74", 74, 0.04f, -0.03f}, WalkContourCase{"Start185", 185, 0.04f, 0.0f}),
    [](const ::testing::TestParamInfo<WalkContourCase>& info) { return std::string(info.param.name); });
}   // namespace

namespace {

// A 10 mm plate facing +z (0.25 mm squares) whose rim triangle on the edge
// from vertex 20 to 21 is split at a vertex `shift` away from vertex 21:
// the part between the new vertex and vertex 21 is a sliver that, with the
// vertex a little beyond 21, inside the plate and above it, is turned over
// onto its neighbours, as the rim of a spacer surface closed over a slot
// can keep one.
CObjTriMesh PlateWithRimSliver(const std::array<float, 3>& shift)
{
    constexpr int n = 40;
    CObjTriMesh plate = MakeSquareGrid(n, 10.0f);
    const int a = n / 2, b = n / 2 + 1;
    for (CORVAMeshTri& tri : plate.m_vTriangles) {
        const int slot = tri.EdgeSlot(a, b);
        if (slot < 0 || tri.Corner(slot) != a)
            continue;
        const int c = tri.Corner((slot + 2) % 3);
        const CORVAPt& B = plate.m_vPoints[static_cast<size_t>(b)];
        const float q[3] = {B.x + shift[0], B.y + shift[1], B.z + shift[2]};
        plate.AddVertex(CORVAPt::At(q));
        const int v = plate.GetNumPoints() - 1;
        tri = CORVAMeshTri(a, v, c);
        plate.m_vTriangles.emplace_back(v, b, c);
        break;
    }
    plate.DeleteMeshEdges();
    plate.ComputeBoundingBox();
    plate.UpdateNormals();
    return plate;
}

}   // namespace

namespace {

// Four triangles of a surface facing +z, every vertex on its rim: the rim
// triangle a v b has its angle at the rim vertex v nearly straight (b almost
// on the line from a through v), a cap, and b stands `lift` above the rest,
// so that the cap's normal turns away from +z; its long edge a b is shared
// with the triangle a b w.
CObjTriMesh RimCap(float bY, float lift)
{
    CObjTriMesh mesh;
    const float points[][3] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},  {1.0f, bY, lift},
                               {0.0f, 1.0f, 0.0f},  {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    for (const auto& p : points)
        mesh.AddVertex(CORVAPt::At(p));
    const int a = 0, v = 1, b = 2, w = 3, r = 4, s = 5;
    mesh.m_vTriangles = {CORVAMeshTri(a, v, b), CORVAMeshTri(a, b, w), CORVAMeshTri(v, r, b), CORVAMeshTri(a, w, s)};
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return mesh;
}

}   // namespace

// A cap on the rim of the spacer surface stands across its neighbours, and
// the band stitched to its open edge looks folded against it. Its long edge
// flips, the vertices stay, and every triangle then faces the surface's way;
// a rim triangle that is no cap stays as it is.
TEST_F(KerbixInitialTrayTest, ARimCapFlipsItsLongEdgeSoThatItsNeighboursFaceTheSurfacesWay)
{
    struct Case {
        const char* name;
        float bY, lift;
        int flipped;
    };
    const Case cases[] = {
        {"a cap standing up", 0.02f, 0.1f, 1},
        {"a flat cap", 0.02f, 0.0f, 1},
        {"a rim triangle of 153 degrees at the rim", 0.5f, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = RimCap(c.bY, c.lift);
        const std::vector<CORVAPt> before = mesh.m_vPoints;
        const int triangles = mesh.GetNumTriangles();
        EXPECT_EQ(kerbix_tray::FlipRimCaps(mesh), c.flipped);
        ASSERT_EQ(mesh.GetNumTriangles(), triangles);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(mesh.m_vPoints[i].x == before[i].x && mesh.m_vPoints[i].y == before[i].y &&
                        mesh.m_vPoints[i].z == before[i].z);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
        if (c.flipped > 0) {
            for (const CORVAMeshTri& t : mesh.m_vTriangles)
                EXPECT_GT(t.nz, 0.9f);
        } else {
            EXPECT_TRUE(mesh.m_vTriangles[0].Corner(0) == 0 && mesh.m_vTriangles[0].Corner(1) == 1 &&
                        mesh.m_vTriangles[0].Corner(2) == 2);
        }
    }
}

// The outer offset of a spacer surface is cut back at the rays from its rim;
// behind a rim sliver turned over the offset ends in a notch, the rays there
// find no surface, the cut leaks and no tray is built. The sliver goes and
// the offset is cut cleanly; a rim without one, or with a split that stays
// flat, is left as it is.
TEST_F(KerbixInitialTrayTest, ARimSliverTurnedOverGoesSoThatTheOuterOffsetIsCutCleanly)
{
    struct Case {
        const char* name;
        std::array<float, 3> shift;
        int removed;
    };
    const Case cases[] = {
        {"a sliver turned over", {0.04f, 0.02f, 0.01f}, 1},
        {"one turned over further along", {0.08f, 0.02f, 0.01f}, 1},
        {"a flat split of the rim edge", {-0.1f, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh plate = PlateWithRimSliver(c.shift);
        const int triangles = plate.GetNumTriangles();
        EXPECT_EQ(kerbix_tray::RemoveFoldedRimTriangles(plate), c.removed);
        EXPECT_EQ(plate.GetNumTriangles(), triangles - c.removed);
        const MeshCheck check = CheckMesh(plate);
        EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(CountFoldedEdges(plate), 0);

        const std::vector<float> walls(plate.m_vPoints.size(), 1.5f);
        CORVAOffsetParallel offsetter;
        CObjTriMesh outer;
        EXPECT_EQ(offsetter.OffsetMesh(plate, outer, 0.224f, walls, -1.0f, 1.0f, 1, 1), 0);
        EXPECT_GT(outer.GetNumTriangles(), 0);
    }
    CObjTriMesh clean = MakeSquareGrid(40, 10.0f);
    EXPECT_EQ(kerbix_tray::RemoveFoldedRimTriangles(clean), 0);
}

namespace {

// The ear rounds as plain passes: each round sorts the edge keys of the
// triangles left and keeps those with fewer than two edges no other triangle
// has, until a round keeps all or none, for at most eight rounds.
std::vector<CORVAMeshTri> PlainEarRounds(std::vector<CORVAMeshTri> triangles)
{
    const auto key = [](int32_t a, int32_t b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) |
               static_cast<uint32_t>(std::max(a, b));
    };
    for (int round = 0; round < 8; ++round) {
        std::vector<uint64_t> keys;
        for (const CORVAMeshTri& t : triangles)
            for (int k = 0; k < 3; ++k)
                keys.push_back(key(t.Corner(k), t.Corner((k + 1) % 3)));
        std::sort(keys.begin(), keys.end());
        std::vector<CORVAMeshTri> kept;
        for (const CORVAMeshTri& t : triangles) {
            int open = 0;
            for (int k = 0; k < 3; ++k) {
                const auto range = std::equal_range(keys.begin(), keys.end(), key(t.Corner(k), t.Corner((k + 1) % 3)));
                open += range.second - range.first == 1 ? 1 : 0;
            }
            if (open < 2)
                kept.push_back(t);
        }
        if (kept.size() == triangles.size() || kept.empty())
            break;
        triangles.swap(kept);
    }
    return triangles;
}

// A triangle on the edge a-b of the mesh with a new third corner at p.
int32_t AddTriangleOn(CObjTriMesh& mesh, int32_t a, int32_t b, const std::array<float, 3>& p)
{
    mesh.AddVertex(CORVAPt::At(p.data()));
    const int32_t c = mesh.GetNumPoints() - 1;
    mesh.m_vTriangles.emplace_back(a, b, c);
    return c;
}

}   // namespace

// A rim ear goes, and so does a triangle that becomes one when its ear has
// gone, round by round as plain rounds over the whole surface remove them:
// chains of ears hanging on a grid, strips that lose their two end
// triangles a round (one so long that the rounds run out, others whose last
// two triangles, both ears, stay), fins on an edge shared by four
// triangles; a lone triangle, three triangles on one edge and a closed
// surface keep every triangle.
TEST_F(KerbixInitialTrayTest, RimEarsGoRoundByRoundAsPlainRoundsRemoveThem)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int removed;
    };
    std::vector<Case> cases;
    {
        // Grid vertex (i, j) is j * 21 + i; its corner triangles are ears.
        CObjTriMesh grid = MakeGrid(20, 20);
        const int32_t c = AddTriangleOn(grid, 3, 2, {2.5f, -1.0f, 0.0f});
        const int32_t d = AddTriangleOn(grid, 2, c, {1.5f, -1.5f, 0.0f});
        AddTriangleOn(grid, c, d, {2.0f, -2.5f, 0.0f});
        AddTriangleOn(grid, 11, 10, {10.5f, -1.0f, 0.5f});
        cases.push_back({"a grid with a chain of three ears and a single one", std::move(grid), -1});
    }
    cases.push_back({"a strip of forty triangles", MakeStrip(20), 16});
    cases.push_back({"a strip of six triangles", MakeStrip(3), 4});
    {
        CObjTriMesh grid = MakeGrid(6, 6);
        AddTriangleOn(grid, 24, 25, {3.5f, 3.0f, 1.0f});
        AddTriangleOn(grid, 25, 24, {3.5f, 3.0f, -1.0f});
        cases.push_back({"two fins on an inner edge", std::move(grid), -1});
    }
    cases.push_back({"three triangles on one edge", MakeThreeTrianglesOnOneEdge(), 0});
    cases.push_back({"a closed sphere", MakeSphere(12, 16, 5.0f), 0});
    cases.push_back({"a lone triangle", MakeAnnulus(24), 0});
    cases.back().mesh.m_vTriangles.resize(1);
    cases.push_back({"a strip of four triangles", MakeStrip(2), 2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mesh.ComputeBoundingBox();
        c.mesh.UpdateNormals(false);
        CObjTriMesh expected = c.mesh;
        expected.m_vTriangles = PlainEarRounds(c.mesh.m_vTriangles);
        const int plain = c.mesh.GetNumTriangles() - expected.GetNumTriangles();
        if (plain > 0)
            expected.RemoveUnusedVertices();
        if (c.removed >= 0)
            EXPECT_EQ(plain, c.removed);
        else
            EXPECT_GT(plain, 1);
        EXPECT_EQ(kerbix_tray::RemoveRimEars(c.mesh), plain);
        ASSERT_EQ(c.mesh.GetNumTriangles(), expected.GetNumTriangles());
        ASSERT_EQ(c.mesh.GetNumPoints(), expected.GetNumPoints());
        for (size_t t = 0; t < expected.m_vTriangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c.mesh.m_vTriangles[t].Corner(k), expected.m_vTriangles[t].Corner(k)) << t;
        for (size_t v = 0; v < expected.m_vPoints.size(); ++v)
            EXPECT_TRUE(c.mesh.m_vPoints[v].x == expected.m_vPoints[v].x &&
                        c.mesh.m_vPoints[v].y == expected.m_vPoints[v].y &&
                        c.mesh.m_vPoints[v].z == expected.m_vPoints[v].z)
                << v;
    }
}

namespace {

// The border of an n x n grid of MakeGrid, counter-clockwise seen from +z
// from its vertex (0, 0).
std::vector<int> SlabBorder(int n)
{
    std::vector<int> border;
    for (int i = 0; i < n; ++i)
        border.push_back(i);
    for (int j = 0; j < n; ++j)
        border.push_back(j * (n + 1) + n);
    for (int i = n; i > 0; --i)
        border.push_back(n * (n + 1) + i);
    for (int j = n; j > 0; --j)
        border.push_back(j * (n + 1));
    return border;
}

// A closed slab laid out as the initial tray: the outer surface (n x n
// squares of `spacing`, 2 mm over the inner one, facing +z) first, then the
// inner surface facing -z, then the band joining their borders. In the outer
// surface, column `column` of the rows from `firstRow` to `lastRow` is pushed
// on in x past the next column by `overshoot` squares and sunk by `sink`
// (mm): the surface laps over itself in a pleat whose edges do not fold.
CObjTriMesh SlabTrayWithPleat(int n, float spacing, int column, int firstRow, int lastRow, float overshoot, float sink)
{
    CObjTriMesh outer = MakeGrid(n, n);
    const int m = outer.GetNumPoints();
    CObjTriMesh tray;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const bool top : {true, false})
        for (const CORVAPt& g : outer.m_vPoints) {
            const float p[3] = {g.x * spacing, g.y * spacing, top ? 2.0f : 0.0f};
            tray.m_vPoints.push_back(CORVAPt::At(p, 0, up));
        }
    for (const CORVAMeshTri& t : outer.m_vTriangles)
        tray.m_vTriangles.emplace_back(t.i0, t.i1, t.i2);
    for (const CORVAMeshTri& t : outer.m_vTriangles)
        tray.m_vTriangles.emplace_back(m + t.i0, m + t.i2, m + t.i1);
    // The border counter-clockwise seen from +z; each band quad runs against
    // the outer surface's border edge.
    const std::vector<int> border = SlabBorder(n);
    for (size_t k = 0; k < border.size(); ++k) {
        const int a = border[k], b = border[(k + 1) % border.size()];
        tray.m_vTriangles.emplace_back(b, a, m + a);
        tray.m_vTriangles.emplace_back(b, m + a, m + b);
    }
    for (int j = firstRow; j <= lastRow; ++j) {
        CORVAPt& p = tray.m_vPoints[static_cast<size_t>(j * (n + 1) + column)];
        p.x += (1.0f + overshoot) * spacing;
        p.z -= sink;
    }
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
    return tray;
}

// The wall mend and the whole-tray smoothing can leave the outer surface
// lapped over itself in a pleat too shallow to fold an edge, whose layers lie
// closer than the thinnest wall. The mend smooths it out: no thin material
// and no fold are left, the tray stays closed, and only the outer surface
// near the pleat moves (the inner surface on the model, the rim and the rest
// stay); a slab without a pleat is left as it is.
// The wall search told a known triangle gives what the full search gives,
// bit for bit: over a flat grid (above a vertex, where six triangles tie,
// over an edge, inside a triangle, beyond the border, below) and a dome
// (at its centre, where every triangle is about as near), told no triangle,
// the nearest one, a far one, one beyond the reach and an index out of
// range; with nothing within reach it finds nothing and keeps what it was
// told.
TEST(KerbixWallSearch, ToldAKnownTriangleItFindsWhatTheFullSearchFinds)
{
    struct Surface {
        const char* name;
        CObjTriMesh mesh;
        float reach;
        std::vector<std::array<float, 3>> points;
    };
    std::vector<Surface> surfaces;
    surfaces.push_back({"grid",
                        SquareGrid(20, 0.5f),
                        3.0f,
                        {{0.0f, 0.0f, 2.0f},
                         {0.25f, 0.0f, 1.5f},
                         {0.1f, 0.3f, 0.7f},
                         {6.5f, 0.2f, 1.0f},
                         {-1.0f, 2.0f, -2.0f},
                         {0.0f, 0.0f, 0.0f},
                         {0.0f, 0.0f, 4.0f}}});
    surfaces.push_back({"dome", Dome(), 12.0f, {{0.0f, 0.0f, 0.0f}, {0.5f, 0.2f, 8.0f}, {3.0f, 2.0f, 12.0f}}});
    for (Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        CObjTriMesh& mesh = surface.mesh;
        mesh.EnsureMeshEdges();
        CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
        ASSERT_NE(grid, nullptr);
        grid->PrepareNearestSearch();
        const int32_t triangles = mesh.GetNumTriangles();
        for (const std::array<float, 3>& point : surface.points) {
            for (const bool signedDistance : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << point[0] << ", " << point[1] << ", " << point[2] << (signedDistance ? " signed" : ""));
                float s = 0.0f, t = 0.0f, distance = 0.0f;
                int location = 0;
                const CORVAMeshTri* full = grid->FindNearestTriangle(point.data(), surface.reach, s, t, distance,
                                                                     location, signedDistance);
                const int32_t nearest = full ? static_cast<int32_t>(full - mesh.m_vTriangles.data()) : -1;
                // The farthest triangle from the point, by its first corner.
                int32_t farthest = 0;
                float farthest2 = -1.0f;
                for (int32_t i = 0; i < triangles; ++i) {
                    const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(mesh.m_vTriangles[i].i0)];
                    const float d2 = (q.x - point[0]) * (q.x - point[0]) + (q.y - point[1]) * (q.y - point[1]) +
                                     (q.z - point[2]) * (q.z - point[2]);
                    if (d2 > farthest2) {
                        farthest2 = d2;
                        farthest = i;
                    }
                }
                for (const int32_t told : {int32_t(-1), nearest, int32_t(0), triangles / 2, farthest, triangles + 5}) {
                    SCOPED_TRACE(testing::Message() << "told " << told);
                    int32_t known = told;
                    float ks = -1.0f, kt = -1.0f, kd = -1.0f;
                    int kl = -1;
                    const CORVAMeshTri* found = kerbix_tray::NearestNearKnown(*grid, mesh, point.data(), surface.reach,
                                                                              known, ks, kt, kd, kl, signedDistance);
                    EXPECT_EQ(found, full);
                    if (!full) {
                        EXPECT_EQ(known, told);
                        continue;
                    }
                    EXPECT_EQ(known, nearest);
                    // Bit for bit, not within a tolerance.
                    EXPECT_EQ(std::memcmp(&ks, &s, sizeof s), 0);
                    EXPECT_EQ(std::memcmp(&kt, &t, sizeof t), 0);
                    EXPECT_EQ(std::memcmp(&kd, &distance, sizeof distance), 0);
                    EXPECT_EQ(kl, location);
                }
            }
        }
    }
}

TEST(KerbixThinPleats, APleatOfTheOuterSurfaceIsSmoothedOutAndNothingElseMoves)
{
    struct Case {
        const char* name;
        float overshoot, sink;
        bool pleat;
    };
    const Case cases[] = {
        {"a pleat lapping a square, 0.3 deep", 1.0f, 0.3f, true},
        {"a pleat lapping a square, 0.4 deep", 1.0f, 0.4f, true},
        {"no pleat", -1.0f, 0.0f, false},
    };
    constexpr int n = 24, column = 12;
    constexpr float spacing = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh tray = SlabTrayWithPleat(n, spacing, column, 8, 14, c.overshoot, c.sink);
        const int outerVertices = (n + 1) * (n + 1);
        ASSERT_TRUE(CheckMesh(tray).closed);
        ASSERT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        ASSERT_EQ(orvena::test::ThinnestPiece(tray).thin > 0, c.pleat) << orvena::test::ThinnestPiece(tray).Describe();
        const CObjTriMesh before = tray;
        tray.EnsureMeshEdges();
        EXPECT_EQ(kerbix_tray::MendThinPleats(tray, outerVertices, false, {}), 0);
        tray.UpdateNormals();
        EXPECT_EQ(orvena::test::ThinnestPiece(tray).thin, 0) << orvena::test::ThinnestPiece(tray).Describe();
        EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const MeshCheck check = CheckMesh(tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        const float pleatX = (static_cast<float>(column) + 1.0f) * spacing, pleatY = 11.0f * spacing;
        for (size_t i = 0; i < tray.m_vPoints.size(); ++i) {
            const CORVAPt &p = tray.m_vPoints[i], &q = before.m_vPoints[i];
            const bool moved = p.x != q.x || p.y != q.y || p.z != q.z;
            const bool rim = q.x == 0.0f || q.y == 0.0f || q.x == n * spacing || q.y == n * spacing;
            const bool near = std::hypot(q.x - pleatX, q.y - pleatY) < 3.0f;
            if (moved) {
                EXPECT_TRUE(c.pleat && near && !rim && static_cast<int>(i) < outerVertices) << i;
            }
        }
    }
}

// A ridge of the outer surface whose sides meet at 45° (a column of the slab
// raised 0.6) is a knife edge: across its crest, 0.1 in from it, the
// material is 0.1 thick, while along the crest's averaged normal it is the
// whole slab, so the pleat search leaves it. The knife-edge mend smooths it
// out: no thin material and no fold are left, the tray stays closed, only
// outer vertices near the ridge move; a flat slab is left as it is.
TEST(KerbixKnifeEdges, ARidgeThinAcrossItsCrestIsSmoothedOutAndNothingElseMoves)
{
    constexpr int n = 24, column = 12;
    constexpr float spacing = 0.25f;
    CObjTriMesh spacer = MakeGrid(n, n);
    for (CORVAPt& p : spacer.m_vPoints) {
        p.x *= spacing;
        p.y *= spacing;
        p.z = 0.0f;
    }
    spacer.ComputeBoundingBox();
    spacer.UpdateNormals();
    for (const float height : {0.6f, 0.0f}) {
        SCOPED_TRACE(height);
        CObjTriMesh tray = SlabTrayWithPleat(n, spacing, column, 8, 14, -1.0f, -height);
        const int outerVertices = (n + 1) * (n + 1);
        ASSERT_TRUE(CheckMesh(tray).closed);
        ASSERT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        ASSERT_EQ(orvena::test::ThinnestPiece(tray).thin > 0, height > 0.0f)
            << orvena::test::ThinnestPiece(tray).Describe();
        const CObjTriMesh before = tray;
        tray.EnsureMeshEdges();
        EXPECT_EQ(kerbix_tray::MendThinPleats(tray, outerVertices, false, {}), 0);
        EXPECT_EQ(orvena::test::ThinnestPiece(tray).thin > 0, height > 0.0f);
        TrayInspection inspection;
        EXPECT_EQ(kerbix_tray::MendKnifeEdges(tray, outerVertices, false, spacer, &inspection), 0);
        // The mend keeps the inspection of the tray it returns, with or without a round of smoothing.
        ASSERT_TRUE(inspection.Answers(TrayFingerprint(tray), tray, 0, AllTrayChecks));
        ExpectSameFlaws(inspection.flaws, InspectTray(tray, 0, AllTrayChecks), "mended");
        tray.UpdateNormals();
        EXPECT_EQ(orvena::test::ThinnestPiece(tray).thin, 0) << orvena::test::ThinnestPiece(tray).Describe();
        EXPECT_TRUE(InspectTray(tray, 0).Clean());
        EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const MeshCheck check = CheckMesh(tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        // With nothing free to move the mend hands on the knife edge it found.
        CObjTriMesh held = before;
        held.EnsureMeshEdges();
        EXPECT_EQ(kerbix_tray::MendKnifeEdges(held, 0, false, spacer, &inspection), 0);
        ASSERT_TRUE(inspection.Answers(TrayFingerprint(held), held, 0, AllTrayChecks));
        EXPECT_EQ(inspection.flaws.Has(TrayFlawKind::ThinMaterial), height > 0.0f);
        ExpectSameFlaws(inspection.flaws, InspectTray(held, 0, AllTrayChecks), "held");
        const float ridgeX = static_cast<float>(column) * spacing, ridgeY = 11.0f * spacing;
        for (size_t i = 0; i < tray.m_vPoints.size(); ++i) {
            const CORVAPt &p = tray.m_vPoints[i], &q = before.m_vPoints[i];
            if (p.x != q.x || p.y != q.y || p.z != q.z) {
                EXPECT_TRUE(height > 0.0f && std::hypot(q.x - ridgeX, q.y - ridgeY) < 3.0f &&
                            static_cast<int>(i) < outerVertices)
                    << i;
                EXPECT_GE(p.z, 2.0f - 1e-4f) << i;
            }
        }
    }
}

// Where the smoothings pull the outer rim in over the inner surface, the
// band leaves the inner rim at a sharp angle: a knife edge, thinner than a
// printer can make across the rim from its first 0.1 mm. The mend puts the
// outer rim back square over the inner rim at its wall and blends the move
// out over the border zone: no thin material, no fold, the tray stays
// closed, the inner surface and the outer one beyond the zone do not move.
// A square rim stays where it is.
TEST(KerbixSquareRim, AnOuterRimPulledInOverTheInnerSurfaceGoesBackSquareAndTheZoneFollows)
{
    constexpr int n = 48;
    constexpr float spacing = 0.25f, side = n * spacing, wall = 2.0f, zone = 2.5f;
    const int outerVertices = (n + 1) * (n + 1);
    const std::vector<float> walls(static_cast<size_t>(outerVertices), wall);
    struct Case {
        const char* name;
        float lean;
    };
    for (const Case& c :
         {Case{"leaning in by 1.6 mm", 1.6f}, Case{"leaning in by 1.4 mm", 1.4f}, Case{"square", 0.0f}}) {
        SCOPED_TRACE(c.name);
        CObjTriMesh tray = SlabTrayWithPleat(n, spacing, 0, 1, 0, 0.0f, 0.0f);
        // The outer surface leans in towards x = 0 at its side x = side,
        // the most half way along it.
        for (int v = 0; v < outerVertices; ++v) {
            CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
            const float along = std::clamp(std::min(p.y, side - p.y) / zone, 0.0f, 1.0f);
            p.x -= c.lean * along * std::max(0.0f, 1.0f - (side - p.x) / zone);
        }
        tray.UpdateNormals();
        ASSERT_TRUE(CheckMesh(tray).closed);
        ASSERT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const TrayFlaws flawsBefore = InspectTray(tray, 0);
        const TrayFlaw& thinBefore = flawsBefore.Get(TrayFlawKind::ThinMaterial);
        ASSERT_EQ(thinBefore.count > 0, c.lean > 0.0f) << thinBefore.count;
        const CObjTriMesh before = tray;
        EXPECT_EQ(kerbix_tray::SquareOuterRim(tray, outerVertices, 2 * outerVertices, walls, zone) > 0, c.lean > 0.0f);
        const TrayFlaws flaws = InspectTray(tray, 0);
        EXPECT_EQ(flaws.Get(TrayFlawKind::ThinMaterial).count, 0) << flaws.Get(TrayFlawKind::ThinMaterial).measure;
        EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const MeshCheck check = CheckMesh(tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        for (size_t i = 0; i < tray.m_vPoints.size(); ++i) {
            const CORVAPt &p = tray.m_vPoints[i], &q = before.m_vPoints[i];
            const float moved = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
            if (static_cast<int>(i) >= outerVertices || c.lean == 0.0f) {
                EXPECT_LT(moved, 1e-5f) << i;
                continue;
            }
            // The outer rim square over the inner one, wall high.
            const CORVAPt& g = tray.m_vPoints[i + static_cast<size_t>(outerVertices)];
            const bool rim = g.x == 0.0f || g.y == 0.0f || g.x == side || g.y == side;
            if (rim) {
                EXPECT_NEAR(p.x, g.x, 1e-4f) << i;
                EXPECT_NEAR(p.y, g.y, 1e-4f) << i;
                EXPECT_NEAR(p.z, wall, 1e-4f) << i;
            }
            if (q.x < side - c.lean - zone - 0.01f) {
                EXPECT_LT(moved, 1e-6f) << i;
            }
        }
    }
}

// Where the cut at the contour left slivers and caps along the rim, the
// inner triangles at the rim tilt one way and the other from vertex to
// vertex. Squared over the inner rim along each vertex's own normal, an
// outer rim pulled in over the inner surface moves tenths of a millimetre
// more or less than its neighbours across a band as wide as the wall (0.14
// and 0.27 mm here): the rim notches, and on a jaw's tray the outer surface
// folded over the notch. Along a rim tilted so, neighbouring outer rim
// vertices move alike, nothing folds and the tray stays closed.
TEST(KerbixSquareRim, AnOuterRimOverATiltingInnerRimMovesAlikeAlongItAndDoesNotFold)
{
    constexpr int n = 48;
    constexpr float spacing = 0.25f, side = n * spacing, wall = 2.0f, zone = 2.5f;
    const int outerVertices = (n + 1) * (n + 1);
    const std::vector<float> walls(static_cast<size_t>(outerVertices), wall);
    for (const float tilt : {0.02f, 0.04f}) {
        SCOPED_TRACE(tilt);
        CObjTriMesh tray = SlabTrayWithPleat(n, spacing, 0, 1, 0, 0.0f, 0.0f);
        for (int v = 0; v < outerVertices; ++v) {
            CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
            const float along = std::clamp(std::min(p.y, side - p.y) / zone, 0.0f, 1.0f);
            p.x -= 1.6f * along * std::max(0.0f, 1.0f - (side - p.x) / zone);
        }
        // The inner surface's last column but one up and down by turns:
        // the rim's inner triangles tilt across the rim from row to row.
        for (int j = 0; j <= n; ++j)
            tray.m_vPoints[static_cast<size_t>(outerVertices + j * (n + 1) + n - 1)].z += (j % 2 ? tilt : -tilt);
        tray.UpdateNormals();
        ASSERT_TRUE(CheckMesh(tray).closed);
        ASSERT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const CObjTriMesh before = tray;
        EXPECT_GT(kerbix_tray::SquareOuterRim(tray, outerVertices, 2 * outerVertices, walls, zone), 0);
        EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const MeshCheck check = CheckMesh(tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        // The outer rim's vertices on the side x = side, away from the
        // corners: their moves along the rim.
        float most = 0.0f;
        for (int j = 11; j < n - 11; ++j) {
            const auto moved = [&](int row) {
                const size_t v = static_cast<size_t>(row * (n + 1) + n);
                const CORVAPt &p = tray.m_vPoints[v], &q = before.m_vPoints[v];
                return std::array<float, 3>{p.x - q.x, p.y - q.y, p.z - q.z};
            };
            const auto a = moved(j), b = moved(j + 1);
            most = std::max(most, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
        EXPECT_LT(most, 0.05f);
    }
}

// The slab of SlabTrayWithPleat (no pleat) with a band of two rows: a ring
// of band vertices 1 mm over the inner rim's vertices (the band's own,
// after the inner surface), each over the inner rim's side that ends at its
// vertex; the ring vertex at the slab's corner (n, 0) is over both sides
// there, as the band's first row stands where the inner rim turns a corner.
CObjTriMesh SlabTrayWithBandRow(int n, float spacing)
{
    CObjTriMesh tray = SlabTrayWithPleat(n, spacing, 0, 1, 0, 0.0f, 0.0f);
    const int m = (n + 1) * (n + 1);
    tray.m_vTriangles.resize(2 * static_cast<size_t>(2 * n * n));
    const std::vector<int> border = SlabBorder(n);
    const int count = static_cast<int>(border.size());
    for (const int b : border) {
        const CORVAPt& g = tray.m_vPoints[static_cast<size_t>(m + b)];
        const float p[3] = {g.x, g.y, 1.0f};
        tray.AddVertex(CORVAPt::At(p));
    }
    const int corner = n;
    for (int k = 0; k < count; ++k) {
        const int next = (k + 1) % count;
        const int a = border[static_cast<size_t>(k)], b = border[static_cast<size_t>(next)];
        const int ra = 2 * m + k, rb = 2 * m + next;
        tray.m_vTriangles.emplace_back(b, a, ra);
        tray.m_vTriangles.emplace_back(b, ra, rb);
        if (k == corner) {
            tray.m_vTriangles.emplace_back(rb, ra, m + b);
            tray.m_vTriangles.emplace_back(ra, m + a, m + b);
        } else {
            tray.m_vTriangles.emplace_back(rb, ra, m + a);
            tray.m_vTriangles.emplace_back(rb, m + a, m + b);
        }
    }
    tray.DeleteMeshEdges();
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
    return tray;
}

// Where the inner rim turns a corner, the band's first row can lean in over
// the inner surface although the outer rim stands square over the inner
// one: a knife edge at the corner (and likewise along a side where a band
// vertex sank in). The mend moves each such band vertex out beyond every
// side of the inner rim it stands over, and nothing else: no thin material,
// no fold, the tray stays closed; a band square over the rim stays.
TEST(KerbixSquareRim, ABandLeaningInOverTheInnerRimGoesOutBeyondItsSides)
{
    constexpr int n = 16;
    constexpr float spacing = 0.25f, side = n * spacing;
    const int m = (n + 1) * (n + 1);
    const std::vector<float> walls(static_cast<size_t>(m), 2.0f);
    struct Case {
        const char* name;
        int ring;       // the ring vertex that leans in (-1: none)
        float dx, dy;   // its lean
    };
    for (const Case& c : {Case{"at the corner", n, -0.75f, 0.75f}, Case{"along a side", n / 2, 0.0f, 0.75f},
                          Case{"square", -1, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        CObjTriMesh tray = SlabTrayWithBandRow(n, spacing);
        if (c.ring >= 0) {
            CORVAPt& p = tray.m_vPoints[static_cast<size_t>(2 * m + c.ring)];
            p.x += c.dx;
            p.y += c.dy;
            tray.UpdateNormals();
        }
        const MeshCheck checkBefore = CheckMesh(tray);
        ASSERT_TRUE(checkBefore.closed && checkBefore.edgeManifold && checkBefore.oriented) << checkBefore.Describe();
        ASSERT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        ASSERT_EQ(orvena::test::ThinnestPiece(tray).thin > 0, c.ring >= 0)
            << orvena::test::ThinnestPiece(tray).Describe();
        const CObjTriMesh before = tray;
        EXPECT_EQ(kerbix_tray::SquareOuterRim(tray, m, 2 * m, walls, 2.5f), c.ring >= 0 ? 1 : 0);
        EXPECT_EQ(orvena::test::ThinnestPiece(tray).thin, 0) << orvena::test::ThinnestPiece(tray).Describe();
        EXPECT_EQ(InspectTray(tray, 0).Get(TrayFlawKind::ThinMaterial).count, 0);
        EXPECT_EQ(FoldedEdges(tray).count, 0) << FoldedEdges(tray).Describe();
        const MeshCheck check = CheckMesh(tray);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        for (size_t i = 0; i < tray.m_vPoints.size(); ++i) {
            const CORVAPt &p = tray.m_vPoints[i], &q = before.m_vPoints[i];
            if (c.ring < 0 || static_cast<int>(i) != 2 * m + c.ring) {
                EXPECT_EQ(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 0.0f) << i;
                continue;
            }
            // Out beyond the sides it stands over, at its height.
            EXPECT_LE(p.y, 0.0f);
            if (c.dx != 0.0f)
                EXPECT_GE(p.x, side);
            else
                EXPECT_FLOAT_EQ(p.x, q.x);
            EXPECT_FLOAT_EQ(p.z, q.z);
        }
    }
}

}   // namespace

namespace {

// A flat 5 x 5 mm patch of 1 mm cells, like the model cut at the contour:
// vertex (i, j) at (i, j, 0), each cell split along its rising diagonal.
constexpr int PatchSide = 6;
CObjTriMesh FlatPatch()
{
    CObjTriMesh mesh;
    for (int j = 0; j < PatchSide; ++j)
        for (int i = 0; i < PatchSide; ++i) {
            const float p[3] = {static_cast<float>(i), static_cast<float>(j), 0.0f};
            mesh.AddVertex(CORVAPt::At(p));
        }
    const auto at = [](int i, int j) { return j * PatchSide + i; };
    for (int j = 0; j + 1 < PatchSide; ++j)
        for (int i = 0; i + 1 < PatchSide; ++i) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

// The triangle of the patch's cell (i, j), the first (below the diagonal)
// or the second.
size_t CellTriangle(int i, int j, int second) { return static_cast<size_t>(2 * (j * (PatchSide - 1) + i) + second); }

// Triangle t (a, b, c) split at a new point into (a, b, p), (b, c, p), (c, a, p).
void SplitAt(CObjTriMesh& mesh, size_t t, float x, float y)
{
    const float p[3] = {x, y, 0.0f};
    const int32_t v = mesh.GetNumPoints();
    mesh.AddVertex(CORVAPt::At(p));
    const CORVAMeshTri old = mesh.m_vTriangles[t];
    mesh.m_vTriangles[t] = CORVAMeshTri(old.i0, old.i1, v);
    mesh.m_vTriangles.emplace_back(old.i1, old.i2, v);
    mesh.m_vTriangles.emplace_back(old.i2, old.i0, v);
}

double PatchArea(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
        area += 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
    }
    return area;
}

}   // namespace

// Where the contour's cut passes a few micrometres from another cut point or
// from a vertex of the model, the cut surface keeps needles (an angle of a
// few hundredths of a degree) and caps (a corner nearly on the opposite
// edge), at the rim and beside it; the printer's check finds them on the
// tray. Each goes: a cap's long edge flips (or a cap on the rim drops), a
// needle's short edge collapses into the vertex that keeps the rim; no
// vertex moves, the patch stays one manifold sheet of the same area with its
// rim where it was. A sound patch is left as it is.
TEST_F(KerbixInitialTrayTest, NeedlesAndCapsAlongTheCutGoAndNoVertexMoves)
{
    CObjTriMesh sound = FlatPatch();
    const std::vector<CORVAMeshTri> soundTriangles = sound.m_vTriangles;
    EXPECT_EQ(kerbix_tray::RemoveNeedleTriangles(sound), 0);
    ASSERT_EQ(sound.m_vTriangles.size(), soundTriangles.size());
    for (size_t t = 0; t < soundTriangles.size(); ++t)
        EXPECT_TRUE(sound.m_vTriangles[t].i0 == soundTriangles[t].i0 &&
                    sound.m_vTriangles[t].i1 == soundTriangles[t].i1 &&
                    sound.m_vTriangles[t].i2 == soundTriangles[t].i2);

    CObjTriMesh mesh = FlatPatch();
    // A cut point 1 µm beside a rim vertex, on the rim (x = 0).
    {
        const size_t t = CellTriangle(0, 2, 1);
        const CORVAMeshTri old = mesh.m_vTriangles[t];
        const float p[3] = {0.0f, 2.001f, 0.0f};
        const int32_t m = mesh.GetNumPoints();
        mesh.AddVertex(CORVAPt::At(p));
        mesh.m_vTriangles[t] = CORVAMeshTri(old.i0, old.i1, m);
        mesh.m_vTriangles.emplace_back(m, old.i1, old.i2);
    }
    // A cap on the rim (y = 0), one inside, a needle inside and one beside
    // a rim vertex.
    SplitAt(mesh, CellTriangle(2, 0, 0), 2.5f, 1e-4f);
    SplitAt(mesh, CellTriangle(2, 2, 0), 2.5f, 2.0001f);
    SplitAt(mesh, CellTriangle(3, 3, 0), 3.0001f, 3.00005f);
    SplitAt(mesh, CellTriangle(4, 0, 0), 4.0002f, 1e-4f);
    ASSERT_GE(DegenerateTriangles(mesh).count, 7);
    const std::vector<CORVAPt> before = mesh.m_vPoints;

    EXPECT_GE(kerbix_tray::RemoveNeedleTriangles(mesh), 5);
    EXPECT_EQ(DegenerateTriangles(mesh).count, 0) << DegenerateTriangles(mesh).Describe();
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                [&](const CORVAPt& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }))
            << p.x << " " << p.y;
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented &&
                check.unusedVertices == 0)
        << check.Describe();
    // Less only the rim cap, 1e-4 mm high.
    EXPECT_NEAR(PatchArea(mesh), 25.0 - 5e-5, 1e-6);
    // The rim: the patch's 20 rim vertices and the cap's corner, now on the
    // rim, 1e-4 mm inside it.
    EXPECT_EQ(check.boundaryEdges, 21);
    CObjPtCloud rim;
    ASSERT_EQ(CORVAMeshBoundaries().GetLongestBoundary(mesh, rim), 0);
    EXPECT_EQ(rim.GetNumPoints(), 21);
    for (const CORVAPt& p : rim.m_vPoints)
        EXPECT_TRUE(p.x == 0.0f || p.y == 0.0f || p.x == 5.0f || p.y == 5.0f || (p.x == 2.5f && p.y == 1e-4f))
            << p.x << " " << p.y;
}

// Where the contour's cut crosses several edges of one vertex's fan within
// micrometres, the rim keeps a cluster of cut points (4 and 6.5 µm apart)
// with the model's vertex 6 µm inside them and a needle of 0.29° from it
// along the next rim edge of 1.25 mm (the inner surface of the synthetic
// jaw of 300 k triangles at spacer 0). No snap of the vertex onto one of
// those rim vertices takes it: each turns over the sliver between two of
// them. The cluster's shortest rim edge goes first, then the vertex joins
// the rim: no degenerate triangle stays, no vertex moves, the piece stays
// one oriented manifold sheet of the same area. The flaw check finds what
// the test's check finds, before and after.
TEST_F(KerbixInitialTrayTest, ANeedleBesideACutPointClusterOnTheRimGoes)
{
    CObjTriMesh mesh = ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/needle-beside-rim-cluster.obj");
    ASSERT_EQ(mesh.GetNumTriangles(), 34);
    const auto flawCheck = [](const CObjTriMesh& m) {
        return InspectTray(m, 0, TrayCheck(TrayFlawKind::Degenerate)).Get(TrayFlawKind::Degenerate).count;
    };
    ASSERT_EQ(DegenerateTriangles(mesh).count, 2) << DegenerateTriangles(mesh).Describe();
    EXPECT_EQ(flawCheck(mesh), DegenerateTriangles(mesh).count);
    const std::vector<CORVAPt> before = mesh.m_vPoints;
    const float area = orvena::objects::ComputeSurfaceArea(mesh);
    const int boundaryEdges = CheckMesh(mesh).boundaryEdges;

    EXPECT_GT(kerbix_tray::RemoveNeedleTriangles(mesh), 0);
    EXPECT_EQ(DegenerateTriangles(mesh).count, 0) << DegenerateTriangles(mesh).Describe();
    EXPECT_EQ(flawCheck(mesh), 0);
    for (const CORVAPt& p : mesh.m_vPoints)
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                [&](const CORVAPt& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }))
            << p.x << " " << p.y << " " << p.z;
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented &&
                check.unusedVertices == 0)
        << check.Describe();
    EXPECT_LE(check.boundaryEdges, boundaryEdges);
    EXPECT_NEAR(orvena::objects::ComputeSurfaceArea(mesh), area, 1e-4f);
}

namespace {

// A closed polyline through the corners, points at most `spacing` apart on
// each side (the corners among them), the edge thickness in the first normal
// component; turned by `first` places so that it starts at that point.
CObjPtCloud PolylineThrough(const std::vector<std::array<float, 3>>& corners, float spacing, float edge, int first = 0)
{
    std::vector<CORVAPt> points;
    for (size_t c = 0; c < corners.size(); ++c) {
        const std::array<float, 3>& a = corners[c];
        const std::array<float, 3>& b = corners[(c + 1) % corners.size()];
        const float length =
            std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / spacing - 1e-4f)));
        for (int q = 0; q < pieces; ++q) {
            const float t = static_cast<float>(q) / static_cast<float>(pieces);
            const float p[3] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
            const float n[3] = {edge, 0.0f, 0.0f};
            points.push_back(CORVAPt::At(p, 0, n));
        }
    }
    std::rotate(points.begin(), points.begin() + (first % static_cast<int>(points.size())), points.end());
    CObjPtCloud curve;
    for (const CORVAPt& p : points)
        curve.AddPoint(p);
    curve.ComputeBoundingBox();
    return curve;
}

// A point's distance from the outline of the rectangle [0, w] x [0, h] in
// the plane z = 0.
float OffRectangle(const CORVAPt& p, float w, float h)
{
    const float inPlane = std::min({std::abs(p.x), std::abs(p.x - w), std::abs(p.y), std::abs(p.y - h)});
    const float outside = std::max({-p.x, p.x - w, -p.y, p.y - h, 0.0f});
    return std::max(p.x >= 0.0f && p.x <= w && p.y >= 0.0f && p.y <= h ? inPlane : outside, std::abs(p.z));
}

bool SamePoint(const CORVAPt& a, const CORVAPt& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.tag == b.tag;
}

// The model a contour is drawn on: the plane z = 0 over [-5, 45] x [-5, 30],
// triangles of about half a millimetre, with a gap `gap` wide and 9 mm deep
// centred at each x of `gaps`, running along y (a gap between two teeth).
CObjTriMesh PlateWithGaps(const std::vector<float>& gaps, float gap)
{
    std::vector<std::array<float, 2>> corners = {{-5.0f, 0.0f}};
    for (const float x : gaps) {
        corners.push_back({x - 0.5f * gap, 0.0f});
        corners.push_back({x - 0.5f * gap, -9.0f});
        corners.push_back({x + 0.5f * gap, -9.0f});
        corners.push_back({x + 0.5f * gap, 0.0f});
    }
    corners.push_back({45.0f, 0.0f});
    // The profile in the x-z plane, points at most 0.5 mm apart.
    std::vector<std::array<float, 2>> profile;
    for (size_t c = 0; c + 1 < corners.size(); ++c) {
        const std::array<float, 2>& a = corners[c];
        const std::array<float, 2>& b = corners[c + 1];
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]) / 0.5f)));
        for (int q = 0; q < pieces; ++q) {
            const float t = static_cast<float>(q) / static_cast<float>(pieces);
            profile.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        }
    }
    profile.push_back(corners.back());
    constexpr int Rows = 70;   // y from -5 to 30 in steps of 0.5 mm
    CObjTriMesh mesh;
    const auto columns = static_cast<int32_t>(profile.size());
    for (int r = 0; r <= Rows; ++r)
        for (const std::array<float, 2>& p : profile) {
            const float at[3] = {p[0], -5.0f + 0.5f * static_cast<float>(r), p[1]};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            mesh.m_vPoints.push_back(CORVAPt::At(at, 0, n));
        }
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c) {
            const int32_t a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            mesh.m_vTriangles.emplace_back(a, b, e);
            mesh.m_vTriangles.emplace_back(a, e, d);
        }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return mesh;
}

}   // namespace

// A contour round a 40 x 20 mm rectangle on a plane with loops off its top
// side: two legs `gap` apart running `depth` along `along` (down a wall: -z;
// out of the rectangle: +y; into it: -y) and back. Legs closer than the
// width (two 1.5 mm edges) and far apart along the curve make a hairpin: the
// loop goes and the chord across its mouth takes its place on the
// rectangle; every other point stays as it was. A loop wider than the width,
// or too short to be far apart along the curve, is no hairpin; nor is one
// down a gap in the plane (between two teeth), whose chord would run in the
// air over the gap: the curve stays bit for bit.
TEST(KerbixContourHairpins, AHairpinGivesWayToTheChordAcrossItsMouthAndNothingElseMoves)
{
    constexpr float W = 40.0f, H = 20.0f, Spacing = 0.1f, Edge = 1.5f, Width = 2.0f * Edge, Gap = 2.3f;
    struct Loop {
        float x, gap, depth;
        std::array<float, 3> along;
        // The loop runs down a gap in the model as wide as its legs are apart.
        bool overAGap = false;
    };
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        int first;
        int hairpins;
    };
    const std::array<float, 3> down{0.0f, 0.0f, -1.0f}, out{0.0f, 1.0f, 0.0f}, in{0.0f, -1.0f, 0.0f};
    const Case cases[] = {
        {"down a wall, legs 0.6 mm apart", {{20.0f, 0.6f, 8.0f, down}}, 0, 1},
        {"down a wall, legs 2.1 mm apart", {{20.0f, 2.1f, 8.8f, down}}, 0, 1},
        {"a tongue out of the rectangle", {{12.0f, 1.7f, 7.5f, out}}, 0, 1},
        {"a notch into the rectangle", {{12.0f, 0.6f, 5.0f, in}}, 0, 1},
        {"the curve starting at the loop's far end", {{20.0f, 0.6f, 8.0f, down}}, 1000, 1},
        {"two of them", {{30.0f, 0.6f, 8.0f, down}, {10.0f, 2.1f, 6.0f, out}}, 0, 2},
        {"down a gap between two teeth", {{20.0f, Gap, 8.8f, down, true}}, 0, 0},
        {"one down a wall, one down a gap", {{30.0f, 0.6f, 8.0f, down}, {12.0f, Gap, 8.8f, down, true}}, 0, 1},
        {"legs farther apart than the width", {{20.0f, 3.5f, 8.0f, down}}, 0, 0},
        {"a short dip", {{20.0f, 0.6f, 1.0f, down}}, 0, 0},
        {"no loop at all", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> gaps;
        for (const Loop& l : c.loops)
            if (l.overAGap)
                gaps.push_back(l.x);
        CObjTriMesh model = PlateWithGaps(gaps, Gap);
        const CORVAMeshGrid* grid = model.GetMeshGrid(kerbix_tray::GridCellFactor * model.GetAverageEdgeLength());
        ASSERT_NE(grid, nullptr);
        // Counter-clockwise from the origin; the top side runs from x = W
        // to 0, each loop's right leg first.
        std::vector<std::array<float, 3>> corners = {{0.0f, 0.0f, 0.0f}, {W, 0.0f, 0.0f}, {W, H, 0.0f}};
        for (const Loop& l : c.loops) {
            const float right = l.x + 0.5f * l.gap, left = l.x - 0.5f * l.gap;
            const std::array<float, 3> d{l.depth * l.along[0], l.depth * l.along[1], l.depth * l.along[2]};
            corners.push_back({right, H, 0.0f});
            corners.push_back({right + d[0], H + d[1], d[2]});
            corners.push_back({left + d[0], H + d[1], d[2]});
            corners.push_back({left, H, 0.0f});
        }
        corners.push_back({0.0f, H, 0.0f});
        CObjPtCloud curve = PolylineThrough(corners, Spacing, Edge, c.first);
        const std::vector<CORVAPt> before = curve.m_vPoints;

        ASSERT_EQ(kerbix_tray::CloseContourHairpins(curve, Width, Spacing, *grid), c.hairpins);
        const std::vector<CORVAPt>& after = curve.m_vPoints;
        if (c.hairpins == 0) {
            ASSERT_EQ(after.size(), before.size());
            for (size_t k = 0; k < before.size(); ++k)
                EXPECT_TRUE(SamePoint(after[k], before[k])) << "point " << k << " moved";
            continue;
        }
        // Nothing of the closed loops is left but what lies within the width
        // of a mouth: every other point is on the rectangle or on a loop down
        // a gap, no farther apart than the spacing from the next.
        const auto nearAMouth = [&c, Width](const CORVAPt& p) {
            return std::any_of(c.loops.begin(), c.loops.end(), [&](const Loop& l) {
                const float dx = p.x - l.x, dy = p.y - H, dz = p.z;
                return !l.overAGap && std::sqrt(dx * dx + dy * dy + dz * dz) < Width;
            });
        };
        const auto onAKeptLoop = [&c](const CORVAPt& p) {
            return std::any_of(c.loops.begin(), c.loops.end(), [&](const Loop& l) {
                return l.overAGap && std::abs(p.x - l.x) <= 0.5f * l.gap + 1e-4f;
            });
        };
        ASSERT_GE(after.size(), 3u);
        float longest = 0.0f;
        for (size_t k = 0; k < after.size(); ++k) {
            const CORVAPt& p = after[k];
            const CORVAPt& q = after[(k + 1) % after.size()];
            EXPECT_TRUE(OffRectangle(p, W, H) < 1e-4f || nearAMouth(p) || onAKeptLoop(p))
                << p.x << " " << p.y << " " << p.z;
            longest = std::max(longest, std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) +
                                                  (q.z - p.z) * (q.z - p.z)));
        }
        EXPECT_LE(longest, Spacing + 1e-5f);
        // Every point away from the closed mouths is kept as it was, in its
        // order, the loops down a gap whole; the new points are the chords'
        // (near a mouth).
        size_t kept = 0, from = 0, away = 0;
        for (const CORVAPt& p : after) {
            bool old = false;
            for (size_t k = from; k < before.size() && !old; ++k)
                if (SamePoint(p, before[k])) {
                    old = true;
                    from = k + 1;
                }
            if (old && !nearAMouth(p))
                ++kept;
            if (!old) {
                EXPECT_TRUE(nearAMouth(p)) << p.x << " " << p.y << " " << p.z;
            }
        }
        for (const CORVAPt& p : before)
            if ((OffRectangle(p, W, H) < 1e-4f || onAKeptLoop(p)) && !nearAMouth(p))
                ++away;
        EXPECT_EQ(kept, away);
        // Seen from any side the curve now keeps the width between its
        // points that are far apart along it, but for the loops down a gap.
        CObjPtCloud again = curve;
        EXPECT_EQ(kerbix_tray::CloseContourHairpins(again, Width, Spacing, *grid), 0);
    }
}
