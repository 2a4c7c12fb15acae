// The front-edge set of the advancing-front mesher: the directed-edge table,
// front angles, the ordered front, and entering and taking back triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/PointSets.h"

namespace {

using CEdges = CORVAMeshing::CEdges;
using orvena::test::MakePt;

// A mesher on a small cloud with an empty output mesh, its front reset and
// every point free.
struct FrontFixture {
    explicit FrontFixture(const std::vector<std::array<float, 3>>& positions)
    {
        for (const auto& p : positions)
            cloud.AddPoint(MakePt(p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, CORVAMeshing::TagFree));
        cloud.ComputeBoundingBox();
        mesher.m_pCloud = &cloud;
        mesher.m_pMesh = &mesh;
        mesher.m_Edges.Reset(&cloud, &mesh);
    }
    CEdges& Edges() { return mesher.m_Edges; }
    // The record (v, w) or null.
    const CEdges::CRecord* Record(int v, int w)
    {
        const int32_t r = Edges().FindEdge(v, w);
        return r < 0 ? nullptr : &Edges().EdgeRecords[static_cast<size_t>(r)];
    }
    // Vertex counter of cloud point p (-100 when it is no vertex).
    int Counter(int p)
    {
        const int v = cloud.m_vPoints[static_cast<size_t>(p)].tag;
        return v < 0 ? -100 : mesh.m_vPoints[static_cast<size_t>(v)].tag;
    }
    // Seed triangle (a, b, c) entered as the mesher does it.
    void Seed(int a, int b, int c, int hBA = -1, int hCB = -1, int hAC = -1)
    {
        Edges().AddSeedTriangle(a, b, c, hBA, hCB, hAC, mesh.GetNumTriangles());
        mesher.AddTriangle(a, b, c);
    }
    // Triangle (a, b, c) on the front edge a -> b, taken from the front first.
    void Grow(int a, int b, int c, int hCB = -1, int hAC = -1)
    {
        const CEdges::CRecord* r = Record(a, b);
        ASSERT_NE(r, nullptr);
        Edges().RemoveFront(r->angle, a, b);
        Edges().AddTriangle(a, b, c, hCB, hAC, mesh.GetNumTriangles());
        mesher.AddTriangle(a, b, c);
    }

    CObjPtCloud cloud;
    CObjTriMesh mesh;
    CORVAMeshing mesher;
};

// A unit square in z = 0 and two points beside it (the bookkeeping tests
// do not care that some of their triangles fold over).
const std::vector<std::array<float, 3>> kSquare = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}, {2, -1, 0},
};

TEST(CORVAMeshingFront, FindOrAddEdgeChainsPerStartPointInInsertionOrder)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    uint8_t inserted = 9;
    const int32_t first = e.FindOrAddEdge(0, 1, 5, 7, 30, inserted);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(e.EdgeHeads[0], first);

    // Same target: the first record, unchanged.
    EXPECT_EQ(e.FindOrAddEdge(0, 1, 3, -4, 90, inserted), first);
    EXPECT_EQ(inserted, 0);
    const CEdges::CRecord& r = e.EdgeRecords[static_cast<size_t>(first)];
    EXPECT_EQ(r.target, 1);
    EXPECT_EQ(r.opposite, 5);
    EXPECT_EQ(r.mark, 7);
    EXPECT_EQ(r.angle, 30);
    EXPECT_EQ(r.next, -1);

    // (0, 1) does not make (1, 0): a separate chain.
    EXPECT_EQ(e.FindEdge(1, 0), -1);
    EXPECT_EQ(e.EdgeHeads[1], -1);
    const int32_t back = e.FindOrAddEdge(1, 0, -2, ~7, 180, inserted);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(e.EdgeHeads[1], back);

    // Further edges of point 0 go to the end of its chain.
    const int32_t second = e.FindOrAddEdge(0, 2, -2, 0, 180, inserted);
    const int32_t third = e.FindOrAddEdge(0, 3, -2, 0, 180, inserted);
    std::vector<int32_t> chain;
    for (int32_t k = e.EdgeHeads[0]; k >= 0; k = e.EdgeRecords[static_cast<size_t>(k)].next)
        chain.push_back(e.EdgeRecords[static_cast<size_t>(k)].target);
    EXPECT_EQ(chain, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(e.FindEdge(0, 3), third);
    EXPECT_EQ(e.FindEdge(0, 2), second);
    // Indices stay valid however the vector grows.
    for (int k = 0; k < 1000; ++k)
        e.FindOrAddEdge(4, 100 + k, -2, 0, 180, inserted);
    EXPECT_EQ(e.EdgeRecords[static_cast<size_t>(first)].target, 1);
    EXPECT_EQ(e.FindEdge(0, 1), first);
}

// A direction whose computed front angle against +z is exactly `degrees`
// (before rounding). The component the angle is taken from (the cosine in
// the middle range, the sine near 0 and 180 degrees) is stepped through the
// floats near its value until the mesher's own arithmetic lands on it.
bool DirectionAtExactAngle(float degrees, float* direction)
{
    CORVAMathCore math;
    const float n[3] = {0.0f, 0.0f, 1.0f};
    const double radians = static_cast<double>(degrees) * 3.14159265358979 / 180.0;
    const bool bySine = std::fabs(std::cos(radians)) >= 0.7;
    const float start = static_cast<float>(bySine ? std::sin(radians) : std::cos(radians));
    const float sign = std::cos(radians) < 0.0 ? -1.0f : 1.0f;
    float lo = start, hi = start;
    for (int step = 0; step < 200000; ++step) {
        for (float value : {lo, hi}) {
            const float other = std::sqrt(std::max(0.0f, 1.0f - value * value));
            const float d[3] = {bySine ? value : other, 0.0f, bySine ? sign * other : value};
            if (math.AngleBetweenVectors(d, n) * 57.295776f == degrees) {
                direction[0] = d[0];
                direction[1] = d[1];
                direction[2] = d[2];
                return true;
            }
        }
        lo = std::nextafter(lo, -2.0f);
        hi = std::nextafter(hi, 2.0f);
    }
    return false;
}

TEST(CORVAMeshingFront, FrontAngleRoundsHalvesAwayFromZero)
{
    FrontFixture f(kSquare);
    // Triangle (0, 1, 2) has the normal +z.
    const struct {
        float degrees;
        int32_t expected;
    } rows[] = {
        {89.5f, 90}, {89.49f, 89}, {0.5f, 1}, {0.25f, 0}, {45.5f, 46}, {179.5f, 180}, {120.0f, 120}, {10.25f, 10},
    };
    for (const auto& row : rows) {
        float d[3];
        ASSERT_TRUE(DirectionAtExactAngle(row.degrees, d)) << row.degrees;
        EXPECT_EQ(f.Edges().ComputeFrontAngle(0, 1, 2, d), row.expected) << row.degrees;
    }
    const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    EXPECT_EQ(f.Edges().ComputeFrontAngle(0, 1, 2, up), 0);
    EXPECT_EQ(f.Edges().ComputeFrontAngle(0, 1, 2, down), 180);
    // The reversed triangle turns the normal over.
    EXPECT_EQ(f.Edges().ComputeFrontAngle(1, 0, 2, up), 180);
    // A position that is not finite gives no angle instead of undefined
    // behaviour.
    f.cloud.m_vPoints[2].x = std::nanf("");
    EXPECT_EQ(f.Edges().ComputeFrontAngle(0, 1, 2, up), CORVAMeshing::AngleNone);
}

TEST(CORVAMeshingFront, FrontIsTakenByAngleThenFromThenTo)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    const CEdges::CFrontEntry entries[] = {
        {3, 1, 0, ~0, 180}, {2, 5, 0, ~0, 12}, {2, 4, 0, ~0, 12},  {1, 9, 0, ~0, 12},
        {7, 0, 0, ~0, 0},   {0, 7, 0, ~0, 90}, {0, 3, 0, ~0, 180},
    };
    for (const auto& entry : entries)
        e.InsertFront(entry);
    // An entry with a key already there is not entered twice.
    e.InsertFront({2, 4, 6, ~3, 12});
    EXPECT_EQ(e.FrontSize(), 7u);
    EXPECT_TRUE(e.RemoveFront(90, 0, 7));
    EXPECT_FALSE(e.RemoveFront(90, 0, 7));
    EXPECT_FALSE(e.RemoveFront(12, 7, 0));

    const int expected[][3] = {{0, 7, 0}, {12, 1, 9}, {12, 2, 4}, {12, 2, 5}, {180, 0, 3}, {180, 3, 1}};
    CEdges::CFrontEntry taken{};
    for (const auto& key : expected) {
        ASSERT_TRUE(e.PopFront(taken));
        EXPECT_EQ(taken.angle, key[0]);
        EXPECT_EQ(taken.from, key[1]);
        EXPECT_EQ(taken.to, key[2]);
        EXPECT_EQ(e.m_Cursor.from, key[1]);
    }
    EXPECT_FALSE(e.PopFront(taken));
    EXPECT_TRUE(e.FrontEmpty());
}

TEST(CORVAMeshingFront, SeedTriangleOpensItsThreeReversedEdges)
{
    FrontFixture f(kSquare);
    // Candidate 3 for the reversed edge 2 -> 1 lies in the same plane: angle 0.
    f.Seed(0, 1, 2, -1, 4, -1);
    CEdges& e = f.Edges();
    const struct {
        int v, w, opposite, mark, angle;
    } rows[] = {
        {0, 1, CORVAMeshing::NotSearched, 0, 180},
        {1, 2, CORVAMeshing::NotSearched, 0, 180},
        {2, 0, CORVAMeshing::NotSearched, 0, 180},
        {1, 0, -1, ~0, 180},
        {2, 1, 4, ~0, 0},
        {0, 2, -1, ~0, 180},
    };
    for (const auto& row : rows) {
        const CEdges::CRecord* r = f.Record(row.v, row.w);
        ASSERT_NE(r, nullptr) << row.v << "->" << row.w;
        EXPECT_EQ(r->opposite, row.opposite) << row.v << "->" << row.w;
        EXPECT_EQ(r->mark, row.mark) << row.v << "->" << row.w;
        EXPECT_EQ(r->angle, row.angle) << row.v << "->" << row.w;
    }
    ASSERT_EQ(e.FrontSize(), 3u);
    EXPECT_EQ(e.GetFront().begin()->from, 2);
    EXPECT_EQ(e.GetFront().begin()->to, 1);
    EXPECT_EQ(e.m_vTriangleList, (std::vector<int32_t>{0, 1, 2}));
    // Each new vertex has two front edges.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(f.Counter(p), 2) << p;
    EXPECT_EQ(f.mesh.GetNumTriangles(), 1);
    EXPECT_TRUE(e.IsFreeEdge(1, 0));
    EXPECT_FALSE(e.IsFreeEdge(0, 1));
    EXPECT_TRUE(e.IsFreeEdge(0, 4));
}

TEST(CORVAMeshingFront, TrianglesOpenAndCloseFrontEdgesAndCountThem)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    f.Seed(0, 1, 2);
    // On the front edge 0 -> 2 the new point 3 opens 3 -> 2 and 0 -> 3.
    f.Grow(0, 2, 3);
    EXPECT_EQ(f.Record(0, 2)->mark, 1);
    EXPECT_EQ(f.Record(3, 2)->mark, ~1);
    EXPECT_EQ(f.Record(0, 3)->mark, ~1);
    EXPECT_EQ(e.FrontSize(), 4u);
    for (int p : {0, 2, 3})
        EXPECT_EQ(f.Counter(p), 2) << p;

    // (2, 1, 4) on 2 -> 1 opens 4 -> 1 and 2 -> 4.
    f.Grow(2, 1, 4);
    for (int p : {1, 2, 4})
        EXPECT_EQ(f.Counter(p), 2) << p;
    // (1, 0, 4) on 1 -> 0 meets the front edge 4 -> 1 from the other side
    // and closes it; 4 -> 0 opens.
    const size_t before = e.FrontSize();
    f.Grow(1, 0, 4);
    EXPECT_EQ(f.Record(4, 1)->mark, 3);
    EXPECT_EQ(f.Record(0, 4)->mark, 3);
    EXPECT_EQ(f.Record(4, 0)->mark, ~3);
    EXPECT_EQ(e.FrontSize(), before - 1);
    EXPECT_EQ(f.Counter(1), 0) << "point 1 lies inside";
    EXPECT_EQ(f.Counter(0), 2);
    EXPECT_EQ(f.Counter(4), 2);
    for (const auto& entry : e.GetFront())
        EXPECT_TRUE(entry.from != 1 && entry.to != 1);
    EXPECT_FALSE(e.IsFreeEdge(4, 1));
    EXPECT_FALSE(e.IsFreeEdge(0, 4));
    EXPECT_TRUE(e.IsFreeEdge(4, 0));
}

TEST(CORVAMeshingFront, SetCandidateRekeysTheFrontEntry)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    f.Seed(0, 1, 2);
    ASSERT_EQ(f.Record(2, 1)->angle, 180);
    // Point 4 lies in the plane: the flat continuation sorts first.
    e.SetCandidate(2, 1, 4);
    EXPECT_EQ(f.Record(2, 1)->opposite, 4);
    EXPECT_EQ(f.Record(2, 1)->angle, 0);
    EXPECT_TRUE(e.RemoveFront(0, 2, 1));
    EXPECT_FALSE(e.RemoveFront(180, 2, 1));
    // Without an entry on the front nothing is inserted.
    e.SetCandidate(2, 1, -1);
    EXPECT_EQ(f.Record(2, 1)->angle, 180);
    EXPECT_EQ(e.FrontSize(), 2u);
    // An inner record keeps the angle 180.
    e.SetCandidate(0, 1, 4);
    EXPECT_EQ(f.Record(0, 1)->opposite, 4);
    EXPECT_EQ(f.Record(0, 1)->angle, 180);
    // No record: nothing.
    e.SetCandidate(3, 5, 4);
    EXPECT_EQ(e.FindEdge(3, 5), -1);
}

TEST(CORVAMeshingFront, RollbackTakesBackTheNewerTriangles)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    f.Seed(0, 1, 2);   // triangle 0, kept
    e.m_vTriangleList.clear();
    f.Grow(0, 2, 3);   // triangle 1
    f.Grow(2, 1, 4);   // triangle 2
    f.Grow(4, 1, 5);   // triangle 3 on the front edge opened by triangle 2
    e.Rollback(1);

    const struct {
        int v, w;
        bool present;
        int mark, opposite;
    } rows[] = {
        // Triangle 0's own edges stay inner.
        {0, 1, true, 0, CORVAMeshing::NotSearched},
        {1, 2, true, 0, CORVAMeshing::NotSearched},
        {2, 0, true, 0, CORVAMeshing::NotSearched},
        {1, 0, true, ~0, -1},
        // Edges of newer triangles across triangle 0 become its front edges
        // again, searched without a candidate.
        {0, 2, true, ~0, -1},
        {2, 1, true, ~0, -1},
        // Edges of newer triangles only, and the front edges they opened, go.
        {2, 3, false, 0, 0},
        {3, 0, false, 0, 0},
        {0, 3, false, 0, 0},
        {3, 2, false, 0, 0},
        {1, 4, false, 0, 0},
        {4, 2, false, 0, 0},
        {4, 1, false, 0, 0},
        {1, 5, false, 0, 0},
        {5, 4, false, 0, 0},
        {5, 1, false, 0, 0},
        {4, 5, false, 0, 0},
    };
    for (const auto& row : rows) {
        const CEdges::CRecord* r = f.Record(row.v, row.w);
        ASSERT_EQ(r != nullptr, row.present) << row.v << "->" << row.w;
        if (!r)
            continue;
        EXPECT_EQ(r->mark, row.mark) << row.v << "->" << row.w;
        EXPECT_EQ(r->opposite, row.opposite) << row.v << "->" << row.w;
    }
    // Points 3, 4 and 5 have no edges left; the chains of 0, 1 and 2 hold
    // only triangle 0's edges and its front.
    for (int p : {3, 4, 5})
        EXPECT_EQ(e.EdgeHeads[static_cast<size_t>(p)], -1) << p;
    int records = 0;
    for (int p = 0; p < 6; ++p)
        for (int32_t k = e.EdgeHeads[static_cast<size_t>(p)]; k >= 0; k = e.EdgeRecords[static_cast<size_t>(k)].next)
            ++records;
    EXPECT_EQ(records, 6);
}

TEST(CORVAMeshingFront, ResetSizesTheHeadsAndClearFreesEverything)
{
    FrontFixture f(kSquare);
    CEdges& e = f.Edges();
    f.Seed(0, 1, 2);
    e.Reset(&f.cloud, &f.mesh);
    EXPECT_TRUE(e.FrontEmpty());
    EXPECT_TRUE(e.EdgeRecords.empty());
    EXPECT_TRUE(e.m_vTriangleList.empty());
    EXPECT_EQ(e.EdgeHeads, std::vector<int32_t>(6, -1));
    EXPECT_GE(e.EdgeRecords.capacity(), 42u);
    f.Seed(0, 1, 2);
    e.Clear();
    EXPECT_TRUE(e.FrontEmpty());
    EXPECT_TRUE(e.EdgeHeads.empty());
    EXPECT_EQ(e.EdgeRecords.capacity(), 0u);
}

}   // namespace
