// Patch meshing with a sample cloud: the open border of a mesh grows over
// the samples, border-cloud points hold edges open, samples at the border
// and (with exclusion) over the mesh are never used, and Escape cancels.

#include <gtest/gtest.h>

#include <vector>

#include "core/CCancelException.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

CORVAPt PointAt(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nz = 1.0f;
    return p;
}

// Columns of samples at the given x, y from 0 to 4 in unit steps.
CObjPtCloud Columns(const std::vector<float>& xs)
{
    CObjPtCloud cloud;
    for (const float x : xs)
        for (int j = 0; j <= 4; ++j)
            cloud.AddPoint(PointAt(x, static_cast<float>(j)));
    cloud.ComputeBoundingBox();
    return cloud;
}

struct Patching {
    Patching() { meshing.m_pMonitor = log.Monitor(); }
    int Run(CObjTriMesh& mesh, CObjPtCloud& samples, int exclude, CObjPtCloud& border, CObjTriMesh& out)
    {
        return meshing.PatchMeshWithCloud(mesh, samples, exclude, border, 1.6f, 2.0943952f, out);
    }
    LogCapture log;
    CORVAMeshing meshing;
};

// The 4 x 4 unit grid over [0, 4] x [0, 4].
TEST(CORVAMeshingPatch, TheBorderGrowsOverTheSamplesAndTheSampleTagsTellWhichWereOffered)
{
    CObjTriMesh mesh = MakeGrid(4, 4);
    CObjPtCloud samples = Columns({5.0f, 6.0f});
    samples.AddPoint(PointAt(4.3f, 2.0f));   // within half an edge of the border
    samples.ComputeBoundingBox();
    CObjPtCloud border;
    CObjTriMesh out;
    Patching p;
    ASSERT_EQ(p.Run(mesh, samples, 0, border, out), 0);

    EXPECT_EQ(out.GetNumPoints(), 25 + 10);
    EXPECT_EQ(out.GetNumTriangles(), 32 + 16);
    const MeshCheck check = CheckMesh(out);
    EXPECT_EQ(check.boundaryEdges, 2 * (6 + 4)) << check.Describe();
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();
    for (int v = 25; v < out.GetNumPoints(); ++v)
        EXPECT_GE(out.m_vPoints[v].x, 5.0f);
    std::vector<int> tags = Tags(samples);
    EXPECT_EQ(tags.back(), -2);
    tags.pop_back();
    EXPECT_EQ(tags, std::vector<int>(10, -1));
    EXPECT_TRUE(p.log.Contains("In: 32 tris, 11 sample points, 0 border points, out: 48 tris\n")) << p.log.Text();
    // The offered samples' copies in the working cloud name the vertices
    // made from them.
    const CObjPtCloud& working = p.meshing.m_InternalCloud;
    ASSERT_EQ(working.GetNumPoints(), 25 + 10);
    for (int i = 25; i < working.GetNumPoints(); ++i) {
        const int v = working.m_vPoints[i].tag;
        ASSERT_TRUE(v >= 25 && v < out.GetNumPoints()) << i;
        EXPECT_EQ(out.m_vPoints[v].x, working.m_vPoints[i].x);
        EXPECT_EQ(out.m_vPoints[v].y, working.m_vPoints[i].y);
    }
    // The input mesh is copied, not changed.
    EXPECT_EQ(mesh.GetNumTriangles(), 32);
}

TEST(CORVAMeshingPatch, SamplesNearABorderEdgeAreNeverUsedEvenWithoutExclusion)
{
    // Half the average edge length of the unit grid is about 0.569 mm.
    struct Row {
        float x, y;
        int tag;
    };
    const Row rows[] = {
        {4.5f, 2.5f, -2},    // beside the middle of an edge
        {4.55f, 4.0f, -2},   // beside an end point, past the segment
        {4.0f, 4.5f, -2},    // beyond the corner, within reach of the end point
        {4.6f, 2.0f, -1},    // just out of reach
        {4.0f, 4.6f, -1},
    };
    for (const Row& row : rows) {
        CObjTriMesh mesh = MakeGrid(4, 4);
        CObjPtCloud samples;
        samples.AddPoint(PointAt(row.x, row.y));
        samples.AddPoint(PointAt(20.0f, 20.0f));
        samples.ComputeBoundingBox();
        CObjPtCloud border;
        CObjTriMesh out;
        Patching p;
        p.Run(mesh, samples, 0, border, out);
        EXPECT_EQ(samples.m_vPoints[0].tag, row.tag) << row.x << ", " << row.y;
        EXPECT_TRUE(CheckMesh(out).edgeManifold);
    }
}

TEST(CORVAMeshingPatch, WithExclusionOnlySamplesWhoseNearestFeatureIsOnTheBorderStay)
{
    struct Row {
        float x, y, z;
        int tag;
    };
    const Row rows[] = {
        {1.33f, 1.66f, 1.0f, -2},   // 1 mm over the middle of an inner triangle
        {2.0f, 2.0f, 1.0f, -2},     // over an inner vertex
        {1.5f, 1.5f, 1.0f, -2},     // over an inner edge
        {5.0f, 2.3f, 0.0f, -1},     // nearest feature an open edge
        {4.8f, 4.8f, 0.0f, -1},     // nearest feature a corner on the border
        {9.0f, 2.0f, 0.0f, -1},     // no triangle within reach
    };
    for (const Row& row : rows)
        for (const int exclude : {0, 1}) {
            CObjTriMesh mesh = MakeGrid(4, 4);
            CObjPtCloud samples;
            samples.AddPoint(PointAt(row.x, row.y, row.z));
            samples.ComputeBoundingBox();
            CObjPtCloud border;
            CObjTriMesh out;
            Patching p;
            p.Run(mesh, samples, exclude, border, out);
            EXPECT_EQ(samples.m_vPoints[0].tag, exclude ? row.tag : -1) << row.x << ", " << row.y << " " << exclude;
            EXPECT_TRUE(CheckMesh(out).indicesInRange);
        }
}

TEST(CORVAMeshingPatch, BorderCloudPointsAtBothEndsHoldAnEdgeOpen)
{
    // The internal cloud's average point distance of the grid with its
    // samples is 1 mm: the match distance is 0.001 mm.
    struct Row {
        float offset;   // of the border-cloud points from the right column's vertices
        int heldRows;   // edges of the right column held (from y = 0)
        int triangles;
    };
    const Row rows[] = {
        {0.0f, 4, 32},      // every edge of the column held: nothing grows
        {0.0005f, 4, 32},   // within the match distance
        {0.003f, 4, 48},    // beyond it: held nowhere
    };
    for (const Row& row : rows) {
        CObjTriMesh mesh = MakeGrid(4, 4);
        CObjPtCloud samples = Columns({5.0f, 6.0f});
        CObjPtCloud border;
        for (int j = 0; j <= row.heldRows; ++j)
            border.AddPoint(PointAt(4.0f + row.offset, static_cast<float>(j)));
        border.ComputeBoundingBox();
        CObjTriMesh out;
        Patching p;
        p.Run(mesh, samples, 0, border, out);
        EXPECT_EQ(out.GetNumTriangles(), row.triangles) << row.offset << " " << row.heldRows;
        EXPECT_TRUE(CheckMesh(out).edgeManifold);
    }
}

TEST(CORVAMeshingPatch, WithoutSamplesOrOpenEdgesTheOutputIsTheCopy)
{
    struct Row {
        CObjTriMesh mesh;
        std::vector<float> columns;
    };
    Row rows[] = {{MakeGrid(4, 4), {}}, {MakeIcosphere(1), {5.0f}}};
    for (Row& row : rows) {
        CObjPtCloud samples = Columns(row.columns);
        CObjPtCloud border;
        CObjTriMesh out;
        Patching p;
        p.log.services.status.EscapeAtCall(1000000);
        ASSERT_EQ(p.Run(row.mesh, samples, 1, border, out), 0);
        EXPECT_EQ(out.GetNumTriangles(), row.mesh.GetNumTriangles());
        EXPECT_EQ(out.GetNumPoints(), row.mesh.GetNumPoints());
        for (const int value : p.log.services.status.Progress())
            EXPECT_TRUE(value >= 0 && value <= 100) << value;   // the default range, 0 to 100 per mille
    }
}

TEST(CORVAMeshingPatch, AMeshWithACornerOutsideItsPointsIsRefusedAndNothingChanges)
{
    CObjTriMesh mesh = MakeGrid(4, 4);
    mesh.m_vTriangles[5].i2 = 25;
    CObjPtCloud samples = Columns({5.0f});
    CObjPtCloud border;
    CObjTriMesh out = MakeTetrahedron();
    Patching p;
    EXPECT_EQ(p.Run(mesh, samples, 1, border, out), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    EXPECT_EQ(Tags(samples), std::vector<int>(5, 0));
}

TEST(CORVAMeshingPatch, EscapeAtAProgressStepLeavesWithTheCancelException)
{
    int calls = 0;
    {
        CObjTriMesh mesh = MakeGrid(4, 4);
        CObjPtCloud samples = Columns({5.0f, 6.0f});
        CObjPtCloud border;
        CObjTriMesh out;
        Patching p;
        p.meshing.m_nProgressHigh = 1000;
        p.Run(mesh, samples, 1, border, out);
        calls = p.log.services.status.ProgressCalls();
    }
    // In the preparation, and in the front loop once samples were added.
    for (const int call : {1, 3, calls - 1, calls}) {
        CObjTriMesh mesh = MakeGrid(4, 4);
        CObjPtCloud samples = Columns({5.0f, 6.0f});
        CObjPtCloud border;
        CObjTriMesh out;
        Patching p;
        p.meshing.m_nProgressLow = 0;
        p.meshing.m_nProgressHigh = 1000;
        p.log.services.status.EscapeAtCall(call);
        EXPECT_THROW(p.Run(mesh, samples, 1, border, out), CCancelException) << call;
        EXPECT_EQ(p.log.services.status.ProgressCalls(), call);
        // The same mesher runs again from the start of its range.
        p.log.services.status.EscapeAtCall(-1);
        CObjTriMesh again;
        EXPECT_EQ(p.Run(mesh, samples, 1, border, again), 0);
        EXPECT_EQ(again.GetNumTriangles(), 48);
        for (const int value : p.log.services.status.Progress())
            EXPECT_LE(value, 1000);
    }
}

}   // namespace
