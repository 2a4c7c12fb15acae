/*
 * Checks the edit functions for meshes, clouds and the view against values worked out by hand. The
 * geometry tests build small shapes in memory, call one function and compare points, tags and
 * boxes; a tag often holds the index of a point, so its origin can be traced after sampling or
 * merging. The command tests take the whole path from the dialog answer through the conversion of
 * each mesh to the document and its undo step. Answers and expected messages must be queued before
 * a command runs. The alignment tests set the axes of a view, turn it and examine the resulting
 * frame.
 */
#include "pointcloud/CORVAEditFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

using namespace orvena::test;

// Six times the signed volume: positive for a closed mesh oriented outwards.
double SignedVolume6(const CObjTriMesh& mesh)
{
    // Each triangle adds a . (b x c), six times the signed volume of the tetrahedron it forms with
    // the origin. In a closed mesh the parts outside cancel, so the position does not matter: a
    // cube of edge 2 gives 6 * 8 = 48, and -48 with all its triangles reversed.
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        sum += a.x * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) -
               a.y * (static_cast<double>(b.x) * c.z - static_cast<double>(b.z) * c.x) +
               a.z * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x);
    }
    return sum;
}

// A flag mirrors an axis at exactly 1. Other values, such as the 2 in the last row of the flip
// test, leave the coordinate as it is.
float Flipped(float value, int flag) { return flag == 1 ? -value : value; }

// A mirror in an odd number of axes turns a mesh inside out, while two mirrors together are a
// rotation. The function therefore has to reverse the triangles in the odd case and must leave
// them alone in the even one.
TEST(FlipMeshCoordinates, MirrorsPointsAndNormalsAndKeepsTheMeshOutward)
{
    const int flags[][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}, {2, 0, 0}};
    CObjTriMesh source = MakeCube(2.0f);
    for (CORVAPt& p : source.m_vPoints) {
        p.x += 1.0f;   // off the origin, so that the mirror moves the cube
        // The tag has no part in the mirror, so it shows that the remaining data of a point is
        // carried over.
        p.tag = 7;
    }
    // The expected normals are derived from those of the source, so they have to be up to date
    // before the first flip.
    source.UpdateNormals(false);
    ASSERT_GT(SignedVolume6(source), 0.0);
    for (const auto& f : flags) {
        // Counts the flags that really mirror: {0, 1, 1} gives 2 and is even, {1, 1, 1} gives 3
        // and is odd, and {2, 0, 0} gives 0 and is even.
        const bool odd = ((f[0] == 1) + (f[1] == 1) + (f[2] == 1)) % 2 == 1;
        CObjTriMesh target = MakeTetrahedron();   // emptied first
        CORVAEditFunc().FlipMeshCoordinates(source, target, f[0], f[1], f[2]);
        SCOPED_TRACE(testing::Message() << f[0] << f[1] << f[2]);
        ASSERT_EQ(target.GetNumPoints(), source.GetNumPoints());
        ASSERT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
        for (size_t i = 0; i < source.m_vPoints.size(); ++i) {
            const CORVAPt& s = source.m_vPoints[i];
            const CORVAPt& t = target.m_vPoints[i];
            EXPECT_EQ(t.x, Flipped(s.x, f[0]));
            EXPECT_EQ(t.y, Flipped(s.y, f[1]));
            EXPECT_EQ(t.z, Flipped(s.z, f[2]));
            EXPECT_NEAR(t.nx, Flipped(s.nx, f[0]), 1e-6f);
            EXPECT_NEAR(t.ny, Flipped(s.ny, f[1]), 1e-6f);
            EXPECT_NEAR(t.nz, Flipped(s.nz, f[2]), 1e-6f);
            EXPECT_EQ(t.tag, 7);
        }
        for (size_t j = 0; j < source.m_vTriangles.size(); ++j) {
            const CORVAMeshTri& s = source.m_vTriangles[j];
            const CORVAMeshTri& t = target.m_vTriangles[j];
            EXPECT_EQ(t.i0, s.i0);
            // Reversing keeps the first corner and swaps the other two, so (0, 1, 2) becomes (0,
            // 2, 1). Code that relies on i0 finds the same vertex as before.
            EXPECT_EQ(t.i1, odd ? s.i2 : s.i1);
            EXPECT_EQ(t.i2, odd ? s.i1 : s.i2);
            EXPECT_NEAR(t.nx, Flipped(s.nx, f[0]), 1e-6f);
            EXPECT_NEAR(t.ny, Flipped(s.ny, f[1]), 1e-6f);
            EXPECT_NEAR(t.nz, Flipped(s.nz, f[2]), 1e-6f);
        }
        // Without the swap an odd mirror would give the same amount with a negative sign, so this
        // catches a wrong orientation even if the index checks above were changed.
        EXPECT_NEAR(SignedVolume6(target), SignedVolume6(source), 1e-4);
        const MeshCheck check = CheckMesh(target);
        EXPECT_TRUE(check.closed && check.oriented && check.noDegenerate) << check.Describe();
        float b[6];
        target.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // After the shift the cube spans x from 1 to 3. Mirrored it spans -3 to -1, so the lower
        // bound becomes -3.
        EXPECT_EQ(b[0], f[0] == 1 ? -3.0f : 1.0f);   // box recomputed
    }
}

TEST(FlipMeshCoordinates, InPlaceGivesTheSameAsACopy)
{
    CObjTriMesh source = MakeTetrahedron();
    CObjTriMesh copy;
    CORVAEditFunc func;
    // The copy has to be made first, because the next call changes the source. That call passes
    // one object as both source and target, so emptying the target must not lose the input.
    func.FlipMeshCoordinates(source, copy, 0, 1, 0);
    func.FlipMeshCoordinates(source, source, 0, 1, 0);
    ASSERT_EQ(source.GetNumTriangles(), copy.GetNumTriangles());
    for (size_t j = 0; j < source.m_vTriangles.size(); ++j) {
        EXPECT_EQ(source.m_vTriangles[j].i1, copy.m_vTriangles[j].i1);
        EXPECT_EQ(source.m_vTriangles[j].i2, copy.m_vTriangles[j].i2);
    }
    for (size_t i = 0; i < source.m_vPoints.size(); ++i)
        EXPECT_EQ(source.m_vPoints[i].y, copy.m_vPoints[i].y);
}

// The cloud version differs from the mesh version in two ways: it appends to a separate target
// instead of emptying it, and it leaves the normals as they are.
TEST(FlipCoordinates, NegatesTheFlaggedCoordinatesAndCopiesNormals)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);   // the first point's x is 0
        p.y = 2.0f;
        p.z = 3.0f;
        p.nx = 0.6f;
        p.ny = 0.8f;
        p.tag = i;
        cloud.m_vPoints.push_back(p);
    }
    CORVAEditFunc func;
    CObjPtCloud target;
    target.m_vPoints.push_back(CORVAPt());
    func.FlipCoordinates(cloud, target, 1, 0, 1);
    ASSERT_EQ(target.GetNumPoints(), 4);   // appended
    const CORVAPt& first = target.m_vPoints[1];
    // An ordinary comparison treats 0 and -0 as equal and would pass even if nothing had been
    // negated, so the sign bit is examined.
    EXPECT_TRUE(std::signbit(first.x));   // 0 becomes -0
    EXPECT_EQ(first.y, 2.0f);
    EXPECT_EQ(first.z, -3.0f);
    EXPECT_EQ(first.nx, 0.6f);   // normals unchanged
    EXPECT_EQ(target.m_vPoints[3].x, -2.0f);
    EXPECT_EQ(target.m_vPoints[3].tag, 2);
    float b[6];
    target.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -2.0f);

    // With the same cloud as source and target the points are changed in place. Appending here
    // would give 6 points instead of 3.
    func.FlipCoordinates(cloud, cloud, 0, 1, 0);
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    EXPECT_EQ(cloud.m_vPoints[2].y, -2.0f);
    EXPECT_EQ(cloud.m_vPoints[2].x, 2.0f);
    EXPECT_EQ(cloud.m_vPoints[2].ny, 0.8f);
}

// ---- helpers on clouds and meshes --------------------------------------------------------

// n points along x, tagged with their index, with a normal and a colour.
CObjPtCloud Line(int n, float offset = 0.0f)
{
    // The points get a normal, but m_bHasNormals is not set here. Tests that need the flag set it
    // themselves.
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p = MakeTaggedPt(static_cast<float>(i) + offset, 1.0f, 2.0f, i);
        p.nz = 1.0f;
        p.colour = 0x123456u;
        cloud.m_vPoints.push_back(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// A start index lets a test skip the points that were in the cloud before the call.
std::vector<int> Tags(const CObjPtCloud& cloud, size_t from = 0)
{
    std::vector<int> tags;
    for (size_t i = from; i < cloud.m_vPoints.size(); ++i)
        tags.push_back(cloud.m_vPoints[i].tag);
    return tags;
}

// The order is lowest and highest x, then y, then z, so index 0 is the lowest x and index 1 the
// highest.
std::vector<float> Box(const CORVAObject& object)
{
    std::vector<float> b(6);
    object.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return b;
}

// The box as the objects store it (a flat extent is widened a little).
std::vector<float> StoredBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    // The expected extents pass through a real object, so they receive the same widening as the
    // box under test and its amount need not be repeated here.
    CObjPtCloud reference;
    reference.SetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    return Box(reference);
}

TEST(CopyMeshPointsToCloud, AppendsEveryVertexBehindTheOldPointsAndBuildsTheAdjacency)
{
    CObjTriMesh cube = MakeCube(2.0f);
    for (size_t i = 0; i < cube.m_vPoints.size(); ++i) {
        cube.m_vPoints[i].tag = static_cast<int>(100 + i);
        cube.m_vPoints[i].colour = 0xABCDEFu;
    }
    // The adjacency must be absent at first, otherwise the check at the end would not prove that
    // the copy built it. The call therefore also changes the mesh it reads from.
    ASSERT_EQ(cube.GetMeshEdges(), nullptr);
    CObjPtCloud cloud;
    cloud.m_vPoints.push_back(MakeTaggedPt(-5.0f, 0.0f, 0.0f));
    cloud.m_vPoints.push_back(MakeTaggedPt(0.0f, 7.0f, 0.0f));
    // A spacing left from the old points. The added vertices make it wrong, so the copy has to put
    // it back to -1.
    cloud.m_fAvgPointDistance = 3.0f;
    CORVAEditFunc().CopyMeshPointsToCloud(cube, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 2 + cube.GetNumPoints());
    EXPECT_EQ(cloud.m_vPoints[1].y, 7.0f);   // old points stay in front
    for (size_t i = 0; i < cube.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[2 + i];
        const CORVAPt& v = cube.m_vPoints[i];
        EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.nx, p.ny, p.nz}),
                  std::vector<float>({v.x, v.y, v.z, v.nx, v.ny, v.nz}));
        EXPECT_EQ(p.tag, v.tag);
        EXPECT_EQ(p.colour, v.colour);
    }
    EXPECT_EQ(cloud.m_bHasNormals, 1);
    EXPECT_EQ(cloud.m_fAvgPointDistance, -1.0f);   // the cached spacing no longer holds
    // The box covers old and new points together: -5 and 7 come from the two old points, the upper
    // 2 in x and z from the cube.
    EXPECT_EQ(Box(cloud), std::vector<float>({-5.0f, 2.0f, 0.0f, 7.0f, 0.0f, 2.0f}));
    EXPECT_NE(cube.GetMeshEdges(), nullptr);
}

// An empty list gives a flag of 1, since no input lacks normals. A single input without them is
// enough for 0, wherever it stands in the list.
TEST(MergeClouds, AppendsInListOrderAndHasNormalsOnlyWhenEveryInputHasThem)
{
    struct Case {
        std::vector<uint8_t> flags;
        uint8_t expected;
    };
    const Case cases[] = {{{}, 1}, {{1}, 1}, {{1, 1, 1}, 1}, {{1, 0, 1}, 0}, {{0}, 0}};
    for (const Case& c : cases) {
        std::vector<CObjPtCloud> inputs;
        for (size_t i = 0; i < c.flags.size(); ++i) {
            // Cloud i has i + 2 points and starts at x = 10 * i. The different sizes and separate
            // ranges make a wrong order or a lost cloud visible.
            inputs.push_back(Line(static_cast<int>(i) + 2, 10.0f * static_cast<float>(i)));
            inputs.back().m_bHasNormals = c.flags[i];
        }
        std::vector<CObjPtCloud*> list;
        // The addresses are taken once the vector is complete, because a push_back may move its
        // elements and leave earlier pointers dangling.
        for (CObjPtCloud& cloud : inputs)
            list.push_back(&cloud);
        list.push_back(nullptr);   // passed over
        CObjPtCloud output;
        output.m_vPoints.push_back(MakeTaggedPt(-1.0f, 0.0f, 0.0f, 99));
        // The flag starts at the opposite of the expected value, so a merge that does not write it
        // fails.
        output.m_bHasNormals = 1 - c.expected;
        CORVAEditFunc().MergeClouds(list, output);
        EXPECT_EQ(output.m_bHasNormals, c.expected) << c.flags.size();
        std::vector<int> expectedTags{99};
        for (size_t i = 0; i < c.flags.size(); ++i)
            for (int k = 0; k < static_cast<int>(i) + 2; ++k)
                expectedTags.push_back(k);
        // The old point comes first and the tags start again at 0 for each cloud. Three inputs
        // give 99, 0, 1, 0, 1, 2, 0, 1, 2, 3.
        EXPECT_EQ(Tags(output), expectedTags);
        if (!c.flags.empty()) {
            EXPECT_EQ(Box(output)[0], -1.0f);
            const float n = static_cast<float>(c.flags.size());
            // The last of n clouds starts at 10 * (n - 1) and has n + 1 points, so its highest x
            // lies n further on. For n = 3 that is 20 + 3 = 23.
            EXPECT_EQ(Box(output)[1], 10.0f * (n - 1.0f) + n);
        }
    }
}

// The choice of indices depends on the number of points and the sample size, not on the
// coordinates or on an earlier call. Repeating an edit on equal input therefore gives the same
// sample.
TEST(SampleCloudRandomly, DrawsDistinctPointsTheSameForEveryCloudOfOneSize)
{
    CORVAEditFunc func;
    const CObjPtCloud a = Line(50);
    // The second cloud has the same tags but lies 1000 further along x, so equal tags cannot come
    // from equal positions.
    const CObjPtCloud b = Line(50, 1000.0f);
    CObjPtCloud sampleA, sampleB;
    func.SampleCloudRandomly(a, sampleA, 12);
    func.SampleCloudRandomly(b, sampleB, 12);
    ASSERT_EQ(sampleA.GetNumPoints(), 12);
    EXPECT_EQ(Tags(sampleA), Tags(sampleB));
    std::vector<int> tags = Tags(sampleA);
    std::sort(tags.begin(), tags.end());
    // std::unique compares neighbours, so the tags are sorted first. It returns the end when there
    // was no duplicate to remove.
    EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end());
    EXPECT_GE(tags.front(), 0);
    EXPECT_LT(tags.back(), 50);
    // Whole copies of the points, and the box of the sample.
    const CORVAPt& p = sampleB.m_vPoints[0];
    // The position is tied to the tag by the way the cloud was built, so a point put together from
    // two source points would fail.
    EXPECT_EQ(p.x, 1000.0f + static_cast<float>(p.tag));
    EXPECT_EQ(p.colour, 0x123456u);
    EXPECT_EQ(p.nz, 1.0f);
    EXPECT_EQ(Box(sampleB)[0], 1000.0f + static_cast<float>(*std::min_element(tags.begin(), tags.end())));

    // The mesh sampler draws the same indices for a mesh of that many vertices.
    CObjTriMesh mesh;
    // The mesh gets vertices and no triangles, which is enough because the sampler works on the
    // vertices.
    mesh.m_vPoints = a.m_vPoints;
    CObjPtCloud fromMesh;
    fromMesh.m_bHasNormals = 1;
    func.SampleMeshPointsRandomly(mesh, fromMesh, 12);
    EXPECT_EQ(Tags(fromMesh), Tags(sampleA));
    EXPECT_EQ(fromMesh.m_bHasNormals, 1);   // the mesh sampler leaves the flag
}

TEST(SampleCloudRandomly, SampleSizesAtTheLimits)
{
    const CObjPtCloud source = Line(20);
    std::vector<int> inOrder(20);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    struct Case {
        int size;
        bool all;        // every point once
        bool inSource;   // in source order
    };
    // From CopyAllSampleSize on, the points are copied in source order. Below it they are drawn in
    // mixed order, and a size above the number of points, such as 25 of 20, yields each point
    // once. Zero and negative sizes add nothing.
    const Case cases[] = {{20, true, false},
                          {25, true, false},
                          {CORVAEditFunc::CopyAllSampleSize - 1, true, false},
                          {CORVAEditFunc::CopyAllSampleSize, true, true},
                          {2147483647, true, true},
                          {0, false, false},
                          {-4, false, false}};
    for (const Case& c : cases) {
        CObjPtCloud output;
        output.m_vPoints.push_back(MakeTaggedPt(-3.0f, 0.0f, 0.0f, -1));
        output.m_bHasNormals = 1;   // the source has none
        CORVAEditFunc().SampleCloudRandomly(source, output, c.size);
        // This stands before the early continue on purpose: the flag is taken from the source even
        // when no point is drawn.
        EXPECT_EQ(output.m_bHasNormals, 0) << c.size;
        EXPECT_EQ(output.m_vPoints[0].tag, -1) << c.size;
        std::vector<int> tags = Tags(output, 1);
        if (!c.all) {
            EXPECT_TRUE(tags.empty()) << c.size;
            continue;
        }
        // The mixed order cannot match the source order by chance in some runs, because the draw
        // is the same on every run for a given number of points.
        if (c.inSource)
            EXPECT_EQ(tags, inOrder) << c.size;
        else
            EXPECT_NE(tags, inOrder) << c.size;
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, inOrder) << c.size;
        // The point at x = -3 was there before the call and has to count in the box, along with
        // the sampled points from 0 to 19.
        EXPECT_EQ(Box(output)[0], -3.0f) << c.size;
        EXPECT_EQ(Box(output)[1], 19.0f) << c.size;
    }
}

TEST(SampleCloudRandomly, CloudsAboveOneDrawsRangeReachTheirWholeRange)
{
    // The last 7232 of the 40000 points have an index above 32767, about 18 percent. With 4000
    // draws spread over the whole range it is practically certain that some come from there.
    const CObjPtCloud source = Line(40000);
    CObjPtCloud output;
    CORVAEditFunc().SampleCloudRandomly(source, output, 4000);
    std::vector<int> tags = Tags(output);
    std::sort(tags.begin(), tags.end());
    ASSERT_EQ(tags.size(), 4000u);
    EXPECT_EQ(std::unique(tags.begin(), tags.end()), tags.end());
    // 4000 of 40000: a sample confined to the lower 32768 would be a fault.
    EXPECT_GT(tags.back(), 32767);
}

TEST(ThinPointCloud, KeepsEveryStepthPoint)
{
    struct Case {
        int count, step;
        std::vector<float> xs;
    };
    // Counting starts at index 0, so the first point is kept: step 3 over 10 points takes 0, 3, 6
    // and 9. A step larger than the cloud leaves the first point alone, and a step of 0 or less
    // gives an empty cloud.
    const Case cases[] = {{10, 3, {0, 3, 6, 9}},
                          {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                          {10, 10, {0}},
                          {10, 2147483647, {0}},
                          {0, 2, {}},
                          {5, 0, {}},
                          {5, -2, {}}};
    for (const Case& c : cases) {
        CObjPointCloud source(0, 1);
        for (int i = 0; i < c.count; ++i)
            source.AddNewPoint(static_cast<float>(i), 2.0f * static_cast<float>(i), -1.0f);
        CObjPointCloud output(0, 1);
        CORVAEditFunc().ThinPointCloud(source, output, c.step);
        std::vector<float> xs;
        for (const CORVAPoint* p : output.m_vPoints) {
            xs.push_back(p->x);
            EXPECT_EQ(p->y, 2.0f * p->x);
        }
        EXPECT_EQ(xs, c.xs) << c.count << " " << c.step;
        // The box of the points, or the origin for none.
        const float last = xs.empty() ? 0.0f : xs.back();
        const float z = xs.empty() ? 0.0f : -1.0f;
        // All points have z = -1, a flat extent, so the expected box has to go through StoredBox
        // to be widened in the same way.
        EXPECT_EQ(Box(output), StoredBox(0.0f, last, 0.0f, 2.0f * last, z, z)) << c.step;
        // Output point i comes from source point i * step. The pointers must differ, otherwise
        // both clouds would hold the same point object and a change to one would alter the other.
        for (size_t i = 0; i < output.m_vPoints.size(); ++i)
            EXPECT_NE(output.m_vPoints[i], source.m_vPoints[static_cast<size_t>(i * c.step)]);   // new points
    }
}

// Two layers 0.2 apart across the plane z = 0, each a 4 x 3 grid of spacing 1.
CObjPtCloud TwoLayers()
{
    CObjPtCloud cloud;
    // The upper layer is added first and x runs fastest, so point k of a layer lies at (k % 4, k /
    // 4). The section test relies on this order.
    for (float z : {0.1f, -0.1f})
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                cloud.m_vPoints.push_back(MakeTaggedPt(static_cast<float>(i), static_cast<float>(j), z, 7));
    return cloud;
}

TEST(SectionCloudByPlane, PairsPointsAcrossThePlaneAndKeepsPointsOnIt)
{
    const float P[3] = {0.0f, 0.0f, 0.0f};
    const float N[3] = {0.0f, 0.0f, 2.0f};   // any length
    CObjPtCloud cloud = TwoLayers();
    CORVAPt onPlane = MakeTaggedPt(10.0f, 10.0f, 0.0f, 5);
    onPlane.nx = 1.0f;
    cloud.m_vPoints.push_back(onPlane);
    cloud.m_vPoints.push_back(MakeTaggedPt(30.0f, 30.0f, 0.1f));   // nobody across within 2 x 0.5
    cloud.m_vPoints.push_back(MakeTaggedPt(1.0f, 1.0f, 3.0f));     // outside the slab
    CObjPtCloud output;
    // Points closer to the plane than 0.25 are in the slab, and partners are sought within 0.5.
    // The point straight across is 0.2 away and the next one about 1.02, so each upper point finds
    // exactly one partner.
    ASSERT_EQ(CORVAEditFunc().SectionCloudByPlane(cloud, output, P, N, 0.25f), 1);
    // The point on the plane comes first, as a position only.
    ASSERT_EQ(output.GetNumPoints(), 1 + 12);
    // This point was added behind both layers but comes out first, so points on the plane are
    // collected before the pairs are formed.
    EXPECT_EQ(output.m_vPoints[0].x, 10.0f);
    EXPECT_EQ(output.m_vPoints[0].tag, 0);
    EXPECT_EQ(output.m_vPoints[0].nx, 0.0f);
    EXPECT_EQ(output.m_vPoints[0].colour, CORVAPt::DefaultColour);
    // One crossing per pair of grid points, in the order of the upper layer.
    for (int k = 0; k < 12; ++k) {
        // For k = 6 the expected crossing is at x = 2, y = 1, the place of the seventh point in
        // the upper layer.
        const CORVAPt& p = output.m_vPoints[static_cast<size_t>(1 + k)];
        EXPECT_NEAR(p.x, static_cast<float>(k % 4), 1e-6f);
        EXPECT_NEAR(p.y, static_cast<float>(k / 4), 1e-6f);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
        EXPECT_EQ(p.tag, 0);
    }
    EXPECT_EQ(Box(output)[1], 10.0f);
    EXPECT_EQ(cloud.m_vPoints[0].tag, 7);   // the source is not marked
}

TEST(SectionCloudByPlane, CrossingsLieOnTheSegmentWhereItMeetsThePlane)
{
    // p above at distance 0.1, q below at distance 0.3: the crossing is a
    // quarter of the way from p.
    CObjPtCloud cloud;
    cloud.m_vPoints.push_back(MakeTaggedPt(0.0f, 0.0f, 0.1f));
    cloud.m_vPoints.push_back(MakeTaggedPt(0.4f, 0.0f, -0.3f));
    const float P[3] = {0.0f, 0.0f, 0.0f};
    const float N[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud output;
    // The share of the way is 0.1 / (0.1 + 0.3) = 0.25, so x = 0.25 * 0.4 = 0.1. The points are
    // about 0.57 apart, within twice the half-width of 0.5, and both lie in the slab.
    ASSERT_EQ(CORVAEditFunc().SectionCloudByPlane(cloud, output, P, N, 0.5f), 1);
    ASSERT_EQ(output.GetNumPoints(), 1);
    EXPECT_NEAR(output.m_vPoints[0].x, 0.1f, 1e-6f);
    EXPECT_NEAR(output.m_vPoints[0].z, 0.0f, 1e-6f);
}

TEST(SectionCloudByPlane, EmptySectionsLeaveTheOutputAsItWas)
{
    const float P[3] = {0.0f, 0.0f, 0.0f};
    const float N[3] = {0.0f, 0.0f, 1.0f};
    struct Case {
        const char* what;
        std::vector<CORVAPt> points;
        float halfWidth;
    };
    // A point belongs to the slab when its distance is strictly below the half-width, which is why
    // a width of 0 excludes even distance 0. In the sixth row the two points are about 3.01 apart
    // and the limit is 2.
    const Case cases[] = {
        {"no point in the slab", {MakeTaggedPt(0, 0, 2), MakeTaggedPt(1, 0, -2)}, 1.0f},
        {"a half-width of 0 admits not even a point on the plane",
         {MakeTaggedPt(0, 0, 0), MakeTaggedPt(1, 0, 0)},
         0.0f},
        {"a negative half-width", {MakeTaggedPt(0, 0, 0)}, -1.0f},
        {"one slab point has no partner", {MakeTaggedPt(0, 0, 0.1f)}, 1.0f},
        {"points of one side only", {MakeTaggedPt(0, 0, 0.1f), MakeTaggedPt(1, 0, 0.2f)}, 1.0f},
        {"the partner lies beyond twice the half-width", {MakeTaggedPt(0, 0, 0.1f), MakeTaggedPt(3, 0, -0.1f)}, 1.0f},
        {"no points", {}, 1.0f},
    };
    for (const Case& c : cases) {
        CObjPtCloud cloud;
        cloud.m_vPoints = c.points;
        CObjPtCloud output;
        output.SetBoundingBox(1, 2, 3, 4, 5, 6);
        EXPECT_EQ(CORVAEditFunc().SectionCloudByPlane(cloud, output, P, N, c.halfWidth), 0) << c.what;
        EXPECT_EQ(output.GetNumPoints(), 0) << c.what;
    }
    // With nothing in the slab, the box stays as it was.
    CObjPtCloud far;
    far.m_vPoints = {MakeTaggedPt(0, 0, 2)};
    CObjPtCloud output;
    output.SetBoundingBox(1, 2, 3, 4, 5, 6);
    CORVAEditFunc().SectionCloudByPlane(far, output, P, N, 1.0f);
    EXPECT_EQ(Box(output), std::vector<float>({1, 2, 3, 4, 5, 6}));
}

// A kind without an editable result gives a null pointer, as do the invalid numbers 0 and -1, so a
// caller with an unchecked kind must test the result before using it.
TEST(CreateEmptyResult, OneClassPerSourceKind)
{
    struct Case {
        int kind;
        bool made;
    };
    const Case cases[] = {{kindPtCloud, true},
                          {kindTriMesh, true},
                          {kindTriangCloud, true},
                          {kindPointCloud, true},
                          {kindCylinder, false},
                          {kindSplineCurve, false},
                          {0, false},
                          {-1, false}};
    for (const Case& c : cases) {
        std::unique_ptr<CORVAObject> result = CORVAEditFunc::CreateEmptyResult(c.kind);
        ASSERT_EQ(result != nullptr, c.made) << c.kind;
        if (result) {
            EXPECT_EQ(result->GetKind(), c.kind);
        }
    }
    auto cloud = CORVAEditFunc::CreateEmptyResult(kindPointCloud);
    // The cast to a reference throws if the object has another class, so it checks the type too.
    // The cloud must own its points because the edit functions fill it with newly made ones.
    EXPECT_EQ(dynamic_cast<CObjPointCloud&>(*cloud).OwnsPoints(), 1);
    EXPECT_EQ(cloud->GetId(), 0);
    auto triangles = CORVAEditFunc::CreateEmptyResult(kindTriangCloud);
    EXPECT_EQ(triangles->GetId(), 0);
}

// ---- the edit command pattern ---------------------------------------------------------------

namespace dlg = orvena::platform::dlg;
using orvena::document::AskEditParameters;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;

// A command made for these tests only: a cloud of the vertices of every
// selected mesh, through the pattern that the edit commands share.
void CopyPointsCommand(CORVAEditFunc& func, const std::vector<CORVAObject*>& objects)
{
    // AskEditParameters returns false on cancel, and leaving at once means that no undo step is
    // begun. On OK it has stored the state of the check box in the request.
    orvena::platform::KeepOldDataRequest request{"Copy Points"};
    if (!AskEditParameters(func, request))
        return;
    const ObjectCommand command{.undoLabel = "Copy Points",
                                .statusText = "Copying...",
                                .resultStatus = "Copied",
                                .keepOldData = request.keepOldData != 0,
                                .reportsUnhandledKinds = true,
                                .copiesDisplayMode = true};
    // The function is called for each selected mesh and hands the result over to the command,
    // which puts it into the document. Objects of other kinds do not reach it; they are reported
    // instead.
    RunObjectCommand<CObjTriMesh>(func, command, objects, [&func](CObjTriMesh& mesh) {
        std::unique_ptr<CORVAObject> result = CORVAEditFunc::CreateEmptyResult(kindPtCloud);
        func.CopyMeshPointsToCloud(mesh, dynamic_cast<CObjPtCloud&>(*result));
        return result;
    });
}

class EditCommandTest : public ::testing::Test {
protected:
    // The keep-old-data setting belongs to the application and outlives the test, so it is saved
    // here and put back in the destructor.
    EditCommandTest() : saved(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    ~EditCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = saved; }

    template <class Object>
    Object* Add(Object* object, const std::string& name)
    {
        // The document holds the object from here on, so the tests pass in new objects and do not
        // delete them.
        object->SetName(name);
        doc.AddObject(nullptr, object, 0);
        return object;
    }
    // Answers the keep-old-data dialog; checks the caption and the preset.
    void Answer(bool ok, bool keep, bool preset)
    {
        // The function runs later, when the dialog is opened and Answer has already returned, so
        // it has to capture its values by copy. The preset is compared before the answer
        // overwrites it.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Copy Points");
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), preset);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // The override uses the address of the document, so it is declared after it. Members are
    // destroyed in reverse order, which ends the override while the document still exists.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int saved;
};

TEST_F(EditCommandTest, CancelChangesNothingAndBeginsNoUndoStep)
{
    CObjTriMesh* mesh = Add(new CObjTriMesh(MakeCube()), "Scan");
    // An earlier step with one created object is left open, so that a step begun by the cancelled
    // command would show as a changed label or a lost id.
    doc.BeginUndoStep("Earlier");
    doc.m_Undo.AddCreatedObjectId(mesh->GetId());
    // The box is ticked although the dialog is cancelled; the answer in a cancelled dialog must
    // have no effect.
    Answer(false, true, false);
    CORVAEditFunc func;
    CopyPointsCommand(func, {mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(doc.m_Undo.GetCreatedIds(), std::vector<int>{mesh->GetId()});
    EXPECT_TRUE(services.status.Texts(0).empty());
}

// The setting decides just the preset of the check box. All four combinations are run because the
// answer, not the setting, must decide whether the mesh stays.
TEST_F(EditCommandTest, KeepOldDataIsPresetFromTheSettingAndHonoured)
{
    for (int kod : {0, 1}) {
        for (bool keep : {false, true}) {
            CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
            // The document is emptied for each combination, so that the expected counts of 1 or 2
            // do not include earlier objects.
            doc.OnClearAll();
            CObjTriMesh* mesh = Add(new CObjTriMesh(MakeCube()), "Scan");
            mesh->SetDisplayMode(dispWireframe);
            Answer(true, keep, kod == 1);
            CORVAEditFunc func;
            CopyPointsCommand(func, {mesh});
            ASSERT_EQ(doc.GetObjects().GetCount(), keep ? 2 : 1) << kod << keep;
            auto* result = dynamic_cast<CObjPtCloud*>(doc.GetObjects().GetLast());
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->GetNumPoints(), 8);
            EXPECT_EQ(result->GetName(), "Scan");
            EXPECT_EQ(result->GetStatus(), "Copied");
            EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
            EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Copy Points");
            EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), keep ? 0u : 1u);
            // Undo takes the cloud out and brings a replaced mesh back.
            doc.m_Undo.Undo();
            ASSERT_EQ(doc.GetObjects().GetCount(), 1);
            EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
        }
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(EditCommandTest, AnUnhandledKindIsReportedAndTheRunGoesOn)
{
    auto* cloud = Add(new CObjPtCloud(Line(3)), "Dots");
    CObjTriMesh* first = Add(new CObjTriMesh(MakeTetrahedron()), "Upper");
    auto* sphere = Add(new CObjSphere(0), "Ball");
    CObjTriMesh* second = Add(new CObjTriMesh(MakeCube()), "Lower");
    Answer(true, false, false);
    // The messages are expected in the order of the selection. The null entry in the list is
    // passed over without a message.
    services.ui.ExpectMessage("Error in Copy Points Object Dots");
    services.ui.ExpectMessage("Error in Copy Points Object Ball");
    CORVAEditFunc func;
    CopyPointsCommand(func, {cloud, first, nullptr, sphere, second});
    EXPECT_TRUE(services.ui.Done());
    // Both meshes were replaced; the other objects stay as they were.
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    EXPECT_EQ(doc.m_Undo.GetCreatedIds().size(), 2u);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), 2u);
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
    EXPECT_EQ(doc.GetObjects().FindById(sphere->GetId()), sphere);
    EXPECT_EQ(cloud->GetNumPoints(), 3);
    // The status text is set once for the whole run and ends with Ready, even though two objects
    // could not be handled.
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Copying...", "Ready"}));
}

TEST_F(EditCommandTest, ResultsOfSeveralSourcesTakeTheSourcesOutOnce)
{
    auto* a = Add(new CObjPtCloud(Line(2)), "A");
    auto* b = Add(new CObjPtCloud(Line(3)), "B");
    // The step has to be open before the merged cloud is added and the sources are taken out,
    // since these changes are recorded in the current step.
    doc.BeginUndoStep("Merge");
    auto* merged = new CObjPtCloud;
    CORVAEditFunc().MergeClouds({a, b}, *merged);
    doc.AddObject(a, merged, 1);
    // Source a is listed twice and one entry is null. Taking it out a second time must do nothing,
    // otherwise the undo step would hold the object twice.
    for (CORVAObject* source : std::vector<CORVAObject*>{a, b, a, nullptr})
        orvena::document::TakeOutIntoUndo(doc, source);
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(merged->GetNumPoints(), 5);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{a, b}));
    // One undo reverses the whole merge: the merged cloud goes and both sources return, which
    // gives 2 objects.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// ---- view alignment --------------------------------------------------------------------------

struct Axes {
    // The right, up and toward-the-viewer directions of the screen, in world coordinates.
    float r[3], u[3], e[3];
};

// The axes are copied out of the view, so a state taken before a call can still be compared after
// the view has turned.
Axes ViewAxes(const CORVAView& view)
{
    Axes a{};
    view.GetOpenGL().GetRightVector(a.r);
    view.GetOpenGL().GetUpVector(a.u);
    view.GetOpenGL().GetViewDirection(a.e);
    return a;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void ExpectRightHandedFrame(const Axes& a, const float* towardEye)
{
    // A failed ASSERT leaves just this helper and not the calling test, so with a value that is
    // not finite the remaining frame checks are skipped and the test goes on.
    for (const float* v : {a.r, a.u, a.e})
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(std::isfinite(v[k]));
    EXPECT_NEAR(Dot(a.r, a.r), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(a.u, a.u), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(a.r, a.u), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(a.r, a.e), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(a.u, a.e), 0.0f, 1e-5f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a.e[k], towardEye[k], 1e-5f) << k;
    // r x u = e: the turn is a rotation, not a mirror.
    const float c[3] = {a.r[1] * a.u[2] - a.r[2] * a.u[1], a.r[2] * a.u[0] - a.r[0] * a.u[2],
                        a.r[0] * a.u[1] - a.r[1] * a.u[0]};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[k], a.e[k], 1e-5f) << k;
}

// The view starts with its right, up and eye axes along x, y and z. The view is declared before
// the edit object, which merely holds a pointer to it, so it outlives that object.
class AlignViewTest : public ::testing::Test {
protected:
    AlignViewTest()
    {
        func.m_pView = &view;
        const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, e[3] = {0, 0, 1};
        view.SetViewAxes(r, u, e);
    }
    CORVAView view;
    CORVAEditFunc func;
};

TEST_F(AlignViewTest, TurnsScreenRightAndUpWithTheDirection)
{
    struct Case {
        float d[3];
        float towardEye[3];
    };
    // The third direction equals the starting one and needs no turn. The last is almost opposite:
    // its cross product with the starting direction has a length of just 0.001, so the turning
    // axis must be brought to unit length with care for the frame to stay orthogonal.
    const Case cases[] = {
        {{1, 0, 0}, {1, 0, 0}},
        {{0, 3, 0}, {0, 1, 0}},   // used at unit length
        {{0, 0, 1}, {0, 0, 1}},
        {{1, 1, 1}, {0.57735027f, 0.57735027f, 0.57735027f}},
        {{0.001f, 0, -1}, {0.001f, 0, -0.9999995f}},   // nearly opposite
    };
    for (const Case& c : cases) {
        // The axes are set again for each row, otherwise each turn would start from the result of
        // the one before.
        const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, e[3] = {0, 0, 1};
        view.SetViewAxes(r, u, e);
        func.AlignViewToDirection(c.d);
        SCOPED_TRACE(c.d[0]);
        ExpectRightHandedFrame(ViewAxes(view), c.towardEye);
    }
    // Turning toward +x about the common normal (y) leaves up as it was.
    const float r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, e[3] = {0, 0, 1};
    view.SetViewAxes(r, u, e);
    const float x[3] = {1, 0, 0};
    // The quarter turn that takes z to x about the y axis also takes x to -z, so the right vector
    // must end with a z component of -1.
    func.AlignViewToDirection(x);
    const Axes a = ViewAxes(view);
    EXPECT_NEAR(a.u[1], 1.0f, 1e-6f);
    EXPECT_NEAR(a.r[2], -1.0f, 1e-6f);
}

// For opposite directions the cross product is zero and names no turning axis, so one has to be
// chosen in the screen plane. Dividing by its length would fill the matrix with values that are
// not finite.
TEST_F(AlignViewTest, TheExactOppositeTurnsTheViewHalfWayRound)
{
    const float starts[][3] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0.6f, 0.0f, 0.8f}};
    for (const auto& start : starts) {
        // Any right vector perpendicular to the start, with up = e x r.
        float r[3] = {start[2], 0.0f, -start[0]};
        if (Dot(r, r) == 0.0f) {
            r[0] = 1.0f;
            r[2] = 0.0f;
        }
        const float n = std::sqrt(Dot(r, r));
        for (float& v : r)
            v /= n;
        const float u[3] = {start[1] * r[2] - start[2] * r[1], start[2] * r[0] - start[0] * r[2],
                            start[0] * r[1] - start[1] * r[0]};
        view.SetViewAxes(r, u, start);
        const float opposite[3] = {-start[0], -start[1], -start[2]};
        func.AlignViewToDirection(opposite);
        const Axes a = ViewAxes(view);
        SCOPED_TRACE(start[0]);
        ExpectRightHandedFrame(a, opposite);
        // A half turn about an axis in the screen plane: one of right and up
        // stays, the other is reversed.
        const float keepR = Dot(a.r, r), keepU = Dot(a.u, u);
        EXPECT_NEAR(keepR * keepU, -1.0f, 1e-5f);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(view.GetModelviewMatrix()[k])) << k;
    }
}

TEST_F(AlignViewTest, DirectionsWithoutLengthAndMissingViewsLeaveTheViewAlone)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The two largest components overflow a float when squared, and 1e-30 squared falls to 0 in a
    // float. Neither gives a usable length, so they are treated like the zero vector.
    const float directions[][3] = {{0, 0, 0}, {nan, 0, 1}, {inf, 0, 0}, {3e38f, 3e38f, 0}, {1e-30f, 0, 0}};
    // These axes differ from the fixture's start, so a view that was reset instead of left alone
    // would be noticed. The comparison is exact because nothing may be written at all.
    const float r[3] = {0, 1, 0}, u[3] = {0, 0, 1}, e[3] = {1, 0, 0};
    view.SetViewAxes(r, u, e);
    for (const auto& d : directions) {
        func.AlignViewToDirection(d);
        const Axes a = ViewAxes(view);
        EXPECT_EQ(std::vector<float>(a.e, a.e + 3), std::vector<float>(e, e + 3)) << d[0];
        EXPECT_EQ(std::vector<float>(a.r, a.r + 3), std::vector<float>(r, r + 3)) << d[0];
    }
    CORVAEditFunc noView;
    noView.m_pView = nullptr;
    const float z[3] = {0, 0, 1};
    noView.AlignViewToDirection(z);   // nothing to turn
}

TEST_F(AlignViewTest, LooksAlongTheAxisOfAPrimitive)
{
    // The line runs from z = 1 down to z = -4, so its direction is (0, 0, -1). The sense counts:
    // the viewer ends up on the side of the end point, and for the cylinder on the side of the
    // top.
    CObjLine line(0);
    line.SetStartPoint(1.0f, 1.0f, 1.0f);
    line.SetEndPoint(1.0f, 1.0f, -4.0f);
    CObjCylinder cylinder(0);
    cylinder.SetBaseCenter(0.0f, 0.0f, 0.0f);
    cylinder.SetTopCenter(0.0f, 5.0f, 0.0f);
    CObjPlane plane(0);
    plane.SetNormal(1.0f, 0.0f, 0.0f);
    struct Case {
        CORVAObject* object;
        float towardEye[3];
    };
    const Case cases[] = {{&line, {0, 0, -1}}, {&cylinder, {0, 1, 0}}, {&plane, {1, 0, 0}}};
    // The view is not reset between the objects. The line is therefore exactly opposite to the
    // starting direction and needs the half turn, and the cylinder starts from the view that the
    // line left.
    for (const Case& c : cases) {
        func.OnAlignView(*c.object);
        ExpectRightHandedFrame(ViewAxes(view), c.towardEye);
    }
    // Other kinds and axes of no length change nothing.
    const Axes before = ViewAxes(view);
    CObjSphere sphere(0);
    func.OnAlignView(sphere);
    // The centres of this cylinder are not set, which makes it the case of an axis without length.
    // The eye direction must still be the one left by the plane.
    CObjCylinder flat(0);
    func.OnAlignView(flat);
    const Axes after = ViewAxes(view);
    EXPECT_EQ(std::vector<float>(after.e, after.e + 3), std::vector<float>(before.e, before.e + 3));
}

}   // namespace
