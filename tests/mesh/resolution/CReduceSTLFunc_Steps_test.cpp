#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mesh/resolution/CReduceSTLFunc.h"

namespace {

using Point = CReduceSTLFunc::CReducePoint;
using Triangle = CReduceSTLFunc::CReduceTriangle;

TEST(CReduceSTLFuncSteps, HasDistinctCornersWantsThreeDifferentPoints)
{
    Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // Two records on equal coordinates are still different points.
    Point a2(0, 0, 0);
    struct Case {
        Point* p0;
        Point* p1;
        Point* p2;
        bool distinct;
    };
    for (const Case& k : std::vector<Case>{{&a, &b, &c, true},
                                           {&a, &b, &a2, true},
                                           {&a, &a, &c, false},
                                           {&a, &b, &b, false},
                                           {&a, &b, &a, false},
                                           {&a, &a, &a, false}}) {
        const Triangle t(k.p0, k.p1, k.p2);
        EXPECT_EQ(CReduceSTLFunc::HasDistinctCorners(&t), k.distinct);
    }
}

TEST(CReduceSTLFuncSteps, EdgesWithinMaximumComparesEverySideSquared)
{
    // Right triangle with legs 1 and 2: its longest side squared is 5; a
    // second triangle has its longest side squared 2.
    Point a(0, 0, 0), b(1, 0, 0), c(0, 2, 0);
    Point d(5, 0, 0), e(6, 0, 0), f(5, 1, 0);
    const std::vector<Point*> longFirst = {&a, &b, &c, &d, &e, &f};
    const std::vector<Point*> longLast = {&d, &e, &f, &a, &b, &c};
    const std::vector<Point*> shortOnly = {&d, &e, &f};
    struct Case {
        std::string name;
        float sqLimit;
        const std::vector<Point*>* triangles;
        bool within;
    };
    for (const Case& k : std::vector<Case>{{"equal to the limit passes", 5.0f, &longFirst, true},
                                           {"just over the limit fails", 4.99f, &longFirst, false},
                                           {"the last triangle is read too", 4.99f, &longLast, false},
                                           {"short sides pass", 2.0f, &shortOnly, true},
                                           {"just over two fails", 1.99f, &shortOnly, false},
                                           {"no limit", 0.0f, &longFirst, true},
                                           {"negative means no limit", -1.0f, &longFirst, true},
                                           {"no triangles", 0.5f, nullptr, true}}) {
        SCOPED_TRACE(k.name);
        CReduceSTLFunc reducer;
        reducer.m_fSqMaxEdgeLength = k.sqLimit;
        const std::vector<Point*> none;
        EXPECT_EQ(reducer.EdgesWithinMaximum(k.triangles ? *k.triangles : none), k.within);
    }
}

TEST(CReduceSTLFuncSteps, NewTrianglesWithinToleranceTakesEachPointsNearestTriangle)
{
    // Two unit triangles in z = 0, one at the origin and one at x = 10.
    Point a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    Point d(10, 0, 0), e(11, 0, 0), f(10, 1, 0);
    const std::vector<Point*> both = {&a, &b, &c, &d, &e, &f};
    const std::vector<Point*> farOnly = {&d, &e, &f};
    Point overFirst(0.2f, 0.2f, 0.2f), overSecond(10.2f, 0.2f, 0.2f), high(0.2f, 0.2f, 0.4f);
    struct Case {
        std::string name;
        float tolerance;
        std::vector<Point*> tracked;
        const std::vector<Point*>* triangles;
        bool within;
    };
    for (const Case& k :
         std::vector<Case>{{"near the first triangle", 0.3f, {&overFirst}, &both, true},
                           {"near the second triangle", 0.3f, {&overSecond}, &both, true},
                           {"every point is tested", 0.3f, {&overFirst, &high}, &both, false},
                           {"too far from the only triangle", 0.3f, {&overFirst}, &farOnly, false},
                           {"below the tolerance", 0.19f, {&overFirst}, &both, false},
                           // The compare is of squares: a negative tolerance bounds like its size.
                           {"a negative tolerance acts by its square", -0.3f, {&overFirst}, &both, true},
                           {"nothing tracked", 0.0f, {}, &both, true},
                           {"no triangles to be near", 1.0f, {&overFirst}, nullptr, false},
                           {"no triangles and nothing tracked", 1.0f, {}, nullptr, true}}) {
        SCOPED_TRACE(k.name);
        CReduceSTLFunc reducer;
        reducer.m_fTolerance = k.tolerance;
        const std::vector<Point*> none;
        EXPECT_EQ(reducer.NewTrianglesWithinTolerance(k.tracked, k.triangles ? *k.triangles : none), k.within);
    }
}

}   // namespace
