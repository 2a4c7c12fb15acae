// Height-patch fits and algebraic quadrics of CCalcFitQuadric.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/CFitMath.h"
#include "core/CORVAPt.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"

namespace {

using Coefficients = std::array<float, 5>;

// The patch frame of an axis: world = Rᵀ·local + origin.
struct Frame {
    // R is stored row by row and takes world offsets into the local frame, so its rows are the
    // local x, y and z directions in world coordinates. A patch height is a step along the third
    // row, the unit axis.
    float origin[3];
    float axis[3];
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // The axis may have any length except zero, since it is divided by L: {1, 2, 2} has L = 3 and
    // becomes (1/3, 2/3, 2/3).
    Frame(std::array<float, 3> o, std::array<float, 3> a)
    {
        const float L = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        for (int k = 0; k < 3; ++k) {
            origin[k] = o[k];
            axis[k] = a[k] / L;
        }
        // The axis alone leaves the turn of x and y about it open, and the coefficients depend on
        // that turn. GetRotationToZ settles it, so an expected record is meaningful only in the
        // frame this routine builds.
        CFitMath().GetRotationToZ(axis, R);
    }
    // Multiplies by the transpose of R, which for a rotation is its inverse: R[0], R[3], R[6] form
    // a column, not a row. Swapping the indices would turn the patch the wrong way on tilted axes
    // while still passing for an identity R.
    std::array<float, 3> ToWorld(float x, float y, float z) const
    {
        return {R[0] * x + R[3] * y + R[6] * z + origin[0], R[1] * x + R[4] * y + R[7] * z + origin[1],
                R[2] * x + R[5] * y + R[8] * z + origin[2]};
    }
};

// Coefficient order is x², xy, y², x, y. There is no constant term, so each patch passes through
// its frame origin; {1, 0, 1, 0, 0} gives 2 at (1, 1).
float Height(const Coefficients& c, float x, float y)
{
    return c[0] * x * x + c[1] * x * y + c[2] * y * y + c[3] * x + c[4] * y;
}

// (2·half + 1)² points of the patch c over the frame, spacing `step`, local
// (0, 0) first.
std::vector<CORVAPt> PatchGrid(const Frame& frame, const Coefficients& c, int half, float step)
{
    std::vector<CORVAPt> points;
    // The height at local (0, 0) is 0 for any coefficients, so the frame origin itself is a point
    // of the patch. Tag 1 gives the points equal weight.
    points.push_back(CORVAPt::At(frame.ToWorld(0, 0, 0).data(), 1));
    for (int i = -half; i <= half; ++i)
        for (int j = -half; j <= half; ++j) {
            // The middle point is already in the list; adding it again would double its weight.
            // With half = 1 the result has 9 points, with half = 6 it has 169.
            if (i == 0 && j == 0)
                continue;
            const float x = step * static_cast<float>(i), y = step * static_cast<float>(j);
            points.push_back(CORVAPt::At(frame.ToWorld(x, y, Height(c, x, y)).data(), 1));
        }
    return points;
}

// The pointers refer to the elements of the caller's vector, so that vector must outlive the list
// and must not grow while the list is in use. The non-const reference also keeps temporaries from
// being passed.
std::vector<CORVAPt*> Pointers(std::vector<CORVAPt>& points)
{
    std::vector<CORVAPt*> list;
    for (CORVAPt& p : points)
        list.push_back(&p);
    return list;
}

// Passes on coordinates but no tags, so weights set on the points do not reach the cloud.
void FillCloud(CObjPointCloud& cloud, const std::vector<CORVAPt>& points)
{
    for (const CORVAPt& p : points)
        cloud.AddNewPoint(p.x, p.y, p.z);
}

// A tolerance of 0 demands exact equality, which the refusal checks use to prove that the outputs
// were not touched.
void ExpectCoefficients(const float* got, const Coefficients& want, float tolerance)
{
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(got[k], want[k], tolerance) << "coefficient " << k;
}

// Describes a synthetic patch: the frame, the true coefficients and a grid reaching half · step to
// each side. The axis need not be a unit vector, because Frame normalises it. The tolerance
// applies to each coefficient.
struct PatchCase {
    const char* name;
    std::array<float, 3> origin;
    std::array<float, 3> axis;
    Coefficients c;
    int half;
    float step;
    float tolerance;
};

// The rows cover an axis along +z, one along -z and two tilted ones. The saddle has terms of every
// kind, so a mix-up of x and y or of the coefficient order shows there; the symmetric paraboloid
// would hide it.
const PatchCase kPatchCases[] = {
    {"paraboloid 3x3 at the world origin", {0, 0, 0}, {0, 0, 1}, {1, 0, 1, 0, 0}, 1, 1.0f, 1e-5f},
    {"saddle with slope, tilted", {3, -2, 5}, {1, 2, 2}, {0.3f, -0.5f, -0.2f, 0.4f, -0.1f}, 3, 0.5f, 2e-4f},
    {"bowl about -z", {-1, 4, 2}, {0, 0, -1}, {2, 0.5f, 1, 0, 0.25f}, 2, 0.25f, 2e-4f},
    {"plane (all zero), tilted", {10, 0, -3}, {-2, 1, 0.5f}, {0, 0, 0, 0, 0}, 2, 1.0f, 1e-5f},
};

TEST(CCalcFitQuadricPointList, RecoversExactPatchesInTheCallersFrame)
{
    for (const PatchCase& row : kPatchCases) {
        SCOPED_TRACE(row.name);
        const Frame frame(row.origin, row.axis);
        std::vector<CORVAPt> points = PatchGrid(frame, row.c, row.half, row.step);
        // The start values are wrong on purpose: a negative size fails the check below, and 9
        // matches no coefficient of the table, so an output left unwritten is noticed.
        float size[2] = {-1, -1};
        float c[5] = {9, 9, 9, 9, 9};
        CCalcFitQuadric calc;
        ASSERT_EQ(calc.FitQuadricToPointList(Pointers(points), frame.origin, frame.axis, size, c), 0);
        ExpectCoefficients(c, row.c, row.tolerance);
        EXPECT_GT(size[0], 0.0f);
        EXPECT_EQ(size[0], size[1]);
    }
}

TEST(CCalcFitQuadricPointList, WeightsAreRelativeAndZeroTagsHaveNoInfluence)
{
    const Frame frame({1, 2, 3}, {0, 1, 1});
    const Coefficients bowl = {0.5f, 0.1f, 0.3f, 0.2f, -0.4f};
    std::vector<CORVAPt> points = PatchGrid(frame, bowl, 2, 0.5f);
    // Uneven weights and a little noise: the fit depends on the weights.
    for (size_t k = 0; k < points.size(); ++k) {
        // Tags run 1, 2, 3, 4 and the offsets -0.01, 0, 0.01. The periods 4 and 3 share no factor,
        // so weight and noise do not move in step. The remainder is cast to int before 1 is
        // subtracted; in size_t, 0 - 1 would wrap to a huge number.
        points[k].tag = 1 + static_cast<int>(k % 4);
        points[k].z += 0.01f * static_cast<float>(static_cast<int>(k % 3) - 1);
    }
    CCalcFitQuadric calc;
    float size[2], reference[5];
    // This fit of the noisy points serves as the reference, not the bowl itself: noise moves the
    // coefficients away from the bowl, and the two fits below need only agree with this one.
    ASSERT_EQ(calc.FitQuadricToPointList(Pointers(points), frame.origin, frame.axis, size, reference), 0);

    std::vector<CORVAPt> scaled = points;
    // Tags 1 to 4 become 7 to 28. The ratios stay the same, so the minimum of the weighted sum of
    // squares stays where it was.
    for (CORVAPt& p : scaled)
        p.tag *= 7;
    float c[5];
    ASSERT_EQ(calc.FitQuadricToPointList(Pointers(scaled), frame.origin, frame.axis, size, c), 0);
    ExpectCoefficients(c, {reference[0], reference[1], reference[2], reference[3], reference[4]}, 1e-5f);

    // An outlier with tag 0 changes nothing (the size aside).
    std::vector<CORVAPt> withOutlier = points;
    // The bowl has height 0.125 at local (0.5, 0.5), so a point at height 40 would pull the fit
    // far off if it carried any weight.
    const auto far = frame.ToWorld(0.5f, 0.5f, 40.0f);
    withOutlier.push_back(CORVAPt::At(far.data(), 0));
    ASSERT_EQ(calc.FitQuadricToPointList(Pointers(withOutlier), frame.origin, frame.axis, size, c), 0);
    ExpectCoefficients(c, {reference[0], reference[1], reference[2], reference[3], reference[4]}, 1e-5f);
}

TEST(CCalcFitQuadricPointList, RefusalsWriteNothingAndSingularSystemsGiveAFlatPatch)
{
    const Frame frame({0, 0, 0}, {0, 0, 1});
    std::vector<CORVAPt> points = PatchGrid(frame, {1, 0, 1, 0, 0}, 1, 1.0f);
    CCalcFitQuadric calc;
    // Each row holds its own copy of the points, so the tags can be changed for one row without
    // affecting the others.
    struct Refusal {
        const char* name;
        std::vector<CORVAPt> points;
    };
    // Five points would match the five coefficients in number, yet they are expected to be
    // refused. The second row starts as a full copy of the grid and loses its tags in the loop
    // below.
    std::vector<Refusal> refusals = {{"five points", {points.begin(), points.begin() + 5}}, {"tags sum to 0", points}};
    for (CORVAPt& p : refusals[1].points)
        p.tag = 0;
    refusals.push_back({"tags cancel out", points});
    // Nine points get the tags 2 (four times), -2 (four times) and 0, so the sum is 8 - 8 + 0 = 0.
    // It is the signed sum that leads to refusal, even though single tags are not zero.
    for (size_t k = 0; k < refusals[2].points.size(); ++k)
        refusals[2].points[k].tag = k < 4 ? 2 : (k < 8 ? -2 : 0);
    for (Refusal& row : refusals) {
        SCOPED_TRACE(row.name);
        // The value 7 marks the outputs. After a refusal it must still be there, so callers keep
        // whatever they passed in.
        float size[2] = {7, 7};
        float c[5] = {7, 7, 7, 7, 7};
        EXPECT_EQ(calc.FitQuadricToPointList(Pointers(row.points), frame.origin, frame.axis, size, c), -1);
        EXPECT_EQ(size[0], 7.0f);
        ExpectCoefficients(c, {7, 7, 7, 7, 7}, 0.0f);
    }

    // Points on one line cannot fix a patch: the flat patch, still success.
    std::vector<CORVAPt> line;
    for (int k = -3; k <= 3; ++k) {
        // Seven points pass the count check. With y = 0 throughout, the xy, y² and y terms vanish
        // at each point, so the equations for those coefficients are empty and the system is
        // singular.
        const float p[3] = {static_cast<float>(k), 0, static_cast<float>(k * k)};
        line.push_back(CORVAPt::At(p, 1));
    }
    float size[2];
    float c[5] = {7, 7, 7, 7, 7};
    EXPECT_EQ(calc.FitQuadricToPointList(Pointers(line), frame.origin, frame.axis, size, c), 0);
    // The outputs held 7 before the call, so the exact zeros show that the flat patch is written
    // out, unlike in the refusals above.
    ExpectCoefficients(c, {0, 0, 0, 0, 0}, 0.0f);
    // The heights run from 0 to 9 and x from -3 to 3, so the size is the larger range, 9 rather
    // than 6.
    EXPECT_FLOAT_EQ(size[0], 9.0f);
}

TEST(CCalcFitQuadricCloud, FitsPatchesAroundThePointNearestTheCentroid)
{
    // The patch's own name stays empty because the outer name labels the row. The bowl gets a
    // looser axis tolerance, as its plane normal comes from curved data.
    struct CloudCase {
        const char* name;
        PatchCase patch;
        float axisTolerance;
    };
    // Both grids are symmetric about their middle, which is what makes the expected origin known.
    // In the bowl, mean x² and mean y² are 3.5, so the centroid lies 0.02 · 7 = 0.14 above the
    // middle point, nearer to it than to its neighbours 0.5 away.
    const CloudCase rows[] = {
        {"flat tilted cloud", {"", {2, -1, 4}, {1, -1, 3}, {0, 0, 0, 0, 0}, 6, 0.5f, 1e-4f}, 1e-5f},
        {"shallow bowl", {"", {0, 0, 0}, {0, 0, 1}, {0.02f, 0, 0.02f, 0, 0}, 6, 0.5f, 1e-4f}, 1e-3f},
    };
    for (const CloudCase& row : rows) {
        SCOPED_TRACE(row.name);
        const Frame frame(row.patch.origin, row.patch.axis);
        CObjPointCloud cloud(0, 1);
        FillCloud(cloud, PatchGrid(frame, row.patch.c, row.patch.half, row.patch.step));
        float origin[3], axis[3], size[2], c[5];
        CCalcFitQuadric calc;
        ASSERT_EQ(calc.FitQuadricToCloud(&cloud, origin, axis, size, c), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(origin[k], frame.origin[k], 1e-5f);
        const float dot = axis[0] * frame.axis[0] + axis[1] * frame.axis[1] + axis[2] * frame.axis[2];
        // Both vectors have unit length, so an absolute dot product of 1 means they are parallel,
        // whichever way the fitted normal points.
        EXPECT_NEAR(std::fabs(dot), 1.0f, row.axisTolerance);
        // The sign of the plane normal is free; a flipped axis mirrors the
        // patch and negates the coefficients.
        Coefficients want = row.patch.c;
        if (dot < 0)
            for (float& v : want)
                v = -v;
        // The fitted axis fixes x and y only up to a turn about it. Both rows have equal x² and y²
        // coefficients and no other terms, so such a turn leaves their record unchanged. A row
        // with xy or linear terms would skip this block and then fail the zero checks below.
        if (row.patch.c[1] == 0.0f && row.patch.c[3] == 0.0f && row.patch.c[4] == 0.0f) {
            EXPECT_NEAR(c[0], want[0], row.patch.tolerance);
            EXPECT_NEAR(c[2], want[2], row.patch.tolerance);
        }
        EXPECT_NEAR(c[1], 0.0f, row.patch.tolerance);
        EXPECT_NEAR(c[3], 0.0f, row.patch.tolerance);
        EXPECT_NEAR(c[4], 0.0f, row.patch.tolerance);
        // The grid is 12 · 0.5 = 6 wide in its own plane, so 4 leaves room for the tilt of the
        // first row.
        EXPECT_GT(size[0], 4.0f);
        EXPECT_EQ(size[0], size[1]);
    }
}

TEST(CCalcFitQuadricCloud, FiveNeighboursFailAfterWritingTheOrigin)
{
    // A cross of 5 (or, with one corner more, 6) points at the centroid,
    // spacing 0.01, and 400 pairs of points 0.01 apart far around it: the
    // average point distance is 0.01 everywhere, so the neighbourhood of the
    // origin holds just the cross.
    for (const bool sixth : {false, true}) {
        // The two runs differ by a single point, which places the limit between 5 and 6
        // neighbours.
        SCOPED_TRACE(sixth ? "6 neighbours" : "5 neighbours");
        CObjPointCloud cloud(0, 1);
        cloud.AddNewPoint(0, 0, 0);
        cloud.AddNewPoint(0.01f, 0, 0);
        cloud.AddNewPoint(-0.01f, 0, 0);
        cloud.AddNewPoint(0, 0.01f, 0);
        cloud.AddNewPoint(0, -0.01f, 0);
        if (sixth)
            cloud.AddNewPoint(0.01f, 0.01f, 0);
        for (int k = 0; k < 400; ++k) {
            // Neighbouring pairs are about 2π · 100 / 400 = 1.57 apart, far more than 0.01, so the
            // nearest point to each ring point is its partner just above or below. The ring is
            // symmetric and keeps the centroid near the middle of the cross.
            const float a = 6.2831853f * static_cast<float>(k) / 400.0f;
            const float x = 100.0f * std::cos(a), y = 100.0f * std::sin(a);
            cloud.AddNewPoint(x, y, 0);
            cloud.AddNewPoint(x, y, 0.01f);
        }
        float origin[3] = {9, 9, 9}, axis[3] = {7, 7, 7}, size[2] = {7, 7}, c[5] = {7, 7, 7, 7, 7};
        CCalcFitQuadric calc;
        // Too few neighbours gives 1 here, whereas the point list form reports its refusals with
        // -1.
        EXPECT_EQ(calc.FitQuadricToCloud(&cloud, origin, axis, size, c), sixth ? 0 : 1);
        // Checked in both runs: the origin is chosen before the neighbours are counted, so a
        // failed call has already replaced the 9. Callers must not take an unchanged origin as the
        // sign of failure.
        EXPECT_EQ(origin[0], 0.0f);
        EXPECT_EQ(origin[1], 0.0f);
        if (sixth) {
            EXPECT_NEAR(std::fabs(axis[2]), 1.0f, 1e-5f);
            // The ring spans -100 to 100, so the size comes from the whole cloud and not from the
            // six points that were fitted.
            EXPECT_FLOAT_EQ(size[0], 200.0f);
        } else {
            EXPECT_EQ(axis[0], 7.0f);
            EXPECT_EQ(size[0], 7.0f);
            EXPECT_EQ(c[0], 7.0f);
        }
    }

    // With no points there is no origin to choose, so this failure also returns 1 but leaves the
    // origin alone, unlike the case of five neighbours.
    CObjPointCloud empty(0, 1);
    float origin[3] = {9, 9, 9}, axis[3], size[2], c[5];
    EXPECT_EQ(CCalcFitQuadric().FitQuadricToCloud(&empty, origin, axis, size, c), 1);
    EXPECT_EQ(origin[0], 9.0f);
}

TEST(CCalcFitQuadricCloud, FromFirstPointUsesTheFirstPointAsOrigin)
{
    const Frame frame({1, 1, 1}, {0, 0, 1});
    // PatchGrid lists the middle first and then i = -2 with j = -2, -1, 0, so index 3 is local
    // (-2, 0) at the edge of the grid, with height 0.04.
    std::vector<CORVAPt> points = PatchGrid(frame, {0.01f, 0, 0.01f, 0, 0}, 2, 1.0f);
    // First point off the middle: the patch is fitted about it.
    std::swap(points[0], points[3]);
    CObjPointCloud cloud(0, 1);
    FillCloud(cloud, points);
    float origin[3], axis[3], size[2], c[5];
    CCalcFitQuadric calc;
    ASSERT_EQ(calc.FitQuadricFromFirstPoint(&cloud, origin, axis, size, c), 0);
    // Exact comparison is right here, because the origin is the stored first point and not a
    // computed one.
    EXPECT_EQ(origin[0], points[0].x);
    EXPECT_EQ(origin[1], points[0].y);
    EXPECT_EQ(origin[2], points[0].z);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0f, 1e-3f);
    // The grid is 4 wide. The size is that width, not twice the reach from the off-centre origin,
    // which would be 8.
    EXPECT_FLOAT_EQ(size[0], 4.0f);
    // Residuals of the fitted patch over all points stay small.
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The coefficients belong to the frame of the returned axis, which differs from the one that
    // made the points. That frame has to be rebuilt with the same routine before the record can be
    // evaluated.
    CFitMath().GetRotationToZ(axis, R);
    for (const CORVAPt& p : points) {
        // Takes the point into the patch frame, the reverse of ToWorld: subtract the origin first,
        // then multiply by the rows of R.
        const float d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
        const float x = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
        const float y = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
        const float z = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
        // Compares heights instead of coefficients, since origin and axis both differ from the
        // generating patch. Heights in that patch reach 0.01 · 8 = 0.08, so 2e-3 is a real bound.
        EXPECT_NEAR(Height({c[0], c[1], c[2], c[3], c[4]}, x, y), z, 2e-3f);
    }

    CObjPointCloud five(0, 1);
    FillCloud(five, {points.begin(), points.begin() + 5});
    float untouched[3] = {7, 7, 7};
    // Here the failure comes before the origin is written, so the 7 remains; FitQuadricToCloud
    // with five neighbours behaves differently.
    EXPECT_EQ(calc.FitQuadricFromFirstPoint(&five, untouched, axis, size, c), 1);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(CCalcFitQuadricSampling, HeightAtTheOriginAndTheCornerOrder)
{
    const Coefficients sets[] = {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {-3, 2.5f, 7, 1e3f, -1e3f}, {1e-6f, 0, 0, 0, 9}};
    for (const Coefficients& set : sets) {
        float origin[3] = {0, 0, 0}, axis[3] = {0, 0, 1}, size[2] = {1, 1};
        Coefficients c = set;
        // Each term contains x or y, so the result is exactly 0 even for large coefficients, and
        // no tolerance is needed.
        EXPECT_EQ(CCalcFitQuadric(origin, axis, size, c.data()).GetHeight(0, 0), 0.0f);
    }

    const Frame frame({1, -2, 3}, {1, 1, 1});
    float origin[3] = {frame.origin[0], frame.origin[1], frame.origin[2]};
    float axis[3] = {frame.axis[0], frame.axis[1], frame.axis[2]};
    // The sizes are full widths centred on the origin: 2 gives x from -1 to 1, and 4 gives y from
    // -2 to 2.
    float size[2] = {2, 4};
    Coefficients c = {0.5f, 0.25f, -0.5f, 0.1f, 0.2f};
    const CCalcFitQuadric calc(origin, axis, size, c.data());
    CObjPointCloud cloud(0, 1);
    calc.SampleToObject(2, 2, &cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 4);
    // The order is part of the contract: x is the outer loop and y runs fastest.
    const float corners[4][2] = {{-1, -2}, {-1, 2}, {1, -2}, {1, 2}};
    for (int k = 0; k < 4; ++k) {
        const auto want = frame.ToWorld(corners[k][0], corners[k][1], Height(c, corners[k][0], corners[k][1]));
        EXPECT_NEAR(cloud.GetPoint(k)->x, want[0], 1e-5f) << k;
        EXPECT_NEAR(cloud.GetPoint(k)->y, want[1], 1e-5f) << k;
        EXPECT_NEAR(cloud.GetPoint(k)->z, want[2], 1e-5f) << k;
    }
    // A count below 2 samples the middle line of that direction.
    calc.SampleToObject(1, 3, &cloud);
    // The same cloud held four points before this call, so a count of 3 shows that sampling
    // replaces the contents and does not append.
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    for (int k = 0; k < 3; ++k) {
        const float y = -2.0f + 2.0f * static_cast<float>(k);
        const auto want = frame.ToWorld(0, y, Height(c, 0, y));
        EXPECT_NEAR(cloud.GetPoint(k)->x, want[0], 1e-5f) << k;
        EXPECT_NEAR(cloud.GetPoint(k)->z, want[2], 1e-5f) << k;
    }
}

// Sphere (centre, radius) as a general record: F(p)/(−F(0)) with
// F = |p − c|² − r², so that the constant term is 1.
std::array<float, 9> SphereRecord(const float* centre, float radius)
{
    // k is F at the world origin, and dividing by it turns the constant term into 1. The sphere
    // must therefore not pass through the origin, where k is 0. Centre (0.5, 0.5, 0.5) with radius
    // 0.9 gives 0.75 - 0.81 = -0.06.
    const float k = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2] - radius * radius;
    return {1 / k, 1 / k, 1 / k, 0, 0, 0, -2 * centre[0] / k, -2 * centre[1] / k, -2 * centre[2] / k};
}

// Rings of 16 points at polar angles i·15° for i = 1 … lastRing.
void AddSphereSamples(CObjPtCloud& cloud, const float* centre, float radius, int lastRing = 11)
{
    // The poles, i = 0 and i = 12, are left out because the 16 points of such a ring would
    // coincide. The default gives 11 · 16 = 176 points.
    for (int i = 1; i <= lastRing; ++i)
        for (int j = 0; j < 16; ++j) {
            const float t = 3.1415927f * static_cast<float>(i) / 12.0f;
            const float f = 6.2831853f * static_cast<float>(j) / 16.0f;
            const float p[3] = {centre[0] + radius * std::sin(t) * std::cos(f),
                                centre[1] + radius * std::sin(t) * std::sin(f), centre[2] + radius * std::cos(t)};
            cloud.AddPoint(CORVAPt::At(p));
        }
}

TEST(CCalcFitQuadricAlgebraic, FitsRecoverASphereAndRefuseAPlane)
{
    const float centre[3] = {0.3f, -0.2f, 0.1f};
    CObjPtCloud cloud;
    AddSphereSamples(cloud, centre, 1.0f);
    const std::array<float, 9> want = SphereRecord(centre, 1.0f);
    CCalcFitQuadric calc;

    float general[9];
    ASSERT_EQ(calc.FitGeneralQuadric(&cloud, general), 0);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(general[k], want[k], 2e-3f) << k;

    // Filled with 7 so that the entries the fit does not write can be told from those it sets to
    // 0.
    float record[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    ASSERT_EQ(calc.FitAlgebraicQuadric(&cloud, record), 0);
    for (int k : {0, 1, 2, 6, 7, 8})
        EXPECT_NEAR(record[k], want[k], 2e-3f) << k;
    // The xy and xz entries are written as 0, while the yz entry keeps the caller's value. Code
    // that reads all nine entries has to set record[5] beforehand.
    EXPECT_EQ(record[3], 0.0f);
    EXPECT_EQ(record[4], 0.0f);
    EXPECT_EQ(record[5], 7.0f);

    CObjPtCloud flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // With z = 0 at each point, the z², xz, yz and z terms vanish, so their coefficients
            // cannot be determined and both fits refuse.
            const float p[3] = {static_cast<float>(i), static_cast<float>(j), 0};
            flat.AddPoint(CORVAPt::At(p));
        }
    float untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(calc.FitGeneralQuadric(&flat, untouched), -1);
    EXPECT_EQ(calc.FitAlgebraicQuadric(&flat, untouched), -1);
    for (float v : untouched)
        EXPECT_EQ(v, 7.0f);
}

// Uses the order x², y², z², xy, xz, yz, x, y, z with a fixed constant term of 1. The surface is
// where the result is 0.
float Evaluate(const std::array<float, 9>& c, const CORVAPt& p)
{
    return c[0] * p.x * p.x + c[1] * p.y * p.y + c[2] * p.z * p.z + c[3] * p.x * p.y + c[4] * p.x * p.z +
           c[5] * p.y * p.z + c[6] * p.x + c[7] * p.y + c[8] * p.z + 1.0f;
}

TEST(CCalcFitQuadricAlgebraic, SamplesLieOnTheSurfaceWithUnitGradientNormals)
{
    const float centre[3] = {0.5f, 0.5f, 0.5f};
    struct SampleCase {
        const char* name;
        std::array<float, 9> record;
        float gradientLength;   // length of the gradient at every surface point, 0 = not constant
    };
    // Cylinder x² + y² = 1 (z is absent: its quadratic is constant), plane
    // x + y + z = 1 (every quadratic is linear), sphere about (0.5, 0.5, 0.5).
    const SampleCase rows[] = {
        {"cylinder", {-1, -1, 0, 0, 0, 0, 0, 0, 0}, 2.0f},
        {"plane", {0, 0, 0, 0, 0, 0, -1, -1, -1}, std::sqrt(3.0f)},
        {"sphere", SphereRecord(centre, 0.9f), 0.0f},
    };
    for (const SampleCase& row : rows) {
        SCOPED_TRACE(row.name);
        CObjPtCloud target;
        CCalcFitQuadric calc;
        ASSERT_EQ(calc.SampleAlgebraicQuadric(-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f, row.record.data(), 0.1f, &target),
                  0);
        ASSERT_GT(target.GetNumPoints(), 100);
        for (const CORVAPt& p : target.m_vPoints) {
            // A vanishing leading coefficient makes the quadratic of that axis linear or constant;
            // dividing by it would show up here as infinity or NaN.
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            ASSERT_NEAR(Evaluate(row.record, p), 0.0f, 1e-4f) << p.x << " " << p.y << " " << p.z;
            EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
            EXPECT_GE(p.x, -1.5f);
            EXPECT_LE(p.z, 1.5f);
            EXPECT_EQ(p.tag, 0);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
        float b[6];
        target.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_LE(b[4], b[5]);
    }
}

TEST(CCalcFitQuadricAlgebraic, ThinBoxesTakeTwoSamplesAndBadStepsNone)
{
    // Plane x = 0.5 over a box 0.05 deep in z (less than one step): the y–z
    // grid has (int)(2 / 0.1) × 2 nodes, at z = zmin and z = zmax.
    const std::array<float, 9> plane = {0, 0, 0, 0, 0, 0, -2, 0, 0};
    CObjPtCloud target;
    CCalcFitQuadric calc;
    ASSERT_EQ(calc.SampleAlgebraicQuadric(-1, 1, -1, 1, 0.2f, 0.25f, plane.data(), 0.1f, &target), 0);
    // Computed with the same expression as the grid, not written as 20: 0.1f lies slightly above
    // 0.1, so the quotient is 20 after rounding to float but can be cut to 19 at higher precision.
    const int ny = static_cast<int>(2.0f / 0.1f);
    ASSERT_GE(ny, 19);
    ASSERT_EQ(target.GetNumPoints(), 2 * ny);
    for (int k = 0; k < 2 * ny; ++k) {
        const CORVAPt& p = target.m_vPoints[static_cast<size_t>(k)];
        EXPECT_FLOAT_EQ(p.x, 0.5f);
        // z runs fastest, so even indices lie on zmin and odd ones on zmax. The exact comparison
        // means the samples sit on the box faces.
        EXPECT_EQ(p.z, k % 2 == 0 ? 0.2f : 0.25f);
        EXPECT_FLOAT_EQ(std::fabs(p.nx), 1.0f);
    }
    // Both ends of the y range are hit exactly, although the step does not have to divide the
    // range evenly.
    EXPECT_EQ(target.m_vPoints.front().y, -1.0f);
    EXPECT_EQ(target.m_vPoints.back().y, 1.0f);

    // NaN compares false with everything, so a plain test for step <= 0 would let it through. The
    // step 1e-9 would ask for about 2e9 nodes along one side.
    for (float step : {0.0f, -0.1f, NAN, 1e-9f}) {
        CObjPtCloud untouched;
        EXPECT_EQ(calc.SampleAlgebraicQuadric(-1, 1, -1, 1, -1, 1, plane.data(), step, &untouched), -1) << step;
        EXPECT_EQ(untouched.GetNumPoints(), 0);
    }
}

TEST(CCalcFitQuadricAlgebraic, DiagnosticShowsSamplesAndTheNormalsAxisButFitsNothing)
{
    // A cap of a sphere down to 75° from its pole: the sample normals the
    // points meet spread least along the pole direction.
    const float centre[3] = {1, 2, 3};
    CObjPtCloud cap;
    AddSphereSamples(cap, centre, 2.0f, 5);
    CORVAView view;
    CCalcFitQuadric calc;
    // The diagnostic delivers its result to the view, so the view must be set before the call. The
    // null document shows that none is needed.
    calc.m_pView = &view;
    calc.m_pDoc = nullptr;
    ASSERT_EQ(calc.ShowAlgebraicQuadric(&cap), 0);
    ASSERT_EQ(view.GetTemporaryClouds().size(), 1u);
    const CObjPtCloud& samples = *view.GetTemporaryClouds()[0];
    EXPECT_GT(samples.GetNumPoints(), 1000);
    EXPECT_FLOAT_EQ(samples.GetPointSize(), 1.0f);
    ASSERT_EQ(view.GetMarkerLines().size(), 1u);
    // Six numbers, the start point followed by the end point. The line starts at the centre of the
    // cloud's bounding box, not at the centre of the sphere.
    const auto& ends = view.GetMarkerLines()[0].ends;
    float boxCentre[3];
    cap.GetCenter(boxCentre);
    float d[3], length2 = 0, largest2 = 0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ends[static_cast<size_t>(k)], boxCentre[k]);
        d[k] = ends[static_cast<size_t>(k) + 3] - ends[static_cast<size_t>(k)];
        length2 += d[k] * d[k];
    }
    // Finds the largest squared distance from the box centre to a cap point; its root is the
    // expected length of the marker.
    for (const CORVAPt& p : cap.m_vPoints)
        largest2 = std::max(largest2, (p.x - boxCentre[0]) * (p.x - boxCentre[0]) +
                                          (p.y - boxCentre[1]) * (p.y - boxCentre[1]) +
                                          (p.z - boxCentre[2]) * (p.z - boxCentre[2]));
    EXPECT_NEAR(std::sqrt(length2), std::sqrt(largest2), 1e-4f);
    // The pole lies along z from the sphere's centre. The absolute value accepts an axis pointing
    // either way.
    EXPECT_NEAR(std::fabs(d[2]) / std::sqrt(length2), 1.0f, 1e-3f);

    // The command's form always fails and writes nothing.
    float origin[3] = {7, 7, 7}, axis[3] = {7, 7, 7};
    // Returns -1 even though the drawing succeeds, as the second temporary cloud shows, so the
    // return value says nothing about whether something was drawn.
    EXPECT_EQ(calc.FitQuadricToPtCloud(&cap, origin, axis), -1);
    EXPECT_EQ(view.GetTemporaryClouds().size(), 2u);
    EXPECT_EQ(origin[0], 7.0f);
    EXPECT_EQ(axis[0], 7.0f);

    // A flat cloud has no algebraic quadric: nothing is shown.
    CObjPtCloud flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const float p[3] = {static_cast<float>(i), static_cast<float>(j), 0};
            flat.AddPoint(CORVAPt::At(p));
        }
    EXPECT_EQ(calc.ShowAlgebraicQuadric(&flat), -1);
    EXPECT_EQ(calc.FitQuadricToPtCloud(&flat, origin, axis), -1);
    // The counts still stand at two from the calls with the cap, so neither failing call has added
    // a cloud or a marker.
    EXPECT_EQ(view.GetTemporaryClouds().size(), 2u);
    EXPECT_EQ(view.GetMarkerLines().size(), 2u);
}

}   // namespace
