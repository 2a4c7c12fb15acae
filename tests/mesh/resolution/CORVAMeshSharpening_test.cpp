/*
 * Exercises a two-stage mesh filter: FilterFaceNormals smooths the triangle normals into targets,
 * then UpdateVertices moves the tagged vertices to fit them, with optional repairs of needles,
 * caps and fold-overs between passes. FilterMesh runs both stages. The vertex stage renumbers the
 * points by first use, so tests that trace points to their input first store the indices with
 * NumberByColour. Meshes are generated and noise is seeded, which makes the runs repeatable and
 * lets several tests compare floats exactly. The tests go from the whole filter through its stages
 * to the repairs on a half-edge structure they build themselves.
 */
#include "mesh/resolution/CORVAMeshSharpening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

// cos(Pi) is -1, so dot product minus threshold does not fall below zero and the whole
// neighbourhood counts, even across a sharp crease.
constexpr float Pi = 3.14159265f;
// cos(50°) is about 0.64. Normals of two cube faces have dot product 0, which is below that, so a
// triangle across a crease is ignored.
constexpr float Deg50 = 0.87266463f;

// Closed cube [0, size]³ with every face an n × n grid of squares, two
// triangles each, oriented outwards (12 n² triangles, 6 n² + 2 vertices).
CObjTriMesh MakeGridCube(int n, float size)
{
    CObjTriMesh mesh;
    // Keying by integer lattice position welds the vertices shared by neighbouring faces without
    // comparing floats. Without it the six faces would be separate sheets and the cube would not
    // be closed.
    std::map<std::array<int, 3>, int32_t> index;
    auto vertex = [&](const std::array<int, 3>& lattice) {
        // The current point count is the index the new point will get, so the push below has to
        // follow directly. For a known lattice position emplace changes nothing and returns the
        // index stored earlier.
        auto [it, inserted] = index.emplace(lattice, mesh.GetNumPoints());
        if (inserted) {
            CORVAPt p;
            // Multiplying before dividing gives lattice position n exactly the value of size, as
            // in 10 * 10 / 10 = 10. The topSpread check relies on that when it compares z with 10
            // exactly.
            p.x = size * static_cast<float>(lattice[0]) / static_cast<float>(n);
            p.y = size * static_cast<float>(lattice[1]) / static_cast<float>(n);
            p.z = size * static_cast<float>(lattice[2]) / static_cast<float>(n);
            mesh.m_vPoints.push_back(p);
        }
        return it->second;
    };
    // Each face: an origin and two lattice directions u, v with u × v outward.
    const std::array<std::array<int, 3>, 3> faces[6] = {
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},   // z = 0, normal -z
        {{{0, 0, n}, {1, 0, 0}, {0, 1, 0}}},   // z = n, normal +z
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},   // y = 0, normal -y
        {{{0, n, 0}, {0, 0, 1}, {1, 0, 0}}},   // y = n, normal +y
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}},   // x = 0, normal -x
        {{{n, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   // x = n, normal +x
    };
    for (const auto& face : faces) {
        // Square corner (i, j) is origin + i * u + j * v. On the face z = n, at(2, 3) is lattice
        // position (2, 3, n).
        auto at = [&](int i, int j) {
            return vertex({face[0][0] + i * face[1][0] + j * face[2][0], face[0][1] + i * face[1][1] + j * face[2][1],
                           face[0][2] + i * face[1][2] + j * face[2][2]});
        };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                // Both triangles run a, b, c, d in the sense from u to v, so their normals point
                // along u × v, which is outwards.
                mesh.m_vTriangles.emplace_back(a, b, c);
                mesh.m_vTriangles.emplace_back(a, c, d);
            }
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Moves every vertex by up to ±amplitude / 2 along each axis (deterministic).
void AddNoise(CObjTriMesh& mesh, float amplitude, int seed)
{
    // A fixed seed gives the same displacements in each run. With amplitude 0.1 a draw of 0 shifts
    // a coordinate by -0.05 and a draw of 1000 by +0.05.
    CORVARandom random(1001, seed);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += amplitude * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
        p.y += amplitude * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
        p.z += amplitude * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
    }
    // The filter starts from the stored triangle normals, so they have to be recomputed once the
    // points have moved.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

// The index of every point in its colour word, so that output vertices can
// be traced back as the tray core does.
void NumberByColour(CObjTriMesh& mesh)
{
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        mesh.m_vPoints[i].colour = static_cast<uint32_t>(i);
}

// How far the vertices on the cube's twelve edges (corners excluded) lie
// from their ideal crease line: the largest and the mean distance (mm).
std::pair<float, float> CreaseDeviation(const CObjTriMesh& original, const CObjTriMesh& filtered, float size)
{
    float worst = 0.0f, sum = 0.0f;
    int count = 0;
    for (const CORVAPt& p : filtered.m_vPoints) {
        // The filtered mesh has its own numbering, so the colour word picks the reference point.
        // The original has to be the undisturbed cube, because its positions decide which crease a
        // vertex belongs to.
        const CORVAPt& q = original.m_vPoints[p.colour];
        // The lattice position of the input vertex tells which crease it is on.
        const float c[3] = {std::round(q.x / size), std::round(q.y / size), std::round(q.z / size)};
        const float pos[3] = {p.x, p.y, p.z};
        const float ref[3] = {q.x, q.y, q.z};
        int onFace = 0;
        float d2 = 0.0f;
        // An axis counts when the reference point lies on one of the two cube faces across it. For
        // size 10 and q = (0, 10, 3), x and y count, and the squared distance is p.x² + (p.y -
        // 10)²; z runs along the crease and is left out.
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(ref[k] - c[k] * size) < 0.2f) {
                ++onFace;
                d2 += (pos[k] - c[k] * size) * (pos[k] - c[k] * size);
            }
        }
        // Three matching axes mean a corner, one means the inside of a face and two a crease.
        if (onFace != 2)
            continue;
        worst = std::max(worst, std::sqrt(d2));
        sum += std::sqrt(d2);
        ++count;
    }
    // Without a crease vertex the mean is 0 rather than a division by zero.
    return {worst, count ? sum / static_cast<float>(count) : 0.0f};
}

// The comparison is exact in positions, colour words and corner order, so the same surface with
// other numbering counts as different, and so does a NaN coordinate.
bool SamePositions(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        if (a.m_vPoints[i].x != b.m_vPoints[i].x || a.m_vPoints[i].y != b.m_vPoints[i].y ||
            a.m_vPoints[i].z != b.m_vPoints[i].z || a.m_vPoints[i].colour != b.m_vPoints[i].colour)
            return false;
    }
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& s = a.m_vTriangles[t];
        const CORVAMeshTri& u = b.m_vTriangles[t];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2)
            return false;
    }
    return true;
}

int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each hit, which would also count overlapping hits.
    // The messages looked for here cannot overlap themselves.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Holds a thread count for the enclosing scope, so that an ASSERT that leaves the test early still
// ends the override. The destructor sets 0 and not the earlier value, so nesting two of these
// would end the outer override too soon.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// ---- the two stages together ---------------------------------------------------------

TEST(FilterMesh, AtFiftyDegreesKeepsTheCubesCreasesAndAtPiRoundsThem)
{
    LogCapture log;
    CObjTriMesh cube = MakeGridCube(10, 10.0f);
    NumberByColour(cube);
    // Copied after the numbering, so the noisy mesh and both results made from it carry indices
    // into the clean cube.
    CObjTriMesh noisy = cube;
    AddNoise(noisy, 0.1f, 7);

    CORVAMeshSharpening sharp;
    sharp.m_pMonitor = log.Monitor();
    CObjTriMesh kept, rounded;
    ASSERT_EQ(sharp.FilterMesh(noisy, Deg50, 20, 20, -1.0f, kept), 0);
    CORVAMeshSharpening smooth;
    smooth.m_pMonitor = log.Monitor();
    ASSERT_EQ(smooth.FilterMesh(noisy, Pi, 20, 20, -1.0f, rounded), 0);

    // Each coordinate is off by at most 0.05, so a crease vertex starts at most sqrt(0.05² +
    // 0.05²), about 0.071, from its line. The same measure on the noisy input gives the yardstick
    // for both results.
    const auto [noisyWorst, noisyMean] = CreaseDeviation(cube, noisy, 10.0f);
    const auto [keptWorst, keptMean] = CreaseDeviation(cube, kept, 10.0f);
    const auto [roundWorst, roundMean] = CreaseDeviation(cube, rounded, 10.0f);
    // The noise puts crease vertices up to 0.07 mm off their line; at 50° the
    // filter leaves them there or nearer, at π it pulls them well inside.
    EXPECT_LE(keptWorst, noisyWorst + 0.01f);
    EXPECT_LT(keptMean, noisyMean);
    EXPECT_GT(roundMean, 5.0f * noisyMean);
    EXPECT_GT(roundMean, 3.0f * keptMean);

    // The faces come out flatter than the noise left them: the top face's
    // inner vertices lie nearer to z = 10.
    auto topSpread = [&](const CObjTriMesh& m) {
        float worst = 0.0f;
        for (const CORVAPt& p : m.m_vPoints) {
            const CORVAPt& q = cube.m_vPoints[p.colour];
            // Between 1.5 and 8.5 lie lattice rows 2 to 8. The rows on the crease and next to it
            // are left out, since they can move with what happens at the edge.
            if (q.z == 10.0f && q.x > 1.5f && q.x < 8.5f && q.y > 1.5f && q.y < 8.5f)
                worst = std::max(worst, std::fabs(p.z - 10.0f));
        }
        return worst;
    };
    EXPECT_LT(topSpread(kept), 0.5f * topSpread(noisy));

    for (const CObjTriMesh* out : {&kept, &rounded}) {
        const MeshCheck check = CheckMesh(*out);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << check.Describe();
        // Equal point counts show that the filter neither merged nor split vertices on the way.
        EXPECT_EQ(out->GetNumPoints(), cube.GetNumPoints());
    }
    EXPECT_TRUE(log.Contains("Sun filter: "));
}

TEST(FilterMesh, KeepsAFlatMeshFlat)
{
    // In-plane noise only: every normal is +z, so no vertex may leave z = 0.
    CObjTriMesh grid = MakeGrid(12, 9);
    CORVARandom random(1001, 3);
    for (CORVAPt& p : grid.m_vPoints) {
        // Coordinates shift by up to 0.15, so two legs of a triangle still span at least 0.7 * 0.7
        // - 0.3 * 0.3 = 0.4. That stays positive, so no triangle turns over and the normals all
        // remain +z.
        p.x += 0.3f * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
        p.y += 0.3f * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
    }
    grid.UpdateNormals(false);
    for (float angle : {Deg50, Pi}) {
        CORVAMeshSharpening filter;
        CObjTriMesh out;
        ASSERT_EQ(filter.FilterMesh(grid, angle, 200, 100, -1.0f, out), 0);
        for (const CORVAPt& p : out.m_vPoints)
            ASSERT_EQ(p.z, 0.0f);
        for (const CORVAMeshTri& t : out.m_vTriangles)
            EXPECT_NEAR(t.nz, 1.0f, 1e-6f);
    }
}

TEST(FilterMesh, WithTheTrayParametersLeavesAJawValidAndMapsVerticesByColour)
{
    CObjTriMesh jaw = MakeSyntheticJaw(20000);
    NumberByColour(jaw);
    const MeshCheck before = CheckMesh(jaw);
    CORVAMeshSharpening filter;
    CObjTriMesh out;
    ASSERT_EQ(filter.FilterMesh(jaw, Pi, 200, 100, -1.0f, out), 0);

    const MeshCheck after = CheckMesh(out);
    EXPECT_TRUE(after.indicesInRange && after.noDegenerate && after.edgeManifold && after.vertexManifold &&
                after.oriented)
        << after.Describe();
    // An unchanged boundary shows that the open rims were neither closed nor torn further.
    EXPECT_EQ(after.boundaryEdges, before.boundaryEdges);
    EXPECT_EQ(after.unusedVertices, 0);
    ASSERT_EQ(out.GetNumPoints(), jaw.GetNumPoints());
    ASSERT_EQ(out.GetNumTriangles(), jaw.GetNumTriangles());
    // Each input index has to occur exactly once among the output colours. Together with the equal
    // point counts this makes the output a renumbering of the input, with nothing lost or doubled.
    std::vector<int> seen(jaw.m_vPoints.size(), 0);
    for (const CORVAPt& p : out.m_vPoints) {
        // This must be an ASSERT, because the next line uses the colour as an index.
        ASSERT_LT(p.colour, jaw.m_vPoints.size());
        ++seen[p.colour];
        // The vertices come out tagged 1, the mark UpdateVertices asks for before it moves a
        // vertex, while the triangle tags are back at 0.
        EXPECT_EQ(p.tag, 1);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    // The finish: box, adjacency and unit normals are current.
    EXPECT_NE(out.GetMeshEdges(), nullptr);
    float lo[3], hi[3];
    out.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_TRUE(p.x >= lo[0] && p.x <= hi[0] && p.z >= lo[2] && p.z <= hi[2]);
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
    }
    EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
}

TEST(FilterMesh, GivesTheSameResultOnOneAndOnEightThreads)
{
    CObjTriMesh sphere = MakeSphere(60, 90, 10.0f);
    AddNoise(sphere, 0.2f, 11);
    CObjTriMesh one, eight;
    {
        ThreadOverride threads(1);
        CORVAMeshSharpening filter;
        // A positive limit is passed here, so the comparison also covers the vertex passes that
        // keep to the starting surface.
        ASSERT_EQ(filter.FilterMesh(sphere, Pi, 30, 20, 0.05f, one), 0);
    }
    {
        ThreadOverride threads(8);
        CORVAMeshSharpening filter;
        ASSERT_EQ(filter.FilterMesh(sphere, Pi, 30, 20, 0.05f, eight), 0);
    }
    // Exact equality is intended: the result may not depend on how the triangles and vertices are
    // divided among the threads, not even in the last bit.
    EXPECT_TRUE(SamePositions(one, eight));
    for (size_t t = 0; t < one.m_vTriangles.size(); ++t)
        ASSERT_EQ(one.m_vTriangles[t].nx, eight.m_vTriangles[t].nx);
}

// A pass of one stretch of triangles (or vertices) waits only for the
// stretches it reads and those that read it: with the triangles and the
// vertices in random order each stretch reads from nearly every other, and
// the many passes on eight threads give a missed wait every chance to show.
TEST(FilterMesh, GivesTheSameResultOnOneAndOnEightThreadsWithTheElementsInAnyOrder)
{
    CObjTriMesh sphere = MakeSphere(60, 90, 10.0f);
    AddNoise(sphere, 0.2f, 12);
    // The standard fixes the output sequence of mt19937 for a given seed. Drawing from it
    // directly, without a distribution or std::shuffle, gives the same order with any standard
    // library.
    std::mt19937 random(7);
    const size_t nP = sphere.m_vPoints.size();
    // place[i] is the new index of point i. The loop below swaps each entry with one at or before
    // it, so the table stays a permutation.
    std::vector<int32_t> place(nP);
    for (size_t i = 0; i < nP; ++i)
        place[i] = static_cast<int32_t>(i);
    for (size_t i = nP - 1; i > 0; --i)
        std::swap(place[i], place[static_cast<size_t>(random()) % (i + 1)]);
    CObjTriMesh shuffled;
    shuffled.m_vPoints.resize(nP);
    // Points move to their new slot and the corners are translated through the same table further
    // down. If place[4] is 9, point 4 goes to slot 9 and a corner 4 becomes 9, so the surface
    // stays the same.
    for (size_t i = 0; i < nP; ++i)
        shuffled.m_vPoints[static_cast<size_t>(place[i])] = sphere.m_vPoints[i];
    shuffled.m_vTriangles = sphere.m_vTriangles;
    // Triangles can be swapped without a table, because no index in the mesh refers to them.
    for (size_t t = shuffled.m_vTriangles.size() - 1; t > 0; --t)
        std::swap(shuffled.m_vTriangles[t], shuffled.m_vTriangles[static_cast<size_t>(random()) % (t + 1)]);
    for (CORVAMeshTri& t : shuffled.m_vTriangles) {
        t.i0 = place[static_cast<size_t>(t.i0)];
        t.i1 = place[static_cast<size_t>(t.i1)];
        t.i2 = place[static_cast<size_t>(t.i2)];
    }
    shuffled.UpdateNormals(false);
    shuffled.ComputeBoundingBox();
    CObjTriMesh one, eight;
    {
        ThreadOverride threads(1);
        CORVAMeshSharpening filter;
        ASSERT_EQ(filter.FilterMesh(shuffled, Pi, 200, 100, -1.0f, one), 0);
    }
    // A race depends on timing, so one matching run says little. The runs are repeated against the
    // single-threaded result.
    for (int run = 0; run < 3; ++run) {
        ThreadOverride threads(8);
        CORVAMeshSharpening filter;
        ASSERT_EQ(filter.FilterMesh(shuffled, Pi, 200, 100, -1.0f, eight), 0);
        ASSERT_TRUE(SamePositions(one, eight)) << run;
        for (size_t t = 0; t < one.m_vTriangles.size(); ++t)
            ASSERT_EQ(one.m_vTriangles[t].nx, eight.m_vTriangles[t].nx) << run << " " << t;
    }
}

TEST(FilterMesh, InPlaceEqualsIntoAnotherMesh)
{
    CObjTriMesh cube = MakeGridCube(6, 5.0f);
    AddNoise(cube, 0.1f, 5);
    CObjTriMesh separate;
    CORVAMeshSharpening a;
    ASSERT_EQ(a.FilterMesh(cube, Deg50, 10, 5, -1.0f, separate), 0);
    CObjTriMesh inPlace = cube;
    CORVAMeshSharpening b;
    // Source and target are the same object here, so the filter may not clear or overwrite the
    // target before it has read the source.
    ASSERT_EQ(b.FilterMesh(inPlace, Deg50, 10, 5, -1.0f, inPlace), 0);
    EXPECT_TRUE(SamePositions(separate, inPlace));
}

TEST(FilterMesh, DropsUnusedVerticesAndCarriesColourWords)
{
    // Vertex 2 is used by no triangle.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {1, 1, 0}, {0, 1, 0.1f}}, {{0, 1, 3}, {0, 3, 4}});
    NumberByColour(mesh);
    CORVAMeshSharpening filter;
    CObjTriMesh out;
    ASSERT_EQ(filter.FilterMesh(mesh, Pi, 3, 2, -1.0f, out), 0);
    ASSERT_EQ(out.GetNumPoints(), 4);
    ASSERT_EQ(out.GetNumTriangles(), 2);
    // Numbered in order of first use; each triangle starts at its second corner.
    std::vector<uint32_t> colours;
    for (const CORVAPt& p : out.m_vPoints)
        colours.push_back(p.colour);
    // Triangle (0, 1, 3) is written from its second corner as 1, 3, 0, which become points 0, 1,
    // 2. Triangle (0, 3, 4) is written as 3, 4, 0; only 4 is new and becomes point 3, so the
    // corners read 1, 3, 2. Vertex 2 does not appear.
    EXPECT_EQ(colours, (std::vector<uint32_t>{1, 3, 0, 4}));
    EXPECT_EQ(std::make_tuple(out.m_vTriangles[0].i0, out.m_vTriangles[0].i1, out.m_vTriangles[0].i2),
              std::make_tuple(0, 1, 2));
    EXPECT_EQ(std::make_tuple(out.m_vTriangles[1].i0, out.m_vTriangles[1].i1, out.m_vTriangles[1].i2),
              std::make_tuple(1, 3, 2));
}

TEST(FilterMesh, FailsOnACornerOutsideThePointsAndLeavesTheCopy)
{
    CObjTriMesh mesh = MakeTetrahedron();
    // A tetrahedron has four points, so 17 is far outside the array.
    mesh.m_vTriangles[2].i1 = 17;
    CORVAMeshSharpening filter;
    CObjTriMesh out;
    // The call fails, yet the output already holds the copied input, bad corner included. A caller
    // has to look at the return value and not at whether the output is filled.
    EXPECT_EQ(filter.FilterMesh(mesh, Pi, 5, 5, -1.0f, out), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    EXPECT_EQ(out.m_vTriangles[2].i1, 17);
}

TEST(FilterMesh, ShowsStatusAndProgressOnlyWhenAsked)
{
    struct Case {
        bool show;
        int vertexPasses;
    };
    for (const Case c : {Case{true, 1}, Case{true, 4}, Case{false, 4}}) {
        LogCapture log;
        // Several threads are used so that progress reported during parallel work is covered too.
        ThreadOverride threads(8);
        CObjTriMesh sphere = MakeSphere(10, 16, 5.0f);
        CORVAMeshSharpening filter;
        filter.m_pMonitor = log.Monitor();
        filter.m_showProgress = c.show;
        CObjTriMesh out;
        ASSERT_EQ(filter.FilterMesh(sphere, Pi, 4, c.vertexPasses, -1.0f, out), 0);
        const std::vector<int> progress = log.services.status.Progress();
        if (!c.show) {
            EXPECT_TRUE(progress.empty());
            EXPECT_TRUE(log.services.status.Texts(0).empty());
            continue;
        }
        EXPECT_EQ(log.services.status.Texts(0),
                  (std::vector<std::string>{"Calculating neighbors...", "Updating normals...",
                                            "Updating vertices..."}));
        ASSERT_FALSE(progress.empty());
        for (int value : progress)
            EXPECT_TRUE(value >= 0 && value <= 1000) << value;
        // The last value is 0, so the bar is left reset when the filter is done.
        EXPECT_EQ(progress.back(), 0);
        // The vertex passes report g / (P - 1): the last pass shows 1000, and
        // a single pass shows 0 (no division by zero).
        if (c.vertexPasses > 1) {
            // With four passes the divisor is 3, so g = 0 to 3 gives 0, one third, two thirds and
            // the full 1000.
            EXPECT_NE(std::find(progress.begin(), progress.end(), 1000), progress.end());
        }
    }
}

// ---- the stages one by one ------------------------------------------------------------

TEST(FilterFaceNormals, ZeroPassesKeepNormalsAndBuildTheNeighbourhoods)
{
    CObjTriMesh cube = MakeGridCube(3, 3.0f);
    AddNoise(cube, 0.2f, 2);
    // A value other than 0 shows that the tags are cleared even when no pass runs.
    for (CORVAMeshTri& t : cube.m_vTriangles)
        t.tag = 5;
    const CObjTriMesh before = cube;
    CORVAMeshSharpening filter;
    ASSERT_EQ(filter.FilterFaceNormals(cube, Pi, 0), 0);
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
        EXPECT_EQ(cube.m_vTriangles[t].nx, before.m_vTriangles[t].nx);
        EXPECT_EQ(cube.m_vTriangles[t].tag, 0);
    }
    const size_t n = cube.m_vTriangles.size();
    // Start and end are kept per triangle, and both index the one flat list m_neighbours. Triangle
    // t owns the half-open range from m_neighbourStart[t] to m_neighbourEnd[t].
    ASSERT_EQ(filter.m_neighbourStart.size(), n);
    ASSERT_EQ(filter.m_faceFlags, std::vector<uint8_t>(n, 1));
    // Each neighbourhood holds the triangle itself and the triangles sharing a
    // vertex with it, each once.
    for (size_t t = 0; t < n; ++t) {
        std::vector<int32_t> got(filter.m_neighbours.begin() + filter.m_neighbourStart[t],
                                 filter.m_neighbours.begin() + filter.m_neighbourEnd[t]);
        std::vector<int32_t> want;
        const CORVAMeshTri& tri = cube.m_vTriangles[t];
        // The expected list comes from testing all pairs, independently of the adjacency the
        // filter uses. Stopping at the first shared corner enters an edge neighbour once although
        // it shares two.
        for (size_t u = 0; u < n; ++u) {
            const CORVAMeshTri& o = cube.m_vTriangles[u];
            for (int k = 0; k < 3; ++k)
                if (o.CornerSlot(tri.Corner(k)) >= 0) {
                    want.push_back(static_cast<int32_t>(u));
                    break;
                }
        }
        // The expected list is ascending by construction, so only the other one needs sorting.
        // Comparing lists instead of sets also catches a triangle entered twice.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "triangle " << t;
    }
}

TEST(FilterFaceNormals, OnePassIsTheThresholdedWeightedMeanOfTheNeighbourhood)
{
    // 98 triangles (eight-lane groups, then two alone) and 126 (eight-lane
    // groups, one four-lane group, two alone), noisy enough that at 30° some
    // neighbours do not count: every way through the pass gives the bits of
    // the plain sum.
    for (const int segments : {7, 9}) {
        // The sphere has 2 * segments * 7 triangles. That is 98 = 12 * 8 + 2 for seven segments
        // and 126 = 15 * 8 + 4 + 2 for nine.
        CObjTriMesh sphere = MakeSphere(8, segments, 1.0f);
        AddNoise(sphere, 0.3f, 13);
        // A pass reads the normals as they were before it, so the reference sum needs the old ones
        // and not those already replaced.
        const CObjTriMesh before = sphere;
        CORVAMeshSharpening filter;
        const float angle = 0.5235988f;
        ASSERT_EQ(filter.FilterFaceNormals(sphere, angle, 1), 0);
        // T is about 0.866. The triangle itself has dot product 1, so d = 0.134 and its weight is
        // about 0.018. A neighbour at 60° has d = 0.5 - 0.866 = -0.366 and is skipped.
        const float T = std::cos(angle);
        int ignored = 0;
        for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& ni = before.m_vTriangles[t];
            float sum[3] = {0.0f, 0.0f, 0.0f};
            // Floating-point sums depend on their order, so the reference adds the neighbours in
            // the order in which they are stored. Sorting them first could change the last bits.
            for (int32_t j = filter.m_neighbourStart[t]; j < filter.m_neighbourEnd[t]; ++j) {
                const CORVAMeshTri& nj = before.m_vTriangles[static_cast<size_t>(filter.m_neighbours[j])];
                const float d = ni.nx * nj.nx + ni.ny * nj.ny + ni.nz * nj.nz - T;
                if (d < 0.0f) {
                    ++ignored;
                    continue;
                }
                sum[0] += d * d * nj.nx;
                sum[1] += d * d * nj.ny;
                sum[2] += d * d * nj.nz;
            }
            // Normalising with the filter's own routine keeps the rounding identical, which the
            // exact comparisons below need.
            filter.m_MathCore.Normalize(sum[0], sum[1], sum[2]);
            const CORVAMeshTri& got = sphere.m_vTriangles[t];
            EXPECT_EQ(got.nx, sum[0]) << t;
            EXPECT_EQ(got.ny, sum[1]) << t;
            EXPECT_EQ(got.nz, sum[2]) << t;
        }
        // Without a skipped neighbour the threshold branch would not have been tested at all.
        EXPECT_GT(ignored, 0);
    }
}

TEST(FilterFaceNormals, SmallAngleIgnoresTheFarSideOfACrease)
{
    // Two faces of the cube meet at 90°: at 50° the face normals stay exact,
    // at π they tilt towards each other near the crease.
    CObjTriMesh cube = MakeGridCube(4, 4.0f);
    CObjTriMesh wide = cube;
    CORVAMeshSharpening a, b;
    ASSERT_EQ(a.FilterFaceNormals(cube, Deg50, 5), 0);
    // In the first pass a neighbour on the same face has d = 1 + 1 = 2 and weight 4, one across
    // the crease d = 0 + 1 = 1 and weight 1. The second is enough to tilt the mean.
    ASSERT_EQ(b.FilterFaceNormals(wide, Pi, 5), 0);
    int tilted = 0;
    for (size_t t = 0; t < cube.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& s = cube.m_vTriangles[t];
        const float largest = std::max({std::fabs(s.nx), std::fabs(s.ny), std::fabs(s.nz)});
        EXPECT_NEAR(largest, 1.0f, 1e-6f);
        const CORVAMeshTri& w = wide.m_vTriangles[t];
        // A largest component below 0.99 means a tilt of more than about 8° from the axis, well
        // beyond rounding.
        tilted += std::max({std::fabs(w.nx), std::fabs(w.ny), std::fabs(w.nz)}) < 0.99f ? 1 : 0;
    }
    EXPECT_GT(tilted, 0);
}

TEST(UpdateVertices, ZeroPassesRewriteWithoutMoving)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {7, 7, 7}, {1, 0, 0}, {1, 1, 0.5f}}, {{0, 2, 3}});
    NumberByColour(mesh);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 1;
    CORVAMeshSharpening filter;
    // Dropping unused points, renumbering and turning the corners belong to the rewrite and not to
    // a pass, so they happen with zero passes too.
    ASSERT_EQ(filter.UpdateVertices(mesh, 0, -1.0f, true), 0);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    ASSERT_EQ(mesh.GetNumTriangles(), 1);
    // Corners a, b, c come back as b, c, a; points numbered by first use.
    EXPECT_EQ(mesh.m_vPoints[0].colour, 2u);
    EXPECT_EQ(mesh.m_vPoints[1].colour, 3u);
    EXPECT_EQ(mesh.m_vPoints[2].colour, 0u);
    EXPECT_EQ(mesh.m_vPoints[1].z, 0.5f);
    EXPECT_EQ(std::make_tuple(mesh.m_vTriangles[0].i0, mesh.m_vTriangles[0].i1, mesh.m_vTriangles[0].i2),
              std::make_tuple(0, 1, 2));
}

TEST(UpdateVertices, LeavesAnEmptyMeshAsItIs)
{
    CObjTriMesh points = MeshFrom({{0, 0, 0}, {1, 0, 0}}, {});
    CORVAMeshSharpening filter;
    EXPECT_EQ(filter.UpdateVertices(points, 5, -1.0f, false), 0);
    // Without triangles the mesh is left alone, so even the unused points stay, unlike in a mesh
    // that has triangles.
    EXPECT_EQ(points.GetNumPoints(), 2);
    CObjTriMesh empty;
    EXPECT_EQ(filter.FilterMesh(empty, Pi, 3, 3, -1.0f, empty), 0);
    EXPECT_EQ(empty.GetNumTriangles(), 0);
}

// A fan of `segments` triangles around an apex raised 1 mm over its ring;
// every target normal +z, so the apex moves down unless its walk fails.
float ApexHeightAfterUpdate(int segments, int apexTag)
{
    CObjTriMesh mesh;
    CORVAPt apex;
    apex.z = 1.0f;
    apex.tag = apexTag;
    mesh.m_vPoints.push_back(apex);
    for (int i = 0; i < segments; ++i) {
        CORVAPt p;
        p.x = 5.0f * std::cos(2.0f * Pi * static_cast<float>(i) / static_cast<float>(segments));
        p.y = 5.0f * std::sin(2.0f * Pi * static_cast<float>(i) / static_cast<float>(segments));
        // Untagged ring vertices do not move, so the height of the apex depends on its own update
        // alone.
        p.tag = 0;
        mesh.m_vPoints.push_back(p);
    }
    // The remainder closes the fan: for the last i the third corner wraps round to ring vertex 1.
    // The apex is then an inner vertex with as many triangles as segments.
    for (int i = 0; i < segments; ++i)
        mesh.m_vTriangles.emplace_back(0, 1 + i, 1 + (i + 1) % segments);
    mesh.UpdateNormals(false);
    // These targets have to be set after UpdateNormals, which would replace them with the sloping
    // normals. UpdateVertices takes the stored normals as targets, so no normal filtering is
    // needed here.
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        t.nx = t.ny = 0.0f;
        t.nz = 1.0f;
    }
    CORVAMeshSharpening filter;
    // An EXPECT is used because a fatal gtest assertion cannot stand in a function that returns a
    // value.
    EXPECT_EQ(filter.UpdateVertices(mesh, 1, -1.0f, false), 0);
    // The update renumbers the points, so the apex is found by position. Moving along +z keeps its
    // x and y at 0, while the ring lies 5 away from the axis.
    for (const CORVAPt& p : mesh.m_vPoints)
        if (p.x == 0.0f && p.y == 0.0f)
            return p.z;
    return -1.0f;
}

TEST(UpdateVertices, MovesOnlyTaggedVerticesWhoseWalkSucceeds)
{
    struct Case {
        int segments;
        int apexTag;
        bool moves;
    };
    // The walk round a vertex succeeds with 100 triangles and fails with 101, and a failed walk
    // leaves the vertex where it is. The last case has an easy fan but no tag, so it must stay as
    // well.
    for (const Case c : {Case{12, 1, true}, Case{100, 1, true}, Case{101, 1, false}, Case{12, 0, false}}) {
        const float z = ApexHeightAfterUpdate(c.segments, c.apexTag);
        if (c.moves) {
            EXPECT_LT(z, 1.0f) << c.segments;
        } else {
            EXPECT_EQ(z, 1.0f) << c.segments << " tag " << c.apexTag;
        }
    }
}

TEST(UpdateVertices, LimitKeepsEveryVertexNearTheSurfaceItStartedOn)
{
    CObjTriMesh sphere = MakeSphere(16, 24, 5.0f);
    AddNoise(sphere, 0.4f, 9);
    // This copy is taken after the noise and before any filtering, because the limit refers to the
    // surface the vertices start on.
    CObjTriMesh original = sphere;
    original.ComputeBoundingBox();
    CORVAMeshSharpening filter;
    ASSERT_EQ(filter.FilterFaceNormals(sphere, Pi, 40), 0);
    // UpdateVertices moves only vertices tagged 1, and a test that calls it directly has to set
    // the tags itself.
    for (CORVAPt& p : sphere.m_vPoints)
        p.tag = 1;
    const float limit = 0.02f;
    ASSERT_EQ(filter.UpdateVertices(sphere, 30, limit, false), 0);
    float worst = 0.0f, moved = 0.0f;
    for (const CORVAPt& p : sphere.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float foot[3];
        ASSERT_NE(original.FindClosestPoint(q, 5.0f, foot), nullptr);
        // The distance is taken to the nearest point of the starting surface, not to the vertex's
        // own starting place, so sliding along the surface does not count against the limit.
        worst = std::max(worst, std::sqrt((q[0] - foot[0]) * (q[0] - foot[0]) + (q[1] - foot[1]) * (q[1] - foot[1]) +
                                          (q[2] - foot[2]) * (q[2] - foot[2])));
    }
    for (size_t i = 0; i < sphere.m_vPoints.size(); ++i)
        moved = std::max(moved, std::fabs(sphere.m_vPoints[i].x - original.m_vPoints[i].x));
    EXPECT_LE(worst, limit + 1e-4f);
    EXPECT_GT(moved, limit);   // the vertices did slide along the surface
}

TEST(UpdateVertices, RepairsBeforeTheFirstEveryFourthAndTheLastPassOnlyWhenAsked)
{
    struct Case {
        int passes;
        bool repair;
        int rounds;
    };
    // Counting passes from 0, ten passes repair before 0, 4, 8 and the last one, 9, which makes
    // four rounds. Eight passes give 0, 4 and 7. In a single pass the first is also the last, and
    // it gets one round, not two.
    for (const Case c : {Case{10, true, 4}, Case{8, true, 3}, Case{1, true, 1}, Case{10, false, 0}}) {
        LogCapture log;
        CObjTriMesh cube = MakeGridCube(3, 3.0f);
        CORVAMeshSharpening filter;
        filter.m_pMonitor = log.Monitor();
        ASSERT_EQ(filter.FilterFaceNormals(cube, Pi, 1), 0);
        for (CORVAPt& p : cube.m_vPoints)
            p.tag = 1;
        ASSERT_EQ(filter.UpdateVertices(cube, c.passes, -1.0f, c.repair), 0);
        // A round logs one line per kind of repair even when it finds nothing, so the number of
        // lines equals the number of rounds.
        EXPECT_EQ(CountOccurrences(log.Text(), " needles\n"), c.rounds) << c.passes;
        EXPECT_EQ(CountOccurrences(log.Text(), " caps\n"), c.rounds) << c.passes;
        EXPECT_EQ(CountOccurrences(log.Text(), " fold-overs\n"), c.rounds) << c.passes;
    }
}

TEST(UpdateVertices, RepairsLeaveAValidMeshWithoutTheNeedles)
{
    // A noisy grid in which every seventh inner vertex sits almost on its
    // right-hand neighbour: needles and caps for the repairs.
    CObjTriMesh grid = MakeGrid(20, 20);
    CORVARandom random(1001, 4);
    for (CORVAPt& p : grid.m_vPoints)
        p.z = 0.05f * (static_cast<float>(random.Draw()) / 1000.0f - 0.5f);
    int squeezed = 0;
    for (int j = 1; j < 20; ++j) {
        // Stopping at 18 makes the right-hand neighbour an inner vertex too, so the short edge has
        // a triangle on both sides.
        for (int i = 1; i < 19; ++i) {
            if ((j * 19 + i) % 7 != 0)
                continue;
            // Twenty squares need 21 points per row, hence the factor 21. The vertex ends up 0.03
            // from its neighbour in x, while the heights differ by at most 0.05.
            grid.m_vPoints[static_cast<size_t>(j * 21 + i)].x = static_cast<float>(i) + 0.97f;
            ++squeezed;
        }
    }
    grid.UpdateNormals(false);
    NumberByColour(grid);
    LogCapture log;
    CORVAMeshSharpening filter;
    filter.m_pMonitor = log.Monitor();
    ASSERT_EQ(filter.FilterFaceNormals(grid, Pi, 5), 0);
    for (CORVAPt& p : grid.m_vPoints)
        p.tag = 1;
    const int before = grid.GetNumTriangles();
    ASSERT_EQ(filter.UpdateVertices(grid, 9, -1.0f, true), 0);
    // Collapsing an inner edge removes the two triangles beside it, so the squeezed vertices
    // account for at least twice their number.
    EXPECT_LE(grid.GetNumTriangles(), before - 2 * squeezed);
    const MeshCheck check = CheckMesh(grid);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    // The first round, before the first pass, finds the needles.
    const size_t first = log.Text().find("  removed ");
    ASSERT_NE(first, std::string::npos);
    // The text searched for is ten characters long, so the count starts right behind it, and atoi
    // stops at the first character that is not a digit.
    EXPECT_GE(std::atoi(log.Text().c_str() + first + 10), squeezed);
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 1);
}

// ---- repairs on the half-edge structure ------------------------------------------------

std::vector<CHalfEdge*> AllHalfEdges(CORVAHalfEdgeStructure& structure)
{
    std::vector<CHalfEdge*> list;
    for (int i = 0; i < structure.GetNumHalfEdges(); ++i)
        list.push_back(structure.GetHalfEdge(i));
    return list;
}

TEST(SharpeningRemoveNeedles, CollapsesAShortEdgeAndKeepsTheStructureSound)
{
    // A 3 × 3 grid whose inner vertex (1, 1) sits 0.05 from vertex (2, 1).
    CObjTriMesh grid = MakeGrid(3, 3);
    // A row has four points, so index 5 is vertex (1, 1). Its edge to (2, 1) shrinks to 0.05,
    // below the bound of 0.1 passed to RemoveNeedles.
    grid.m_vPoints[5].x = 1.95f;
    grid.UpdateNormals(false);
    CORVAHalfEdgeStructure structure;
    structure.BuildFromMesh(grid);
    CORVAMeshSharpening filter;
    const int live = structure.GetLiveTriangleCount();
    EXPECT_GE(filter.RemoveNeedles(structure, AllHalfEdges(structure), 0.1f), 1);
    EXPECT_LT(structure.GetLiveTriangleCount(), live);
    std::string why;
    EXPECT_TRUE(structure.CheckConsistency(&why)) << why;
    // Nothing is that short on the plain grid.
    CObjTriMesh plain = MakeGrid(3, 3);
    CORVAHalfEdgeStructure other;
    other.BuildFromMesh(plain);
    // The shortest edges of the plain grid have length 1, ten times the bound.
    EXPECT_EQ(filter.RemoveNeedles(other, AllHalfEdges(other), 0.1f), 0);
}

TEST(SharpeningRemoveCaps, FlipsTheEdgeOppositeAFlatAngleAndTakesTheNeighboursTarget)
{
    // Triangle 0 has a 174° angle at (1, 0.05); its long edge is shared with
    // triangle 1.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 0.05f, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    // The tilted unit normal differs from the +z of the flat geometry, so the check below can tell
    // a target taken from the neighbour from a recomputed one. It has to be set before the
    // structure is built from the mesh.
    mesh.m_vTriangles[1].nx = 0.6f;
    mesh.m_vTriangles[1].ny = 0.0f;
    mesh.m_vTriangles[1].nz = 0.8f;
    CORVAHalfEdgeStructure structure;
    structure.BuildFromMesh(mesh);
    CORVAMeshSharpening filter;
    // Only the long edge's half-edge of triangle 0 (0 -> 1) is listed.
    EXPECT_EQ(filter.RemoveCaps(structure, {structure.GetHalfEdge(0)}, CORVAMeshSharpening::CapAngleRad), 1);
    const float* n = structure.GetTriangleNormal(0);
    EXPECT_EQ(n[0], 0.6f);
    EXPECT_EQ(n[2], 0.8f);
    int a = -1, b = -1;
    // Half-edge 0 belonged to the long edge 0-1. After the flip it has to join the two vertices
    // that lay opposite that edge.
    structure.GetEdgeVertexIndices(structure.GetHalfEdge(0), a, b);
    EXPECT_EQ(std::minmax(a, b), std::minmax(2, 3));   // the new diagonal
    std::string why;
    EXPECT_TRUE(structure.CheckConsistency(&why)) << why;
    // A fat triangle is left alone.
    CObjTriMesh fat = MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    // The largest angles are 90°, at (1, 1) and (1, -1), so the shared edge has no reason to flip.
    CORVAHalfEdgeStructure other;
    other.BuildFromMesh(fat);
    EXPECT_EQ(filter.RemoveCaps(other, AllHalfEdges(other), CORVAMeshSharpening::CapAngleRad), 0);
}

TEST(SharpeningRemoveFoldOvers, FlipsTwoTrianglesFoldedOntoEachOther)
{
    // Vertex 3 lies on the same side of edge 0-1 as vertex 2: triangle 1
    // faces down, folded over triangle 0.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 0.5f, 0}}, {{0, 1, 2}, {1, 0, 3}});
    CORVAHalfEdgeStructure structure;
    structure.BuildFromMesh(mesh);
    CORVAMeshSharpening filter;
    // The flip replaces edge 0-1 by 2-3. The new triangles lie to the left and right of x = 0.5,
    // no longer overlap and both face up.
    EXPECT_EQ(filter.RemoveFoldOvers(structure, AllHalfEdges(structure), CORVAMeshSharpening::CapAngleRad), 1);
    // No neighbours across the other edges: each new triangle takes its own
    // geometric normal as target.
    for (int slot = 0; slot < 2; ++slot) {
        // A triangle slot owns three consecutive half-edges, so 3 * slot is its first one, and
        // following the next links three times visits its corners in order.
        const CHalfEdge* h = structure.GetHalfEdge(3 * slot);
        float p[3][3];
        const CHalfEdge* e = h;
        for (int k = 0; k < 3; ++k, e = structure.NextHalfEdge(e))
            structure.GetVertexPosition(structure.GetVertexIndex(e->vertex), p[k][0], p[k][1], p[k][2]);
        // The normal is worked out from the positions now in the structure, so it checks the
        // stored target against the triangle as it is after the flip.
        float geo[3];
        filter.m_MathCore.ComputeTriangleNormal(p[0], p[1], p[2], geo);
        const float* n = structure.GetTriangleNormal(slot);
        EXPECT_NEAR(n[0], geo[0], 1e-6f);
        EXPECT_NEAR(n[2], geo[2], 1e-6f);
    }
    std::string why;
    EXPECT_TRUE(structure.CheckConsistency(&why)) << why;
    // An unfolded pair is left alone.
    CObjTriMesh flat = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    CORVAHalfEdgeStructure other;
    // Vertices 2 and 3 lie on opposite sides of the shared edge here, so both triangles face up.
    other.BuildFromMesh(flat);
    EXPECT_EQ(filter.RemoveFoldOvers(other, AllHalfEdges(other), CORVAMeshSharpening::CapAngleRad), 0);
}

}   // namespace
