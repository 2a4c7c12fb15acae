#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "mesh/resolution/CReduceSTLFunc.h"
#include "support/MeshShapes.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;

// Point and triangle records of a vertex fan (vertex 0 and its ring 1 .. c)
// linked as the reducer links them.
struct Fan {
    std::vector<std::unique_ptr<Point>> points;
    std::vector<std::unique_ptr<Triangle>> triangles;
    std::vector<Point*> ring;
    std::vector<Point*> tracked;
    float planePoint[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 1.0f};

    Point* centre() const { return points[0].get(); }

    Point* AddPoint(float x, float y, float z)
    {
        points.push_back(std::make_unique<Point>(x, y, z));
        points.back()->state = 0;
        return points.back().get();
    }
    void AddTriangle(Point* a, Point* b, Point* c)
    {
        triangles.push_back(std::make_unique<Triangle>(a, b, c));
        for (Point* p : {a, b, c})
            p->ring.push_back(triangles.back().get());
    }
    bool Run(const CReduceSTLFunc& reducer, float currentQuality, std::vector<Point*>& out) const
    {
        return reducer.RetriangulateRing(centre(), ring, out, planePoint, normal, currentQuality, tracked);
    }
};

Fan MakeFan(const CObjTriMesh& mesh)
{
    Fan fan;
    for (const CORVAPt& p : mesh.m_vPoints)
        fan.AddPoint(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        fan.AddTriangle(fan.points[t.i0].get(), fan.points[t.i1].get(), fan.points[t.i2].get());
    for (size_t i = 1; i < fan.points.size(); ++i)
        fan.ring.push_back(fan.points[i].get());
    fan.tracked.push_back(fan.centre());
    return fan;
}

// Fan with the given ring corners in the plane z = 0 around a centre point.
Fan MakePolygonFan(const std::vector<std::pair<float, float>>& corners, float cx = 0.0f, float cy = 0.0f)
{
    Fan fan;
    Point* centre = fan.AddPoint(cx, cy, 0.0f);
    for (const auto& [x, y] : corners)
        fan.ring.push_back(fan.AddPoint(x, y, 0.0f));
    const size_t c = fan.ring.size();
    for (size_t i = 0; i < c; ++i)
        fan.AddTriangle(centre, fan.ring[i], fan.ring[(i + 1) % c]);
    fan.tracked.push_back(centre);
    return fan;
}

// Every ring edge once and every other corner pair twice: the triangles tile
// the polygon without overlap or gap in its topology.
void ExpectTriangulatesRing(const std::vector<Point*>& ring, const std::vector<Point*>& out)
{
    const int c = static_cast<int>(ring.size());
    ASSERT_EQ(out.size(), static_cast<size_t>(3 * (c - 2)));
    std::map<const Point*, int> position;
    for (int i = 0; i < c; ++i)
        position[ring[i]] = i;
    std::map<std::pair<int, int>, int> uses;
    for (size_t k = 0; k < out.size(); k += 3)
        for (int e = 0; e < 3; ++e) {
            ASSERT_TRUE(position.count(out[k + e]));
            const int a = position[out[k + e]], b = position[out[k + (e + 1) % 3]];
            ASSERT_NE(a, b);
            ++uses[std::minmax(a, b)];
        }
    for (const auto& [edge, count] : uses) {
        const bool ringEdge = edge.second == edge.first + 1 || (edge.first == 0 && edge.second == c - 1);
        EXPECT_EQ(count, ringEdge ? 1 : 2) << edge.first << "-" << edge.second;
    }
}

bool HasDiagonal(const std::vector<Point*>& out, const Point* a, const Point* b)
{
    for (size_t k = 0; k < out.size(); k += 3)
        for (int e = 0; e < 3; ++e)
            if ((out[k + e] == a && out[k + (e + 1) % 3] == b) || (out[k + e] == b && out[k + (e + 1) % 3] == a))
                return true;
    return false;
}

CReduceSTLFunc MakeReducer(float tolerance, float minimalQuality = 0.0f, int denseCorners = 64)
{
    CReduceSTLFunc reducer;
    reducer.m_fTolerance = tolerance;
    reducer.m_fMinimalQuality = minimalQuality;
    reducer.m_nDenseCacheCorners = denseCorners;
    return reducer;
}

TEST(ReduceRetriangulate, TriangleQualityMeasures)
{
    const Point a(0, 0, 0), b(1, 0, 0), c(0.5f, std::sqrt(3.0f) / 2.0f, 0), d(2, 0, 0);
    EXPECT_NEAR(CReduceSTLFunc::TriangleQuality(&a, &b, &c), 1.0 / (2.0 * std::sqrt(3.0)), 1e-6);
    EXPECT_NEAR(CReduceSTLFunc::TriangleQuality(&a, &b, &d), 0.0, 1e-6);
    EXPECT_EQ(CReduceSTLFunc::TriangleQuality(&a, &a, &a), 0.0f);
    const Point p(0.2f, 0.2f, 3.0f);
    EXPECT_NEAR(CReduceSTLFunc::SquaredDistanceToTriangle(&p, &a, &b, &c), 9.0, 1e-5);
}

struct RingCase {
    const char* name;
    int corners;
    float centreHeight;
    float wave;
};

// Square, hexagonal and larger rings, planar and not: the result tiles the
// ring, and a sparse error cache gives the same triangles as the dense one.
TEST(ReduceRetriangulate, RingsTileAndCacheFormsAgree)
{
    const RingCase cases[] = {
        {"square planar", 4, 0.0f, 0.0f},     {"square non-planar", 4, 0.05f, 0.04f}, {"pentagon", 5, 0.02f, 0.0f},
        {"hexagon planar", 6, 0.0f, 0.0f},    {"hexagon non-planar", 6, 0.1f, 0.05f}, {"octagon", 8, 0.0f, 0.03f},
        {"twelve corners", 12, 0.05f, 0.02f}, {"forty corners", 40, 0.0f, 0.0f},
    };
    for (const RingCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        const Fan fan = MakeFan(orvena::test::MakeVertexFan(rc.corners, 1.0f, rc.centreHeight, rc.wave));
        std::vector<Point*> dense, sparse;
        ASSERT_TRUE(fan.Run(MakeReducer(0.5f, 0.0f, 64), 0.0f, dense));
        ASSERT_TRUE(fan.Run(MakeReducer(0.5f, 0.0f, 0), 0.0f, sparse));
        ExpectTriangulatesRing(fan.ring, dense);
        EXPECT_EQ(dense, sparse);
    }
}

// Points already removed near a wavy ring make the triangle errors decide
// between candidates; both cache forms still agree on the outcome.
TEST(ReduceRetriangulate, CacheFormsAgreeWhereErrorsDecide)
{
    for (int corners : {5, 6, 9, 14}) {
        for (float tolerance : {0.02f, 0.075f, 0.08f, 0.085f, 0.09f, 0.095f, 0.1f, 0.11f, 0.15f}) {
            Fan fan = MakeFan(orvena::test::MakeVertexFan(corners, 1.0f));
            for (int i = 0; i < corners; ++i)
                fan.ring[i]->z = 0.12f * std::sin(2.3f * static_cast<float>(i) + 0.7f);
            std::vector<std::unique_ptr<Point>> removed;
            for (int i = 0; i < 25; ++i) {
                const float x = -0.6f + 0.3f * static_cast<float>(i % 5), y = -0.6f + 0.3f * static_cast<float>(i / 5);
                removed.push_back(std::make_unique<Point>(x, y, 0.0f));
                fan.tracked.push_back(removed.back().get());
            }
            std::vector<Point*> dense, sparse;
            const bool denseAccepted = fan.Run(MakeReducer(tolerance, 0.0f, 64), 0.0f, dense);
            const bool sparseAccepted = fan.Run(MakeReducer(tolerance, 0.0f, 0), 0.0f, sparse);
            EXPECT_EQ(denseAccepted, sparseAccepted) << corners << " " << tolerance;
            EXPECT_EQ(dense, sparse) << corners << " " << tolerance;
        }
    }
}

// A ring far too large for a c x c x c table: the default sparse cache gives
// the triangles that the dense one gives.
TEST(ReduceRetriangulate, LargeRingSparseCacheMatchesDense)
{
    const Fan fan = MakeFan(orvena::test::MakeVertexFan(160, 10.0f, 0.0f, 0.01f));
    std::vector<Point*> sparse, dense;
    ASSERT_TRUE(fan.Run(MakeReducer(1.0f), 0.0f, sparse));
    ASSERT_TRUE(fan.Run(MakeReducer(1.0f, 0.0f, 1000), 0.0f, dense));
    ExpectTriangulatesRing(fan.ring, sparse);
    EXPECT_EQ(sparse, dense);

    const Fan huge = MakeFan(orvena::test::MakeVertexFan(500, 50.0f));
    std::vector<Point*> out;
    ASSERT_TRUE(huge.Run(MakeReducer(1.0f), 0.0f, out));
    ExpectTriangulatesRing(huge.ring, out);
}

TEST(ReduceRetriangulate, TriangleRingWithinToleranceOnly)
{
    // outside: distance of an extra tracked point beyond ring edge 0, whose
    // squared value becomes the triangle's error (0: none).
    const struct {
        float centreHeight, outside, tolerance;
        bool accepted;
    } cases[] = {
        {0.0f, 0.0f, 0.01f, true}, {0.05f, 0.0f, 0.1f, true}, {0.5f, 0.0f, 0.1f, false},
        {0.0f, 1.2f, 1.5f, true},  {0.0f, 1.2f, 1.3f, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.centreHeight << " " << tc.outside << " " << tc.tolerance);
        Fan fan = MakeFan(orvena::test::MakeVertexFan(3, 10.0f, tc.centreHeight));
        // Beyond the middle of edge 0-1, outward from the centre.
        const Point* a = fan.ring[0];
        const Point* b = fan.ring[1];
        const float mx = 0.5f * (a->x + b->x), my = 0.5f * (a->y + b->y), len = std::hypot(mx, my);
        Point outside(mx + tc.outside * mx / len, my + tc.outside * my / len, 0.0f);
        if (tc.outside > 0.0f)
            fan.tracked.push_back(&outside);
        std::vector<Point*> out = {nullptr};
        EXPECT_EQ(fan.Run(MakeReducer(tc.tolerance), 0.0f, out), tc.accepted);
        if (tc.accepted)
            EXPECT_EQ(out, (std::vector<Point*>{nullptr, fan.ring[0], fan.ring[1], fan.ring[2]}));
        else
            EXPECT_EQ(out.size(), 1u);
    }
}

TEST(ReduceRetriangulate, SquareTakesTheBetterValidDiagonal)
{
    // Rhombus: the short diagonal 1-3 gives two fair triangles, the long one
    // 0-2 two flat ones.
    {
        const Fan fan = MakePolygonFan({{2, 0}, {0, 1}, {-2, 0}, {0, -1}});
        std::vector<Point*> out;
        ASSERT_TRUE(fan.Run(MakeReducer(0.1f), 0.0f, out));
        ExpectTriangulatesRing(fan.ring, out);
        EXPECT_TRUE(HasDiagonal(out, fan.ring[1], fan.ring[3]));
    }
    // Dart (corner 2 pushed inwards past the line 1-3): the better-shaped
    // diagonal 1-3 leaves the polygon, so 0-2 is used.
    {
        const Fan fan = MakePolygonFan({{3, 0}, {0, 1}, {1, 0}, {0, -1}}, 1.5f, 0.0f);
        std::vector<Point*> out;
        ASSERT_TRUE(fan.Run(MakeReducer(0.1f), 0.0f, out));
        ExpectTriangulatesRing(fan.ring, out);
        EXPECT_TRUE(HasDiagonal(out, fan.ring[0], fan.ring[2]));
        EXPECT_FALSE(HasDiagonal(out, fan.ring[1], fan.ring[3]));
    }
}

TEST(ReduceRetriangulate, HexagonClipsTheBestValidEarThenSolvesThePentagon)
{
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> corners;
        float cx;
    } cases[] = {
        {"irregular convex", {{3, 0}, {1.2f, 1.6f}, {-1, 1.8f}, {-2.5f, 0.2f}, {-1.2f, -1.7f}, {1.3f, -1.5f}}, 0.0f},
        // Corner 0 is reflex: its own ear is not usable.
        {"one reflex corner", {{1.5f, 0}, {2, 2}, {-1, 2.2f}, {-2.5f, 0}, {-1, -2.2f}, {2, -2}}, -1.0f},
    };
    for (const auto& hc : cases) {
        SCOPED_TRACE(hc.name);
        const Fan fan = MakePolygonFan(hc.corners, hc.cx, 0.0f);
        std::vector<Point*> out;
        ASSERT_TRUE(fan.Run(MakeReducer(0.5f), 0.0f, out));
        ExpectTriangulatesRing(fan.ring, out);
        ASSERT_EQ(out.size(), 12u);

        // The clipped ear comes last; it is the best of the convex ears.
        const std::vector<Point*>& r = fan.ring;
        int best = -1;
        float bestQuality = -1.0f;
        for (int e = 0; e < 6; ++e) {
            const Point *a = r[(e + 5) % 6], *b = r[e], *c = r[(e + 1) % 6];
            // An ear is usable when every other corner lies strictly on the
            // far side of its diagonal a-c.
            const auto side = [&](const Point* k) {
                return (double(c->x) - a->x) * (double(k->y) - a->y) - (double(c->y) - a->y) * (double(k->x) - a->x);
            };
            const double own = side(b);
            bool usable = own != 0.0;
            for (int k = 0; k < 6 && usable; ++k)
                if (k != e && k != (e + 5) % 6 && k != (e + 1) % 6)
                    usable = side(r[k]) * own < 0.0;
            if (!usable)
                continue;
            const float q = CReduceSTLFunc::TriangleQuality(a, b, c);
            if (q > bestQuality) {
                bestQuality = q;
                best = e;
            }
        }
        ASSERT_GE(best, 0);
        EXPECT_EQ(out[10], r[best]);
        EXPECT_EQ(out[9], r[(best + 5) % 6]);
        EXPECT_EQ(out[11], r[(best + 1) % 6]);
    }
}

// A tracked point outside every ring triangle weighs the ring edge nearest to
// it by its squared distance; that weight alone can refuse.
TEST(ReduceRetriangulate, UncoveredTrackedPointWeighsItsNearestRingEdge)
{
    const struct {
        float tolerance;
        bool accepted;
    } cases[] = {{1.3f, false}, {1.5f, true}};
    for (const auto& tc : cases) {
        Fan fan = MakePolygonFan({{10, -10}, {10, 10}, {-10, 10}, {-10, -10}});
        // 1.2 beyond ring edge 0 (x = 10): squared 1.44, within 1.3 x 1.3.
        Point outside(11.2f, 0.0f, 0.0f);
        fan.tracked.push_back(&outside);
        std::vector<Point*> out;
        EXPECT_EQ(fan.Run(MakeReducer(tc.tolerance), 0.0f, out), tc.accepted) << tc.tolerance;
    }
}

TEST(ReduceRetriangulate, AcceptanceRules)
{
    // Square of side sqrt 2: both diagonals give right isosceles triangles.
    const Point a(1, 0, 0), b(0, 1, 0), c(-1, 0, 0);
    const float q = CReduceSTLFunc::TriangleQuality(&a, &b, &c);
    const struct {
        const char* name;
        float current, minimal, tolerance, centreHeight, sqMaxEdge;
        bool accepted;
    } cases[] = {
        {"better than before", q - 0.01f, 1.0f, 0.1f, 0.0f, 0.0f, true},
        {"worse but reaches the minimal quality", q + 0.05f, q - 0.01f, 0.1f, 0.0f, 0.0f, true},
        {"worse and below the minimal quality", q + 0.05f, q + 0.01f, 0.1f, 0.0f, 0.0f, false},
        {"removed point within the tolerance", 0.0f, 0.0f, 0.2f, 0.15f, 0.0f, true},
        {"removed point beyond the tolerance", 0.0f, 0.0f, 0.2f, 0.25f, 0.0f, false},
        {"edges within the limit", 0.0f, 0.0f, 0.1f, 0.0f, 4.01f, true},
        {"diagonal over the limit", 0.0f, 0.0f, 0.1f, 0.0f, 3.9f, false},
    };
    for (const auto& ac : cases) {
        SCOPED_TRACE(ac.name);
        Fan fan = MakeFan(orvena::test::MakeVertexFan(4, 1.0f, ac.centreHeight));
        CReduceSTLFunc reducer = MakeReducer(ac.tolerance, ac.minimal);
        reducer.m_fSqMaxEdgeLength = ac.sqMaxEdge;
        std::vector<Point*> out;
        EXPECT_EQ(fan.Run(reducer, ac.current, out), ac.accepted);
        EXPECT_EQ(out.size(), ac.accepted ? 6u : 0u);
    }
}

// The chosen diagonal already joins two ring corners outside the ring.
TEST(ReduceRetriangulate, ExistingOutsideDiagonalRefuses)
{
    const struct {
        int outsideTriangles;
        bool accepted;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const auto& oc : cases) {
        Fan fan = MakePolygonFan({{2, 0}, {0, 1}, {-2, 0}, {0, -1}});
        for (int k = 0; k < oc.outsideTriangles; ++k) {
            Point* apex = fan.AddPoint(0.0f, k == 0 ? 3.0f : -3.0f, 5.0f);
            fan.AddTriangle(fan.ring[1], fan.ring[3], apex);
        }
        std::vector<Point*> out;
        EXPECT_EQ(fan.Run(MakeReducer(0.1f), 0.0f, out), oc.accepted) << oc.outsideTriangles;
    }
}

}   // namespace
