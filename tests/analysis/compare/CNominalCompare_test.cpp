// The nominal comparison engine: the signed distance of measured points to
// nominal primitives, meshes and clouds within the search radius, the border
// rule of the two tools, merged nominals, the statistics over (point,
// element) pairs, the side effects on the objects, the projection log, and
// results independent of the thread count.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analysis/compare/CNominalCompare.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjQuadric.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::MonitorCapture;
using Rule = CNominalCompare::BorderRule;

// A power of two, so 2.0f + R, 2.0f - R and the marker R + 2 = 2.5 are exact in float, and tests
// can compare them without a tolerance.
constexpr float R = 0.5f;
// NaN compares unequal to itself, so an expected None has to be tested with std::isnan, as
// ExpectValue does.
constexpr float None = std::numeric_limits<float>::quiet_NaN();

CORVAPt Pt(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// The box is computed after the last AddPoint, so it covers the whole cloud. The caller keeps
// ownership and hands raw pointers to the engine, so the cloud must outlive the run.
std::unique_ptr<CObjPtCloud> Cloud(const std::vector<std::array<float, 3>>& points)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (const auto& p : points)
        cloud->AddPoint(Pt(p[0], p[1], p[2]));
    cloud->ComputeBoundingBox();
    return cloud;
}

// A flat square cloud in z = 0 over [0, size]² with the given spacing.
std::unique_ptr<CObjPtCloud> FlatCloud(float size, float spacing, float z = 0.0f)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    // n counts intervals, not points: size 1.0 and spacing 0.1 give n = 10 and 11 x 11 = 121
    // points. Rounding matters because the float quotient may fall just below a whole number, and
    // plain truncation would then drop the last row and column.
    const int n = static_cast<int>(std::lround(size / spacing));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            cloud->AddPoint(Pt(static_cast<float>(i) * spacing, static_cast<float>(j) * spacing, z));
    cloud->ComputeBoundingBox();
    return cloud;
}

// The bounding box belongs to the vertices as they are here. A test that shifts m_vPoints
// afterwards has to call ComputeBoundingBox again, as the merge test and the measured mesh test
// do.
std::unique_ptr<CObjTriMesh> Mesh(CObjTriMesh shape)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    *mesh = shape;
    mesh->ComputeBoundingBox();
    return mesh;
}

// Holds copies, because the engine that produced the results is local to Compare and is gone when
// the caller reads them.
struct CompareRun {
    std::vector<float> values;   // of measured object 0
    CCompareStatistics stats;
};

// Runs one complete comparison with a fresh engine: rule, both lists and radius are set first,
// then ComputeDistances fills the lists and statistics. The objects are not copied here, so tool
// indices and cloud tags written by the run stay visible to the caller.
CompareRun Compare(const std::vector<CORVAObject*>& measured, const std::vector<CORVAObject*>& nominal,
                   Rule rule = Rule::RejectBorderFeet, float radius = R)
{
    CNominalCompare engine(rule);
    engine.SetMeasuredList(measured);
    engine.SetNominalList(nominal);
    engine.SetSearchRadius(radius);
    engine.ComputeDistances();
    CompareRun run;
    // Needs at least one measured object, since GetDistanceList returns null for an index outside
    // the lists and the result is dereferenced unchecked.
    run.values = *engine.GetDistanceList(0);
    run.stats = engine.GetStatistics();
    return run;
}

// The value of one entry, NaN for an undefined one.
float ValueOf(float entry, float radius = R) { return CNominalCompare::IsUndefined(entry, radius) ? None : entry; }

// Compares through ValueOf, so that an undefined entry, stored as radius + 2, matches an expected
// NaN. ValueOf is called with its default radius R here, so this helper fits runs made with that
// radius. The tolerance plays no part when no value is expected.
void ExpectValue(float entry, float expected, float tolerance, const std::string& what)
{
    const float v = ValueOf(entry);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(v)) << what << ": got " << entry;
    else
        EXPECT_NEAR(v, expected, tolerance) << what;
}

// ---- primitives -------------------------------------------------------------

std::unique_ptr<CORVAObject> MakePrimitive(int kind)
{
    // The shapes are chosen so that distances can be read off the coordinates: a cylinder of
    // radius 2 along z from -5 to 5, a sphere of radius 2 about the origin and the plane z = 0. A
    // kind other than 3, 7 and 4 gives the quadric; the tests pass 13.
    switch (kind) {
    case 3: {
        auto c = std::make_unique<CObjCylinder>(1);
        c->SetBaseCenter(0, 0, -5);
        c->SetTopCenter(0, 0, 5);
        c->SetRadius(2.0f);
        return c;
    }
    case 7: {
        auto s = std::make_unique<CObjSphere>(1);
        s->SetCenter(0, 0, 0);
        s->SetRadius(2.0f);
        return s;
    }
    case 4: {
        auto p = std::make_unique<CObjPlane>(1);
        p->SetCenter(0, 0, 0);
        p->SetNormal(0, 0, 1);
        return p;
    }
    default: {
        // Zero height function: the surface z = 0 along the axis +z.
        auto q = std::make_unique<CObjQuadric>(1);
        return q;
    }
    }
}

// One measured point against one primitive. An expected NaN also means that the pair must not be
// counted in the statistics.
struct PrimitiveCase {
    const char* name;
    int kind;
    std::array<float, 3> point;
    float expected;   // NaN: no value
};

TEST(CNominalCompareTest, PrimitivesCountUpToTheRadiusExactly)
{
    // 0.501, a thousandth past the radius. Together with the rows at exactly R it pins the limit
    // as inclusive: 0.5 has a value, 0.501 has none.
    const float beyond = R + 0.001f;
    // The sign tells the side for plane, sphere and cylinder, while the quadric gives the plain
    // size: z = -0.5 yields +0.5. The sphere's centre is 2 below its surface and so out of reach.
    // Past the cylinder's end the distance runs to the rim: (2.3, 0, 5.4) is 0.3 out and 0.4 up,
    // giving sqrt(0.09 + 0.16) = 0.5.
    const PrimitiveCase cases[] = {
        {"plane +R", 4, {3, 1, R}, R},
        {"plane -R", 4, {3, 1, -R}, -R},
        {"plane beyond +R", 4, {3, 1, beyond}, None},
        {"plane beyond -R", 4, {3, 1, -beyond}, None},
        {"plane inside", 4, {3, 1, 0.25f}, 0.25f},
        {"sphere +R", 7, {2.0f + R, 0, 0}, R},
        {"sphere -R", 7, {0, 2.0f - R, 0}, -R},
        {"sphere beyond", 7, {0, 0, 2.0f + beyond}, None},
        {"sphere far inside", 7, {0, 0, 0}, None},
        {"cylinder +R", 3, {2.0f + R, 0, 1}, R},
        {"cylinder -R", 3, {0, -(2.0f - R), -1}, -R},
        {"cylinder beyond", 3, {2.0f + beyond, 0, 0}, None},
        {"cylinder beyond its end", 3, {0, 0, 5.0f + beyond}, None},
        {"cylinder past the end corner", 3, {2.3f, 0, 5.4f}, 0.5f},
        {"quadric +R", 13, {1, 1, R}, R},
        {"quadric below counts positive", 13, {1, 1, -R}, R},
        {"quadric beyond", 13, {1, 1, -beyond}, None},
    };
    for (const PrimitiveCase& c : cases) {
        auto nominal = MakePrimitive(c.kind);
        auto measured = Cloud({c.point});
        const CompareRun run = Compare({measured.get()}, {nominal.get()});
        ASSERT_EQ(run.values.size(), 1u) << c.name;
        // ±R exactly: the test inputs are exact in float.
        ExpectValue(run.values[0], c.expected, std::isnan(c.expected) ? 0.0f : 1e-6f, c.name);
        // Checks the count besides the entry: a pair beyond the radius must leave the statistics
        // untouched, not merely leave the entry undefined.
        EXPECT_EQ(run.stats.count, std::isnan(c.expected) ? 0 : 1) << c.name;
    }
}

TEST(CNominalCompareTest, DegenerateCylinderContributesNothing)
{
    CObjCylinder cylinder(1);
    // Base and top coincide, so the axis has no length and no direction. The first measured point
    // is 0.2 from that spot, 0.1 outside the radius of 0.1 and well within R, so a distance taken
    // from the radius alone would show up as a value.
    cylinder.SetBaseCenter(1, 1, 1);
    cylinder.SetTopCenter(1, 1, 1);
    cylinder.SetRadius(0.1f);
    auto measured = Cloud({{1.2f, 1, 1}, {1, 1, 1}});
    const CompareRun run = Compare({measured.get()}, {&cylinder});
    EXPECT_TRUE(std::isnan(ValueOf(run.values[0])));
    EXPECT_TRUE(std::isnan(ValueOf(run.values[1])));
    EXPECT_EQ(run.stats.count, 0);
}

TEST(CNominalCompareTest, MostNegativeValueWinsAndEveryPairCounts)
{
    // Sphere of radius 2 about the origin and the plane z = 2.2: the point
    // (0, 0, 2.1) lies 0.1 outside the sphere and 0.1 below the plane.
    auto sphere = MakePrimitive(7);
    CObjPlane plane(2);
    plane.SetCenter(0, 0, 2.2f);
    plane.SetNormal(0, 0, 1);
    auto measured = Cloud({{0, 0, 2.1f}, {0, 0, 2.4f}});
    // The list order does not matter: planes come last whatever the caller gave.
    for (const std::vector<CORVAObject*>& nominal :
         {std::vector<CORVAObject*>{sphere.get(), &plane}, std::vector<CORVAObject*>{&plane, sphere.get()}}) {
        const CompareRun run = Compare({measured.get()}, nominal);
        EXPECT_NEAR(ValueOf(run.values[0]), -0.1f, 1e-5f);
        // 0.4 outside the sphere, 0.2 above the plane: the smaller counts.
        EXPECT_NEAR(ValueOf(run.values[1]), 0.2f, 1e-5f);
        // Two points times two elements make four pairs, although each point keeps one value. The
        // statistics see the pairs that lose as well: the maximum is 0.4 from the sphere, while
        // the entry of that point keeps 0.2 from the plane.
        EXPECT_EQ(run.stats.count, 4);
        EXPECT_NEAR(run.stats.maxPositive, 0.4f, 1e-5f);
        EXPECT_NEAR(run.stats.maxNegative, -0.1f, 1e-5f);
        EXPECT_NEAR(run.stats.sumAbs, 0.1 + 0.1 + 0.4 + 0.2, 1e-5);
        EXPECT_NEAR(run.stats.sumSquares, 0.01 + 0.01 + 0.16 + 0.04, 1e-5);
        // The divisor is the number of pairs, 4, not the number of points: 0.8 / 4 = 0.2 for the
        // mean and sqrt(0.22 / 4), about 0.235, for the root mean square.
        EXPECT_NEAR(run.stats.MeanAbsolute(), 0.8 / 4, 1e-5);
        EXPECT_NEAR(run.stats.Rms(), std::sqrt(0.22 / 4), 1e-5);
    }
}

TEST(CNominalCompareTest, ExtremesStayZeroOnTheSideWithoutValues)
{
    CObjPlane plane(1);
    plane.SetCenter(0, 0, 0);
    plane.SetNormal(0, 0, 1);
    auto below = Cloud({{0, 0, -0.1f}, {0, 0, -0.3f}});
    CompareRun run = Compare({below.get()}, {&plane});
    // With values of -0.1 and -0.3 the positive extreme has to remain at 0. Had the extremes
    // started from the first value, it would be -0.1 here.
    EXPECT_EQ(run.stats.maxPositive, 0.0f);
    EXPECT_NEAR(run.stats.maxNegative, -0.3f, 1e-6f);
    auto above = Cloud({{0, 0, 0.1f}, {0, 0, 0.3f}});
    run = Compare({above.get()}, {&plane});
    EXPECT_EQ(run.stats.maxNegative, 0.0f);
    EXPECT_NEAR(run.stats.maxPositive, 0.3f, 1e-6f);
}

// ---- pairs by kind ------------------------------------------------------------

TEST(CNominalCompareTest, PairsFollowTheTableOfKinds)
{
    // Every nominal lies 0.2 from the measured point (0.45, 0.55, 0.2): the
    // plane, quadric, mesh and cloud in z = 0, and a sphere below it.
    auto plane = MakePrimitive(4);
    auto quadric = MakePrimitive(13);
    CObjSphere sphere(3);
    // The top of this sphere touches z = 0 right under the point: the centre is 0.4 away and the
    // radius is 0.2, which leaves 0.2.
    sphere.SetCenter(0.45f, 0.55f, -0.2f);
    sphere.SetRadius(0.2f);
    // The point lies over the middle of a cloud cell, 0.05 off the nearest cloud points in x and
    // in y. The distance to such a point would be sqrt(0.0025 + 0.0025 + 0.04), about 0.212, so
    // the tolerance of 1e-4 tells a foot on the local plane from the nearest cloud point.
    auto nominalCloud = FlatCloud(1.0f, 0.1f);
    auto nominalMesh = Mesh(orvena::test::MakeGrid(1, 1));

    // One cell of the table of kinds: computed says whether the engine evaluates this pair at all.
    // Since the nominals are equally far away, a missing value can't be blamed on the radius.
    struct Row {
        const char* name;
        CORVAObject* nominal;
        int measuredKind;
        bool computed;
    };
    // The indexed cloud is compared with meshes and spheres but not with clouds, quadrics or
    // planes, and a measured mesh is not compared with quadrics. A change to the engine's pairing
    // has to be matched here.
    const Row rows[] = {
        {"indexed cloud / mesh", nominalMesh.get(), 17, true},
        {"indexed cloud / sphere", &sphere, 17, true},
        {"indexed cloud / cloud", nominalCloud.get(), 17, false},
        {"indexed cloud / quadric", quadric.get(), 17, false},
        {"indexed cloud / plane", plane.get(), 17, false},
        {"cloud / mesh", nominalMesh.get(), 1, true},
        {"cloud / cloud", nominalCloud.get(), 1, true},
        {"cloud / quadric", quadric.get(), 1, true},
        {"cloud / plane", plane.get(), 1, true},
        {"mesh / mesh", nominalMesh.get(), 2, true},
        {"mesh / cloud", nominalCloud.get(), 2, true},
        {"mesh / quadric", quadric.get(), 2, false},
        {"mesh / plane", plane.get(), 2, true},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CORVAObject> measured;
        if (row.measuredKind == 17) {
            auto cloud = std::make_unique<CObjPointCloud>(0, 1);
            cloud->AddNewPoint(0.45f, 0.55f, 0.2f);
            measured = std::move(cloud);
        } else if (row.measuredKind == 1) {
            measured = Cloud({{0.45f, 0.55f, 0.2f}});
        } else {
            // A single triangle whose first vertex is the measured point.
            auto mesh = std::make_unique<CObjTriMesh>();
            // The other two vertices sit at z = 5, more than R from the nominals, so the entry
            // under test is the one with a possible value.
            mesh->m_vPoints = {Pt(0.45f, 0.55f, 0.2f), Pt(5, 5, 5), Pt(5, 6, 5)};
            mesh->m_vTriangles = {CORVAMeshTri(0, 1, 2)};
            mesh->ComputeBoundingBox();
            measured = std::move(mesh);
        }
        const CompareRun run = Compare({measured.get()}, {row.nominal});
        // A pair that is not computed still has to leave an entry for the point; the list must not
        // be empty, as the next check reads its first element.
        ASSERT_FALSE(run.values.empty()) << row.name;
        if (row.computed)
            EXPECT_NEAR(ValueOf(run.values[0]), 0.2f, 1e-4f) << row.name;
        else
            EXPECT_TRUE(std::isnan(ValueOf(run.values[0]))) << row.name;
    }
}

TEST(CNominalCompareTest, ListsAreSizedByKindAndToolIndicesSet)
{
    auto plane = MakePrimitive(4);
    auto cloud = Cloud({{0, 0, 0.1f}, {0, 0, 0.2f}, {0, 0, 3}});
    CObjPointCloud indexed(0, 1);
    indexed.AddNewPoint(0, 0, 0);
    auto mesh = Mesh(orvena::test::MakeStrip(2));
    CObjSphere other(9);   // not a measured kind: an empty list
    CObjPtCloud empty;
    // A start value that is no list position, so the 0 expected below proves that the run wrote
    // the index.
    cloud->SetToolIndex(-5);
    CNominalCompare engine;
    engine.SetMeasuredList({cloud.get(), &indexed, mesh.get(), &other, &empty});
    engine.SetNominalList({plane.get()});
    engine.SetSearchRadius(R);
    engine.ComputeDistances();
    const auto& lists = engine.GetDistanceLists();
    ASSERT_EQ(lists.size(), 5u);
    // Point clouds get one entry per point and meshes one per vertex, here 6. The sphere and the
    // empty cloud still hold a place in the outer list, so list i belongs to measured object i.
    EXPECT_EQ(lists[0].size(), 3u);
    EXPECT_EQ(lists[1].size(), 1u);
    EXPECT_EQ(lists[2].size(), 6u);
    EXPECT_EQ(lists[3].size(), 0u);
    EXPECT_EQ(lists[4].size(), 0u);
    // The tool index is the position in the measured list, and it is set for the sphere and the
    // empty cloud too, even though they have no distances.
    EXPECT_EQ(cloud->GetToolIndex(), 0);
    EXPECT_EQ(indexed.GetToolIndex(), 1);
    EXPECT_EQ(mesh->GetToolIndex(), 2);
    EXPECT_EQ(other.GetToolIndex(), 3);
    EXPECT_EQ(empty.GetToolIndex(), 4);
    // Undefined entries keep R + 2 exactly; the indexed cloud meets no plane.
    EXPECT_EQ(lists[0][2], R + 2.0f);
    EXPECT_EQ(lists[1][0], R + 2.0f);
    // With five lists 5 is the first index past the end. Both sides of the range give null instead
    // of an access outside the lists.
    EXPECT_EQ(engine.GetDistanceList(5), nullptr);
    EXPECT_EQ(engine.GetDistanceList(-1), nullptr);
}

TEST(CNominalCompareTest, WithoutNominalElementsEverythingIsUndefined)
{
    auto cloud = Cloud({{0, 0, 0}, {1, 1, 1}});
    // Covers an empty nominal list and a list holding a null pointer, which the engine has to skip
    // without touching it.
    for (const std::vector<CORVAObject*>& nominal : {std::vector<CORVAObject*>{}, std::vector<CORVAObject*>{nullptr}}) {
        const CompareRun run = Compare({cloud.get()}, nominal);
        for (float v : run.values)
            EXPECT_EQ(v, R + 2.0f);
        EXPECT_EQ(run.stats.count, 0);
        EXPECT_EQ(run.stats.sumAbs, 0.0);
        // With a count of 0 the averages must come out as 0, not as the NaN a plain 0 / 0 would
        // give.
        EXPECT_EQ(run.stats.MeanAbsolute(), 0.0);
        EXPECT_EQ(run.stats.Rms(), 0.0);
        EXPECT_FALSE(run.stats.HasValues());
    }
}

// ---- nominal mesh -----------------------------------------------------------

TEST(CNominalCompareTest, DamagedNominalMeshGivesNoValues)
{
    // A triangle naming a vertex the mesh does not have, alone and in a merge.
    auto damaged = Mesh(orvena::test::MakeGrid(2, 2));
    // The 2 x 2 grid has 9 vertices, numbered 0 to 8, so index 99 points past them. The damage is
    // done after Mesh has computed the bounding box.
    damaged->m_vTriangles.back().i2 = 99;
    auto good = Mesh(orvena::test::MakeGrid(2, 2));
    auto measured = Cloud({{1, 1, 0.1f}});
    for (const std::vector<CORVAObject*>& nominal :
         {std::vector<CORVAObject*>{damaged.get()}, std::vector<CORVAObject*>{good.get(), damaged.get()}}) {
        // In the merged case the point hovers 0.1 above the intact grid, which alone would give a
        // value. The expected marker shows that one bad triangle voids the whole merged nominal,
        // not just its own mesh.
        const CompareRun run = Compare({measured.get()}, nominal);
        EXPECT_EQ(run.values[0], R + 2.0f);
        EXPECT_EQ(run.stats.count, 0);
    }
}

// Expected results of the same point under both border rules, NaN where the rule leaves no value.
// For the accepting rule the test compares sizes without sign.
struct BorderCase {
    const char* name;
    std::array<float, 3> point;
    float rejecting;   // CCompareNewDlg's rule
    float accepting;   // CComparePointSTLDlg's rule
};

TEST(CNominalCompareTest, FeetOnTheBorderOfTheNominalMesh)
{
    // A 4 x 4 grid of unit squares in z = 0, normals +z: its border is the
    // square's outline.
    auto nominal = Mesh(orvena::test::MakeGrid(4, 4));
    // About 0.283, the diagonal distance from (4.2, 4.2) to the corner (4, 4). It is below R, so
    // the rejecting rule drops this point because of the border and not because of the radius.
    const float d = std::sqrt(0.2f * 0.2f + 0.2f * 0.2f);
    const BorderCase cases[] = {
        {"inside a triangle, above", {1.3f, 2.6f, 0.3f}, 0.3f, 0.3f},
        {"inside a triangle, below", {1.3f, 2.6f, -0.3f}, -0.3f, -0.3f},
        {"on an inner vertex", {2, 2, 0.2f}, 0.2f, 0.2f},
        {"on an inner edge", {2, 1.5f, 0.2f}, 0.2f, 0.2f},
        {"beyond the border edge", {4.3f, 2.5f, 0}, None, 0.3f},
        {"beyond a border corner", {4.2f, 4.2f, 0}, None, d},
        {"beyond the radius", {2, 2, 0.6f}, None, None},
    };
    for (const BorderCase& c : cases) {
        auto measured = Cloud({c.point});
        // The same measured cloud goes through both rules. Feet on inner vertices and inner edges
        // have to survive the rejecting rule, which shows that hitting an edge or a corner is not
        // enough; it must belong to the outline.
        const CompareRun reject = Compare({measured.get()}, {nominal.get()}, Rule::RejectBorderFeet);
        const CompareRun accept = Compare({measured.get()}, {nominal.get()}, Rule::AcceptAllFeet);
        ExpectValue(reject.values[0], c.rejecting, 1e-5f, std::string(c.name) + " (rejecting)");
        // Beside the border the foot lies in the triangle's plane: the size
        // of the value is the distance to the edge; its sign is the side.
        const float accepted = ValueOf(accept.values[0]);
        if (std::isnan(c.accepting))
            EXPECT_TRUE(std::isnan(accepted)) << c.name;
        else
            EXPECT_NEAR(std::fabs(accepted), std::fabs(c.accepting), 1e-5f) << c.name;
    }
}

TEST(CNominalCompareTest, BorderBitsMarkBothEndsOfOpenEdges)
{
    auto strip = Mesh(orvena::test::MakeGrid(2, 1));   // every vertex on the border
    auto grid = Mesh(orvena::test::MakeGrid(2, 2));    // vertex 4 (1, 1) is the only inner one
    CNominalCompare engine;
    // Marking works on its own, without lists, radius or ComputeDistances, so the border logic can
    // be tested separately from the projection.
    engine.MarkNominalBorderVertices(*grid);
    const std::vector<bool>& bits = engine.GetBorderBits();
    ASSERT_EQ(bits.size(), 9u);
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(bits[static_cast<size_t>(v)], v != 4) << "vertex " << v;
    // Region codes: 0 never, edges need both ends, corners their own bit.
    const CORVAMeshTri t(4, 5, 8);   // inner vertex first
    EXPECT_FALSE(engine.IsFootOnBorder(t, CNominalCompare::FootInside));
    EXPECT_FALSE(engine.IsFootOnBorder(t, CNominalCompare::FootEdgeAB));
    EXPECT_TRUE(engine.IsFootOnBorder(t, CNominalCompare::FootEdgeBC));
    EXPECT_FALSE(engine.IsFootOnBorder(t, CNominalCompare::FootEdgeCA));
    EXPECT_FALSE(engine.IsFootOnBorder(t, CNominalCompare::FootCornerA));
    EXPECT_TRUE(engine.IsFootOnBorder(t, CNominalCompare::FootCornerB));
    EXPECT_TRUE(engine.IsFootOnBorder(t, CNominalCompare::FootCornerC));
    // Marking a second mesh has to replace the earlier bits: the size goes from 9 to 6, and no bit
    // of the larger grid may remain.
    engine.MarkNominalBorderVertices(*strip);
    EXPECT_EQ(engine.GetBorderBits(), std::vector<bool>(6, true));
}

TEST(CNominalCompareTest, TwoNominalMeshesAreMergedFirst)
{
    // A step: one grid over [0, 2] x [0, 2] in z = 0, the other over
    // [2, 4] x [0, 2] in z = 0.2. The point (2.1, 1.5, 0.05) lies 0.15 below
    // the second, but nearer (0.112) to the first one's open edge x = 2: in
    // the merged mesh that foot wins and lies on the border, so the point
    // gets no value from the rejecting tool and one value, 0.112, from the
    // accepting one, not a value per mesh.
    auto left = Mesh(orvena::test::MakeGrid(2, 2));
    auto right = Mesh(orvena::test::MakeGrid(2, 2));
    for (CORVAPt& p : right->m_vPoints) {
        p.x += 2.0f;
        p.z = 0.2f;
    }
    // The shift made the box computed by Mesh stale, so it is taken again before the engine sees
    // the mesh.
    right->ComputeBoundingBox();
    auto measured = Cloud({{1, 1, 0.1f}, {3, 1, 0.3f}, {2.1f, 1.5f, 0.05f}});
    const float edge = std::sqrt(0.1f * 0.1f + 0.05f * 0.05f);
    const CompareRun reject = Compare({measured.get()}, {left.get(), right.get()}, Rule::RejectBorderFeet);
    ExpectValue(reject.values[0], 0.1f, 1e-5f, "over the first");
    ExpectValue(reject.values[1], 0.1f, 1e-5f, "over the second");
    ExpectValue(reject.values[2], None, 0, "nearest to the open edge");
    // Compared mesh by mesh, the third point would get -0.15 from the second grid, whose interior
    // lies above it, and the count would be 3. The merged mesh yields two pairs.
    EXPECT_EQ(reject.stats.count, 2);
    const CompareRun accept = Compare({measured.get()}, {left.get(), right.get()}, Rule::AcceptAllFeet);
    EXPECT_NEAR(std::fabs(ValueOf(accept.values[2])), edge, 1e-5f);
    // One pair per point. The third point is within R of both grids, so separate comparisons would
    // have counted it twice and given 4.
    EXPECT_EQ(accept.stats.count, 3);
    // The meshes of the list keep no traces of the merged copy.
    EXPECT_EQ(left->GetMeshEdges(), nullptr);
    EXPECT_EQ(right->GetMeshEdges(), nullptr);
}

TEST(CNominalCompareTest, MeasuredMeshVerticesAndTheMeshCounter)
{
    auto nominal = Mesh(orvena::test::MakeGrid(4, 4));
    auto measured = Mesh(orvena::test::MakeGrid(2, 2));
    for (CORVAPt& p : measured->m_vPoints) {
        p.x += 1.0f;
        p.y += 1.0f;
        p.z = 0.25f;
    }
    measured->ComputeBoundingBox();
    CNominalCompare engine(Rule::AcceptAllFeet);
    // The same mesh is listed twice on purpose. Both entries get a full list of 9 values, the mesh
    // counter reports list entries, 2, and the statistics hold 2 x 9 = 18 pairs.
    engine.SetMeasuredList({measured.get(), measured.get()});
    engine.SetNominalList({nominal.get()});
    engine.SetSearchRadius(R);
    engine.ComputeDistances();
    for (const auto& list : engine.GetDistanceLists()) {
        ASSERT_EQ(list.size(), 9u);
        for (float v : list)
            EXPECT_NEAR(v, 0.25f, 1e-6f);
    }
    EXPECT_EQ(engine.GetMeasuredMeshCount(), 2);
    EXPECT_EQ(engine.GetStatistics().count, 18);
}

// ---- nominal cloud ----------------------------------------------------------

TEST(CNominalCompareTest, NominalCloudValuesEqualTheLocalPlaneProjection)
{
    auto nominal = FlatCloud(4.0f, 0.2f);
    // A start value that is neither 7 nor 8, so the tags checked at the end must come from the
    // run.
    for (CORVAPt& p : nominal->m_vPoints)
        p.tag = 3;
    // A second cloud with the same points, because projecting writes tags and normals into the
    // cloud. Sharing one cloud would let the first run influence the second.
    auto reference = FlatCloud(4.0f, 0.2f);
    auto measured = Cloud({{2.05f, 1.93f, 0.3f},
                           {2.05f, 1.93f, -0.3f},
                           {0.5f, 3.1f, 0.45f},
                           {1.0f, 1.0f, 0.7f},      // no cloud point within R
                           {-0.45f, 2.0f, 0.05f},   // beyond the edge: the foot is pulled back
                           {2.0f, 2.0f, 0.0f}});
    const CompareRun run = Compare({measured.get()}, {nominal.get()});

    // The same values through the cloud's own serial projection.
    reference->ComputeAveragePointDistance();
    const float s = reference->m_fAvgPointDistance;
    ASSERT_NEAR(s, 0.2f, 1e-5f);
    // The steps build on each other: the average spacing s gives the cell size 3s = 0.6 of the
    // grid, and the tags are set to 7 before the first projection so that later changes to 8 can
    // be told apart.
    reference->GetCloudGrid(3.0f * s);
    for (CORVAPt& p : reference->m_vPoints)
        p.tag = 7;
    int found = 0;
    for (size_t i = 0; i < measured->m_vPoints.size(); ++i) {
        const CORVAPt& m = measured->m_vPoints[i];
        const float X[3] = {m.x, m.y, m.z};
        float foot[3], d = 0;
        // Status 0 means that a foot was found and d is filled in. The limits are multiples of the
        // spacing: with s = 0.2 they are 0.7 and 0.16, the latter being the square of 0.4.
        const int status = reference->ProjectOntoLocalPlane(X, R, 3.5f * s, 4.0f * s * s, foot, &d);
        if (status == 0) {
            ++found;
            // Exact equality on purpose: the engine has to arrive at the same float as the serial
            // projection, not merely at a close one.
            EXPECT_EQ(run.values[i], d) << "point " << i;
            EXPECT_GE(run.values[i], 0.0f);
        } else {
            EXPECT_EQ(run.values[i], R + 2.0f) << "point " << i;
        }
    }
    EXPECT_EQ(found, 5);
    EXPECT_NEAR(run.values[0], 0.3f, 1e-5f);
    EXPECT_NEAR(run.values[1], 0.3f, 1e-5f);   // never negative
    // The value fits a foot at (-0.4, 2, 0): 0.05 sideways and 0.05 in height, about 0.071. A foot
    // straight below the point would have given 0.05.
    EXPECT_NEAR(run.values[4], std::sqrt(0.05f * 0.05f * 2.0f), 1e-5f);
    // Tags: 8 where a normal was estimated, 7 elsewhere; the normals as the
    // serial projection left them.
    int estimated = 0;
    for (size_t i = 0; i < nominal->m_vPoints.size(); ++i) {
        const CORVAPt& p = nominal->m_vPoints[i];
        const CORVAPt& q = reference->m_vPoints[i];
        EXPECT_EQ(p.tag, q.tag) << i;
        EXPECT_TRUE(p.tag == 7 || p.tag == 8) << i;
        if (p.tag == 8) {
            ++estimated;
            // Compares nx, ny and nz bit by bit, which relies on the three floats lying next to
            // each other in CORVAPt.
            EXPECT_EQ(std::memcmp(&p.nx, &q.nx, 3 * sizeof(float)), 0) << i;
        }
    }
    // Three of the five projected points have the same nearest cloud point, (2, 2, 0), so as few
    // as three estimates can serve them; five would be one for each point.
    EXPECT_GE(estimated, 3);
    EXPECT_LE(estimated, 5);
}

TEST(CNominalCompareTest, FailedNormalEstimatesLeaveTag7)
{
    // Isolated nominal points: no point has the five neighbours a normal needs.
    auto nominal = Cloud({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}});
    nominal->m_fAvgPointDistance = 0.1f;
    // The points are about 0.1, 0.14 and 0.2 from a nominal point, all within R. The missing
    // values thus come from the failed normals and not from the search radius.
    auto measured = Cloud({{0, 0, 0.1f}, {0.1f, 0, 0.1f}, {3, 0, 0.2f}});
    const CompareRun run = Compare({measured.get()}, {nominal.get()});
    for (float v : run.values)
        EXPECT_EQ(v, R + 2.0f);
    for (const CORVAPt& p : nominal->m_vPoints)
        EXPECT_EQ(p.tag, 7);
}

TEST(CNominalCompareTest, TwoNominalCloudsAreMergedAndLeftAsTheyWere)
{
    auto left = FlatCloud(2.0f, 0.2f);
    auto right = FlatCloud(2.0f, 0.2f);
    for (CORVAPt& p : right->m_vPoints) {
        // Shifted by 2.2, the second sheet starts one spacing, 0.2, past the end of the first at x
        // = 2, so the two together form one even sheet. Tag 5 serves as a trace: a run that worked
        // on the original would replace it.
        p.x += 2.2f;
        p.tag = 5;
    }
    right->ComputeBoundingBox();
    auto measured = Cloud({{1.0f, 1.0f, 0.2f}, {3.2f, 1.0f, -0.25f}});
    const CompareRun run = Compare({measured.get()}, {left.get(), right.get()});
    EXPECT_NEAR(run.values[0], 0.2f, 1e-5f);
    EXPECT_NEAR(run.values[1], 0.25f, 1e-5f);
    for (const CORVAPt& p : right->m_vPoints)
        EXPECT_EQ(p.tag, 5);
    // A single nominal cloud has its tags rewritten by the run; with two, the work is done on the
    // merged cloud, and the originals get neither new tags nor a cached grid.
    EXPECT_EQ(left->GetCachedCloudGrid(), nullptr);
}

// ---- log and progress -------------------------------------------------------

TEST(CNominalCompareTest, ProjectionsLogTheirCounts)
{
    // Has to exist before ComputeDistances runs, as the log lines and the status calls checked
    // below are read back from it.
    MonitorCapture log;
    auto nominal = Mesh(orvena::test::MakeGrid(4, 4));
    // The last point is far from the grid. It still counts as projected, 3/3, but yields no foot,
    // which makes the second figure 2/3.
    auto measured = Cloud({{1, 1, 0.1f}, {2, 2, 0.2f}, {9, 9, 9}});
    CObjPtCloud empty;
    CNominalCompare engine;
    engine.SetMeasuredList({measured.get(), &empty});
    engine.SetNominalList({nominal.get()});
    engine.SetSearchRadius(R);
    engine.ComputeDistances();
    EXPECT_TRUE(log.Contains("Projection: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Search radius 0.500000\n"));
    EXPECT_TRUE(log.Contains("Projected 3/3 points\n"));
    EXPECT_TRUE(log.Contains("Calculated 2/3 foot points\n"));
    // The empty object: its own lines, 0 per point.
    EXPECT_TRUE(log.Contains("Projected 0/0 points\n"));
    EXPECT_TRUE(log.Contains("Calculated 0/0 foot points\n"));
    // With no points there is nothing to divide the runtime by; the line must read 0, not NaN or
    // infinity.
    EXPECT_TRUE(log.Contains("Runtime projection per point: 0.000000\n"));
    const std::vector<std::string> texts = {"Preparing data...", "Calculating distances...", "Ready"};
    // The status texts appear once per run and not once per measured object, although two objects
    // are processed. The progress ends at 0, and the wait cursor is taken once and given back.
    EXPECT_EQ(log.services.status.Texts(0), texts);
    ASSERT_FALSE(log.services.status.Progress().empty());
    EXPECT_EQ(log.services.status.Progress().back(), 0);
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(log.services.status.MaxWaitCursorDepth(), 1);
}

// ---- threads ----------------------------------------------------------------

struct ThreadRun {
    std::vector<std::vector<float>> lists;
    CCompareStatistics stats;
    std::vector<int32_t> tags;
};

// Builds the objects anew on each call, since a run changes the nominal cloud. The fixed seed
// makes the input of two calls identical, so a difference in the results can come only from the
// thread setting.
ThreadRun RunWithThreads(int threads)
{
    // A sphere mesh, a cloud on a second sphere and a plane as nominals; a
    // noisy measured cloud about both spheres.
    auto sphereMesh = Mesh(orvena::test::MakeSphere(40, 80, 5.0f));
    auto nominalCloud = std::make_unique<CObjPtCloud>();
    auto measured = std::make_unique<CObjPtCloud>();
    uint32_t state = 12345u;
    auto random = [&state]() {
        // The unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is repeatable.
        // Shifting by 8 leaves 24 bits, which a float holds exactly; divided by 2^24 they give a
        // number from 0 up to but not including 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 40000; ++i) {
        // Taking the arc cosine of an even number between -1 and 1 spreads the directions evenly
        // over the sphere; an even angle v would crowd them at the poles.
        const float u = random() * 6.2831853f, v = std::acos(2.0f * random() - 1.0f);
        const float dir[3] = {std::cos(u) * std::sin(v), std::sin(u) * std::sin(v), std::cos(v)};
        nominalCloud->AddPoint(Pt(20.0f + 5.0f * dir[0], 5.0f * dir[1], 5.0f * dir[2]));
        // Radii run from 4.6 to 5.4, so a measured point is at most about 0.4 from its sphere and
        // stays within R.
        const float r = 5.0f + (random() - 0.5f) * 0.8f;
        // Even points surround the sphere mesh at the origin, odd ones the cloud sphere at x = 20.
        // The two are far enough apart that a point reaches just one of them.
        const float dx = (i % 2) ? 20.0f : 0.0f;
        measured->AddPoint(Pt(dx + r * dir[0], r * dir[1], r * dir[2]));
    }
    nominalCloud->ComputeBoundingBox();
    measured->ComputeBoundingBox();
    CObjPlane plane(7);
    plane.SetCenter(0, 0, 4.8f);
    plane.SetNormal(0, 0, 1);

    orvena::objects::SetMeshLoopThreadOverride(threads);
    CNominalCompare engine;
    engine.SetMeasuredList({measured.get()});
    engine.SetNominalList({&plane, nominalCloud.get(), sphereMesh.get()});
    engine.SetSearchRadius(R);
    engine.ComputeDistances();
    // Put back to 0 before returning: the override is set through a free function, not on the
    // engine, and would otherwise carry over into later tests.
    orvena::objects::SetMeshLoopThreadOverride(0);
    ThreadRun run{engine.GetDistanceLists(), engine.GetStatistics(), {}};
    for (const CORVAPt& p : nominalCloud->m_vPoints)
        run.tags.push_back(p.tag);
    return run;
}

TEST(CNominalCompareTest, ResultsDoNotDependOnTheThreadCount)
{
    const ThreadRun one = RunWithThreads(1);
    const ThreadRun many = RunWithThreads(16);
    ASSERT_EQ(one.lists.size(), many.lists.size());
    // The equal sizes are asserted first, because the byte comparison uses the length of the first
    // list for both.
    ASSERT_EQ(one.lists[0].size(), many.lists[0].size());
    EXPECT_EQ(std::memcmp(one.lists[0].data(), many.lists[0].data(), one.lists[0].size() * sizeof(float)), 0);
    EXPECT_EQ(one.stats.count, many.stats.count);
    // A point meets at most one of the two spheres, so mesh and cloud together give no more than
    // 40000 pairs. A larger count proves that the plane took part as well.
    EXPECT_GT(one.stats.count, 40000);   // mesh and cloud for most points, the plane for some
    EXPECT_EQ(one.stats.maxPositive, many.stats.maxPositive);
    EXPECT_EQ(one.stats.maxNegative, many.stats.maxNegative);
    // Floating-point sums depend on the order of addition. Exact equality therefore requires the
    // engine to add up in an order that does not change with the number of threads.
    EXPECT_EQ(one.stats.sumAbs, many.stats.sumAbs);
    EXPECT_EQ(one.stats.sumSquares, many.stats.sumSquares);
    EXPECT_EQ(one.tags, many.tags);
}

}   // namespace
