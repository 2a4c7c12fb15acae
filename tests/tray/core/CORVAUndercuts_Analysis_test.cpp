#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

const float Up[3] = {0.0f, 0.0f, 1.0f};

// What an entry does before it classifies: the analysed mesh, its grid at
// the mean edge and its vertices in the work cloud.
void Prepare(CORVAUndercuts& uc, CObjTriMesh& mesh) { uc.StartAnalysis(mesh, Up); }

// Classification, growth and depths against a hull given directly.
std::vector<float> DepthsBelow(CORVAUndercuts& uc, CObjTriMesh& mesh, CObjTriMesh& hull)
{
    Prepare(uc, mesh);
    uc.MarkUndercutPoints(mesh, uc.m_WorkCloud, Up);
    uc.GrowUndercutMarks(mesh, uc.m_WorkCloud);
    std::vector<float> depths;
    uc.ComputeHullDistances(uc.m_WorkCloud, hull, depths);
    return depths;
}

CORVAPt PointAt(float x, float y, float z, float nx, float ny, float nz)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    p.nx = nx / len;
    p.ny = ny / len;
    p.nz = nz / len;
    p.tag = 99;
    return p;
}

// The depths of the stem's middle are the cap's overhang; what lies in the
// open stays at 0.
void ExpectMushroomDepths(const CObjTriMesh& mesh, const std::vector<float>& depths, const MushroomSize& size)
{
    ASSERT_EQ(depths.size(), mesh.m_vPoints.size());
    const float top = size.stemHeight + size.capHeight;
    int stem = 0, free = 0;
    for (size_t i = 0; i < depths.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        const float r = std::hypot(p.x, p.y);
        if (std::fabs(p.z - 0.5f * size.stemHeight) <= 1.0f && r < size.r1 + 0.01f) {
            EXPECT_NEAR(depths[i], -(size.r2 - size.r1), 0.15f) << "stem vertex " << i << " at z " << p.z;
            ++stem;
        }
        const bool onPlate = p.z == 0.0f && r > size.r2 + 1.0f;
        const bool onCap = p.z == top && r < size.r2 - 0.5f;
        if (onPlate || onCap) {
            EXPECT_EQ(depths[i], 0.0f) << "free vertex " << i;
            ++free;
        }
    }
    EXPECT_GT(stem, 100);
    EXPECT_GT(free, 1000);
}

TEST(CORVAUndercutsAnalysis, MushroomStemLiesTheOverhangBelowItsHull)
{
    const MushroomSize size;
    CObjTriMesh mesh = MakeMushroom(size);
    CObjTriMesh hull = MakeMushroomHull(size);
    CORVAUndercuts uc;
    Prepare(uc, mesh);
    uc.MarkUndercutPoints(mesh, uc.m_WorkCloud, Up);
    std::vector<int32_t> classified;
    for (const CORVAPt& p : uc.m_WorkCloud.m_vPoints)
        classified.push_back(p.tag);
    const std::vector<float> depths = DepthsBelow(uc, mesh, hull);
    ExpectMushroomDepths(mesh, depths, size);
    // The ring that growing adds lies on the hull (the plate beyond the cap,
    // the cap's rim): measured, and a hull through a point leaves it at 0.
    int grown = 0;
    for (size_t i = 0; i < depths.size(); ++i) {
        if (classified[i] == 0 && uc.m_WorkCloud.m_vPoints[i].tag == -2) {
            EXPECT_EQ(depths[i], 0.0f) << i;
            ++grown;
        }
    }
    EXPECT_GT(grown, 0);
    // Every vertex under the cap is marked: the stem and the cap's underside
    // face away or are shadowed.
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        if (p.z > 0.1f && p.z < size.stemHeight - 0.1f) {
            EXPECT_EQ(uc.m_WorkCloud.m_vPoints[i].tag, -2) << i;
        }
    }
}

TEST(CORVAUndercutsAnalysis, ShowUndercutsOfTheMushroomAlongZ)
{
    const MushroomSize size;
    CObjTriMesh mesh = MakeMushroom(size);
    const std::vector<CORVAPt> before = mesh.m_vPoints;
    LogCapture log;
    CORVAUndercuts uc;
    uc.m_pMonitor = log.Monitor();
    std::vector<float> depths;
    float largest = -1.0f;
    ASSERT_EQ(uc.ShowUndercuts(mesh, Up, depths, largest), 0);
    ExpectMushroomDepths(mesh, depths, size);
    // The plate's rim is free.
    EXPECT_EQ(largest, 0.0f);
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(mesh.m_vPoints[i].tag, before[i].tag);
        ASSERT_EQ(mesh.m_vPoints[i].z, before[i].z);
    }
    EXPECT_TRUE(log.Contains(" percent undercuts\n"));
    EXPECT_TRUE(log.Contains("Max. Distance at PL: 0.000000\n"));
    for (const char* watch : {"Preparation: ", "Hull mesh: ", "Undercuts: ", "Show Undercuts: "})
        EXPECT_TRUE(log.Contains(watch)) << watch;
}

// A flat 4 x 4 sheet in z = 0 facing +z, and single points with chosen
// normals below, beside and above it.
TEST(CORVAUndercutsAnalysis, ClassificationEdgeCases)
{
    struct Row {
        const char* what;
        CORVAPt point;
        int32_t tag;
    };
    const float past = 1e-3f;
    const Row rows[] = {
        {"perpendicular under the sheet is shadowed", PointAt(2, 2, -1, 1, 0, 0), -2},
        {"perpendicular in the open is free", PointAt(10, 10, -1, 1, 0, 0), 0},
        {"just past perpendicular faces away", PointAt(10, 10, -1, 1, 0, -past), -1},
        {"nz = -0.05 faces away", PointAt(10, 10, -1, 1, 0, -0.05f), -1},
        {"nz = +0.05 under the sheet is shadowed", PointAt(2, 2, -1, 1, 0, 0.05f), -2},
        {"nz = +0.05 in the open is free", PointAt(10, 10, -1, 1, 0, 0.05f), 0},
        {"the ray starts 0.05 up: 0.04 below the sheet starts above it", PointAt(2, 2, -0.04f, 0, 0, 1), 0},
        {"the ray starts 0.05 up: 0.06 below the sheet hits it", PointAt(2, 2, -0.06f, 0, 0, 1), -2},
        {"facing down under the sheet counts as facing away", PointAt(2, 2, -1, 0, 0, -1), -1},
    };
    CObjTriMesh sheet = MakeGrid(4, 4);
    CORVAUndercuts uc;
    Prepare(uc, sheet);
    CObjPtCloud cloud;
    for (const Row& r : rows)
        cloud.AddPoint(r.point);
    const float share = uc.MarkUndercutPoints(sheet, cloud, Up);
    int marked = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(cloud.m_vPoints[i].tag, rows[i].tag) << rows[i].what;
        marked += rows[i].tag != 0;
    }
    EXPECT_FLOAT_EQ(share, static_cast<float>(marked) / static_cast<float>(std::size(rows)));
}

TEST(CORVAUndercutsAnalysis, ExclusionSegmentsReachSevenWithinTheirEnds)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // One segment along z through (20, 20): from z = -51 to z = 49.
    auto* seg = new CObjPtCloud;
    seg->SetName("SegInfoCld");
    seg->AddPoint(PointAt(20, 20, -1, 0, 0, 1));
    doc.AddObject(nullptr, seg, 0);

    struct Row {
        const char* what;
        CORVAPt point;
        int32_t tag;
    };
    // Every point faces away from d, so only the exclusion keeps it at 0.
    const Row rows[] = {
        {"on the line", PointAt(20, 20, 0, 0, 0, -1), 0},
        {"7.0 off the line", PointAt(27, 20, 0, 0, 0, -1), 0},
        {"7.01 off the line", PointAt(27.01f, 20, 0, 0, 0, -1), -1},
        {"at the upper end", PointAt(20, 23, 49, 0, 0, -1), 0},
        {"at the lower end", PointAt(20, 23, -51, 0, 0, -1), 0},
        {"beyond the upper end, within 7 of it", PointAt(20, 20, 49.5f, 0, 0, -1), -1},
        {"beyond the lower end, within 7 of it", PointAt(23, 20, -51.5f, 0, 0, -1), -1},
    };
    CObjTriMesh sheet = MakeGrid(4, 4);
    CORVAUndercuts uc;
    ASSERT_EQ(uc.m_pDoc, &doc);
    Prepare(uc, sheet);
    CObjPtCloud cloud;
    for (const Row& r : rows)
        cloud.AddPoint(r.point);
    uc.MarkUndercutPoints(sheet, cloud, Up);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(cloud.m_vPoints[i].tag, rows[i].tag) << rows[i].what;

    // Without the cloud nothing is excluded.
    doc.GetObjects().FindByName("SegInfoCld")->SetName("Other");
    uc.MarkUndercutPoints(sheet, cloud, Up);
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(cloud.m_vPoints[i].tag, -1) << rows[i].what;
}

TEST(CORVAUndercutsAnalysis, OverhangClassesWithoutGrowing)
{
    CObjTriMesh box = MakeBoxWithOverhang();
    CORVAUndercuts uc;
    std::vector<float> classes;
    ASSERT_EQ(uc.ComputeUndercutPercentage(box, Up, classes), 0);
    ASSERT_EQ(classes.size(), box.m_vPoints.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        const CORVAPt& p = box.m_vPoints[i];
        if (p.z == 4.0f && p.x > 10.2f && p.x < 12.8f) {
            EXPECT_EQ(classes[i], 1.0f) << "shelf underside " << i;
        } else if (p.x == 10.0f && p.z > 0.2f && p.z < 3.8f && p.y > 0.2f && p.y < 9.8f) {
            EXPECT_EQ(classes[i], 2.0f) << "wall under the shelf " << i;
        } else if (p.z == 6.0f) {
            EXPECT_EQ(classes[i], 0.0f) << "on the top " << i;
        }
    }
    // The shelf's outer wall is shadowed (its rays graze it), but the top
    // edge above it stays free: no growing here.
    int edge = 0;
    for (size_t i = 0; i < classes.size(); ++i) {
        const CORVAPt& p = box.m_vPoints[i];
        if (p.x == 13.0f && p.z == 5.5f && p.y > 0.2f && p.y < 9.8f) {
            EXPECT_EQ(classes[i], 2.0f);
        }
        if (p.x == 13.0f && p.z == 6.0f) {
            EXPECT_EQ(classes[i], 0.0f);
            ++edge;
        }
    }
    EXPECT_EQ(edge, 21);

    // The mesh without the triangles at an undercut vertex.
    CObjTriMesh kept;
    ASSERT_EQ(uc.ComputeUndercuts(box, Up, kept), 0);
    int dropped = 0;
    for (const CORVAMeshTri& tri : box.m_vTriangles) {
        const bool undercut = classes[static_cast<size_t>(tri.i0)] > 0 || classes[static_cast<size_t>(tri.i1)] > 0 ||
                              classes[static_cast<size_t>(tri.i2)] > 0;
        EXPECT_EQ(tri.tag, undercut ? -1 : 0);
        dropped += undercut;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(kept.GetNumTriangles(), box.GetNumTriangles() - dropped);
    for (const CORVAPt& p : kept.m_vPoints)
        EXPECT_FALSE(p.z == 4.0f && p.x > 10.2f && p.x < 12.8f);
}

TEST(CORVAUndercutsAnalysis, ClassesOfATurnedCopy)
{
    // The box turned by a quarter turn about x (its top now faces -y) has the
    // classes of the upright box when d is turned alike.
    CObjTriMesh upright = MakeBoxWithOverhang();
    CObjTriMesh turned = upright;
    for (CORVAPt& p : turned.m_vPoints) {
        const float y = p.y, z = p.z;
        p.y = -z;
        p.z = y;
    }
    turned.UpdateNormals(false);
    turned.ComputeBoundingBox();
    const float d[3] = {0.0f, -1.0f, 0.0f};
    CORVAUndercuts uc;
    std::vector<float> expected, got;
    uc.ComputeUndercutPercentage(upright, Up, expected);
    uc.ComputeUndercutPercentage(turned, d, got);
    ASSERT_EQ(got.size(), expected.size());
    int differ = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differ += got[i] != expected[i];
    EXPECT_LE(differ, static_cast<int>(got.size()) / 100);
    // The input keeps its vertices.
    EXPECT_EQ(turned.m_vPoints[0].z, upright.m_vPoints[0].y);

    // The tilted jaw has both kinds along +z and none along its own axis.
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    int counts[2][3] = {};
    uc.ComputeUndercutPercentage(jaw, Up, got);
    for (const float c : got)
        ++counts[0][static_cast<int>(c)];
    uc.ComputeUndercutPercentage(jaw, TiltedJawAxis().data(), got);
    for (const float c : got)
        ++counts[1][static_cast<int>(c)];
    EXPECT_GT(counts[0][1], 0);
    EXPECT_GT(counts[0][2], 0);
    EXPECT_EQ(counts[1][0], jaw.GetNumPoints());
}

TEST(CORVAUndercutsAnalysis, ShowUndercutsForDirectionTurnsACopy)
{
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    const std::vector<CORVAPt> before = jaw.m_vPoints;
    LogCapture log;
    CORVAUndercuts uc;
    uc.m_pMonitor = log.Monitor();
    std::vector<float> depths;
    float largest = -1.0f;
    const auto axis = TiltedJawAxis();
    ASSERT_EQ(uc.ShowUndercutsForDirection(jaw, axis.data(), depths, largest), 0);
    EXPECT_TRUE(log.Contains("***Show Undercuts using direction: 0.000000 / -0.207912 / 0.978148\n")) << log.Text();
    EXPECT_TRUE(log.Contains("0.000000 percent undercuts\n"));
    ASSERT_EQ(depths.size(), before.size());
    for (const float v : depths)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(largest, 0.0f);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(jaw.m_vPoints[i].y, before[i].y);
}

TEST(CORVAUndercutsAnalysis, GrowingMarksOneRing)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    CORVAUndercuts uc;
    Prepare(uc, grid);
    for (CORVAPt& p : uc.m_WorkCloud.m_vPoints)
        p.tag = 0;
    const int centre = 3 * 7 + 3;
    uc.m_WorkCloud.m_vPoints[static_cast<size_t>(centre)].tag = -1;
    uc.GrowUndercutMarks(grid, uc.m_WorkCloud);
    std::vector<bool> ring(grid.m_vPoints.size(), false);
    for (const CORVAMeshTri& tri : grid.m_vTriangles)
        if (tri.i0 == centre || tri.i1 == centre || tri.i2 == centre)
            for (int k = 0; k < 3; ++k)
                ring[static_cast<size_t>(tri.Corner(k))] = true;
    for (size_t i = 0; i < ring.size(); ++i)
        EXPECT_EQ(uc.m_WorkCloud.m_vPoints[i].tag, ring[i] ? -2 : 0) << i;
}

TEST(CORVAUndercutsAnalysis, HullDistanceCases)
{
    // A hull sheet 4 x 4 in z = 0 facing +z; the analysed mesh's mean edge
    // sets the smoothing radius.
    CObjTriMesh hull = MakeGrid(4, 4);
    CObjTriMesh analysed = MakeGrid(4, 4);
    CORVAUndercuts uc;
    uc.m_pMesh = &analysed;
    CObjPtCloud cloud;
    cloud.AddPoint(PointAt(2, 2, -3, 0, 0, 1));    // 3 below, facing the hull
    cloud.AddPoint(PointAt(2, 2, -30, 0, 0, 1));   // nothing within 10
    cloud.AddPoint(PointAt(1, 1, 0, 0, 0, 1));     // on the hull
    cloud.AddPoint(PointAt(3, 3, -3, 0, 0, 1));    // free: not measured
    cloud.AddPoint(PointAt(2, 2, 3, 0, 0, -1));    // facing away from every hull triangle
    for (int i = 0; i < 3; ++i)
        cloud.m_vPoints[static_cast<size_t>(i)].tag = -2;
    cloud.m_vPoints[3].tag = 0;
    cloud.m_vPoints[4].tag = -1;
    std::vector<float> depths{7.0f};
    uc.ComputeHullDistances(cloud, hull, depths);
    ASSERT_EQ(depths.size(), 5u);
    EXPECT_FLOAT_EQ(depths[0], -3.0f);
    EXPECT_FLOAT_EQ(depths[1], -10.0f);
    EXPECT_EQ(depths[2], 0.0f);
    EXPECT_EQ(depths[3], 0.0f);
    EXPECT_FLOAT_EQ(depths[4], -10.0f);
}

TEST(CORVAUndercutsAnalysis, MeanSmoothingIsOneSimultaneousPass)
{
    // Three points on a line 1 apart, radius 1: each takes the mean of
    // itself and its neighbours as they were before the pass.
    CObjPtCloud cloud;
    const float values[3] = {-3.0f, 0.0f, -6.0f};
    for (int i = 0; i < 3; ++i) {
        CORVAPt p = PointAt(static_cast<float>(i), 0, 0, 1, 0, 0);
        p.nx = values[i];
        p.ny = 0.5f;
        p.nz = 0.5f;
        cloud.AddPoint(p);
    }
    CORVAUndercuts uc;
    uc.SmoothCloudValues(cloud, 1.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[0].nx, -1.5f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[1].nx, -3.0f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[2].nx, -3.0f);
    EXPECT_EQ(cloud.m_vPoints[1].ny, 0.0f);
    EXPECT_EQ(cloud.m_vPoints[1].nz, 0.0f);

    CObjPtCloud median;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p = PointAt(static_cast<float>(i), 0, 0, 1, 0, 0);
        p.nx = values[i];
        median.AddPoint(p);
    }
    uc.SmoothCloudValuesMedian(median, 1.0f);
    // Sorted neighbour values, element count / 2.
    EXPECT_EQ(median.m_vPoints[0].nx, 0.0f);    // {-3, 0}
    EXPECT_EQ(median.m_vPoints[1].nx, -3.0f);   // {-6, -3, 0}
    EXPECT_EQ(median.m_vPoints[2].nx, 0.0f);    // {-6, 0}
}

TEST(CORVAUndercutsAnalysis, LongestBorderAndItsLargestDepth)
{
    CORVAUndercuts uc;
    // A closed mesh has none, and the output is emptied.
    CObjTriMesh cube = MakeCube();
    CObjPtCloud border;
    border.AddPoint(PointAt(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(uc.GetLongestBorder(cube, border), -1);
    EXPECT_EQ(border.GetNumPoints(), 0);

    // A sheet of 2 x 3 squares: one loop of 10 points, each tagged with the
    // edge code whose first corner lies under it.
    CObjTriMesh sheet = MakeGrid(2, 3);
    ASSERT_EQ(uc.GetLongestBorder(sheet, border), 0);
    ASSERT_EQ(border.GetNumPoints(), 10);
    std::vector<float> values(sheet.m_vPoints.size(), 0.0f);
    for (const CORVAPt& p : border.m_vPoints) {
        const CORVAMeshTri& tri = sheet.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const CORVAPt& v = sheet.m_vPoints[static_cast<size_t>(tri.Corner(p.tag % 3))];
        EXPECT_EQ(v.x, p.x);
        EXPECT_EQ(v.y, p.y);
    }
    // The inner vertices (1, 1), (1, 2) are deeper than any border vertex.
    values[static_cast<size_t>(1 * 3 + 1)] = -9.0f;
    values[static_cast<size_t>(2 * 3 + 1)] = -8.0f;
    values[0] = -0.25f;
    values[static_cast<size_t>(3 * 3 + 2)] = -1.5f;
    EXPECT_FLOAT_EQ(uc.MaxDistanceAtLongestBorder(sheet, values, border), 1.5f);
    border.m_vPoints.pop_back();
    EXPECT_EQ(uc.MaxDistanceAtLongestBorder(sheet, values, border), 0.0f);

    // Two loops of the same size: the first one found.
    CObjTriMesh ring = MakeAnnulus(12);
    ASSERT_EQ(uc.GetLongestBorder(ring, border), 0);
    EXPECT_EQ(border.GetNumPoints(), 12);
}

TEST(CORVAUndercutsAnalysis, NoHullLeavesDepthsAndTagsAlone)
{
    // No vertices: no hull, and the share of nothing is 0.
    CORVAUndercuts uc;
    CObjTriMesh empty;
    std::vector<float> depths{1.0f, 2.0f};
    float largest = 5.0f;
    EXPECT_EQ(uc.ShowUndercuts(empty, Up, depths, largest), -1);
    EXPECT_EQ(depths, (std::vector<float>{1.0f, 2.0f}));
    CObjPtCloud none;
    EXPECT_EQ(uc.MarkUndercutPoints(empty, none, Up), 0.0f);

    // Two tiny triangles 1000 apart: the raster at half their edge is refused.
    CObjTriMesh far =
        MakeMeshOf({{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {1000, 0, 0}, {1000.01f, 0, 0}, {1000, 0.01f, 0}},
                   {{0, 1, 2}, {3, 4, 5}});
    for (size_t i = 0; i < far.m_vPoints.size(); ++i)
        far.m_vPoints[i].tag = static_cast<int32_t>(100 + i);
    EXPECT_EQ(uc.ShowUndercuts(far, Up, depths, largest), -1);
    EXPECT_EQ(depths, (std::vector<float>{1.0f, 2.0f}));
    for (size_t i = 0; i < far.m_vPoints.size(); ++i)
        EXPECT_EQ(far.m_vPoints[i].tag, static_cast<int32_t>(100 + i));
}

TEST(CORVAUndercutsAnalysis, HullVariantsOverTheBorderSamples)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    const MushroomSize size;
    CObjTriMesh mesh = MakeMushroom(size);
    CORVAUndercuts uc;
    std::vector<float> depths;
    ASSERT_EQ(uc.ShowUndercutsSampledHull(mesh, Up, depths), 0);
    ASSERT_EQ(depths.size(), mesh.m_vPoints.size());
    // The samples cover the band along the plate's rim only: the stem lies
    // above their tangent planes, and only marked vertices get a depth.
    for (size_t i = 0; i < depths.size(); ++i) {
        EXPECT_LE(depths[i], 0.0f) << i;
        if (uc.m_WorkCloud.m_vPoints[i].tag == 0) {
            EXPECT_EQ(depths[i], 0.0f) << i;
        }
        if (std::hypot(mesh.m_vPoints[i].x, mesh.m_vPoints[i].y) < size.r2 + 0.5f) {
            EXPECT_EQ(depths[i], 0.0f) << i;
        }
    }
    CORVAObject* samples = doc.GetObjects().FindByStatus("Hull");
    ASSERT_NE(samples, nullptr);
    auto* cloud = dynamic_cast<CObjPtCloud*>(samples);
    ASSERT_NE(cloud, nullptr);
    ASSERT_GT(cloud->GetNumPoints(), 0);
    for (const CORVAPt& q : cloud->m_vPoints)
        ASSERT_GT(std::hypot(q.x, q.y), size.plateRadius - 2.0f);
    EXPECT_EQ(samples->GetVisible(), 0);

    // The samples meshed into a hull: depths below it for marked vertices
    // only, one foot point per depth, and the hull added hidden as a valid
    // mesh. (The mesher turns the open band by ray tests, not by the
    // samples' normals, so which side counts as below is its choice.)
    std::vector<float> meshed{4.0f};
    CObjPtCloud feet;
    ASSERT_EQ(uc.ShowUndercutsMeshedHull(mesh, Up, meshed, &feet), 0);
    ASSERT_EQ(meshed.size(), mesh.m_vPoints.size());
    int below = 0;
    for (size_t i = 0; i < meshed.size(); ++i) {
        EXPECT_LE(meshed[i], 0.0f) << i;
        if (uc.m_WorkCloud.m_vPoints[i].tag == 0) {
            EXPECT_EQ(meshed[i], 0.0f) << i;
        }
        below += meshed[i] < 0.0f ? 1 : 0;
    }
    EXPECT_GT(below, 0);
    EXPECT_EQ(feet.GetNumPoints(), below);
    for (const CORVAPt& foot : feet.m_vPoints) {
        ASSERT_GE(foot.tag, 0);
        ASSERT_LT(foot.tag, static_cast<int32_t>(meshed.size()));
        EXPECT_LT(meshed[static_cast<size_t>(foot.tag)], 0.0f);
    }
    std::vector<CORVAObject*> hulls;
    doc.GetObjects().CollectByStatus("Hull", hulls);
    const CObjTriMesh* hull = nullptr;
    for (CORVAObject* object : hulls)
        if (auto* m = dynamic_cast<const CObjTriMesh*>(object))
            hull = m;
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetVisible(), 0);
    const auto check = CheckMesh(*hull);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();

    // Without a boundary loop both give -1.
    CObjTriMesh cube = MakeCube(5.0f);
    EXPECT_EQ(uc.ShowUndercutsSampledHull(cube, Up, depths), -1);
    EXPECT_EQ(uc.ShowUndercutsMeshedHull(cube, Up, depths), -1);
}

TEST(CORVAUndercutsAnalysis, ThreadCountChangesNothing)
{
    const MushroomSize size;
    std::vector<float> mushroom[2];
    std::vector<int32_t> tags[2];
    std::vector<float> jaw[2];
    float jawLargest[2] = {0.0f, 0.0f};
    const int threads[2] = {1, 16};
    for (int run = 0; run < 2; ++run) {
        ThreadOverride override(threads[run]);
        CObjTriMesh mesh = MakeMushroom(size);
        CObjTriMesh hull = MakeMushroomHull(size);
        CORVAUndercuts uc;
        mushroom[run] = DepthsBelow(uc, mesh, hull);
        for (const CORVAPt& p : uc.m_WorkCloud.m_vPoints)
            tags[run].push_back(p.tag);

        CObjTriMesh tilted = MakeTiltedDentateJaw();
        CORVAUndercuts show;
        ASSERT_EQ(show.ShowUndercuts(tilted, Up, jaw[run], jawLargest[run]), 0);
    }
    EXPECT_EQ(tags[0], tags[1]);
    ASSERT_EQ(mushroom[0].size(), mushroom[1].size());
    for (size_t i = 0; i < mushroom[0].size(); ++i)
        ASSERT_EQ(mushroom[0][i], mushroom[1][i]) << i;
    ASSERT_EQ(jaw[0].size(), jaw[1].size());
    for (size_t i = 0; i < jaw[0].size(); ++i)
        ASSERT_EQ(jaw[0][i], jaw[1][i]) << i;
    EXPECT_EQ(jawLargest[0], jawLargest[1]);
    // Seen along +z, 12° off its axis, the jaw's walls lie below the hull.
    int undercut = 0;
    for (const float v : jaw[0])
        undercut += v < 0.0f;
    EXPECT_GT(undercut, 0);
}

}   // namespace
