#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "support/GroovedCrown.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CORVACalcFissure.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265358979f;

struct Owned {
    std::vector<CObjPtCloud*> clouds;
    ~Owned()
    {
        for (CObjPtCloud* c : clouds)
            delete c;
    }
};

std::vector<CORVAObject*> WithStatus(CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> found;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        if (o->GetStatus() == status)
            found.push_back(o);
    return found;
}

int CountObjects(CORVADoc& doc)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        ++n;
    return n;
}

// How far the fissure points reach along each groove arm (+x, -x, +y, -y)
// and the share of points within 0.25 of a groove's bottom line.
struct GrooveCover {
    float reach[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float onGrooves = 0.0f;
    int points = 0;
};

GrooveCover CoverOf(const std::vector<CObjPtCloud*>& fissures)
{
    GrooveCover cover;
    int on = 0;
    for (const CObjPtCloud* f : fissures) {
        for (const CORVAPt& p : f->m_vPoints) {
            ++cover.points;
            if (std::fabs(p.y) < 0.25f) {
                cover.reach[0] = std::max(cover.reach[0], p.x);
                cover.reach[1] = std::max(cover.reach[1], -p.x);
            }
            if (std::fabs(p.x) < 0.25f) {
                cover.reach[2] = std::max(cover.reach[2], p.y);
                cover.reach[3] = std::max(cover.reach[3], -p.y);
            }
            if (std::min(std::fabs(p.x), std::fabs(p.y)) < 0.25f)
                ++on;
        }
    }
    cover.onGrooves = cover.points > 0 ? static_cast<float>(on) / static_cast<float>(cover.points) : 0.0f;
    return cover;
}

void ExpectFollowsBothGrooves(const std::vector<CObjPtCloud*>& fissures)
{
    const GrooveCover cover = CoverOf(fissures);
    EXPECT_GT(cover.points, 40);
    EXPECT_GT(cover.onGrooves, 0.85f);
    for (float r : cover.reach)
        EXPECT_GT(r, 1.8f);
    for (const CObjPtCloud* f : fissures) {
        for (const CORVAPt& p : f->m_vPoints) {
            // On the surface (lifted onto the region's top) in a groove,
            // never on the flat top or the wall.
            EXPECT_NEAR(p.z, GroovedCrown::TopZ(p.x, p.y), 0.1f);
            EXPECT_LT(GroovedCrown::TopZ(p.x, p.y), GroovedCrown::TopHeight - 0.05f);
            EXPECT_EQ(p.nx, 0.0f);
            EXPECT_EQ(p.nz, 0.0f);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
            EXPECT_EQ(p.tag, 0);
        }
    }
}

TEST(FissureSearch, MeshAndCloudOfTheGroovedCrownFollowBothGrooves)
{
    ToolDocument tool;
    CORVACalcFissure calc;
    {
        CObjTriMesh mesh = MakeGroovedCrownMesh(0.1f);
        Owned found;
        ASSERT_EQ(calc.FindMeshFissures(mesh, found.clouds), 0);
        ExpectFollowsBothGrooves(found.clouds);
    }
    {
        CObjPtCloud cloud = MakeGroovedCrownCloud(0.06f);
        const CObjPtCloud before = cloud;
        Owned found;
        ASSERT_EQ(calc.FindCloudFissures(cloud, found.clouds), 0);
        ExpectFollowsBothGrooves(found.clouds);
        // The estimation ran on a copy: the scan keeps its normals and tags.
        ASSERT_EQ(cloud.GetNumPoints(), before.GetNumPoints());
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
            ASSERT_EQ(cloud.m_vPoints[i].nz, before.m_vPoints[i].nz);
            ASSERT_EQ(cloud.m_vPoints[i].tag, before.m_vPoints[i].tag);
        }
    }
}

// A flat grid cloud of the given spacing, 40 x 40 points.
CObjPtCloud FlatCloud(float spacing)
{
    CObjPtCloud cloud;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            const float p[3] = {spacing * static_cast<float>(i), spacing * static_cast<float>(j), 0.0f};
            cloud.AddPoint(CORVAPt::At(p));
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(FissureSearch, CloudThresholdFallsWithThePointDistanceAndAFlatScanHasNoFissure)
{
    struct Case {
        float spacing;
        float threshold;
    };
    const Case cases[] = {{0.03f, 0.013f}, {0.04f, 0.013f}, {0.07f, 0.011f}, {0.10f, 0.009f}, {0.15f, 0.009f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        ToolDocument tool;
        tool.CaptureLog();
        CObjPtCloud cloud = FlatCloud(c.spacing);
        std::vector<CObjPtCloud*> found;
        EXPECT_EQ(CORVACalcFissure().FindCloudFissures(cloud, found), -1);
        EXPECT_TRUE(found.empty());
        const std::string log = tool.LogText();
        const size_t at = log.find("AvgPtDist: ");
        ASSERT_NE(at, std::string::npos);
        float distance = 0.0f, threshold = 0.0f;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "AvgPtDist: %f, CurvThres: %f", &distance, &threshold), 2);
        EXPECT_NEAR(distance, c.spacing, 1e-4f);
        EXPECT_NEAR(threshold, c.threshold, 1e-5f);
    }
    // A flat mesh has no concave vertex either.
    ToolDocument tool;
    CObjTriMesh plate = MakeGrid(10, 10);
    plate.UpdateNormals();
    plate.ComputeBoundingBox();
    std::vector<CObjPtCloud*> found;
    EXPECT_EQ(CORVACalcFissure().FindMeshFissures(plate, found), -1);
    EXPECT_TRUE(found.empty());
}

// Grid points of `spacing` inside the closed polygon (even-odd rule), z from
// the height function.
template <typename Height>
CObjPtCloud RegionInside(const std::vector<std::pair<float, float>>& polygon, float spacing, Height height)
{
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& [x, y] : polygon) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    CObjPtCloud region;
    for (float y = y0 + 0.5f * spacing; y < y1; y += spacing)
        for (float x = x0 + 0.5f * spacing; x < x1; x += spacing) {
            bool inside = false;
            for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
                const auto [xi, yi] = polygon[i];
                const auto [xj, yj] = polygon[j];
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
            }
            if (inside) {
                const float p[3] = {x, y, height(x, y)};
                region.AddPoint(CORVAPt::At(p));
            }
        }
    region.ComputeBoundingBox();
    return region;
}

// The closed polygon sampled about `spacing` apart along its edges.
CObjPtCloud Outline(const std::vector<std::pair<float, float>>& polygon, float spacing)
{
    CObjPtCloud outline;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto [xa, ya] = polygon[i];
        const auto [xb, yb] = polygon[(i + 1) % polygon.size()];
        const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(xb - xa, yb - ya) / spacing)));
        for (int k = 0; k < n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            const float p[3] = {xa + t * (xb - xa), ya + t * (yb - ya), 0.0f};
            outline.AddPoint(CORVAPt::At(p));
        }
    }
    return outline;
}

TEST(MedialLine, AnElongatedRegionGivesItsMiddleLineLiftedOntoTheRegion)
{
    ToolDocument tool;
    const std::vector<std::pair<float, float>> rectangle = {{-2.0f, -0.5f}, {2.0f, -0.5f}, {2.0f, 0.5f}, {-2.0f, 0.5f}};
    const auto height = [](float x, float) { return 1.0f + 0.1f * x; };
    CObjPtCloud region = RegionInside(rectangle, 0.05f, height);
    CObjPtCloud medial;
    CORVACalcFissure().TraceMedialLine(region, Outline(rectangle, 0.05f), medial);
    ASSERT_GT(medial.GetNumPoints(), 20);
    float xmin = 1e9f, xmax = -1e9f;
    for (const CORVAPt& p : medial.m_vPoints) {
        // The circles touching one long side and passing through the other
        // have their centres on the middle line; towards the sharp corners
        // the medial axis runs along their bisectors.
        if (std::fabs(p.x) <= 1.45f) {
            EXPECT_LT(std::fabs(p.y), 0.03f) << p.x;
        } else {
            EXPECT_LT(std::fabs(std::fabs(p.y) - std::max(0.0f, std::fabs(p.x) - 1.5f)), 0.05f) << p.x << " " << p.y;
        }
        EXPECT_NEAR(p.z, height(p.x, p.y), 0.006f);
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
    }
    EXPECT_LT(xmin, -1.4f);
    EXPECT_GT(xmax, 1.4f);
}

// Points from a to b (b left out) about `spacing` apart, appended.
void AppendRun(CObjPtCloud& outline, float xa, float ya, float xb, float yb, float spacing)
{
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(xb - xa, yb - ya) / spacing)));
    for (int k = 0; k < n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        const float p[3] = {xa + t * (xb - xa), ya + t * (yb - ya), 0.0f};
        outline.AddPoint(CORVAPt::At(p));
    }
}

TEST(MedialLine, CandidatesNeedANormalFacingTheCentreAndAnEmptyCircle)
{
    ToolDocument tool;
    const std::vector<std::pair<float, float>> rectangle = {{-2.0f, -0.5f}, {2.0f, -0.5f}, {2.0f, 0.5f}, {-2.0f, 0.5f}};
    CObjPtCloud region = RegionInside(rectangle, 0.05f, [](float, float) { return 0.0f; });
    // Points on the middle line within `half` of x = 0, and from 0.6 to 1.4 away.
    const auto count = [](const CObjPtCloud& medial, float from, float to) {
        int n = 0;
        for (const CORVAPt& p : medial.m_vPoints)
            if (std::fabs(p.y) < 0.1f && std::fabs(p.x) >= from && std::fabs(p.x) <= to)
                ++n;
        return n;
    };
    {
        // The top side run left to right, as the bottom: its normals point
        // out of the region, away from every circle's centre below it.
        CObjPtCloud outline;
        AppendRun(outline, -2.0f, -0.5f, 2.0f, -0.5f, 0.05f);
        AppendRun(outline, -2.0f, 0.5f, 2.0f, 0.5f, 0.05f);
        CObjPtCloud medial;
        CORVACalcFissure().TraceMedialLine(region, outline, medial);
        EXPECT_EQ(count(medial, 0.0f, 1.4f), 0);
    }
    {
        // The same sides run around the region, and five points at (0, 0.2)
        // (the inner three without a direction): the circles of radius 0.5
        // about the middle line near x = 0 hold them and are rejected; the
        // medial line bends round them instead.
        CObjPtCloud outline;
        AppendRun(outline, -2.0f, -0.5f, 2.0f, -0.5f, 0.05f);
        AppendRun(outline, 2.0f, 0.5f, -2.0f, 0.5f, 0.05f);
        const float island[3] = {0.0f, 0.2f, 0.0f};
        for (int k = 0; k < 5; ++k)
            outline.AddPoint(CORVAPt::At(island));
        CObjPtCloud medial;
        CORVACalcFissure().TraceMedialLine(region, outline, medial);
        EXPECT_GT(count(medial, 0.6f, 1.4f), 20);
        int bent = 0;
        for (const CORVAPt& p : medial.m_vPoints) {
            // Each circle touches a side: its radius is at least the distance
            // to the nearer side, and it holds no outline point within 0.95 r.
            const float r = std::min(0.5f + p.y, 0.5f - p.y);
            const float d = std::hypot(p.x - island[0], p.y - island[1]);
            EXPECT_GE(d, 0.95f * r - 1e-3f) << p.x << " " << p.y;
            if (std::fabs(p.x) < 0.2f && std::fabs(p.y + 0.15f) < 0.03f)
                ++bent;
        }
        EXPECT_GT(bent, 3);
    }
}

TEST(MedialLine, AYShapedRegionGivesPointsAlongAllThreeBranches)
{
    ToolDocument tool;
    constexpr float w = 0.4f, L = 2.5f;
    const float angles[3] = {0.5f * Pi, 0.5f * Pi + 2.0f * Pi / 3.0f, 0.5f * Pi + 4.0f * Pi / 3.0f};
    // Counter-clockwise: per branch the reflex corner before it, its tip, the
    // reflex corner after it.
    std::vector<std::pair<float, float>> polygon;
    const float corner = w / std::sin(Pi / 3.0f);
    for (int k = 0; k < 3; ++k) {
        const float a = angles[k];
        const float ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
        const float before = a - Pi / 3.0f;
        polygon.emplace_back(corner * std::cos(before), corner * std::sin(before));
        polygon.emplace_back(L * ux - w * vx, L * uy - w * vy);
        polygon.emplace_back(L * ux + w * vx, L * uy + w * vy);
    }
    CObjPtCloud region = RegionInside(polygon, 0.05f, [](float, float) { return 0.0f; });
    // Smoothed as the searches smooth their outlines, which rounds the
    // reflex corners.
    CObjPtCloud outline = Outline(polygon, 0.05f), smoothed;
    CORVASmoother().SmoothPolyline(outline, 1, 3, 1, smoothed, 1, -1.0f);
    CObjPtCloud medial;
    CORVACalcFissure().TraceMedialLine(region, smoothed, medial);
    ASSERT_GT(medial.GetNumPoints(), 30);
    float reach[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : medial.m_vPoints) {
        float nearest = 1e9f;
        for (int k = 0; k < 3; ++k) {
            const float ux = std::cos(angles[k]), uy = std::sin(angles[k]);
            const float t = std::clamp(p.x * ux + p.y * uy, 0.0f, L);
            const float d = std::hypot(p.x - t * ux, p.y - t * uy);
            nearest = std::min(nearest, d);
            if (d < 0.05f)
                reach[k] = std::max(reach[k], t);
        }
        // The tips' corners add their bisectors to the medial axis.
        if (std::hypot(p.x, p.y) < L - w - 0.05f) {
            EXPECT_LT(nearest, 0.12f) << p.x << " " << p.y;
        }
    }
    for (float r : reach)
        EXPECT_GT(r, 1.5f);
}

// A strip of 10 x 5 points 0.05 apart; `drop` points of its last row left out.
CObjPtCloud Strip(int drop)
{
    CObjPtCloud part;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 10; ++i) {
            if (j == 4 && i >= 10 - drop)
                continue;
            const float p[3] = {0.05f * static_cast<float>(i), 0.05f * static_cast<float>(j), 0.0f};
            part.AddPoint(CORVAPt::At(p));
        }
    return part;
}

TEST(FissureSearch, ARegionOf49PointsIsTooSmallAndOneOf50IsAnalysed)
{
    ToolDocument tool;
    struct Case {
        int drop;
        int result;
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}}) {
        CObjPtCloud part = Strip(c.drop);
        ASSERT_EQ(part.GetNumPoints(), 50 - c.drop);
        Owned found;
        EXPECT_EQ(CORVACalcFissure().AnalyseCloudPart(part, 0.05f, found.clouds), c.result);
        EXPECT_EQ(found.clouds.size(), c.result == 0 ? 1u : 0u);
    }
}

// A strip mesh of nx x ny cells of `cell` mm in z = 0, facing +z or, turned
// over, facing -z (its boundary then runs clockwise seen from +z).
CObjTriMesh StripMesh(int nx, int ny, float cell, bool facingDown)
{
    CObjTriMesh mesh = MakeGrid(nx, ny);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= cell;
        p.y *= cell;
    }
    if (facingDown)
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            std::swap(t.i1, t.i2);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(FissureSearch, MeshRegionsGiveTheirMiddleLineInEitherOrientationUnlessTooSmall)
{
    ToolDocument tool;
    for (bool down : {false, true}) {
        SCOPED_TRACE(down);
        CObjTriMesh strip = StripMesh(30, 4, 0.1f, down);
        Owned found;
        ASSERT_EQ(CORVACalcFissure().AnalyseMeshPart(strip, found.clouds), 0);
        ASSERT_EQ(found.clouds.size(), 1u);
        float xmin = 1e9f, xmax = -1e9f;
        for (const CORVAPt& p : found.clouds[0]->m_vPoints) {
            EXPECT_NEAR(p.y, 0.2f, 0.04f);
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
        }
        EXPECT_LT(xmin, 0.8f);
        EXPECT_GT(xmax, 2.2f);
    }
    // 0.2 x 0.2 mm gives about 25 samples at 0.04 mm: too small.
    CObjTriMesh tiny = StripMesh(2, 2, 0.1f, false);
    Owned found;
    EXPECT_EQ(CORVACalcFissure().AnalyseMeshPart(tiny, found.clouds), 1);
    EXPECT_TRUE(found.clouds.empty());
}

// A fissure of n points 0.1 apart along x with its top at z (every other
// point 0.01 lower, so that its box is not widened).
CObjPtCloud* Fissure(int n, float z, float x0)
{
    auto* f = new CObjPtCloud();
    for (int i = 0; i < n; ++i) {
        const float p[3] = {x0 + 0.1f * static_cast<float>(i), 0.0f, z - 0.01f * static_cast<float>(i % 2)};
        f->AddPoint(CORVAPt::At(p));
    }
    f->ComputeBoundingBox();
    return f;
}

TEST(FissureFilter, DropsShortAndLowFissuresAndMergesTheRestInListOrder)
{
    ToolDocument tool;
    tool.CaptureLog();
    // The reference's centre lies at z = 5.
    CObjPtCloud reference;
    for (float z : {4.0f, 6.0f}) {
        const float p[3] = {0.0f, 0.0f, z};
        reference.AddPoint(CORVAPt::At(p));
    }
    reference.ComputeBoundingBox();
    // 9 points: too short. 10 points with their top at the centre: kept.
    // 10 points just below it: too low. 12 points: kept.
    std::vector<CObjPtCloud*> fissures = {Fissure(9, 6.0f, 0.0f), Fissure(10, 5.0f, 10.0f), Fissure(10, 4.99f, 20.0f),
                                          Fissure(12, 5.5f, 30.0f)};
    CObjPtCloud merged;
    EXPECT_EQ(CORVACalcFissure().FilterAndMergeFissures(fissures, reference, merged), 0);
    EXPECT_TRUE(fissures.empty());
    ASSERT_EQ(merged.GetNumPoints(), 22);
    // The short one's place went to the last entry: the 12-point fissure
    // comes first.
    EXPECT_FLOAT_EQ(merged.m_vPoints[0].x, 30.0f);
    EXPECT_FLOAT_EQ(merged.m_vPoints[12].x, 10.0f);
    EXPECT_NE(tool.LogText().find("1 of 4 Fissures too small\n"), std::string::npos);
    EXPECT_NE(tool.LogText().find("1 of 3 Fissures too low\n"), std::string::npos);

    // Every fissure dropped: nothing merged, still 0.
    std::vector<CObjPtCloud*> low = {Fissure(10, 4.0f, 0.0f)};
    CObjPtCloud empty;
    EXPECT_EQ(CORVACalcFissure().FilterAndMergeFissures(low, reference, empty), 0);
    EXPECT_EQ(empty.GetNumPoints(), 0);
    EXPECT_TRUE(low.empty());
}

TEST(FissureCommands, CalcFissuresNumbersEachObjectsFissuresFromOneNamesFailuresAndUndoes)
{
    ToolDocument tool;
    auto* mesh = new CObjTriMesh(MakeGroovedCrownMesh(0.1f));
    mesh->SetName("CrownMesh");
    tool.doc.AddObject(nullptr, mesh, 1);
    auto* cloud = new CObjPtCloud(MakeGroovedCrownCloud(0.06f));
    cloud->SetName("CrownCloud");
    tool.doc.AddObject(nullptr, cloud, 1);
    auto* plate = new CObjTriMesh(MakeGrid(6, 6));
    plate->UpdateNormals();
    plate->ComputeBoundingBox();
    plate->SetName("Plate");
    tool.doc.AddObject(nullptr, plate, 1);
    const int before = CountObjects(tool.doc);

    tool.services.ui.ExpectMessage("Could not find fissures in object Plate");
    CORVACalcFissure().CalcFissures({mesh, plate, cloud});
    EXPECT_TRUE(tool.services.ui.Done());
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");

    const auto first = WithStatus(tool.doc, "Fissure 1");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->GetName(), "CrownMesh");
    EXPECT_EQ(first[1]->GetName(), "CrownCloud");
    int added = 0;
    for (CORVAObject* o = tool.doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext()) {
        if (o->GetStatus().rfind("Fissure ", 0) != 0)
            continue;
        ++added;
        EXPECT_EQ(o->GetColor(), 0xFF2020u);
        EXPECT_EQ(o->GetPointSize(), 4.0f);
        EXPECT_NE(o->m_cDrawFlags & 4, 0);
        const int number = std::stoi(o->GetStatus().substr(8));
        EXPECT_EQ(o->GetMosaicIndex(), number - 1);
    }
    EXPECT_EQ(CountObjects(tool.doc), before + added);
    std::string label;
    tool.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Calc Fissures");
    tool.doc.m_Undo.Undo();
    EXPECT_EQ(CountObjects(tool.doc), before);
    EXPECT_TRUE(WithStatus(tool.doc, "Fissure 1").empty());
}

// ---- fissure areas ----------------------------------------------------------

// The crown turned over: z -> -z with the triangles reversed (still outward).
CObjTriMesh UpsideDown(CObjTriMesh mesh)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = -p.z;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        std::swap(t.i1, t.i2);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

float CentroidZ(const CObjTriMesh& mesh, const CORVAMeshTri& t)
{
    return (mesh.m_vPoints[static_cast<size_t>(t.i0)].z + mesh.m_vPoints[static_cast<size_t>(t.i1)].z +
            mesh.m_vPoints[static_cast<size_t>(t.i2)].z) /
           3.0f;
}

TEST(FissureAreas, OcclusalSurfaceLosesTheLargeSteepAndUndercutPartsOnly)
{
    ToolDocument tool;
    CObjTriMesh crown = MakeGroovedCrownMesh(0.1f);
    CObjTriMesh occlusal;
    CORVACalcFissure().ExtractOcclusalSurface(crown, occlusal);
    ASSERT_GT(occlusal.GetNumTriangles(), 0);
    int top = 0;
    for (const CORVAMeshTri& t : crown.m_vTriangles)
        if (CentroidZ(crown, t) > 5.2f && t.nz >= 0.5f)
            ++top;
    // The grooves' 45° flanks stay; the wall (steep above the bulge, undercut
    // below) leaves.
    EXPECT_GE(occlusal.GetNumTriangles(), top);
    for (const CORVAMeshTri& t : occlusal.m_vTriangles) {
        EXPECT_GT(CentroidZ(occlusal, t), 4.5f);
        // Tags: the crown's triangle copied, and the crown's tags say so.
        const CORVAMeshTri& source = crown.m_vTriangles[static_cast<size_t>(t.tag)];
        EXPECT_EQ(source.tag, t.tag);
        EXPECT_EQ(crown.m_vPoints[static_cast<size_t>(source.i0)].x, occlusal.m_vPoints[static_cast<size_t>(t.i0)].x);
    }
    // Facing -z, the chewing surface is one large steep patch and leaves.
    CObjTriMesh turned = UpsideDown(MakeGroovedCrownMesh(0.1f));
    CObjTriMesh rest;
    CORVACalcFissure().ExtractOcclusalSurface(turned, rest);
    for (const CORVAMeshTri& t : rest.m_vTriangles)
        EXPECT_GT(CentroidZ(rest, t), -4.5f);
}

TEST(FissureAreas, StripsAroundTheFissuresWithTheirBordersAndSourceTriangles)
{
    ToolDocument tool;
    tool.CaptureLog();
    CObjTriMesh crown = MakeGroovedCrownMesh(0.1f);
    constexpr float radius = 0.5f;
    Owned fissures, borders;
    std::vector<CObjTriMesh*> areas;
    ASSERT_EQ(CORVACalcFissure().FindFissureAreas(crown, radius, &fissures.clouds, areas, borders.clouds), 0);
    std::vector<std::unique_ptr<CObjTriMesh>> ownedAreas(areas.begin(), areas.end());
    ASSERT_FALSE(fissures.clouds.empty());
    ASSERT_EQ(areas.size(), borders.clouds.size());
    ASSERT_GE(areas.size(), 1u);
    ExpectFollowsBothGrooves(fissures.clouds);
    std::vector<uint8_t> inArea(crown.m_vTriangles.size(), 0);
    for (size_t j = 0; j < areas.size(); ++j) {
        EXPECT_NE(tool.LogText().find("Border " + std::to_string(j) + ": len = "), std::string::npos);
        float length = 0.0f;
        const auto& b = borders.clouds[j]->m_vPoints;
        for (size_t i = 0; i < b.size(); ++i) {
            const CORVAPt& p = b[i];
            const CORVAPt& q = b[(i + 1) % b.size()];
            length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        }
        EXPECT_GE(length, 2.0f);
        for (const CORVAMeshTri& t : areas[j]->m_vTriangles) {
            ASSERT_GE(t.tag, 0);
            ASSERT_LT(t.tag, crown.GetNumTriangles());
            inArea[static_cast<size_t>(t.tag)] = 1;
            const CORVAMeshTri& source = crown.m_vTriangles[static_cast<size_t>(t.tag)];
            EXPECT_EQ(crown.m_vPoints[static_cast<size_t>(source.i1)].y,
                      areas[j]->m_vPoints[static_cast<size_t>(t.i1)].y);
            // Within the radius (plus a triangle's size) of a fissure point.
            const CORVAPt& c = areas[j]->m_vPoints[static_cast<size_t>(t.i0)];
            float nearest = 1e9f;
            for (const CObjPtCloud* f : fissures.clouds)
                for (const CORVAPt& p : f->m_vPoints)
                    nearest = std::min(nearest, std::hypot(std::hypot(p.x - c.x, p.y - c.y), p.z - c.z));
            EXPECT_LT(nearest, radius + 0.15f);
        }
    }
    // The crown's tags: own index inside the areas, -1 elsewhere.
    for (size_t i = 0; i < crown.m_vTriangles.size(); ++i)
        ASSERT_EQ(crown.m_vTriangles[i].tag, inArea[i] ? static_cast<int32_t>(i) : -1);

    // Without a fissure output the fissures are deleted; a flat plate has none.
    std::vector<CObjTriMesh*> none;
    Owned noBorders;
    CObjTriMesh plate = StripMesh(20, 20, 0.2f, false);
    EXPECT_EQ(CORVACalcFissure().FindFissureAreas(plate, radius, nullptr, none, noBorders.clouds), -1);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(noBorders.clouds.empty());
}

TEST(FissureAreas, TheCommandAsksForTheRadiusAddsNumberedResultsAndUndoes)
{
    ToolDocument tool;
    std::vector<CORVAObject*> selection;
    for (const char* name : {"A", "B"}) {
        auto* crown = new CObjTriMesh(MakeGroovedCrownMesh(0.1f));
        crown->SetName(name);
        tool.doc.AddObject(nullptr, crown, 1);
        selection.push_back(crown);
    }
    auto* plate = new CObjTriMesh(StripMesh(10, 10, 0.2f, false));
    plate->SetName("Plate");
    tool.doc.AddObject(nullptr, plate, 1);
    selection.push_back(plate);
    const int before = CountObjects(tool.doc);

    namespace dlg = orvena::platform::dlg;
    // Cancel: nothing happens.
    tool.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVACalcFissure().CalcFissureAreas(selection);
    EXPECT_EQ(CountObjects(tool.doc), before);

    tool.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& model) {
        EXPECT_EQ(model.Title(), "Calculate Fissure Areas");
        EXPECT_EQ(model.Field(dlg::SingleParamValue).label, "   Radius:");
        EXPECT_EQ(model.GetText(dlg::SingleParamUnit), "mm             ");
        EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(dlg::SingleParamValue)), 1.0f);
        EXPECT_TRUE(model.GetBool(dlg::SingleParamKeepOldData));
        model.SetFloat(dlg::SingleParamValue, 0.5);
        model.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    tool.services.ui.ExpectMessage("Error calculating fissure areas!");
    CORVACalcFissure().CalcFissureAreas(selection);
    EXPECT_TRUE(tool.services.ui.Done());
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");

    for (const char* status : {"Fissure 0", "Area 0", "Border 0"}) {
        const auto found = WithStatus(tool.doc, status);
        ASSERT_EQ(found.size(), 2u) << status;
        EXPECT_EQ(found[0]->GetName(), "A");
        EXPECT_EQ(found[1]->GetName(), "B");
    }
    const auto border = WithStatus(tool.doc, "Border 0")[0];
    EXPECT_EQ(border->GetColor(), 0x0000FFu);
    EXPECT_EQ(border->GetDisplayMode(), 5);
    EXPECT_EQ(border->m_cDrawFlags & 6, 6);
    EXPECT_EQ(WithStatus(tool.doc, "Area 0")[0]->GetColor(), 0x00FF00u);
    EXPECT_EQ(WithStatus(tool.doc, "Fissure 0")[0]->GetColor(), 0xFF0000u);
    // "Keep old data" off: both crowns left; the plate, which failed, stays.
    EXPECT_EQ(tool.doc.GetObjects().FindByName("Plate"), plate);
    for (CORVAObject* o = tool.doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        EXPECT_FALSE(o->GetStatus().empty() && (o->GetName() == "A" || o->GetName() == "B"));

    std::string label;
    tool.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Calculate fissure areas");
    tool.doc.m_Undo.Undo();
    EXPECT_EQ(CountObjects(tool.doc), before);
    EXPECT_TRUE(WithStatus(tool.doc, "Area 0").empty());
}

}   // namespace

namespace {

TEST(FissureAreas, TheVisiblePartVariantGivesSmoothBordersOnTheMesh)
{
    ToolDocument tool;
    CObjTriMesh crown = MakeGroovedCrownMesh(0.1f);
    Owned fissures, borders;
    ASSERT_EQ(CORVACalcFissure().FindFissureAreasOnVisiblePart(crown, 0.5f, &fissures.clouds, borders.clouds), 0);
    ExpectFollowsBothGrooves(fissures.clouds);
    ASSERT_FALSE(borders.clouds.empty());
    for (const CObjPtCloud* border : borders.clouds) {
        ASSERT_GE(border->GetNumPoints(), 10);
        for (const CORVAPt& p : border->m_vPoints) {
            // On the top, around the grooves, and on the surface there.
            ASSERT_LT(std::hypot(p.x, p.y), GroovedCrown::TopRadius);
            EXPECT_NEAR(p.z, GroovedCrown::TopZ(p.x, p.y), 0.02f);
        }
    }
}

}   // namespace
namespace {

TEST(FissureAreas, WithoutABorderOfTwoMillimetresNothingIsHandedOut)
{
    // At radius 0 the areas shrink to at most the triangles under the
    // fissure points: none keeps a border of 2 mm, and the fissures handed
    // out go again; what the list held before stays.
    ToolDocument tool;
    CObjTriMesh crown = MakeGroovedCrownMesh(0.1f);
    Owned fissures, borders;
    fissures.clouds.push_back(new CObjPtCloud());
    std::vector<CObjTriMesh*> areas;
    EXPECT_EQ(CORVACalcFissure().FindFissureAreas(crown, 0.0f, &fissures.clouds, areas, borders.clouds), -1);
    EXPECT_EQ(fissures.clouds.size(), 1u);
    EXPECT_TRUE(areas.empty());
    EXPECT_TRUE(borders.clouds.empty());
}

}   // namespace
namespace {

// The objects added from `source` (by name) with the status.
CORVAObject* Added(CORVADoc& doc, const std::string& source, const std::string& status)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        if (o->GetName() == source && o->GetStatus() == status)
            return o;
    return nullptr;
}

TEST(FissureCommands, CalcFissureAddsAxisEquatorAndMergedFissuresEvenWhenAllAreDropped)
{
    ToolDocument tool;
    tool.CaptureLog();
    auto* mesh = new CObjTriMesh(MakeGroovedCrownMesh(0.1f));
    mesh->SetName("CrownMesh");
    tool.doc.AddObject(nullptr, mesh, 1);
    auto* cloud = new CObjPtCloud(MakeGroovedCrownCloud(0.06f));
    cloud->SetName("CrownCloud");
    tool.doc.AddObject(nullptr, cloud, 1);
    // Turned over, the grooves lie below the equator's centre.
    auto* turned = new CObjTriMesh(UpsideDown(MakeGroovedCrownMesh(0.1f)));
    turned->SetName("Turned");
    tool.doc.AddObject(nullptr, turned, 1);
    auto* plate = new CObjTriMesh(StripMesh(10, 10, 0.2f, false));
    plate->SetName("Plate");
    tool.doc.AddObject(nullptr, plate, 1);
    const int before = CountObjects(tool.doc);

    tool.services.ui.ExpectMessage("Could not find fissure in object Plate");
    CORVACalcFissure().CalcFissure({mesh, plate, cloud, turned});
    EXPECT_TRUE(tool.services.ui.Done());
    EXPECT_EQ(tool.services.status.GetText(0), "Ready");
    EXPECT_EQ(CountObjects(tool.doc), before + 9);

    for (const char* name : {"CrownMesh", "CrownCloud", "Turned"}) {
        SCOPED_TRACE(name);
        auto* axis = dynamic_cast<CObjLine*>(Added(tool.doc, name, "Axis"));
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->GetColor(), 0x80FF80u);
        EXPECT_EQ(axis->GetPointSize(), 2.0f);
        float a[3], b[3];
        axis->GetStartPoint(a[0], a[1], a[2]);
        axis->GetEndPoint(b[0], b[1], b[2]);
        EXPECT_NEAR(std::hypot(std::hypot(b[0] - a[0], b[1] - a[1]), b[2] - a[2]), 30.0f, 1e-3f);
        auto* equator = dynamic_cast<CObjPtCloud*>(Added(tool.doc, name, "Equator"));
        ASSERT_NE(equator, nullptr);
        EXPECT_GT(equator->GetNumPoints(), 10);
        EXPECT_EQ(equator->GetColor(), 0x0000FFu);
        EXPECT_EQ(equator->GetDisplayMode(), 5);
        EXPECT_EQ(equator->GetPointSize(), 2.0f);
        EXPECT_EQ(equator->m_cDrawFlags & 6, 6);
        auto* fissure = dynamic_cast<CObjPtCloud*>(Added(tool.doc, name, "Fissure"));
        ASSERT_NE(fissure, nullptr);
        EXPECT_EQ(fissure->GetColor(), 0xFF2020u);
        EXPECT_EQ(fissure->GetPointSize(), 4.0f);
        EXPECT_NE(fissure->m_cDrawFlags & 4, 0);
        if (std::string(name) == "Turned") {
            EXPECT_EQ(fissure->GetNumPoints(), 0);
        } else {
            // The axis runs up through the crown from 20 below to 10 above P.
            EXPECT_LT(a[2], b[2]);
            ExpectFollowsBothGrooves({fissure});
        }
    }
    EXPECT_NE(tool.LogText().find("1 of 1 Fissures too low\n"), std::string::npos);

    std::string label;
    tool.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Calc Fissure");
    tool.doc.m_Undo.Undo();
    EXPECT_EQ(CountObjects(tool.doc), before);
}

}   // namespace
