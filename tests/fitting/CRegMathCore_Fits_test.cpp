#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RegSamples.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

using orvena::test::reg::CirclePoints;
using orvena::test::reg::EllipsePoints;
using orvena::test::reg::Frame;
using orvena::test::reg::MakeCloud;
using orvena::test::reg::SpherePoints;

const CRegMathCore kCore;
constexpr double kPi = 3.141592653589793;

CMathMatrix Columns(const std::vector<std::array<double, 3>>& points)
{
    const int n = static_cast<int>(points.size());
    CMathMatrix X(n, 3);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            X.data[i + k * n] = points[static_cast<size_t>(i)][static_cast<size_t>(k)];
    return X;
}

std::vector<std::array<float, 3>> Points(const CObjPointCloud& cloud)
{
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        out.push_back({cloud.GetPoint(i)->x, cloud.GetPoint(i)->y, cloud.GetPoint(i)->z});
    return out;
}

}   // namespace

// The plane by singular values and the line by singular values recover their
// shapes; an empty cloud gives 1 with the outputs untouched.
TEST(CRegMathCoreFits, PlaneAndLineBySingularValues)
{
    const auto plane = MakeCloud({{0, 0, 1}, {2, 0, 1}, {2, 3, 1}, {0, 3, 1}, {1, 1, 1}});
    float c[3] = {9, 9, 9}, n[3] = {9, 9, 9};
    ASSERT_EQ(kCore.FitPlaneToPoints(*plane, c, n), 0);
    EXPECT_NEAR(c[0], 1.0, 1e-6);
    EXPECT_NEAR(c[1], 1.4, 1e-6);
    EXPECT_NEAR(c[2], 1.0, 1e-6);
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-6);

    const auto line = MakeCloud({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {5, 5, 0}});
    float d[3];
    ASSERT_EQ(kCore.FitLineToPointsSVD(*line, c, d), 0);
    EXPECT_NEAR(c[0], 2.75, 1e-6);
    EXPECT_NEAR(std::fabs(d[0]), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(std::fabs(d[1]), std::sqrt(0.5), 1e-6);

    // An empty cloud, and one whose decomposition fails on a non-finite
    // coordinate: 1, the outputs untouched.
    const auto empty = MakeCloud({});
    const auto broken = MakeCloud({{0, 0, 0}, {1, 0, 0}, {0, std::nan(""), 0}, {1, 1, 0}});
    for (const CObjPointCloud* cloud : {empty.get(), broken.get()}) {
        float c2[3] = {7, 7, 7}, n2[3] = {7, 7, 7};
        EXPECT_EQ(kCore.FitPlaneToPoints(*cloud, c2, n2), 1);
        EXPECT_EQ(kCore.FitLineToPointsSVD(*cloud, c2, n2), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(c2[k], 7);
            EXPECT_EQ(n2[k], 7);
        }
    }

    std::vector<CORVAPoint*> set;
    for (int i = 0; i < plane->GetNumPoints(); ++i)
        set.push_back(plane->GetPoint(i));
    double cd[3], nd[3];
    ASSERT_EQ(kCore.FitPlaneToPointSet(set, cd, nd), 0);
    EXPECT_NEAR(nd[2], 1.0, 1e-12);
    EXPECT_EQ(kCore.FitPlaneToPointSet({}, cd, nd), CRegMathCore::kFitBadInput);

    std::vector<int> near;
    const double q[3] = {0, 0, 1}, up[3] = {0, 0, 2};
    const auto mixed = MakeCloud({{0, 0, 1.05}, {4, 4, 2}, {1, 1, 0.9}, {3, 0, 1.2}});
    EXPECT_EQ(kCore.SelectPointsNearPlane(*mixed, q, up, 0.15, near), 0);
    EXPECT_EQ(near, (std::vector<int>{0, 2}));
    const double none[3] = {0, 0, 0};
    EXPECT_EQ(kCore.SelectPointsNearPlane(*mixed, q, none, 0.15, near), 1);
}

// The polyline fit: two vertices on a straight line are its extreme points;
// an L recovers its corner; a vertex count below 2 or an empty cloud is
// refused with nothing appended; coinciding points (zero-length segments)
// give finite vertices.
TEST(CRegMathCoreFits, FitPolylineToPoints)
{
    const auto line = MakeCloud({{0.5, 0.5, 0.5}, {-1, -1, -1}, {2, 2, 2}, {0, 0, 0}, {1.5, 1.5, 1.5}});
    CObjPointCloud ends(0, 1);
    ASSERT_EQ(kCore.FitPolylineToPoints(*line, 2, ends), 0);
    const auto v = Points(ends);
    ASSERT_EQ(v.size(), 2u);
    // The line's direction points to +x+y+z (sign rule): first the smallest.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(v[0][static_cast<size_t>(k)], -1.0f);
        EXPECT_FLOAT_EQ(v[1][static_cast<size_t>(k)], 2.0f);
    }

    std::vector<std::array<double, 3>> el;
    for (int i = 0; i <= 40; ++i)
        el.push_back({i * 0.25, 0, 0});
    for (int i = 1; i <= 20; ++i)
        el.push_back({10, i * 0.25, 0});
    const auto lshape = MakeCloud(el);
    CObjPointCloud corner(0, 1);
    ASSERT_EQ(kCore.FitPolylineToPoints(*lshape, 3, corner), 0);
    const auto w = Points(corner);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[1][0], 10.0, 0.05);
    EXPECT_NEAR(w[1][1], 0.0, 0.05);

    CObjPointCloud refused(0, 1);
    const auto empty = MakeCloud({});
    for (int m : {-3, 0, 1})
        EXPECT_EQ(kCore.FitPolylineToPoints(*line, m, refused), CRegMathCore::kFitBadInput);
    EXPECT_EQ(kCore.FitPolylineToPoints(*empty, 5, refused), CRegMathCore::kFitBadInput);
    EXPECT_EQ(refused.GetNumPoints(), 0);

    const auto same = MakeCloud({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    CObjPointCloud collapsed(0, 1);
    const int code = kCore.FitPolylineToPoints(*same, 4, collapsed);
    EXPECT_EQ(code, 0);
    for (const auto& p : Points(collapsed))
        for (float c : p)
            EXPECT_TRUE(std::isfinite(c));

    // A zero-length segment in a residual step: residual p - A, derivative
    // [I, 0], nothing non-finite.
    CMathMatrix X(1, 3);
    X.data[0] = 1;
    X.data[1] = 2;
    X.data[2] = 3;
    CMathVector vertices(6), r(3);
    CMathMatrix J(3, 6);
    EXPECT_EQ(kCore.PolylineResiduals(X, vertices, r, J), 0);
    EXPECT_EQ(r.data[1], 2.0);
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(std::isfinite(J.data[i]));
    EXPECT_EQ(J.data[0], 1.0);
    EXPECT_EQ(J.data[0 + 3 * 3], 0.0);
}

// The foot-point derivative agrees with central differences, and the
// to-vertex residuals pin points beyond the ends to the end vertex.
TEST(CRegMathCoreFits, FootPointJacobianMatchesDifferences)
{
    const double p[3] = {0.3, 2.0, -1.0}, a[3] = {1.0, -0.5, 0.2}, b[3] = {2.5, 1.0, 0.7};
    CMathMatrix J(3, 6);
    kCore.FootPointJacobian(p, a, b, J);
    const double h = 1e-6;
    for (int col = 0; col < 6; ++col) {
        // a and b side by side, one coordinate moved.
        double up[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        double dn[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        up[col] += h;
        dn[col] -= h;
        double t, fp[3], fm[3], d2;
        kCore.GetFootOnLine(p, up, up + 3, t, fp, d2);
        kCore.GetFootOnLine(p, dn, dn + 3, t, fm, d2);
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(J.data[row + 3 * col], (fp[row] - fm[row]) / (2 * h), 1e-6) << row << ", " << col;
    }

    CMathMatrix X(1, 3);
    X.data[0] = -2;   // beyond the first vertex
    CMathVector vertices(6), r(3);
    vertices.data[3] = 1;
    CMathMatrix Jv(3, 6);
    kCore.PolylineResidualsToVertex(X, vertices, r, Jv);
    EXPECT_EQ(r.data[0], -2.0);
    EXPECT_EQ(Jv.data[0], 1.0);
    EXPECT_EQ(Jv.data[1 + 3 * 1], 1.0);
    EXPECT_EQ(Jv.data[0 + 3 * 3], 0.0);
}

// The analytic derivatives of the sphere, circle and cylinder model points
// agree with central differences (residual = point - model point).
TEST(CRegMathCoreFits, ModelJacobiansMatchDifferences)
{
    const double pts[] = {3.0, 1.0, -2.0, -1.5, 4.0, 0.5, 0.2, -0.7, 2.5};
    const int n = 3;
    const double h = 1e-6;

    const double sphere[4] = {2.0, 0.5, -0.3, 0.8};
    std::vector<double> J(12 * n), rp(3 * n), rm(3 * n);
    kCore.SphereJacobian(n, pts, sphere, J.data());
    for (int col = 0; col < 4; ++col) {
        double up[4] = {sphere[0], sphere[1], sphere[2], sphere[3]},
               dn[4] = {sphere[0], sphere[1], sphere[2], sphere[3]};
        up[col] += h;
        dn[col] -= h;
        kCore.SphereResiduals(n, pts, up, rp.data());
        kCore.SphereResiduals(n, pts, dn, rm.data());
        for (int row = 0; row < 3 * n; ++row)
            EXPECT_NEAR(J[static_cast<size_t>(4 * row + col)],
                        -(rp[static_cast<size_t>(row)] - rm[static_cast<size_t>(row)]) / (2 * h), 1e-6);
    }

    CMathMatrix X(n, 3);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            X.data[i + k * n] = pts[3 * i + k];
    CMathMatrix Jc(2 * n, 3);
    CMathVector cp(2 * n), cm(2 * n);
    const double circle[3] = {1.5, 0.2, 0.4};
    kCore.CircleSphereJacobian(1, X, circle, Jc);
    for (int col = 0; col < 3; ++col) {
        double up[3] = {circle[0], circle[1], circle[2]}, dn[3] = {circle[0], circle[1], circle[2]};
        up[col] += h;
        dn[col] -= h;
        kCore.CircleSphereResiduals(1, X, up, cp);
        kCore.CircleSphereResiduals(1, X, dn, cm);
        for (int row = 0; row < 2 * n; ++row)
            EXPECT_NEAR(Jc.data[row + col * 2 * n], -(cp.data[row] - cm.data[row]) / (2 * h), 1e-6);
    }

    const double cylinder[7] = {1.2, 0.3, -0.1, 0.2, 0.3, 0.4, 0.85};
    std::vector<double> Jy(21 * n);
    kCore.CylinderJacobian(n, pts, cylinder, Jy.data());
    for (int col = 0; col < 7; ++col) {
        double up[7], dn[7];
        for (int k = 0; k < 7; ++k)
            up[k] = dn[k] = cylinder[k];
        up[col] += h;
        dn[col] -= h;
        kCore.CylinderResiduals(n, pts, up, rp.data());
        kCore.CylinderResiduals(n, pts, dn, rm.data());
        for (int row = 0; row < 3 * n; ++row)
            EXPECT_NEAR(Jy[static_cast<size_t>(7 * row + col)],
                        -(rp[static_cast<size_t>(row)] - rm[static_cast<size_t>(row)]) / (2 * h), 1e-6)
                << "row " << row << " column " << col;
    }
}

// Circles, spheres and circles in space are recovered; an unknown type is
// refused.
TEST(CRegMathCoreFits, CirclesAndSpheres)
{
    const double centre2[3] = {3, -4, 0}, up[3] = {0, 0, 1};
    const CMathMatrix circle = Columns(CirclePoints(centre2, up, 2.5, 1.5 * kPi, 60, 0.0, 1));
    double prm[4];
    ASSERT_EQ(kCore.FitCircleOrSphere(1, circle, prm), 0);
    EXPECT_NEAR(prm[0], 2.5, 1e-6);
    EXPECT_NEAR(prm[1], 3, 1e-6);
    EXPECT_NEAR(prm[2], -4, 1e-6);
    EXPECT_EQ(kCore.FitCircleOrSphere(3, circle, prm), CRegMathCore::kFitBadInput);

    const double centre3[3] = {10, 20, -5};
    const auto sphere = SpherePoints(centre3, 4.0, 300, -0.3, 0.0, 2);
    const auto cloud = MakeCloud(sphere);
    double c[3], radius;
    ASSERT_EQ(kCore.FitSphereToPoints(*cloud, c, radius), 0);
    EXPECT_NEAR(radius, 4.0, 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], centre3[k], 1e-5);

    const double near[3] = {1, -1, 2};
    const auto small = MakeCloud(SpherePoints(near, 2.0, 200, -1.0, 0.0, 3));
    float fr = 0;
    ASSERT_EQ(kCore.FitSphereFromFixedStart(*small, c, fr), 0);
    EXPECT_NEAR(fr, 2.0, 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], near[k], 1e-5);

    double normal[3] = {1, 2, 2};
    kCore.Normalize(normal);
    const double centreC[3] = {-7, 3, 12};
    const auto ring = MakeCloud(CirclePoints(centreC, normal, 6.0, 2 * kPi, 80, 0.0, 4));
    double n[3];
    ASSERT_EQ(kCore.FitCircle3D(*ring, c, n, radius), 0);
    EXPECT_NEAR(radius, 6.0, 1e-5);
    EXPECT_NEAR(std::fabs(kCore.DotProduct(n, normal)), 1.0, 1e-9);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], centreC[k], 1e-5);
    // A horizontal circle takes the identity frame.
    const auto flat = MakeCloud(CirclePoints(centreC, up, 1.0, 2 * kPi, 30, 0.0, 4));
    ASSERT_EQ(kCore.FitCircle3D(*flat, c, n, radius), 0);
    EXPECT_NEAR(c[2], 12, 1e-5);
    EXPECT_NEAR(radius, 1.0, 1e-5);
}

// The sphere fit from its fixed start ends within its step limit on a
// sphere too far from its start to reach (1000 mm away, radius 1): a code,
// the outputs untouched. Too few points are refused.
TEST(CRegMathCoreFits, FitSphereFromFixedStartEnds)
{
    const double far[3] = {1000, 0, 0};
    const auto distant = MakeCloud(SpherePoints(far, 1.0, 50, -1, 0, 1));
    double c[3] = {9, 9, 9};
    float r = 9;
    EXPECT_EQ(kCore.FitSphereFromFixedStart(*distant, c, r), CRegMathCore::kFitNotConverged);
    EXPECT_EQ(c[0], 9);
    EXPECT_EQ(r, 9);
    EXPECT_EQ(kCore.FitSphereFromFixedStart(*MakeCloud({{1, 1, 1}}), c, r), CRegMathCore::kFitBadInput);
}

// The nearest ellipse point agrees with a dense search over the ellipse.
TEST(CRegMathCoreFits, ClosestPointOnEllipse)
{
    const double a = 3, b = 1.2;
    const double probes[][2] = {{4, 1}, {0.5, 0.3}, {-2, -2}, {3.5, 0}, {0, 2}, {-0.1, -0.05}, {2.9, 0.2}};
    for (const auto& p : probes) {
        double out[2];
        ASSERT_EQ(kCore.ClosestPointOnEllipse(a, b, p, out), 0);
        double best = 1e300;
        for (int i = 0; i < 200000; ++i) {
            const double t = 2 * kPi * i / 200000;
            const double dx = p[0] - a * std::cos(t), dy = p[1] - b * std::sin(t);
            best = std::min(best, std::sqrt(dx * dx + dy * dy));
        }
        EXPECT_NEAR(out[0] * out[0] / (a * a) + out[1] * out[1] / (b * b), 1.0, 1e-9);
        EXPECT_NEAR(std::hypot(p[0] - out[0], p[1] - out[1]), best, 1e-6) << p[0] << ", " << p[1];
    }
}

// Ellipses in the plane and in space are recovered, with a >= b and the major
// axis at the fitted angle; one whose major axis is vertical makes the fit
// exchange the axes at angle 0 and turn to it.
TEST(CRegMathCoreFits, Ellipses)
{
    struct EllipseCase {
        double cx, cy, a, b, angle;
    };
    const double e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0};
    for (const EllipseCase& c :
         {EllipseCase{1, 2, 4, 2, 0.3}, EllipseCase{-3, 5, 3, 1, kPi / 2}, EllipseCase{0, 0, 5, 2.5, -0.7}}) {
        const double centre[3] = {c.cx, c.cy, 0};
        const CMathMatrix X = Columns(EllipsePoints(centre, e1, e2, c.a, c.b, c.angle, 72));
        double prm[5];
        ASSERT_EQ(kCore.FitEllipse2D(1, X, prm), 0);
        EXPECT_NEAR(prm[0], c.cx, 1e-6);
        EXPECT_NEAR(prm[1], c.cy, 1e-6);
        EXPECT_NEAR(prm[2], c.a, 1e-6);
        EXPECT_NEAR(prm[3], c.b, 1e-6);
        EXPECT_GE(prm[2], prm[3]);
        // The major axes agree up to their sign.
        EXPECT_NEAR(std::fabs(std::cos(prm[4] - c.angle)), 1.0, 1e-9) << c.angle << " fitted " << prm[4];
    }
    const CMathMatrix X(10, 3);
    double prm[5];
    EXPECT_EQ(kCore.FitEllipse2D(2, X, prm), CRegMathCore::kFitBadInput);

    // The exchange of the axes keeps the ellipse: its vertex (0, b) before
    // is its major vertex after, from any angle, 0 included.
    for (double angle : {0.0, 0.4, -0.4}) {
        double e[5] = {1, 2, 1, 3, angle};
        const double vx = 1 - 3 * std::sin(angle), vy = 2 + 3 * std::cos(angle);
        ASSERT_TRUE(kCore.ExchangeEllipseAxes(e));
        EXPECT_EQ(e[2], 3);
        EXPECT_EQ(e[3], 1);
        EXPECT_NEAR(std::fabs((vx - e[0]) * std::cos(e[4]) + (vy - e[1]) * std::sin(e[4])), 3, 1e-6) << angle;
        EXPECT_FALSE(kCore.ExchangeEllipseAxes(e));
    }

    double normal[3] = {0.2, -0.5, 1};
    kCore.Normalize(normal);
    double f1[3], f2[3];
    Frame(normal, f1, f2);
    const double centre[3] = {4, -2, 7};
    const auto cloud = MakeCloud(EllipsePoints(centre, f1, f2, 6, 3.5, 0.4, 90));
    double c[3], n[3], a, b, angle;
    ASSERT_EQ(kCore.FitEllipse3D(*cloud, c, n, a, b, angle), 0);
    EXPECT_NEAR(a, 6, 1e-5);
    EXPECT_NEAR(b, 3.5, 1e-5);
    EXPECT_NEAR(std::fabs(kCore.DotProduct(n, normal)), 1, 1e-9);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], centre[k], 1e-5);
}

// Rotations onto +Z: the identity band, the failures, and tilted directions.
TEST(CRegMathCoreFits, GetRotationToZ)
{
    struct RotationCase {
        double n[3];
        int code;
        bool identity;
    };
    const RotationCase cases[] = {
        {{0, 0, 1}, 0, true},     {{0.01, 0, 1}, 0, true},   // n_z/|n| = 0.99995
        {{0.02, 0, 1}, 0, false},                            // 0.9998
        {{0, 0, 5e-5}, 1, false},                            // too short
        {{0, 0, -1}, 1, false},                              // no rotation axis
        {{1, 0, 0}, 0, false},    {{0.3, -0.8, -0.5}, 0, false},
    };
    for (const RotationCase& c : cases) {
        CMathMatrix R(3, 3);
        R.Fill(7.0);
        ASSERT_EQ(kCore.GetRotationToZ(c.n, R), c.code) << c.n[0] << " " << c.n[1] << " " << c.n[2];
        float Rf[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        const float nf[3] = {static_cast<float>(c.n[0]), static_cast<float>(c.n[1]), static_cast<float>(c.n[2])};
        EXPECT_EQ(kCore.GetRotationToZ(nf, Rf), c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(R.data[0], 7.0);
            EXPECT_EQ(Rf[0], 7.0f);
            continue;
        }
        double u[3] = {c.n[0], c.n[1], c.n[2]};
        kCore.Normalize(u);
        for (int i = 0; i < 3; ++i) {
            double image = 0;
            for (int k = 0; k < 3; ++k) {
                image += R.data[i + 3 * k] * u[k];
                EXPECT_NEAR(Rf[3 * i + k], R.data[i + 3 * k], 1e-6);
                if (c.identity) {
                    EXPECT_EQ(R.data[i + 3 * k], i == k ? 1.0 : 0.0);
                }
                double dot = 0;   // orthonormal rows
                for (int j = 0; j < 3; ++j)
                    dot += R.data[i + 3 * j] * R.data[k + 3 * j];
                EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-12);
            }
            if (!c.identity) {
                EXPECT_NEAR(image, i == 2 ? 1.0 : 0.0, 1e-12);
            }
        }
    }
}

// The ray-triangle test inside, on an edge, outside, parallel, and from a
// start point in the triangle's plane (advanced by d first).
TEST(CRegMathCoreFits, IntersectRayTriangle)
{
    CSTLDuplexPoint a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    CSTLDuplexTriangle tri(&a, &b, &c);
    struct RayCase {
        float p[3], d[3];
        bool hit;
        float at[3];
    };
    const RayCase cases[] = {
        {{0.5f, 0.5f, 1}, {0, 0, 1}, true, {0.5f, 0.5f, 0}},   // the triangle lies behind p along d
        {{1, 0, 1}, {0, 0, 2}, true, {1, 0, 0}},               // on an edge
        {{1, 1, -1}, {0, 0, -1}, true, {1, 1, 0}},             // on the hypotenuse
        {{2, 2, 1}, {0, 0, 1}, false, {}},                     // outside
        {{0.5f, 0.5f, 1}, {1, 0, 0}, false, {}},               // parallel
        {{0.5f, 0.5f, -1}, {0, 0, 1}, false, {}},              // ahead of p: t = 1 is not below tau
        {{0.5f, 0.5f, 0}, {0, 0, 1}, true, {0.5f, 0.5f, 0}},   // in the plane: advanced first
    };
    for (const RayCase& rc : cases) {
        float p[3] = {rc.p[0], rc.p[1], rc.p[2]}, hit[3] = {9, 9, 9};
        EXPECT_EQ(kCore.IntersectRayTriangle(p, rc.d, tri, 1e-4f, hit), rc.hit)
            << rc.p[0] << " " << rc.p[1] << " " << rc.p[2];
        if (rc.hit) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(hit[k], rc.at[k], 1e-6);
        }
    }
    float p[3] = {0.5f, 0.5f, 0}, hit[3];
    const float d[3] = {0, 0, 1};
    kCore.IntersectRayTriangle(p, d, tri, 1e-4f, hit);
    EXPECT_EQ(p[2], 1.0f);
}

// Distances, projections, the midpoint of two lines (skew and parallel), the
// plane distance with its foot, the line-plane point and the angle helpers.
TEST(CRegMathCoreFits, GeometricHelpers)
{
    const double p1[3] = {0, 0, 0}, d1[3] = {1, 0, 0}, p2[3] = {0, 1, 2}, d2[3] = {0, 1, 0};
    double mid[3];
    EXPECT_EQ(kCore.GetClosestLinesMidpoint(p1, d1, p2, d2, mid), 0);
    EXPECT_NEAR(mid[0], 0, 1e-12);
    EXPECT_NEAR(mid[1], 0, 1e-12);
    EXPECT_NEAR(mid[2], 1, 1e-12);
    const double q1[3] = {3, 0, 0}, e[3] = {1, 1, 0}, q2[3] = {0, 0, 4}, f[3] = {-2, -2, 0};
    EXPECT_EQ(kCore.GetClosestLinesMidpoint(q1, e, q2, f, mid), 1);   // parallel
    // Foot of q1 on the second line: (1.5, 1.5, 4); midpoint with q1.
    EXPECT_NEAR(mid[0], 2.25, 1e-12);
    EXPECT_NEAR(mid[1], 0.75, 1e-12);
    EXPECT_NEAR(mid[2], 2, 1e-12);
    for (double v : mid)
        EXPECT_TRUE(std::isfinite(v));

    const double q[3] = {0, 0, 1}, n[3] = {0, 0, 1};
    double distance, foot[3];
    EXPECT_EQ(kCore.SignedDistanceToPlane(2, 3, -1, q, n, distance, foot), -1);
    EXPECT_EQ(distance, 2);
    EXPECT_EQ(foot[2], 1);   // on the plane
    EXPECT_EQ(kCore.SignedDistanceToPlane(2, 3, 4, q, n, distance, foot), 1);
    EXPECT_EQ(foot[2], 1);
    EXPECT_EQ(kCore.SignedDistanceToPlane(2, 3, 1, q, n, distance, foot), 0);

    const float a[3] = {1, 1, 0}, b[3] = {1, 1, 4}, qf[3] = {0, 0, 3}, nf[3] = {0, 0, 2};
    float point[3] = {9, 9, 9};
    EXPECT_EQ(kCore.IntersectLinePlane(a, b, qf, nf, point), 1);
    EXPECT_FLOAT_EQ(point[2], 3.0f);   // in the plane
    const float side[3] = {5, 1, 0}, tilted[3] = {0, 1, 1};
    EXPECT_EQ(kCore.IntersectLinePlane(a, b, qf, tilted, point), 1);
    EXPECT_NEAR(point[1] + point[2], 3.0f, 1e-6);
    point[0] = 9;
    EXPECT_EQ(kCore.IntersectLinePlane(a, side, qf, nf, point), 0);   // parallel
    EXPECT_EQ(point[0], 9);

    double nearest[3], squared;
    const double s0[3] = {0, 0, 0}, s1[3] = {2, 0, 0}, beyond[3] = {3, 1, 0};
    EXPECT_DOUBLE_EQ(kCore.ProjectPointOnSegment(beyond, s0, s1, nearest, squared), 1.5);
    EXPECT_EQ(nearest[0], 2);
    EXPECT_EQ(squared, 2);
    const double inside[3] = {1, 2, 0};
    EXPECT_EQ(kCore.DistanceToSegmentInterior(inside, s0, s1), 2);
    EXPECT_EQ(kCore.DistanceToSegmentInterior(beyond, s0, s1), -1);
    EXPECT_EQ(kCore.GetLineParameter(inside, s0, s0), 0);

    const float t0[3] = {0, 0, 0}, t1[3] = {1, 0, 0}, t2[3] = {0, 1, 0};
    float ref[3] = {0, 0, -1};
    EXPECT_EQ(kCore.GetTriangleNormal(t0, t1, t2, ref), 0);
    EXPECT_FLOAT_EQ(ref[2], -1.0f);   // reversed to the reference
    float keep[3] = {4, 4, 4};
    EXPECT_EQ(kCore.GetTriangleNormal(t0, t1, t1, keep), 1);
    EXPECT_EQ(keep[0], 4);
    EXPECT_NEAR(kCore.GetMinimumAngle(t0, t1, t2), kPi / 4, 1e-6);
    const float h = std::sqrt(3.0f) / 2;
    const float eq[3] = {0.5f, h, 0};
    EXPECT_NEAR(kCore.GetMinimumAngle(t0, t1, eq), kPi / 3, 1e-6);

    CSTLDuplexPoint pa(0, 0, 0), pb(1, 0, 0), pc(0, 1, 0), pd(1, 1, 0);
    CSTLDuplexTriangle first(&pa, &pb, &pc), second(&pb, &pd, &pc), gone(&pa, &pb, &pd);
    first.SetIndex(0);
    second.SetIndex(1);
    gone.SetIndex(-1);
    const std::vector<CSTLDuplexTriangle*> list = {&first, &second, &gone};
    EXPECT_NEAR(kCore.SumOfMinimumAngles(list, nullptr), kPi / 2, 1e-6);
    EXPECT_NEAR(kCore.SumOfMinimumAngles(list, &pa), kPi / 4, 1e-6);

    const double v[3] = {1, 2, 3}, w[3] = {4, 5, 6};
    EXPECT_EQ(kCore.SumOfSquares(3, v), 14);
    EXPECT_EQ(kCore.DotProductN(3, v, w), 32);
    EXPECT_EQ(kCore.SquaredDistance(v, w), 27);
    double cross[3];
    kCore.CrossProduct(v, w, cross);
    EXPECT_EQ(cross[0], -3);
    EXPECT_EQ(cross[1], 6);
    EXPECT_EQ(cross[2], -3);
}
