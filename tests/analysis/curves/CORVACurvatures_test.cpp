// The curvature estimators of meshes: normal sections on known surfaces
// (plane, sphere, cylinder), the failure counters, the normal-variation value,
// the helpers, and equal results for any thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SyntheticJaw.h"

namespace {

// MakeGrid(n, n) scaled to squares of `spacing` mm.
CObjTriMesh FineGrid(int n, float spacing)
{
    // MakeGrid(n, n) gives n + 1 vertices per row, so vertex (column, row) has index row * (n + 1)
    // + column. The tests below pick their vertices this way.
    CObjTriMesh mesh = orvena::test::MakeGrid(n, n);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= spacing;
        p.y *= spacing;
    }
    // The points were moved directly in the vertex array, so the stored normals and bounding box
    // are brought up to date before the mesh is handed out.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A snapshot of the five failure counters. The member order matters: Read and the case tables fill
// it by position.
struct Counters {
    int init, slice, len1, len2, calc;
};
Counters Read(const CORVACurvatures& c) { return {c.InitError, c.SliceError, c.Len1Error, c.Len2Error, c.CalcError}; }

// Builds a section as the fit expects it: y runs along the section and z along the vertex normal.
// x keeps its default.
CObjPtCloud Cloud(const std::vector<std::pair<float, float>>& yz)
{
    CObjPtCloud cloud;
    for (auto [y, z] : yz) {
        CORVAPt p;
        p.y = y;
        p.z = z;
        cloud.AddPoint(p);
    }
    return cloud;
}

// Points of z = a·y² at y = -0.8 … 0.8.
CObjPtCloud Parabola(float a)
{
    // Nine points symmetric about y = 0. With z = a·y² the expected fit result is -2a, so a = -0.1
    // gives 0.2.
    std::vector<std::pair<float, float>> yz;
    for (int k = -4; k <= 4; ++k) {
        const float y = 0.2f * static_cast<float>(k);
        yz.emplace_back(y, a * y * y);
    }
    return Cloud(yz);
}

TEST(CORVACurvatures, RecordLayoutIsFixed)
{
    // The curvature colour map reads the records as raw memory.
    const CSectionCurvature fresh;
    // A fresh record must be all zero and invalid, the same state that a run over all vertices
    // with a section count of 0 is expected to store.
    EXPECT_EQ(fresh.mean, 0.0f);
    EXPECT_EQ(fresh.maxPositive, 0.0f);
    EXPECT_EQ(fresh.minNegative, 0.0f);
    EXPECT_EQ(fresh.minPositive, 0.0f);
    EXPECT_EQ(fresh.maxNegative, 0.0f);
    EXPECT_EQ(fresh.valid, 0);
}

// The sign convention is that a section falling away from the normal is positive, as on a bump. A
// fit that cannot be made returns -1, while a steep one is cut to ±50: Parabola(-30) would give 60
// and comes back as 50.
TEST(CORVACurvatures, SectionFitGivesMinusTwiceTheSquareTermWithinFifty)
{
    struct Case {
        const char* what;
        CObjPtCloud cloud;
        float expected;
    };
    // In the cubic row z = 0.125·y³ - 0.1·y² at points that are not symmetric about y = 0. A fit
    // without a cubic term would let y³ leak into the square term and miss 0.2.
    const Case cases[] = {
        {"bends away from the normal", Parabola(-0.1f), 0.2f},
        {"bends towards the normal", Parabola(0.25f), -0.5f},
        {"straight", Parabola(0.0f), 0.0f},
        {"cubic term does not count",
         Cloud({{-0.5f, 0.125f * -0.125f - 0.1f * 0.25f},
                {-0.2f, 0.125f * -0.008f - 0.1f * 0.04f},
                {0.3f, 0.125f * 0.027f - 0.1f * 0.09f},
                {0.6f, 0.125f * 0.216f - 0.1f * 0.36f}}),
         0.2f},
        {"very sharp, limited", Parabola(-30.0f), 50.0f},
        {"very sharp groove, limited", Parabola(30.0f), -50.0f},
        {"one point", Cloud({{0.5f, 0.1f}}), -1.0f},
        {"all on the normal (singular)", Cloud({{0.0f, 0.1f}, {0.0f, 0.3f}, {0.0f, -0.2f}}), -1.0f},
        // A solve that overflows gives no curvature rather than the limit.
        {"overflowing solve", Cloud({{1e-3f, 3e38f}, {2e-3f, -3e38f}, {-1e-3f, 3e38f}}), -1.0f},
    };
    CORVACurvatures c;
    for (const Case& k : cases)
        EXPECT_NEAR(c.FitSectionCurvature(k.cloud), k.expected, 1e-3f) << k.what;
}

TEST(CORVACurvatures, ResamplingStepsAlongTheArcAndEndsOnTheLastPoint)
{
    // An L of length 1 + 0.5 resampled at 0.4: m = trunc(1.5 / 0.4 + 1) = 4
    // gives the arc lengths 0, 0.4 and 0.8, then the end point itself.
    CObjPtCloud line;
    // The tag 7 on the input points tells a copied point from an interpolated one in the checks
    // below.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.tag = 7;
        line.AddPoint(p);
    }
    // The output starts with one point, so appending gives 1 + 4 = 5 points and the resampled ones
    // begin at index 1.
    CObjPtCloud out;
    CORVAPt before;
    before.x = -3.0f;
    out.AddPoint(before);
    CORVACurvatures c;
    c.ResamplePolyline(line, out, 0.4f);
    ASSERT_EQ(out.GetNumPoints(), 5) << "the output is not emptied";
    const float expected[4][2] = {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.8f, 0.0f}, {1.0f, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        const CORVAPt& p = out.m_vPoints[static_cast<size_t>(k) + 1];
        EXPECT_NEAR(p.x, expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(p.y, expected[k][1], 1e-6f) << k;
        EXPECT_EQ(p.tag, k == 3 ? 7 : 0) << "only the copied last point keeps its attributes";
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    // A spacing of zero gives the last point alone, never a runaway count.
    CObjPtCloud single;
    c.ResamplePolyline(line, single, 0.0f);
    EXPECT_EQ(single.GetNumPoints(), 1);
}

// A curvature of exactly 0 is counted with the negative sections. On a plane the positive pair
// therefore keeps its "none found" mark of -1, while the negative pair holds 0.
TEST(CORVACurvatures, FlatAreaGivesZeroOnTheNonPositiveSide)
{
    CObjTriMesh grid = FineGrid(40, 0.1f);
    // ComputeSectionCurvature is given a mesh whose edges are ready: the direct calls in these
    // tests come after EnsureMeshEdges or after a run over all vertices of the same mesh.
    grid.EnsureMeshEdges();
    // Row 20, column 20 of 41 lies at (2, 2), 2 mm from the border, so sections of length 0.8
    // cannot run over it.
    const int centre = 20 * 41 + 20;
    CORVACurvatures c;
    CSectionCurvature record;
    // Starting at -1 shows that the call writes the count itself.
    int valid = -1;
    float start[3] = {};
    ASSERT_EQ(c.ComputeSectionCurvature(grid, centre, 4, 0.8f, record, valid, nullptr, nullptr, start), 0);
    EXPECT_EQ(valid, 4);
    EXPECT_EQ(record.mean, 0.0f);
    EXPECT_EQ(record.maxPositive, -1.0f);
    EXPECT_EQ(record.minPositive, -1.0f);
    EXPECT_EQ(record.minNegative, 0.0f);
    EXPECT_EQ(record.maxNegative, 0.0f);
    // S lies just inside the first triangle of the vertex.
    EXPECT_NEAR(start[0], 2.0f, 1e-3f);
    EXPECT_NEAR(start[1], 2.0f, 1e-3f);
    // The vertex itself has x + y = 4 exactly. A different sum proves that S was really moved off
    // it, which the tolerances above would not show.
    EXPECT_NE(start[0] + start[1], 4.0f);
}

// Each normal section of a sphere has curvature 1 / r = 1 / 5 = 0.2, so the mean and both positive
// extremes must agree whatever directions the sections take.
TEST(CORVACurvatures, SphereOfRadiusFiveGivesAFifthEverywhere)
{
    CObjTriMesh sphere = orvena::test::MakeIcosphere(5, 5.0f);
    CORVACurvatures c;
    std::vector<CSectionCurvature> records;
    ASSERT_EQ(c.ComputeAllSectionCurvatures(sphere, 4, 0.8f, records), 0);
    ASSERT_EQ(records.size(), sphere.m_vPoints.size());
    int invalid = 0;
    for (const CSectionCurvature& r : records) {
        invalid += r.valid ? 0 : 1;
        EXPECT_NEAR(r.mean, 0.2f, 0.01f);
        EXPECT_NEAR(r.maxPositive, 0.2f, 0.015f);
        EXPECT_NEAR(r.minPositive, 0.2f, 0.015f);
        // The marks for "no such section" lie outside the range they belong to: 1 for the
        // non-positive pair and -1 for the positive pair. A reader has to test for them before
        // using an extreme.
        EXPECT_EQ(r.minNegative, 1.0f) << "no section was <= 0";
        EXPECT_EQ(r.maxNegative, 1.0f);
    }
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(c.InitError + c.SliceError + c.Len1Error + c.Len2Error + c.CalcError, 0);

    // Inward normals turn the sign.
    for (CORVAPt& p : sphere.m_vPoints)
        p.nx = -p.nx, p.ny = -p.ny, p.nz = -p.nz;
    // Only the stored vertex normals were reversed, not the winding of the triangles, so this
    // shows that the sign follows the normals. The mesh edges are still there from the run above.
    CSectionCurvature inward;
    int valid = 0;
    ASSERT_EQ(c.ComputeSectionCurvature(sphere, 17, 6, 0.8f, inward, valid), 0);
    EXPECT_NEAR(inward.mean, -0.2f, 0.01f);
    EXPECT_EQ(inward.maxPositive, -1.0f);
    EXPECT_NEAR(inward.minNegative, -0.2f, 0.015f);
}

TEST(CORVACurvatures, CylinderSectionsRunFromZeroToTheRing)
{
    const float radius = 4.0f;
    CObjTriMesh tube = orvena::test::MakeTube(radius, 10.0f, 60, 150);
    tube.EnsureMeshEdges();
    // Ring 30 of 60, with 150 vertices per ring.
    const int vertex = 30 * 150 + 7;   // half way up, far from both rims
    const CORVAPt& v = tube.m_vPoints[vertex];
    CORVACurvatures c;

    // Many sections: the extremes are the ring's 1/r and the straight line's 0.
    CSectionCurvature many;
    int valid = 0;
    ASSERT_EQ(c.ComputeSectionCurvature(tube, vertex, 12, 0.8f, many, valid), 0);
    EXPECT_EQ(valid, 12);
    // A section at angle a to the ring has curvature cos²(a) / r. Over evenly spread directions
    // cos² averages 1/2, which gives 0.5 / 4 = 0.125, between the extremes 0 and 0.25.
    EXPECT_NEAR(many.mean, 0.5f / radius, 0.01f);
    EXPECT_NEAR(many.maxPositive, 1.0f / radius, 0.01f);
    // The section nearest the axis may come out slightly above or below 0. If a non-positive
    // section exists, maxNegative is the value closest to 0; otherwise it holds the mark 1 and
    // minPositive is the one to look at.
    EXPECT_NEAR(many.maxNegative <= 0.0f ? many.maxNegative : many.minPositive, 0.0f, 0.005f) << "along the axis";

    // One section lies in the plane of t and the normal: its curvature is
    // cos²(angle between t and the ring) / r, and its frame is handed out.
    CSectionCurvature one;
    CObjPtCloud best;
    float frame[9] = {};
    ASSERT_EQ(c.ComputeSectionCurvature(tube, vertex, 1, 0.8f, one, valid, &best, frame), 0);
    EXPECT_EQ(valid, 1);
    // The frame is stored row by row with its axes as columns: t, the y axis along the section, is
    // column 1, and the normal, the z axis, is column 2.
    const float t[3] = {frame[1], frame[4], frame[7]};
    const float n[3] = {frame[2], frame[5], frame[8]};
    EXPECT_NEAR(n[0] * v.nx + n[1] * v.ny + n[2] * v.nz, 1.0f, 1e-5f);
    EXPECT_NEAR(t[0] * v.nx + t[1] * v.ny + t[2] * v.nz, 0.0f, 1e-5f);
    const float ring[3] = {-v.ny, v.nx, 0.0f};   // z × n
    const float cosine = t[0] * ring[0] + t[1] * ring[1] + t[2] * ring[2];
    // The direction of the single section is not assumed but read back from the frame. At 45° to
    // the ring, for example, the value would be 0.5 / 4 = 0.125.
    EXPECT_NEAR(one.mean, cosine * cosine / radius, 0.01f);
    EXPECT_GE(best.GetNumPoints(), 5) << "the resampled section in its frame";
    for (const CORVAPt& p : best.m_vPoints)
        EXPECT_NEAR(p.x, 0.0f, 1e-4f) << "section points lie in the plane x = 0 of the frame";
}

// A vertex fails with -1 only when no section gives a value; one valid section is enough for 0. A
// missing start counts once under init, whereas slice and calc count single sections. A section
// count below 1 fails without moving any counter.
TEST(CORVACurvatures, FailuresAreCountedAndPartialVerticesKeepTheirSections)
{
    struct Case {
        const char* what;
        int vertex;
        int sections;
        float length;
        int result;
        int validSections;
        Counters counters;
    };
    CObjTriMesh grid = FineGrid(40, 0.1f);
    // The vertex is added before EnsureMeshEdges so that the edge data covers it too.
    grid.AddVertex(CORVAPt());   // a vertex of no triangle
    grid.EnsureMeshEdges();
    const int isolated = grid.GetNumPoints() - 1;
    const int centre = 20 * 41 + 20;
    const Case cases[] = {
        {"no triangle", isolated, 4, 0.8f, -1, 0, {1, 0, 0, 0, 0}},
        {"no section", centre, 0, 0.8f, -1, 0, {0, 0, 0, 0, 0}},
        {"negative count", centre, -3, 0.8f, -1, 0, {0, 0, 0, 0, 0}},
        // Within R of the border every section but the one along it runs
        // over the border.
        {"next to the border", 20 * 41 + 1, 4, 0.8f, 0, 1, {0, 3, 0, 0, 0}},
        {"in a corner", 0, 4, 0.8f, -1, 0, {0, 4, 0, 0, 0}},
        // Lengths the dialog lets through leave too few samples to fit.
        {"zero length", centre, 4, 0.0f, -1, 0, {0, 0, 0, 0, 4}},
        {"negative length", centre, 4, -0.8f, -1, 0, {0, 0, 0, 0, 4}},
    };
    for (const Case& k : cases) {
        // A new object per case starts with its counters at 0, so the expected numbers belong to
        // this call alone.
        CORVACurvatures c;
        CSectionCurvature record;
        // 9 cannot come from a flat grid. It survives only if a failing call does not touch the
        // record; a partial success replaces it with 0.
        record.mean = 9.0f;
        int valid = -1;
        EXPECT_EQ(c.ComputeSectionCurvature(grid, k.vertex, k.sections, k.length, record, valid), k.result) << k.what;
        EXPECT_EQ(valid, k.validSections) << k.what;
        const Counters got = Read(c);
        EXPECT_EQ(got.init, k.counters.init) << k.what;
        EXPECT_EQ(got.slice, k.counters.slice) << k.what;
        EXPECT_EQ(got.len1 + got.len2, 0) << k.what;
        EXPECT_EQ(got.calc, k.counters.calc) << k.what;
        EXPECT_EQ(record.mean, k.result == 0 ? 0.0f : 9.0f) << k.what << ": a failure leaves the record as it was";
    }
}

// Ties the run over all vertices to the single-vertex call: each vertex is computed again on its
// own, and the sections with a value plus those counted as failed must add up to all sections
// tried.
TEST(CORVACurvatures, AllVerticesCountEveryFailureAndLogThem)
{
    CObjTriMesh grid = FineGrid(30, 0.1f);
    grid.AddVertex(CORVAPt());
    orvena::test::MonitorCapture log;
    CORVACurvatures c;
    c.InitError = 99;   // reset by the run
    // Deliberately the wrong size: the run has to resize the records to one per vertex.
    std::vector<CSectionCurvature> records(3);
    ASSERT_EQ(c.ComputeAllSectionCurvatures(grid, 4, 0.8f, records), 0);
    ASSERT_EQ(records.size(), grid.m_vPoints.size());
    EXPECT_EQ(c.InitError, 1);

    // Every section of every vertex with a start is either valid or counted.
    CORVACurvatures single;
    // The second object keeps its own counters, so the repeated calls do not disturb those of c
    // that are compared below.
    int sectionsWithValue = 0, invalid = 0, partial = 0;
    for (int v = 0; v < grid.GetNumPoints(); ++v) {
        CSectionCurvature r;
        int valid = 0;
        single.ComputeSectionCurvature(grid, v, 4, 0.8f, r, valid);
        sectionsWithValue += valid;
        const CSectionCurvature& stored = records[static_cast<size_t>(v)];
        // valid in a stored record is stricter than the return value of the single call: it needs
        // all 4 sections, so a border vertex with 1 to 3 of them is invalid although it has
        // values.
        EXPECT_EQ(stored.valid, valid == 4 ? 1 : 0) << v;
        invalid += stored.valid ? 0 : 1;
        if (valid > 0 && valid < 4) {
            ++partial;
            EXPECT_EQ(stored.maxNegative, 0.0f) << v << ": the sections that gave a value are kept";
        }
    }
    EXPECT_GT(partial, 0);
    EXPECT_GT(invalid, 1);
    // The isolated vertex has no start, so it adds one InitError and no section. The grid has 31 ·
    // 31 = 961 other vertices, which makes 4 · 961 = 3844 sections to account for.
    EXPECT_EQ(sectionsWithValue + c.SliceError + c.Len1Error + c.Len2Error + c.CalcError,
              4 * (grid.GetNumPoints() - 1));
    char expected[200];
    std::snprintf(expected, sizeof expected, "Invalid curvatures: %d of %d\n", invalid, grid.GetNumPoints());
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    // Searched as one string, so the five lines must follow each other in this order without other
    // output between them.
    std::snprintf(expected, sizeof expected,
                  "InitError: %d\nSliceError: %d\nLen1Error: %d\nLen2Error: %d\nCalcError: %d\n", c.InitError,
                  c.SliceError, c.Len1Error, c.Len2Error, c.CalcError);
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    EXPECT_TRUE(log.Contains("Calculating Curvatures")) << log.Text();
    ASSERT_FALSE(log.services.status.Progress().empty());
    // The progress display is expected to be back at 0 when the run ends.
    EXPECT_EQ(log.services.status.Progress().back(), 0);

    // A count below 1 makes every vertex invalid with an all-zero record.
    ASSERT_EQ(c.ComputeAllSectionCurvatures(grid, 0, 0.8f, records), 0);
    // The records still held the results of the first run, so the zeros show that old values are
    // overwritten.
    for (const CSectionCurvature& r : records) {
        EXPECT_EQ(r.valid, 0);
        EXPECT_EQ(r.mean, 0.0f);
        EXPECT_EQ(r.maxNegative, 0.0f);
    }
}

TEST(CORVACurvatures, CoarseTrianglesGiveShortSections)
{
    // Unit squares with sections of 0.8: each direction ends inside the
    // first triangle it enters, so no point lies beyond R / 2.
    CObjTriMesh grid = orvena::test::MakeGrid(6, 6);
    CORVACurvatures c;
    std::vector<CSectionCurvature> records;
    c.ComputeAllSectionCurvatures(grid, 4, 0.8f, records);
    // Only the sum is checked, which leaves open which of the two counters a short section falls
    // under.
    EXPECT_GT(c.Len1Error + c.Len2Error, 0);
}

TEST(CORVACurvatures, ResultsDoNotDependOnTheThreadCount)
{
    CObjTriMesh sphere = orvena::test::MakeNoisySphere(40, 60, 5.0f, 0.05f, 3u);
    // A border and an isolated vertex so that every counter can move.
    sphere.m_vTriangles.resize(sphere.m_vTriangles.size() - 200);
    sphere.AddVertex(CORVAPt());
    // Triangles were cut off and a vertex added by hand. Edge data built for the earlier triangle
    // list would no longer fit, so it is dropped and built anew when needed.
    sphere.DeleteMeshEdges();
    sphere.UpdateNormals();
    struct Run {
        std::vector<CSectionCurvature> records;
        Counters counters;
        std::vector<float> oneRing, inRadius, limited;
    };
    auto run = [&](int threads) {
        // The override is global state. It is set back to 0 at the end of the lambda so that later
        // tests do not inherit the thread count.
        orvena::objects::SetMeshLoopThreadOverride(threads);
        Run r;
        CORVACurvatures c;
        c.ComputeAllSectionCurvatures(sphere, 5, 0.8f, r.records);
        r.counters = Read(c);
        // The last two arguments are the limit and the neighbourhood radius. A negative limit
        // means none, and a negative radius means the one-ring. The three calls cover the ring, a
        // radius of 0.7 and a limit of 0.05.
        c.ComputeVertexCurvatures(sphere, r.oneRing, -1.0f, -1.0f);
        c.ComputeVertexCurvatures(sphere, r.inRadius, -1.0f, 0.7f);
        c.ComputeVertexCurvatures(sphere, r.limited, 0.05f, -1.0f);
        orvena::objects::SetMeshLoopThreadOverride(0);
        return r;
    };
    const Run one = run(1);
    const Run many = run(16);
    ASSERT_EQ(one.records.size(), many.records.size());
    for (size_t i = 0; i < one.records.size(); ++i) {
        const CSectionCurvature &a = one.records[i], &b = many.records[i];
        // The comparison is exact on purpose: any sum whose order depended on how the vertices are
        // split among threads could differ in the last bits and would fail here.
        ASSERT_TRUE(a.mean == b.mean && a.maxPositive == b.maxPositive && a.minNegative == b.minNegative &&
                    a.minPositive == b.minPositive && a.maxNegative == b.maxNegative && a.valid == b.valid)
            << i;
    }
    EXPECT_EQ(one.counters.init, many.counters.init);
    EXPECT_EQ(one.counters.slice, many.counters.slice);
    EXPECT_EQ(one.counters.len1, many.counters.len1);
    EXPECT_EQ(one.counters.len2, many.counters.len2);
    EXPECT_EQ(one.counters.calc, many.counters.calc);
    // Without these two checks the counters could agree merely because all of them stayed at 0.
    EXPECT_GE(one.counters.init, 1);
    EXPECT_GT(one.counters.slice, 0);
    EXPECT_EQ(one.oneRing, many.oneRing);
    EXPECT_EQ(one.inRadius, many.inRadius);
    EXPECT_EQ(one.limited, many.limited);
}

TEST(CORVACurvatures, NormalVariationIsSignedBySideAndLimited)
{
    CORVACurvatures c;
    struct Case {
        const char* what;
        float height;
        float sign;
    };
    for (const Case& k : {Case{"bump", 1.0f, 1.0f}, Case{"pit", -1.0f, -1.0f}}) {
        CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, k.height);
        const int centre = 5 * 11 + 5;
        std::vector<float> values;
        ASSERT_EQ(c.ComputeVertexCurvatures(spike, values, -1.0f, -1.0f), 0);
        ASSERT_EQ(values.size(), spike.m_vPoints.size());
        EXPECT_GT(values[centre] * k.sign, 0.0f) << k.what;
        // Row 2, column 8 is three cells from the spike at (5, 5) in both directions. Its
        // neighbours reach only to row 3 and column 7, while the spike tilts normals only in rows
        // and columns 4 to 6.
        EXPECT_EQ(values[2 * 11 + 8], 0.0f) << k.what << ": flat far from the spike";

        // The same spike a hundred times smaller turns its normals over a
        // hundredth of the distance: beyond the limit 1.
        for (CORVAPt& p : spike.m_vPoints)
            p.x *= 0.01f, p.y *= 0.01f, p.z *= 0.01f;
        spike.UpdateNormals();
        // With a limit the values are cut to ±limit, so the spike must hit exactly 1 or -1 and no
        // other vertex may go beyond.
        ASSERT_EQ(c.ComputeVertexCurvatures(spike, values, 1.0f, -1.0f), 0);
        EXPECT_EQ(values[centre], k.sign) << k.what;
        for (float v : values) {
            EXPECT_GE(v, -1.0f) << k.what;
            EXPECT_LE(v, 1.0f) << k.what;
        }
    }

    // A sphere under outward normals is convex everywhere, with neighbours
    // in a radius as well.
    CObjTriMesh sphere = orvena::test::MakeIcosphere(3, 5.0f);
    std::vector<float> values;
    c.ComputeVertexCurvatures(sphere, values, -1.0f, 1.0f);
    for (float v : values)
        ASSERT_GT(v, 0.0f);

    // Meshes too small for a neighbourhood get their zeros, however asked.
    for (int points : {0, 1}) {
        CObjTriMesh tiny;
        for (int k = 0; k < points; ++k)
            tiny.AddVertex(CORVAPt());
        for (float radius : {-1.0f, 0.0f, 1.0f}) {
            // The output starts with the wrong size and with values other than 0, so the test sees
            // both the resize to the number of points and the zeros.
            values.assign(3, 5.0f);
            EXPECT_EQ(c.ComputeVertexCurvatures(tiny, values, -1.0f, radius), 0);
            EXPECT_EQ(values, std::vector<float>(static_cast<size_t>(points), 0.0f)) << points << " " << radius;
        }
    }

    // Fewer than 3 neighbours at a non-zero distance: 0.
    CObjTriMesh tetra = orvena::test::MakeTetrahedron();
    // The copy lies at distance 0 from vertex 0. It is found within the radius but must not count
    // as a neighbour, as it gives no direction to measure along.
    tetra.AddVertex(tetra.m_vPoints[0]);
    c.ComputeVertexCurvatures(tetra, values, -1.0f, 0.5f);
    EXPECT_EQ(values, std::vector<float>(5, 0.0f));
}

TEST(CORVACurvatures, NormalVariationSignIsThatOfTheFittedPlane)
{
    // The sign straight from the definition: p against the plane that
    // CCalcFitPlane fits to the one-ring, its normal turned to p's normal.
    CObjTriMesh flat = FineGrid(12, 0.2f);
    // The heights are a fixed pattern of 0 to 0.0012: index 1 gives 7919 % 13 = 2 and so 0.0002.
    // Distances to the fitted plane become tiny, which is where rounding could most easily turn
    // the sign.
    for (size_t i = 0; i < flat.m_vPoints.size(); ++i)
        flat.m_vPoints[i].z = 1e-4f * static_cast<float>((i * 7919) % 13);   // nearly flat rings
    flat.UpdateNormals();
    struct Case {
        const char* what;
        CObjTriMesh mesh;
    };
    Case cases[] = {
        {"noisy sphere", orvena::test::MakeNoisySphere(40, 60, 5.0f, 0.05f, 3u)},
        {"noisy cube", orvena::test::MakeNoisyCube(6, 4.0f, 0.1f)},
        {"nearly flat", flat},
        {"jaw", orvena::test::MakeSyntheticJaw(20000)},
    };
    CORVACurvatures c;
    CCalcFitPlane fit;
    CORVAMathCore math;
    for (Case& k : cases) {
        std::vector<float> values;
        c.ComputeVertexCurvatures(k.mesh, values, -1.0f, -1.0f);
        // Taken after ComputeVertexCurvatures and dereferenced unchecked: the test relies on the
        // mesh edges existing once that call has returned.
        CORVAMeshEdges& edges = *k.mesh.GetMeshEdges();
        int compared = 0, negative = 0;
        for (int v = 0; v < k.mesh.GetNumPoints(); ++v) {
            const CORVAPt& p = k.mesh.m_vPoints[static_cast<size_t>(v)];
            std::vector<CORVAPt*> ring;
            edges.GetNeighbourVertices(v, ring);
            // Counts the neighbours at a non-zero distance. With fewer than 3 the value is defined
            // as 0 and carries no side, so such vertices are left out of the comparison.
            int farther = 0;
            for (const CORVAPt* q : ring)
                farther += (p.x - q->x) * (p.x - q->x) + (p.y - q->y) * (p.y - q->y) + (p.z - q->z) * (p.z - q->z) !=
                           0.0f;
            if (farther < 3)
                continue;
            // o and u go in as the vertex and its normal and are read back as a point and the
            // normal of the fitted plane.
            float o[3] = {p.x, p.y, p.z}, u[3] = {p.nx, p.ny, p.nz};
            fit.FitPlaneToPointList(ring, o, u);
            // A fitted plane has no preferred side. Without turning its normal to that of the
            // vertex, the sign of the distance would be arbitrary.
            if (u[0] * p.nx + u[1] * p.ny + u[2] * p.nz < 0.0f)
                u[0] = -u[0], u[1] = -u[1], u[2] = -u[2];
            const float P[3] = {p.x, p.y, p.z};
            const bool below = math.SignedDistancePointPlane(P, o, u) < 0.0f;
            // signbit also sees the sign of -0.0, so a vertex whose variation is zero still has to
            // carry the side it lies on; a test with < 0 would miss that.
            ASSERT_EQ(std::signbit(values[static_cast<size_t>(v)]), below) << k.what << " vertex " << v;
            ++compared;
            negative += below ? 1 : 0;
        }
        // Guards against a comparison that passes because nearly every vertex was skipped.
        EXPECT_GT(compared, k.mesh.GetNumPoints() / 2) << k.what;
        if (std::string(k.what) != "noisy sphere") {
            EXPECT_GT(negative, 0) << k.what;
        }
    }
}

TEST(CORVACurvatures, HeightsAreNormalisedAndFlatMeshesGiveZeros)
{
    CORVACurvatures c;
    std::vector<float> values;
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(4, 2.0f);
    // Stretches the height range to -2 … 2, so the flat vertices at 0 map to (0 + 2) / 4 = 0.5 and
    // the spike to 1.
    spike.m_vPoints[0].z = -2.0f;
    ASSERT_EQ(c.NormalizeHeights(spike, values), 0);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[2 * 5 + 2], 1.0f);
    EXPECT_EQ(values[1], 0.5f);

    CObjTriMesh flat = orvena::test::MakeGrid(3, 3);
    ASSERT_EQ(c.NormalizeHeights(flat, values), 0);
    // The height range is 0 here, so dividing by it would give no number; the expected result is
    // one 0 for each of the 4 · 4 vertices.
    EXPECT_EQ(values, std::vector<float>(16, 0.0f));

    // Filled beforehand to show that the failure on an empty mesh also clears the output.
    values.assign(3, 1.0f);
    EXPECT_EQ(c.NormalizeHeights(CObjTriMesh(), values), -1);
    EXPECT_TRUE(values.empty());
}

// Positive and negative values are ranked separately, the negative ones by magnitude, and replaced
// by level / levels with their sign kept; 0 stays 0. Among 1, 2, 3, 4 in four levels, 3 is in the
// third and becomes 0.75. Without levels only the sign remains, as ±1.
TEST(CORVACurvatures, EqualizedValuesAreQuantileLevelsPerSign)
{
    CORVACurvatures c;
    struct Case {
        const char* what;
        std::vector<float> in;
        int levels;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"four positives in four levels", {4.0f, 1.0f, 3.0f, 2.0f}, 4, {1.0f, 0.25f, 0.75f, 0.5f}},
        {"negatives on their magnitudes", {-1.0f, -8.0f, 0.0f, 5.0f}, 2, {-0.5f, -1.0f, 0.0f, 1.0f}},
        {"ties share a level", {2.0f, 2.0f, 1.0f, 3.0f}, 2, {1.0f, 1.0f, 0.5f, 1.0f}},
        {"no levels", {0.3f, -0.3f}, 0, {1.0f, -1.0f}},
    };
    for (const Case& k : cases) {
        // EqualizeValues works in place, so each case runs on a copy. The expected fractions are
        // exact in binary, which allows a comparison without tolerance.
        std::vector<float> v = k.in;
        c.EqualizeValues(v, k.levels);
        EXPECT_EQ(v, k.out) << k.what;
    }
}

TEST(CORVACurvatures, FoldAnglesAndDominantCurvatures)
{
    CORVACurvatures c;
    std::vector<float> values;
    // A cube corner: its faces meet at right angles; flat vertices count 0.
    CObjTriMesh cube = orvena::test::MakeNoisyCube(4, 2.0f, 0.0f);
    ASSERT_EQ(c.ComputeFoldAngles(cube, values, -1.0f), 0);
    int corners = 0, flat = 0;
    for (float v : values) {
        // The values fit fold / 180° - 1: a right angle gives 90 / 180 - 1 = -0.5 and a flat
        // vertex gives -1. Vertices along the cube's edges count here as well, not just its eight
        // corners.
        if (std::fabs(v - (-0.5f)) < 1e-4f)
            ++corners;
        else if (v == -1.0f)
            ++flat;
    }
    EXPECT_EQ(corners + flat, cube.GetNumPoints());
    // Each of the 6 faces has 3 × 3 vertices that do not touch an edge of the cube.
    EXPECT_EQ(flat, 6 * 9);
    c.ComputeFoldAngles(cube, values, 2.0f);
    // The factor 2 doubles both values: flat vertices go from -1 to -2 and right angles from -0.5
    // to -1, so the tolerance is doubled as well.
    for (float v : values)
        EXPECT_TRUE(v == -2.0f || std::fabs(v + 1.0f) < 2e-4f);

    CObjTriMesh sphere = orvena::test::MakeIcosphere(5, 5.0f);
    ASSERT_EQ(c.GetDominantCurvatures(sphere, values, 4, 0.8f), 0);
    ASSERT_EQ(values.size(), sphere.m_vPoints.size());
    // On a sphere all sections agree, so the result must be about 1 / 5 whichever section counts
    // as dominant.
    for (float v : values)
        EXPECT_NEAR(v, 0.2f, 0.02f);
}

}   // namespace
