// Segmentation along the preparation line: sectors, the sector split of the
// synthetic stump (cloud and mesh), band marking with region growing, and
// the undercut flags of hand-made runs.

#include "prepline/detection/CORVAPLSegmentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLUndercuts.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::StumpShape;

constexpr float Pi = 3.14159265f;

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

std::string StatusText(CORVAApp& app)
{
    std::string text;
    app.GetStatusText(text, 0);
    return text;
}

// A horizontal ring of n points at radius r and height z, point k in the
// middle of sector k, counter-clockwise, with normals towards the axis (as
// the stump detection leaves them): the positive side is above.
CObjPtCloud RingLine(int n, float r, float z, int first = 0, int count = -1)
{
    CObjPtCloud line;
    if (count < 0)
        count = n;
    for (int j = 0; j < count; ++j) {
        const float a = 2.0f * Pi * (static_cast<float>(first + j) + 0.5f) / static_cast<float>(n);
        CORVAPt p = At(r * std::cos(a), r * std::sin(a), z);
        p.nx = -std::cos(a);
        p.ny = -std::sin(a);
        line.AddPoint(p);
    }
    line.SetObjectTag(first);
    return line;
}

TEST(PLSegmentation, Sectors)
{
    struct Case {
        float x, y;
        int N;
        int sector;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 8, 0},            // on the axis
        {0.00005f, -0.00005f, 8, 0},   // within 0.0001 of it
        {1.0f, 0.0f, 8, 0},
        {0.0f, 1.0f, 4, 1},
        {-1.0f, 0.0f, 4, 2},
        {0.0f, -1.0f, 4, 3},
        {1.0f, -1e-7f, 4, 0},   // a full turn
        {std::cos(0.99f * 2.0f * Pi), std::sin(0.99f * 2.0f * Pi), 80, 79},
        {std::cos(0.26f), std::sin(0.26f), 24, 0},
        {std::cos(0.27f), std::sin(0.27f), 24, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVAPLSegmentation::GetSector(At(c.x, c.y, 5.0f), c.N), c.sector) << c.x << ", " << c.y;
}

TEST(PLSegmentation, SplitTheStumpAtItsShoulderLine)
{
    const StumpShape shape;
    CObjPtCloud stump = orvena::test::MakeStumpCloud(shape, 0.1f);
    stump.AddPoint(At(0.0f, 0.0f, 7.5f));   // the top on the axis: sector 0
    const CObjPtCloud line = RingLine(80, StumpShape::ShoulderRadius, StumpShape::ShoulderHeight);
    CORVAPLSegmentation segmentation;
    CObjPtCloud cap, jaw;
    ASSERT_EQ(segmentation.SplitCloud(stump, line, cap, jaw), 0);
    ASSERT_EQ(cap.GetNumPoints() + jaw.GetNumPoints(), stump.GetNumPoints());
    // The shoulder itself lies on the side planes: signed distance 0 is jaw.
    int onShoulder = 0;
    for (const CORVAPt& p : cap.m_vPoints)
        EXPECT_GT(p.z, StumpShape::ShoulderHeight);
    for (const CORVAPt& p : jaw.m_vPoints) {
        EXPECT_LE(p.z, StumpShape::ShoulderHeight);
        onShoulder += p.z == StumpShape::ShoulderHeight;
    }
    EXPECT_GT(onShoulder, 0);
    EXPECT_EQ(cap.m_vPoints.back().z, 7.5f);
    float box[6];
    cap.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_NEAR(box[5], 7.5f, 1e-5f);

    // The mesh: a triangle is cap only with all three corners above.
    CObjTriMesh mesh = orvena::test::MakeStumpMesh(shape, 120, 0.1f);
    CObjTriMesh capMesh, jawMesh;
    ASSERT_EQ(segmentation.SplitMesh(mesh, line, capMesh, jawMesh), 0);
    EXPECT_EQ(capMesh.GetNumTriangles() + jawMesh.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_GT(capMesh.GetNumTriangles(), 0);
    for (const CORVAMeshTri& t : capMesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(capMesh.m_vPoints[static_cast<size_t>(t.Corner(k))].z, StumpShape::ShoulderHeight);
    for (const CORVAMeshTri& t : jawMesh.m_vTriangles) {
        bool below = false;
        for (int k = 0; k < 3; ++k)
            below = below || jawMesh.m_vPoints[static_cast<size_t>(t.Corner(k))].z <= StumpShape::ShoulderHeight;
        EXPECT_TRUE(below);
    }
    // Each vertex is copied once per output.
    EXPECT_LE(capMesh.GetNumPoints() + jawMesh.GetNumPoints(), mesh.GetNumPoints() + 2 * 120 + 2);

    // A line without side planes splits nothing.
    CObjPtCloud onePoint = RingLine(80, 3.6f, 3.0f, 0, 1);
    CObjPtCloud a, b;
    EXPECT_EQ(segmentation.SplitCloud(stump, onePoint, a, b), -1);
    EXPECT_EQ(a.GetNumPoints() + b.GetNumPoints(), 0);
}

TEST(PLSegmentation, BandAndRegionGrowing)
{
    orvena::test::LogCapture log;
    CORVAApp app;
    const StumpShape shape;
    CObjPtCloud stump = orvena::test::MakeStumpCloud(shape, 0.1f);
    const CObjPtCloud ring = RingLine(80, StumpShape::ShoulderRadius, StumpShape::ShoulderHeight);
    CObjPtCloud line = ring;
    CORVAPLSegmentation segmentation;
    segmentation.m_pMonitor = log.Monitor();
    segmentation.m_pApp = &app;
    CObjPtCloud cap, jaw;
    ASSERT_EQ(segmentation.SegmentObject(stump, line, cap, jaw), 0);
    EXPECT_EQ(cap.GetNumPoints() + jaw.GetNumPoints(), stump.GetNumPoints());
    // The band on the positive side and all above it; the negative band
    // stops the growing before it reaches the root.
    for (const CORVAPt& p : cap.m_vPoints) {
        EXPECT_GE(p.z, StumpShape::ShoulderHeight);
        EXPECT_EQ(p.tag, 1);
    }
    for (const CORVAPt& p : jaw.m_vPoints)
        EXPECT_LT(p.z, StumpShape::ShoulderHeight);
    EXPECT_TRUE(log.Contains("Segmenting object")) << log.Text();
    EXPECT_EQ(StatusText(app), "Ready");
    // The growing radius is capped at 0.2 for a sparse cloud (3a above it):
    // the split is the same.
    CObjPtCloud sparse = orvena::test::MakeStumpCloud(shape, 0.12f);
    ASSERT_GT(3.0f * (sparse.ComputeBoundingBox(), sparse.GetAveragePointDistance()), 0.2f);
    CObjPtCloud sparseCap, sparseJaw;
    ASSERT_EQ(segmentation.SegmentObject(sparse, line, sparseCap, sparseJaw), 0);
    for (const CORVAPt& p : sparseCap.m_vPoints)
        EXPECT_GE(p.z, StumpShape::ShoulderHeight);
    for (const CORVAPt& p : sparseJaw.m_vPoints)
        EXPECT_LT(p.z, StumpShape::ShoulderHeight);

    // A line away from the object: no seed, outputs unchanged.
    CObjPtCloud far = RingLine(80, 20.0f, 3.0f);
    CObjPtCloud farCap, farJaw;
    farJaw.AddPoint(At(1, 2, 3));
    EXPECT_EQ(segmentation.SegmentObject(stump, far, farCap, farJaw), -1);
    EXPECT_EQ(farCap.GetNumPoints(), 0);
    EXPECT_EQ(farJaw.GetNumPoints(), 1);
    EXPECT_EQ(StatusText(app), "Segmenting object...");
}

TEST(PLSegmentation, RegionOfALineOfAnyShape)
{
    // A grid in the plane z = 0 and a square line around the origin; the
    // grid points on the line (s . q = s . m) are marked +1.
    CObjPtCloud grid;
    for (int i = -30; i <= 30; ++i)
        for (int j = -30; j <= 30; ++j)
            grid.AddPoint(At(0.05f * static_cast<float>(i), 0.05f * static_cast<float>(j), 0.0f));
    CObjPtCloud line;
    // The band covers 0.6 about each segment's midpoint: sides in steps of 0.1.
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 20; ++k) {
            const float t = static_cast<float>(k) / 20.0f;
            CORVAPt p = At(corners[c][0] + t * (corners[c + 1][0] - corners[c][0]),
                           corners[c][1] + t * (corners[c + 1][1] - corners[c][1]), 0.0f);
            p.nz = 1.0f;
            line.AddPoint(p);
        }
    CORVAPLSegmentation segmentation;
    CObjPtCloud inner, outer;
    ASSERT_EQ(segmentation.SegmentObject(grid, line, inner, outer), 0);
    // (b - a) x +z points outwards for this counter-clockwise square: the
    // positive side is outside, the region is the outer frame.
    for (const CORVAPt& p : inner.m_vPoints)
        EXPECT_GE(std::max(std::fabs(p.x), std::fabs(p.y)), 1.0f - 1e-5f) << p.x << ", " << p.y;
    for (const CORVAPt& p : outer.m_vPoints)
        EXPECT_LT(std::max(std::fabs(p.x), std::fabs(p.y)), 1.0f);
    EXPECT_GT(inner.GetNumPoints(), 0);
    EXPECT_GT(outer.GetNumPoints(), 0);
}

TEST(PLSegmentation, AnEarlierSegmentKeepsItsMark)
{
    // A 1 x 0.4 rectangle whose upper side carries flipped normals, so that
    // the two long sides judge the inside differently: q (0.2 from both)
    // keeps the -1 of the lower side, q2 (near the upper side only) gets +1.
    CObjPtCloud object;
    for (int i = -10; i <= 30; ++i)
        for (int j = -10; j <= 18; ++j)
            object.AddPoint(At(0.05f * static_cast<float>(i), 0.05f * static_cast<float>(j) + 0.01f, 0.0f));
    object.AddPoint(At(0.5f, 0.2f, 0.0f));
    object.AddPoint(At(0.5f, 0.35f, 0.0f));
    CObjPtCloud line;
    const float corners[4][3] = {{0, 0, 1}, {1, 0, 1}, {1, 0.4f, -1}, {0, 0.4f, -1}};
    for (const auto& c : corners) {
        CORVAPt p = At(c[0], c[1], 0.0f);
        p.nz = c[2];
        line.AddPoint(p);
    }
    CObjPtCloud first, second;
    CORVAPLSegmentation().SegmentObject(object, line, first, second);
    const size_t n = object.m_vPoints.size();
    EXPECT_EQ(object.m_vPoints[n - 2].tag, -1);
    EXPECT_EQ(object.m_vPoints[n - 1].tag, 1);
}

TEST(PLSegmentation, UndercutFlags)
{
    const int N = 40;
    const CObjPtCloud line = RingLine(N, 3.6f, 3.0f);
    // Runs between the heights 2.8 (upper) and 2.2 (lower) at radius 3.6.
    const auto run = [&](int first, int count) {
        CORVAPLSegmentation::UndercutRuns runs;
        runs.push_back(std::make_unique<CObjPtCloud>(RingLine(N, 3.6f, 2.8f, first, count)));
        runs.push_back(std::make_unique<CObjPtCloud>(RingLine(N, 3.6f, 2.2f, first, count)));
        runs[0]->SetObjectTag(first);   // copies leave the object tag behind
        runs[1]->SetObjectTag(-1);
        return runs;
    };
    // Probe points at radius 3.4 in the middle of a sector.
    const auto probe = [&](int sector, float z) {
        const float a = 2.0f * Pi * (static_cast<float>(sector) + 0.5f) / static_cast<float>(N);
        return At(3.4f * std::cos(a), 3.4f * std::sin(a), z);
    };
    struct Case {
        const char* name;
        int first, count;
        int sector;
        float z;
        uint8_t flag;
    };
    const std::vector<Case> cases = {
        {"inside", 5, 6, 7, 2.5f, 2},
        {"above the upper line", 5, 6, 7, 2.9f, 0},
        {"above the prep line", 5, 6, 7, 3.2f, 1},
        {"below the lower line", 5, 6, 7, 2.1f, 0},
        {"sector of the last point", 5, 6, 10, 2.5f, 0},
        {"sector of the last segment", 5, 6, 9, 2.5f, 2},
        {"before the run", 5, 6, 4, 2.5f, 0},
        {"across sector 0", N - 2, 5, 1, 2.5f, 2},
        {"across sector 0, behind", N - 2, 5, 2, 2.5f, 0},
        {"across sector 0, start", N - 2, 5, N - 2, 2.5f, 2},
        {"full ring", 0, N, 23, 2.5f, 2},
        {"full ring, last sector", 0, N, N - 1, 2.5f, 2},
        // Sector 0 for the axis, whose depth is its distance from the run.
        {"on the axis", N - 1, 3, 0, 2.5f, 2},
        // One segment (first and last segment in the same sector) covers
        // that sector alone.
        {"one segment", 5, 2, 5, 2.5f, 2},
        {"one segment, elsewhere", 5, 2, 20, 2.5f, 0},
        {"on the axis, run elsewhere", 1, 6, 0, 2.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjPtCloud object;
        const bool onAxis = std::string(c.name).find("axis") != std::string::npos;
        object.AddPoint(onAxis ? At(0, 0, 2.5f) : probe(c.sector, c.z));
        std::vector<uint8_t> flags(1, 0);
        std::vector<float> depths(1, 0.0f);
        CORVAPLSegmentation segmentation;
        ASSERT_EQ(segmentation.ClassifyCloudForUndercuts(object, line, run(c.first, c.count), flags, depths), 0);
        EXPECT_EQ(flags[0], c.flag);
        if (c.flag & 2)
            EXPECT_NEAR(depths[0], onAxis ? 3.6f : 0.2f, 0.02f);
        else
            EXPECT_EQ(depths[0], 0.0f);
    }

    // The mesh twin on the stump with a recess; arrays shorter than the
    // vertices are refused untouched.
    StumpShape shape;
    shape.recessDepth = 0.3f;
    shape.recessFrom = 5.0f * 2.0f * Pi / N;
    shape.recessTo = 11.0f * 2.0f * Pi / N;
    CObjTriMesh mesh = orvena::test::MakeStumpMesh(shape, 160, 0.1f);
    std::vector<uint8_t> flags(mesh.m_vPoints.size(), 0);
    std::vector<float> depths(mesh.m_vPoints.size(), 0.0f);
    CORVAPLSegmentation segmentation;
    ASSERT_EQ(segmentation.ClassifyMeshForUndercuts(mesh, line, run(5, 6), flags, depths), 0);
    int inUndercut = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        const CORVAPt& v = mesh.m_vPoints[i];
        EXPECT_EQ(flags[i] & 1, v.z > 3.0f ? 1 : 0);
        if (flags[i] & 2) {
            ++inUndercut;
            EXPECT_GT(v.z, 2.19f);
            EXPECT_LT(v.z, 2.81f);
            EXPECT_GT(depths[i], 0.0f);
            EXPECT_LT(depths[i], 0.35f);
        }
    }
    EXPECT_GT(inUndercut, 0);
    std::vector<uint8_t> few(3, 7);
    EXPECT_EQ(segmentation.ClassifyMeshForUndercuts(mesh, line, run(5, 6), few, depths), -1);
    EXPECT_EQ(few, std::vector<uint8_t>(3, 7));
}

TEST(PLSegmentation, UndercutsOfTheDetectedStump)
{
    // The stump detection's chain in its axis frame: slices, undercut runs,
    // then the flags of the mesh vertices. The recess (0.3 deep between the
    // heights 2.2 and 2.8) spans the angles 20.5 to 32.5 slice steps.
    const int n = 80;
    const float step = 2.0f * Pi / static_cast<float>(n);
    StumpShape shape;
    shape.recessDepth = 0.3f;
    shape.recessFrom = 20.5f * step;
    shape.recessTo = 32.5f * step;
    CObjTriMesh stump = orvena::test::MakeStumpMesh(shape, 160, 0.05f);
    CORVAPLDetection detector;
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, n, line), 0);
    std::vector<CORVAPLSlice> slices = detector.m_vSavedSlices;
    CORVAPLSegmentation::UndercutRuns runs;
    ASSERT_EQ(CORVAPLUndercuts().FindUndercuts(slices, runs), 0);
    ASSERT_EQ(runs.size(), 2u);

    CORVAPtCloudFunc cloudFunc;
    CObjTriMesh work = stump;
    for (CORVAPt& v : work.m_vPoints)
        cloudFunc.TransformPoint(v, v, detector.m_fFrameRotation, detector.m_fFrameTranslation);
    for (CORVAPt& p : line.m_vPoints)
        cloudFunc.TransformPoint(p, p, detector.m_fFrameRotation, detector.m_fFrameTranslation);
    std::vector<uint8_t> flags(work.m_vPoints.size(), 0);
    std::vector<float> depths(work.m_vPoints.size(), 0.0f);
    CORVAPLSegmentation segmentation;
    ASSERT_EQ(segmentation.ClassifyMeshForUndercuts(work, line, runs, flags, depths), 0);
    int inRecess = 0, flagged = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        const CORVAPt& v = stump.m_vPoints[i];
        float angle = std::atan2(v.y, v.x);
        if (angle < 0.0f)
            angle += 2.0f * Pi;
        // The run covers the sectors from its first slice (21) to the one
        // before its last (32).
        const bool recessed = angle > 21.0f * step && angle < 32.0f * step && v.z > 2.25f && v.z < 2.75f &&
                              std::hypot(v.x, v.y) < shape.Radius(2.5f, 0.0f) - 0.2f;
        if (v.z > 3.05f || v.z < 2.95f) {
            EXPECT_EQ(flags[i] & 1, v.z > 3.0f ? 1 : 0) << v.z;
        }
        if (flags[i] & 2) {
            ++flagged;
            EXPECT_GT(angle, shape.recessFrom - step);
            EXPECT_LT(angle, shape.recessTo + step);
            EXPECT_GT(v.z, 2.1f);
            EXPECT_LT(v.z, StumpShape::ShoulderHeight);   // up to the shoulder's edge
            EXPECT_GT(depths[i], 0.0f);
            EXPECT_LT(depths[i], 0.4f);
        }
        if (recessed) {
            ++inRecess;
            EXPECT_EQ(flags[i] & 2, 2) << angle << " " << v.z;
        }
    }
    EXPECT_GT(inRecess, 0);
    EXPECT_GE(flagged, inRecess);
}

}   // namespace
