/*
 * Checks the plane fitter CCalcFitPlane with GoogleTest, from its building blocks (centroid,
 * moment sums, normal solver) up to fits that also measure a rectangle. PointSet keeps the same
 * points in every layout the fitter accepts, and AllForms gives six fit functions one signature,
 * so that three of the tests can demand the same outcome from each. NoisyPlane and Rectangle
 * generate points with a known answer by working in a plane frame from CFitMath and carrying the
 * result into space. The 3 by 3 moment matrices are stored column by column and only their upper
 * triangle is meaningful, which several tests rely on. A normal may point to either side, so
 * normals are compared by absolute dot product, except where bits are compared with sgesvd.
 */
#include "core/CCalcFitPlane.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "core/CFitMath.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::Near3;

// The same points in every input form.
struct PointSet {
    // The pointers in list refer to these elements. A deque keeps them in place while points are
    // appended, which a vector would not do.
    std::deque<CORVAPoint> storage;
    std::vector<CORVAPoint*> list;
    std::vector<CORVAPt> records;
    // Three values per point in the order x, y, z, so point i starts at index 3 * i.
    std::vector<float> packed;
    std::vector<double> packedDouble;

    void Add(float x, float y, float z)
    {
        storage.emplace_back(x, y, z);
        list.push_back(&storage.back());
        CORVAPt r;
        r.x = x;
        r.y = y;
        r.z = z;
        records.push_back(r);
        packed.insert(packed.end(), {x, y, z});
        packedDouble.insert(packedDouble.end(), {x, y, z});
    }
    // Counts points, not floats: packed and packedDouble hold three times as many values.
    int Size() const { return static_cast<int>(list.size()); }
    // What CObjPtCloud gives as its centre: the plain mean.
    void Mean(float* c) const
    {
        double s[3] = {0, 0, 0};
        for (const auto& r : records) {
            s[0] += r.x;
            s[1] += r.y;
            s[2] += r.z;
        }
        for (int k = 0; k < 3; ++k)
            c[k] = records.empty() ? 0.0f : static_cast<float>(s[k] / records.size());
    }
};

// Every plane fit over the same points: (status, centre, normal) as floats.
struct FitForm {
    std::string name;
    // Both arrays go in as well as out: the double form reads their starting values, so that a
    // failed fit can hand them back.
    std::function<int(CCalcFitPlane&, const PointSet&, float*, float*)> fit;
};

std::vector<FitForm> AllForms()
{
    return {
        {"FitPlaneToPointList",
         [](CCalcFitPlane& f, const PointSet& s, float* c, float* n) { return f.FitPlaneToPointList(s.list, c, n); }},
        {"FitPlaneToArray", [](CCalcFitPlane& f, const PointSet& s, float* c,
                               float* n) { return f.FitPlaneToArray(s.packed.data(), s.Size(), c, n); }},
        {"FitPlaneToArrayDouble",
         [](CCalcFitPlane& f, const PointSet& s, float* c, float* n) {
             // The double outputs start from the caller's floats and are copied back whatever the
             // status. A float survives the trip through double exactly, so outputs that the fit
             // left alone compare equal to their old values.
             double cd[3] = {c[0], c[1], c[2]}, nd[3] = {n[0], n[1], n[2]};
             int r = f.FitPlaneToArrayDouble(s.packedDouble.data(), s.Size(), cd, nd);
             for (int k = 0; k < 3; ++k) {
                 c[k] = static_cast<float>(cd[k]);
                 n[k] = static_cast<float>(nd[k]);
             }
             return r;
         }},
        {"FitPlaneToObjPointCloud", [](CCalcFitPlane& f, const PointSet& s, float* c,
                                       float* n) { return f.FitPlaneToObjPointCloud(s.list, c, n); }},
        {"FitPlaneToObjPointCloudDouble", [](CCalcFitPlane& f, const PointSet& s, float* c,
                                             float* n) { return f.FitPlaneToObjPointCloudDouble(s.list, c, n); }},
        {"FitPlane",
         [](CCalcFitPlane& f, const PointSet& s, float* c, float* n) {
             // This form expects the mean of the records from its caller, so it is computed here
             // first.
             float mean[3];
             s.Mean(mean);
             return f.FitPlane(s.records, mean, c, n);
         }},
    };
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const float* a) { return std::sqrt(Dot(a, a)); }

// Noisy samples of the plane through c with unit normal n: in-plane offsets up
// to `extent`, normal offsets up to `noise`.
PointSet NoisyPlane(const float* c, const float* n, float extent, float noise, int count, unsigned seed)
{
    CFitMath fm;
    float R[9];
    // R turns n onto the Z axis. Reading its rows as columns applies the inverse turn, which
    // carries plane coordinates (x, y, z) back into space.
    fm.GetRotationToZ(n, R);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-extent, extent), e(-noise, noise);
    PointSet s;
    for (int i = 0; i < count; ++i) {
        const float x = u(rng), y = u(rng), z = e(rng);
        // Rows 0 and 1 of R span the plane, row 2 is the normal.
        s.Add(c[0] + x * R[0] + y * R[3] + z * R[6], c[1] + x * R[1] + y * R[4] + z * R[7],
              c[2] + x * R[2] + y * R[5] + z * R[8]);
    }
    // Returning by value keeps the pointers in list good: the set is built in place or moved, and
    // a moved deque hands over its elements without relocating them.
    return s;
}

TEST(CCalcFitPlaneTest, EveryFormRecoversANoisyPlaneFarFromTheOrigin)
{
    const float len = std::sqrt(0.04f + 0.49f + 0.25f);
    const float n[3] = {0.2f / len, -0.7f / len, 0.5f / len};
    // Near 1200 neighbouring floats are about 0.00012 apart, so the 0.01 noise is still
    // represented, while moments taken about the origin would be swamped by the offset.
    const float c[3] = {1200.0f, -800.0f, 350.0f};
    PointSet s = NoisyPlane(c, n, 20.0f, 0.01f, 2000, 11);
    for (const auto& form : AllForms()) {
        CCalcFitPlane fit;
        float centre[3], normal[3];
        ASSERT_EQ(form.fit(fit, s, centre, normal), 0) << form.name;
        EXPECT_NEAR(Length(normal), 1.0f, 1e-5) << form.name;
        // The sample normal differs from the true one by the noise over the extent.
        EXPECT_GT(std::fabs(Dot(normal, n)), 1.0f - 1e-5f) << form.name;
        // The centre lies in the plane, near the middle of the samples.
        const float d[3] = {centre[0] - c[0], centre[1] - c[1], centre[2] - c[2]};
        // Across the plane the centre must be exact to about the noise. Within the plane it may
        // stray with the random mean, so the next check allows far more.
        EXPECT_LT(std::fabs(Dot(d, n)), 0.01f) << form.name;
        EXPECT_LT(Length(d), 2.0f) << form.name;
    }
}

TEST(CCalcFitPlaneTest, ThreePointsGiveTheirCentreAndTheCrossProductNormal)
{
    PointSet s;
    s.Add(1, 0, 0);
    s.Add(0, 2, 0);
    s.Add(0, 0, 3);
    // With the points in the order added, b - a = (-1, 2, 0) and c - a = (-1, 0, 3). The product
    // (6, 3, 2) has length 7.
    float cross[3] = {6, 3, 2};   // (b − a) × (c − a)
    const float L = Length(cross);
    for (float& v : cross)
        v /= L;
    const float mean[3] = {1.0f / 3, 2.0f / 3, 1.0f};
    for (const auto& form : AllForms()) {
        CCalcFitPlane fit;
        float centre[3], normal[3];
        ASSERT_EQ(form.fit(fit, s, centre, normal), 0) << form.name;
        EXPECT_TRUE(Near3(centre, mean, 1e-6)) << form.name;
        EXPECT_NEAR(std::fabs(Dot(normal, cross)), 1.0f, 1e-6) << form.name;
    }
}

TEST(CCalcFitPlaneTest, DegenerateInputsFailOrGiveAUnitNormal)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::string name;
        std::vector<std::array<float, 3>> points;
        // Too few points and coordinates that are not finite give -1. Equal or collinear points do
        // not fix a single plane, yet they count as success.
        int result;
    } cases[] = {
        {"no points", {}, -1},
        {"one point", {{1, 2, 3}}, -1},
        {"two points", {{1, 2, 3}, {4, 5, 6}}, -1},
        {"NaN coordinate", {{0, 0, 0}, {1, 0, 0}, {0, nan, 0}, {1, 1, 0}}, -1},
        {"infinite coordinate", {{0, 0, 0}, {1, 0, 0}, {0, 1, std::numeric_limits<float>::infinity()}}, -1},
        {"all points equal", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 0},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {-3, -3, -3}}, 0},
    };
    for (const auto& c : cases) {
        PointSet s;
        for (const auto& p : c.points)
            s.Add(p[0], p[1], p[2]);
        for (const auto& form : AllForms()) {
            CCalcFitPlane fit;
            // The value 7 is exact in float and in double, so the double forms can also show that
            // nothing was written.
            float centre[3] = {7, 7, 7}, normal[3] = {7, 7, 7};
            EXPECT_EQ(form.fit(fit, s, centre, normal), c.result) << c.name << ", " << form.name;
            if (c.result != 0) {
                const float untouched[3] = {7, 7, 7};
                EXPECT_TRUE(Near3(normal, untouched, 0.0)) << c.name << ", " << form.name;
                // Only with fewer than three points must the centre stay unchanged. With a
                // coordinate that is not finite, just the normal is checked.
                if (s.Size() < 3) {
                    EXPECT_TRUE(Near3(centre, untouched, 0.0)) << c.name << ", " << form.name;
                }
                continue;
            }
            // Any unit normal is a fit here; for a line it must stand across it.
            EXPECT_NEAR(Length(normal), 1.0f, 1e-5) << c.name << ", " << form.name;
            // The points run along (1, 1, 1), so each perpendicular direction fits equally well.
            // The test asks for a right angle to the line and leaves the choice among them open.
            if (c.name == "collinear") {
                const float dir[3] = {1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f)};
                EXPECT_NEAR(Dot(normal, dir), 0.0f, 1e-5) << form.name;
            }
        }
    }
}

TEST(CCalcFitPlaneTest, SolveNormalMirrorsTheUpperTriangle)
{
    CCalcFitPlane fit;
    // Spread 9 along x, 4 along y and 1 along z, then turned about Z by 30°:
    // only the upper triangle is filled, the lower one holds junk.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // These come to about 7.75, 5.25 and 2.17, the matrix with spreads 9 and 4 seen after the 30°
    // turn.
    const float sxx = 9 * c * c + 4 * s * s, syy = 9 * s * s + 4 * c * c, sxy = (9 - 4) * c * s;
    // Stored by columns, the upper triangle sits at indices 0, 3, 4, 6, 7 and 8. The 99s at 1, 2
    // and 5 would spoil the result if they were read.
    float M[9] = {sxx, 99, 99, sxy, syy, 99, 0, 0, 1};
    float normal[3] = {0, 0, 0};
    ASSERT_EQ(fit.SolveNormal(M, normal), 0);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-6);

    // Smallest spread along (−sin, cos, 0) after the turn.
    float M2[9] = {sxx, 0, 0, sxy, syy, 0, 0, 0, 25};
    // With 25 along z the spreads are 9, 4 and 25, so the least one now lies in the XY plane. This
    // exercises the mixed term sxy, which could not affect the first answer.
    ASSERT_EQ(fit.SolveNormal(M2, normal), 0);
    const float across[3] = {-s, c, 0};
    EXPECT_NEAR(std::fabs(Dot(normal, across)), 1.0f, 1e-5);

    // The same matrix in double, with other junk in the lower triangle.
    double D[9] = {sxx, -5, -5, sxy, syy, -5, 0, 0, 25};
    double nd[3];
    ASSERT_EQ(fit.SolveNormalDouble(D, nd), 0);
    EXPECT_NEAR(std::fabs(-s * nd[0] + c * nd[1]), 1.0, 1e-6);

    // A bad value on the diagonal must give -1 and leave the output alone. The double version
    // below does the same with an infinity.
    float bad[9] = {1, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1};
    float kept[3] = {3, 3, 3};
    EXPECT_EQ(fit.SolveNormal(bad, kept), -1);
    EXPECT_EQ(kept[0], 3.0f);
    double badD[9] = {1, 0, 0, 0, 1, 0, 0, 0, std::numeric_limits<double>::infinity()};
    double keptD[3] = {3, 3, 3};
    EXPECT_EQ(fit.SolveNormalDouble(badD, keptD), -1);
    EXPECT_EQ(keptD[0], 3.0);
}

// The normal is the third left singular vector exactly as sgesvd gives it,
// bit for bit, over scatter matrices of every scale (those sgesvd scales
// first, and the zero matrix, included), flat and line-like ones and ones
// with repeated singular values.
TEST(CCalcFitPlaneTest, SolveNormalGivesTheBitsOfSgesvd)
{
    std::mt19937 random(7);
    std::normal_distribution<float> gauss;
    CCalcFitPlane fit;
    // Counts the draws that reached the comparison, so that the test cannot pass by skipping
    // nearly all of them.
    int compared = 0;
    for (int scaleExp = -16; scaleExp <= 16; scaleExp += 2)
        for (int shape = 0; shape < 6; ++shape)
            for (int draw = 0; draw < 40; ++draw) {
                // The scale applies to the points, so the moments grow with its square, from about
                // 1e-32 to 1e32. That is still within the range of normal floats.
                const float scale = std::pow(10.0f, static_cast<float>(scaleExp));
                float M[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
                // Twelve points are summed about the origin without removing their mean, since the
                // solver only needs a symmetric matrix of the right kind.
                for (int k = 0; k < 12; ++k) {
                    float p[3] = {gauss(random), gauss(random), gauss(random)};
                    if (shape == 1)
                        p[2] *= 0.01f;   // flat
                    if (shape == 2)
                        p[1] = p[2] = 0.0f;   // a line
                    if (shape == 3)
                        p[2] = 0.0f;   // exactly flat
                    for (int a = 0; a < 3; ++a)
                        p[a] *= scale;
                    // Starting c at r fills the upper triangle only and leaves zeros below it, so
                    // SolveNormal has to do the mirroring itself.
                    for (int r = 0; r < 3; ++r)
                        for (int c = r; c < 3; ++c)
                            M[r + 3 * c] += p[r] * p[c];
                }
                if (shape == 4)
                    M[0] = M[4] = M[8] = scale, M[3] = M[6] = M[7] = 0.0f;   // isotropic
                if (shape == 5 && draw == 0)
                    std::fill(M, M + 9, 0.0f);
                // sgesvd overwrites its input, so it works on a copy and M stays intact for
                // SolveNormal. The copy needs its lower triangle filled in, because sgesvd reads
                // the full matrix.
                float A[9];
                std::copy(M, M + 9, A);
                A[1] = A[3];
                A[2] = A[6];
                A[5] = A[7];
                const int three = 3, lwork = 100;
                int info = 0;
                float s[3], U[9], vt[9], work[100];
                // The job letters ask for all left vectors and no right ones, so vt is only a
                // placeholder. The last two arguments are the lengths of those two strings, which
                // Fortran compilers commonly pass after the others.
                sgesvd_("A", "N", &three, &three, A, &three, s, U, &three, vt, &three, work, &lwork, &info, 1, 1);
                float normal[3] = {0, 0, 0};
                const int status = fit.SolveNormal(M, normal);
                // SolveNormal must fail exactly when sgesvd does. After a shared failure there is
                // no vector to compare.
                ASSERT_EQ(status == 0, info == 0) << scaleExp << " " << shape;
                if (status != 0)
                    continue;
                // Column three of U starts at element 6 and belongs to the smallest singular
                // value. Comparing bytes also pins the sign and tells 0 from -0, which a float
                // comparison would not.
                EXPECT_EQ(std::memcmp(normal, U + 6, sizeof normal), 0) << scaleExp << " " << shape << " " << draw;
                ++compared;
            }
    // There are 17 scales, 6 shapes and 40 draws, 4080 in all, so no more than 179 may drop out.
    EXPECT_GT(compared, 3900);
}

TEST(CCalcFitPlaneTest, AddMomentsSumsIntoTheUpperTriangle)
{
    CCalcFitPlane fit;
    const float centre[3] = {1, 2, 3};
    float M[9] = {};
    fit.AddMoments(M, 2, 4, 6, centre);   // d = (1, 2, 3)
    fit.AddMoments(M, 0, 2, 3, centre);   // d = (-1, 0, 0)
    // The first point adds the products 1, 2, 4, 3, 6 and 9 at indices 0, 3, 4, 6, 7 and 8. The
    // second adds only 1 at index 0, making it 2.
    const float expected[9] = {2, 0, 0, 2, 4, 0, 3, 6, 9};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(M[k], expected[k]) << k;

    PointSet s;
    s.Add(2, 4, 6);
    s.Add(0, 2, 3);
    // Left without values on purpose of the check: SumMoments has to set all nine elements, the
    // zeros below the diagonal included, whereas AddMoments adds to what is there.
    float S[9];
    CCalcFitPlane::SumMoments(s.list, centre, S);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(S[k], expected[k]) << k;

    double MD[9] = {};
    const double cd[3] = {1, 2, 3};
    fit.AddMomentsDouble(MD, 2, 4, 6, cd);
    // Index 7 is row y, column z: 2 * 3 = 6. Index 1 lies below the diagonal and must stay zero.
    EXPECT_EQ(MD[7], 6.0);
    EXPECT_EQ(MD[1], 0.0);
}

TEST(CCalcFitPlaneTest, BoxShiftedCentroidStaysAccurateFarFromTheOrigin)
{
    CCalcFitPlane fit;
    PointSet s;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    // A plain float sum of 100000 values near 70000 would reach about 7e9, where neighbouring
    // floats are 512 apart, and the small offsets would be lost.
    for (int i = 0; i < 100000; ++i)
        s.Add(50000.0f + u(rng), -30000.0f + u(rng), 70000.0f + u(rng));
    // The reference adds the same float coordinates in double, so it shows the error of the
    // centroid code and not that of rounding the samples.
    double exact[3] = {0, 0, 0};
    for (int i = 0; i < s.Size(); ++i)
        for (int k = 0; k < 3; ++k)
            exact[k] += s.packed[3 * i + k];
    for (double& v : exact)
        v /= s.Size();

    float c[3], ca[3];
    double cd[3];
    fit.ComputeCentroid(s.list, c);
    fit.ComputeCentroidOfArray(s.packed.data(), s.Size(), ca);
    fit.ComputeCentroidOfArrayDouble(s.packedDouble.data(), s.Size(), cd);
    for (int k = 0; k < 3; ++k) {
        // Within a few float steps at 7e4 (0.008 each).
        EXPECT_NEAR(c[k], exact[k], 0.01) << k;
        // The list and array versions must agree exactly, not just within the tolerance.
        EXPECT_EQ(c[k], ca[k]) << k;
        EXPECT_NEAR(cd[k], exact[k], 1e-9) << k;
    }

    float empty[3] = {4, 4, 4};
    // Unlike a failed fit, the centroid of nothing overwrites its output with zeros.
    fit.ComputeCentroid({}, empty);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(empty, zero, 0.0));
    double emptyD[3] = {4, 4, 4};
    // With a count of 0 the null pointer must not be read.
    fit.ComputeCentroidOfArrayDouble(nullptr, 0, emptyD);
    EXPECT_EQ(emptyD[0], 0.0);
    CCalcFitPlane::ComputeMean({}, empty);
    EXPECT_TRUE(Near3(empty, zero, 0.0));
}

TEST(CCalcFitPlaneTest, PlaneDistanceSideFootAndDistance)
{
    CCalcFitPlane fit;
    // The plane is z = 1 with its normal pointing up, so the expected side is the sign of z - 1
    // and the foot keeps x and y.
    const float q[3] = {0, 0, 1}, n[3] = {0, 0, 1};
    const struct {
        float p[3];
        int side;
        float foot[3];
        // The distance carries no sign: the point at z = -1 lies 2 away, and only side tells that
        // it is below.
        float distance;
    } cases[] = {
        {{2, 3, 4}, 1, {2, 3, 1}, 3},
        {{2, 3, -1}, -1, {2, 3, 1}, 2},
        {{5, -6, 1}, 0, {5, -6, 1}, 0},
    };
    for (const auto& c : cases) {
        // Starts outside the values -1, 0 and 1, so a call that forgets to write it is noticed.
        int side = 9;
        float foot[3], distance;
        EXPECT_EQ(fit.GetPlaneDistance(c.p, q, n, &side, foot, &distance), 0);
        EXPECT_EQ(side, c.side);
        EXPECT_TRUE(Near3(foot, c.foot, 1e-6));
        EXPECT_FLOAT_EQ(distance, c.distance);
    }
}

// Points filling the rectangle [−a, a] × [−b, b] turned by `turn` in the plane
// frame of R = GetRotationToZ(n), moved to `middle`; `skew` crowds the points
// towards one corner so that their mean is not the rectangle's middle.
PointSet Rectangle(const float* middle, const float* n, float a, float b, float turn, bool skew)
{
    CFitMath fm;
    float R[9];
    fm.GetRotationToZ(n, R);
    const float ct = std::cos(turn), st = std::sin(turn);
    PointSet s;
    // Both loops include their last step, giving 21 by 21 points with the corners and edges
    // present. The extent of the points is therefore the full rectangle.
    const int steps = 20;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j) {
            float fx = static_cast<float>(i) / steps, fy = static_cast<float>(j) / steps;
            // Squaring keeps 0 and 1 fixed, so the corners stay while the inner points shift: 0.5
            // becomes 0.25. The mean moves to about -0.32 a and -0.32 b from the middle.
            if (skew) {
                fx = fx * fx;
                fy = fy * fy;
            }
            const float x0 = -a + 2 * a * fx, y0 = -b + 2 * b * fy;
            const float x = ct * x0 - st * y0, y = st * x0 + ct * y0;
            s.Add(middle[0] + x * R[0] + y * R[3], middle[1] + x * R[1] + y * R[4], middle[2] + x * R[2] + y * R[5]);
        }
    return s;
}

TEST(CCalcFitPlaneTest, MinimumAreaRectangleOfAnAxisAlignedSquareIsFoundAtStepZero)
{
    CCalcFitPlane fit;
    const float up[3] = {0, 0, 1}, middle[3] = {3, 4, 0};
    PointSet s = Rectangle(middle, up, 5.0f, 5.0f, 0.0f, false);
    float centre[3];
    // The centre is input and output: it goes in as the mean and comes back as the middle of the
    // rectangle.
    s.Mean(centre);
    float angle = -1, l1 = -1, l2 = -1;
    fit.GetMinimumAreaRectangle(s.records, centre, up, &angle, &l1, &l2);
    EXPECT_EQ(angle, 0.0f);   // 90° would tie but is never reached
    EXPECT_NEAR(l1, 10.0f, 1e-4);
    EXPECT_NEAR(l2, 10.0f, 1e-4);
    EXPECT_TRUE(Near3(centre, middle, 1e-4));
}

TEST(CCalcFitPlaneTest, MinimumAreaRectangleFindsATurnedRectangleAndItsMiddle)
{
    const float delta = 0.017453292f;
    const float len = std::sqrt(0.09f + 0.16f + 0.36f);
    const float tilted[3] = {0.3f / len, -0.4f / len, 0.6f / len};
    const float up[3] = {0, 0, 1};
    // A turn of 90° or more is met a quarter turn earlier, with the sides
    // swapped: the first of the equal areas wins.
    const struct {
        const float* normal;
        float turn;
        // The whole step, counted in units of delta, at which the search should stop. For the 120
        // degree turn the long side lies a quarter turn past step 30, so length 1 is the short
        // side, 4.
        int step;
        bool skew;
        float l1, l2;
    } cases[] = {
        {up, 30 * delta, 30, false, 16, 4},    {up, 30 * delta, 30, true, 16, 4},
        {tilted, 30 * delta, 30, true, 16, 4}, {tilted, 120 * delta, 30, false, 4, 16},
        {up, 17.3f * delta, 17, false, 16, 4},   // between two steps: the nearer one
    };
    for (const auto& c : cases) {
        CCalcFitPlane fit;
        const float middle[3] = {-50, 20, 10};
        PointSet s = Rectangle(middle, c.normal, 8.0f, 2.0f, c.turn, c.skew);
        float centre[3];
        s.Mean(centre);
        float angle, l1, l2;
        fit.GetMinimumAreaRectangle(s.records, centre, c.normal, &angle, &l1, &l2);
        EXPECT_FLOAT_EQ(angle, c.step * delta) << "turn " << c.turn;
        // Length 1 runs along the turned x axis of the rectangle.
        const float off = std::fabs(std::remainder(c.turn - c.step * delta, 90 * delta));
        // A box that is slightly off gains up to the long side times the sine of the error. For
        // 0.3 degrees this allows about 0.085, and for an exact step just the 0.001 for rounding.
        const float slack = 16.0f * (1.0f - std::cos(off)) + 16.0f * std::sin(off) + 1e-3f;
        EXPECT_NEAR(l1, c.l1, slack) << "turn " << c.turn;
        EXPECT_NEAR(l2, c.l2, slack) << "turn " << c.turn;
        // The middle is checked only when the turn falls on a step.
        if (off < 1e-4f) {
            EXPECT_TRUE(Near3(centre, middle, 1e-3)) << "turn " << c.turn;
        }
    }

    // No points: nothing to measure.
    CCalcFitPlane fit;
    float centre[3] = {1, 2, 3}, angle = 5, l1 = 5, l2 = 5;
    // The angle and both lengths are reset from 5 to 0, while the centre keeps the caller's value.
    fit.GetMinimumAreaRectangle({}, centre, up, &angle, &l1, &l2);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(l1, 0.0f);
    EXPECT_EQ(l2, 0.0f);
    EXPECT_EQ(centre[0], 1.0f);
}

TEST(CCalcFitPlaneTest, FitPlaneWithRectangleAndThroughOrigin)
{
    const float delta = 0.017453292f;
    const float up[3] = {0, 0, 1};
    const float middle[3] = {10, 10, 5};
    // The points are skewed, so the mean differs from the middle and the final centre check proves
    // that the centre was moved.
    PointSet s = Rectangle(middle, up, 6.0f, 3.0f, 45 * delta, true);
    float mean[3];
    s.Mean(mean);
    CCalcFitPlane fit;
    float centre[3], normal[3], angle, l1, l2;
    ASSERT_EQ(fit.FitPlaneWithRectangle(s.records, mean, centre, normal, &angle, &l1, &l2), 0);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-6);
    // Up or down, the rectangle is the same; only the angle's sense follows the normal.
    EXPECT_TRUE(std::fabs(angle - 45 * delta) < 1e-5f || std::fabs(angle - 135 * delta) < 1e-5f) << angle;
    EXPECT_NEAR(l1, 12.0f, 1e-3);
    EXPECT_NEAR(l2, 6.0f, 1e-3);
    EXPECT_TRUE(Near3(centre, middle, 1e-3));

    PointSet two;
    two.Add(0, 0, 0);
    two.Add(1, 0, 0);
    float keep[3] = {8, 8, 8}, keptAngle = 8;
    // The same variables stand in for several arguments, which is enough here because a fit of two
    // points must return before it writes to them.
    EXPECT_EQ(fit.FitPlaneWithRectangle(two.records, keep, keep, keep, &keptAngle, &keptAngle, &keptAngle), -1);
    EXPECT_EQ(keptAngle, 8.0f);

    // Through the origin: raw moments, centre 0, lengths the largest box extent.
    const float len = std::sqrt(1.0f + 4.0f + 4.0f);
    const float n[3] = {1 / len, 2 / len, -2 / len};
    const float origin[3] = {0, 0, 0};
    PointSet o = NoisyPlane(origin, n, 10.0f, 0.0f, 500, 2);
    // The box extents are 2, 7 and 3, hence the length 7 expected twice below. The box does not
    // match the samples, which shows that the lengths come from it and not from the points.
    const float boxMin[3] = {-1, -2, -3}, boxMax[3] = {1, 5, 0};
    float c2[3] = {9, 9, 9};
    ASSERT_EQ(fit.FitPlaneThroughOrigin(o.records, boxMin, boxMax, c2, normal, &angle, &l1, &l2), 0);
    EXPECT_NEAR(std::fabs(Dot(normal, n)), 1.0f, 1e-5);
    EXPECT_TRUE(Near3(c2, origin, 0.0));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(l1, 7.0f);
    EXPECT_EQ(l2, 7.0f);
    // A plane through the origin, whatever the mean: shifted samples pull it.
    const float away[3] = {0, 0, 100};
    // These points lie in the plane z = 100. Their moments about the origin are largest along z,
    // near 100 squared per point, and around 1 or less across it, so the least spread is nearly
    // horizontal.
    PointSet shifted = NoisyPlane(away, up, 1.0f, 0.0f, 100, 3);
    ASSERT_EQ(fit.FitPlaneThroughOrigin(shifted.records, boxMin, boxMax, c2, normal, &angle, &l1, &l2), 0);
    EXPECT_NEAR(Length(normal), 1.0f, 1e-5);
    EXPECT_LT(std::fabs(normal[2]), 0.1f);   // the normal turns to include the origin
}

TEST(CCalcFitPlaneTest, AlignedRectangleFollowsTheLineDirection)
{
    // A strip 20 long and 2 wide along d in the XY plane, points crowded at
    // one end.
    const float d[2] = {std::cos(0.4f), std::sin(0.4f)};
    const float middle[3] = {5, -5, 2};
    PointSet s;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 4; ++j) {
            // Squaring the fraction crowds the points towards the start of the strip but keeps
            // both ends, so the extent is still 20 while the mean is off the middle.
            float f = static_cast<float>(i) / 40;
            f = f * f;
            // Across runs from -1 to 1 in steps of 0.5, measured along (-d[1], d[0]), the
            // direction at a right angle to d.
            const float along = -10 + 20 * f, across = -1 + 0.5f * j;
            s.Add(middle[0] + along * d[0] - across * d[1], middle[1] + along * d[1] + across * d[0], middle[2]);
        }
    CCalcFitPlane fit;
    float centre[3], normal[3], angle, l1, l2;
    ASSERT_EQ(fit.FitPlaneWithAlignedRectangle(s.list, centre, normal, &angle, &l1, &l2), 0);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-6);
    EXPECT_NEAR(l1, 20.0f, 1e-3);
    EXPECT_NEAR(l2, 2.0f, 1e-3);
    EXPECT_TRUE(Near3(centre, middle, 1e-3));
    // In the plane frame the angle points along the strip (either way).
    CFitMath fm;
    float R[9];
    fm.GetRotationToZ(normal, R);
    const float dir[3] = {d[0], d[1], 0};
    // Rows 0 and 1 of R are the axes of the plane frame, so these are the strip's coordinates in
    // it. The z terms are left out because dir has none.
    const float fx = R[0] * dir[0] + R[1] * dir[1], fy = R[3] * dir[0] + R[4] * dir[1];
    EXPECT_NEAR(std::fabs(std::cos(angle) * fx + std::sin(angle) * fy), 1.0f, 1e-5);

    // All points equal: the line direction is the plane normal.
    PointSet same;
    for (int i = 0; i < 4; ++i)
        same.Add(1, 2, 3);
    float keep = 6;
    // Status 1 is a partial result: the centre is still written, but the angle and the lengths
    // keep their old values.
    EXPECT_EQ(fit.FitPlaneWithAlignedRectangle(same.list, centre, normal, &keep, &keep, &keep), 1);
    EXPECT_EQ(keep, 6.0f);
    const float p[3] = {1, 2, 3};
    EXPECT_TRUE(Near3(centre, p, 1e-6));

    PointSet two;
    two.Add(0, 0, 0);
    two.Add(1, 1, 1);
    float untouched[3] = {4, 4, 4};
    // With two points there is not even a plane, so this is a plain failure and nothing is
    // written.
    EXPECT_EQ(fit.FitPlaneWithAlignedRectangle(two.list, untouched, untouched, &keep, &keep, &keep), -1);
    EXPECT_EQ(untouched[0], 4.0f);
}

TEST(CCalcFitPlaneTest, CountPointsNearPlaneComparesTheRootOfTheDistance)
{
    const float up[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
    PointSet s = NoisyPlane(origin, up, 10.0f, 0.0f, 200, 9);
    // Outliers at heights whose roots straddle the tolerance 0.5 (|d| 0.25),
    // placed in balanced pairs so that the fitted plane stays z = 0.
    for (float h : {0.2f, -0.2f, 0.3f, -0.3f, 4.0f, -4.0f}) {
        // Each height appears at (3, 3) and at (-3, -3), so its products with x and y cancel, and
        // the opposite heights cancel in the mean. Neither the tilt nor the level of the plane
        // changes.
        s.Add(3.0f, 3.0f, h);
        s.Add(-3.0f, -3.0f, h);
    }
    CCalcFitPlane fit;
    // The root of 0.2 is about 0.45 and passes, the root of 0.3 is about 0.55 and does not. Four
    // outliers stand at height 0.2 or -0.2.
    EXPECT_EQ(fit.CountPointsNearPlane(s.list, 0.5f), 200 + 4);
    // The root of 4 is 2, so all twelve outliers are now counted as well. Compared directly, a
    // distance of 4 would exceed 2.1.
    EXPECT_EQ(fit.CountPointsNearPlane(s.list, 2.1f), 212);

    PointSet two;
    two.Add(0, 0, 0);
    two.Add(1, 0, 0);
    // When no plane can be fitted the count is -1, which keeps the failure apart from a count of
    // zero.
    EXPECT_EQ(fit.CountPointsNearPlane(two.list, 1.0f), -1);
}

}   // namespace
