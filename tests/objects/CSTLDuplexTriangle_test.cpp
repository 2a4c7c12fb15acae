#include "objects/CSTLDuplexTriangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangArray.h"

namespace {

// Points and triangles built by hand, freed with the fixture; AddTriangle
// enters the triangle into its corners' lists in the order A, B, C.
class DuplexFixture : public ::testing::Test {
protected:
    CSTLDuplexPoint* Point(float x, float y, float z)
    {
        points.push_back(std::make_unique<CSTLDuplexPoint>(x, y, z));
        return points.back().get();
    }
    CSTLDuplexTriangle* AddTriangle(CSTLDuplexPoint* a, CSTLDuplexPoint* b, CSTLDuplexPoint* c)
    {
        triangles.push_back(std::make_unique<CSTLDuplexTriangle>(a, b, c));
        CSTLDuplexTriangle* t = triangles.back().get();
        a->triangles.push_back(t);
        b->triangles.push_back(t);
        c->triangles.push_back(t);
        return t;
    }
    std::vector<std::unique_ptr<CSTLDuplexPoint>> points;
    std::vector<std::unique_ptr<CSTLDuplexTriangle>> triangles;
};

using CSTLDuplexTriangleTest = DuplexFixture;

}   // namespace

TEST_F(CSTLDuplexTriangleTest, DefaultsAndStoredNormalUnchanged)
{
    CSTLDuplexTriangle t;
    EXPECT_EQ(t.GetPointA(), nullptr);
    EXPECT_EQ(t.GetIndex(), 1);
    float nx, ny, nz;
    t.GetNormal(nx, ny, nz);
    EXPECT_EQ(nx, 0.0f);
    EXPECT_EQ(ny, 0.0f);
    EXPECT_EQ(nz, 0.0f);

    t.SetNormal(0.0f, 2.0f, 0.0f);   // stored as given
    CORVAPoint n;
    t.GetNormalAsPoint(n);
    EXPECT_EQ(n.y, 2.0f);
}

TEST_F(CSTLDuplexTriangleTest, ComputeNormalIsUnitOrZeroForCollinearCorners)
{
    struct Case {
        float a[3], b[3], c[3];
        float expected[3];
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {0, 0, -1}},
        {{1, 1, 1}, {1, 1, 4}, {1, 5, 1}, {-1, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},   // collinear
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}},   // two equal corners
    };
    // clang-format on
    for (const Case& c : cases) {
        CSTLDuplexPoint a(c.a[0], c.a[1], c.a[2]), b(c.b[0], c.b[1], c.b[2]), p(c.c[0], c.c[1], c.c[2]);
        CSTLDuplexTriangle t(&a, &b, &p);
        t.SetNormal(9.0f, 9.0f, 9.0f);
        t.ComputeNormal();
        EXPECT_FLOAT_EQ(t.nx, c.expected[0]);
        EXPECT_FLOAT_EQ(t.ny, c.expected[1]);
        EXPECT_FLOAT_EQ(t.nz, c.expected[2]);
    }
}

TEST_F(CSTLDuplexTriangleTest, CentreAndBoundingBox)
{
    CSTLDuplexTriangle* t = AddTriangle(Point(0, 3, -1), Point(3, 0, 2), Point(-3, 6, 5));
    float x, y, z;
    t->GetCenter(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 3.0f);
    EXPECT_FLOAT_EQ(z, 2.0f);
    float b[6];
    t->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ((std::vector<float>(b, b + 6)), (std::vector<float>{-3, 3, 0, 6, -1, 5}));
    CORVAPoint lo, hi;
    t->GetBoundingBoxPoints(lo, hi);
    EXPECT_EQ(lo.x, -3.0f);
    EXPECT_EQ(lo.z, -1.0f);
    EXPECT_EQ(hi.y, 6.0f);
}

TEST_F(CSTLDuplexTriangleTest, NeighboursAcrossEdgesBorderAndNonManifold)
{
    // Square split along A-C: t1 = (a, b, c), t2 = (a, c, d).
    CSTLDuplexPoint* a = Point(0, 0, 0);
    CSTLDuplexPoint* b = Point(1, 0, 0);
    CSTLDuplexPoint* c = Point(1, 1, 0);
    CSTLDuplexPoint* d = Point(0, 1, 0);
    CSTLDuplexTriangle* t1 = AddTriangle(a, b, c);
    CSTLDuplexTriangle* t2 = AddTriangle(a, c, d);
    EXPECT_EQ(t1->GetNeighbourAB(), nullptr);   // border edges
    EXPECT_EQ(t1->GetNeighbourBC(), nullptr);
    EXPECT_EQ(t1->GetNeighbourCA(), t2);
    EXPECT_EQ(t2->GetNeighbourAB(), t1);
    EXPECT_EQ(t2->GetNeighbourCA(), nullptr);

    // A third triangle on the edge a-c: the first one in a's list wins.
    CSTLDuplexTriangle* t3 = AddTriangle(c, a, Point(0.5f, 0.5f, 1.0f));
    EXPECT_EQ(t1->GetNeighbourCA(), t2);
    EXPECT_EQ(t3->GetNeighbourAB(), t1);   // c's list: t1, t2, t3
}

TEST_F(CSTLDuplexTriangleTest, NeighbourTrianglesAreDistinctIncludeItselfAndRestoreIndices)
{
    // A fan of four triangles around the centre plus one detached triangle.
    CSTLDuplexPoint* centre = Point(0, 0, 0);
    CSTLDuplexPoint* ring[4] = {Point(1, 0, 0), Point(0, 1, 0), Point(-1, 0, 0), Point(0, -1, 0)};
    std::vector<CSTLDuplexTriangle*> fan;
    for (int i = 0; i < 4; ++i)
        fan.push_back(AddTriangle(centre, ring[i], ring[(i + 1) % 4]));
    CSTLDuplexTriangle* detached = AddTriangle(Point(5, 5, 5), Point(6, 5, 5), Point(5, 6, 5));
    const int32_t indices[] = {-1, 7, 1, 3};
    for (int i = 0; i < 4; ++i)
        fan[static_cast<size_t>(i)]->index = indices[i];

    std::vector<CSTLDuplexTriangle*> neighbours = {detached};
    fan[0]->GetNeighbourTriangles(neighbours);
    ASSERT_EQ(neighbours.size(), 4u);   // the whole fan, each once, itself included
    for (CSTLDuplexTriangle* t : fan)
        EXPECT_NE(std::find(neighbours.begin(), neighbours.end(), t), neighbours.end());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fan[static_cast<size_t>(i)]->index, indices[i]);
    EXPECT_EQ(detached->index, 1);
}

// The corner lists are merged by pointer value as they stand (unsorted): a
// step takes the smaller head, then the rest of the list left over.
TEST_F(CSTLDuplexTriangleTest, NeighbourTrianglesFollowTheMergeOfTheCornerListsByAddress)
{
    CSTLDuplexTriangle t[4];   // consecutive addresses: t[0] < t[1] < t[2] < t[3]
    CSTLDuplexPoint* a = Point(0, 0, 0);
    CSTLDuplexPoint* b = Point(1, 0, 0);
    CSTLDuplexPoint* c = Point(0, 1, 0);
    a->triangles = {&t[3], &t[0]};
    b->triangles = {&t[1]};
    c->triangles = {&t[2]};
    t[0].SetPoints(a, b, c);
    // A with B gives t1, t3, t0; that with C gives t1, t2, t3, t0.
    std::vector<CSTLDuplexTriangle*> neighbours;
    t[0].GetNeighbourTriangles(neighbours);
    EXPECT_EQ(neighbours, (std::vector<CSTLDuplexTriangle*>{&t[1], &t[2], &t[3], &t[0]}));

    // Duplicates (a welded point may list a triangle twice) appear once.
    a->triangles = {&t[0], &t[2], &t[0]};
    b->triangles = {&t[2], &t[0]};
    c->triangles = {&t[0]};
    t[0].GetNeighbourTriangles(neighbours);
    EXPECT_EQ(neighbours, (std::vector<CSTLDuplexTriangle*>{&t[0], &t[2]}));
}

TEST(CSTLDuplexTriangArray, GetAtRaisesOutOfRangeForABadIndex)
{
    CSTLDuplexTriangArray cell;
    EXPECT_EQ(cell.GetCount(), 0);
    CSTLDuplexTriangle t;
    cell.Add(&t);
    cell.Add(&t);
    EXPECT_EQ(cell.GetCount(), 2);
    EXPECT_EQ(cell.GetAt(1), &t);
    EXPECT_THROW(cell.GetAt(2), std::out_of_range);
    EXPECT_THROW(cell.GetAt(-1), std::out_of_range);
}
