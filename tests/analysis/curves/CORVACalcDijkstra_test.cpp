#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DijkstraReference.h"
#include "analysis/curves/CORVACalcDijkstra.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// A grid of nx x ny unit cells, its vertices moved by up to `jitter` in x
// and y and `lift` in z, without about dropShare of its triangles (holes,
// sometimes islands); jitter 0 keeps the regular grid and its ties. About
// mergeShare of the vertices are then moved onto the vertex before them, a
// neighbour in the row: edges of length 0.
CObjTriMesh RandomMesh(std::mt19937& random, int nx, int ny, float jitter, float lift, float dropShare,
                       float mergeShare = 0.0f)
{
    CObjTriMesh grid = MakeGrid(nx, ny);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    for (CORVAPt& p : grid.m_vPoints) {
        p.x += jitter * offset(random);
        p.y += jitter * offset(random);
        p.z += lift * offset(random);
    }
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    for (size_t v = 1; v < grid.m_vPoints.size(); ++v)
        if (share(random) < mergeShare) {
            CORVAPt& p = grid.m_vPoints[v];
            const CORVAPt& q = grid.m_vPoints[v - 1];
            p.x = q.x;
            p.y = q.y;
            p.z = q.z;
        }
    std::vector<int> drop;
    for (int t = 0; t < grid.GetNumTriangles(); ++t)
        if (share(random) < dropShare)
            drop.push_back(t);
    return WithoutTriangles(grid, drop);
}

// A point on a random triangle, now and then lifted off the mesh.
void RandomPick(std::mt19937& random, const CObjTriMesh& mesh, float* point)
{
    std::uniform_int_distribution<int> triangle(0, mesh.GetNumTriangles() - 1);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(triangle(random))];
    float a = share(random), b = share(random);
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const CORVAPt &p = mesh.m_vPoints[static_cast<size_t>(tri.i0)], &q = mesh.m_vPoints[static_cast<size_t>(tri.i1)],
                  &r = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
    point[0] = p.x + a * (q.x - p.x) + b * (r.x - p.x);
    point[1] = p.y + a * (q.y - p.y) + b * (r.y - p.y);
    point[2] = p.z + a * (q.z - p.z) + b * (r.z - p.z) + (share(random) < 0.1f ? 0.4f : 0.0f);
}

std::vector<int> CurveVertices(const CObjPtCloud& curve)
{
    std::vector<int> vertices;
    for (size_t i = 1; i + 1 < curve.m_vPoints.size(); ++i)
        vertices.push_back(curve.m_vPoints[i].tag);
    return vertices;
}

// The curve's frame: the end point first and the start point last (normal 0,
// colour 0xD0D0C0, tag 0), vertex copies between them.
void ExpectCurveFrame(const CObjTriMesh& mesh, const CObjPtCloud& curve, const float* start, const float* end)
{
    ASSERT_GE(curve.GetNumPoints(), 4);
    for (const CORVAPt* p : {&curve.m_vPoints.front(), &curve.m_vPoints.back()}) {
        EXPECT_EQ(p->tag, 0);
        EXPECT_EQ(p->colour, 0xD0D0C0u);
        EXPECT_EQ(p->nx, 0.0f);
        EXPECT_EQ(p->nz, 0.0f);
    }
    EXPECT_EQ(curve.m_vPoints.front().x, end[0]);
    EXPECT_EQ(curve.m_vPoints.back().y, start[1]);
    for (size_t i = 1; i + 1 < curve.m_vPoints.size(); ++i) {
        const CORVAPt& copy = curve.m_vPoints[i];
        ASSERT_GE(copy.tag, 0);
        ASSERT_LT(copy.tag, mesh.GetNumPoints());
        const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(copy.tag)];
        EXPECT_EQ(copy.x, v.x);
        EXPECT_EQ(copy.y, v.y);
        EXPECT_EQ(copy.nz, v.nz);
        EXPECT_EQ(copy.colour, v.colour);
    }
}

bool Adjacent(CObjTriMesh& mesh, int a, int b)
{
    std::vector<CORVAPt*> ring;
    mesh.GetMeshEdges()->GetNeighbourVertices(a, ring);
    for (CORVAPt* p : ring)
        if (p == &mesh.m_vPoints[static_cast<size_t>(b)])
            return true;
    return false;
}

TEST(CORVACalcDijkstra, HeapSearchGivesTheListScanPathsWhereverTheEndIsReached)
{
    struct Case {
        const char* name;
        int nx, ny;
        float jitter, lift, drop, merge;
    };
    const Case cases[] = {
        {"regular grid (ties)", 9, 7, 0.0f, 0.0f, 0.0f, 0.0f},
        {"regular grid with holes", 10, 10, 0.0f, 0.0f, 0.12f, 0.0f},
        {"jittered", 11, 8, 0.3f, 0.2f, 0.0f, 0.0f},
        {"jittered with holes and islands", 12, 12, 0.35f, 0.5f, 0.2f, 0.0f},
        {"regular grid with edges of length 0", 10, 9, 0.0f, 0.0f, 0.0f, 0.25f},
        {"jittered with edges of length 0", 11, 10, 0.3f, 0.3f, 0.05f, 0.3f},
    };
    std::mt19937 random(71u);
    int sound = 0, compared = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int m = 0; m < 6; ++m) {
            CObjTriMesh mesh = RandomMesh(random, c.nx, c.ny, c.jitter, c.lift, c.drop, c.merge);
            // Every other pair through one object prepared for the mesh, the
            // others through a new one each.
            CORVACalcDijkstra prepared;
            prepared.Prepare(&mesh);
            for (int pair = 0; pair < 25; ++pair) {
                float start[3], end[3];
                RandomPick(random, mesh, start);
                RandomPick(random, mesh, end);
                const ReferencePath reference = ReferenceDijkstra(mesh, start, end);
                CORVACalcDijkstra plain;
                CORVACalcDijkstra& dijkstra = pair % 2 ? prepared : plain;
                CObjPtCloud curve;
                ASSERT_EQ(dijkstra.FindPath(&mesh, 0, start, 0, end, curve), 0);
                ExpectCurveFrame(mesh, curve, start, end);
                const std::vector<int> ours = CurveVertices(curve);
                ASSERT_FALSE(ours.empty());
                EXPECT_EQ(ours.front(), reference.end);
                EXPECT_EQ(ours.back(), reference.start);
                ++compared;
                if (reference.sound) {
                    ++sound;
                    EXPECT_EQ(ours, reference.vertices) << "mesh " << m << " pair " << pair;
                }
                // Every step of ours is a mesh edge, unless the end is out of reach.
                if (ours.size() > 2 || reference.sound) {
                    for (size_t i = 1; i < ours.size(); ++i)
                        EXPECT_TRUE(Adjacent(mesh, ours[i - 1], ours[i])) << ours[i - 1] << " " << ours[i];
                }
            }
        }
    }
    // Most pairs are compared path for path.
    EXPECT_GT(sound, compared / 2);
}

// Vertices merged on a regular grid: a step of length 0 towards a lower index
// gives a node the distance of the one just finished, and many nodes tie.
// The lower index still goes first, which decides the parents the ties give.
TEST(CORVACalcDijkstra, StepsOfLength0KeepTheTieOrder)
{
    struct Case {
        int nx, ny;
        float merge;
    };
    const Case cases[] = {{6, 6, 0.4f}, {8, 5, 0.5f}};
    std::mt19937 random(1071u);
    int sound = 0;
    for (const Case& c : cases) {
        for (int m = 0; m < 60; ++m) {
            CObjTriMesh mesh = RandomMesh(random, c.nx, c.ny, 0.0f, 0.0f, 0.0f, c.merge);
            CORVACalcDijkstra prepared, plain;
            prepared.Prepare(&mesh);
            for (int pair = 0; pair < 25; ++pair) {
                float start[3], end[3];
                RandomPick(random, mesh, start);
                RandomPick(random, mesh, end);
                const ReferencePath reference = ReferenceDijkstra(mesh, start, end);
                if (!reference.sound)
                    continue;
                ++sound;
                CObjPtCloud curve;
                (pair % 2 ? prepared : plain).FindPath(&mesh, 0, start, 0, end, curve);
                ASSERT_EQ(CurveVertices(curve), reference.vertices)
                    << c.nx << " x " << c.ny << " mesh " << m << " pair " << pair;
            }
        }
    }
    EXPECT_GT(sound, 1500);
}

// Picks a tenth of an edge apart on both sides of the midpoint of a 1 mm
// edge: the list scan's start bound 10 x 0.01 lies below the edge, so it
// finishes the end vertex without a predecessor; the heap search walks the
// edge.
TEST(CORVACalcDijkstra, ClosePicksGiveARealPathNotAChainToANegativeParent)
{
    CObjTriMesh mesh = MakeGrid(4, 4);
    const float start[3] = {1.45f, 2.0f, 0.0f}, end[3] = {1.55f, 2.0f, 0.0f};
    const ReferencePath reference = ReferenceDijkstra(mesh, start, end);
    EXPECT_FALSE(reference.sound);
    EXPECT_EQ(reference.start, 11);
    EXPECT_EQ(reference.end, 12);

    CORVACalcDijkstra dijkstra;
    CObjPtCloud curve;
    ASSERT_EQ(dijkstra.FindPath(&mesh, 0, start, 0, end, curve), 0);
    ExpectCurveFrame(mesh, curve, start, end);
    EXPECT_EQ(CurveVertices(curve), (std::vector<int>{12, 11}));

    // Farther along the row: the chain runs over the row's vertices.
    const float far[3] = {3.45f, 2.0f, 0.0f};
    curve.Clear();
    dijkstra.FindPath(&mesh, 0, start, 0, far, curve);
    EXPECT_EQ(CurveVertices(curve), (std::vector<int>{13, 12, 11}));
}

TEST(CORVACalcDijkstra, EndsWithoutAPathGiveTheFourPointsOfBothEnds)
{
    // Two islands: the grid without a band of cells across it.
    CObjTriMesh islands = WithoutTriangles(MakeGrid(6, 2), [](int t) { return t / 2 % 6 == 2 || t / 2 % 6 == 3; });
    struct Case {
        const char* name;
        CObjTriMesh* mesh;
        float start[3], end[3];
        bool logged;
        std::vector<int> vertices;
    };
    CObjTriMesh grid = MakeGrid(3, 3);
    Case cases[] = {
        {"end on another island", &islands, {0.2f, 0.9f, 0.0f}, {5.8f, 1.1f, 0.0f}, true, {11, 6}},
        {"start and end on one vertex", &grid, {1.1f, 1.0f, 0.0f}, {0.95f, 1.05f, 0.0f}, false, {5, 5}},
        {"both points far away: vertex 0", &grid, {50.0f, 50.0f, 0.0f}, {-40.0f, 3.0f, 9.0f}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVACalcDijkstra dijkstra;
        dijkstra.m_pMonitor = log.Monitor();
        CObjPtCloud curve;
        ASSERT_EQ(dijkstra.FindPath(c.mesh, 0, c.start, 0, c.end, curve), 0);
        ExpectCurveFrame(*c.mesh, curve, c.start, c.end);
        EXPECT_EQ(CurveVertices(curve), c.vertices);
        EXPECT_EQ(log.Contains("not reached"), c.logged) << log.Text();
        for (const char* label : {"Preparation: ", "Node generating: ", "Core algorithm: ", "Path construction: "})
            EXPECT_TRUE(log.Contains(label)) << label;
    }
}

TEST(CORVACalcDijkstra, APreparedObjectSearchesOtherMeshesAsWithoutPreparation)
{
    CObjTriMesh prepared = MakeGrid(5, 5), other = MakeGrid(6, 3);
    CORVACalcDijkstra dijkstra;
    dijkstra.Prepare(&prepared);
    EXPECT_TRUE(dijkstra.IsPreparedFor(&prepared));
    EXPECT_FALSE(dijkstra.IsPreparedFor(&other));
    const float start[3] = {0.2f, 0.1f, 0.0f}, end[3] = {5.9f, 2.8f, 0.0f};
    CObjPtCloud curve, plain;
    dijkstra.FindPath(&other, 0, start, 0, end, curve);
    CORVACalcDijkstra().FindPath(&other, 0, start, 0, end, plain);
    EXPECT_EQ(CurveVertices(curve), CurveVertices(plain));
    EXPECT_EQ(CurveVertices(curve), ReferenceDijkstra(other, start, end).vertices);
    // Vertices moved after the preparation: the edges are measured again. The
    // column x = 3 is lifted but for its lowest vertex, so the path goes
    // round the wall.
    const float from[3] = {0.1f, 2.1f, 0.0f}, to[3] = {4.9f, 2.9f, 0.0f};
    curve.Clear();
    dijkstra.FindPath(&prepared, 0, from, 0, to, curve);
    EXPECT_EQ(CurveVertices(curve), ReferenceDijkstra(prepared, from, to).vertices);
    const std::vector<int> flat = CurveVertices(curve);
    for (int j = 1; j <= 5; ++j)
        prepared.m_vPoints[static_cast<size_t>(6 * j + 3)].z = 5.0f;
    EXPECT_TRUE(dijkstra.IsPreparedFor(&prepared));
    curve.Clear();
    dijkstra.FindPath(&prepared, 0, from, 0, to, curve);
    const ReferencePath lifted = ReferenceDijkstra(prepared, from, to);
    EXPECT_TRUE(lifted.sound);
    EXPECT_EQ(CurveVertices(curve), lifted.vertices);
    EXPECT_NE(CurveVertices(curve), flat);
    EXPECT_EQ(std::count(lifted.vertices.begin(), lifted.vertices.end(), 3), 1);
    // Triangles dropped: the preparation no longer applies.
    prepared.m_vTriangles.resize(prepared.m_vTriangles.size() - 2);
    prepared.DeleteMeshEdges();
    prepared.DeleteMeshGrid();
    EXPECT_FALSE(dijkstra.IsPreparedFor(&prepared));
    dijkstra.Release();
    EXPECT_FALSE(dijkstra.IsPreparedFor(&other));
}

TEST(CORVACalcDijkstra, AMeshWithoutVerticesFailsAndLeavesTheCurve)
{
    CObjTriMesh empty;
    CORVACalcDijkstra dijkstra;
    CObjPtCloud curve;
    curve.AddPoint(CORVAPt());
    const float p[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(dijkstra.FindPath(&empty, 0, p, 0, p, curve), -1);
    EXPECT_EQ(dijkstra.FindPath(nullptr, 0, p, 0, p, curve), -1);
    EXPECT_EQ(curve.GetNumPoints(), 1);
}

}   // namespace
