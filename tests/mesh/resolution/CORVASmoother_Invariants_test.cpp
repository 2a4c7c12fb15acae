/*
 * Holds the mesh smoothers to shared rules by running one table of named operations over several
 * shapes: a flat mesh stays flat, and writing onto the input gives the same bits as writing to a
 * separate mesh. Two further cases use the tray's parameters, one for its displacement limit and
 * one for a chain of calls on a jaw, where each step works on the result of the one before. Table
 * entries must therefore work both with two meshes and with one mesh passed as input and output.
 * The entry that needs a curvature estimate installs one for the length of its call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/VertexCurvature.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MaxMove;
using orvena::test::Positions;
using orvena::test::SameBits;

// The tray core's general smoothing: radius 5, 100 iterations, at most
// 0.5 mm, any normal, along normals, no back-correction, mean, edge
// neighbours, no topology check.
int TraySmoothGeneral(CObjTriMesh& in, CObjTriMesh& out)
{
    return CORVASmoother().SmoothMeshGeneral(in, out, 5.0f, 100, 0.5f, -1.0f, 1, 0, 0, 1, 0);
}

// A stand-in curvature estimate: |z| of each vertex (the raised vertices of
// the fixtures are the curved ones).
struct StandInCurvature {
    // Installs the estimate on construction and puts the previous one back on destruction, so the
    // process-wide setting is restored however the scope is left.
    StandInCurvature()
    {
        previous = orvena::mesh::SetVertexCurvatureFunction([](CObjTriMesh& m, std::vector<float>& v, float, float) {
            // The vector is emptied first because the estimate must hold exactly one value per
            // vertex; a wrong length makes the smoother fail.
            v.clear();
            for (const CORVAPt& p : m.m_vPoints)
                v.push_back(std::fabs(p.z));
            return 0;
        });
    }
    ~StandInCurvature() { orvena::mesh::SetVertexCurvatureFunction(previous); }
    orvena::mesh::VertexCurvatureFunction previous;
};

using Operation = std::function<void(CObjTriMesh& in, CObjTriMesh& out)>;

// Every mesh operation of the smoother with a separate output.
std::vector<std::pair<std::string, Operation>> MeshOperations()
{
    // Return codes are ignored here, so a failing operation shows up only through the meshes that
    // the tests compare.
    return {
        {"SmoothMeshLaplacian", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshLaplacian(i, o, 5); }},
        {"SmoothMeshLaplacian listed",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             // The list points into the input's own vertices, even when input and output are one
             // mesh, so those vertices must stay where they are in memory until the call has read
             // the list.
             std::vector<CORVAPt*> list;
             for (size_t v = 0; v < i.m_vPoints.size(); v += 3)
                 list.push_back(&i.m_vPoints[v]);
             CORVASmoother().SmoothMeshLaplacian(i, o, 5, &list);
         }},
        {"SmoothMeshOnSurface", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshOnSurface(i, o, 5); }},
        {"SmoothMeshHC", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshHC(i, o, 10); }},
        {"SmoothMeshNormals", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshNormals(i, o, 3); }},
        {"PyramidFilter", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().PyramidFilter(i, 0.01f, 4, o); }},
        {"SmoothMeshGeneral tray", [](CObjTriMesh& i, CObjTriMesh& o) { TraySmoothGeneral(i, o); }},
        {"SmoothMeshGeneral radius median",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             // A minimum dot of 0 admits neighbours whose normals are up to 90 degrees apart.
             CORVASmoother().SmoothMeshGeneral(i, o, 1.5f, 4, -1, 0.0f, 0, 0, 1, 0, 0);
         }},
        {"SmoothMeshGeneral non-shrinking checked",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             CORVASmoother().SmoothMeshGeneral(i, o, 1.5f, 4, 2.0f, -1, 0, 1, 0, 1, 1);
         }},
        {"SmoothHighCurvatureVertices",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             // The guard has to be a named object: it must live until the smoother returns, and a
             // temporary would be gone before the call.
             StandInCurvature curvature;
             CORVASmoother().SmoothHighCurvatureVertices(i, o, 3, 1.5f, 0.0f);
         }},
        {"FairVertices",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             // FairVertices changes its mesh directly, so the copy gives it a separate output.
             // When both arguments are one mesh this is a self-assignment. The list holds indices,
             // which stay valid across the copy.
             o = i;
             std::vector<int32_t> list;
             for (int v = 0; v < o.GetNumPoints(); v += 4)
                 list.push_back(v);
             CORVASmoother().FairVertices(o, list, 1.0f);
         }},
        {"SmoothVerticesParallel",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             o = i;
             std::vector<int32_t> list;
             for (int v = 0; v < o.GetNumPoints(); v += 2)
                 list.push_back(v);
             CORVASmoother().SmoothVerticesParallel(o, list, 5, 1.0f);
         }},
    };
}

// A flat grid with in-plane jitter of its interior vertices.
CObjTriMesh JitteredFlatGrid()
{
    CObjTriMesh mesh = orvena::test::MakeGrid(10, 10);
    // Indices 1 to 9 of the 11 per row leave the outline of the grid alone. The jitter comes from
    // sines and cosines of the indices, so it is the same on each run, and z is not touched.
    for (int j = 1; j < 10; ++j)
        for (int i = 1; i < 10; ++i) {
            CORVAPt& p = mesh.m_vPoints[j * 11 + i];
            p.x += 0.25f * std::sin(1.3f * static_cast<float>(7 * i + j));
            p.y += 0.25f * std::cos(0.9f * static_cast<float>(i + 3 * j));
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The comparison is exact: means, medians and corrections built from zero heights are zero without
// rounding, so any other z comes from a fault in the operation. Vertices may still slide within
// the plane, so x and y need only be finite.
TEST(CORVASmootherInvariants, EveryMeshSmootherKeepsAFlatMeshFlat)
{
    for (const auto& [name, op] : MeshOperations()) {
        CObjTriMesh in = JitteredFlatGrid(), out;
        op(in, out);
        ASSERT_EQ(out.GetNumPoints(), in.GetNumPoints()) << name;
        EXPECT_EQ(orvena::test::MaxAbsZ(out), 0.0f) << name;
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << name;
    }
}

TEST(CORVASmootherInvariants, InPlaceEqualsSeparateOutput)
{
    // Shapes are stored as functions and not as meshes because the operations take their input by
    // non-const reference. Each run starts from a new mesh, and the functions must build the same
    // one each time.
    const std::vector<std::pair<std::string, std::function<CObjTriMesh()>>> shapes = {
        {"noisy sphere", [] { return orvena::test::MakeNoisySphere(10, 14, 8.0f, 0.4f); }},
        {"noisy cube", [] { return orvena::test::MakeNoisyCube(6, 10.0f, 0.3f); }},
        {"spike", [] { return orvena::test::MakeSpikeGrid(8, 2.0f); }},
    };
    for (const auto& [shapeName, make] : shapes)
        for (const auto& [name, op] : MeshOperations()) {
            CObjTriMesh a = make(), separate;
            op(a, separate);
            CObjTriMesh b = make();
            // Reading a vertex that was already overwritten would change the bits here, while the
            // run with a separate output would not show it.
            op(b, b);
            EXPECT_TRUE(SameBits(Positions(separate), Positions(b))) << name << " on " << shapeName;
            EXPECT_TRUE(SameBits(orvena::test::Normals(separate.m_vPoints), orvena::test::Normals(b.m_vPoints)))
                << name << " on " << shapeName;
        }
}

TEST(CORVASmootherInvariants, TrayGeneralSmoothingMovesNoVertexMoreThanHalfAMillimetre)
{
    const std::vector<std::pair<std::string, std::function<CObjTriMesh()>>> shapes = {
        {"noisy sphere", [] { return orvena::test::MakeNoisySphere(20, 30, 10.0f, 1.0f); }},
        {"spike", [] { return orvena::test::MakeSpikeGrid(10, 5.0f); }},
        {"jaw", [] { return orvena::test::MakeSyntheticJaw(20000); }},
    };
    for (const auto& [name, make] : shapes) {
        CObjTriMesh in = make(), out;
        ASSERT_EQ(TraySmoothGeneral(in, out), 0);
        const float moved = MaxMove(in.m_vPoints, out.m_vPoints);
        // Floats near 10 are about 1e-6 apart, so a vertex held exactly at the limit can measure
        // slightly more than 0.5; the margin covers that.
        EXPECT_LE(moved, 0.5f + 1e-5f) << name;
        EXPECT_GT(moved, 0.01f) << name;
    }
}

// The tray core's calls on a jaw: umbrella smoothing of vertex lists, the
// general smoothing with its parameters, and a border curve smoothed by one
// median pass and then mean passes.
TEST(CORVASmootherInvariants, TrayCoreCallsLeaveAJawValid)
{
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(30000);
    const orvena::test::MeshCheck before = CheckMesh(jaw);
    ASSERT_TRUE(before.noDegenerate) << before.Describe();
    CORVASmoother smoother;

    // The same pointers serve three calls that write onto the jaw, so its vertex storage must not
    // be reallocated in between.
    std::vector<CORVAPt*> list;
    for (CORVAPt& p : jaw.m_vPoints)
        if (p.z > 5.0f)
            list.push_back(&p);
    // With few or no listed vertices the validity checks below would prove little.
    ASSERT_GT(list.size(), 100u);
    // The passes add up, since each call starts from the last result: 3, then 8, then 18 in total.
    for (int passes : {3, 5, 10}) {
        smoother.SmoothMeshLaplacian(jaw, jaw, passes, &list);
        const orvena::test::MeshCheck check = CheckMesh(jaw);
        EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented)
            << check.Describe();
    }
    ASSERT_EQ(TraySmoothGeneral(jaw, jaw), 0);
    const orvena::test::MeshCheck check = CheckMesh(jaw);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // An equal count of boundary edges shows that the smoothing neither closed nor tore an
    // opening.
    EXPECT_EQ(check.boundaryEdges, before.boundaryEdges);

    CORVAMeshBoundaries boundaries;
    CObjPtCloud border;
    ASSERT_GE(boundaries.GetLongestBoundary(jaw, border), 0);
    // The count is taken before the curve is smoothed onto itself, as smoothing may move its
    // points but not add or drop any.
    const int n = border.GetNumPoints();
    ASSERT_GT(n, 50);
    // The median goes first because it discards single outliers, which a mean would spread to the
    // points beside them.
    smoother.SmoothPolyline(border, 2, 2, 1, border, 1, -1.0f);
    smoother.SmoothPolyline(border, 1, 2, 1, border, 5, -1.0f);
    EXPECT_EQ(border.GetNumPoints(), n);
    for (const CORVAPt& p : border.m_vPoints)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

}   // namespace
