#include "restorations/crownbridge/CTovak_SmoothShape.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/CQRXSmoothingDlg.h"
#include "restorations/crownbridge/CrownSmoothCommands.h"
#include "scanners/ScannerCommandTest.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::MakeIcosphere;
using orvena::test::MakeNoisySphere;
using orvena::test::MakeSquareGrid;
using orvena::test::MakeVertexFan;
using orvena::test::MonitorCapture;

void Translate(CObjTriMesh& mesh, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.z += dz;
    mesh.ComputeBoundingBox();
}

// A plane z = 0 facing +z, 20 mm wide: the reference and target surface.
CObjTriMesh MakeFloor() { return MakeSquareGrid(4, 20.0f); }

std::vector<float> Positions(const CObjTriMesh& mesh)
{
    std::vector<float> out;
    for (const CORVAPt& p : mesh.m_vPoints) {
        out.push_back(p.x);
        out.push_back(p.y);
        out.push_back(p.z);
    }
    return out;
}

class SmoothShapeTest : public ::testing::Test {
protected:
    MonitorCapture log;
    CTovak_SmoothShape smoother;
};

// The step toward the one-ring centroid is scaled by the limit once the
// centroid lies farther than the limit: 2.0 away gives 0.6, 0.2 away the
// centroid itself.
TEST_F(SmoothShapeTest, LimitScalesTheStepToTheCentroid)
{
    struct Row {
        float apexHeight, limit, expected;
    };
    for (const Row& row : {Row{2.0f, 0.3f, 1.4f}, Row{0.2f, 0.3f, 0.0f}, Row{2.0f, 1.0f, 0.0f}}) {
        CObjTriMesh fan = MakeVertexFan(6, 1.0f, row.apexHeight);
        CObjTriMesh out;
        ASSERT_EQ(smoother.SmoothOneRing(fan, nullptr, row.limit, 1, out), 0);
        ASSERT_EQ(out.GetNumPoints(), fan.GetNumPoints());
        EXPECT_NEAR(out.m_vPoints[0].z, row.expected, 1e-6f) << row.apexHeight << " " << row.limit;
        // The start stays in the input; the ring is the border and stays.
        EXPECT_EQ(fan.m_vPoints[0].z, row.apexHeight);
        for (int i = 1; i < fan.GetNumPoints(); ++i)
            EXPECT_EQ(out.m_vPoints[i].z, fan.m_vPoints[i].z);
    }
}

// On a closed mesh every vertex is free; with the limit 1.0 each one that
// moves ends on the centroid of its neighbours' positions before the
// iteration.
TEST_F(SmoothShapeTest, ClosedMeshMovesEveryVertexToItsCentroid)
{
    CObjTriMesh sphere = MakeNoisySphere(12, 16, 5.0f, 0.2f);
    CObjTriMesh out;
    ASSERT_EQ(smoother.SmoothOneRing(sphere, nullptr, 1.0f, 1, out), 0);
    CORVAMeshEdges* edges = sphere.GetMeshEdges();
    ASSERT_NE(edges, nullptr);
    int atCentroid = 0;
    std::vector<CORVAPt*> ring;
    for (int i = 0; i < sphere.GetNumPoints(); ++i) {
        ring.clear();
        edges->GetNeighbourVertices(i, ring);
        double c[3] = {0, 0, 0};
        for (const CORVAPt* q : ring) {
            c[0] += q->x;
            c[1] += q->y;
            c[2] += q->z;
        }
        const CORVAPt& p = out.m_vPoints[i];
        const double n = static_cast<double>(ring.size());
        if (std::abs(p.x - c[0] / n) < 1e-5 && std::abs(p.y - c[1] / n) < 1e-5 && std::abs(p.z - c[2] / n) < 1e-5)
            ++atCentroid;
    }
    EXPECT_EQ(atCentroid, sphere.GetNumPoints());
    EXPECT_EQ(orvena::test::CheckMesh(out).Describe(), orvena::test::CheckMesh(sphere).Describe());
}

TEST_F(SmoothShapeTest, ZeroOrNegativeIterationsCopyTheMesh)
{
    const CObjTriMesh sphere = MakeNoisySphere(8, 10, 3.0f, 0.3f);
    for (int iterations : {0, -2}) {
        CObjTriMesh input = sphere;
        CObjTriMesh out;
        ASSERT_EQ(smoother.SmoothOneRing(input, nullptr, 0.3f, iterations, out), 0);
        EXPECT_EQ(Positions(out), Positions(sphere));
        ASSERT_EQ(out.GetNumTriangles(), sphere.GetNumTriangles());
        for (int t = 0; t < out.GetNumTriangles(); ++t)
            EXPECT_EQ(out.m_vTriangles[t].i1, sphere.m_vTriangles[t].i1);
    }
}

// With a reference below, a vertex behind it or within 0.01 of it is fixed;
// one in front whose candidate falls behind lands on the foot point.
TEST_F(SmoothShapeTest, ReferenceFixesOrCatchesVertices)
{
    struct Row {
        float ringZ, apexZ, expected;
    };
    for (const Row& row :
         {Row{-1.0f, -0.5f, -0.5f}, Row{-1.0f, 0.005f, 0.005f}, Row{-1.0f, 0.5f, 0.0f}, Row{1.0f, 3.0f, 1.0f}}) {
        CObjTriMesh fan = MakeVertexFan(6, 1.0f, row.apexZ - row.ringZ);
        Translate(fan, row.ringZ);
        CObjTriMesh floor = MakeFloor();
        CObjTriMesh out;
        ASSERT_EQ(smoother.SmoothOneRing(fan, &floor, 1.0f, 3, out), 0);
        EXPECT_NEAR(out.m_vPoints[0].z, row.expected, 1e-6f) << row.ringZ << " " << row.apexZ;
    }
}

// The candidates are computed on all threads; the result must not depend
// on their number.
TEST_F(SmoothShapeTest, OneAndSixteenThreadsSmoothAlike)
{
    const CObjTriMesh sphere = MakeNoisySphere(30, 40, 5.0f, 0.15f);
    std::vector<std::vector<float>> results;
    const int before = omp_get_max_threads();
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        CObjTriMesh mesh = sphere;
        CObjTriMesh reference = MakeIcosphere(3, 4.9f);
        CObjTriMesh out;
        ASSERT_EQ(smoother.SmoothOneRing(mesh, &reference, 0.3f, 3, out), 0);
        results.push_back(Positions(out));
    }
    omp_set_num_threads(before);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0], Positions(sphere));
}

// The smoothing one vertex after the other with a search per point, as the
// smoothing is defined, on the reference grid SmoothOneRing built (the same
// grid keeps the same one of equally near triangles).
std::vector<float> SmoothVertexByVertex(CTovak_SmoothShape& smoother, CObjTriMesh& mesh, const CObjTriMesh& reference,
                                        float limit, int iterations)
{
    const CORVAMathCore math;
    const int n = mesh.GetNumPoints();
    mesh.RebuildMeshEdges();
    mesh.ComputeBoundingBox();
    const float reach = CTovak_SmoothShape::GetUnionBoxDiagonal(mesh, const_cast<CObjTriMesh&>(reference));
    const CORVAMeshGrid& grid = *reference.m_pMeshGrid;
    const std::vector<CORVAPt>& r = reference.m_vPoints;
    // 0 none near, 1 in front, 2 on, 3 behind (foot written).
    auto classify = [&](const float* point, float* foot) {
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid.FindNearestTriangle(point, reach, u, v, distance, location, false);
        if (!tri)
            return 0;
        math.PointFromBarycentric(&r[tri->i0].x, &r[tri->i1].x, &r[tri->i2].x, u, v, foot);
        const double d[3] = {double(point[0]) - foot[0], double(point[1]) - foot[1], double(point[2]) - foot[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 0.0001)
            return 2;
        float normal[3];
        reference.ComputeTriangleNormalAt(reference.GetTriangleIndex(tri), normal);
        return d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2] < 0.0 ? 3 : 1;
    };
    std::vector<int> fixed(n, 0);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            if (!mesh.GetEdgeNeighbour(&tri, k, slot))
                fixed[tri.Corner(k)] = fixed[tri.Corner((k + 1) % 3)] = 1;
        }
    std::vector<float> current = Positions(mesh), next(current.size());
    for (int i = 0; i < n; ++i) {
        float foot[3];
        if (!fixed[i] && classify(&current[3 * i], foot) != 1)
            fixed[i] = 1;
    }
    std::vector<CORVAPt*> ring;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (int i = 0; i < n; ++i) {
            std::copy_n(&current[3 * i], 3, &next[3 * i]);
            ring.clear();
            if (fixed[i] || mesh.GetMeshEdges()->GetNeighbourVertices(i, ring) == 0 || ring.empty())
                continue;
            double sum[3] = {0.0, 0.0, 0.0};
            for (const CORVAPt* q : ring)
                for (int a = 0; a < 3; ++a)
                    sum[a] += current[3 * (q - mesh.m_vPoints.data()) + a];
            const CORVAPt& o = mesh.m_vPoints[i];
            const double d[3] = {sum[0] / ring.size() - o.x, sum[1] / ring.size() - o.y, sum[2] / ring.size() - o.z};
            const double scale = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > double(limit) * limit ? limit : 1.0;
            float candidate[3] = {static_cast<float>(o.x + scale * d[0]), static_cast<float>(o.y + scale * d[1]),
                                  static_cast<float>(o.z + scale * d[2])};
            float foot[3];
            const int side = classify(candidate, foot);
            if (side == 0)
                continue;
            if (side == 3)
                std::copy_n(foot, 3, candidate);
            if (smoother.IsMoveAllowed(mesh, i, candidate, current, next) == 0)
                std::copy_n(candidate, 3, &next[3 * i]);
        }
        current.swap(next);
    }
    return current;
}

// Searches left out where a whole cell of space is proven in front of the
// reference, and move checks made on all threads ahead of the ordered
// pass, give the positions of the smoothing vertex by vertex: a sphere
// partly behind its reference (vertices fixed, candidates laid on it),
// partly just in front, and with a limit that lets some moves fold.
TEST_F(SmoothShapeTest, SmoothsAsVertexByVertex)
{
    struct Row {
        float radius, noise, limit;
    };
    for (const Row& row : {Row{5.0f, 0.15f, 0.3f}, Row{4.95f, 0.3f, 1.0f}, Row{6.0f, 0.4f, 1.0f}}) {
        const CObjTriMesh sphere = MakeNoisySphere(30, 40, row.radius, row.noise);
        CObjTriMesh mesh = sphere;
        CObjTriMesh reference = MakeIcosphere(3, 4.9f);
        CObjTriMesh out;
        ASSERT_EQ(smoother.SmoothOneRing(mesh, &reference, row.limit, 4, out), 0);
        CObjTriMesh plain = sphere;
        EXPECT_EQ(Positions(out), SmoothVertexByVertex(smoother, plain, reference, row.limit, 4)) << row.radius;
        EXPECT_NE(Positions(out), Positions(sphere));
    }
}

TEST_F(SmoothShapeTest, ClassifiesAgainstTheReference)
{
    CObjTriMesh floor = MakeFloor();
    floor.RebuildMeshEdges();
    floor.ComputeBoundingBox();
    floor.BuildMeshGrid(3.0f * floor.GetAverageEdgeLength());
    struct Row {
        float z;
        int expected;
    };
    for (const Row& row :
         {Row{0.5f, CTovak_SmoothShape::InFrontOfReference}, Row{-0.5f, CTovak_SmoothShape::BehindReference},
          Row{0.005f, CTovak_SmoothShape::OnReference}, Row{-0.009f, CTovak_SmoothShape::OnReference},
          Row{8.0f, CTovak_SmoothShape::NoReferenceNear}}) {
        const float point[3] = {1.0f, 2.0f, row.z};
        float foot[3];
        EXPECT_EQ(smoother.ClassifyAgainstReference(point, foot, 5.0f, floor), row.expected) << row.z;
    }
}

// Two triangles on the edge from vertex 0 to vertex 1: moving vertex 0 so
// that its triangle turns over against the other is a fold.
TEST_F(SmoothShapeTest, FoldAcrossTheVertexEdgeIsRefused)
{
    CObjTriMesh mesh;
    for (const auto& p : {CORVAPt{}, CORVAPt{}, CORVAPt{}, CORVAPt{}})
        mesh.AddVertex(p);
    const float xy[4][2] = {{0, 0}, {1, 0}, {0.5f, 1}, {0.5f, -1}};
    for (int i = 0; i < 4; ++i) {
        mesh.m_vPoints[i].x = xy[i][0];
        mesh.m_vPoints[i].y = xy[i][1];
    }
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(1, 0, 3)};
    mesh.RebuildMeshEdges();
    const std::vector<float> current = Positions(mesh);
    const std::vector<float> next = current;
    const float folded[3] = {0.5f, 1.5f, 0.0f};
    const float small[3] = {0.1f, 0.1f, 0.1f};
    EXPECT_EQ(smoother.IsFlipFree(mesh, 0, folded, current, next), -1);
    EXPECT_EQ(smoother.IsMoveAllowed(mesh, 0, folded, current, next), -1);
    EXPECT_EQ(smoother.IsFlipFree(mesh, 0, small, current, next), 0);
    EXPECT_EQ(smoother.IsMoveAllowed(mesh, 0, small, current, next), 0);
}

// A corner angle that shrinks below 0.1 rad refuses the move; one that grows
// does not, however small it is.
TEST_F(SmoothShapeTest, AngleTestRefusesOnlyShrinkingSmallAngles)
{
    CObjTriMesh mesh;
    for (int i = 0; i < 3; ++i)
        mesh.AddVertex(CORVAPt{});
    // Triangle (1, 0, 2): the second corner is vertex 0 at the origin.
    mesh.m_vPoints[1].x = 1.0f;
    mesh.m_vPoints[2].y = 1.0f;
    mesh.m_vTriangles = {CORVAMeshTri(2, 0, 1)};
    mesh.RebuildMeshEdges();
    std::vector<float> current = Positions(mesh);
    // Vertex 2 moved close to the line through 0 and 1: a tiny angle at 0.
    const float flat[3] = {1.0f, 0.05f, 0.0f};
    EXPECT_EQ(smoother.IsMoveAllowedAngles(mesh, 2, flat, current, current), -1);
    current[7] = 0.01f;
    current[6] = 1.0f;
    EXPECT_EQ(smoother.IsMoveAllowedAngles(mesh, 2, flat, current, current), 0);
}

// A vertex 0.05 from the target lands on it, one 0.2 away keeps its smoothed
// position.
TEST_F(SmoothShapeTest, SmoothAndProjectLaysNearVerticesOnTheTarget)
{
    CObjTriMesh mesh;
    const float points[6][3] = {{0, 0, 0.05f}, {1, 0, 0.05f}, {0, 1, 0.05f}, {3, 0, 0.2f}, {4, 0, 0.2f}, {3, 1, 0.2f}};
    for (const auto& p : points)
        mesh.AddVertex(CORVAPt::At(p));
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(3, 4, 5)};
    CObjTriMesh target = MakeFloor();
    ASSERT_EQ(smoother.SmoothAndProject(mesh, target, nullptr, 0.3f, 5), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh.m_vPoints[i].z, 0.0f);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(mesh.m_vPoints[i].z, 0.2f);
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
}

// Without target vertices the mesh still takes its smoothed positions.
TEST_F(SmoothShapeTest, SmoothAndProjectWithoutTargetKeepsTheSmoothing)
{
    CObjTriMesh fan = MakeVertexFan(6, 1.0f, 2.0f);
    CObjTriMesh expected;
    CObjTriMesh copy = fan;
    ASSERT_EQ(smoother.SmoothOneRing(copy, nullptr, 0.3f, 2, expected), 0);
    CObjTriMesh empty;
    CObjTriMesh emptyReference;
    ASSERT_EQ(smoother.SmoothAndProject(fan, empty, &emptyReference, 0.3f, 2), 0);
    EXPECT_EQ(Positions(fan), Positions(expected));
}

TEST_F(SmoothShapeTest, CornersOutsideThePointsFail)
{
    CObjTriMesh mesh = MakeVertexFan(4, 1.0f, 1.0f);
    mesh.m_vTriangles.back().i2 = 99;
    const std::vector<float> before = Positions(mesh);
    CObjTriMesh out;
    EXPECT_EQ(smoother.SmoothOneRing(mesh, nullptr, 0.3f, 3, out), -1);
    CObjTriMesh target = MakeFloor();
    EXPECT_EQ(smoother.SmoothAndProject(mesh, target, nullptr, 0.3f, 3), -1);
    EXPECT_EQ(Positions(mesh), before);
    // The same for a broken reference or target under a sound mesh.
    CObjTriMesh fan = MakeVertexFan(6, 1.0f, 2.0f);
    const std::vector<float> fanBefore = Positions(fan);
    EXPECT_EQ(smoother.SmoothOneRing(fan, &mesh, 0.3f, 3, out), -1);
    EXPECT_EQ(smoother.SmoothAndProject(fan, mesh, nullptr, 0.3f, 3), -1);
    EXPECT_EQ(Positions(fan), fanBefore);
}

// A reference without triangles has no triangle near any vertex: nothing
// moves.
TEST_F(SmoothShapeTest, ReferenceWithoutTrianglesFixesEveryVertex)
{
    CObjTriMesh fan = MakeVertexFan(6, 1.0f, 2.0f);
    CObjTriMesh points = MakeFloor();
    points.m_vTriangles.clear();
    CObjTriMesh out;
    ASSERT_EQ(smoother.SmoothOneRing(fan, &points, 0.3f, 3, out), 0);
    EXPECT_EQ(Positions(out), Positions(fan));
}

TEST_F(SmoothShapeTest, RadiusNeighboursIncludeTheVertexAndGiveThePointsBack)
{
    CObjTriMesh grid = orvena::test::MakeGrid(4, 3);
    const std::vector<float> before = Positions(grid);
    std::vector<int32_t> indices, starts, ends;
    ASSERT_EQ(smoother.CollectRadiusNeighbours(grid, 1.01f, indices, starts, ends), 0);
    EXPECT_EQ(Positions(grid), before);
    ASSERT_EQ(starts.size(), before.size() / 3);
    // Vertex 0 (a corner) has itself and two neighbours at distance 1; vertex
    // 6 (inside) has itself and four.
    const auto run = [&](int v) {
        return std::vector<int32_t>(indices.begin() + starts[v], indices.begin() + ends[v]);
    };
    std::vector<int32_t> corner = run(0), inner = run(6);
    std::sort(corner.begin(), corner.end());
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(corner, (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(inner, (std::vector<int32_t>{1, 5, 6, 7, 11}));
}

TEST(SmoothShapeBoxTest, UnionBoxDiagonal)
{
    CObjTriMesh a = MakeIcosphere(1, 1.0f);
    CObjTriMesh b = MakeIcosphere(1, 1.0f, 4.0f, 0.0f, 0.0f);
    a.ComputeBoundingBox();
    b.ComputeBoundingBox();
    // x from -1 to 5, y and z from -1 to 1.
    EXPECT_NEAR(CTovak_SmoothShape::GetUnionBoxDiagonal(a, b), std::sqrt(36.0f + 4.0f + 4.0f), 1e-4f);
}

// ---- the Smooth commands through the dispatcher ---------------------------------------

class SmoothCommandTest : public orvena::test::ScannerCommandTest {
protected:
    void SetUp() override { orvena::restorations::RegisterCrownSmoothCommands(); }

    void AnswerSmoothing(int iterations, float limit, bool keep)
    {
        log.services.ui.ExpectDialog(CQRXSmoothingDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 5);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_SEARCH_RADIUS)), 3.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXSmoothingDlg::IDC_LIMIT)), 0.3f);
            m.SetInt(CQRXSmoothingDlg::IDC_ITERATIONS, iterations);
            m.SetFloat(CQRXSmoothingDlg::IDC_LIMIT, limit);
            m.SetBool(CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, keep);
            return true;
        });
    }
};

TEST_F(SmoothCommandTest, SmoothReplacesTheShapeInOneUndoStep)
{
    CORVAObject* shape = Add(MakeVertexFan(6, 1.0f, 2.0f), "Crown");
    shape->SetDisplayMode(14);
    AnswerSmoothing(1, 0.3f, false);
    Run(orvena::restorations::cmd::CrownSmooth, {shape});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> results = WithStatus("Smoothed");
    ASSERT_EQ(results.size(), 1u);
    auto* smoothed = dynamic_cast<CObjTriMesh*>(results[0]);
    ASSERT_NE(smoothed, nullptr);
    EXPECT_EQ(smoothed->GetName(), "Crown");
    EXPECT_EQ(smoothed->GetDisplayMode(), 14);
    EXPECT_NEAR(smoothed->m_vPoints[0].z, 1.4f, 1e-6f);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Smooth Shapes");
    ExpectReady();
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), shape);
}

TEST_F(SmoothCommandTest, SmoothWithCopingKeepsTheShapeWhenAsked)
{
    CObjTriMesh fan = MakeVertexFan(6, 1.0f, 1.5f);
    Translate(fan, -1.0f);
    CORVAObject* shape = Add(std::move(fan), "Crown");
    CORVAObject* coping = Add(MakeFloor(), "Coping");
    AnswerSmoothing(3, 1.0f, true);
    RunSecondStage(orvena::restorations::cmd::CrownSmoothWithCoping, {shape}, {coping});
    const std::vector<CORVAObject*> results = WithStatus("Smoothed");
    ASSERT_EQ(results.size(), 1u);
    // The apex would fall behind the coping and is caught on it.
    EXPECT_NEAR(static_cast<CObjTriMesh*>(results[0])->m_vPoints[0].z, 0.0f, 1e-6f);
    EXPECT_EQ(Count(), 3);
}

// Stage 1 asks for the coping among the other meshes: one candidate runs at
// once, none ends the command.
TEST_F(SmoothCommandTest, TheCopingRequestLeavesTheShapeOut)
{
    CObjTriMesh fan = MakeVertexFan(6, 1.0f, 1.5f);
    Translate(fan, -1.0f);
    CORVAObject* shape = Add(std::move(fan), "Crown");
    Run(orvena::restorations::cmd::CrownSmoothWithCoping, {shape});
    EXPECT_EQ(Count(), 1);
    Add(MakeFloor(), "Coping");
    AnswerSmoothing(3, 1.0f, false);
    Run(orvena::restorations::cmd::CrownSmoothWithCoping, {shape});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> results = WithStatus("Smoothed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(static_cast<CObjTriMesh*>(results[0])->m_vPoints[0].z, 0.0f, 1e-6f);
}

// A mesh whose triangles name vertices it lacks cannot be smoothed: the
// message, and the shape stays.
TEST_F(SmoothCommandTest, AFailedSmoothingIsReported)
{
    CObjTriMesh broken = MakeVertexFan(4, 1.0f, 1.0f);
    broken.m_vTriangles.back().i2 = 99;
    CORVAObject* shape = Add(std::move(broken), "Crown");
    AnswerSmoothing(2, 0.3f, false);
    log.services.ui.ExpectMessage("Smoothing failed!");
    Run(orvena::restorations::cmd::CrownSmooth, {shape});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), shape);
}

TEST_F(SmoothCommandTest, WrongSelectionCountsOrCancelChangeNothing)
{
    CORVAObject* a = Add(MakeVertexFan(6, 1.0f, 2.0f), "A");
    CORVAObject* b = Add(MakeVertexFan(6, 1.0f, 2.0f), "B");
    CORVAObject* c = Add(MakeFloor(), "C");
    Run(orvena::restorations::cmd::CrownSmooth, {a, b});
    RunSecondStage(orvena::restorations::cmd::CrownSmoothWithCoping, {a}, {b, c});
    RunSecondStage(orvena::restorations::cmd::CrownSmoothWithCoping, {a, b}, {c});
    Cancel(CQRXSmoothingDlg::IDD);
    Run(orvena::restorations::cmd::CrownSmooth, {a});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(WithStatus("Smoothed").empty());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
}

}   // namespace
