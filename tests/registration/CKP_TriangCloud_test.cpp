// The matching library's triangle cloud: the weld of a polygoniser soup
// (soup points name their creating triangle until it; groups strictly within
// 0.9 × the minimal side length become one point at their mean, in the order
// of each group's first point), the compaction after deletions, the widened
// box, the side-length and centre caches and the grid it keeps.

#include "registration/matchlib/CKP_TriangCloud.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "registration/matchlib/CKP_TriangCloudGrid.h"
#include "support/MeshShapes.h"
#include "support/StumpSlices.h"

namespace {

using Corner = std::array<float, 3>;

// A soup triangle as the polygoniser writes it: three fresh list-less points
// naming the triangle.
CKP_Triangle* AddSoupTriangle(CKP_TriangCloud& cloud, const Corner& a, const Corner& b, const Corner& c)
{
    CKP_Point* p[3] = {new CKP_Point(a[0], a[1], a[2], 1), new CKP_Point(b[0], b[1], b[2], 1),
                       new CKP_Point(c[0], c[1], c[2], 1)};
    CKP_Triangle* t = new CKP_Triangle(p[0], p[1], p[2]);
    t->ComputeNormal();
    cloud.AddTriangle(t);
    for (CKP_Point* q : p) {
        q->m_pCreator = t;
        cloud.AddPoint(q);
    }
    return t;
}

Corner At(const CKP_Point* p) { return {p->x, p->y, p->z}; }

}   // namespace

TEST(CKP_TriangCloud, WeldJoinsCoincidentSoupPointsInFirstMemberOrder)
{
    CKP_TriangCloud cloud(1);
    // A fan of three around the origin; copies of a position lie within 0.02.
    CKP_Triangle* t0 = AddSoupTriangle(cloud, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    CKP_Triangle* t1 = AddSoupTriangle(cloud, {0.01f, 0, 0}, {0, 1.01f, 0}, {-1, 0, 0});
    CKP_Triangle* t2 = AddSoupTriangle(cloud, {0, 0.02f, 0}, {-1, 0.01f, 0}, {0, -1, 0});
    // Until the weld every soup point names its creating triangle.
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        EXPECT_FALSE(cloud.GetPoint(i)->HasTriangleList());
        EXPECT_EQ(cloud.GetPoint(i)->m_pCreator, cloud.GetTriangle(i / 3));
    }
    cloud.SetMinSideLength(1.0f);
    cloud.MergeClosePoints();

    ASSERT_EQ(cloud.GetNumPoints(), 5);   // origin, +x, +y, -x, -y: first members' order
    const CKP_Point* o = cloud.GetPoint(0);
    EXPECT_FLOAT_EQ(o->x, 0.01f / 3.0f);
    EXPECT_FLOAT_EQ(o->y, 0.02f / 3.0f);
    EXPECT_EQ(At(cloud.GetPoint(1)), (Corner{1, 0, 0}));
    EXPECT_FLOAT_EQ(cloud.GetPoint(2)->y, 1.005f);
    EXPECT_FLOAT_EQ(cloud.GetPoint(3)->y, 0.005f);
    EXPECT_EQ(At(cloud.GetPoint(4)), (Corner{0, -1, 0}));
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CKP_Point* p = cloud.GetPoint(i);
        EXPECT_TRUE(p->HasTriangleList());
        EXPECT_EQ(p->m_pCreator, nullptr);
        EXPECT_EQ(p->m_nTag, 2);
    }
    EXPECT_EQ(*o->GetTriangleList(), (std::vector<CKP_Triangle*>{t0, t1, t2}));
    EXPECT_EQ(*cloud.GetPoint(2)->GetTriangleList(), (std::vector<CKP_Triangle*>{t0, t1}));
    EXPECT_EQ(*cloud.GetPoint(4)->GetTriangleList(), (std::vector<CKP_Triangle*>{t2}));
    // The triangles now share the welded points.
    EXPECT_EQ(t1->m_pPoints[0], o);
    EXPECT_EQ(t1->m_pPoints[1], cloud.GetPoint(2));
    EXPECT_EQ(t1->m_pPoints[2], cloud.GetPoint(3));
    EXPECT_EQ(t2->m_pPoints[1], cloud.GetPoint(3));
}

TEST(CKP_TriangCloud, WeldRadiusIsStrictlyBelowNineTenthsOfTheMinimalSide)
{
    struct Row {
        float gap;
        int points;
    };
    for (const Row& row : {Row{0.89f, 3}, Row{0.91f, 4}}) {
        SCOPED_TRACE(row.gap);
        CKP_TriangCloud cloud(1);
        // The second triangle repeats the first except its +x corner, which
        // lies `gap` beyond the first one's.
        AddSoupTriangle(cloud, {0, 0, 0}, {5, 0, 0}, {0, 5, 0});
        AddSoupTriangle(cloud, {0, 0, 0}, {5 + row.gap, 0, 0}, {0, 5, 0});
        cloud.SetMinSideLength(1.0f);
        cloud.MergeClosePoints();
        EXPECT_EQ(cloud.GetNumPoints(), row.points);
    }
}

TEST(CKP_TriangCloud, FlatSoupWeldsIntoOneOrientedSheet)
{
    // A planar soup: the weld's cloud grid sees a box flat in z.
    CKP_TriangCloud cloud(1);
    const int n = 10;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            AddSoupTriangle(cloud, {x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0});
            AddSoupTriangle(cloud, {x, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0});
        }
    cloud.SetMinSideLength(1.0f);
    cloud.MergeClosePoints();
    EXPECT_EQ(cloud.GetNumPoints(), (n + 1) * (n + 1));
    CObjTriangCloud copy(0, true);
    copy.BuildFromKPTriangCloud(cloud);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(copy));
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_TRUE(check.vertexManifold) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 4 * n);
}

TEST(CKP_TriangCloud, CompactionDropsDeletedTrianglesAndOrphanedPoints)
{
    CKP_TriangCloud cloud(1);
    CKP_Point* p[5];
    for (int i = 0; i < 5; ++i)
        p[i] = cloud.AddNewPoint(static_cast<float>(i), static_cast<float>(i * i), 0);
    cloud.AddNewTriangle(p[0], p[1], p[2], 0, 0, 1);
    CKP_Triangle* doomed = cloud.AddNewTriangle(p[2], p[1], p[3], 0, 0, 2);
    cloud.AddNewTriangle(p[4], p[2], p[1], 0, 0, 3);
    cloud.GetTriangle(2)->m_nState = 4;
    doomed->m_nState = CKP_TriangCloud::kStateDeleted;
    const CKP_Triangle* old0 = cloud.GetTriangle(0);
    cloud.GetGrid();
    cloud.RemoveDeletedTriangles();

    ASSERT_EQ(cloud.GetNumTriangles(), 2);
    ASSERT_EQ(cloud.GetNumPoints(), 4);      // p3 had only the deleted triangle
    EXPECT_NE(cloud.GetTriangle(0), old0);   // replaced
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(cloud.GetTriangle(k)->m_nIndex, k);
    EXPECT_EQ(cloud.GetTriangle(0)->m_fNormal[2], 1.0f);
    EXPECT_EQ(cloud.GetTriangle(1)->m_fNormal[2], 3.0f);
    EXPECT_EQ(cloud.GetTriangle(1)->m_nState, 4);
    const float xs[4] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cloud.GetPoint(i)->x, xs[i]);
        EXPECT_EQ(cloud.GetPoint(i)->m_nTag, 0);
    }
    // Corners where the old points stood, lists in the old lists' order.
    const CKP_Triangle* t1 = cloud.GetTriangle(1);
    EXPECT_EQ(t1->m_pPoints[0], cloud.GetPoint(3));
    EXPECT_EQ(t1->m_pPoints[1], cloud.GetPoint(2));
    EXPECT_EQ(t1->m_pPoints[2], cloud.GetPoint(1));
    EXPECT_EQ(*cloud.GetPoint(1)->GetTriangleList(),
              (std::vector<CKP_Triangle*>{cloud.GetTriangle(0), cloud.GetTriangle(1)}));

    // Everything deleted: both lists empty.
    cloud.GetTriangle(0)->m_nState = CKP_TriangCloud::kStateDeleted;
    cloud.GetTriangle(1)->m_nState = CKP_TriangCloud::kStateDeleted;
    cloud.RemoveDeletedTriangles();
    EXPECT_EQ(cloud.GetNumTriangles(), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
}

TEST(CKP_TriangCloud, BoxCachesAndGrid)
{
    CKP_TriangCloud cloud(1);
    cloud.SetBoundingBox(1, 1, 0, 5, 2, 2);
    float b[6];
    cloud.GetBoundingBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_EQ(b[0], 1.0f - 0.0001f);
    EXPECT_EQ(b[1], 1.0f + 0.0001f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(b[3], 5.0f);
    EXPECT_EQ(b[4], 2.0f - 0.0001f);
    EXPECT_EQ(b[5], 2.0f + 0.0001f);

    EXPECT_EQ(cloud.GetMaxSideLength(), 0.0f);   // empty
    EXPECT_EQ(cloud.GetMinSideLength(), 0.0f);
    CKP_Point* a = cloud.AddNewPoint(0, 0, 0);
    CKP_Point* c = cloud.AddNewPoint(3, 0, 0);
    CKP_Point* d = cloud.AddNewPoint(0, 6, 0);
    cloud.AddNewTriangle(a, c, d, 0, 0, 1);
    EXPECT_FLOAT_EQ(cloud.GetMaxSideLength(), std::sqrt(45.0f));
    c->x = 30;   // cached: the triangle changed, the value stays
    EXPECT_FLOAT_EQ(cloud.GetMaxSideLength(), std::sqrt(45.0f));
    CKP_Point centre;
    cloud.GetCentre(centre);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.y, 2.0f);
    c->x = 3;
    cloud.GetCentre(centre);   // cached as well
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    float x, y, z;
    cloud.GetPointCoordinates(2, &x, &y, &z);
    EXPECT_EQ(y, 6.0f);

    CKP_TriangCloudGrid* grid = cloud.GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cloud.GetGrid(), grid);
    EXPECT_EQ(grid->GetCloud(), &cloud);
    cloud.DeleteGrid();
    EXPECT_NE(cloud.GetGrid(), nullptr);

    // A result list refers to triangles of another cloud and deletes nothing.
    {
        CKP_TriangCloud result(0);
        result.AddTriangle(cloud.GetTriangle(0));
        result.AddPoint(a);
        result.ClearTriangles();
        EXPECT_EQ(result.GetNumTriangles(), 0);
    }
    EXPECT_EQ(a->m_vTriangles.size(), 1u);
}
