/*
 * Drives the profile edits of a stored swept curve and checks what they leave in the point tags,
 * the angle list and the mesh. The helpers write the curve straight into the volume's public
 * fields, so most tests start from known points without running the resampling of BuildSweptSolid.
 * Table-driven tests then change or query that curve and compare points by index. The last tests
 * check the rebuilt solids for closure and ring sizes, one of them from BuildSweptSolid onwards.
 * Tags hold height and half-width in thousandths, which is why many expected values are rounded to
 * three decimals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CCastVolume.h"

namespace {

// Eleven points 1 mm apart make a curve 10 mm long, so in these tests point k also lies at arc
// length k from the start and 10 - k from the end.
constexpr int kPoints = 11;
constexpr float kPiQuarter = 0.7853982f;

// Per-point values of a swept curve: index, height, half-width, angle.
struct PointValues {
    // Must lie in 0 to kPoints - 1, because SetStraightCurve indexes with it unchecked.
    int index;
    // Height comes before half-width, as in PackProfileValues; the profile getters and
    // AdjustProfileAtPoint take the half-width first.
    float height, halfWidth, angle;
};

// The swept curve as BuildSweptSolid leaves it: kPoints points 1 mm apart
// along +x, normals +z, profile 0 (the circle), every point at height and
// half-width 1 and angle 0 unless overridden.
void SetStraightCurve(CCastVolume& volume, const std::vector<PointValues>& overrides = {})
{
    CObjPtCloud& curve = volume.m_SweptCurve;
    // Emptied first so that a second call on the same volume starts again from eleven points
    // instead of appending to the old ones.
    curve.Clear();
    for (int k = 0; k < kPoints; ++k) {
        const float position[3] = {static_cast<float>(k), 0.0f, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
        curve.AddPoint(CORVAPt::At(position, CCastVolume::PackProfileValues(1.0f, 1.0f), normal));
    }
    // The angles are a list parallel to the curve points and need one entry for each of them.
    volume.m_vPointAngles.assign(kPoints, 0.0f);
    for (const PointValues& v : overrides) {
        // An override replaces height, half-width and angle together, so an entry has to repeat
        // the values that stay: {6, 1.9, 1, 0} only raises the height of point 6.
        curve.m_vPoints[static_cast<size_t>(v.index)].tag = CCastVolume::PackProfileValues(v.height, v.halfWidth);
        volume.m_vPointAngles[static_cast<size_t>(v.index)] = v.angle;
    }
    curve.SetObjectTag(0);
    curve.ComputeBoundingBox();
}

// Heights 0.5 + 0.1 k, half-widths 2.0 - 0.1 k, angles 0.02 k.
void SetGradedCurve(CCastVolume& volume)
{
    // All three values are linear in x, so a correct interpolation at x = 5.25 gives height 1.025,
    // half-width 1.475 and angle 0.105, and a wrong neighbour or swapped outputs show up at once.
    std::vector<PointValues> graded;
    for (int k = 0; k < kPoints; ++k)
        graded.push_back({k, 0.5f + 0.1f * k, 2.0f - 0.1f * k, 0.02f * k});
    SetStraightCurve(volume, graded);
}

float HeightAt(const CCastVolume& volume, int k)
{
    return CCastVolume::GetTagHeight(volume.m_SweptCurve.m_vPoints[static_cast<size_t>(k)].tag);
}

float HalfWidthAt(const CCastVolume& volume, int k)
{
    return CCastVolume::GetTagHalfWidth(volume.m_SweptCurve.m_vPoints[static_cast<size_t>(k)].tag);
}

// A mesh an operation that does not rebuild must leave as it is.
CObjTriMesh OneTriangle()
{
    // The single triangle acts as a marker: a count still at 1 after a call shows that the mesh
    // was neither cleared nor refilled.
    CObjTriMesh mesh;
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    mesh.AddVertex(CORVAPt::At(a));
    mesh.AddVertex(CORVAPt::At(b));
    mesh.AddVertex(CORVAPt::At(c));
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    return mesh;
}

using Row = std::vector<float>;

// One call of AdjustProfileAtPoint with the curve before it and the values expected after it. The
// three rows need kPoints entries each, since the test reads them by point index.
struct AdjustCase {
    std::string name;
    // Overrides on the straight curve; an empty list leaves every height and half-width at 1 and
    // every angle at 0.
    std::vector<PointValues> start;
    // Need not lie on the curve: the cases expect the nearest curve point to become the centre, so
    // x = -1 edits point 0 and x = 10.5 edits point 10.
    float position[3];
    float halfWidthChange, heightChange, angleChange;
    Row heights, halfWidths, angles;
};

// Rows for values that a case leaves alone, as SetStraightCurve sets them.
const Row kOnes(kPoints, 1.0f);
const Row kZeros(kPoints, 0.0f);

const std::vector<AdjustCase>& AdjustCases()
{
    // Expected weights follow 1 - 3t² + 2t³ with t = offset / 2 for pure size changes and t =
    // offset / 4 once the angle changes too. Offset 1 of 2 gives 0.5; offset 3 of 4 gives 1 -
    // 1.6875 + 0.84375 = 0.15625. The centre's change is cut to the limits first, then weighted,
    // and results are rounded to thousandths: 0.4 · 0.84375 = 0.3375 becomes 0.338. The table is
    // built on the first call, when kOnes and kZeros are already initialised.
    static const std::vector<AdjustCase> cases = {
        {"height raised in the middle",
         {},
         {5.0f, 0.3f, 0.0f},
         0.0f,
         0.4f,
         0.0f,
         {1, 1, 1, 1, 1.2f, 1.4f, 1.2f, 1, 1, 1, 1},
         kOnes,
         kZeros},
        // The centre stops at the maximum, its neighbours move by half of the
        // cut change (0.5, not half of the requested 1.6).
        {"height cut at the maximum",
         {},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         1.6f,
         0.0f,
         {1, 1, 1, 1, 1.5f, 2.0f, 1.5f, 1, 1, 1, 1},
         kOnes,
         kZeros},
        {"height cut at the minimum",
         {},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         -0.8f,
         0.0f,
         {1, 1, 1, 1, 0.75f, 0.5f, 0.75f, 1, 1, 1, 1},
         kOnes,
         kZeros},
        // Offset -1 lies outside the curve and is skipped.
        {"half-width at the first point",
         {},
         {-1.0f, 0.5f, 0.0f},
         -0.3f,
         0.0f,
         0.0f,
         kOnes,
         {0.7f, 0.85f, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         kZeros},
        // A neighbour already near the maximum is clamped, not the centre.
        {"neighbour clamped",
         {{6, 1.9f, 1.0f, 0.0f}},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         0.8f,
         0.0f,
         {1, 1, 1, 1, 1.4f, 1.8f, 2.0f, 1, 1, 1, 1},
         kOnes,
         kZeros},
        // Nine points with the weights 1, 0.84375, 0.5, 0.15625 and 0;
        // 0.0625 rounds away from zero.
        {"angle over nine points",
         {},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         0.0f,
         0.4f,
         kOnes,
         kOnes,
         {0, 0, 0.063f, 0.2f, 0.338f, 0.4f, 0.338f, 0.2f, 0.063f, 0, 0}},
        {"negative angle",
         {},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         0.0f,
         -0.4f,
         kOnes,
         kOnes,
         {0, 0, -0.063f, -0.2f, -0.338f, -0.4f, -0.338f, -0.2f, -0.063f, 0, 0}},
        {"angle cut at the last point",
         {},
         {10.5f, 0.0f, 0.0f},
         0.0f,
         0.0f,
         1.0f,
         kOnes,
         kOnes,
         {0, 0, 0, 0, 0, 0, 0, 0.123f, 0.393f, 0.663f, 0.785f}},
        // The ±4 neighbours take weight 0 but are clamped into the limits.
        {"outer neighbours clamped",
         {{9, 3.0f, 1.0f, 1.2f}, {1, 1.0f, 0.2f, -1.0f}},
         {5.0f, 0.0f, 0.0f},
         0.0f,
         0.0f,
         0.1f,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 2.0f, 1},
         {1, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {0, -0.785f, 0.016f, 0.05f, 0.084f, 0.1f, 0.084f, 0.05f, 0.016f, 0.785f, 0}},
        // All three values change in the wide neighbourhood; the size
        // changes use the same weights as the angle.
        {"all three together",
         {},
         {3.0f, 0.0f, 0.0f},
         0.6f,
         0.3f,
         -0.3f,
         {1.047f, 1.15f, 1.253f, 1.3f, 1.253f, 1.15f, 1.047f, 1, 1, 1, 1},
         {1.094f, 1.3f, 1.506f, 1.6f, 1.506f, 1.3f, 1.094f, 1, 1, 1, 1},
         {-0.047f, -0.15f, -0.253f, -0.3f, -0.253f, -0.15f, -0.047f, 0, 0, 0, 0}},
    };
    return cases;
}

// Compares all eleven points in every case, so a change that reaches beyond the neighbourhood
// fails just like a wrong weight inside it.
TEST(CCastVolumeEditing, AdjustProfileAtPointFollowsTheNeighbourhoodAndLimits)
{
    for (const AdjustCase& c : AdjustCases()) {
        SCOPED_TRACE(c.name);
        // A new volume for each case keeps the edits of one case out of the next.
        CCastVolume volume;
        SetStraightCurve(volume, c.start);
        CObjTriMesh mesh;
        // The half-width change is passed before the height change, the reverse of the order in
        // which PackProfileValues takes the two.
        volume.AdjustProfileAtPoint(c.position[0], c.position[1], c.position[2], c.halfWidthChange, c.heightChange,
                                    c.angleChange, mesh);
        for (int k = 0; k < kPoints; ++k) {
            SCOPED_TRACE("point " + std::to_string(k));
            // The comparison can be this tight because the values, like the table's, are rounded
            // to thousandths.
            EXPECT_FLOAT_EQ(HeightAt(volume, k), c.heights[static_cast<size_t>(k)]);
            EXPECT_FLOAT_EQ(HalfWidthAt(volume, k), c.halfWidths[static_cast<size_t>(k)]);
            EXPECT_FLOAT_EQ(volume.m_vPointAngles[static_cast<size_t>(k)], c.angles[static_cast<size_t>(k)]);
        }
    }
}

// Covers the two ways in which the edit has nothing to do: all three changes zero, and no curve to
// edit.
TEST(CCastVolumeEditing, AdjustProfileAtPointWithoutChangeOrCurveTouchesNothing)
{
    CCastVolume volume;
    // Point 9 starts outside the limits, with height 3 above 2 and angle 1.2 above 0.785. A call
    // that clamped the neighbourhood in spite of zero changes would alter it.
    SetStraightCurve(volume, {{9, 3.0f, 1.0f, 1.2f}});
    CObjTriMesh mesh = OneTriangle();
    volume.AdjustProfileAtPoint(9.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mesh);
    EXPECT_FLOAT_EQ(HeightAt(volume, 9), 3.0f);
    EXPECT_FLOAT_EQ(volume.m_vPointAngles[9], 1.2f);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);

    // A volume on which nothing was built has no curve points; the call must neither create any
    // nor touch the mesh passed in.
    CCastVolume empty;
    empty.AdjustProfileAtPoint(0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f, mesh);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);
    EXPECT_EQ(empty.m_SweptCurve.GetNumPoints(), 0);
}

TEST(CCastVolumeEditing, AdjustProfileAtPointGivesMissingAnglesZero)
{
    CCastVolume volume;
    SetStraightCurve(volume);
    // Leaves the curve with eleven points but no angles, so the edit has to bring the list to full
    // length before it can add to it.
    volume.m_vPointAngles.clear();
    CObjTriMesh mesh;
    volume.AdjustProfileAtPoint(10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, mesh);
    // Stops the test on a wrong size, because the next lines index up to entry 10.
    ASSERT_EQ(volume.m_vPointAngles.size(), static_cast<size_t>(kPoints));
    EXPECT_FLOAT_EQ(volume.m_vPointAngles[10], 0.2f);
    // Point 8 is two steps from the centre in the wide neighbourhood, weight 0.5, so it takes half
    // of 0.2.
    EXPECT_FLOAT_EQ(volume.m_vPointAngles[8], 0.1f);
    EXPECT_FLOAT_EQ(volume.m_vPointAngles[0], 0.0f);
}

// Old values with a colour and normal that only the end points keep.
void SetMarkedCurve(CCastVolume& volume)
{
    SetGradedCurve(volume);
    for (CORVAPt& p : volume.m_SweptCurve.m_vPoints)
        p.colour = 0x123456u;
    // Any profile other than 0 serves here; the carry-over test checks that the replaced curve
    // still has tag 1.
    volume.m_SweptCurve.SetObjectTag(1);
}

// Each row holds six floats, position then normal; shorter rows would be read past their end
// through p.data() + 3. The tag stays 0, so profile values found on the result must come from the
// old curve.
CObjPtCloud MakeCurve(const std::vector<std::vector<float>>& pointsAndNormals)
{
    CObjPtCloud curve;
    for (const std::vector<float>& p : pointsAndNormals)
        curve.AddPoint(CORVAPt::At(p.data(), 0, p.data() + 3));
    curve.ComputeBoundingBox();
    return curve;
}

// The old curve is 10 mm long and the new one 20 mm, so old point k at relative length k / 10
// lands at x = 2k. The new normals are +y and the old ones +z, which tells from which curve a
// point took its normal.
TEST(CCastVolumeEditing, ReplaceCurveKeepingProfileCarriesValuesByRelativeArcLength)
{
    CCastVolume volume;
    SetMarkedCurve(volume);
    // Tags and angles are copied before the call, since the call overwrites the curve they are
    // read from.
    std::vector<int32_t> oldTags;
    for (const CORVAPt& p : volume.m_SweptCurve.m_vPoints)
        oldTags.push_back(p.tag);
    const std::vector<float> oldAngles = volume.m_vPointAngles;
    // Twice as long, one segment.
    CObjPtCloud twice = MakeCurve({{0, 3, 0, 0, 1, 0}, {20, 3, 0, 0, 1, 0}});
    CObjTriMesh mesh;
    volume.ReplaceCurveKeepingProfile(twice, mesh);

    const std::vector<CORVAPt>& p = volume.m_SweptCurve.m_vPoints;
    ASSERT_EQ(p.size(), static_cast<size_t>(kPoints));
    for (int k = 0; k < kPoints; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        const CORVAPt& q = p[static_cast<size_t>(k)];
        EXPECT_NEAR(q.x, 2.0f * k, 1e-4f);
        EXPECT_FLOAT_EQ(q.y, 3.0f);
        // Heights and half-widths move with their point as they are, without interpolation, so the
        // packed tags match exactly.
        EXPECT_EQ(q.tag, oldTags[static_cast<size_t>(k)]);
        const bool end = k == 0 || k == kPoints - 1;
        // The end points keep every old field but the position.
        EXPECT_EQ(q.colour, end ? 0x123456u : CORVAPt::DefaultColour);
        EXPECT_FLOAT_EQ(q.ny, end ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(q.nz, end ? 1.0f : 0.0f);
    }
    EXPECT_EQ(volume.m_vPointAngles, oldAngles);
    EXPECT_EQ(volume.m_SweptCurve.GetObjectTag(), 1);
    // Limits come back in pairs per axis, low then high. A box still belonging to the old curve
    // would end at x = 10 and start at y = 0.
    float lo[3], hi[3];
    volume.m_SweptCurve.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    EXPECT_FLOAT_EQ(hi[0], 20.0f);
    EXPECT_NEAR(lo[1], 3.0f, 0.02f);
}

// Targets are measured along the curve and not in a straight line: the one at 6 mm has passed the
// 5 mm corner by 1 mm and lies at (5, 1).
TEST(CCastVolumeEditing, ReplaceCurveKeepingProfileInterpolatesAlongABentCurve)
{
    CCastVolume volume;
    SetMarkedCurve(volume);
    // 20 mm: 5 along x, then 15 along y; targets every 2 mm.
    CObjPtCloud bent = MakeCurve({{0, 0, 0, 0, 0, 1}, {5, 0, 0, 0, 1, 0}, {5, 15, 0, 0, 1, 0}});
    CObjTriMesh mesh;
    volume.ReplaceCurveKeepingProfile(bent, mesh);
    const std::vector<CORVAPt>& p = volume.m_SweptCurve.m_vPoints;
    ASSERT_EQ(p.size(), static_cast<size_t>(kPoints));
    const float expected[kPoints][3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0},  {5, 1, 0},  {5, 3, 0}, {5, 5, 0},
                                        {5, 7, 0}, {5, 9, 0}, {5, 11, 0}, {5, 13, 0}, {5, 15, 0}};
    for (int k = 0; k < kPoints; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        EXPECT_NEAR(p[static_cast<size_t>(k)].x, expected[k][0], 1e-4f);
        EXPECT_NEAR(p[static_cast<size_t>(k)].y, expected[k][1], 1e-4f);
        EXPECT_NEAR(p[static_cast<size_t>(k)].z, expected[k][2], 1e-4f);
    }
    // At 2 mm, u = 0.4 on the first segment: normalise(0.6 z + 0.4 y).
    EXPECT_NEAR(p[1].ny, 0.5547002f, 1e-5f);
    EXPECT_NEAR(p[1].nz, 0.8320503f, 1e-5f);
    // The target at 6 mm lies on the second segment, where both ends have the normal +y, so no
    // blend is left.
    EXPECT_NEAR(p[3].ny, 1.0f, 1e-6f);
}

// Either curve can be the one that is too short: first the new one has a single point, then the
// volume has no curve.
TEST(CCastVolumeEditing, ReplaceCurveKeepingProfileNeedsTwoPointsOnBothCurves)
{
    CCastVolume volume;
    SetMarkedCurve(volume);
    CObjTriMesh mesh = OneTriangle();
    CObjPtCloud single = MakeCurve({{0, 3, 0, 0, 1, 0}});
    volume.ReplaceCurveKeepingProfile(single, mesh);
    EXPECT_EQ(volume.m_SweptCurve.GetNumPoints(), kPoints);
    // Point 1 at its old x = 1 shows that the curve kept its positions, not just its count.
    EXPECT_FLOAT_EQ(volume.m_SweptCurve.m_vPoints[1].x, 1.0f);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);

    CCastVolume empty;
    CObjPtCloud two = MakeCurve({{0, 3, 0, 0, 1, 0}, {20, 3, 0, 0, 1, 0}});
    empty.ReplaceCurveKeepingProfile(two, mesh);
    EXPECT_EQ(empty.m_SweptCurve.GetNumPoints(), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);
}

// Expected half-width, height and angle.
struct ProfileCase {
    // Printed with a failure through SCOPED_TRACE; the expected values are listed in the order of
    // the getter's outputs.
    std::string name;
    float query[3];
    float halfWidth, height, angle;
};

// The two ends of the chosen segment are weighted by the position's distances to them. For (5.25,
// 1) these are 1.0308 to point 5 and 1.25 to point 6, so point 6 gets 1.0308 / 2.2808 = 0.4519 and
// the half-width is 1.5 - 0.1 · 0.4519 = 1.4548. On the first segment the expected result is point
// 0 itself, without interpolation.
TEST(CCastVolumeEditing, GetProfileAtPointWeighsBySegmentEndDistances)
{
    const std::vector<ProfileCase> cases = {
        {"on the curve", {5.25f, 0.0f, 0.0f}, 1.475f, 1.025f, 0.105f},
        // Distances from the position, not from its foot.
        {"beside the curve", {5.25f, 1.0f, 0.0f}, 1.4548059f, 1.0451941f, 0.1090388f},
        // A curve point ties two segments; the lower one ends there, so the
        // point's own values come back.
        {"at a curve point", {7.0f, 0.0f, 0.0f}, 1.3f, 1.2f, 0.14f},
        {"first segment", {0.5f, 0.0f, 0.0f}, 2.0f, 0.5f, 0.0f},
        {"before the start", {-3.0f, 2.0f, 0.0f}, 2.0f, 0.5f, 0.0f},
        // The last segment interpolates even past the end: 0.4 v9 + 0.6 v10.
        {"past the end", {12.0f, 0.0f, 0.0f}, 1.04f, 1.46f, 0.192f},
    };
    CCastVolume volume;
    SetGradedCurve(volume);
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No expected value is -1, so an output that the call leaves unwritten fails the
        // comparison.
        float w = -1, h = -1, a = -1;
        volume.GetProfileAtPoint(c.query, w, h, a);
        EXPECT_NEAR(w, c.halfWidth, 1e-5f);
        EXPECT_NEAR(h, c.height, 1e-5f);
        EXPECT_NEAR(a, c.angle, 1e-5f);
    }
}

struct LengthCase {
    std::string name;
    bool fromEnd;
    float length;
    float halfWidth, height, angle;
};

// Both walks must meet at the same place: 4.75 from the end is 5.25 from the start, so these cases
// share their values. Lengths past the far end give the far end point, and a negative length gives
// the point where the walk starts.
TEST(CCastVolumeEditing, GetProfileAtLengthWalksFromEitherEnd)
{
    const std::vector<LengthCase> cases = {
        {"start, 0", false, 0.0f, 2.0f, 0.5f, 0.0f},
        {"start, inside", false, 5.25f, 1.475f, 1.025f, 0.105f},
        {"start, at a point", false, 7.0f, 1.3f, 1.2f, 0.14f},
        {"start, beyond the curve", false, 100.0f, 1.0f, 1.5f, 0.2f},
        {"start, negative", false, -1.0f, 2.0f, 0.5f, 0.0f},
        {"end, 0", true, 0.0f, 1.0f, 1.5f, 0.2f},
        {"end, inside", true, 4.75f, 1.475f, 1.025f, 0.105f},
        {"end, beyond the curve", true, 100.0f, 2.0f, 0.5f, 0.0f},
    };
    CCastVolume volume;
    SetGradedCurve(volume);
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        float w = -1, h = -1, a = -1;
        if (c.fromEnd)
            volume.GetProfileAtLengthFromEnd(c.length, w, h, a);
        else
            volume.GetProfileAtLengthFromStart(c.length, w, h, a);
        EXPECT_NEAR(w, c.halfWidth, 1e-5f);
        EXPECT_NEAR(h, c.height, 1e-5f);
        EXPECT_NEAR(a, c.angle, 1e-5f);
    }
}

// Without points the outputs are set to 0 instead of keeping the caller's values; with one point
// any length gives that point.
TEST(CCastVolumeEditing, GetProfileOnAnEmptyOrSinglePointCurve)
{
    CCastVolume volume;
    const float origin[3] = {0, 0, 0};
    float w = -1, h = -1, a = -1;
    volume.GetProfileAtPoint(origin, w, h, a);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(a, 0.0f);
    volume.GetProfileAtLengthFromEnd(2.0f, w, h, a);
    EXPECT_EQ(h, 0.0f);

    SetStraightCurve(volume, {{0, 0.8f, 1.2f, 0.3f}});
    // Only the points are cut; point 0 keeps its angle at index 0 of the longer angle list.
    volume.m_SweptCurve.m_vPoints.resize(1);
    volume.GetProfileAtLengthFromStart(2.0f, w, h, a);
    EXPECT_FLOAT_EQ(w, 1.2f);
    EXPECT_FLOAT_EQ(h, 0.8f);
    EXPECT_FLOAT_EQ(a, 0.3f);
}

struct DimensionsCase {
    std::string name;
    bool fromStart, fromEnd;
    float length;
    // Indices of the points that take the new values; the test expects the others to stay at 1.
    std::vector<int> written;
};

// Follows the walk from each chosen end separately. From the end with 2.5, points 10, 9 and 8 lie
// at 0, 1 and 2, and point 7 at 3 is the first beyond it and still written.
TEST(CCastVolumeEditing, SetProfileDimensionsWritesPointsWithinTheLength)
{
    // The point at which the running length first exceeds the length is
    // written too: length 0 writes two points, 2.5 four, 3 five.
    const std::vector<DimensionsCase> cases = {
        {"start, 0", true, false, 0.0f, {0, 1}},
        {"start, 2.5", true, false, 2.5f, {0, 1, 2, 3}},
        {"start, 3", true, false, 3.0f, {0, 1, 2, 3, 4}},
        {"end, 0", false, true, 0.0f, {9, 10}},
        {"end, 2.5", false, true, 2.5f, {7, 8, 9, 10}},
        {"both, 1.5", true, true, 1.5f, {0, 1, 2, 8, 9, 10}},
        {"start, beyond the curve", true, false, 100.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"neither end", false, false, 5.0f, {}},
    };
    for (const DimensionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCastVolume volume;
        SetStraightCurve(volume);
        // 1.0625 is a half at 0.001 and rounds up.
        volume.SetProfileDimensions(c.fromStart, c.fromEnd, c.length, 1.0625f, 0.75f);
        // Turns the index list into a flag per point, so one loop checks written and untouched
        // points alike.
        std::vector<bool> isWritten(kPoints, false);
        for (int k : c.written)
            isWritten[static_cast<size_t>(k)] = true;
        for (int k = 0; k < kPoints; ++k) {
            SCOPED_TRACE("point " + std::to_string(k));
            EXPECT_FLOAT_EQ(HalfWidthAt(volume, k), isWritten[static_cast<size_t>(k)] ? 1.063f : 1.0f);
            EXPECT_FLOAT_EQ(HeightAt(volume, k), isWritten[static_cast<size_t>(k)] ? 0.75f : 1.0f);
        }
    }
}

// An empty curve must stay empty, and on a single point there is no neighbour to step to, so only
// that point is written.
TEST(CCastVolumeEditing, SetProfileDimensionsOnShortCurves)
{
    CCastVolume volume;
    volume.SetProfileDimensions(true, true, 5.0f, 1.5f, 0.7f);
    EXPECT_EQ(volume.m_SweptCurve.GetNumPoints(), 0);

    SetStraightCurve(volume);
    volume.m_SweptCurve.m_vPoints.resize(1);
    volume.SetProfileDimensions(false, true, 0.0f, 1.5f, 0.7f);
    EXPECT_FLOAT_EQ(HalfWidthAt(volume, 0), 1.5f);
    EXPECT_FLOAT_EQ(HeightAt(volume, 0), 0.7f);
}

// The tag is checked bit by bit: the height sits in the low 16 bits and may change, while the
// half-width in the high 16 bits has to stay at 1200.
TEST(CCastVolumeEditing, SetPointHeightKeepsTheHalfWidth)
{
    CCastVolume volume;
    CORVAPt point;
    point.tag = CCastVolume::PackProfileValues(1.5f, 1.2f);
    // 62.5 rounds away from zero.
    volume.SetPointHeight(point, 0.0625f);
    EXPECT_EQ(point.tag & 0xFFFF, 63);
    // The cast to unsigned makes the shift fill with zeros whatever the top bit is.
    EXPECT_EQ(static_cast<uint32_t>(point.tag) >> 16, 1200u);
    volume.SetPointHeight(point, 0.0f);
    EXPECT_EQ(point.tag, 1200 << 16);
}

// ---- rebuilding the solid ------------------------------------------------------

// Largest |z| of the mesh vertices in the plane x = x0 (a ring of the
// straight sweep; the circle's height axis runs along the normal, +z).
float RingExtentInZ(const CObjTriMesh& mesh, float x0)
{
    // Stays at -1 when no vertex lies in the plane, which no expected height matches, so a missing
    // ring fails the test.
    float extent = -1.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        if (std::fabs(p.x - x0) < 1e-3f)
            extent = std::max(extent, std::fabs(p.z));
    return extent;
}

// Positions are compared exactly, as both meshes come from the same stored curve; triangles are
// compared by count. The sizes are asserted first because the loop indexes b with a's range.
void ExpectSameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    ASSERT_EQ(a.GetNumPoints(), b.GetNumPoints());
    ASSERT_EQ(a.GetNumTriangles(), b.GetNumTriangles());
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        EXPECT_EQ(a.m_vPoints[i].x, b.m_vPoints[i].x);
        EXPECT_EQ(a.m_vPoints[i].y, b.m_vPoints[i].y);
        EXPECT_EQ(a.m_vPoints[i].z, b.m_vPoints[i].z);
    }
}

// Point 5 rises by 0.4 and its neighbours by 0.2, while the ring at x = 2 lies outside the
// neighbourhood and keeps height 1.
TEST(CCastVolumeEditing, AdjustProfileAtPointRebuildsTheSolid)
{
    CCastVolume volume;
    SetStraightCurve(volume);
    CObjTriMesh mesh;
    volume.AdjustProfileAtPoint(5.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, mesh);
    ASSERT_GT(mesh.GetNumTriangles(), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    // The rings at the curve points carry the new heights.
    EXPECT_NEAR(RingExtentInZ(mesh, 5.0f), 1.4f, 0.01f);
    EXPECT_NEAR(RingExtentInZ(mesh, 4.0f), 1.2f, 0.01f);
    EXPECT_NEAR(RingExtentInZ(mesh, 2.0f), 1.0f, 0.01f);
    // Meshing the stored curve once more must give the same solid, so the returned mesh matches
    // the values left in the volume.
    CObjTriMesh rebuilt;
    ASSERT_EQ(volume.MeshSweptProfile(rebuilt), 0);
    ExpectSameMesh(mesh, rebuilt);
}

TEST(CCastVolumeEditing, ReplaceCurveKeepingProfileRebuildsAlongTheNewCurve)
{
    CCastVolume volume;
    SetGradedCurve(volume);
    // These normals point along +z, so the height can be read off as the ring's extent in z.
    CObjPtCloud twice = MakeCurve({{0, 3, 0, 0, 0, 1}, {20, 3, 0, 0, 0, 1}});
    CObjTriMesh mesh;
    volume.ReplaceCurveKeepingProfile(twice, mesh);
    ASSERT_GT(mesh.GetNumTriangles(), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    // Carried point k lies at x = 2k with the old point's height.
    EXPECT_NEAR(RingExtentInZ(mesh, 10.0f), 1.0f, 0.01f);
    EXPECT_NEAR(RingExtentInZ(mesh, 18.0f), 1.4f, 0.01f);
    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    // Caps as long as the end half-widths (2.0 at the start, 1.0 at the end).
    EXPECT_GT(lo[0], -2.0f);
    EXPECT_LT(lo[0], -1.5f);
    EXPECT_GT(hi[0], 20.5f);
    EXPECT_LT(hi[0], 21.0f);
}

// From BuildSweptSolid on to the editing, the way the clasp and finish line
// tools use it: an open curve with profile values and angles, then a twist
// and a ramp at the ends.
TEST(CCastVolumeEditing, EditsOfABuiltSolidKeepItClosed)
{
    // One loaded contour and the generated triangle, as the two get their cross-sections in
    // different ways.
    for (const int profile : {1, CCastVolume::GeneratedTriangleProfile}) {
        SCOPED_TRACE("profile " + std::to_string(profile));
        CCastVolume volume;
        CObjPtCloud input;
        for (int k = 0; k <= 40; ++k) {
            const float position[3] = {0.5f * k, 0.06f * k, 0.0f}, normal[3] = {0.0f, 0.0f, 1.0f};
            input.AddPoint(CORVAPt::At(position, CCastVolume::PackProfileValues(1.0f, 1.2f), normal));
        }
        input.SetObjectTag(profile);
        input.ComputeBoundingBox();
        // BuildSweptSolid needs an angle for each input point.
        std::vector<float> angles(static_cast<size_t>(input.GetNumPoints()), 0.0f);
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(input, angles, mesh), 0);
        // Makes sure that index 10 exists, which is read after the next edit.
        ASSERT_GT(volume.m_SweptCurve.GetNumPoints(), 10);

        volume.AdjustProfileAtPoint(10.0f, 1.2f, 0.0f, 0.0f, 0.0f, 0.3f, mesh);
        EXPECT_FLOAT_EQ(volume.m_vPointAngles[10], 0.3f);
        // This call takes no mesh, so the solid keeps its old shape until the following
        // AdjustProfileAtPoint rebuilds it.
        volume.SetProfileDimensions(true, true, 5.0f, 0.6f, 0.6f);
        volume.AdjustProfileAtPoint(0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f, mesh);
        float w = 0, h = 0, a = 0;
        // The last edit widens only the start of the curve, so the far end still has to read 0.6
        // for both sizes.
        volume.GetProfileAtLengthFromEnd(0.0f, w, h, a);
        EXPECT_FLOAT_EQ(w, 0.6f);
        EXPECT_FLOAT_EQ(h, 0.6f);
        ASSERT_GT(mesh.GetNumTriangles(), 0);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    }
}

}   // namespace
