// Curve and patch helpers of the connector routines.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

// The tag carries a vertex reference in the patch test; the other tests leave it at 0.
CORVAPt At(float x, float y, float z, int32_t tag = 0)
{
    CORVAPt p;
    p.x = x, p.y = y, p.z = z;
    p.tag = tag;
    return p;
}

// Closed curve of four points in the plane y = 0 around the rectangle from
// (x0, 0, 0) with sides w (along x) and h (along z): length 2 (w + h).
CObjPtCloud Rectangle(float x0, float w, float h)
{
    // The first point is not repeated at the end, so the closing side counts towards the length. A
    // height of 0 folds the curve flat: w = 6 and h = 0 still give length 12.
    CObjPtCloud curve;
    curve.AddPoint(At(x0, 0.0f, 0.0f));
    curve.AddPoint(At(x0 + w, 0.0f, 0.0f));
    curve.AddPoint(At(x0 + w, 0.0f, h));
    curve.AddPoint(At(x0, 0.0f, h));
    return curve;
}

TEST(GlueCurves, ValidCurvesAreTheLongestAndMaybeTheSecondLongest)
{
    // Curves of length 5, 12 and 9; the element behind is the plane z = 0.
    CObjTriMesh after = orvena::test::MakeSquareGrid(20, 40.0f), before = after;
    struct Row {
        float height12;   // the 12 curve spans z from 0 to this (0: flat, all near)
        bool elements;
        int first, second;
        const char* line;
    };
    // The upright curve has two of its four points in the plane z = 0, giving cntPost = 2, and
    // only the longest curve is kept. The flat one has all four there, and the second longest is
    // accepted too. Without elements no points are counted and both curves are valid.
    const Row rows[] = {
        {3.0f, true, 1, -1, "!!!! cntPost = 2, cntPre = 1, num points = 4, num curves = 1\n"},
        {0.0f, true, 1, 2, "!!!! cntPost = 4, cntPre = 0, num points = 4, num curves = 2\n"},
        {3.0f, false, 1, 2, "pre=NULL || pos=NULL => 2 valid curves\n"},
    };
    for (const Row& row : rows) {
        std::vector<CObjPtCloud> curves;
        curves.push_back(Rectangle(0.0f, 1.5f, 1.0f));
        // Both forms have length 12, 2 (3 + 3) or 2 (6 + 0), so index 1 is the longest in every
        // row and index 2, with length 9, comes second.
        curves.push_back(row.height12 > 0.0f ? Rectangle(0.0f, 3.0f, row.height12) : Rectangle(0.0f, 6.0f, 0.0f));
        curves.push_back(Rectangle(0.0f, 2.5f, 2.0f));
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        // Start values that are no possible answer, since -1 already means that there is no such
        // curve.
        int first = -7, second = -7;
        EXPECT_EQ(tool.ChooseValidCurves(curves, row.elements ? &before : nullptr, row.elements ? &after : nullptr,
                                         first, second),
                  0);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(second, row.second);
        EXPECT_TRUE(log.Contains(row.line)) << log.Text();
    }
    std::vector<CObjPtCloud> none;
    CTovak_GlueTool tool;
    // With no curves the call fails, but it still overwrites both indices with -1, so a caller is
    // not left with old values.
    int first = 3, second = 3;
    EXPECT_EQ(tool.ChooseValidCurves(none, nullptr, nullptr, first, second), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
}

TEST(GlueCurves, StraightConnectorGivesItsOwnAxis)
{
    orvena::test::ConnectorShape shape;
    shape.waist = 0.0f;
    CObjPtCloud cloud;
    orvena::test::MakeConnectorShape(cloud, 16, 12, shape);
    CObjTriMesh connector;
    CTovak_Tools().MeshConnector(cloud, connector);
    float axis[3] = {0.0f, 0.0f, 0.0f};
    CTovak_GlueTool().GetConnectorAxis(connector, axis);
    // Only the direction up to its sign is checked, so the axis may point towards either end.
    EXPECT_NEAR(std::fabs(axis[0]), 1.0f, 1e-4f);
    EXPECT_NEAR(axis[1], 0.0f, 1e-4f);
    EXPECT_NEAR(axis[2], 0.0f, 1e-4f);
}

TEST(GlueCurves, FacingPointsAcrossABandLieOnTheOuterCircle)
{
    const int n = 48;
    CObjPtCloud inner, outer, facing;
    for (int i = 0; i < n; ++i) {
        // Both circles have a point at each of the same 48 angles, 7.5 degrees apart, so the
        // facing point of inner point i is expected close to outer point i.
        const double a = 2.0 * M_PI * i / n;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        inner.AddPoint(At(c, s, 0.0f));
        outer.AddPoint(At(2.0f * c, 2.0f * s, 0.0f));
    }
    CTovak_GlueTool tool;
    ASSERT_EQ(tool.MapPolylineAcrossBand(inner, outer, facing), 0);
    ASSERT_EQ(facing.GetNumPoints(), n);
    const float step = static_cast<float>(2.0 * M_PI / n);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = facing.m_vPoints[static_cast<size_t>(i)];
        const float r = std::hypot(p.x, p.y);
        // A facing point may lie on a straight edge between two outer points, where the radius
        // drops to 2 cos(3.75 degrees), about 1.996. The bound with the full step, about 1.983,
        // leaves room for that.
        EXPECT_GT(r, 2.0f * std::cos(step) - 1e-3f);
        EXPECT_LT(r, 2.0f + 1e-3f);
        float d = std::atan2(p.y, p.x) - static_cast<float>(2.0 * M_PI * i / n);
        // Brings the difference into the range from -pi to pi. For i = 47 the angle is 352.5
        // degrees while atan2 returns about -7.5, which would otherwise look like a full turn.
        d = std::remainder(d, static_cast<float>(2.0 * M_PI));
        EXPECT_LT(std::fabs(d), 1.01f * step) << i;
        // The call writes to the tags of its inputs: inner points get their own index and outer
        // points -1, although all started at 0. Tags a caller still needs have to be saved first.
        EXPECT_EQ(inner.m_vPoints[static_cast<size_t>(i)].tag, i);
        EXPECT_EQ(outer.m_vPoints[static_cast<size_t>(i)].tag, -1);
    }
}

TEST(GlueCurves, MergedPatchSharesTheTargetsBorderVertices)
{
    // Target: one triangle; patch: the triangle across its edge 0-1 with
    // one new vertex, border vertices named by 3 t + c.
    CObjTriMesh target;
    target.AddVertex(At(0, 0, 0));
    target.AddVertex(At(1, 0, 0));
    target.AddVertex(At(0, 1, 0));
    target.m_vTriangles.emplace_back(0, 1, 2);
    target.UpdateNormals();
    CObjTriMesh patch;
    // A tag of 0 or more names a target corner: 1 is triangle 0, corner 1, and thus vertex 1. The
    // tag -1 marks a vertex that is new to the target.
    patch.AddVertex(At(1, 0, 0, 1));   // corner 1 of triangle 0
    patch.AddVertex(At(0, 0, 0, 0));   // corner 0 of triangle 0
    patch.AddVertex(At(0.5f, -1, 0, -1));
    patch.m_vTriangles.emplace_back(0, 1, 2);
    patch.UpdateNormals();
    patch.m_nScanGridSize = -1;

    CTovak_GlueTool().MergePatchIntoMesh(target, patch);
    // Only the new vertex is added, 3 + 1 = 4; the two border vertices are replaced by those of
    // the target.
    ASSERT_EQ(target.GetNumPoints(), 4);
    ASSERT_EQ(target.GetNumTriangles(), 2);
    const CORVAMeshTri& added = target.m_vTriangles[1];
    // The new triangle runs along the shared edge from 1 to 0 while the target's runs from 0 to 1.
    // These opposite directions give both the same orientation.
    EXPECT_EQ(added.i0, 1);
    EXPECT_EQ(added.i1, 0);
    EXPECT_EQ(added.i2, 3);
    // A patch without a raster word does not mark its triangles deleted.
    EXPECT_EQ(added.tag, 0);
    // The merge also writes back to the patch: the new vertex now carries its index in the target.
    EXPECT_EQ(patch.m_vPoints[2].tag, 3);
    const auto check = orvena::test::CheckMesh(target);
    EXPECT_TRUE(check.oriented && check.edgeManifold) << check.Describe();
    // Two triangles have six sides; the shared edge takes up two of them, which leaves four on the
    // border.
    EXPECT_EQ(check.boundaryEdges, 4);
}

TEST(GlueCurves, TrianglesAroundSelfIntersectionsOfTwoCrossingSpheres)
{
    CObjTriMesh a = orvena::test::MakeIcosphere(2, 1.0f, 0.0f, 0.0f, 0.0f);
    CObjTriMesh b = orvena::test::MakeIcosphere(2, 1.0f, 1.2f, 0.1f, 0.05f);
    CObjTriMesh both = a;
    both.AppendMesh(b);
    both.ComputeBoundingBox();
    CTovak_GlueTool tool;
    // Receives pointers to triangles of the mesh itself, so they are valid only while its triangle
    // list is not changed.
    std::vector<CORVAMeshTri*> collected;
    const int n = tool.CollectTrianglesAtSelfIntersections(both, collected);
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, static_cast<int>(collected.size()));
    for (const CORVAMeshTri* t : collected) {
        EXPECT_EQ(t->tag, 0);
        // Only triangles near the crossing circle, which lies at x = 0.6.
        float centre[3];
        both.GetTriangleCenter(both.GetTriangleIndex(t), centre);
        // The tolerance allows for the slight tilt of the circle, as the second sphere is also
        // shifted in y and z, and for the size of the triangles.
        EXPECT_NEAR(centre[0], 0.6f, 0.5f);
    }

    CObjTriMesh apart = orvena::test::MakeIcosphere(2, 1.0f);
    // Emptied so that triangles of the first mesh cannot be taken for results of the second call.
    collected.clear();
    EXPECT_EQ(tool.CollectTrianglesAtSelfIntersections(apart, collected), 0);
    EXPECT_TRUE(collected.empty());
}

TEST(GlueCurves, TrianglesAtTheBorderAreNeverCollected)
{
    // Two crossing strips: every vertex lies on a border edge.
    CObjTriMesh strips = orvena::test::MakeStrip(4);
    CObjTriMesh across = orvena::test::MakeStrip(4);
    for (CORVAPt& p : across.m_vPoints) {
        // The old values are kept because p.x is overwritten before p.z is derived from x. The
        // strip is turned upright: its length runs along z and its width along x, about x = 1.5.
        const float x = p.x, y = p.y;
        p.x = 1.5f + (y - 0.5f), p.y = 0.5f, p.z = x - 2.0f;
    }
    across.UpdateNormals();
    strips.AppendMesh(across);
    strips.ComputeBoundingBox();
    CObjPtCloud crossings;
    // Makes sure that the strips do cross. Otherwise the empty result below would say nothing
    // about the border rule.
    ASSERT_GT(CORVAMeshFunc().FindSelfIntersections(strips, &crossings), 0);
    std::vector<CORVAMeshTri*> collected;
    EXPECT_EQ(CTovak_GlueTool().CollectTrianglesAtSelfIntersections(strips, collected), 0);
    EXPECT_TRUE(collected.empty());
    // After the call every vertex carries the tag 4, in keeping with each of them lying on the
    // border.
    for (const CORVAPt& p : strips.m_vPoints)
        EXPECT_EQ(p.tag, 4);
}

}   // namespace
