#include "fitting/CBoundingElements.h"

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MonitorCapture.h"
#include "support/SyntheticJaw.h"

namespace {

using Vec3 = std::array<float, 3>;

struct Pose {
    float r[9];
    Vec3 t;
    Vec3 Apply(const Vec3& p) const
    {
        return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + t[0], r[3] * p[0] + r[4] * p[1] + r[5] * p[2] + t[1],
                r[6] * p[0] + r[7] * p[1] + r[8] * p[2] + t[2]};
    }
    Vec3 Axis(int j) const { return {r[j], r[3 + j], r[6 + j]}; }   // image of unit vector j
};

// A rotation from a random unit quaternion and a translation of up to `reach`.
Pose RandomPose(std::mt19937& rng, float reach = 50.0f)
{
    std::normal_distribution<float> g(0.0f, 1.0f);
    float q[4] = {g(rng), g(rng), g(rng), g(rng)};
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& v : q)
        v /= len;
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    std::uniform_real_distribution<float> shift(-reach, reach);
    return Pose{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
                 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
                 1 - 2 * (x * x + y * y)},
                {shift(rng), shift(rng), shift(rng)}};
}

void Fill(CObjPointCloud& cloud, const std::vector<Vec3>& points)
{
    for (const Vec3& p : points)
        cloud.AddNewPoint(p[0], p[1], p[2]);
    cloud.ComputeBoundingBox();
}

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }

double ExactEnclosingRadius(const std::vector<std::array<float, 2>>& uv)
{
    using K = CGAL::Exact_predicates_exact_constructions_kernel;
    std::vector<K::Point_2> points;
    for (const auto& p : uv)
        points.emplace_back(p[0], p[1]);
    CGAL::Min_circle_2<CGAL::Min_circle_2_traits_2<K>> circle(points.begin(), points.end(), true);
    return std::sqrt(CGAL::to_double(circle.circle().squared_radius()));
}

using CircleFit = int (CBoundingElements::*)(CObjPointCloud&, float*, float*, float*);

TEST(BoundingElements, BelowThreePointsNothingIsFittedAndOnlyTheStartIsLogged)
{
    struct Case {
        const char* name;
        CircleFit fit;
        const char* start;
    };
    const Case cases[] = {{"outer", &CBoundingElements::FitOuterCircle, "**Start fit outer circle**\n"},
                          {"inner", &CBoundingElements::FitInnerCircle, "**Start fit inner circle**\n"}};
    for (int count : {0, 1, 2}) {
        CObjPointCloud cloud(0, 1);
        std::vector<Vec3> pts = {{0, 0, 0}, {1, 2, 3}};
        pts.resize(static_cast<size_t>(count));
        Fill(cloud, pts);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
            orvena::test::MonitorCapture log;
            CBoundingElements fit;
            float n[3] = {7, 7, 7}, centre[3] = {7, 7, 7}, r = 7;
            EXPECT_EQ((fit.*c.fit)(cloud, n, centre, &r), 1);
            EXPECT_EQ(log.Text(), c.start);
            EXPECT_EQ(r, 7.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(centre[k], 7.0f);
        }
        orvena::test::MonitorCapture log;
        CBoundingElements fit;
        float c[3] = {7, 7, 7}, a[3] = {7, 7, 7}, s[3] = {7, 7, 7};
        EXPECT_EQ(fit.FitEnclosingBox(cloud, c, a, s), 1);
        EXPECT_EQ(log.Text(), "**Start fit minimum enclsoing box**\n");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c[k] + a[k] + s[k], 21.0f);
    }
}

// Points spread evenly on a circle in a random pose: both fits return it,
// and every round logs the same radius.
TEST(BoundingElements, EvenPointsOnACircleGiveThatCircleInEveryRound)
{
    std::mt19937 rng(11);
    for (int count : {3, 8, 36, 200}) {
        const Pose pose = RandomPose(rng);
        const float radius = 4.5f;
        std::vector<Vec3> pts;
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            pts.push_back(pose.Apply({radius * std::cos(a), radius * std::sin(a), 0.0f}));
        }
        CObjPointCloud cloud(0, 1);
        Fill(cloud, pts);
        for (CircleFit f : {&CBoundingElements::FitOuterCircle, &CBoundingElements::FitInnerCircle}) {
            SCOPED_TRACE(count);
            orvena::test::MonitorCapture log;
            CBoundingElements fit;
            float n[3], centre[3], r = 0;
            ASSERT_EQ((fit.*f)(cloud, n, centre, &r), 0);
            EXPECT_NEAR(r, radius, 2e-4f * radius);
            EXPECT_NEAR(Norm(Sub({centre[0], centre[1], centre[2]}, pose.t)), 0.0f, 2e-4f * radius);
            EXPECT_NEAR(std::fabs(Dot({n[0], n[1], n[2]}, pose.Axis(2))), 1.0f, 1e-4f);
            char radiusText[32];
            std::snprintf(radiusText, sizeof radiusText, "radius = %6.4f:", static_cast<double>(radius));
            int rounds = 0;
            for (size_t at = log.Text().find(": result: Center"); at != std::string::npos;
                 at = log.Text().find(": result: Center", at + 1)) {
                const std::string line = log.Text().substr(at, log.Text().find('\n', at) - at);
                EXPECT_NE(line.find(radiusText), std::string::npos) << line;
                ++rounds;
            }
            EXPECT_EQ(rounds, 10);
            EXPECT_EQ(fit.GetTolerance(), 0.01f * cloud.GetAveragePointDistance());
        }
    }
}

// Irregular planar clouds in random poses: the outer circle holds every
// point, is never larger than the start (largest distance from the middle)
// and comes close to the smallest circle; the inner circle holds no point and
// is never smaller than the start (smallest distance from the middle).
TEST(BoundingElements, CirclesKeepTheBestOfTheStartAndTheRounds)
{
    struct Shape {
        const char* name;
        int count;
        float sx, sy;   // uniform in an ellipse of these half axes...
        float hole;     // ...outside this fraction of it
    };
    const Shape shapes[] = {{"disc", 60, 3, 3, 0.0f},
                            {"ellipse", 150, 5, 2, 0.0f},
                            {"ring", 120, 4, 4, 0.6f},
                            {"lopsided ring", 80, 6, 3, 0.5f}};
    std::mt19937 rng(5);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<std::array<float, 2>> uv;
        while (static_cast<int>(uv.size()) < shape.count) {
            const float a = unit(rng), b = unit(rng);
            const float rr = a * a + b * b;
            if (rr <= 1.0f && rr >= shape.hole * shape.hole)
                uv.push_back({shape.sx * a + (a > 0.5f ? 1.5f : 0.0f), shape.sy * b});
        }
        const Pose pose = RandomPose(rng);
        std::vector<Vec3> pts;
        Vec3 middle = {0, 0, 0};
        for (const auto& p : uv) {
            pts.push_back(pose.Apply({p[0], p[1], 0.0f}));
            for (int k = 0; k < 3; ++k)
                middle[static_cast<size_t>(k)] += pts.back()[static_cast<size_t>(k)] / static_cast<float>(shape.count);
        }
        float startOuter = 0.0f, startInner = 1e30f;
        for (const Vec3& p : pts) {
            startOuter = std::max(startOuter, Norm(Sub(p, middle)));
            startInner = std::min(startInner, Norm(Sub(p, middle)));
        }
        CObjPointCloud cloud(0, 1);
        Fill(cloud, pts);
        CBoundingElements fit;
        float n[3], c[3], rOut = 0, rIn = 0;
        ASSERT_EQ(fit.FitOuterCircle(cloud, n, c, &rOut), 0);
        const float eps = 1e-4f * startOuter;
        float far = 0.0f;
        for (const Vec3& p : pts)
            far = std::max(far, Norm(Sub(p, {c[0], c[1], c[2]})));
        EXPECT_NEAR(far, rOut, eps);
        EXPECT_LE(rOut, startOuter + eps);
        EXPECT_LE(rOut, 1.05 * ExactEnclosingRadius(uv));   // a local method: near, not at, the optimum
        ASSERT_EQ(fit.FitInnerCircle(cloud, n, c, &rIn), 0);
        float nearest = 1e30f;
        for (const Vec3& p : pts)
            nearest = std::min(nearest, Norm(Sub(p, {c[0], c[1], c[2]})));
        EXPECT_NEAR(nearest, rIn, eps);
        EXPECT_GE(rIn, startInner - eps);
        if (shape.hole > 0.0f) {
            EXPECT_GT(rIn, startInner + eps);   // the rounds improve on the start
        }
    }
}

// The circle programs on squared distances, on even circle points and on
// irregular planar clouds in random poses: the circle comes back exactly,
// the outer circles hold every point and the rules on their rounds hold
// (never worse than the start, the shrinking rounds strictly shrinking).
TEST(BoundingElements, SquaredDistanceCircleProgramsFollowTheirRules)
{
    struct Variant {
        const char* name;
        CircleFit fit;
        bool enclosing;
        bool neverWorse;   // keeps the start when the rounds do not improve on it
    };
    const Variant variants[] = {{"outer single", &CBoundingElements::FitOuterCircleSingle, true, false},
                                {"inner single", &CBoundingElements::FitInnerCircleSingle, false, false},
                                {"outer shrinking", &CBoundingElements::FitOuterCircleShrinking, true, true},
                                {"outer squared", &CBoundingElements::FitOuterCircleSquared, true, true}};
    std::mt19937 rng(17);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        {
            const Pose pose = RandomPose(rng);
            std::vector<Vec3> pts;
            for (int i = 0; i < 24; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
                pts.push_back(pose.Apply({3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f}));
            }
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            CBoundingElements fit;
            float n[3], c[3], r = 0;
            ASSERT_EQ((fit.*v.fit)(cloud, n, c, &r), 0);
            EXPECT_NEAR(r, 3.0f, 1e-3f);
            EXPECT_NEAR(Norm(Sub({c[0], c[1], c[2]}, pose.t)), 0.0f, 1e-3f);
        }
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(pass);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            const Pose pose = RandomPose(rng);
            std::vector<Vec3> pts;
            Vec3 middle = {0, 0, 0};
            for (int i = 0; i < 80; ++i) {
                const float a = unit(rng), b = unit(rng);
                pts.push_back(pose.Apply({4.0f * a + (a > 0.3f ? 2.0f : 0.0f), 2.0f * b, 0.0f}));
                for (int k = 0; k < 3; ++k)
                    middle[static_cast<size_t>(k)] += pts.back()[static_cast<size_t>(k)] / 80.0f;
            }
            float start = v.enclosing ? 0.0f : 1e30f;
            for (const Vec3& p : pts)
                start = v.enclosing ? std::max(start, Norm(Sub(p, middle))) : std::min(start, Norm(Sub(p, middle)));
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            orvena::test::MonitorCapture log;
            CBoundingElements fit;
            float n[3], c[3], r = 0;
            ASSERT_EQ((fit.*v.fit)(cloud, n, c, &r), 0);
            float extreme = v.enclosing ? 0.0f : 1e30f;
            for (const Vec3& p : pts) {
                const float d = Norm(Sub(p, {c[0], c[1], c[2]}));
                extreme = v.enclosing ? std::max(extreme, d) : std::min(extreme, d);
            }
            const float eps = 1e-4f * start + 1e-5f;
            EXPECT_NEAR(extreme, r, eps);
            if (v.neverWorse) {
                EXPECT_LE(r, start + eps);
            }
            if (v.fit == &CBoundingElements::FitOuterCircleShrinking) {
                // Every accepted round's radius is below the one before (up
                // to the four decimals of the log); the last logged round
                // may be the one that did not shrink.
                std::vector<double> radii;
                for (size_t at = log.Text().find("err = 0,"); at != std::string::npos;
                     at = log.Text().find("err = 0,", at + 1)) {
                    double a = 0, b = 0, rr = 0;
                    const size_t values = log.Text().find("values = ", at);
                    ASSERT_EQ(std::sscanf(log.Text().c_str() + values, "values = %lf %lf %lf", &a, &b, &rr), 3);
                    radii.push_back(rr);
                }
                ASSERT_FALSE(radii.empty());
                for (size_t i = 1; i + 1 < radii.size(); ++i)
                    EXPECT_LE(radii[i], radii[i - 1]);
                EXPECT_NE(log.Text().find("  result= "), std::string::npos);
            }
        }
    }
}

// Clouds whose first box program cannot be solved (no point off the middle
// in a direction a turn would move): the start box stands, the middle and
// extents of the cached bounding box with angles 0.
TEST(BoundingElements, AFirstFailingBoxProgramLeavesTheStartBox)
{
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        std::array<float, 6> cached;   // xmin, xmax, ymin, ymax, zmin, zmax
    };
    const Case cases[] = {
        {"coincident, exact box", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {1, 1, 2, 2, 3, 3}},
        {"coincident, larger cached box", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 2, 1, 3, 2, 4}},
        {"on the x axis", {{-1, 0, 0}, {0, 0, 0}, {2, 0, 0}}, {-1, 2, 0, 0, 0, 0}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        CObjPointCloud cloud(0, 1);
        Fill(cloud, cs.points);
        cloud.SetBoundingBox(cs.cached[0], cs.cached[1], cs.cached[2], cs.cached[3], cs.cached[4], cs.cached[5]);
        float b[6];   // as the cloud keeps it
        cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        orvena::test::MonitorCapture log;
        CBoundingElements fit;
        float c[3], a[3], s[3];
        ASSERT_EQ(fit.FitEnclosingBox(cloud, c, a, s), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c[k], 0.5f * (b[2 * k] + b[2 * k + 1]));
            EXPECT_EQ(a[k], 0.0f);
            EXPECT_EQ(s[k], b[2 * k + 1] - b[2 * k]);
        }
        EXPECT_EQ(log.Text().find("  0: c = "), std::string::npos);
        EXPECT_NE(log.Text().find("**End fit enclosing box**\n"), std::string::npos);
    }
}

// Random clouds in random poses: the box holds every point to a few units of
// rounding (a box of the last program alone misses points by up to 1e-5 of
// its size), touches the points on all six faces (the tightest box of its
// orientation) and is no larger than the axis-aligned start.
TEST(BoundingElements, BoxesOfRandomCloudsInRandomPosesEncloseEveryPoint)
{
    struct Shape {
        const char* name;
        int count;
        Vec3 half;
        bool ellipsoid;
    };
    const Shape shapes[] = {{"brick", 300, {3, 2, 1}, false},
                            {"slab", 200, {4, 3, 0.2f}, false},
                            {"ellipsoid", 300, {2.5f, 1.5f, 1}, true},
                            {"rod", 150, {5, 0.5f, 0.4f}, false},
                            {"near cube", 250, {1, 1.02f, 0.98f}, false}};
    std::mt19937 rng(29);
    for (const Shape& shape : shapes) {
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(pass));
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            const Pose pose = RandomPose(rng, 2.0f);
            std::vector<Vec3> pts;
            while (static_cast<int>(pts.size()) < shape.count) {
                const Vec3 p = {unit(rng), unit(rng), unit(rng)};
                if (shape.ellipsoid && Dot(p, p) > 1.0f)
                    continue;
                pts.push_back(pose.Apply({shape.half[0] * p[0], shape.half[1] * p[1], shape.half[2] * p[2]}));
            }
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            float xmin, xmax, ymin, ymax, zmin, zmax;
            cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
            const float startVolume = (xmax - xmin) * (ymax - ymin) * (zmax - zmin);
            CBoundingElements fit;
            float c[3], a[3], s[3], m[9];
            ASSERT_EQ(fit.FitEnclosingBox(cloud, c, a, s), 0);
            CBoundingElements::BoxRotation(a, m);
            float reach = 0.0f;
            for (const Vec3& p : pts)
                reach = std::max({reach, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
            const float eps = 3.0f * FLT_EPSILON * reach;
            float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
            for (const Vec3& p : pts) {
                const Vec3 q = Sub(p, {c[0], c[1], c[2]});
                for (int j = 0; j < 3; ++j) {
                    const float u = m[3 * j] * q[0] + m[3 * j + 1] * q[1] + m[3 * j + 2] * q[2];
                    EXPECT_LE(std::fabs(u), 0.5f * s[j] + eps);
                    lo[j] = std::min(lo[j], u);
                    hi[j] = std::max(hi[j], u);
                }
            }
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(lo[j], -0.5f * s[j], eps);
                EXPECT_NEAR(hi[j], 0.5f * s[j], eps);
            }
            EXPECT_LE(s[0] * s[1] * s[2], startVolume * (1.0f + 1e-4f));
        }
    }
}

// The box programs over the hull's vertices and over every point (each
// program with all its rows at once): the same feasible steps, so the same
// box up to rounding, on random clouds in random poses (the brick also with
// most of its points inside, where the hull is a small part of the cloud).
TEST(BoundingElements, BoxProgramsOnTheHullGiveTheBoxOfAllPoints)
{
    struct Shape {
        const char* name;
        int count;
        Vec3 half;
        bool ellipsoid;
    };
    const Shape shapes[] = {{"brick", 400, {3, 2, 1}, false},
                            {"ellipsoid", 200, {2.5f, 1.5f, 1}, true},
                            {"rod", 150, {5, 0.5f, 0.4f}, false}};
    std::mt19937 rng(53);
    for (const Shape& shape : shapes) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(pass));
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            const Pose pose = RandomPose(rng, 2.0f);
            std::vector<Vec3> pts;
            while (static_cast<int>(pts.size()) < shape.count) {
                const Vec3 p = {unit(rng), unit(rng), unit(rng)};
                if (shape.ellipsoid && Dot(p, p) > 1.0f)
                    continue;
                pts.push_back(pose.Apply({shape.half[0] * p[0], shape.half[1] * p[1], shape.half[2] * p[2]}));
            }
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            float box[2][9];
            std::string logs[2];
            for (int onHull = 0; onHull < 2; ++onHull) {
                orvena::test::MonitorCapture log;
                CBoundingElements fit;
                fit.SetBoxProgramOnHull(onHull == 1);
                fit.SetBoxProgramsOnActiveRows(false);
                ASSERT_EQ(fit.FitEnclosingBox(cloud, box[onHull], box[onHull] + 3, box[onHull] + 6), 0);
                logs[onHull] = log.Text();
            }
            // Both paths round their programs in floats, differently: the
            // boxes agree to a few units of 1e-6 (mm and rad), not bit for bit.
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(box[1][k], box[0][k], 1e-5f) << k;
            const double volume[2] = {static_cast<double>(box[0][6]) * box[0][7] * box[0][8],
                                      static_cast<double>(box[1][6]) * box[1][7] * box[1][8]};
            EXPECT_NEAR(volume[1] / volume[0], 1.0, 1e-5);
            EXPECT_NE(logs[1].find("  9: c = "), std::string::npos);
            EXPECT_NE(logs[0].find("  9: c = "), std::string::npos);
        }
    }
}

// The box programs from the rows of a few points with the broken ones added,
// and with every point's rows at once, on clouds whose points are all hull
// vertices, more of them than the first points: the same programs, so the
// same box, up to the solver's tolerance (each solution holds its rows to
// within it, so the two may stop a little apart).
TEST(BoundingElements, BoxProgramsOnActiveRowsGiveTheBoxOfAllRows)
{
    std::mt19937 rng(67);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (const Vec3 half : {Vec3{3, 2, 1}, Vec3{2, 2, 0.5f}}) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::to_string(half[2]) + " " + std::to_string(pass));
            const Pose pose = RandomPose(rng, 2.0f);
            std::vector<Vec3> pts;
            for (int i = 0; i < 400; ++i) {
                Vec3 d = {g(rng), g(rng), g(rng)};
                const float len = Norm(d);
                pts.push_back(pose.Apply({half[0] * d[0] / len, half[1] * d[1] / len, half[2] * d[2] / len}));
            }
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            float box[2][9];
            for (int active = 0; active < 2; ++active) {
                orvena::test::MonitorCapture log;
                CBoundingElements fit;
                fit.SetBoxProgramsOnActiveRows(active == 1);
                ASSERT_EQ(fit.FitEnclosingBox(cloud, box[active], box[active] + 3, box[active] + 6), 0);
                EXPECT_NE(log.Text().find("  9: c = "), std::string::npos);
            }
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(box[1][k], box[0][k], 1e-4f) << k;
            const double volume[2] = {static_cast<double>(box[0][6]) * box[0][7] * box[0][8],
                                      static_cast<double>(box[1][6]) * box[1][7] * box[1][8]};
            EXPECT_NEAR(volume[1] / volume[0], 1.0, 1e-4);
        }
    }
}

// The circle programs from a few rows with the broken ones added, and over
// every point at once: the same programs, so the same circles up to
// rounding, on planar clouds of more points than the first rows in random
// poses.
TEST(BoundingElements, CircleProgramsOnActiveRowsGiveTheCirclesOfAllRows)
{
    struct Shape {
        const char* name;
        int count;
        float sx, sy, hole;
    };
    const Shape shapes[] = {{"disc", 700, 3, 3, 0.0f}, {"ellipse", 500, 5, 2, 0.0f}, {"ring", 900, 4, 4, 0.6f}};
    std::mt19937 rng(61);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<Vec3> pts;
        const Pose pose = RandomPose(rng);
        while (static_cast<int>(pts.size()) < shape.count) {
            const float a = unit(rng), b = unit(rng);
            const float rr = a * a + b * b;
            if (rr <= 1.0f && rr >= shape.hole * shape.hole)
                pts.push_back(pose.Apply({shape.sx * a + (a > 0.5f ? 1.5f : 0.0f), shape.sy * b, 0.0f}));
        }
        CObjPointCloud cloud(0, 1);
        Fill(cloud, pts);
        for (CircleFit f : {&CBoundingElements::FitOuterCircle, &CBoundingElements::FitInnerCircle}) {
            float result[2][7];
            std::string logs[2];
            for (int active = 0; active < 2; ++active) {
                orvena::test::MonitorCapture log;
                CBoundingElements fit;
                fit.SetCircleProgramsOnActiveRows(active == 1);
                ASSERT_EQ((fit.*f)(cloud, result[active], result[active] + 3, result[active] + 6), 0);
                logs[active] = log.Text();
            }
            for (int k = 0; k < 7; ++k)
                EXPECT_NEAR(result[1][k], result[0][k], 1e-5f) << k;
            EXPECT_NE(logs[1].find("  9: result: Center"), std::string::npos);
        }
    }
}

// Boxes of scanned jaws (the vertices of synthetic jaws of three sizes, in
// two poses): every program of the ten rounds is solved, and the box holds
// every point and is no larger than the axis-parallel start box.
TEST(BoundingElements, BoxesOfJawScansSolveEveryProgram)
{
    std::mt19937 rng(71);
    for (int triangles : {4000, 20000, 60000}) {
        const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::to_string(triangles) + " " + std::to_string(pass));
            const Pose pose = pass == 0 ? Pose{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}} : RandomPose(rng, 20.0f);
            std::vector<Vec3> pts;
            for (const CORVAPt& p : jaw.m_vPoints)
                pts.push_back(pose.Apply({p.x, p.y, p.z}));
            CObjPointCloud cloud(0, 1);
            Fill(cloud, pts);
            float xmin, xmax, ymin, ymax, zmin, zmax;
            cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
            const float startVolume = (xmax - xmin) * (ymax - ymin) * (zmax - zmin);
            orvena::test::MonitorCapture log;
            CBoundingElements fit;
            float c[3], a[3], s[3], m[9];
            ASSERT_EQ(fit.FitEnclosingBox(cloud, c, a, s), 0);
            EXPECT_NE(log.Text().find("  9: c = "), std::string::npos) << log.Text();
            CBoundingElements::BoxRotation(a, m);
            float reach = 0.0f;
            for (const Vec3& p : pts)
                reach = std::max({reach, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
            const float eps = 4.0f * FLT_EPSILON * reach;
            for (const Vec3& p : pts) {
                const Vec3 q = Sub(p, {c[0], c[1], c[2]});
                for (int j = 0; j < 3; ++j) {
                    const float u = m[3 * j] * q[0] + m[3 * j + 1] * q[1] + m[3 * j + 2] * q[2];
                    ASSERT_LE(std::fabs(u), 0.5f * s[j] + eps);
                }
            }
            EXPECT_LE(s[0] * s[1] * s[2], startVolume * (1.0f + 1e-4f));
        }
    }
}

}   // namespace
