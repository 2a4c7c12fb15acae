/*
 * Reduces small generated meshes with CReduceSTLFunc and checks the results by brute force, then
 * drives single steps on a LiveCloud. The whole-mesh tests send a mesh through Reduce, which sets
 * up a new reducer for the call, and compare input and output with helpers that match vertices by
 * exact coordinates, because a reduction drops points but does not move them. The step tests call
 * ClassifyVertex or ReduceVertex directly and read the records afterwards, where state -1 marks a
 * removed point or triangle and 5 a live, oriented triangle. OpenMP's thread count and the
 * captured status services outlive a single call, so tests that change them restore or disarm
 * them.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMathCore.h"
#include "core/Lapack.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/resolution/ReduceCloudFixtures.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test;
using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;
using Cloud = CReduceSTLFunc::Cloud;

// The tests fill this with positional brace lists, so the field order is part of every such case:
// {0.01f, 0.5f, 0.05f, 1, 50, -1.0f} means tolerance 0.01, feature cosine 0.5, quality 0.05, fixed
// boundary, 50 passes and no edge limit. Swapping two float fields would still compile and quietly
// change what the cases test.
struct Params {
    float tolerance = 0.05f;
    float featureCosine = 0.0f;
    float minimalQuality = 0.05f;
    int fixedBoundary = 1;
    int iterations = 50;
    float maxEdge = -1.0f;
};

// A new reducer for each call keeps settings and leftovers of one run out of the next. The return
// value is ReduceMesh's own code: 0 for success, otherwise Cancelled or Failed in the tests below.
// Tests that need other members of the reducer set it up themselves.
int Reduce(const CObjTriMesh& input, CObjTriMesh& output, const Params& p, int threads = 1)
{
    CReduceSTLFunc reducer;
    reducer.m_nThreads = threads;
    return reducer.ReduceMesh(input, output, p.tolerance, p.featureCosine, p.minimalQuality, p.fixedBoundary,
                              p.iterations, p.maxEdge);
}

// Largest distance of any input vertex from the output surface, by brute
// force over every output triangle.
double MaxDistanceToSurface(const CObjTriMesh& input, const CObjTriMesh& output)
{
    const CORVAMathCore math;
    double worst = 0.0;
    for (const CORVAPt& v : input.m_vPoints) {
        const float P[3] = {v.x, v.y, v.z};
        // A squared distance cannot be negative, so -1 stands for "no triangle seen yet". If the
        // output has no triangles it stays -1, and the clamp before the square root turns that
        // into a distance of 0.
        float best = -1.0f;
        for (const CORVAMeshTri& t : output.m_vTriangles) {
            const CORVAPt &a = output.m_vPoints[t.i0], &b = output.m_vPoints[t.i1], &c = output.m_vPoints[t.i2];
            const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
            float s = 0, u = 0;
            int region = 0;
            // The comparison runs on squared distances and the root is taken once per vertex. The
            // work grows with input vertices times output triangles, which is why the meshes
            // passed in are small.
            const float d = math.SquaredDistancePointTriangle(P, A, B, C, &s, &u, &region);
            if (best < 0.0f || d < best)
                best = d;
        }
        worst = std::max(worst, std::sqrt(double(std::max(best, 0.0f))));
    }
    return worst;
}

using Position = std::tuple<float, float, float>;
// Gives a key that orders and compares by exact float values, with no rounding or tolerance. That
// works because surviving vertices keep their coordinates bit for bit; a reducer that moved points
// even slightly would break every lookup built on it.
Position Pos(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// Edges of the output whose two ends are not joined in the input (vertices
// are matched by position, which the reducer never changes).
std::vector<double> NewEdgeLengths(const CObjTriMesh& input, const CObjTriMesh& output)
{
    // Holds the input's edges without direction: minmax puts the smaller position first, so an
    // edge met as (a, b) in one triangle and (b, a) in its neighbour becomes one entry.
    std::set<std::pair<Position, Position>> old;
    for (const CORVAMeshTri& t : input.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const Position a = Pos(input.m_vPoints[t.Corner(k)]), b = Pos(input.m_vPoints[t.Corner((k + 1) % 3)]);
            old.insert(std::minmax(a, b));
        }
    std::vector<double> lengths;
    for (const CORVAMeshTri& t : output.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt &a = output.m_vPoints[t.Corner(k)], &b = output.m_vPoints[t.Corner((k + 1) % 3)];
            // minmax returns references to the two temporaries from Pos. They live until the end
            // of this full expression, long enough for count to build its key from them; storing
            // the result in an auto variable first would leave dangling references.
            if (old.count(std::minmax(Pos(a), Pos(b))))
                continue;
            // An edge shared by two output triangles is entered twice, once from either side.
            // Callers test the lengths one by one, so the repeats do no harm, but the size of the
            // list is not a number of edges.
            lengths.push_back(std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                                        double(a.z - b.z) * (a.z - b.z)));
        }
    return lengths;
}

// Points on equal coordinates fall together into one entry, so the set can be smaller than the
// mesh's point count.
std::set<Position> Positions(const CObjTriMesh& mesh)
{
    std::set<Position> set;
    for (const CORVAPt& p : mesh.m_vPoints)
        set.insert(Pos(p));
    return set;
}

// OpenMP's thread count for one scope.
class OmpThreads {
public:
    // The current maximum is read before the new value is set, and the destructor puts it back.
    // This also holds when an ASSERT leaves the test early, so later tests do not inherit the
    // thread count.
    explicit OmpThreads(int threads) : m_saved(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~OmpThreads() { omp_set_num_threads(m_saved); }
    // A copy would restore the saved count a second time, at the end of its own scope, so copying
    // is ruled out.
    OmpThreads(const OmpThreads&) = delete;
    OmpThreads& operator=(const OmpThreads&) = delete;

private:
    int m_saved;
};

// Strict identity, not equality of shape: points and triangles must come in the same order and
// corners must start at the same index. The triangle (0, 1, 2) listed as (1, 2, 0) already counts
// as different. Normals and tags are not compared.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    // Checking the sizes first also keeps the loops below from indexing past the end of b.
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        if (Pos(a.m_vPoints[i]) != Pos(b.m_vPoints[i]))
            return false;
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return false;
    }
    return true;
}

// The open box [0, 4]^3 of unit squares without its top face: a rim of 16
// boundary points, four of them corners where two side faces meet.
CObjTriMesh MakeOpenBox()
{
    CObjTriMesh box = MakeNoisyCube(4, 4.0f, 0.0f);
    for (CORVAMeshTri& t : box.m_vTriangles) {
        // All three corners have to be at the top, since a side face's triangle can have two of
        // them on the rim at z = 4. With points one unit apart the next layer down is at z = 3, so
        // 3.99 separates the layers with room for rounding.
        const bool top = box.m_vPoints[t.i0].z > 3.99f && box.m_vPoints[t.i1].z > 3.99f &&
                         box.m_vPoints[t.i2].z > 3.99f;
        // The tag -1 marks a triangle for the purge that follows; the others are set to 0 so that
        // no tag left by the mesh builder takes them along.
        t.tag = top ? -1 : 0;
    }
    box.PurgeDeletedTriangles();
    box.UpdateNormals(false);
    box.ComputeBoundingBox();
    return box;
}

// ---- the vertex classes, by brute force on small meshes ---------------------------------------

struct ContractCase {
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. The mesh is built again for each thread count, so neither run sees anything of the
    // other.
    CObjTriMesh (*make)();
    Params params;
    bool closed;
};

TEST(CReduceSTLFunc, EveryRemovedPointStaysWithinTheToleranceAndNoNewEdgeIsTooLong)
{
    const ContractCase cases[] = {
        {"simple points of a noisy sphere",
         [] { return MakeNoisySphere(30, 48, 5.0f, 0.005f); },
         {0.05f, 0.0f, 0.05f, 1, 50, 1.5f},
         true},
        {"simple points of a torus", [] { return MakeTorus(48, 24); }, {0.05f, 0.0f, 0.05f, 1, 50, -1.0f}, true},
        {"feature-edge points of a box",
         [] { return MakeNoisyCube(6, 6.0f, 0.0f); },
         {0.01f, 0.5f, 0.05f, 1, 50, -1.0f},
         true},
        {"boundary points of a wavy sheet",
         [] { return MakeWavyGrid(20, 16, 0.5f, 0.4f); },
         {0.03f, 0.0f, 0.05f, 0, 50, 2.0f},
         false},
        {"boundary points of an open box", [] { return MakeOpenBox(); }, {0.01f, 0.5f, 0.05f, 0, 50, -1.0f}, false},
    };
    for (const ContractCase& c : cases) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const CObjTriMesh input = c.make();
            CObjTriMesh output;
            ASSERT_EQ(Reduce(input, output, c.params, threads), 0);
            // Guards the checks that follow from passing trivially: an output equal to the input
            // would meet the distance and edge bounds without a single removal.
            EXPECT_LT(output.GetNumPoints(), input.GetNumPoints() * 3 / 4);
            // Measures the input vertices against the final surface, so deviations that build up
            // over several removals count too. The factor allows for float rounding: a tolerance
            // of 0.05 accepts up to 0.050005.
            EXPECT_LE(MaxDistanceToSurface(input, output), c.params.tolerance * (1.0 + 1e-4));
            // The limit binds just the edges that the reduction creates. Input edges longer than
            // it may remain, which is why NewEdgeLengths leaves out edges already joined in the
            // input.
            if (c.params.maxEdge > 0.0f) {
                for (double length : NewEdgeLengths(input, output))
                    EXPECT_LE(length, c.params.maxEdge * (1.0 + 1e-6));
            }
            const MeshCheck check = CheckMesh(output);
            EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented)
                << check.Describe();
            EXPECT_EQ(check.closed, c.closed) << check.Describe();
            if (c.closed) {
                // An unchanged Euler characteristic shows that no hole or handle was opened or
                // closed: a sphere has to stay at 2 and a torus at 0.
                EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(output),
                          orvena::objects::ComputeEulerCharacteristic(input));
            }
        }
    }
}

TEST(CReduceSTLFunc, WhatMustStayStays)
{
    // Box corners have three feature edges; with a fixed boundary every rim
    // point of the open box stays, and without it the rim corners stay,
    // whose fans fold over a feature edge.
    const CObjTriMesh box = MakeNoisyCube(6, 6.0f, 0.0f);
    CObjTriMesh reducedBox;
    ASSERT_EQ(Reduce(box, reducedBox, {0.01f, 0.5f, 0.05f, 1, 50, -1.0f}), 0);
    // The cube is built without noise and points are not moved, so its corners can be looked up by
    // the exact values 0 and 6.
    const std::set<Position> kept = Positions(reducedBox);
    for (float x : {0.0f, 6.0f})
        for (float y : {0.0f, 6.0f})
            for (float z : {0.0f, 6.0f})
                EXPECT_TRUE(kept.count({x, y, z})) << x << " " << y << " " << z;

    const CObjTriMesh open = MakeOpenBox();
    std::set<Position> rim, rimCorners;
    for (const CORVAPt& p : open.m_vPoints)
        if (p.z > 3.99f) {
            rim.insert(Pos(p));
            if ((p.x == 0.0f || p.x == 4.0f) && (p.y == 0.0f || p.y == 4.0f))
                rimCorners.insert(Pos(p));
        }
    // Four sides with four points each, corners counted once: 4 * 4 = 16. If the box builder
    // changed, the counts below would lose their meaning, so the test stops here.
    ASSERT_EQ(rim.size(), 16u);
    // With the boundary free, the 12 rim points between the corners lie exactly on straight border
    // lines and can go, which leaves 16 - 12 = 4. With the boundary fixed none of the 16 may go,
    // however flat their surroundings.
    for (int fixed : {1, 0}) {
        SCOPED_TRACE(fixed);
        CObjTriMesh out;
        ASSERT_EQ(Reduce(open, out, {0.01f, 0.5f, 0.05f, fixed, 50, -1.0f}), 0);
        const std::set<Position> left = Positions(out);
        int rimLeft = 0;
        for (const Position& p : rim)
            rimLeft += static_cast<int>(left.count(p));
        for (const Position& p : rimCorners)
            EXPECT_TRUE(left.count(p));
        if (fixed == 1)
            EXPECT_EQ(rimLeft, 16);
        else
            EXPECT_EQ(rimLeft, 4);
    }
}

TEST(CReduceSTLFunc, ToleranceAndEdgeLimitDecideEveryRemoval)
{
    // The spike of height h above a flat grid: its apex is measured against
    // the plane of its ring; exactly at the tolerance it stays.
    struct Case {
        const char* name;
        float height, tolerance, maxEdge;
        bool apexRemoved;
    };
    // 0.25 has an exact float value and so does its square 0.0625, so the second row really tests
    // equality and not a rounding accident. The rows at 0.2 and 0.3 lie clearly on either side.
    const Case cases[] = {
        {"below the tolerance", 0.2f, 0.25f, -1.0f, true},
        {"exactly at the tolerance", 0.25f, 0.25f, -1.0f, false},
        {"above the tolerance", 0.3f, 0.25f, -1.0f, false},
        {"edge limit shorter than any fill", 0.0f, 0.25f, 1.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh grid = MakeSpikeGrid(6, c.height);
        // The grid has 7 points in a row, so row 3, column 3 is index 3 * 7 + 3 = 24, the middle
        // one of 49.
        const CORVAPt apex = grid.m_vPoints[3 * 7 + 3];
        CObjTriMesh out;
        ASSERT_EQ(Reduce(grid, out, {c.tolerance, 0.0f, 0.0f, 1, 1, c.maxEdge}), 0);
        EXPECT_EQ(Positions(out).count(Pos(apex)) == 0, c.apexRemoved);
        if (c.maxEdge > 0.0f) {
            // Under the short edge limit not just the apex but every point has to survive, as any
            // removal would need a fill edge longer than 1.2.
            EXPECT_EQ(out.GetNumPoints(), grid.GetNumPoints());
        }
    }
}

TEST(CReduceSTLFunc, SameThreadCountGivesTheSameMeshAndInPlaceMatches)
{
    // The small sphere runs its slabs on one thread, the large one on many.
    const CObjTriMesh small = MakeNoisySphere(30, 48, 5.0f, 0.005f);
    CObjTriMesh large = MakeIcosphere(5, 5.0f);
    AddNormalNoise(large, 0.01f);
    // The first entry spells out std::pair to fix the element type; the bare braces after it
    // convert to that type, including those holding a pointer to the non-const large mesh.
    // Pointers avoid copying the meshes.
    for (const auto& [input, threads] :
         {std::pair{&small, 1}, {&small, 3}, {&small, 20}, {&large, 1}, {&large, 8}, {&large, 20}}) {
        SCOPED_TRACE(std::to_string(input->GetNumPoints()) + " points, threads " + std::to_string(threads));
        const Params p{0.05f, 0.0f, 0.05f, 1, 50, -1.0f};
        CObjTriMesh first, second;
        ASSERT_EQ(Reduce(*input, first, p, threads), 0);
        ASSERT_EQ(Reduce(*input, second, p, threads), 0);
        EXPECT_LT(first.GetNumPoints(), input->GetNumPoints() * 3 / 4);
        const MeshCheck check = CheckMesh(first);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
        EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(first), 2);
        EXPECT_TRUE(SameMesh(first, second));
        // The same object serves as input and output here, so the reducer must have finished
        // reading the mesh before it writes the result. The copy keeps the original intact for the
        // other rows.
        CObjTriMesh inPlace = *input;
        ASSERT_EQ(Reduce(inPlace, inPlace, p, threads), 0);
        EXPECT_TRUE(SameMesh(first, inPlace));
    }
}

TEST(CReduceSTLFunc, SkippingUnchangedPointsGivesTheSameMeshAsTryingEveryPointInEveryPass)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        Params params;
    };
    const Case cases[] = {
        {"noisy sphere, edge limit", MakeNoisySphere(30, 48, 5.0f, 0.01f), {0.04f, 0.0f, 0.05f, 1, 50, 1.0f}},
        {"box", MakeNoisyCube(8, 6.0f, 0.002f), {0.01f, 0.5f, 0.05f, 1, 50, -1.0f}},
        {"wavy sheet, free boundary", MakeWavyGrid(24, 20, 0.5f, 0.4f), {0.02f, 0.0f, 0.05f, 0, 50, 1.2f}},
    };
    for (const Case& c : cases)
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            CObjTriMesh skipping, trying;
            CReduceSTLFunc a, b;
            a.m_nThreads = b.m_nThreads = threads;
            // The switch is turned off in b alone. Both reducers are set up by hand, because
            // Reduce offers no way to reach this member.
            b.m_bSkipUnchanged = false;
            const Params& p = c.params;
            ASSERT_EQ(a.ReduceMesh(c.mesh, skipping, p.tolerance, p.featureCosine, p.minimalQuality, p.fixedBoundary,
                                   p.iterations, p.maxEdge),
                      0);
            ASSERT_EQ(b.ReduceMesh(c.mesh, trying, p.tolerance, p.featureCosine, p.minimalQuality, p.fixedBoundary,
                                   p.iterations, p.maxEdge),
                      0);
            // Without any removal both outputs would be the unchanged input and the comparison
            // below would prove nothing.
            EXPECT_LT(skipping.GetNumPoints(), c.mesh.GetNumPoints());
            EXPECT_TRUE(SameMesh(skipping, trying));
        }
}

TEST(CReduceSTLFunc, PassesRunAsAskedWithoutAFloorOnTheStopThreshold)
{
    struct Case {
        int iterations;
        const char* logged;
    };
    // Below 100000 triangles the stop threshold is 0, so every allowed pass
    // runs even when the last ones remove nothing; 0 or fewer run none.
    const Case cases[] = {{4, "iterations: 4\n"}, {0, "iterations: 0\n"}, {-1, "iterations: 0\n"}};
    // 9 * 9 = 81 points and 8 * 8 * 2 = 128 triangles, far below the size at which a pass with few
    // removals could end the run early.
    const CObjTriMesh grid = MakeGrid(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        MonitorCapture capture;
        CObjTriMesh out;
        ASSERT_EQ(Reduce(grid, out, {0.01f, 0.0f, 0.05f, 1, c.iterations, -1.0f}), 0);
        EXPECT_TRUE(capture.Contains(c.logged)) << capture.Text();
        // For a count of -1 the log has to say 0 as well, and the run still succeeds: the mesh is
        // converted and written back with its triangles in place.
        if (c.iterations <= 0) {
            // Converted and cleaned only: the same triangles, new unit normals.
            EXPECT_EQ(out.GetNumTriangles(), grid.GetNumTriangles());
            EXPECT_EQ(Positions(out), Positions(grid));
            for (const CORVAMeshTri& t : out.m_vTriangles)
                EXPECT_NEAR(t.nz * t.nz, 1.0f, 1e-5f);
        } else {
            // The border of an 8 by 8 grid has 4 * 8 = 32 points, so the other 81 - 32 = 49
            // interior points all have to go within the four passes.
            EXPECT_EQ(out.GetNumPoints(), 4 * 8);   // only the fixed boundary is left
        }
    }
}

TEST(CReduceSTLFunc, EveryThreadCountCutsTheSameSixteenSlabs)
{
    // The log texts checked below contain the number 16 literally; if the constant changes, the
    // build stops here instead of the texts failing at run time.
    static_assert(CReduceSTLFunc::Slabs == 16);
    for (int threads : {0, 1, 4, 16, 20}) {
        SCOPED_TRACE(threads);
        MonitorCapture capture;
        CObjTriMesh out;
        ASSERT_EQ(Reduce(MakeGrid(40, 10), out, {0.01f, 0.0f, 0.05f, 1, 1, -1.0f}, threads), 0);
        // 41 * 11 = 451 points. The number of parts must not follow the thread count, because the
        // cuts between parts influence which points go first, and the same mesh is expected from
        // any number of threads. A count of 0 is accepted too.
        EXPECT_TRUE(capture.Contains("X Splitting 451 points in 16 parts")) << capture.Text();
        EXPECT_TRUE(capture.Contains("Reduced 16 part(s) with ")) << capture.Text();
    }
}

// Meshes of a few thousand points, above the 2000 points below which a pass
// runs its slabs on one thread, so that 2 and 16 threads reduce slabs side by
// side: the mesh is the same point for point and triangle for triangle as on
// one thread (the reducer's threads and OpenMP's alike).
TEST(CReduceSTLFunc, OneAndSixteenThreadsGiveTheSameMesh)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        Params params;
    };
    const Case cases[] = {
        {"noisy sphere", MakeNoisySphere(48, 64, 5.0f, 0.01f), {0.04f, 0.0f, 0.05f, 1, 50, -1.0f}},
        {"noisy box, feature edges and edge limit", MakeNoisyCube(24, 6.0f, 0.002f), {0.01f, 0.5f, 0.05f, 1, 50, 1.5f}},
        {"wavy sheet, free boundary", MakeWavyGrid(60, 50, 0.2f, 0.4f), {0.02f, 0.0f, 0.05f, 0, 50, 1.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 2000 points or fewer a pass would use one thread whatever was asked for, and the
        // comparison would set a serial run against another serial run.
        ASSERT_GT(c.mesh.GetNumPoints(), 2000);
        CObjTriMesh serial;
        {
            // Lives in its own block so that the earlier OpenMP setting is back before the loop
            // below sets team sizes of its own. Both the reducer's threads and OpenMP's are held
            // at one for the reference mesh.
            OmpThreads one(1);
            ASSERT_EQ(Reduce(c.mesh, serial, c.params, 1), 0);
        }
        EXPECT_LT(serial.GetNumPoints(), c.mesh.GetNumPoints() * 3 / 4);
        for (int threads : {2, 16}) {
            OmpThreads team(threads);
            CObjTriMesh parallel;
            ASSERT_EQ(Reduce(c.mesh, parallel, c.params, threads), 0);
            EXPECT_TRUE(SameMesh(parallel, serial))
                << threads << " threads: " << parallel.GetNumPoints() << " / " << parallel.GetNumTriangles()
                << " against " << serial.GetNumPoints() << " / " << serial.GetNumTriangles();
        }
    }
}

TEST(CReduceSTLFunc, EscapeAndFailureLeaveTheOutputAsItWas)
{
    const CObjTriMesh input = MakeNoisySphere(20, 36, 5.0f, 0.02f);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        MonitorCapture capture;
        // Escape is planned relative to the progress calls counted so far: if 0 were made, it
        // comes at call 3, by which time the run has started. The in-place run further down counts
        // on from the calls that this one made.
        capture.services.status.EscapeAtCall(capture.services.status.ProgressCalls() + 3);
        // The output starts as a recognisable mesh, so any write before the cancel would show up
        // in the SameMesh check.
        CObjTriMesh output = MakeTetrahedron();
        EXPECT_EQ(Reduce(input, output, {0.05f, 0.0f, 0.05f, 1, 50, -1.0f}, threads), CReduceSTLFunc::Cancelled);
        EXPECT_TRUE(capture.Contains("Aborted!\n\n"));
        EXPECT_TRUE(SameMesh(output, MakeTetrahedron()));

        // In place the stakes are higher, since the output is also the only copy of the caller's
        // mesh: a cancelled run has to leave it exactly equal to the input.
        CObjTriMesh inPlace = input;
        capture.services.status.EscapeAtCall(capture.services.status.ProgressCalls() + 3);
        EXPECT_EQ(Reduce(inPlace, inPlace, {0.05f, 0.0f, 0.05f, 1, 50, -1.0f}, threads), CReduceSTLFunc::Cancelled);
        EXPECT_TRUE(SameMesh(inPlace, input));
        // Call number 0 takes the planned escape back, so that it cannot strike a later run.
        capture.services.status.EscapeAtCall(0);
    }

    MonitorCapture capture;
    CObjTriMesh broken = MakeGrid(3, 3);
    // The 3 by 3 grid has 16 points, indices 0 to 15, so corner 1000 names no point. The reducer
    // has to report this as Failed through its return value, with the output left alone.
    broken.m_vTriangles[4].i1 = 1000;
    CObjTriMesh output = MakeTetrahedron();
    EXPECT_EQ(Reduce(broken, output, Params{}), CReduceSTLFunc::Failed);
    EXPECT_TRUE(capture.Contains("Failed!\n\n"));
    EXPECT_TRUE(SameMesh(output, MakeTetrahedron()));
}

TEST(CReduceSTLFunc, OddInputsReduceWithoutHarm)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int points, triangles;   // expected output
    };
    CObjTriMesh single;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = i == 1 ? 1.0f : 0.0f;
        p.y = i == 2 ? 1.0f : 0.0f;
        single.AddVertex(p);
    }
    single.m_vTriangles.emplace_back(0, 1, 2);
    // A grid whose centre carries a triangle naming it twice: the classification
    // drops that triangle, and the grid reduces as if it were not there.
    CObjTriMesh withDegenerate = MakeGrid(4, 4);
    // Point 12 is the grid's centre. Without this triangle the fixed border keeps 4 * 4 = 16
    // points, and a polygon of 16 corners is filled by 16 - 2 = 14 triangles, the counts expected
    // in the table below.
    withDegenerate.m_vTriangles.emplace_back(12, 12, 13);
    // An empty mesh and a lone triangle are not errors: both return 0 and come out with the counts
    // they went in with. The triangle's three corners are boundary points and the boundary is
    // fixed.
    const Case cases[] = {
        {"empty", CObjTriMesh(), 0, 0},
        {"one triangle", single, 3, 1},
        {"grid with a triangle naming a corner twice", withDegenerate, 16, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh out;
        ASSERT_EQ(Reduce(c.mesh, out, {0.01f, 0.0f, 0.05f, 1, 50, -1.0f}), 0);
        EXPECT_EQ(out.GetNumPoints(), c.points);
        EXPECT_EQ(out.GetNumTriangles(), c.triangles);
    }
}

TEST(CReduceSTLFunc, ReduceTrianglesSkipsTheCleanUpAndLetsTheCancelThrough)
{
    const CObjTriMesh input = MakeNoisySphere(14, 24, 5.0f, 0.02f);
    CReduceSTLFunc reducer;
    reducer.m_nThreads = 1;
    CObjTriMesh out;
    EXPECT_TRUE(reducer.ReduceTriangles(input, out, 0.05f, 0.0f, 0.05f, 1, 50, -1.0f));
    EXPECT_LT(out.GetNumTriangles(), input.GetNumTriangles());
    // Zero normals show that the final clean-up has not run; after ReduceMesh the triangles carry
    // unit normals, as the test of the passes checks.
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 0.0f);

    MonitorCapture capture;
    capture.services.status.EscapeAtCall(capture.services.status.ProgressCalls() + 2);
    CReduceSTLFunc cancelled;
    cancelled.m_nThreads = 1;
    // ReduceMesh turns a cancel into the return code Cancelled, while this inner call lets the
    // exception pass, so its direct callers have to catch it.
    EXPECT_THROW(cancelled.ReduceTriangles(input, out, 0.05f, 0.0f, 0.05f, 1, 50, -1.0f), CCancelException);
    capture.services.status.EscapeAtCall(0);
}

TEST(CReduceSTLFunc, ProgressStaysInItsRangeAndEndsThere)
{
    MonitorCapture capture;
    CReduceSTLFunc reducer;
    reducer.m_nThreads = 4;
    reducer.m_fProgressStart = 200.0f;
    reducer.m_fProgressEnd = 600.0f;
    CObjTriMesh out;
    // The number of values recorded before the run. The range check starts at this index, so
    // progress reported earlier is not held to 200 .. 600.
    const int before = static_cast<int>(capture.services.status.Progress().size());
    reducer.ReduceTriangles(MakeNoisySphere(14, 24, 5.0f, 0.02f), out, 0.05f, 0.0f, 0.05f, 1, 50, -1.0f);
    const std::vector<int>& values = capture.services.status.Progress();
    // Asks for at least two new values, so that the loop and the check of the last value do not
    // rest on a single report.
    ASSERT_GT(static_cast<int>(values.size()), before + 1);
    for (size_t i = static_cast<size_t>(before); i < values.size(); ++i) {
        EXPECT_GE(values[i], 200);
        EXPECT_LE(values[i], 600);
    }
    EXPECT_EQ(values.back(), 600);
}

// ---- single steps ---------------------------------------------------------------------

// A cloud built from a mesh with every point live, as a pass sees it.
// Vertex 0 with five triangles; the one towards vertices 1 and 2 lies flat in
// z = 0 and the other four fold back over it within 55 degrees of each other,
// so only the two edges of the flat triangle at vertex 0 are feature edges
// (cosine 0.5), and their ends are ring neighbours.
CObjTriMesh MakeFoldedFan()
{
    CObjTriMesh mesh;
    // The flat triangle's normal is (0, 0, 1). The next one, over vertices 2 and 3, has a normal
    // of about (0.41, -0.81, -0.42), so their cosine is -0.42, below 0.5: a feature edge. Between
    // that one and the triangle over 3 and 4 the cosine is about 0.58, just above 0.5: no feature
    // edge. Small changes to these coordinates can change the class.
    const float xyz[6][3] = {{0, 0, 0},       {1, -0.5f, 0},
                             {1, 0.5f, 0},    {0.797f, 0.086f, 0.598f},
                             {0.8f, 0, 0.6f}, {0.797f, -0.086f, 0.598f}};
    for (const auto& v : xyz) {
        CORVAPt p;
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        mesh.AddVertex(p);
    }
    // i % 5 + 1 runs through 2, 3, 4, 5 and then 1, so the fifth triangle (0, 5, 1) closes the fan
    // around vertex 0.
    for (int i = 1; i <= 5; ++i)
        mesh.m_vTriangles.emplace_back(0, i, i % 5 + 1);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CReduceSTLFunc, ClassifyVertexNamesEachKindOfFan)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int vertex;
        float featureCosine;
        int cls;
        int ringSize;
    };
    const CObjTriMesh cube = MakeNoisyCube(2, 2.0f, 0.0f);
    // Looks vertices up by position, so the cases do not depend on the order in which the cube
    // builder numbers its points. A position that is missing gives -1, which the ASSERT_GE in the
    // loop stops before it is used as an index.
    const auto find = [&](float x, float y, float z) {
        for (int i = 0; i < cube.GetNumPoints(); ++i)
            if (Pos(cube.m_vPoints[i]) == Position{x, y, z})
                return i;
        return -1;
    };
    CObjTriMesh isolated = MakeGrid(2, 2);
    // A 2 by 2 grid has 9 points, 0 to 8, so the added point is number 9 and no triangle uses it.
    isolated.AddVertex(CORVAPt());
    // A closed fan has as many ring points as triangles, 6 at the grid's centre. An open fan has
    // one more: 3 triangles and 4 points on a side, 2 and 3 at a corner. The box edge appears
    // twice because its faces meet at cosine 0, which is below 0.5 but not below 0. The bow tie is
    // a boundary point with an empty ring, so the class alone does not promise a usable ring.
    const Case cases[] = {
        {"grid interior", MakeGrid(4, 4), 2 * 5 + 2, 0.0f, CReduceSTLFunc::ClassSimple, 6},
        {"grid side", MakeGrid(4, 4), 2, 0.0f, CReduceSTLFunc::ClassBoundary, 4},
        {"grid corner", MakeGrid(4, 4), 0, 0.0f, CReduceSTLFunc::ClassBoundary, 3},
        {"box edge", cube, find(1, 0, 0), 0.5f, CReduceSTLFunc::ClassFeatureEdge, 6},
        {"box edge, right angles below the cosine 0", cube, find(1, 0, 0), 0.0f, CReduceSTLFunc::ClassSimple, 6},
        {"box corner", cube, find(0, 0, 0), 0.5f, CReduceSTLFunc::ClassCorner, 0},
        {"feature ends next to each other", MakeFoldedFan(), 0, 0.5f, CReduceSTLFunc::ClassComplex, 0},
        {"bow tie", MakeBowTieFan(3), 0, 0.0f, CReduceSTLFunc::ClassBoundary, 0},
        {"edge of three triangles", MakeThreeTrianglesOnOneEdge(), 0, 0.0f, CReduceSTLFunc::ClassComplex, 0},
        {"no triangles", isolated, 9, 0.0f, CReduceSTLFunc::ClassNone, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.vertex, 0);
        LiveCloud live(c.mesh);
        CReduceSTLFunc reducer;
        std::vector<Point*> ring;
        Point *f1 = nullptr, *f2 = nullptr;
        Point* p = live[c.vertex];
        const int cls = reducer.ClassifyVertex(p, c.featureCosine, ring, f1, f2);
        EXPECT_EQ(cls, c.cls);
        // Corner, complex and triangle-less points end here with their class checked. Simple,
        // boundary and feature-edge points go on to the ring checks.
        if (c.cls == CReduceSTLFunc::ClassSimple || c.cls == CReduceSTLFunc::ClassCorner ||
            c.cls == CReduceSTLFunc::ClassComplex || c.cls == CReduceSTLFunc::ClassNone) {
            if (c.cls != CReduceSTLFunc::ClassSimple)
                continue;
        }
        ASSERT_EQ(static_cast<int>(ring.size()), c.ringSize);
        // Consecutive ring points share a triangle with p; for a closed fan
        // the last and the first do too, for an open one both ends lie on
        // boundary edges.
        const auto joined = [&](const Point* a, const Point* b) {
            for (const Triangle* t : p->ring)
                if ((t->p0 == a || t->p1 == a || t->p2 == a) && (t->p0 == b || t->p1 == b || t->p2 == b))
                    return true;
            return false;
        };
        // Written as i + 1 < size rather than i < size - 1, because the bow tie's ring is empty
        // and 0 - 1 would wrap round to a huge unsigned number.
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            EXPECT_TRUE(joined(ring[i], ring[i + 1])) << i;
        // Leaving out the boundary class also keeps back() and front() away from the bow tie's
        // empty ring.
        if (cls != CReduceSTLFunc::ClassBoundary) {
            EXPECT_TRUE(joined(ring.back(), ring.front()));
        }
        std::set<Point*> distinct(ring.begin(), ring.end());
        EXPECT_EQ(distinct.size(), ring.size());
        if (cls == CReduceSTLFunc::ClassFeatureEdge) {
            // Compared as a set, because nothing fixes which of the two edge ends comes back as
            // f1.
            std::set<Position> ends = {Pos(c.mesh.m_vPoints[live.Index(f1)]), Pos(c.mesh.m_vPoints[live.Index(f2)])};
            EXPECT_EQ(ends, (std::set<Position>{{0, 0, 0}, {2, 0, 0}}));
        }
        // No walk mark outlives the classification.
        for (const Triangle* t : live.cloud.m_vTriangles)
            EXPECT_EQ(t->state, 5);
    }
}

TEST(CReduceSTLFunc, TrackedPointsAndTheFeatureLineHaveTheirOwnBounds)
{
    // A removed point that a ring triangle stands for, at a height above the
    // flat ring: exactly at the tolerance it refuses the removal.
    for (const auto& [height, removed] : std::vector<std::pair<float, bool>>{{0.25f, false}, {0.24f, true}}) {
        SCOPED_TRACE(height);
        LiveCloud live(MakeGrid(4, 4));
        // Stands above the grid close to the centre point (2, 2, 0). The centre lies in the plane
        // of its ring and would go by itself, so the height of this point alone decides: 0.25
        // squared equals the limit 0.0625 and refuses, while 0.24 squared, 0.0576, passes.
        Point ghost(2.2f, 2.1f, height);
        ghost.state = -1;
        Point* p = live[2 * 5 + 2];
        p->ring.front()->tracked.push_back(&ghost);
        CReduceSTLFunc reducer;
        // The tolerance is needed in two places: NewTrianglesWithinTolerance reads this member,
        // while ReduceVertex also takes it as an argument. Setting just one would test against two
        // different bounds.
        reducer.m_fTolerance = 0.25f;
        EXPECT_EQ(reducer.ReduceVertex(p, 0.25f, 0.0f), removed);
        EXPECT_EQ(p->state == -1, removed);
    }
    // A box-edge point moved off its edge line by exactly the tolerance is
    // still removed: the line test accepts equality.
    CObjTriMesh cube = MakeNoisyCube(2, 2.0f, 0.0f);
    int onEdge = -1;
    for (int i = 0; i < cube.GetNumPoints(); ++i)
        if (Pos(cube.m_vPoints[i]) == Position{1, 0, 0})
            onEdge = i;
    ASSERT_GE(onEdge, 0);
    // The edge line through (0, 0, 0) and (2, 0, 0) is the x axis, so the point is now 0.25 away
    // from it. Unlike the strict test for tracked points, 0.0625 against 0.0625 passes here, while
    // a tolerance of 0.24 refuses.
    cube.m_vPoints[onEdge].y = -0.25f;
    cube.UpdateNormals(false);
    for (const auto& [tolerance, removed] : std::vector<std::pair<float, bool>>{{0.25f, true}, {0.24f, false}}) {
        SCOPED_TRACE(tolerance);
        // Each row needs its own cloud, since a successful removal changes the records.
        LiveCloud live(cube);
        CReduceSTLFunc reducer;
        reducer.m_fTolerance = tolerance;
        EXPECT_EQ(reducer.ReduceVertex(live[onEdge], tolerance, 0.5f), removed);
    }
}

TEST(CReduceSTLFunc, NewTrianglesTakeTheOrientationOfTheirNeighbours)
{
    // Removing the centre of a grid refills its hexagon; every new triangle
    // runs its shared edges against its neighbours, as the grid does.
    LiveCloud live(MakeGrid(4, 4));
    CReduceSTLFunc reducer;
    reducer.m_fTolerance = 0.1f;
    ASSERT_TRUE(reducer.ReduceVertex(live[2 * 5 + 2], 0.1f, 0.0f));
    // Counts edges with their direction. Neighbours wound the same way use a shared edge as (a, b)
    // and (b, a), one count each; if one of them were flipped, (a, b) would be counted twice.
    std::map<std::pair<const Point*, const Point*>, int> directed;
    int live_triangles = 0;
    for (const Triangle* t : live.cloud.m_vTriangles) {
        // Removed triangles stay in the cloud's list with state -1, so they have to be skipped
        // rather than expected to be gone.
        if (t->state == -1)
            continue;
        ++live_triangles;
        EXPECT_EQ(t->state, 5);
        EXPECT_NEAR(t->nz, 1.0f, 1e-6f);
        ++directed[{t->p0, t->p1}];
        ++directed[{t->p1, t->p2}];
        ++directed[{t->p2, t->p0}];
    }
    // The grid starts with 4 * 4 * 2 = 32 triangles; the centre takes 6 with it and its hexagon is
    // refilled with 4, which gives 30.
    EXPECT_EQ(live_triangles, 30);
    for (const auto& [edge, count] : directed)
        EXPECT_EQ(count, 1);
    // The removed point is tracked by exactly one new triangle.
    int trackers = 0;
    for (const Triangle* t : live.cloud.m_vTriangles)
        if (t->state != -1)
            trackers += static_cast<int>(std::count(t->tracked.begin(), t->tracked.end(), live[2 * 5 + 2]));
    EXPECT_EQ(trackers, 1);
}

TEST(CReduceSTLFunc, FitRingPlaneGivesTheLeastSquaresNormal)
{
    const auto reference = [](const std::vector<Point*>& pts, double* normal) {
        double c[3] = {0, 0, 0};
        for (const Point* p : pts) {
            c[0] += p->x;
            c[1] += p->y;
            c[2] += p->z;
        }
        // Moving the points to their centroid in double precision keeps the sums exact enough for
        // the case near (1000, 500, 20), whose spread is only half a unit.
        for (double& v : c)
            v /= double(pts.size());
        double a[9] = {};
        for (const Point* p : pts) {
            const double d[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    a[3 * i + j] += d[i] * d[j];
        }
        // Three rows need a workspace of at least 3 * 3 - 1 = 8 values, so 64 is plenty. The two
        // trailing ones in the call are the lengths of the two character arguments, which Fortran
        // takes as hidden parameters.
        const int n = 3, lwork = 64;
        int info = 0;
        double w[3], work[64];
        dsyev_("V", "L", &n, a, &n, w, work, &lwork, &info, 1, 1);
        // dsyev sorts the eigenvalues in ascending order and overwrites the matrix with the
        // eigenvectors, column by column. The first three values are therefore the direction of
        // least spread, which is the normal of the best plane.
        for (int i = 0; i < 3; ++i)
            normal[i] = a[i];
    };
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> points;
    };
    // The last row is the hard one: the squared spread is 2 along x and y and about 1.81 along z,
    // so the normal is still z, but the eigenvalues lie close together.
    const Case cases[] = {
        {"flat", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}}},
        {"tilted and noisy",
         {{0, 0, 0.1f}, {2, 0, 1.02f}, {2, 1, 0.98f}, {0, 1, 0.11f}, {1, 0.5f, 0.5f}, {1, 2, 0.47f}}},
        {"far from the origin",
         {{1000, 500, 20}, {1000.5f, 500, 20.01f}, {1000.5f, 500.5f, 20}, {1000, 500.5f, 19.99f}}},
        {"a hexagon ring",
         {{1, 0, 0.01f},
          {0.5f, 0.87f, -0.01f},
          {-0.5f, 0.87f, 0.01f},
          {-1, 0, -0.01f},
          {-0.5f, -0.87f, 0.01f},
          {0.5f, -0.87f, -0.01f}}},
        {"nearly round spread", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -0.9f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each point is allocated on its own, so the raw pointers in pts stay valid while this
        // vector grows.
        std::vector<std::unique_ptr<Point>> owned;
        std::vector<Point*> pts;
        for (const auto& v : c.points) {
            owned.push_back(std::make_unique<Point>(v[0], v[1], v[2]));
            pts.push_back(owned.back().get());
        }
        float centroid[3], normal[3];
        ASSERT_EQ(CReduceSTLFunc::FitRingPlane(pts, centroid, normal), 0);
        double expected[3];
        reference(pts, expected);
        const double dot = normal[0] * expected[0] + normal[1] * expected[1] + normal[2] * expected[2];
        // A plane's normal may point to either side, so the absolute value of the dot product is
        // compared.
        EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5);
    }
    // On a line any direction across it fits; below three points nothing.
    Point a(0, 0, 0), b(1, 1, 0), c(2, 2, 0), d(1, 1, 1);
    float centroid[3], normal[3];
    ASSERT_EQ(CReduceSTLFunc::FitRingPlane({&a, &b, &c}, centroid, normal), 0);
    // The points run along (1, 1, 0), so a normal across the line has to satisfy x + y = 0. Which
    // of the possible directions is chosen is left open; the next check just asks for unit length.
    EXPECT_NEAR(normal[0] + normal[1], 0.0f, 1e-6f);
    EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-6f);
    EXPECT_EQ(CReduceSTLFunc::FitRingPlane({&a, &d}, centroid, normal), -1);
}

TEST(CReduceSTLFunc, SquaredDistanceToLineIsToTheInfiniteLine)
{
    struct Case {
        float p[3], a[3], b[3];
        float expected;
    };
    const Case cases[] = {
        {{0.5f, 2, 0}, {0, 0, 0}, {1, 0, 0}, 4.0f},   // foot inside the segment
        {{5, 0, 3}, {0, 0, 0}, {1, 0, 0}, 9.0f},      // foot beyond b: still the line
        {{1, 1, 1}, {2, 2, 2}, {2, 2, 2}, 3.0f},      // a = b: the distance to a
        {{0, 0, 0}, {-1, 1, 0}, {1, 1, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        const Point p(c.p[0], c.p[1], c.p[2]), a(c.a[0], c.a[1], c.a[2]), b(c.b[0], c.b[1], c.b[2]);
        // In the last row the line is y = 1 in the plane z = 0, so the origin is 1 away, although
        // both given points are farther off at a squared distance of 2.
        EXPECT_NEAR(CReduceSTLFunc::SquaredDistanceToLine(&p, &a, &b), c.expected, 1e-6f);
    }
}

}   // namespace
