// The slice index of clouds and meshes: the rounding of the start plane, the
// slab test of points and the crossing test of triangles (runs up and down
// from the start plane), the records and members it builds, the planes it
// leaves out, and the slice mesh and slice cloud it hands out.

#include "mesh/meshing/CSliceArray.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// Heights are measured from z = 0 along +z, so the rows below can give a point's distance from the
// reference plane directly as its z.
constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kZ[3] = {0.0f, 0.0f, 1.0f};

// Point i gets x = i and tag = i. The tag lets a test recognise a copied point's origin after it
// has been placed in a slice cloud.
CObjPtCloud CloudAtHeights(const std::vector<float>& heights)
{
    CObjPtCloud cloud;
    for (size_t i = 0; i < heights.size(); ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.z = heights[i];
        p.tag = static_cast<int32_t>(i);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// The index as plane -> members, with the records' own bookkeeping checked.
std::map<int, std::vector<int32_t>> Slices(const CSliceArray& index)
{
    // Planes whose record has no members are left out of the map, so the expected values list only
    // filled planes. The checks on the records themselves still run over the empty ones between
    // them.
    std::map<int, std::vector<int32_t>> out;
    int32_t running = 0;
    for (size_t k = 0; k < index.slices.size(); ++k) {
        const CSliceArray::Slice& s = index.slices[k];
        EXPECT_EQ(s.plane, index.slices.front().plane + static_cast<int32_t>(k)) << "one record per plane";
        EXPECT_EQ(s.first, running) << "first entries are the running sums";
        running += s.count;
        if (s.count > 0)
            out[s.plane] = std::vector<int32_t>(index.members.begin() + s.first,
                                                index.members.begin() + s.first + s.count);
    }
    // The counts add up to the length of the member list, so no member lies outside a record.
    EXPECT_EQ(static_cast<size_t>(running), index.members.size());
    // front() and back() are undefined on an empty vector, and an index without members has no
    // records.
    if (!index.slices.empty()) {
        EXPECT_GT(index.slices.front().count, 0) << "the records start at the lowest plane recorded";
        EXPECT_GT(index.slices.back().count, 0) << "and end at the highest";
    }
    return out;
}

TEST(SliceArray, TheStartPlaneRoundsToTheNearestWithHalvesDown)
{
    struct Row {
        float e;
        int32_t plane;
    };
    // The rule matches ceil(e - 0.5): 2.5 gives 2, -2.5 gives -3 and -0.5 gives -1. Values just
    // off the half go to the nearer plane, so 2.5001 gives 3.
    for (const Row& r : {Row{2.5f, 2}, Row{-2.5f, -3}, Row{0.5f, 0}, Row{-0.5f, -1}, Row{2.4999f, 2}, Row{2.5001f, 3},
                         Row{-2.4999f, -2}, Row{0.0f, 0}, Row{-0.0f, 0}, Row{7.0f, 7}})
        EXPECT_EQ(CSliceArray::NearestPlane(r.e), r.plane) << r.e;
    // Far-off or broken distances stay inside int32 with room for the runs.
    EXPECT_GT(CSliceArray::NearestPlane(1e30f), 0);
    // Converting a float outside the range of int32 is undefined in C++, so such distances have to
    // be limited before the cast. The gap of more than 100 below the maximum lets a run upwards
    // add to the plane number without overflow.
    EXPECT_LT(CSliceArray::NearestPlane(-1e30f), 0);
    EXPECT_LT(CSliceArray::NearestPlane(std::numeric_limits<float>::infinity()),
              std::numeric_limits<int32_t>::max() - 100);
}

TEST(SliceArray, CloudPointsBelongToEverySlabTheyLieIn)
{
    struct Row {
        const char* what;
        std::vector<float> heights;
        float s, h;
        std::map<int, std::vector<int32_t>> slices;
    };
    // A point belongs to plane k when |z - k * s| < h, so h is half the slab's thickness. With z =
    // 3, s = 0.5 and h = 1.1, planes 4 to 8 at heights 2 to 4 qualify, while plane 9 at 4.5 is 1.5
    // away. In the last row 5.9 and 6.1 lie 0.1 from plane 3 at height 6, and 3.0 lies midway
    // between two planes.
    const Row rows[] = {
        {"halfway with h above s/2: both slices", {2.5f}, 1.0f, 0.6f, {{2, {0}}, {3, {0}}}},
        {"halfway below the reference: both", {-2.5f}, 1.0f, 0.6f, {{-3, {0}}, {-2, {0}}}},
        {"halfway with h below s/2: none", {2.5f}, 1.0f, 0.4f, {}},
        {"exactly s/2 is outside the open slab", {0.5f}, 1.0f, 0.5f, {}},
        {"near one plane only", {2.2f, -0.9f}, 1.0f, 0.3f, {{-1, {1}}, {2, {0}}}},
        {"wide slabs reach several planes up and down",
         {3.0f},
         0.5f,
         1.1f,
         {{4, {0}}, {5, {0}}, {6, {0}}, {7, {0}}, {8, {0}}}},
        {"members in point order, records in plane order, gaps kept",
         {4.05f, 0.0f, 4.0f, 0.1f, 2.0f},
         1.0f,
         0.2f,
         {{0, {1, 3}}, {2, {4}}, {4, {0, 2}}}},
        {"a distance of 2 mm", {5.9f, 6.1f, 3.0f}, 2.0f, 0.2f, {{3, {0, 1}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CObjPtCloud cloud = CloudAtHeights(row.heights);
        CSliceArray index;
        ASSERT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, row.s, row.h), 0);
        // The index keeps the address of the cloud, not a copy, so the cloud must outlive the use
        // of the index.
        EXPECT_EQ(index.object, &cloud);
        EXPECT_EQ(Slices(index), row.slices);
        EXPECT_EQ(index.IsEmpty(), row.slices.empty());
    }
}

// One triangle per row, corners at the given heights (x, y spread so that
// it is not degenerate).
CObjTriMesh Triangles(const std::vector<std::array<float, 3>>& heights)
{
    CObjTriMesh mesh;
    for (const auto& h : heights) {
        // Taken before the three corners are added, so each triangle gets vertices of its own. It
        // also serves as x offset: the triangles start at x = 0, 3, 6 and do not overlap.
        const int32_t base = mesh.GetNumPoints();
        const float x = static_cast<float>(base);
        // The temporary array lives until the end of the full expression, long enough for At to
        // read the three values through the pointer.
        mesh.AddVertex(CORVAPt::At(std::array<float, 3>{x, 0.0f, h[0]}.data()));
        mesh.AddVertex(CORVAPt::At(std::array<float, 3>{x + 1.0f, 0.0f, h[1]}.data()));
        mesh.AddVertex(CORVAPt::At(std::array<float, 3>{x, 1.0f, h[2]}.data()));
        mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
    }
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(SliceArray, TrianglesBelongToThePlanesTheyCrossOrTouch)
{
    struct Row {
        const char* what;
        std::array<float, 3> corners;
        std::vector<int> planes;
    };
    // The search starts at the plane nearest the centroid and runs both ways. Heights 0.9, 1.1 and
    // 3.2 have their centroid at 1.73, so it starts at plane 2 and finds 3 above and 1 below. With
    // 0.05, 0.1 and 1.1 it starts at plane 0, which is missed, yet plane 1 must still be found.
    const Row rows[] = {
        {"flat in a plane: that slice only", {1.0f, 1.0f, 1.0f}, {1}},
        {"crossing two planes", {0.2f, 0.3f, 2.7f}, {1, 2}},
        {"spanning upwards and downwards from the centroid's plane", {0.9f, 1.1f, 3.2f}, {1, 2, 3}},
        {"the centroid's plane missed, the next one up crossed", {0.05f, 0.1f, 1.1f}, {1}},
        {"between two planes, crossing none", {0.2f, 0.3f, 0.8f}, {}},
        {"a corner within the tolerance of a plane", {2.0004f, 2.3f, 2.6f}, {2}},
        {"a corner just beyond the tolerance", {2.002f, 2.3f, 2.6f}, {}},
        {"below the reference plane", {-2.6f, -1.5f, -1.2f}, {-2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One triangle per mesh, so the member list of each plane found can only be {0}.
        CObjTriMesh mesh = Triangles({row.corners});
        // The tolerance is 0.001 x the average edge length.
        mesh.m_fAverageEdgeLength = 1.0f;
        CSliceArray index;
        ASSERT_EQ(index.BuildForMesh(mesh, kOrigin, kZ, 1.0f), 0);
        std::vector<int> planes;
        for (const auto& [plane, members] : Slices(index)) {
            EXPECT_EQ(members, std::vector<int32_t>{0});
            planes.push_back(plane);
        }
        EXPECT_EQ(planes, row.planes);
    }
}

TEST(SliceArray, TheMeshToleranceComesFromTheAverageEdgeLength)
{
    CObjTriMesh mesh = Triangles({{2.0004f, 2.3f, 2.6f}});
    CSliceArray index;
    // The build also writes the mesh: the average edge length is filled in when the mesh has none
    // yet, as the check below shows.
    ASSERT_EQ(index.BuildForMesh(mesh, kOrigin, kZ, 1.0f), 0);
    // Edges about 1, 1 and 1.4 long: 0.0004 is within 0.001 x their mean.
    EXPECT_GT(mesh.m_fAverageEdgeLength, 0.9f);
    EXPECT_EQ(Slices(index), (std::map<int, std::vector<int32_t>>{{2, {0}}}));
    // A value already present is used as it is and not computed again. The tolerance becomes
    // 0.0001, so the corner 0.0004 above plane 2 no longer touches it, and the second build
    // replaces the earlier index.
    mesh.m_fAverageEdgeLength = 0.1f;
    ASSERT_EQ(index.BuildForMesh(mesh, kOrigin, kZ, 1.0f), 0);
    EXPECT_TRUE(index.IsEmpty()) << "0.0004 is beyond 0.001 x 0.1";
}

TEST(SliceArray, PlanesOutsideTheRangeAreLeftOut)
{
    const CObjPtCloud cloud = CloudAtHeights({-3.0f, 0.0f, 1.0f, 2.0f, 9.0f});
    CSliceArray index;
    // The last argument limits plane numbers, not heights, and includes both ends. The points at
    // -3 and 9 drop out, while the others keep their indices from the cloud, 1 to 3.
    ASSERT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, 1.0f, 0.3f, {0, 2}), 0);
    EXPECT_EQ(Slices(index), (std::map<int, std::vector<int32_t>>{{0, {1}}, {1, {2}}, {2, {3}}}));
    // A position is the place of a record in slices. Here the records start at plane 0, so plane 1
    // is at position 1; a plane without a record gives -1.
    EXPECT_EQ(index.PositionOfPlane(1), 1);
    EXPECT_EQ(index.PositionOfPlane(9), -1);
    EXPECT_EQ(index.PositionOfPlane(-3), -1);
}

TEST(SliceArray, ParametersThatDefineNoPlanesGiveAnEmptyIndex)
{
    const CObjPtCloud cloud = CloudAtHeights({0.0f, 1.0f});
    CObjTriMesh mesh = Triangles({{0.2f, 0.3f, 2.7f}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float nanPoint[3] = {nan, 0.0f, 0.0f};
    // The same index object is used for both builds, so a refused build must leave it empty for
    // the next one too.
    for (float s : {0.0f, -1.0f, nan, inf}) {
        CSliceArray index;
        EXPECT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, s, 0.3f), -1) << s;
        EXPECT_TRUE(index.IsEmpty());
        EXPECT_EQ(index.BuildForMesh(mesh, kOrigin, kZ, s), -1) << s;
        EXPECT_TRUE(index.IsEmpty() && index.members.empty());
    }
    CSliceArray index;
    EXPECT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, 1.0f, inf), -1) << "an endless slab";
    EXPECT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, 1.0f, nan), -1);
    // The NaN stands in x although the normal points along z. It still spoils each distance,
    // because 0 times NaN is NaN.
    EXPECT_EQ(index.BuildForMesh(mesh, nanPoint, kZ, 1.0f), -1);
    EXPECT_TRUE(index.IsEmpty());
}

TEST(SliceArray, TheSliceMeshCopiesEachCornerOnceInOrderOfFirstUse)
{
    // Two triangles sharing an edge, crossing plane 1, and one far above.
    CObjTriMesh mesh;
    const float corners[5][3] = {{0, 0, 0.5f}, {1, 0, 1.5f}, {0, 1, 1.5f}, {1, 1, 0.5f}, {5, 5, 9.5f}};
    for (const auto& c : corners) {
        CORVAPt p = CORVAPt::At(c, 77);
        p.nx = 0.6f;
        p.nz = 0.8f;
        p.colour = 0x00123456u;
        mesh.AddVertex(p);
    }
    // The first two triangles have corners at 0.5 and 1.5 and cross plane 1. The third uses one
    // vertex three times at height 9.5, between planes 9 and 10, and touches neither.
    mesh.m_vTriangles = {CORVAMeshTri(2, 1, 3), CORVAMeshTri(0, 1, 2), CORVAMeshTri(4, 4, 4)};
    // Tag and normal are set to values other than 0 so that the checks below can tell that the
    // slice's triangles do not take them over.
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        t.tag = 5;
        t.nz = 1.0f;
    }
    mesh.ComputeBoundingBox();
    CSliceArray index;
    ASSERT_EQ(index.BuildForMesh(mesh, kOrigin, kZ, 1.0f), 0);
    const int position = index.PositionOfPlane(1);
    ASSERT_GE(position, 0);
    CObjTriMesh slice;
    slice.AddVertex(CORVAPt());                 // emptied first
    for (int round = 0; round < 2; ++round) {   // the second call maps afresh
        ASSERT_EQ(index.GetSliceMesh(position, slice), 0);
        ASSERT_EQ(slice.GetNumTriangles(), 2);
        ASSERT_EQ(slice.GetNumPoints(), 4);
        // Members in triangle order: (2, 1, 3) numbers its corners 0, 1, 2,
        // then (0, 1, 2) adds corner 0 as 3.
        const int32_t expected[2][3] = {{0, 1, 2}, {3, 1, 0}};
        // The second triangle (0, 1, 2) becomes {3, 1, 0}: its corner 0 is new and gets 3, while
        // corners 1 and 2 already have the numbers 1 and 0 from the first triangle.
        for (int t = 0; t < 2; ++t) {
            const CORVAMeshTri& tri = slice.m_vTriangles[static_cast<size_t>(t)];
            EXPECT_EQ(tri.i0, expected[t][0]);
            EXPECT_EQ(tri.i1, expected[t][1]);
            EXPECT_EQ(tri.i2, expected[t][2]);
            EXPECT_EQ(tri.tag, 0);
            EXPECT_EQ(tri.nz, 0.0f);
        }
        // The mapping read backwards: vertex v of the slice comes from mesh vertex source[v].
        // Position and normal are taken over, whereas the tag is 0 and the colour is the slice's
        // own.
        const int source[4] = {2, 1, 3, 0};
        for (int v = 0; v < 4; ++v) {
            const CORVAPt& p = slice.m_vPoints[static_cast<size_t>(v)];
            const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(source[v])];
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.z, q.z);
            EXPECT_EQ(p.nx, 0.6f);
            EXPECT_EQ(p.nz, 0.8f);
            EXPECT_EQ(p.tag, 0);
            EXPECT_EQ(p.colour, 0x00D0D0C0u);
        }
        EXPECT_NE(slice.m_pMeshEdges, nullptr);
        float b[6];
        slice.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The box covers the slice's own corners only; that of the whole mesh would reach up to
        // 9.5.
        EXPECT_EQ(b[4], 0.5f);
        EXPECT_EQ(b[5], 1.5f);
    }
    // A position that names no record, and a cloud's index, fill nothing.
    EXPECT_EQ(index.GetSliceMesh(static_cast<int>(index.slices.size()), slice), -1);
    // The slice still held four points from the last round, so a refused call also empties its
    // output.
    EXPECT_EQ(slice.GetNumPoints(), 0);
    EXPECT_EQ(index.GetSliceMesh(-1, slice), -1);
    CObjPtCloud cloudOut;
    // A wrong kind of object is reported by the kind itself, which keeps it apart from the -1 for
    // a position without a record.
    EXPECT_EQ(index.GetSliceCloud(position, cloudOut), kindTriMesh) << "the indexed object's kind";

    const CObjPtCloud cloud = CloudAtHeights({0.9f, 3.0f, 1.1f});
    // The index that held the mesh is rebuilt for a cloud. Plane 1 takes the points at 0.9 and
    // 1.1, numbers 0 and 2, and from here on GetSliceMesh has to refuse.
    ASSERT_EQ(index.BuildForCloud(cloud, kOrigin, kZ, 1.0f, 0.3f), 0);
    EXPECT_EQ(index.GetSliceMesh(0, slice), -1);
    ASSERT_EQ(index.GetSliceCloud(index.PositionOfPlane(1), cloudOut), 0);
    ASSERT_EQ(cloudOut.GetNumPoints(), 2);
    EXPECT_EQ(cloudOut.m_vPoints[0].tag, 0) << "whole copies in member order";
    EXPECT_EQ(cloudOut.m_vPoints[1].tag, 2);
    EXPECT_EQ(index.GetSliceCloud(99, cloudOut), -1);
    EXPECT_EQ(cloudOut.GetNumPoints(), 0);
}

}   // namespace
