// Swept solids: the five cross-section contours, the packing of profile
// values, the lift of a closed bead, the rounded caps and the flip of an open
// sweep, the generated triangle, and closed solids without self-crossings.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/MeshShapes.h"
#include "volume/booleans/CCastVolume.h"
#include "volume/booleans/CastVolumeProfiles.h"

namespace {

using orvena::test::CheckMesh;

// Copies the mesh into a CGAL surface mesh and asks whether any faces cross. Meant for manifold
// meshes with consistent winding: add_face takes in no face that does not fit the edges already
// there.
bool SelfIntersects(const CObjTriMesh& mesh)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    SurfaceMesh sm;
    // Handles in the order of the mesh's points, so a triangle's vertex index can be used directly
    // as an index here.
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const CORVAPt& p : mesh.m_vPoints)
        v.push_back(sm.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        sm.add_face(v[static_cast<size_t>(t.i0)], v[static_cast<size_t>(t.i1)], v[static_cast<size_t>(t.i2)]);
    return CGAL::Polygon_mesh_processing::does_self_intersect(sm);
}

// Curve of `count` points p(s), s in [0, 1) for a closed curve or [0, 1]
// for an open one, each with normal n(s) and the same profile values.
CObjPtCloud MakeCurve(int count, bool closed, const std::function<void(double, float*, float*)>& at, float height,
                      float halfWidth, int profile)
{
    CObjPtCloud curve;
    for (int i = 0; i < count; ++i) {
        // A closed curve divides by count so that the last point does not repeat the first: 200
        // points step by 0.005 and end at 0.995. An open one divides by count - 1 to reach its
        // end: 11 points step by 0.1 and end at 1.
        const double s = closed ? static_cast<double>(i) / count : static_cast<double>(i) / (count - 1);
        float p[3], n[3];
        at(s, p, n);
        // Every point gets the same packed sizes; tests that need varying ones overwrite the tags
        // afterwards.
        curve.AddPoint(CORVAPt::At(p, CCastVolume::PackProfileValues(height, halfWidth), n));
    }
    // The object tag of the curve selects the cross-section, 0 to 4 for the loaded contours and 5
    // for the generated triangle.
    curve.SetObjectTag(profile);
    curve.ComputeBoundingBox();
    return curve;
}

// Arc of the radius about the z axis in z = 0 over `turns` full turns,
// normals +z.
std::function<void(double, float*, float*)> ArcAt(double radius, double turns)
{
    // Captures by copy, because the returned function is called after radius and turns have gone
    // out of scope.
    return [=](double s, float* p, float* n) {
        const double a = 2.0 * M_PI * turns * s;
        p[0] = static_cast<float>(radius * std::cos(a));
        p[1] = static_cast<float>(radius * std::sin(a));
        p[2] = 0.0f;
        n[0] = n[1] = 0.0f;
        n[2] = 1.0f;
    };
}
// One full turn at radius 10, so the end at s = 1 would coincide with the start; it is sampled as
// a closed curve.
const std::function<void(double, float*, float*)> CircleAt = ArcAt(10.0, 1.0);

// Closed wavy curve around a dental arch's size: radius 15 +- 1.5 in five
// waves, height +- 1 in three, normals +z.
void WavyAt(double s, float* p, float* n)
{
    const double a = 2.0 * M_PI * s;
    // The wave counts here and in the height are whole numbers, so position and slope agree at s =
    // 0 and s = 1 and the closed curve has no kink at its seam.
    const double r = 15.0 + 1.5 * std::sin(5.0 * a);
    p[0] = static_cast<float>(r * std::cos(a));
    p[1] = static_cast<float>(r * std::sin(a));
    p[2] = static_cast<float>(std::sin(3.0 * a));
    n[0] = n[1] = 0.0f;
    n[2] = 1.0f;
}

// Straight line from (0, 0, 0) to (length, 0, 0), normals along `normal`.
std::function<void(double, float*, float*)> LineAt(float length, const float* normal)
{
    // The components are copied out of the array, since capturing the pointer would tie the
    // returned function to the lifetime of the caller's array.
    const float nx = normal[0], ny = normal[1], nz = normal[2];
    return [=](double s, float* p, float* n) {
        p[0] = static_cast<float>(s * length);
        p[1] = p[2] = 0.0f;
        n[0] = nx;
        n[1] = ny;
        n[2] = nz;
    };
}

// Signed area in the (y, z) plane, positive when the points turn counter-clockwise, so the tests
// check size and turning direction in one value.
double ShoelaceYZ(const CObjPtCloud& c)
{
    double area = 0.0;
    const size_t n = c.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = c.m_vPoints[i];
        // The modulo joins the last point to the first, as the contours do not repeat their start.
        const CORVAPt& b = c.m_vPoints[(i + 1) % n];
        area += static_cast<double>(a.y) * b.z - static_cast<double>(b.y) * a.z;
    }
    return 0.5 * area;
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

// Largest distance of points first..last from the chord through them.
float DeviationFromChord(const CObjPtCloud& c, int first, int last)
{
    const CORVAPt& a = c.m_vPoints[static_cast<size_t>(first)];
    const CORVAPt& b = c.m_vPoints[static_cast<size_t>(last)];
    // The cross product with the chord divided by its length gives the perpendicular distance, so
    // the two end points must not coincide.
    const float dy = b.y - a.y, dz = b.z - a.z, len = std::sqrt(dy * dy + dz * dz);
    float worst = 0.0f;
    for (int k = first; k <= last; ++k) {
        const CORVAPt& p = c.m_vPoints[static_cast<size_t>(k)];
        worst = std::max(worst, std::fabs(((p.y - a.y) * dz - (p.z - a.z) * dy) / len));
    }
    return worst;
}

// An expected contour point: k is its index in the 100-point outline, y and z its coordinates in
// the plane x = 0.
struct Tabulated {
    int k;
    float y, z;
};

// ---- contours -----------------------------------------------------------------

TEST(CCastVolumeProfiles, ResourcesHoldTheBinaryLayoutOfOneHundredPoints)
{
    // The size follows from the count: 4 bytes for the number and 12 for each point, 4 + 100 · 12
    // = 1204.
    for (int id : {504, 505, 507, 508, 509}) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(orvena::volume::FindProgramResource("VOLCONTOUR", id, &data, &size)) << id;
        EXPECT_EQ(size, 1204u) << id;
        int32_t count = 0;
        // Copies the bytes instead of casting the pointer, so the data needs no particular
        // alignment.
        std::memcpy(&count, data, 4);
        EXPECT_EQ(count, 100) << id;
    }
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Type and number must both match: 506 is not among the contours, and 505 exists but not under
    // the type "CONTOUR".
    EXPECT_FALSE(orvena::volume::FindProgramResource("VOLCONTOUR", 506, &data, &size));
    EXPECT_FALSE(orvena::volume::FindProgramResource("CONTOUR", 505, &data, &size));
}

// The ring builder's circle (529) and ellipse (530): 50 points in z = 0 from
// (1, 0, 0) counter-clockwise every 7.2 degrees, the ellipse 1.1 high.
TEST(CCastVolumeProfiles, RingProfilesHoldFiftyPointsInTheXYPlane)
{
    // Pairs the resource number with the height of its ellipse; fifty steps of 7.2 degrees make
    // exactly one turn.
    for (const auto& [id, yScale] : {std::pair{529, 1.0}, std::pair{530, 1.1}}) {
        CCastVolume volume;
        CObjPtCloud profile;
        ASSERT_EQ(volume.LoadProfileResource(id, profile), 0) << id;
        ASSERT_EQ(profile.GetNumPoints(), 50) << id;
        for (int k = 0; k < 50; ++k) {
            const double t = 7.2 * k * M_PI / 180.0;
            const CORVAPt& p = profile.m_vPoints[static_cast<size_t>(k)];
            EXPECT_NEAR(p.x, std::cos(t), 1e-6) << id << " " << k;
            EXPECT_NEAR(p.y, yScale * std::sin(t), 1e-6) << id << " " << k;
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_EQ(p.tag, 0);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
        // The first point is compared exactly, without the tolerance used in the loop.
        EXPECT_EQ(profile.m_vPoints[0].x, 1.0f);
        EXPECT_EQ(profile.m_vPoints[0].y, 0.0f);
    }
}

TEST(CCastVolumeProfiles, ConstructorLoadsTheSlotsInTheirOrder)
{
    // No load call follows: the constructor alone has to fill the five slots.
    CCastVolume volume;
    ASSERT_EQ(volume.m_vProfiles.size(), 5u);
    for (const CObjPtCloud& slot : volume.m_vProfiles) {
        ASSERT_EQ(slot.GetNumPoints(), 100);
        for (const CORVAPt& p : slot.m_vPoints) {
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.nx, 0.0f);
            EXPECT_EQ(p.tag, 0);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
    }
    // Circle and ellipses by their formula; every contour turns
    // counter-clockwise in (y, z).
    const double yScale[5] = {1.0, 0.0, 0.5, 1.5, 0.0};
    // Only these slots follow the formula; slots 1 and 4 have tests of their own, and their 0 in
    // yScale is not read.
    for (int slot : {0, 2, 3})
        for (int k = 0; k < 100; ++k) {
            // The outline starts just past the +z axis: at k = 0 the circle has y = -0.009 and z =
            // 0.99996. A hundred steps of 3.6 degrees complete the turn.
            const double theta = (90.524 + 3.6 * k) * M_PI / 180.0;
            const CORVAPt& p = volume.m_vProfiles[static_cast<size_t>(slot)].m_vPoints[static_cast<size_t>(k)];
            EXPECT_NEAR(p.y, yScale[slot] * std::cos(theta), 1e-6) << slot << " " << k;
            EXPECT_NEAR(p.z, std::sin(theta), 1e-6) << slot << " " << k;
        }
    // The outline is a polygon inscribed in the circle, with area 50 · sin(3.6°) = 3.1395. That is
    // 0.002 below pi, so the tolerance covers it.
    EXPECT_NEAR(ShoelaceYZ(volume.m_vProfiles[0]), M_PI, 0.01);
    EXPECT_NEAR(ShoelaceYZ(volume.m_vProfiles[2]), 0.5 * M_PI, 0.01);
    EXPECT_NEAR(ShoelaceYZ(volume.m_vProfiles[3]), 1.5 * M_PI, 0.01);
}

// Checks twelve tabulated points first, then properties of the whole outline, so a wrong point
// between two table entries is caught as well.
TEST(CCastVolumeProfiles, HalfDropMatchesItsTableFlanksAndArea)
{
    CCastVolume volume;
    const CObjPtCloud& drop = volume.m_vProfiles[1];
    ASSERT_EQ(drop.GetNumPoints(), 100);
    const Tabulated table[] = {{0, -0.99309f, -0.29957f}, {10, -0.68908f, -0.78436f}, {20, -0.04847f, -0.99997f},
                               {30, 0.61690f, -0.83383f}, {40, 0.97800f, -0.37283f},  {47, 0.96079f, 0.00717f},
                               {50, 0.88262f, 0.16014f},  {60, 0.54436f, 0.64370f},   {63, 0.44272f, 0.78870f},
                               {70, 0.04851f, 0.99842f},  {80, -0.49906f, 0.70934f},  {90, -0.83809f, 0.22609f}};
    for (const Tabulated& t : table) {
        EXPECT_NEAR(drop.m_vPoints[static_cast<size_t>(t.k)].y, t.y, 1e-5) << t.k;
        EXPECT_NEAR(drop.m_vPoints[static_cast<size_t>(t.k)].z, t.z, 1e-5) << t.k;
    }
    EXPECT_NEAR(ShoelaceYZ(drop), 2.92, 0.01);
    for (int k = 0; k < 100; ++k) {
        // The modulo includes the step from point 99 back to point 0, so a gap or a doubled point
        // at the seam would fail.
        const float step = Distance(drop.m_vPoints[static_cast<size_t>(k)], drop.m_vPoints[(k + 1) % 100]);
        EXPECT_GE(step, 0.055f) << k;
        EXPECT_LE(step, 0.072f) << k;
        EXPECT_LE(std::fabs(drop.m_vPoints[static_cast<size_t>(k)].y), 1.01f);
        EXPECT_LE(std::fabs(drop.m_vPoints[static_cast<size_t>(k)].z), 1.01f);
    }
    // The flanks: 47 to 63 nearly straight (straight from 50 on), 80 to 90
    // straight, in steps of 0.059.
    EXPECT_LT(DeviationFromChord(drop, 47, 63), 0.025f);
    // The same flank without its first three points has to be straight to a thousandth, 25 times
    // tighter than the whole range above.
    EXPECT_LT(DeviationFromChord(drop, 50, 63), 1e-3f);
    EXPECT_LT(DeviationFromChord(drop, 80, 90), 1e-5f);
    for (int k = 50; k < 63; ++k)
        EXPECT_NEAR(Distance(drop.m_vPoints[static_cast<size_t>(k)], drop.m_vPoints[static_cast<size_t>(k) + 1]),
                    0.0590f, 5e-4f)
            << k;
    for (int k = 80; k < 90; ++k)
        EXPECT_NEAR(Distance(drop.m_vPoints[static_cast<size_t>(k)], drop.m_vPoints[static_cast<size_t>(k) + 1]),
                    0.0590f, 5e-4f)
            << k;
    // The round end about (0, 0.43).
    for (int k = 64; k < 80; ++k) {
        // With a radius of 0.575 about z = 0.43 the top comes to z = 1.005. Point 70 at (0.0485,
        // 0.9984) lies 0.571 from the centre.
        const CORVAPt& p = drop.m_vPoints[static_cast<size_t>(k)];
        EXPECT_NEAR(std::hypot(p.y, p.z - 0.43f), 0.575f, 0.03f) << k;
    }
}

// Point 0 is one end of the flat side and point 34 the other; the side runs along z at a nearly
// constant y of 0.54.
TEST(CCastVolumeProfiles, WedgeMatchesItsTableFlatSideAndArea)
{
    CCastVolume volume;
    const CObjPtCloud& wedge = volume.m_vProfiles[4];
    ASSERT_EQ(wedge.GetNumPoints(), 100);
    const Tabulated table[] = {{0, 0.54042f, -1.03717f},   {10, 0.53965f, -0.42334f},  {20, 0.53889f, 0.19050f},
                               {30, 0.53812f, 0.80433f},   {34, 0.53782f, 1.04986f},   {40, 0.22380f, 1.04014f},
                               {50, -0.27841f, 0.72916f},  {60, -0.72372f, 0.30668f},  {67, -1.00418f, -0.00225f},
                               {70, -0.87863f, -0.13467f}, {80, -0.43905f, -0.56311f}, {90, 0.00053f, -0.99155f}};
    for (const Tabulated& t : table) {
        EXPECT_NEAR(wedge.m_vPoints[static_cast<size_t>(t.k)].y, t.y, 1e-5) << t.k;
        EXPECT_NEAR(wedge.m_vPoints[static_cast<size_t>(t.k)].z, t.z, 1e-5) << t.k;
    }
    EXPECT_NEAR(ShoelaceYZ(wedge), 2.15, 0.01);
    // From z = -1.037 to 1.050 in 34 steps makes 0.061 per step, which agrees with the spacing
    // checked below.
    EXPECT_LT(DeviationFromChord(wedge, 0, 34), 1e-5f);
    // Starts above the largest y of the outline, 0.541, so the first point already replaces it and
    // tip gets a valid index.
    float lowestY = 1.0f;
    int tip = -1;
    for (int k = 0; k < 100; ++k) {
        const CORVAPt& p = wedge.m_vPoints[static_cast<size_t>(k)];
        // Steps along the outline are 0.061; chords that cut a corner are
        // shorter.
        const float step = Distance(p, wedge.m_vPoints[(k + 1) % 100]);
        EXPECT_GE(step, 0.045f) << k;
        EXPECT_LE(step, 0.0625f) << k;
        EXPECT_LE(p.y, 0.541f);
        if (p.y < lowestY) {
            lowestY = p.y;
            tip = k;
        }
    }
    // The point farthest from the flat side is number 67 at y = -1.004, as in the table.
    EXPECT_EQ(tip, 67);
    // Runs towards positive z from its start on the flat side.
    EXPECT_GT(wedge.m_vPoints[1].z, wedge.m_vPoints[0].z);
}

TEST(CCastVolumeProfiles, UnknownResourceLeavesTheCloud)
{
    CCastVolume volume;
    CObjPtCloud cloud;
    const float p[3] = {1.0f, 2.0f, 3.0f};
    cloud.AddPoint(CORVAPt::At(p));
    // An unknown number returns -1 and must leave the cloud as it was, with its one point.
    EXPECT_EQ(volume.LoadProfileResource(531, cloud), -1);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[0].y, 2.0f);
    EXPECT_EQ(volume.LoadProfileResource(505, cloud), 0);
    // A successful load replaces the contents: 100 points and not 101, so the earlier point is
    // gone.
    EXPECT_EQ(cloud.GetNumPoints(), 100);
}

// ---- profile values -------------------------------------------------------------

TEST(CCastVolumeValues, HeightInTheLowAndHalfWidthInTheHighBits)
{
    // Stored as thousandths: 1250 for the height and 750 for the half-width, or 750 · 65536 + 1250
    // as one number.
    const int32_t tag = CCastVolume::PackProfileValues(1.25f, 0.75f);
    EXPECT_EQ(tag & 0xFFFF, 1250);
    // The mask is needed because the tag is signed: from a half-width of 32.768 on the top bit is
    // set, and the shift would fill with ones.
    EXPECT_EQ((tag >> 16) & 0xFFFF, 750);
    EXPECT_FLOAT_EQ(CCastVolume::GetTagHeight(tag), 1.25f);
    EXPECT_FLOAT_EQ(CCastVolume::GetTagHalfWidth(tag), 0.75f);
    // Half a thousandth rounds away from zero (0.0025 is not exact in float:
    // use values whose x 1000 lies on .5 exactly).
    EXPECT_EQ(CCastVolume::PackProfileValues(0.0625f, 0.0f), 63);
    EXPECT_EQ(CCastVolume::PackProfileValues(0.0f, 0.0625f), 63 << 16);
    // Values outside 16 bits are clamped and do not run into the other half: -1 becomes 0 and 70
    // becomes 65535, which reads back as 65.535.
    EXPECT_EQ(CCastVolume::PackProfileValues(-1.0f, 70.0f), static_cast<int32_t>(65535u << 16));
}

// ---- closed sweep ---------------------------------------------------------------

TEST(CCastVolumeSweep, LiftPutsTheBeadTopAtTheFactoredHeight)
{
    const float height = 1.2f, halfWidth = 0.8f;
    // The lift moves the bead up by factor times the height, with 0.05 taken off. For height 1.2
    // and factor 0.5 the top lies at 1.8 - 0.05 = 1.75 and the bottom at -0.6 - 0.05 = -0.65.
    struct Case {
        float factor, top, bottom;
    } cases[] = {{0.0f, height - 0.05f, -height - 0.05f}, {0.5f, 1.5f * height - 0.05f, -0.5f * height - 0.05f}};
    for (const Case& c : cases) {
        CObjPtCloud curve = MakeCurve(200, true, CircleAt, height, halfWidth, 0);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.SweepProfileAlongCurve(curve, mesh, c.factor), 0);
        ASSERT_GT(mesh.GetNumTriangles(), 0);
        // Start values beyond any coordinate of the mesh, so the first vertex sets all four
        // limits.
        float zmin = 1e9f, zmax = -1e9f, rmin = 1e9f, rmax = 0.0f;
        for (const CORVAPt& p : mesh.m_vPoints) {
            zmin = std::min(zmin, p.z);
            zmax = std::max(zmax, p.z);
            // The curve is a circle about the z axis, so the distance from that axis measures the
            // bead across its width, and the expected span is 2 · 0.8 = 1.6.
            rmin = std::min(rmin, std::hypot(p.x, p.y));
            rmax = std::max(rmax, std::hypot(p.x, p.y));
        }
        EXPECT_NEAR(zmax, c.top, 0.01f) << c.factor;
        EXPECT_NEAR(zmin, c.bottom, 0.01f) << c.factor;
        // Across the curve the half-width, on a circle slightly inside the
        // curve's polygon.
        EXPECT_NEAR(rmax - rmin, 2.0f * halfWidth, 0.02f) << c.factor;
        // The input is not changed.
        EXPECT_EQ(curve.GetNumPoints(), 200);
        // The input lies at z = 0; another value here would mean that the sweep had lifted the
        // caller's curve instead of a copy.
        EXPECT_EQ(curve.m_vPoints[0].z, 0.0f);
    }
}

// Closed, manifold and consistently oriented only describe how the triangles connect, so the
// crossing test on the real geometry is needed as well.
TEST(CCastVolumeSweep, WavyClosedBeadIsAClosedManifoldSolidWithoutCrossings)
{
    for (float factor : {0.0f, 0.5f}) {
        CObjPtCloud curve = MakeCurve(400, true, WavyAt, 1.0f, 0.7f, 0);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.SweepProfileAlongCurve(curve, mesh, factor), 0);
        ASSERT_GT(mesh.GetNumTriangles(), 1000);
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed) << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << check.Describe();
        EXPECT_TRUE(check.oriented) << check.Describe();
        EXPECT_FALSE(SelfIntersects(mesh)) << factor;
        // A lower bound that catches a collapsed bead. The section is about pi · 1 · 0.7 = 2.2 and
        // the circle of radius 15 is 94.2 long, together about 207; half of that, 104, is
        // required. The absolute value makes the check independent of the winding.
        EXPECT_GT(std::fabs(orvena::test::SignedVolume(mesh)), 0.5 * M_PI * 0.7 * 2.0 * M_PI * 15.0);
    }
}

TEST(CCastVolumeSweep, PointsFarFromTheInputCollapseOntoTheCurve)
{
    // Two of the input's four points: the resampled points near the far
    // corners have no input point within 2 mm and take height 0.
    CObjPtCloud curve;
    // Edges are 10 mm long, so the middle of an edge is 5 mm from the nearest input point and well
    // beyond the 2 mm reach.
    const float corners[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const auto& c : corners)
        curve.AddPoint(CORVAPt::At(c, CCastVolume::PackProfileValues(1.0f, 1.0f), up));
    curve.SetObjectTag(0);
    CCastVolume volume;
    CObjTriMesh mesh;
    ASSERT_EQ(volume.SweepProfileAlongCurve(curve, mesh, 0.0f), 0);
    // Midway along an edge the bead has shrunk to its centre line.
    bool nearMiddle = false;
    // Looks at vertices around x = 5 on the lower edge. The collapsed bead lies at z = -0.05
    // because the fixed offset of the lift remains, hence the + 0.05 before comparing.
    for (const CORVAPt& p : mesh.m_vPoints)
        if (std::fabs(p.x - 5.0f) < 0.3f && std::fabs(p.y) < 1.5f)
            nearMiddle = nearMiddle || std::fabs(p.z + 0.05f) > 0.2f;
    EXPECT_FALSE(nearMiddle);
}

TEST(CCastVolumeSweep, InvalidInputGivesAnEmptyMesh)
{
    // What is swept and the return value expected for it; emptySlot clears contour 2, the one that
    // its case selects.
    struct Case {
        const char* what;
        int profile;
        int points;
        bool emptySlot;
        int expected;
    } cases[] = {
        {"one point", 0, 1, false, 0},    {"profile -1", -1, 100, false, -1}, {"generated triangle", 5, 100, false, -1},
        {"profile 6", 6, 100, false, -1}, {"empty slot", 2, 100, true, -1},
    };
    for (const Case& c : cases) {
        // The generated triangle is refused by this closed sweep but accepted by BuildSweptSolid,
        // and a single point counts as nothing to do, result 0, rather than as a failure.
        CObjPtCloud curve = MakeCurve(c.points, true, CircleAt, 1.0f, 1.0f, c.profile);
        CCastVolume volume;
        if (c.emptySlot)
            volume.m_vProfiles[2].Clear();
        // Starts from a filled mesh, so the counts of 0 prove that the call emptied it on the
        // refused input too.
        CObjTriMesh mesh = orvena::test::MakeCube();
        EXPECT_EQ(volume.SweepProfileAlongCurve(curve, mesh, 0.0f), c.expected) << c.what;
        EXPECT_EQ(mesh.GetNumTriangles(), 0) << c.what;
        EXPECT_EQ(mesh.GetNumPoints(), 0) << c.what;
    }
    // A closed curve shorter than the 1 mm spacing gives one ring.
    CObjPtCloud tiny = MakeCurve(
        3, true,
        [](double s, float* p, float* n) {
            CircleAt(s, p, n);
            // Scaled from radius 10 to 0.1, the three points form a triangle with a perimeter of
            // about 0.52 mm.
            p[0] *= 0.01f;
            p[1] *= 0.01f;
        },
        1.0f, 1.0f, 0);
    CCastVolume volume;
    CObjTriMesh mesh;
    // One ring cannot be joined to another, so this is reported as a failure although the input
    // itself has enough points.
    EXPECT_EQ(volume.SweepProfileAlongCurve(tiny, mesh, 0.0f), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
}

// ---- open sweep -----------------------------------------------------------------

TEST(CCastVolumeOpen, CapsHaveTenRingsUpToSinPiOver22)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The input points are already 1 mm apart, so the resampled curve keeps all eleven and the
    // frames can be counted from that.
    CObjPtCloud curve = MakeCurve(11, false, LineAt(10.0f, up), 1.0f, 0.8f, 0);
    // The last input point is wider: only mode 0 uses it for its cap.
    curve.m_vPoints.back().tag = CCastVolume::PackProfileValues(1.0f, 1.6f);
    std::vector<float> angles(11, 0.0f);
    for (int mode : {0, 1}) {
        CCastVolume volume;
        // The mode has to be set before the build, which uses it for the caps of the mesh measured
        // at the end.
        volume.m_nEndCapMode = mode;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(curve, angles, mesh), 0);
        const int n = volume.m_SweptCurve.GetNumPoints();
        ASSERT_EQ(n, 11);
        CObjPtCloud frames;
        std::vector<float> frameAngles;
        // Called once more on the stored curve to look at the frames themselves, which
        // BuildSweptSolid does not hand out.
        volume.BuildFramesWithEndCaps(mode, frames, frameAngles);
        // Ten cap frames before the curve and ten after it; the angles have to grow with them, one
        // per frame.
        ASSERT_EQ(frames.GetNumPoints(), n + 20);
        ASSERT_EQ(frameAngles.size(), static_cast<size_t>(n + 20));
        const CORVAPt& first = volume.m_SweptCurve.m_vPoints.front();
        const CORVAPt& last = volume.m_SweptCurve.m_vPoints.back();
        const float w0 = CCastVolume::GetTagHalfWidth(first.tag);
        const float we = CCastVolume::GetTagHalfWidth(last.tag);
        // Mode 0 makes each cap as long as the half-width at its own end; mode 1 gives both a
        // quarter of the half-width at the start, 0.25 · 0.8 = 0.2.
        const float capStart = w0, capEnd = mode == 0 ? we : 0.25f * w0;
        const float capLength0 = mode == 0 ? capStart : 0.25f * w0;
        // k counts from the tip inwards at both ends: k = 1 is the first frame at the start and
        // the last frame, n + 19, at the end. The angle phi grows from 8.2 to 81.8 degrees, so the
        // rings widen with the sine and move closer to the curve's end with the cosine.
        for (int k = 1; k <= 10; ++k) {
            const double phi = k * M_PI / 22.0;
            const CORVAPt& s = frames.m_vPoints[static_cast<size_t>(k - 1)];
            EXPECT_NEAR(s.x, first.x - std::cos(phi) * capLength0, 1e-5) << k;
            // Tags hold thousandths, so rounding alone can be off by 0.0005; the tolerance lies
            // just above that.
            EXPECT_NEAR(CCastVolume::GetTagHeight(s.tag), std::sin(phi) * 1.0, 6e-4) << k;
            EXPECT_NEAR(CCastVolume::GetTagHalfWidth(s.tag), std::sin(phi) * w0, 6e-4) << k;
            const CORVAPt& e = frames.m_vPoints[static_cast<size_t>(n + 20 - k)];
            EXPECT_NEAR(e.x, last.x + std::cos(phi) * capEnd, 1e-5) << k;
            EXPECT_NEAR(CCastVolume::GetTagHalfWidth(e.tag), std::sin(phi) * we, 6e-4) << k;
        }
        // The tip: sin(pi/22) of the size, 0.990 of the cap length out.
        EXPECT_NEAR(first.x - frames.m_vPoints[0].x, 0.990 * capLength0, 1e-3);
        EXPECT_NEAR(CCastVolume::GetTagHeight(frames.m_vPoints[0].tag), 0.142, 1e-3);
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed) << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << check.Describe();
        float xmin = 1e9f, xmax = -1e9f;
        for (const CORVAPt& p : mesh.m_vPoints) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
        }
        // The mesh has to reach exactly as far as the tip frames: in mode 0 to x = -0.792, in mode
        // 1 to -0.198.
        EXPECT_NEAR(xmin, -0.990f * capLength0, 0.01f);
        EXPECT_NEAR(xmax, 10.0f + 0.990f * capEnd, 0.01f);
    }
}

TEST(CCastVolumeOpen, SweptSolidAlongAnArcIsClosed)
{
    // Runs through the five contours and the generated triangle, as the open sweep accepts all
    // six.
    for (int profile : {0, 1, 2, 3, 4, 5}) {
        CObjPtCloud curve = MakeCurve(30, false, ArcAt(8.0, 0.25), 1.0f, 1.0f, profile);
        // A constant angle below the limit stays 0.2 under any interpolation or clamping, so every
        // resampled point can be checked without knowing where it lies.
        std::vector<float> angles(30, 0.2f);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(curve, angles, mesh), 0) << profile;
        EXPECT_EQ(volume.m_SweptCurve.GetObjectTag(), profile);
        ASSERT_GT(mesh.GetNumTriangles(), 0) << profile;
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed) << profile << " " << check.Describe();
        EXPECT_TRUE(check.edgeManifold) << profile << " " << check.Describe();
        EXPECT_TRUE(check.oriented) << profile << " " << check.Describe();
        // About 1 mm apart (never closer) along the 12.6 mm arc of 0.43 mm
        // segments.
        const int n = volume.m_SweptCurve.GetNumPoints();
        EXPECT_GE(n, 10) << profile;
        EXPECT_LE(n, 14) << profile;
        // Points and angles are resampled together and must keep the same count, since they are
        // read by the same index.
        EXPECT_EQ(volume.m_vPointAngles.size(), static_cast<size_t>(n));
        for (float a : volume.m_vPointAngles)
            EXPECT_FLOAT_EQ(a, 0.2f);
    }
}

// Only the resampling is run here, without a mesh, so its output can be compared with the linear
// functions put in.
TEST(CCastVolumeOpen, PrepareInterpolatesValuesAnglesAndClampsAngles)
{
    // 33 points 0.125 mm apart along 4 mm: height 1 + x/4, half-width
    // 1.5 - x/8, angle x/2 at x.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud curve = MakeCurve(33, false, LineAt(4.0f, up), 1.0f, 1.0f, 0);
    std::vector<float> angles;
    for (CORVAPt& p : curve.m_vPoints) {
        // Replaces the constant sizes from MakeCurve. At whole x both functions give whole
        // thousandths, so packing loses nothing at the points compared.
        p.tag = CCastVolume::PackProfileValues(1.0f + 0.25f * p.x, 1.5f - 0.125f * p.x);
        // Rises to 2 at x = 4, above the limit, so the later points test the clamp and the earlier
        // ones the interpolation.
        angles.push_back(0.5f * p.x);
    }
    CCastVolume volume;
    ASSERT_EQ(volume.PrepareSweptCurve(curve, angles), 0);
    // 0, 1, 2, 3, 4, and the end point, which replaces the point before it.
    ASSERT_EQ(volume.m_SweptCurve.GetNumPoints(), 5);
    ASSERT_EQ(volume.m_vPointAngles.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const CORVAPt& p = volume.m_SweptCurve.m_vPoints[static_cast<size_t>(k)];
        EXPECT_NEAR(p.x, static_cast<float>(k), 1e-5f) << k;
        EXPECT_NEAR(CCastVolume::GetTagHeight(p.tag), 1.0f + 0.25f * k, 1e-6f) << k;
        EXPECT_NEAR(CCastVolume::GetTagHalfWidth(p.tag), 1.5f - 0.125f * k, 1e-6f) << k;
        EXPECT_NEAR(p.nz, 1.0f, 1e-5f) << k;
        // Expected is the smaller of the interpolated angle and the volume's own limit: 0.5 at k =
        // 1 stays, 1.0 at k = 2 is cut.
        EXPECT_NEAR(volume.m_vPointAngles[static_cast<size_t>(k)], std::min(0.5f * k, volume.m_fAngleMax), 1e-5f) << k;
    }
}

TEST(CCastVolumeOpen, InvalidInputGivesMinusOneAndAnEmptyMesh)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // The angles field is the number of angles passed, which may differ from the number of points;
    // nine for ten points has to be refused.
    struct Case {
        const char* what;
        int profile;
        size_t angles;
        bool emptySlot;
        int points;
        int expected;
    } cases[] = {
        {"one point", 0, 1, false, 1, 0},    {"profile -1", -1, 10, false, 10, -1},
        {"profile 6", 6, 10, false, 10, -1}, {"short angles", 0, 9, false, 10, -1},
        {"no angles", 5, 0, false, 10, -1},  {"empty slot", 4, 10, true, 10, -1},
    };
    for (const Case& c : cases) {
        CObjPtCloud curve = MakeCurve(c.points, false, LineAt(9.0f, up), 1.0f, 1.0f, c.profile);
        std::vector<float> angles(c.angles, 0.0f);
        CCastVolume volume;
        if (c.emptySlot)
            volume.m_vProfiles[4].Clear();
        // Filled beforehand, so a count of 0 shows that the mesh is emptied in each of these
        // cases, including the single point that returns 0.
        CObjTriMesh mesh = orvena::test::MakeCube();
        EXPECT_EQ(volume.BuildSweptSolid(curve, angles, mesh), c.expected) << c.what;
        EXPECT_EQ(mesh.GetNumTriangles(), 0) << c.what;
    }
}

TEST(CCastVolumeOpen, RingsFlipWhenMostCrossProductsPointDown)
{
    // Travel along +x. Normals +z: N x d along +y, no flip, B = +y.
    // Normals +y: N x d along -z at every frame, flip -1, the profile's z
    // axis turns to +z. The half-drop's broad part lies at its negative z.
    const float upZ[3] = {0.0f, 0.0f, 1.0f};
    const float upY[3] = {0.0f, 1.0f, 0.0f};
    // Mean of the vertex coordinates along y (axis 1) or z. It is not the centre of volume, but it
    // shifts towards the side where the contour lies, and that is enough to tell the two
    // directions apart.
    auto meanOf = [](const CObjTriMesh& mesh, int axis) {
        double sum = 0.0;
        for (const CORVAPt& p : mesh.m_vPoints)
            sum += axis == 1 ? p.y : p.z;
        return sum / static_cast<double>(mesh.m_vPoints.size());
    };
    std::vector<float> angles(11, 0.0f);
    // Kept outside the blocks because the second solid is compared with the mean of the first.
    double unflipped = 0.0;
    {
        CObjPtCloud curve = MakeCurve(11, false, LineAt(10.0f, upZ), 1.0f, 1.0f, 1);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(curve, angles, mesh), 0);
        unflipped = meanOf(mesh, 1);
        // With normals +z the contour's z axis becomes +y, so its broad part at negative z pulls
        // the mean to negative y.
        EXPECT_LT(unflipped, -0.03);
    }
    {
        // The same contour and line with the normals turned to +y. After the flip the mean along z
        // has to equal the earlier mean along y, sign included.
        CObjPtCloud curve = MakeCurve(11, false, LineAt(10.0f, upY), 1.0f, 1.0f, 1);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(curve, angles, mesh), 0);
        // Without the flip the broad part would lie at +z.
        EXPECT_NEAR(meanOf(mesh, 2), unflipped, 1e-4);
    }
    {
        // Profile 5 never flips: with normals +y its z axis is -z, so a
        // positive tilt moves the apex (h above the curve along +y) to -z.
        CObjPtCloud curve = MakeCurve(11, false, LineAt(10.0f, upY), 1.0f, 1.0f, 5);
        std::vector<float> tilted(11, 0.5f);
        CCastVolume volume;
        CObjTriMesh mesh;
        ASSERT_EQ(volume.BuildSweptSolid(curve, tilted, mesh), 0);
        // Finds the highest vertex along the normal +y in the middle of the line; x between 4 and
        // 6 keeps the caps out of the search.
        const CORVAPt* apex = &mesh.m_vPoints[0];
        for (const CORVAPt& p : mesh.m_vPoints)
            if (p.x > 4.0f && p.x < 6.0f && p.y > apex->y)
                apex = &p;
        EXPECT_NEAR(apex->y, 1.0f, 1e-3f);
        // The tilt shifts the apex sideways by height times tan(0.5) = 0.546, and the minus sign
        // comes from the z axis that is not flipped.
        EXPECT_NEAR(apex->z, -std::tan(0.5f), 1e-3f);
    }
}

// ---- generated triangle -----------------------------------------------------------

TEST(CCastVolumeTriangle, ApexIsPoint21AndTheSidesPassTheHalfWidths)
{
    // The outline has 8 steps along the base and 13 along each side, 8 + 13 + 13 = 34 points, so
    // the corners are points 0, 8 and 21.
    CCastVolume volume;
    CObjPtCloud ring;
    volume.BuildTriangleProfile(1.5f, 2.0f, 0.0f, ring);
    ASSERT_EQ(ring.GetNumPoints(), 34);
    // The apex lies at minus the height; the base is on the other side of y = 0.
    EXPECT_FLOAT_EQ(ring.m_vPoints[21].y, -1.5f);
    EXPECT_FLOAT_EQ(ring.m_vPoints[21].z, 0.0f);
    // Base corners at y = 0.5, the sides through (0, -w/2) and (0, w/2).
    const float c = (1.5f + 0.5f) / 1.5f;
    // Similar triangles give the base width: the half-width 1 at distance 1.5 from the apex grows
    // to 2 / 1.5 = 1.333 at distance 2.
    EXPECT_FLOAT_EQ(ring.m_vPoints[0].y, 0.5f);
    EXPECT_NEAR(ring.m_vPoints[0].z, -1.0f * c, 1e-6f);
    EXPECT_NEAR(ring.m_vPoints[8].z, 1.0f * c, 1e-6f);
    for (const CORVAPt& p : ring.m_vPoints)
        EXPECT_EQ(p.x, 0.0f);
    // Symmetric about z = 0: point 8 + k on B->C mirrors point 21 + k on
    // C->A read backwards.
    for (int k = 1; k < 13; ++k) {
        // For k = 1 this pairs point 9 with point 33, for k = 12 point 20 with point 22; only z
        // changes its sign.
        EXPECT_NEAR(ring.m_vPoints[static_cast<size_t>(8 + k)].y, ring.m_vPoints[static_cast<size_t>(34 - k)].y, 1e-5f);
        EXPECT_NEAR(ring.m_vPoints[static_cast<size_t>(8 + k)].z, -ring.m_vPoints[static_cast<size_t>(34 - k)].z,
                    1e-5f);
    }
    // A tilt moves the apex sideways by h tan(alpha), the sides still meet
    // y = 0 at -w/2 and +w/2 in total width w.
    volume.BuildTriangleProfile(1.5f, 2.0f, 0.3f, ring);
    // The shift is 1.5 · 0.3093 = 0.464. The corners then lie at z = -1.488 and 1.179, still 2.667
    // apart like the untilted base.
    const float s = 1.5f * std::tan(0.3f);
    EXPECT_NEAR(ring.m_vPoints[21].z, s, 1e-6f);
    EXPECT_NEAR(ring.m_vPoints[0].z, s + (-1.0f - s) * c, 1e-5f);
    EXPECT_NEAR(ring.m_vPoints[8].z, s + (1.0f - s) * c, 1e-5f);
    // No height: a finite outline instead of a division by zero.
    volume.BuildTriangleProfile(0.0f, 2.0f, 0.0f, ring);
    // The apex and the line y = 0 coincide at height 0, so the widening factor (h + 0.5) / h has
    // no value there; the outline only has to stay finite.
    for (const CORVAPt& p : ring.m_vPoints)
        EXPECT_TRUE(std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(CCastVolumeTriangle, FinishLineFollowsTheGuide)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud curve = MakeCurve(21, false, LineAt(20.0f, up), 1.0f, 1.0f, 5);
    std::vector<float> angles(21, 0.0f);
    CCastVolume volume;
    CObjTriMesh mesh;
    ASSERT_EQ(volume.BuildSweptSolid(curve, angles, mesh), 0);
    // Guide: the swept curve 2 mm up, with 10 points before and after.
    CObjPtCloud guide;
    // The 41 points lie 0.5 mm apart and run from x = 0 to x = 20, the full length of the swept
    // line.
    for (int k = -10; k <= 30; ++k) {
        const float p[3] = {static_cast<float>(k) * 0.5f + 5.0f, 0.0f, 2.0f};
        guide.AddPoint(CORVAPt::At(p));
    }
    volume.BuildFinishLineSolidAlongGuide(guide, mesh);
    ASSERT_GT(mesh.GetNumPoints(), 0);
    // Each ring is a triangle outline of 34 points, so a remainder would mean an incomplete ring.
    EXPECT_EQ(mesh.GetNumPoints() % 34, 0);
    float zmax = -1e9f;
    for (const CORVAPt& p : mesh.m_vPoints)
        zmax = std::max(zmax, p.z);
    // The swept curve lies at z = 0 with height 1; a highest vertex at z = 2 shows that the apex
    // follows the guide and not the stored height.
    EXPECT_NEAR(zmax, 2.0f, 1e-4f);
    const orvena::test::MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed) << check.Describe();
    // Too short a guide for its ends and middle: nothing to pair.
    CObjPtCloud shortGuide;
    // Twenty-one points are the ten for each end and a single one between them.
    shortGuide.m_vPoints.assign(guide.m_vPoints.begin(), guide.m_vPoints.begin() + 21);
    volume.BuildFinishLineSolidAlongGuide(shortGuide, mesh);
    // The mesh still held the previous solid, so a count of 0 shows that it is cleared even when
    // nothing is built.
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    // Any other profile: nothing happens.
    volume.m_SweptCurve.SetObjectTag(0);
    // The cube's 12 triangles have to survive: with another profile the call returns without
    // clearing the mesh, unlike with the short guide.
    CObjTriMesh untouched = orvena::test::MakeCube();
    volume.BuildFinishLineSolidAlongGuide(guide, untouched);
    EXPECT_EQ(untouched.GetNumTriangles(), 12);
}

}   // namespace
