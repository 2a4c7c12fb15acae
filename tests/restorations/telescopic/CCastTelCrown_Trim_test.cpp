#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/CrownBorderShapes.h"
#include "support/MeshShapes.h"
#include "support/TelescopicMolar.h"

namespace {

using orvena::test::MakeCircle;
using orvena::test::MakeOpenCrown;
using orvena::test::OpenSurfaceFaults;

// A lone triangle about `centre`, 0.05 across, added to the mesh.
void AddSmallTriangle(CObjTriMesh& mesh, const float* centre, int tag)
{
    const int base = mesh.GetNumPoints();
    const float offsets[3][2] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.0f, 0.05f}};
    for (const auto& o : offsets) {
        const float p[3] = {centre[0] + o[0], centre[1] + o[1], centre[2]};
        mesh.AddVertex(CORVAPt::At(p));
    }
    mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
    mesh.m_vTriangles.back().tag = tag;
}

void Finish(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

// ---- TrimAtCurve -----------------------------------------------------------------------------

// Bit 0 of the triangle tags decides what the trim may keep at all.
TEST(CCastTelCrownTrim, TrimKeepsOnlyTrianglesWithBitZero)
{
    struct Case {
        const char* name;
        std::vector<int> tags;
        int kept;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, 0},    {"all even", {2, 4, 0x800, 6}, 0}, {"negative even", {-2, -4, -6, -8}, 0},
        {"all odd", {1, 3, 0x801, 5}, 4}, {"mixed", {1, 2, 3, 4}, 2},        {"-1 has bit 0", {-1, 0, 0, 0}, 1},
    };
    const CObjPtCloud curve = MakeCircle(5.0f, 0.0f, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh;
        for (size_t i = 0; i < c.tags.size(); ++i) {
            // Far above the curve: the distance rule marks nothing.
            const float centre[3] = {static_cast<float>(i), 0.0f, 5.0f};
            AddSmallTriangle(mesh, centre, c.tags[i]);
        }
        Finish(mesh);
        CCastTelCrown().TrimAtCurve(mesh, curve);
        EXPECT_EQ(mesh.GetNumTriangles(), c.kept);
        EXPECT_EQ(mesh.GetNumPoints(), 3 * c.kept);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            EXPECT_EQ(t.tag, 0);
    }
}

// Positions beside the circle of radius 5 at z = 0: a vertex goes when it
// lies within 1 of its nearest curve point or less than 0.5 above it.
TEST(CCastTelCrownTrim, TrimMarksVerticesNearOrBelowTheCurve)
{
    struct Case {
        const char* name;
        float beside;   // radial distance outside the circle
        float height;   // above the curve's plane
        bool marked;
    };
    const Case cases[] = {
        {"2 beside, 0.3 below", 2.0f, -0.3f, true},
        {"2 beside, 0.4 above", 2.0f, 0.4f, true},
        {"2 beside, 0.6 above", 2.0f, 0.6f, false},
        {"0.5 beside, 0.7 above (within 1)", 0.5f, 0.7f, true},
        {"0.9 beside, 0.9 above (1.27 away)", 0.9f, 0.9f, false},
        {"inside by 2, 3 above", -2.0f, 3.0f, false},
    };
    const CObjPtCloud curve = MakeCircle(5.0f, 0.0f, 360);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh;
        // Placed on a meridian between two of the 100 resampled points would
        // shift the nearest point; on the x axis one of them lies exactly.
        const float centre[3] = {5.0f + c.beside, -0.025f, c.height};
        AddSmallTriangle(mesh, centre, 1);
        Finish(mesh);
        CCastTelCrown().TrimAtCurve(mesh, curve);
        EXPECT_EQ(mesh.GetNumTriangles(), c.marked ? 0 : 1);
    }
}

// A triangle survives when one of its vertices is unmarked; the vertex tags
// tell which were.
TEST(CCastTelCrownTrim, TrimKeepsTrianglesWithOneUnmarkedVertex)
{
    CObjTriMesh mesh;
    const float low[3] = {7.0f, 0.0f, -0.3f};
    const float high[3] = {7.0f, 0.0f, 1.0f};
    mesh.AddVertex(CORVAPt::At(low));
    mesh.AddVertex(CORVAPt::At(low));
    mesh.AddVertex(CORVAPt::At(high));
    mesh.m_vPoints[1].y = 0.1f;
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.back().tag = 1;
    mesh.AddVertex(CORVAPt::At(low));
    mesh.m_vPoints[3].y = -0.1f;
    mesh.m_vTriangles.emplace_back(0, 3, 1);
    mesh.m_vTriangles.back().tag = 1;
    Finish(mesh);
    CCastTelCrown().TrimAtCurve(mesh, MakeCircle(5.0f, 0.0f, 360));
    ASSERT_EQ(mesh.GetNumTriangles(), 1);
    ASSERT_EQ(mesh.GetNumPoints(), 3);
    int unmarked = 0;
    for (const CORVAPt& p : mesh.m_vPoints)
        unmarked += p.tag == 0 ? 1 : 0;
    EXPECT_EQ(unmarked, 1);
}

// The crown trimmed at a line round its bulge 3 above its foot: what is left
// is the top, clean, with a gap of 1 up to the line.
TEST(CCastTelCrownTrim, TrimOpensAGapAboveTheJoinLine)
{
    CObjTriMesh crown = MakeOpenCrown();
    for (CORVAMeshTri& t : crown.m_vTriangles)
        t.tag = 1 | 0x20;
    const CObjPtCloud line = MakeCircle(4.3f, 3.0f, 200);
    CCastTelCrown().TrimAtCurve(crown, line);
    ASSERT_GT(crown.GetNumTriangles(), 100);
    EXPECT_EQ(OpenSurfaceFaults(crown, 1), "");
    for (const CORVAMeshTri& t : crown.m_vTriangles) {
        // At least one corner lies 0.5 above the line and clear of it.
        float highest = -1e9f;
        for (int k = 0; k < 3; ++k)
            highest = std::max(highest, crown.m_vPoints[t.Corner(k)].z);
        ASSERT_GE(highest, 3.5f);
    }
}

// The library molar trimmed at a join line round it 1 above its foot: the
// collar (even triangle tags) goes, and so does the crown part up to 0.5
// above the line; the rest is one clean surface.
TEST(CCastTelCrownTrim, TrimCutsTheLibraryMolarAboveTheJoinLine)
{
    namespace molar = orvena::test::telescopic;
    CObjTriMesh crown = molar::MolarCrown();
    const int before = crown.GetNumTriangles();
    CCastTelCrown().TrimAtCurve(crown, MakeCircle(4.8f, 1.0f, 240));
    ASSERT_GT(crown.GetNumTriangles(), before / 2);
    EXPECT_EQ(OpenSurfaceFaults(crown, 1), "");
    float lowest = 1e9f;
    for (const CORVAMeshTri& t : crown.m_vTriangles) {
        float highest = -1e9f;
        for (int k = 0; k < 3; ++k) {
            highest = std::max(highest, crown.m_vPoints[t.Corner(k)].z);
            lowest = std::min(lowest, crown.m_vPoints[t.Corner(k)].z);
        }
        ASSERT_GE(highest, 1.5f);
    }
    EXPECT_GT(lowest, 1.0f);
}

// ---- vertex selection ------------------------------------------------------------------------

// A 20 x 20 grid of unit squares; the curve runs along y = 10.
CObjTriMesh Plate()
{
    CObjTriMesh plate = orvena::test::MakeGrid(20, 20);
    for (CORVAPt& p : plate.m_vPoints)
        p.tag = 7;
    for (CORVAMeshTri& t : plate.m_vTriangles)
        t.tag = 7;
    return plate;
}

CObjPtCloud LineAcross(float y, float z, float from = 2.0f, float to = 18.0f)
{
    CObjPtCloud line;
    for (float x = from; x <= to + 1e-3f; x += 0.5f) {
        const float p[3] = {x, y, z};
        line.AddPoint(CORVAPt::At(p));
    }
    line.ComputeBoundingBox();
    return line;
}

std::vector<int> Indices(const CObjTriMesh& mesh, const std::vector<CORVAPt*>& list)
{
    std::vector<int> indices;
    for (const CORVAPt* p : list)
        indices.push_back(static_cast<int>(p - mesh.m_vPoints.data()));
    return indices;
}

TEST(CCastTelCrownTrim, RegionAlongCurveSelectsTheBandAroundIt)
{
    CObjTriMesh plate = Plate();
    CObjPtCloud nothingExcluded;
    CCastTelCrown tel;
    std::vector<CORVAPt*> region(3, nullptr);
    tel.CollectRegionAlongCurve(plate, LineAcross(10.0f, 0.0f), nothingExcluded, 1.5f, region);
    const std::vector<int> indices = Indices(plate, region);
    ASSERT_FALSE(indices.empty());
    EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
    EXPECT_EQ(std::set<int>(indices.begin(), indices.end()).size(), indices.size());
    bool onLine = false;
    for (const CORVAPt* p : region) {
        // Within the radius of a seeded triangle's centre.
        ASSERT_LE(std::fabs(p->y - 10.0f), 2.5f);
        onLine = onLine || (p->y == 10.0f && p->x == 10.0f);
    }
    EXPECT_TRUE(onLine);
    // The growing leaves every tag at 1.
    for (const CORVAPt& p : plate.m_vPoints)
        ASSERT_EQ(p.tag, 1);
    for (const CORVAMeshTri& t : plate.m_vTriangles)
        ASSERT_EQ(t.tag, 1);
}

TEST(CCastTelCrownTrim, RegionAlongCurveLeavesOutTheExcludedAndTheFar)
{
    struct Case {
        const char* name;
        float curveHeight;
        bool exclude;
        bool empty;
    };
    const Case cases[] = {
        {"curve farther than the radius", 1.6f, false, true},
        {"curve within the radius", 1.4f, false, false},
        {"excluded points on the curve", 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh plate = Plate();
        CObjPtCloud excluded;
        if (c.exclude) {
            // Points 0.15 above the vertices of the row y = 10.
            for (int i = 0; i <= 20; ++i) {
                const float p[3] = {static_cast<float>(i), 10.0f, 0.15f};
                excluded.AddPoint(CORVAPt::At(p));
            }
            excluded.ComputeBoundingBox();
        }
        std::vector<CORVAPt*> region;
        CCastTelCrown().CollectRegionAlongCurve(plate, LineAcross(10.0f, c.curveHeight), excluded, 1.5f, region);
        EXPECT_EQ(region.empty(), c.empty);
        for (const CORVAPt* p : region) {
            if (c.exclude) {
                ASSERT_NE(p->y, 10.0f) << "an excluded vertex was selected";
            }
        }
    }
}

TEST(CCastTelCrownTrim, VerticesNearCloudAppendInVertexOrder)
{
    CObjTriMesh plate = Plate();
    CObjPtCloud cloud;
    const float a[3] = {3.1f, 4.0f, 0.0f};
    const float b[3] = {8.0f, 2.0f, 0.25f};
    cloud.AddPoint(CORVAPt::At(b));
    cloud.AddPoint(CORVAPt::At(a));
    cloud.ComputeBoundingBox();
    std::vector<CORVAPt*> list{&plate.m_vPoints[0]};
    CCastTelCrown().CollectVerticesNearCloud(plate, cloud, 0.3f, list);
    // Vertex (3, 4) is 0.1 away, (8, 2) 0.25; the rest farther.
    EXPECT_EQ(Indices(plate, list), (std::vector<int>{0, 2 * 21 + 8, 4 * 21 + 3}));
    list.clear();
    CObjPtCloud empty;
    CCastTelCrown().CollectVerticesNearCloud(plate, empty, 0.3f, list);
    EXPECT_TRUE(list.empty());
}

// ---- helpers without callers ---------------------------------------------------------------

// Three horizontal plates at heights 0, da and db below the point.
TEST(CCastTelCrownTrim, ZoneOfAPointByNearestPlate)
{
    struct Case {
        float a, b, c;   // distances of the three plates below the point
        int zone;
        int secondNearer;
    };
    const Case cases[] = {
        {0.005f, 0.010f, 0.015f, 0, 0}, {0.010f, 0.005f, 0.015f, 1, 1}, {0.010f, 0.015f, 0.005f, 2, 0},
        {0.010f, 0.010f, 0.015f, 1, 1}, {0.010f, 0.015f, 0.010f, 2, 0}, {0.015f, 0.010f, 0.010f, 2, 1},
        {0.050f, 0.060f, 0.070f, 2, 1},   // nothing within 0.02: all count as 10000
        {0.010f, 0.060f, 0.070f, 0, 0},
    };
    const auto plateAt = [](float z) {
        CObjTriMesh plate = orvena::test::MakeGrid(4, 4);
        for (CORVAPt& p : plate.m_vPoints)
            p.z = -z;
        Finish(plate);
        return plate;
    };
    const float point[3] = {2.2f, 2.3f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        CObjTriMesh a = plateAt(c.a), b = plateAt(c.b), cc = plateAt(c.c);
        CCastTelCrown tel;
        EXPECT_EQ(tel.ClassifyZone(point, a, b, cc), c.zone);
        EXPECT_EQ(tel.IsNearerToSecond(point, a, b), c.secondNearer);
    }
}

TEST(CCastTelCrownTrim, SnapAlongNormalsPushesOutOnlyFromShallowlyInside)
{
    struct Case {
        const char* name;
        float depth;    // below the outer plate (z = 0), facing up
        bool flipped;   // the plate's triangles face down
        float expected;
    };
    const Case cases[] = {
        {"0.3 inside", 0.3f, false, 0.01f},          {"0.49 inside", 0.49f, false, 0.01f},
        {"0.6 inside", 0.6f, false, -0.6f},          {"outside", -0.2f, false, 0.2f},
        {"plate facing against", 0.3f, true, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh outer = orvena::test::MakeGrid(4, 4);
        if (c.flipped) {
            for (CORVAMeshTri& t : outer.m_vTriangles)
                std::swap(t.i1, t.i2);
        }
        Finish(outer);
        CObjTriMesh crown = orvena::test::MakeGrid(2, 2);
        for (CORVAPt& p : crown.m_vPoints) {
            p.x += 1.1f;
            p.y += 1.2f;
            p.z = -c.depth;
        }
        Finish(crown);
        CCastTelCrown().SnapAlongNormals(crown, outer);
        for (const CORVAPt& p : crown.m_vPoints)
            ASSERT_NEAR(p.z, c.expected, 1e-5f);
    }
}

TEST(CCastTelCrownTrim, NearestVertexTagsAndRaisedPoints)
{
    CObjTriMesh source = orvena::test::MakeGrid(2, 2);
    for (int i = 0; i < source.GetNumPoints(); ++i)
        source.m_vPoints[i].tag = 100 + i;
    CObjTriMesh target = orvena::test::MakeGrid(2, 2);
    for (CORVAPt& p : target.m_vPoints) {
        p.x += 0.2f;
        p.tag = -5;
    }
    target.m_vPoints[8].x += 3.0f;   // 3.2 from its nearest source vertex
    CCastTelCrown tel;
    tel.CopyNearestVertexTags(source, target);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(target.m_vPoints[i].tag, 100 + i);
    EXPECT_EQ(target.m_vPoints[8].tag, -5);

    CObjPtCloud cloud = MakeCircle(1.0f, 0.5f, 8);
    cloud.m_vPoints[3].tag = 9;
    cloud.m_vPoints[3].nx = 1.0f;
    CObjPtCloud raised;
    raised.AddPoint(cloud.m_vPoints[0]);
    EXPECT_EQ(tel.CopyPointsRaised(cloud, 1.25f, raised), 0);
    ASSERT_EQ(raised.GetNumPoints(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(raised.m_vPoints[i].x, cloud.m_vPoints[i].x);
        EXPECT_FLOAT_EQ(raised.m_vPoints[i].z, 1.75f);
        EXPECT_EQ(raised.m_vPoints[i].tag, 0);
        EXPECT_EQ(raised.m_vPoints[i].nx, 0.0f);
        EXPECT_EQ(raised.m_vPoints[i].colour, CORVAPt::DefaultColour);
    }
    // In place.
    EXPECT_EQ(tel.CopyPointsRaised(cloud, 1.0f, cloud), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 8);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[5].z, 1.5f);
}

}   // namespace
