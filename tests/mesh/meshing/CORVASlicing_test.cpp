// The slicer: slice positions over the objects' extent (the example -10.6 to
// 25.3 at distance 1: offset 10, count 36), the sections of meshes and clouds
// sorted into their sets with source index, status and colour, the same
// curves as a cut of the whole mesh, trimming of empty sets with the offset
// held to the sets left, items beyond the slice positions, refused
// parameters, and the parameter step that opens the slicing tool.

#include "mesh/meshing/CORVASlicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::platform::DialogModel;

// With the reference point at the origin and a unit normal along +z, the distance along the normal
// is simply a point's z, so plane k of a run with slice distance s lies at z = k * s.
constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kZ[3] = {0.0f, 0.0f, 1.0f};

// A closed box [x0, x1] x [y0, y1] x [z0, z1]: its side triangles run over
// the whole height, so every plane z = c inside cuts one closed loop.
CObjTriMesh MakeBox(float x0, float x1, float y0, float y1, float z0, float z1)
{
    CObjTriMesh mesh;
    // The bits of k pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so k = 5 is (x1, y0,
    // z1). The face table below relies on this numbering.
    for (int k = 0; k < 8; ++k) {
        const float p[3] = {(k & 1) ? x1 : x0, (k & 2) ? y1 : y0, (k & 4) ? z1 : z0};
        mesh.AddVertex(CORVAPt::At(p));
    }
    // Each row walks round one face, counter-clockwise seen from outside, so the split along
    // f[0]-f[2] gives two triangles with outward winding. The first two rows are the bottom and
    // the top, the other four the sides.
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        mesh.m_vTriangles.emplace_back(f[0], f[1], f[2]);
        mesh.m_vTriangles.emplace_back(f[0], f[2], f[3]);
    }
    // Both calls read the finished geometry, so they have to follow the last vertex and triangle.
    // The slicer's extent depends on the box stored here.
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Points on a vertical cylinder of radius 5, rows at z = k / 10 (exact at the
// whole millimetres) from z0 to z1.
CObjPtCloud MakeCylinderCloud(int rowFrom, int rowTo)
{
    CObjPtCloud cloud;
    // Both row limits are included: MakeCylinderCloud(0, 30) gives 31 rows of 36 points, with z
    // from 0 to 3.
    for (int k = rowFrom; k <= rowTo; ++k)
        for (int a = 0; a < 36; ++a) {
            // The factor is ten degrees in radians, so 36 steps close the ring. Neighbours on a
            // ring are about 0.87 apart but rows only 0.1, which makes the nearest neighbour of a
            // point the one above or below it.
            const float angle = static_cast<float>(a) * 0.17453292f;
            const float p[3] = {5.0f * std::cos(angle), 5.0f * std::sin(angle), static_cast<float>(k) / 10.0f};
            cloud.AddPoint(CORVAPt::At(p));
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Returns the largest deviation in z over the section's points. The cast is unchecked, so the
// section must be a point cloud. A section without points gives 0, so a test that needs points has
// to check their number as well.
float MaxDistanceFromHeight(const CORVAObject* section, float z)
{
    float worst = 0.0f;
    for (const CORVAPt& p : static_cast<const CObjPtCloud*>(section)->m_vPoints)
        worst = std::max(worst, std::fabs(p.z - z));
    return worst;
}

// GoogleTest builds a new fixture for each test, so captured text and status records do not carry
// over between tests. The reference is bound to a member of capture, which therefore has to stay
// declared before it.
struct SlicingTest : ::testing::Test {
    orvena::test::MonitorCapture capture;
    orvena::platform::testing::TestServices& services = capture.services;
};

TEST_F(SlicingTest, TheExtentExampleGivesOffsetTenAndThirtySixSets)
{
    // The whole planes between -10.6 and 25.3 run from -10 to 25, which makes 25 + 10 + 1 = 36
    // sets. The reference plane is number 0 and so sits at index 10.
    CObjTriMesh box = MakeBox(0.0f, 2.0f, 0.0f, 3.0f, -10.6f, 25.3f);
    box.SetMosaicIndex(4);
    const std::vector<CORVAObject*> objects{&box};
    CORVASlicing slicer;
    float min = 0.0f, max = 0.0f;
    ASSERT_TRUE(slicer.ComputeExtentAlongNormal(objects, kOrigin, kZ, min, max));
    EXPECT_FLOAT_EQ(min, -10.6f);
    EXPECT_FLOAT_EQ(max, 25.3f);
    int32_t count = 0, offset = 0;
    ASSERT_TRUE(slicer.GetSliceRange(objects, kOrigin, kZ, 1.0f, count, offset));
    EXPECT_EQ(count, 36);
    EXPECT_EQ(offset, 10);

    // Cleared so that the values checked next must come from SliceObjects and not from the
    // GetSliceRange call above.
    count = offset = 0;
    ASSERT_EQ(slicer.SliceObjects(objects, kOrigin, kZ, 1.0f, 1.0f, count, offset), CORVASlicing::SliceOk);
    EXPECT_EQ(count, 36);
    EXPECT_EQ(offset, 10) << "the reference plane's sections are in set 10";
    ASSERT_EQ(slicer.sliceSets.size(), 36u);
    for (size_t k = 0; k < slicer.sliceSets.size(); ++k) {
        SCOPED_TRACE(k);
        // A fatal check, because the next line reads element 0 of the set.
        ASSERT_EQ(slicer.sliceSets[k].size(), 1u) << "one closed loop per plane";
        const CORVAObject* section = slicer.sliceSets[k][0];
        EXPECT_EQ(section->GetStatus(), "Cross section 1");
        EXPECT_EQ(section->GetDisplayMode(), 5);
        EXPECT_EQ(section->GetMosaicIndex(), 4) << "the colour of the mesh it was cut from";
        EXPECT_EQ(section->GetSourceIndex(), 0);
        // A horizontal plane crosses the four upright edges of the box and the four diagonals of
        // its sides, so a full loop has more than the five points asked for.
        EXPECT_GE(static_cast<const CObjPtCloud*>(section)->GetNumPoints(), 5);
        // Set k holds plane k - offset: set 0 lies at z = -10, set 10 at z = 0 and set 35 at z =
        // 25.
        EXPECT_LT(MaxDistanceFromHeight(section, static_cast<float>(k) - 10.0f), 1e-4f);
    }
    EXPECT_TRUE(capture.Contains("Object 0, 36 slices: -10-25\n")) << capture.Text();
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Preprocessing 1/1 ...", "Ready"}));
    const std::vector<int> progress = services.status.Progress();
    ASSERT_FALSE(progress.empty());
    // The last report sets the progress back to 0. That is why the order check below stops one
    // entry before the end.
    EXPECT_EQ(progress.back(), 0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1)) << "per mille of the planes done";
    EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 1000);
    // A depth back at 0 together with a maximum of at least 1 shows that the wait cursor was shown
    // and that each start was matched by an end.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_GE(services.status.MaxWaitCursorDepth(), 1);
}

// Point sets compared as sorted triples (a closed loop may start elsewhere).
std::vector<std::array<float, 3>> SortedPoints(const std::vector<const CObjPtCloud*>& pieces)
{
    std::vector<std::array<float, 3>> points;
    for (const CObjPtCloud* piece : pieces)
        for (const CORVAPt& p : piece->m_vPoints)
            points.push_back({p.x, p.y, p.z});
    // std::unique removes only neighbouring duplicates, so the sort has to come first. A closed
    // loop that repeats its start point is reduced to the same set wherever it starts. The
    // coordinates are compared exactly, without a tolerance.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

TEST_F(SlicingTest, MeshSectionsAreTheCutsOfTheWholeMesh)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(24, 32, 4.0f);
    const float P[3] = {0.3f, -0.2f, 0.1f};
    float N[3] = {0.3f, 0.4f, 0.866f};
    // The components give a squared length of 0.999956, not 1. Dividing by the length makes g * s
    // * N below a step of exactly g slice distances, up to rounding.
    const float len = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    for (float& n : N)
        n /= len;
    const float s = 0.37f;
    CORVASlicing slicer;
    int32_t count = 0, offset = 0;
    ASSERT_EQ(slicer.SliceObjects({&sphere}, P, N, s, 1.0f, count, offset), CORVASlicing::SliceOk);
    ASSERT_GT(count, 15);
    ASSERT_GE(offset, 0);
    int compared = 0;
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        // The plane's number counted from the reference plane: k = offset gives 0 and thus the
        // point P itself, while smaller k lie on the side against the normal.
        const float g = static_cast<float>(k - offset);
        const float point[3] = {P[0] + g * s * N[0], P[1] + g * s * N[1], P[2] + g * s * N[2]};
        std::vector<CObjPtCloud*> whole;
        // The reference result: the same plane cut through the whole mesh, without the slice
        // index. The clouds returned in whole belong to the test, which deletes them at the end of
        // the pass, after the comparisons that read them.
        CORVAMeshFunc().IntersectWithPlane(sphere, point, N, whole, false);
        std::vector<const CObjPtCloud*> fromWhole(whole.begin(), whole.end());
        std::vector<const CObjPtCloud*> fromSlices;
        for (const CORVAObject* o : slicer.sliceSets[static_cast<size_t>(k)])
            fromSlices.push_back(static_cast<const CObjPtCloud*>(o));
        // The number of pieces is compared separately because SortedPoints merges the points of
        // all pieces, so a loop broken into two would go unnoticed there.
        EXPECT_EQ(fromSlices.size(), fromWhole.size());
        EXPECT_EQ(SortedPoints(fromSlices), SortedPoints(fromWhole));
        compared += static_cast<int>(fromWhole.size());
        for (CObjPtCloud* c : whole)
            delete c;
    }
    // Guards against a comparison of nothing with nothing: on average at least one piece per plane
    // must have been compared.
    EXPECT_GE(compared, count);
}

TEST_F(SlicingTest, CloudSectionsCarryTheirSourceAndColour)
{
    CObjTriMesh box = MakeBox(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 2.5f);
    CObjPlane plane(9);
    CObjPtCloud cloud = MakeCylinderCloud(0, 30);
    cloud.SetMosaicIndex(7);
    // The list mixes a mesh, a plane object, a cloud and a null entry. The last and the plane give
    // no sections, yet they keep their places, so the cloud's source index is 2 and not 1.
    const std::vector<CORVAObject*> objects{&box, &plane, &cloud, nullptr};
    CORVASlicing slicer;
    int32_t count = 0, offset = 0;
    ASSERT_EQ(slicer.SliceObjects(objects, kOrigin, kZ, 1.0f, 1.5f, count, offset), CORVASlicing::SliceOk);
    // The cloud's rows span z = 0 to 3 and set the extent, as the box from 0.5 to 2.5 lies within
    // it. Planes 0 to 3 give four sets, and plane 0 comes first, hence offset 0.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(offset, 0);
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const std::vector<CORVAObject*>& set = slicer.sliceSets[static_cast<size_t>(k)];
        // The box reaches planes 1 and 2 only; its sections come first.
        const bool boxToo = k == 1 || k == 2;
        ASSERT_EQ(set.size(), boxToo ? 2u : 1u);
        const CORVAObject* section = set.back();
        EXPECT_EQ(section->GetStatus(), "Cross section");
        EXPECT_EQ(section->GetSourceIndex(), 2) << "the cloud's position in the list";
        EXPECT_EQ(section->GetMosaicIndex(), 7);
        // Each whole height has a complete row of 36 points in the cloud, so a section with fewer
        // would have lost part of its ring.
        EXPECT_GE(static_cast<const CObjPtCloud*>(section)->GetNumPoints(), 36);
        EXPECT_LT(MaxDistanceFromHeight(section, static_cast<float>(k)), 1e-4f);
        if (boxToo) {
            EXPECT_EQ(set.front()->GetSourceIndex(), 0);
        }
    }
    // The status counts list entries, not sliced objects: the plane and the null entry each get
    // their preprocessing step too.
    EXPECT_EQ(services.status.Texts(0),
              (std::vector<std::string>{"Preprocessing 1/4 ...", "Preprocessing 2/4 ...", "Preprocessing 3/4 ...",
                                        "Preprocessing 4/4 ...", "Ready"}));
    EXPECT_TRUE(capture.Contains("Object 0, 2 slices: 1-2\n")) << capture.Text();
    EXPECT_TRUE(capture.Contains("Object 2, 4 slices: 0-3\n")) << capture.Text();
    EXPECT_FALSE(capture.Contains("Object 1,")) << "a plane is not sliced";
    EXPECT_GT(cloud.m_fAvgPointDistance, 0.0f) << "computed for the slab";
}

TEST_F(SlicingTest, EmptySetsAreTrimmedAndTheOffsetHeldToTheSetsLeft)
{
    struct Row {
        const char* what;
        float referenceZ;
        bool withBox;
        int32_t count, offset;
        float firstPlaneZ;
    };
    // In the first row the planes run from -10 to 5, 16 sets, of which those at 3, 4 and 5 are
    // left. In the second, 13 leading sets go as well, so the offset 110 - 13 = 97 is held at the
    // last index, 2. With no sets left the offset is -1, and firstPlaneZ is not used.
    const Row rows[] = {
        // An empty mesh whose box reaches down to -10 widens the extent; the
        // 13 sets below the box are trimmed and the offset (10 - 13) held at 0.
        {"reference below the sets", 0.0f, true, 3, 0, 3.0f},
        // Reference far above: sets of planes -97 .. -94, the last one empty.
        {"reference above the sets", 100.0f, true, 3, 2, 3.0f},
        {"no section at all", 0.0f, false, 0, -1, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjTriMesh box = MakeBox(0.0f, 1.0f, 0.0f, 1.0f, 2.5f, 5.5f);
        CObjTriMesh empty;
        // The mesh has no triangles, but the box set by hand still counts for the extent. This is
        // how sets without sections arise. As it comes first in the list it is object 0, and the
        // solid box is object 1.
        empty.SetBoundingBox(0.0f, 1.0f, 0.0f, 1.0f, -10.0f, 0.0f);
        std::vector<CORVAObject*> objects{&empty};
        if (row.withBox)
            objects.push_back(&box);
        const float P[3] = {0.0f, 0.0f, row.referenceZ};
        CORVASlicing slicer;
        // Starting values that no row expects, so a result left unwritten shows up.
        int32_t count = -5, offset = -5;
        ASSERT_EQ(slicer.SliceObjects(objects, P, kZ, 1.0f, 1.0f, count, offset), CORVASlicing::SliceOk);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(offset, row.offset);
        ASSERT_EQ(slicer.sliceSets.size(), static_cast<size_t>(row.count));
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(slicer.sliceSets[static_cast<size_t>(k)].size(), 1u);
            EXPECT_LT(MaxDistanceFromHeight(slicer.sliceSets[static_cast<size_t>(k)][0], row.firstPlaneZ + k), 1e-4f);
        }
        EXPECT_FALSE(capture.Contains("Object 0,")) << "the empty mesh has no slice record";
        EXPECT_EQ(services.status.Texts(0).back(), "Ready");
        // The rows share one capture, so text from this row must not reach the search for "Object
        // 0," in the next.
        capture.Clear();
    }
}

TEST_F(SlicingTest, TrimmingRemovesEmptySetsAtBothEndsOnly)
{
    struct Row {
        std::string sets;   // '.' empty, 'x' one section
        int32_t offset;
        std::string left;
        int32_t offsetLeft;
    };
    // The offset drops by the number of leading sets removed: in "..x.x." two go, so 3 becomes 1,
    // while the gap in the middle stays. With "...." all four count as leading and 2 becomes -2.
    // The trimming itself does not hold the offset in range; that is seen only in the results of
    // SliceObjects.
    for (const Row& row : {Row{"..x.x.", 3, "x.x", 1}, Row{"xx", 0, "xx", 0}, Row{"x..", 0, "x", 0},
                           Row{"....", 2, "", -2}, Row{"", 0, "", 0}}) {
        SCOPED_TRACE(row.sets);
        CORVASlicing slicer;
        // The sets are filled directly, without any slicing. Nothing in the test deletes the
        // clouds; they are left to the slicer together with its sets.
        for (char c : row.sets) {
            slicer.sliceSets.emplace_back();
            if (c == 'x')
                slicer.sliceSets.back().push_back(new CObjPtCloud());
        }
        int32_t offset = row.offset, count = static_cast<int32_t>(row.sets.size());
        // The arguments are offset, then count, the reverse of SliceObjects. Both are int32_t, so
        // a swap would compile without complaint.
        slicer.TrimEmptySlices(offset, count);
        std::string left;
        for (const auto& set : slicer.sliceSets)
            left += set.empty() ? '.' : 'x';
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(count, static_cast<int32_t>(row.left.size()));
        EXPECT_EQ(offset, row.offsetLeft);
    }
}

TEST_F(SlicingTest, ItemsBeyondTheSlicePositionsAreLeftOut)
{
    // Extent 0 .. 3: slice positions for planes 0 .. 3. A slab of about 2 mm
    // (20 point distances) reaches planes -1 and 4 from the end rows.
    CObjPtCloud cloud = MakeCylinderCloud(0, 30);
    // With rows 0.1 apart, the factors give about 0.15 and 2. The first keeps to rows near each
    // plane; the second takes in many rows for each plane, but the number of sets and of sections
    // per set must not change.
    for (float factor : {1.5f, 20.0f}) {
        SCOPED_TRACE(factor);
        CORVASlicing slicer;
        int32_t count = 0, offset = 0;
        ASSERT_EQ(slicer.SliceObjects({&cloud}, kOrigin, kZ, 1.0f, factor, count, offset), CORVASlicing::SliceOk);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(offset, 0);
        ASSERT_EQ(slicer.sliceSets.size(), 4u);
        // The slice index of the cloud can still be read after the run. Its records have to be
        // limited as well as the sets, since their plane numbers lead to the set positions.
        EXPECT_EQ(slicer.sliceArray.slices.front().plane, 0) << "no record before the slice positions";
        EXPECT_EQ(slicer.sliceArray.slices.back().plane, 3) << "nor beyond them";
        for (const auto& set : slicer.sliceSets)
            EXPECT_EQ(set.size(), 1u);
    }
}

TEST_F(SlicingTest, ParametersThatDefineNoPlanesAreRefused)
{
    // The extent holds the planes 0 to 36. That gives the 37 sets of the valid run at the end of
    // the test.
    CObjTriMesh box = MakeBox(0.0f, 1.0f, 0.0f, 1.0f, -0.5f, 36.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float nanPoint[3] = {0.0f, nan, 0.0f};
    struct Row {
        const char* what;
        std::vector<CORVAObject*> objects;
        const float* P;
        float s, f;
    };
    // NaN compares false with everything, so a plain test for s <= 0 would let it through; hence
    // its own rows. At a distance of 1e-5 the extent of 37 would need about 3.7 million sets.
    const Row rows[] = {
        {"zero distance", {&box}, kOrigin, 0.0f, 1.0f},
        {"negative distance", {&box}, kOrigin, -1.0f, 1.0f},
        {"NaN distance", {&box}, kOrigin, nan, 1.0f},
        {"endless distance", {&box}, kOrigin, inf, 1.0f},
        {"NaN factor", {&box}, kOrigin, 1.0f, nan},
        {"NaN reference point", {&box}, nanPoint, 1.0f, 1.0f},
        {"more sets than the limit", {&box}, kOrigin, 1e-5f, 1.0f},
        {"no objects", {}, kOrigin, 1.0f, 1.0f},
        {"only null entries", {nullptr}, kOrigin, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CORVASlicing slicer;
        // Neither value is a valid refusal result, so SliceObjects has to write 0 and -1 itself
        // even when it does no work.
        int32_t count = 7, offset = 7;
        EXPECT_EQ(slicer.SliceObjects(row.objects, row.P, kZ, row.s, row.f, count, offset),
                  CORVASlicing::SliceWrongParameters);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(offset, -1);
        EXPECT_TRUE(slicer.sliceSets.empty());
    }
    // Checked after all rows: the refusal comes before the first "Preprocessing" text.
    EXPECT_TRUE(services.status.Texts(0).empty()) << "nothing ran";

    CORVASlicing slicer;
    int32_t count = 0, offset = 0;
    ASSERT_EQ(slicer.SliceObjects({&box}, kOrigin, kZ, 1.0f, 1.0f, count, offset), CORVASlicing::SliceOk);
    ASSERT_EQ(count, 37);
    const CORVAObject* first = slicer.sliceSets[0][0];
    // The parameters are valid, so only the sets already present can be the reason for the
    // refusal. A distance of 2 would give a different number of sets, so the 37 left and the
    // unchanged first pointer show that nothing was rebuilt.
    EXPECT_EQ(slicer.SliceObjects({&box}, kOrigin, kZ, 2.0f, 1.0f, count, offset), CORVASlicing::SliceNotEmpty);
    EXPECT_EQ(slicer.sliceSets.size(), 37u) << "a filled slicer stays as it was";
    EXPECT_EQ(slicer.sliceSets[0][0], first);
}

TEST_F(SlicingTest, TheDefaultDistanceDividesTheExtentIntoAHundredAndTwentySlices)
{
    CObjTriMesh box = MakeBox(0.0f, 1.0f, 0.0f, 1.0f, -10.6f, 25.3f);
    CObjPlane plane(1);
    plane.SetCenter(0.0f, 0.0f, 0.0f);
    plane.SetNormal(0.0f, 0.0f, 1.0f);
    CORVASlicing slicer;
    // The box is 25.3 + 10.6 = 35.9 high along the normal, which gives a distance of about 0.299.
    EXPECT_FLOAT_EQ(slicer.GetDefaultSliceDistance({&box}, plane), 35.9f / 120.0f);
    // Without objects there is no extent to divide, and the fixed value 0.1 is returned.
    EXPECT_FLOAT_EQ(slicer.GetDefaultSliceDistance({}, plane), 0.1f);
    CObjTriMesh flat = MakeBox(0.0f, 1.0f, 0.0f, 1.0f, 2.0f, 2.0f);
    // Entries 4 and 5 are the lower and upper z limits. Written directly, they are exactly equal
    // whatever ComputeBoundingBox stored. A height of 0 divided by 120 would give a distance of 0,
    // which SliceObjects refuses, so 0.1 is expected here too.
    flat.m_fBBox[4] = flat.m_fBBox[5] = 2.0f;   // a box of no height along the normal
    EXPECT_FLOAT_EQ(slicer.GetDefaultSliceDistance({&flat}, plane), 0.1f);
}

// Counts the calls of the opener and keeps a copy of the last request, so the test can look at it
// after the tool step has returned.
struct OpenedTool {
    int calls = 0;
    SlicingToolRequest request;
};

// Installs a recording opener for its lifetime and puts the previous one back in the destructor,
// also when a fatal assertion leaves the test early. The lambda holds a reference to opened, so
// that object must be declared first and outlive this one.
struct SlicingToolStandIn {
    explicit SlicingToolStandIn(OpenedTool& opened)
    {
        previous = CORVASlicing::SetSlicingToolOpener([&opened](const SlicingToolRequest& r) {
            ++opened.calls;
            opened.request = r;
        });
    }
    ~SlicingToolStandIn() { CORVASlicing::SetSlicingToolOpener(previous); }
    CORVASlicing::SlicingToolOpener previous;
};

TEST_F(SlicingTest, TheParameterStepOpensTheToolWithTheValuesEntered)
{
    CObjTriMesh box = MakeBox(0.0f, 1.0f, 0.0f, 1.0f, -10.6f, 25.3f);
    CObjPtCloud cloud = MakeCylinderCloud(0, 10);
    CObjPlane plane(1);
    plane.SetCenter(1.0f, 2.0f, 0.0f);
    plane.SetNormal(0.0f, 0.0f, 1.0f);
    struct Row {
        const char* what;
        std::vector<CORVAObject*> objects;
        bool onlyMeshes;
    };
    // The cloud's heights, 0 to 1, lie within those of the box, so both rows expect the same
    // default distance of 35.9 / 120.
    for (const Row& row : {Row{"meshes only", {&box}, true}, Row{"with a cloud", {&box, &cloud}, false}}) {
        SCOPED_TRACE(row.what);
        OpenedTool opened;
        SlicingToolStandIn standIn(opened);
        // The answer has to be registered before OpenSliceAtPlane runs the dialog. Returning true
        // stands for OK, false for Cancel.
        services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [&row](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Slice Objects");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE)), 35.9f / 120.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CAnaSliceObjParamDlg::IDC_NEIGHBORHOOD)), 1.0f);
            EXPECT_EQ(m.Field(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE).label, "Slice distance:");
            EXPECT_EQ(m.Field(CAnaSliceObjParamDlg::IDC_NEIGHBORHOOD).label, "Neighborhood:");
            // The neighbourhood matters for the slabs of clouds only, so the field is disabled
            // when the list holds nothing but meshes.
            EXPECT_EQ(m.Field(CAnaSliceObjParamDlg::IDC_NEIGHBORHOOD).enabled, !row.onlyMeshes);
            // Both values differ from the defaults checked above, so finding them in the request
            // proves that it was filled from the dialog and not from the defaults.
            m.SetFloat(CAnaSliceObjParamDlg::IDC_SLICE_DISTANCE, 0.5);
            m.SetFloat(CAnaSliceObjParamDlg::IDC_NEIGHBORHOOD, 2.5);
            return true;
        });
        CORVASlicing().OpenSliceAtPlane(row.objects, plane);
        EXPECT_TRUE(services.ui.Done());
        ASSERT_EQ(opened.calls, 1);
        EXPECT_EQ(opened.request.objects, row.objects);
        EXPECT_EQ(opened.request.onlyMeshes, row.onlyMeshes);
        EXPECT_FLOAT_EQ(opened.request.sliceDistance, 0.5f);
        EXPECT_FLOAT_EQ(opened.request.factor, 2.5f);
        // The plane's centre becomes the reference point of the request, and its normal the
        // slicing direction.
        EXPECT_EQ(std::make_tuple(opened.request.point[0], opened.request.point[1], opened.request.point[2]),
                  std::make_tuple(1.0f, 2.0f, 0.0f));
        EXPECT_EQ(opened.request.normal[2], 1.0f);
    }

    OpenedTool opened;
    {
        SlicingToolStandIn standIn(opened);
        services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [](DialogModel&) { return false; });   // Cancel
        CORVASlicing().OpenSliceAtPlane({&box}, plane);
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(opened.calls, 0) << "Cancel opens nothing";
    }

    // Without a tool installed the step asks, then reports the slot.
    const CORVASlicing::SlicingToolOpener previous = CORVASlicing::SetSlicingToolOpener(nullptr);
    // The dialog is accepted unchanged, so the only thing that keeps the tool from opening is the
    // empty slot.
    services.ui.ExpectDialog(CAnaSliceObjParamDlg::IDD, [](DialogModel&) { return true; });
    CORVASlicing().OpenSliceAtPlane({&box}, plane);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(capture.Contains("Slicing tool: not installed")) << capture.Text();
    CORVASlicing::SetSlicingToolOpener(previous);
}

}   // namespace
