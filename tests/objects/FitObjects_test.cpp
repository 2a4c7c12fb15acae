// The object forms of the line and plane fits, the frame helpers and the
// double matrix: each must give exactly what its container form gives on the
// same points, fail like it, and take a CObjPtCloud's centre from the cloud.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CMathFloatVector.h"
#include "core/CMathMatrix.h"
#include "core/CORVAMathCore.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/PointSets.h"
#include "support/TestSupport.h"

using orvena::test::MakePt;
using orvena::test::Near3;

namespace {

using Triple = std::array<float, 3>;

// The same points as a CObjPtCloud, an owning CObjPointCloud and the vertices
// of a mesh without triangles; boxes computed as callers do.
struct FitClouds {
    explicit FitClouds(const std::vector<Triple>& points) : indexed(0, 1)
    {
        for (const Triple& p : points) {
            pt.AddPoint(MakePt(p[0], p[1], p[2]));
            indexed.AddNewPoint(p[0], p[1], p[2]);
            mesh.AddVertex(MakePt(p[0], p[1], p[2]));
        }
        pt.ComputeBoundingBox();
        indexed.ComputeBoundingBox();
        mesh.ComputeBoundingBox();
    }
    std::array<float, 3> PtCentre()
    {
        std::array<float, 3> c;
        pt.GetCenter(c.data());
        return c;
    }

    CObjPtCloud pt;
    CObjPointCloud indexed;
    CObjTriMesh mesh;
};

// 48 points on a noisy, tilted plane, spread along one in-plane direction so
// that every line, axis and rectangle fit is well defined.
std::vector<Triple> TiltedStrip(int n = 48)
{
    std::vector<Triple> points;
    const float c = std::cos(0.5236f), s = std::sin(0.5236f);
    for (int i = 0; i < n; ++i) {
        const float u = static_cast<float>(i % 12) * 0.9f - 5.0f;
        const float v = static_cast<float>(i / 12) * 0.7f - 1.0f;
        points.push_back({3.0f + u * c - v * s, -2.0f + u * s + v * c,
                          10.0f + 0.2f * u - 0.1f * v + 0.01f * std::sin(1.7f * static_cast<float>(i))});
    }
    return points;
}

constexpr int kOut = 128;
constexpr float kUntouched = -777.0f;
using Outputs = std::array<float, kOut>;
// A fit form writes its outputs into `out` (in/out values are read from it
// first) and returns its status; forms without a status return 0.
using Form = std::function<int(FitClouds&, float* out)>;

struct WrapperCase {
    std::string name;
    // Fewer points than this give -1 with every output untouched (0: the
    // form has no minimum).
    int minPoints;
    Form object;
    Form container;
};

// An in/out line for the trim forms, written before the call.
void SeedLine(float* out)
{
    const float line[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0.1f};
    std::copy(line, line + 6, out);
}

const float kTiltedNormal[3] = {0.0976f, -0.1952f, 0.9759f};

// Runs `fit` with a CMathFloatVector of 2n elements loaded from and stored
// back to out[6 ...], so that untouched coordinates stay visible.
int WithCoords(FitClouds& c, float* out, const std::function<int(CMathFloatVector&)>& fit)
{
    const int n = c.indexed.GetNumPoints();
    CMathFloatVector coords(2 * n);
    std::copy(out + 6, out + 6 + 2 * n, coords.data);
    const int r = fit(coords);
    std::copy(coords.data, coords.data + 2 * n, out + 6);
    return r;
}

std::vector<WrapperCase> WrapperCases()
{
    return {
        // ---- CCalcFitLine on CObjPtCloud ----
        {"FitLine", 2, [](FitClouds& c, float* o) { return CCalcFitLine().FitLine(c.pt, o, o + 3); },
         [](FitClouds& c, float* o) { return CCalcFitLine().FitLine(c.pt.m_vPoints, c.PtCentre().data(), o, o + 3); }},
        {"FitLineSegment", 2, [](FitClouds& c, float* o) { return CCalcFitLine().FitLineSegment(c.pt, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitLine().FitLineSegment(c.pt.m_vPoints, c.PtCentre().data(), o, o + 3);
         }},
        {"GetPrincipalAxes", 2, [](FitClouds& c, float* o) { return CCalcFitLine().GetPrincipalAxes(c.pt, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitLine().GetPrincipalAxes(c.pt.m_vPoints, c.PtCentre().data(), o, o + 3);
         }},
        {"TrimLineToPtCloud", 0,
         [](FitClouds& c, float* o) {
             SeedLine(o);
             CCalcFitLine().TrimLineToPtCloud(c.pt, o, o + 3);
             return 0;
         },
         [](FitClouds& c, float* o) {
             SeedLine(o);
             CCalcFitLine().TrimLineToPtCloud(c.pt.m_vPoints, o, o + 3);
             return 0;
         }},
        // ---- CCalcFitLine on CObjPointCloud ----
        {"FitLineToObjPointCloud", 2,
         [](FitClouds& c, float* o) { return CCalcFitLine().FitLineToObjPointCloud(c.indexed, o, o + 3); },
         [](FitClouds& c, float* o) { return CCalcFitLine().FitLineToObjPointCloud(c.indexed.m_vPoints, o, o + 3); }},
        {"FitLineSegmentToObjPointCloud", 2,
         [](FitClouds& c, float* o) { return CCalcFitLine().FitLineSegmentToObjPointCloud(c.indexed, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitLine().FitLineSegmentToObjPointCloud(c.indexed.m_vPoints, o, o + 3);
         }},
        {"GetPrincipalAxesOfObjPointCloud", 2,
         [](FitClouds& c, float* o) { return CCalcFitLine().GetPrincipalAxesOfObjPointCloud(c.indexed, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitLine().GetPrincipalAxesOfObjPointCloud(c.indexed.m_vPoints, o, o + 3);
         }},
        {"TrimLineToObjPointCloud", 0,
         [](FitClouds& c, float* o) {
             SeedLine(o);
             CCalcFitLine().TrimLineToObjPointCloud(c.indexed, o, o + 3);
             return 0;
         },
         [](FitClouds& c, float* o) {
             SeedLine(o);
             CCalcFitLine().TrimLineToObjPointCloud(c.indexed.m_vPoints, o, o + 3);
             return 0;
         }},
        // ---- CCalcFitPlane on CObjPtCloud and CObjTriMesh ----
        {"FitPlane", 3, [](FitClouds& c, float* o) { return CCalcFitPlane().FitPlane(c.pt, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlane(c.pt.m_vPoints, c.PtCentre().data(), o, o + 3);
         }},
        {"FitPlaneWithRectangle", 3,
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithRectangle(c.pt, o, o + 3, o + 6, o + 7, o + 8);
         },
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithRectangle(c.pt.m_vPoints, c.PtCentre().data(), o, o + 3, o + 6, o + 7,
                                                          o + 8);
         }},
        {"FitPlaneThroughOrigin", 0,
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneThroughOrigin(c.pt, o, o + 3, o + 6, o + 7, o + 8);
         },
         [](FitClouds& c, float* o) {
             float lo[3], hi[3];
             c.pt.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
             return CCalcFitPlane().FitPlaneThroughOrigin(c.pt.m_vPoints, lo, hi, o, o + 3, o + 6, o + 7, o + 8);
         }},
        {"GetMinimumAreaRectangle", 0,
         [](FitClouds& c, float* o) {
             const std::array<float, 3> centre = c.PtCentre();
             std::copy(centre.begin(), centre.end(), o);
             CCalcFitPlane().GetMinimumAreaRectangle(c.pt, o, kTiltedNormal, o + 3, o + 4, o + 5);
             return 0;
         },
         [](FitClouds& c, float* o) {
             const std::array<float, 3> centre = c.PtCentre();
             std::copy(centre.begin(), centre.end(), o);
             CCalcFitPlane().GetMinimumAreaRectangle(c.pt.m_vPoints, o, kTiltedNormal, o + 3, o + 4, o + 5);
             return 0;
         }},
        // The mesh form fits a cloud of its vertices, whose centre is that of
        // a CObjPtCloud of the same points.
        {"FitPlaneWithRectangleToMesh", 3,
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithRectangleToMesh(c.mesh, o, o + 3, o + 6, o + 7, o + 8);
         },
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithRectangle(c.mesh.m_vPoints, c.PtCentre().data(), o, o + 3, o + 6, o + 7,
                                                          o + 8);
         }},
        // ---- CCalcFitPlane on CObjPointCloud ----
        {"FitPlaneToObjPointCloud", 3,
         [](FitClouds& c, float* o) { return CCalcFitPlane().FitPlaneToObjPointCloud(c.indexed, o, o + 3); },
         [](FitClouds& c, float* o) { return CCalcFitPlane().FitPlaneToObjPointCloud(c.indexed.m_vPoints, o, o + 3); }},
        {"FitPlaneToObjPointCloudDouble", 3,
         [](FitClouds& c, float* o) { return CCalcFitPlane().FitPlaneToObjPointCloudDouble(c.indexed, o, o + 3); },
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneToObjPointCloudDouble(c.indexed.m_vPoints, o, o + 3);
         }},
        {"FitPlaneWithAlignedRectangle", 3,
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithAlignedRectangle(c.indexed, o, o + 3, o + 6, o + 7, o + 8);
         },
         [](FitClouds& c, float* o) {
             return CCalcFitPlane().FitPlaneWithAlignedRectangle(c.indexed.m_vPoints, o, o + 3, o + 6, o + 7, o + 8);
         }},
        // The count is the result; out holds nothing of it.
        {"CountPointsNearPlane", 3,
         [](FitClouds& c, float*) { return CCalcFitPlane().CountPointsNearPlane(c.indexed, 0.1f); },
         [](FitClouds& c, float*) { return CCalcFitPlane().CountPointsNearPlane(c.indexed.m_vPoints, 0.1f); }},
        // The CORVAPt pointer list (a CObjPtCloud's neighbour lists) against
        // the CORVAPoint pointer list.
        {"FitPlaneToPointList of CORVAPt pointers", 3,
         [](FitClouds& c, float* o) {
             std::vector<CORVAPt*> list;
             c.pt.GetPointPointers(list);
             return CCalcFitPlane().FitPlaneToPointList(list, o, o + 3);
         },
         [](FitClouds& c, float* o) { return CCalcFitPlane().FitPlaneToPointList(c.indexed.m_vPoints, o, o + 3); }},
        // ---- CFitMath on CObjPointCloud ----
        {"GetPlaneCoordinates", 3,
         [](FitClouds& c, float* o) {
             return WithCoords(c, o, [&](CMathFloatVector& v) {
                 return CFitMath().GetPlaneCoordinates(c.indexed, &v, o, o + 3);
             });
         },
         [](FitClouds& c, float* o) {
             return WithCoords(c, o, [&](CMathFloatVector& v) {
                 return CFitMath().GetPlaneCoordinates(c.indexed.m_vPoints, &v, o, o + 3);
             });
         }},
        {"GetPlaneCoordinatesInFrame", 0,
         [](FitClouds& c, float* o) {
             return WithCoords(c, o, [&](CMathFloatVector& v) {
                 CFitMath().GetPlaneCoordinatesInFrame(c.indexed, kTiltedNormal, c.PtCentre().data(), &v);
                 return 0;
             });
         },
         [](FitClouds& c, float* o) {
             return WithCoords(c, o, [&](CMathFloatVector& v) {
                 CFitMath().GetPlaneCoordinatesInFrame(c.indexed.m_vPoints, kTiltedNormal, c.PtCentre().data(), &v);
                 return 0;
             });
         }},
        // Seven of the points, evenly spaced; the count copied is the result.
        {"CopyPointsEvenly", 0,
         [](FitClouds& c, float* o) {
             CObjPointCloud target(0, 1);
             CFitMath().CopyPointsEvenly(c.indexed, 7, target);
             for (int i = 0; i < target.GetNumPoints(); ++i)
                 target.GetPoint(i)->GetCoords(o[3 * i], o[3 * i + 1], o[3 * i + 2]);
             return target.GetNumPoints();
         },
         [](FitClouds& c, float* o) {
             int count = 0;
             CFitMath().CopyPointsEvenly(c.indexed.m_vPoints, 7, [&](float x, float y, float z) {
                 o[3 * count] = x;
                 o[3 * count + 1] = y;
                 o[3 * count + 2] = z;
                 ++count;
             });
             return count;
         }},
    };
}

Outputs Untouched()
{
    Outputs out;
    out.fill(kUntouched);
    return out;
}

}   // namespace

TEST(FitObjects, EveryObjectFormGivesWhatItsContainerFormGives)
{
    for (const WrapperCase& w : WrapperCases()) {
        SCOPED_TRACE(w.name);
        FitClouds forObject(TiltedStrip()), forContainer(TiltedStrip());
        Outputs a = Untouched(), b = Untouched();
        const int ra = w.object(forObject, a.data());
        const int rb = w.container(forContainer, b.data());
        EXPECT_EQ(ra, rb);
        EXPECT_GE(ra, 0);
        // The same code on the same points: equal to the bit.
        EXPECT_EQ(a, b);
        if (w.name != "CountPointsNearPlane") {
            EXPECT_NE(a, Untouched()) << "the form wrote nothing";
        }
    }
}

TEST(FitObjects, TooFewPointsFailWithOutputsUntouched)
{
    const std::vector<Triple> all = TiltedStrip();
    for (const WrapperCase& w : WrapperCases()) {
        if (w.minPoints == 0)
            continue;
        for (int n = 0; n < w.minPoints; ++n) {
            SCOPED_TRACE(w.name + " with " + std::to_string(n) + " points");
            FitClouds clouds(std::vector<Triple>(all.begin(), all.begin() + n));
            Outputs out = Untouched();
            EXPECT_EQ(w.object(clouds, out.data()), -1);
            EXPECT_EQ(out, Untouched());
        }
    }
}

// The centre of a CObjPtCloud is the cloud's own (GetCenter): a valid cached
// centre is used as it stands, and a fresh one is the mean of the points.
TEST(FitObjects, PtCloudFormsTakeTheCloudsCentre)
{
    FitClouds fresh(TiltedStrip());
    double mean[3] = {0, 0, 0};
    for (const CORVAPt& p : fresh.pt.m_vPoints) {
        mean[0] += p.x / 48.0;
        mean[1] += p.y / 48.0;
        mean[2] += p.z / 48.0;
    }
    float centre[3], direction[3];
    ASSERT_EQ(CCalcFitLine().FitLine(fresh.pt, centre, direction), 0);
    EXPECT_TRUE(Near3(centre, mean, 1e-5));
    EXPECT_EQ(fresh.pt.m_bCenterValid, 1);

    FitClouds cached(TiltedStrip());
    const float own[3] = {3.5f, -1.5f, 10.25f};
    std::copy(own, own + 3, cached.pt.m_fCenter);
    cached.pt.m_bCenterValid = 1;
    float normal[3];
    ASSERT_EQ(CCalcFitPlane().FitPlane(cached.pt, centre, normal), 0);
    EXPECT_TRUE(Near3(centre, own, 0.0));
    float axes[9];
    ASSERT_EQ(CCalcFitLine().GetPrincipalAxes(cached.pt, centre, axes), 0);
    EXPECT_TRUE(Near3(centre, own, 0.0));
}

// A flat 4 x 2 mesh in the plane z = 5, turned by 30° about its middle
// (1, 2, 5): the rectangle fit recovers middle, sides and orientation.
TEST(FitObjects, FitPlaneWithRectangleToMeshRecoversAFlatRectangle)
{
    const float a = 30.0f * 0.017453292f;
    const float u[3] = {std::cos(a), std::sin(a), 0.0f}, v[3] = {-std::sin(a), std::cos(a), 0.0f};
    const float middle[3] = {1.0f, 2.0f, 5.0f};
    CObjTriMesh mesh;
    const int nu = 9, nv = 5;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const float s = -2.0f + 4.0f * static_cast<float>(i) / (nu - 1);
            const float t = -1.0f + 2.0f * static_cast<float>(j) / (nv - 1);
            mesh.AddVertex(MakePt(middle[0] + s * u[0] + t * v[0], middle[1] + s * u[1] + t * v[1], middle[2]));
        }
    for (int j = 0; j + 1 < nv; ++j)
        for (int i = 0; i + 1 < nu; ++i) {
            const int k = j * nu + i;
            mesh.m_vTriangles.emplace_back(k, k + 1, k + nu + 1);
            mesh.m_vTriangles.emplace_back(k, k + nu + 1, k + nu);
        }
    mesh.ComputeBoundingBox();

    float centre[3], normal[3], angle = kUntouched, l1 = kUntouched, l2 = kUntouched;
    ASSERT_EQ(CCalcFitPlane().FitPlaneWithRectangleToMesh(mesh, centre, normal, &angle, &l1, &l2), 0);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-6);
    EXPECT_TRUE(Near3(centre, middle, 1e-4));
    // The angle is a whole number of one-degree steps.
    const float steps = angle / 0.017453292f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3);

    // The rectangle's first direction as the search measured it: the plane
    // frame of the alignment transform (normal onto +Z, middle to the
    // origin), turned back by the angle.
    const float origin[3] = {0, 0, 0}, zAxis[3] = {0, 0, 1};
    float R[9], t[3];
    CORVAMathCore math;
    math.ComputeAlignmentTransform(centre, origin, normal, zAxis, R, t, false);
    const float f[3] = {std::cos(angle), std::sin(angle), 0.0f}, g[3] = {-std::sin(angle), std::cos(angle), 0.0f};
    float d1[3], d2[3];
    for (int k = 0; k < 3; ++k) {
        d1[k] = R[k] * f[0] + R[3 + k] * f[1] + R[6 + k] * f[2];   // Rᵀ·f
        d2[k] = R[k] * g[0] + R[3 + k] * g[1] + R[6 + k] * g[2];
    }
    // Length 1 lies along the first direction: the long side when that
    // direction is u, the short side when it is v.
    const float alongU = std::fabs(d1[0] * u[0] + d1[1] * u[1] + d1[2] * u[2]);
    if (alongU > 0.5f) {
        EXPECT_NEAR(alongU, 1.0f, 1e-5);
        EXPECT_NEAR(l1, 4.0f, 1e-4);
        EXPECT_NEAR(l2, 2.0f, 1e-4);
    } else {
        EXPECT_NEAR(alongU, 0.0f, 1e-3);
        EXPECT_NEAR(l1, 2.0f, 1e-4);
        EXPECT_NEAR(l2, 4.0f, 1e-4);
    }
    // Every vertex lies inside, and the corners on the rectangle's edges.
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float q[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        EXPECT_LE(std::fabs(q[0] * d1[0] + q[1] * d1[1] + q[2] * d1[2]), l1 / 2 + 1e-4f);
        EXPECT_LE(std::fabs(q[0] * d2[0] + q[1] * d2[1] + q[2] * d2[2]), l2 / 2 + 1e-4f);
    }
}

TEST(FitObjects, MatrixFromCloudsHoldsOnePointPerRow)
{
    FitClouds clouds({{1.0f, 2.0f, 3.0f}, {-4.5f, 0.25f, 1e7f}, {0.1f, -0.2f, 0.3f}});
    for (const CMathMatrix& m : {CMathMatrix(clouds.pt), CMathMatrix(clouds.indexed)}) {
        int rows = -1, columns = -1;
        m.GetSize(rows, columns);
        ASSERT_EQ(rows, 3);
        ASSERT_EQ(columns, 3);
        for (int i = 0; i < 3; ++i) {
            const CORVAPt& p = clouds.pt.m_vPoints[i];
            // Widened from float exactly: 0.1f stays 0.1f, not 0.1.
            EXPECT_EQ(m.data[i], static_cast<double>(p.x));
            EXPECT_EQ(m.data[i + 3], static_cast<double>(p.y));
            EXPECT_EQ(m.data[i + 6], static_cast<double>(p.z));
        }
    }
    FitClouds empty({});
    for (const CMathMatrix& m : {CMathMatrix(empty.pt), CMathMatrix(empty.indexed)}) {
        EXPECT_EQ(m.rows, 0);
        EXPECT_EQ(m.columns, 3);
        EXPECT_EQ(m.data, nullptr);
    }
}

// Copying a cloud evenly into itself reads the points it had before the
// first append.
TEST(FitObjects, CopyPointsEvenlyIntoTheSourceCloud)
{
    FitClouds clouds({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    CFitMath().CopyPointsEvenly(clouds.indexed, 2, clouds.indexed);    // indices 0 and 2
    CFitMath().CopyPointsEvenly(clouds.indexed, 99, clouds.indexed);   // all seven
    const float expected[] = {0, 1, 2, 3, 4, 0, 2, 0, 1, 2, 3, 4, 0, 2};
    ASSERT_EQ(clouds.indexed.GetNumPoints(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(clouds.indexed.GetPoint(i)->x, expected[i]) << "point " << i;
}

// Three points give the plane through them; two are too few. (The local
// normals of CObjPtCloud go through this form.)
TEST(FitObjects, PlaneThroughThreeRecordPointers)
{
    CORVAPt a = MakePt(1, 0, 0), b = MakePt(0, 1, 0), c = MakePt(0, 0, 1);
    std::vector<CORVAPt*> points = {&a, &b};
    float centre[3] = {7, 7, 7}, normal[3] = {7, 7, 7};
    CCalcFitPlane fit;
    EXPECT_EQ(fit.FitPlaneToPointList(points, centre, normal), -1);
    EXPECT_EQ(centre[0], 7.0f);
    points.push_back(&c);
    ASSERT_EQ(fit.FitPlaneToPointList(points, centre, normal), 0);
    const float third[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    EXPECT_TRUE(Near3(centre, third, 1e-6));
    const float s = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(std::fabs(normal[0] * s + normal[1] * s + normal[2] * s), 1.0f, 1e-6);
}
