// The re-scan planner: the position grid and the scan code, the search
// around a hole's direction, the required visible counts, the positioning
// check of a new scan, skipping, and the hole analysis with its filters and
// the processed-hole list. Fast meshes are built in code (a dome with a hole,
// flat grids with holes); one test runs the whole planner on synthetic scans.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVASettings.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "scanners/range/CQRXReScan.h"
#include "scanners/range/ReScanScans.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::MonitorCapture;

constexpr float Pi = 3.14159265f;

int32_t ScanCode(int tilt, int rotation)
{
    return static_cast<int32_t>((static_cast<uint32_t>(tilt) & 0xFFFFu) | (static_cast<uint32_t>(rotation) << 16));
}

// A planner with the module's default re-scan settings.
void SetDefaults(CQRXReScan& planner)
{
    planner.m_nTiltMin = 10;
    planner.m_nTiltMax = 65;
    planner.m_nTiltDelta = 5;
    planner.m_nRotDelta = 5;
    planner.m_fHoleMinSize = 10.0f;
    planner.m_fHoleMinHeight = 15.0f;
    planner.m_nHitAngle = 45;
}

// The captured log and a planner with the default settings.
struct DefaultPlanner {
    DefaultPlanner() { SetDefaults(planner); }
    MonitorCapture log;
    CQRXReScan planner;
};

CObjPtCloud OnePoint(float x, float y, float z)
{
    CObjPtCloud cloud;
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Every grid position of 5 degrees far around the search range used, except
// (tilt, rotation): the search can take only that one.
void UseAllBut(CQRXReScan& planner, int tilt, int rotation)
{
    for (int t = -90; t <= 90; t += 5)
        for (int r = -450; r <= 450; r += 5)
            if (t != tilt || r != rotation)
                planner.AddUsedPosition(t, r);
}

// The fast mesh of a test, with what the planner reads of it.
void SetFastMesh(CQRXReScan& planner, const CObjTriMesh& mesh)
{
    planner.m_FastMesh = mesh;
    planner.m_FastMesh.ComputeBoundingBox();
    planner.m_FastMesh.ComputeAverageEdgeLength();
}

// A dome of radius 10 on z = 0 (outward normals, open rim) with a hole of
// radius about `holeRadius` around the point at elevation `elevationDeg`
// and azimuth `azimuthDeg` (counter-clockwise from +x seen from above, so the
// scanner rotation of its direction is 360 minus it).
CObjTriMesh DomeWithHole(float elevationDeg, float azimuthDeg, float holeRadius = 2.0f)
{
    const CObjTriMesh dome = orvena::test::MakeHemisphere(40, 80, 10.0f);
    const float e = elevationDeg * Pi / 180.0f, a = azimuthDeg * Pi / 180.0f;
    const float q[3] = {10.0f * std::cos(e) * std::cos(a), 10.0f * std::cos(e) * std::sin(a), 10.0f * std::sin(e)};
    return orvena::test::WithoutTriangles(dome, [&](int triangle) {
        const CORVAMeshTri& t = dome.m_vTriangles[static_cast<size_t>(triangle)];
        float d2 = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            float c = 0.0f;
            for (int corner = 0; corner < 3; ++corner) {
                const CORVAPt& p = dome.m_vPoints[static_cast<size_t>(t.Corner(corner))];
                c += (axis == 0 ? p.x : axis == 1 ? p.y : p.z) / 3.0f;
            }
            d2 += (c - q[axis]) * (c - q[axis]);
        }
        return d2 < holeRadius * holeRadius;
    });
}

// A planner on the dome with a side hole at tilt 30, rotation 355, the last
// scan taken at (30, 0); the rim at z = 0 is the bottom border.
struct DomePlanner {
    explicit DomePlanner(float elevationDeg = 30.0f, float azimuthDeg = 5.0f)
    {
        SetDefaults(planner);
        planner.m_fHoleMinHeight = 0.5f;
        planner.m_fHoleMinSize = 1.0f;
        SetFastMesh(planner, DomeWithHole(elevationDeg, azimuthDeg));
        lastScan.m_nScanGridSize = ScanCode(30, 0);
        scans.push_back(&lastScan);
        planner.m_pScans = &scans;
    }
    MonitorCapture log;
    CQRXReScan planner;
    CObjPtCloud lastScan;
    std::vector<CObjPtCloud*> scans;
};

// A flat grid of unit cells with one hole of w x h cells, turned so that its
// normal (+z before) points at the given tilt and rotation 0, then moved up.
CObjTriMesh TurnedGridWithHole(int w, int h, float tiltDeg, float lift)
{
    CObjTriMesh mesh = orvena::test::MakeGridWithHole(12, 12, 4, 4, w, h);
    // The turn about y that takes +z to (cos t, 0, sin t).
    const float phi = (90.0f - tiltDeg) * Pi / 180.0f;
    const float c = std::cos(phi), s = std::sin(phi);
    for (CORVAPt& p : mesh.m_vPoints) {
        const float x = p.x - 6.0f, y = p.y - 6.0f, z = p.z;
        p.x = c * x + s * z;
        p.y = y;
        p.z = -s * x + c * z + lift;
    }
    mesh.ComputeTriangleNormals();
    mesh.ComputeVertexNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// ---- the grid and the scan code ------------------------------------------------------

TEST(CQRXReScanGrid, ValuesGoOnTheGridHalfAwayFromZero)
{
    struct Case {
        int value, step, expected;
    };
    const std::vector<Case> cases = {
        {7, 5, 5},
        {8, 5, 10},
        {-7, 5, -5},
        {-8, 5, -10},
        {5, 10, 10},
        {-5, 10, -10},
        {15, 10, 20},
        {-15, 10, -20},
        {357, 5, 355},
        {358, 5, 360},
        {0, 5, 0},
        // Steps below 1 count as 1 rather than dividing by zero.
        {7, 0, 7},
        {-7, 0, -7},
        {7, -3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " on " << c.step);
        EXPECT_EQ(CQRXReScan::PutOnGrid(c.value, c.step), c.expected);
    }
}

TEST(CQRXReScanGrid, ScanCodeTiltIsSignedAndRotationsMeetAlongTheShorterArc)
{
    struct Case {
        int tilt, rotation;
    };
    for (const Case& c : std::vector<Case>{{-5, 40}, {-90, 359}, {90, 0}, {35, 180}}) {
        int tilt = 0, rotation = 0;
        CQRXReScan::ReadScanPosition(ScanCode(c.tilt, c.rotation), tilt, rotation);
        EXPECT_EQ(tilt, c.tilt);
        EXPECT_EQ(rotation, c.rotation);
    }
    EXPECT_EQ(CQRXReScan::RotationDifference(355, 5), 10);
    EXPECT_EQ(CQRXReScan::RotationDifference(5, 355), 10);
    EXPECT_EQ(CQRXReScan::RotationDifference(0, 180), 180);
    EXPECT_EQ(CQRXReScan::RotationDifference(10, 200), 170);
}

TEST(CQRXReScanGrid, UsedPositionsAreKeptOnceAndLogged)
{
    MonitorCapture log;
    CQRXReScan planner;
    planner.AddUsedPosition(10, 5);
    planner.AddUsedPosition(10, 5);
    planner.AddUsedPosition(15, 355);
    EXPECT_EQ(planner.GetUsedPositions().size(), 2u);
    EXPECT_EQ(planner.IsPositionUsed(10, 5), -1);
    EXPECT_EQ(planner.IsPositionUsed(5, 10), 0);
    EXPECT_EQ(planner.IsPositionUsed(15, -5), 0);
    planner.LogBlocked();
    EXPECT_TRUE(log.Contains("** Blocked:\n1: Tilt 10, Rot 5\n2: Tilt 15, Rot 355\n"));
}

TEST(CQRXReScanGrid, SecondDirectionTurnsMinusThirtyDegreesAboutZ)
{
    CQRXReScan planner;
    const float x[3] = {1.0f, 0.0f, 0.25f};
    float w[3];
    planner.TurnToSecondDirection(x, w);
    EXPECT_NEAR(w[0], std::cos(-Pi / 6.0f), 1e-6f);
    EXPECT_NEAR(w[1], std::sin(-Pi / 6.0f), 1e-6f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
}

// ---- the search ----------------------------------------------------------------------

// With no mesh every ray is free: the search takes what the grid, the used
// positions and the cosine limit leave.
TEST(CQRXReScanSearch, GridAroundAHoleAtTiltThirtyRotationZero)
{
    struct Case {
        const char* what;
        int tilt, rotation;   // the one free position
        int rc, foundTilt, foundRotation;
    };
    const std::vector<Case> cases = {
        {"rotation -10 is reported as 350", 30, -10, 0, 30, 350},
        {"rotation -45 is reported as 315", 30, -45, 0, 30, 315},
        {"the lowest tilt", 10, 0, 0, 10, 0},
        {"the highest tilt, 45 degrees round", 65, 45, 0, 65, 45},
        {"below TiltMin", 5, 0, -1, -1, -1},
        {"above TiltMax", 70, 0, -1, -1, -1},
        {"beyond the rotation range", 30, 50, -1, -1, -1},
        {"beyond the rotation range the other way", 30, -50, -1, -1, -1},
        {"in the range but more than 45 degrees off", 10, 45, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        UseAllBut(planner, c.tilt, c.rotation);
        CObjPtCloud point = OnePoint(0, 0, 0);
        int tilt = -1, rotation = -1;
        EXPECT_EQ(planner.SearchAngles(point, 30, 0, 5, 5, tilt, rotation), c.rc);
        EXPECT_EQ(tilt, c.foundTilt);
        EXPECT_EQ(rotation, c.foundRotation);
    }
}

TEST(CQRXReScanSearch, CosineEdgeAndStepsOfZero)
{
    struct Case {
        const char* what;
        int tiltMin, hitAngle, step, centreTilt;
        const char* logged;
    };
    const std::vector<Case> cases = {
        // Hit angle 0: only the hole's own direction, whose cosine equals the
        // limit (1) exactly.
        {"a candidate exactly at the hit angle", -10, 0, 5, 0, "angles evaluated: 1, result: 0\xB0/0\xB0"},
        // Steps of 0 count as 1 rather than never leaving the range.
        {"steps of 0", 10, 10, 0, 30, "result: 30\xB0/0\xB0, visible: 1/1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        const MonitorCapture& log = setup.log;
        planner.m_nTiltMin = c.tiltMin;
        planner.m_nHitAngle = c.hitAngle;
        planner.m_nTiltDelta = planner.m_nRotDelta = c.step;
        CObjPtCloud point = OnePoint(0, 0, 0);
        int tilt = -1, rotation = -1;
        EXPECT_EQ(planner.SearchAngles(point, c.centreTilt, 0, c.step, c.step, tilt, rotation), 0);
        EXPECT_EQ(tilt, c.centreTilt);
        EXPECT_EQ(rotation, 0);
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}

TEST(CQRXReScanSearch, RequiredVisibleCounts)
{
    struct Candidate {
        int visible;
        float cosine;
    };
    struct Case {
        const char* what;
        int points;
        std::vector<Candidate> candidates;
        int rc, chosen;   // index of the chosen candidate
    };
    const std::vector<Case> cases = {
        {"one point needs one", 1, {{0, 0.9f}}, -1, -1},
        {"one point seen", 1, {{0, 0.9f}, {1, 0.5f}}, 0, 1},
        {"no points, no candidates", 0, {}, -1, -1},
        {"12 points need 2 (2.4)", 12, {{1, 0.9f}}, -1, -1},
        {"12 points: within 1 of the best", 12, {{3, 0.5f}, {2, 0.8f}, {1, 0.99f}}, 0, 1},
        {"13 points need 3 (2.6)", 13, {{2, 0.9f}}, -1, -1},
        {"13 points: within 1 of the best", 13, {{5, 0.5f}, {4, 0.7f}, {3, 0.99f}}, 0, 1},
        {"equal cosines: the first", 10, {{2, 0.7f}, {2, 0.7f}}, 0, 0},
        {"the best alone when the others fall short", 100, {{40, 0.1f}, {29, 0.99f}, {30, 0.5f}}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQRXReScan planner;
        CObjPtCloud points;
        for (int i = 0; i < c.points; ++i)
            points.AddPoint(CORVAPt());
        std::vector<CQRXReScan::CScan> candidates;
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            CQRXReScan::CScan scan;
            scan.tilt = static_cast<int>(i);
            scan.rotation = 100 + static_cast<int>(i);
            scan.visible = c.candidates[i].visible;
            scan.cosine = c.candidates[i].cosine;
            candidates.push_back(scan);
        }
        int tilt = -1, rotation = -1;
        EXPECT_EQ(planner.SelectPosition(candidates, points, tilt, rotation), c.rc);
        EXPECT_EQ(tilt, c.chosen);
        EXPECT_EQ(rotation, c.chosen < 0 ? -1 : 100 + c.chosen);
    }
}

TEST(CQRXReScanSearch, VisibilityClassesAgainstABlockingPlate)
{
    // From tilt 60, rotation 0 the viewing direction is (1, 0, sin 60)
    // normalised, the second one that turned -30 degrees about z. A plate at
    // z = 10 lies across the first ray of point 0 and across only the second
    // ray of point 2.
    DefaultPlanner setup;
    CQRXReScan& planner = setup.planner;
    const float s = std::sqrt(1.0f + 0.75f);
    const float reach = 10.0f / (0.8660254f / s);   // ray length up to z = 10
    const float hit[3] = {reach / s, 0.0f, 10.0f};
    SetFastMesh(planner, orvena::test::Transformed(orvena::test::MakeSquareGrid(4, 4.0f), 1.0f, hit[0], 0.0f, 10.0f));
    const float c = std::cos(-Pi / 6.0f), sn = std::sin(-Pi / 6.0f);
    const float second[2] = {c * reach / s, sn * reach / s};
    CObjPtCloud points;
    const float xs[3][3] = {{0.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, 0.0f}, {hit[0] - second[0], -second[1], 0.0f}};
    for (const auto& x : xs) {
        CORVAPt p;
        p.x = x[0];
        p.y = x[1];
        p.z = x[2];
        p.nx = -1.0f;   // faces away from rotation 0
        points.AddPoint(p);
    }
    EXPECT_EQ(planner.CountVisiblePoints(points, 60, 0), 1);
    EXPECT_EQ(points.m_vPoints[0].tag, CQRXReScan::BlockedAlongView);
    EXPECT_EQ(points.m_vPoints[1].tag, CQRXReScan::Visible);
    EXPECT_EQ(points.m_vPoints[2].tag, CQRXReScan::BlockedAlongSecond);
    EXPECT_EQ(planner.GetShots(), 1 + 2 + 2);
    EXPECT_NEAR(planner.GetViewDirection()[0], 1.0f / s, 1e-6f);
    EXPECT_NEAR(planner.GetSecondDirection()[1], sn / s, 1e-6f);

    // Facing away (normal -x against a view towards +x): class 1, no ray.
    EXPECT_EQ(planner.CountVisiblePointsFacing(points, 60, 0, 80.0f * Pi / 180.0f), 0);
    EXPECT_EQ(planner.GetShots(), 5);
    for (const CORVAPt& p : points.m_vPoints)
        EXPECT_EQ(p.tag, CQRXReScan::FacesAway);
}

// ---- a new scan ------------------------------------------------------------------------

TEST(CQRXReScanAddScan, PositioningToleranceAlongTheShorterArc)
{
    struct Case {
        const char* what;
        int proposedTilt, proposedRotation, scanTilt, scanRotation;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"tilt 31 against 10", 10, 0, 31, 0, true},
        {"tilt 30 against 10", 10, 0, 30, 0, false},
        {"a scan at -5 degrees against 10", 10, 0, -5, 0, false},
        {"a scan at -11 degrees against 10", 10, 0, -11, 0, true},
        {"rotation 355 against 5", 10, 5, 10, 355, false},
        {"rotation 21 against 0", 10, 0, 10, 21, true},
        {"rotation 10 against 350", 10, 350, 10, 10, false},
        {"rotation 11 against 350", 10, 350, 10, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        std::vector<CObjPtCloud*> scans;
        planner.m_pScans = &scans;
        // The scan's grid position is taken already, so an accepted scan is
        // deleted and the planner plans on (no mesh, no hole: -2).
        int gridTilt = CQRXReScan::PutOnGrid(c.scanTilt, 5), gridRotation = CQRXReScan::PutOnGrid(c.scanRotation, 5);
        planner.AddUsedPosition(gridTilt, gridRotation == 360 ? 0 : gridRotation);
        auto scan = std::make_unique<CObjPtCloud>();
        scan->m_nScanGridSize = ScanCode(c.scanTilt, c.scanRotation);
        int tilt = c.proposedTilt, rotation = c.proposedRotation;
        const int rc = planner.AddScan(scan.get(), tilt, rotation);
        if (c.refused) {
            EXPECT_EQ(rc, CQRXReScan::PositioningError);
            EXPECT_EQ(planner.IsPositionUsed(c.proposedTilt, c.proposedRotation), 0);
            EXPECT_EQ(tilt, c.proposedTilt);
            EXPECT_TRUE(planner.GetProcessedHoles().empty());
        } else {
            scan.release();   // the planner deleted it
            EXPECT_EQ(rc, CQRXReScan::NoPosition);
            EXPECT_EQ(planner.IsPositionUsed(c.proposedTilt, c.proposedRotation), -1);
            EXPECT_EQ(planner.GetProcessedHoles().size(), 1u);
            EXPECT_TRUE(scans.empty());
        }
    }
}

TEST(CQRXReScanStart, ScanPositionsEnterTheUsedList)
{
    struct Case {
        const char* what;
        int tiltMin, tiltDelta, rotDelta;
        std::vector<std::pair<int, int>> scans;
        std::vector<std::pair<int, int>> used;
    };
    const std::vector<Case> cases = {
        {"on the grid; 358 wraps to 0; outside the tilt range left out",
         10,
         5,
         5,
         {{12, 358}, {-5, 40}, {70, 0}, {8, 3}, {65, 182}},
         {{10, 0}, {10, 5}, {65, 180}}},
        {"steps of 0 count as 1", 10, 0, 0, {{12, 358}, {8, 3}}, {{12, 358}}},
        {"negative steps count as 1", 10, -5, -1, {{33, 17}}, {{33, 17}}},
        {"a tilt below 0 reads as negative", -10, 5, 5, {{-5, 40}, {-12, 40}}, {{-5, 40}, {-10, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        planner.m_nTiltMin = c.tiltMin;
        planner.m_nTiltDelta = c.tiltDelta;
        planner.m_nRotDelta = c.rotDelta;
        std::vector<CObjPtCloud> clouds(c.scans.size());
        std::vector<CObjPtCloud*> scans;
        for (size_t i = 0; i < c.scans.size(); ++i) {
            clouds[i].m_nScanGridSize = ScanCode(c.scans[i].first, c.scans[i].second);
            scans.push_back(&clouds[i]);
        }
        int tilt = 0, rotation = 0;
        // Clouds without points give no fast mesh.
        EXPECT_EQ(planner.Start(scans, tilt, rotation), CQRXReScan::MeshFailed);
        std::vector<std::pair<int, int>> used;
        for (const CQRXReScan::CScan& scan : planner.GetUsedPositions())
            used.emplace_back(scan.tilt, scan.rotation);
        EXPECT_EQ(used, c.used);
    }
}

// ---- planning on a dome with a hole ------------------------------------------------------

TEST(CQRXReScanPlan, ProposesTheHolesDirection)
{
    DomePlanner dome;
    int tilt = -1, rotation = -1;
    ASSERT_EQ(dome.planner.CalcAngles(tilt, rotation), 0);
    EXPECT_EQ(tilt, 30);
    EXPECT_EQ(rotation, 355);
    EXPECT_GT(dome.planner.GetHoleSamples().GetNumPoints(), 20);
    EXPECT_GT(dome.planner.GetHoleBorder().GetNumPoints(), 4);
    for (const CORVAPt& p : dome.planner.GetHoleSamples().m_vPoints)
        EXPECT_TRUE(p.tag >= CQRXReScan::BlockedAlongView && p.tag <= CQRXReScan::Visible);
    EXPECT_GT(dome.planner.GetShots(), 0);
    EXPECT_NEAR(dome.planner.GetHoleNormal()[2], 0.5f, 0.05f);
    EXPECT_TRUE(dome.log.Contains("rough: 30\xB0/355\xB0\n"));
    EXPECT_TRUE(dome.log.Contains("Last position: 30\xB0/0\xB0\n"));
    EXPECT_TRUE(dome.log.Contains(" shots: "));
}

TEST(CQRXReScanPlan, SameProposalAndShotsForOneAndSixteenThreads)
{
    std::vector<std::array<int, 3>> results;
    std::vector<std::vector<int32_t>> tags;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        DomePlanner dome;
        int tilt = -1, rotation = -1;
        dome.planner.CalcAngles(tilt, rotation);
        results.push_back({tilt, rotation, dome.planner.GetShots()});
        std::vector<int32_t> t;
        for (const CORVAPt& p : dome.planner.GetHoleSamples().m_vPoints)
            t.push_back(p.tag);
        tags.push_back(t);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(tags[0], tags[1]);
}

TEST(CQRXReScanPlan, WrappedProposalOnAUsedPositionDropsTheHole)
{
    // Only rotation 365 is free at tilt 30: it wraps to 5, which is used.
    DomePlanner dome;
    UseAllBut(dome.planner, 30, 365);
    int tilt = 0, rotation = 0;
    EXPECT_EQ(dome.planner.CalcAngles(tilt, rotation), CQRXReScan::NoPosition);
    EXPECT_EQ(tilt, -1);
    EXPECT_EQ(rotation, -1);
    EXPECT_EQ(dome.planner.GetHoleSamples().GetNumPoints(), 0);
    EXPECT_TRUE(dome.log.Contains("** Blocked:\n"));
}

TEST(CQRXReScanPlan, ThreeSkipsThenTheHoleIsPlannedAnew)
{
    DomePlanner dome;
    int tilt = -1, rotation = -1;
    ASSERT_EQ(dome.planner.CalcAngles(tilt, rotation), 0);
    std::vector<std::pair<int, int>> proposals = {{tilt, rotation}};
    for (int skip = 1; skip <= 3; ++skip) {
        ASSERT_EQ(dome.planner.SkipPosition(tilt, rotation), 0);
        EXPECT_EQ(dome.planner.GetRetries(), skip);
        EXPECT_TRUE(dome.planner.GetProcessedHoles().empty());
        proposals.emplace_back(tilt, rotation);
    }
    // The fourth: the hole is recorded and planned anew, the skipped
    // positions used.
    ASSERT_EQ(dome.planner.SkipPosition(tilt, rotation), 0);
    EXPECT_EQ(dome.planner.GetRetries(), 0);
    ASSERT_EQ(dome.planner.GetProcessedHoles().size(), 1u);
    EXPECT_EQ(dome.planner.GetProcessedHoles()[0].count, 0);
    proposals.emplace_back(tilt, rotation);
    for (size_t i = 0; i < proposals.size(); ++i)
        for (size_t j = i + 1; j < proposals.size(); ++j)
            EXPECT_NE(proposals[i], proposals[j]) << i << " " << j;
    for (size_t i = 0; i + 1 < proposals.size(); ++i)
        EXPECT_EQ(dome.planner.IsPositionUsed(proposals[i].first, proposals[i].second), -1);
}

TEST(CQRXReScanPlan, SkipOntoAUsedPositionOnceWrappedIsAFailedSearch)
{
    // Free: (30, 355) and (30, 365). The first proposal is 355; skipping it
    // leaves 365, which wraps onto the used (30, 5).
    DomePlanner dome;
    UseAllBut(dome.planner, 30, 355);
    dome.planner.m_vUsedPositions.erase(std::remove_if(dome.planner.m_vUsedPositions.begin(),
                                                       dome.planner.m_vUsedPositions.end(),
                                                       [](const CQRXReScan::CScan& s) {
                                                           return s.tilt == 30 && s.rotation == 365;
                                                       }),
                                        dome.planner.m_vUsedPositions.end());
    int tilt = -1, rotation = -1;
    ASSERT_EQ(dome.planner.CalcAngles(tilt, rotation), 0);
    EXPECT_EQ(tilt, 30);
    EXPECT_EQ(rotation, 355);
    EXPECT_EQ(dome.planner.SkipPosition(tilt, rotation), CQRXReScan::NoPosition);
    EXPECT_EQ(dome.planner.GetProcessedHoles().size(), 1u);
}

// ---- the hole analysis ---------------------------------------------------------------------

TEST(CQRXReScanHoles, SideHoleOfTheDomeWithItsColours)
{
    DomePlanner dome;
    CORVAView view;
    dome.planner.m_pView = &view;
    std::vector<CQRXReScan::HoleElement> holes;
    dome.planner.FindHoles(holes);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].tilt, 30);
    EXPECT_EQ(holes[0].rotation, 355);
    EXPECT_NEAR(holes[0].length, 2.0f * Pi * 2.0f, 3.0f);
    EXPECT_TRUE(dome.log.Contains("Number of holes: 2\n"));
    EXPECT_TRUE(dome.log.Contains("Number of holes after split bottom border: 1\n"));
    EXPECT_TRUE(dome.log.Contains("Number of unique holes: 1\n"));
    EXPECT_FALSE(dome.log.Contains("top-hole-filter"));
    // One drawn loop per stage: red, light blue, orange, blue, green, yellow.
    const std::vector<int> stages = {0, 5, 6, 1, 2, 3};
    ASSERT_EQ(view.GetTemporaryClouds().size(), stages.size());
    for (size_t i = 0; i < stages.size(); ++i) {
        EXPECT_EQ(view.GetTemporaryClouds()[i]->GetColor(), CORVAView::GetPaletteColor(stages[i]));
        EXPECT_EQ(view.GetTemporaryClouds()[i]->GetPointSize(), 2.0f);
    }
    dome.planner.RoughAnalysis(holes);
    EXPECT_EQ(view.GetTemporaryClouds().back()->GetColor(), CORVAView::GetPaletteColor(15));
    CQRXReScan::DeleteHoleBorders(holes);
}

TEST(CQRXReScanHoles, HeightAndSizeFiltersAtTheirLimits)
{
    struct Case {
        const char* what;
        int w, h;
        float minHeight, minSize;
        size_t holes;
    };
    // A level grid at z = 20 with a hole of w x h unit cells (length
    // 2 (w + h)); its rim, all at the bottom height or above, is still the
    // bottom border.
    const std::vector<Case> cases = {
        {"highest point exactly at HoleMinHeight", 2, 3, 20.0f, 10.0f, 1},
        {"below HoleMinHeight", 2, 3, 20.5f, 10.0f, 0},
        {"exactly HoleMinSize long", 2, 3, 1.0f, 10.0f, 1},
        {"shorter than HoleMinSize", 2, 3, 1.0f, 10.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        planner.m_fHoleMinHeight = c.minHeight;
        planner.m_fHoleMinSize = c.minSize;
        SetFastMesh(planner, TurnedGridWithHole(c.w, c.h, 90.0f, 20.0f));
        std::vector<CQRXReScan::HoleElement> holes;
        planner.FindHoles(holes);
        EXPECT_EQ(holes.size(), c.holes);
        if (!holes.empty()) {
            // A level hole looks straight up.
            EXPECT_EQ(holes[0].tilt, 90);
            EXPECT_EQ(holes[0].rotation, 0);
            EXPECT_FLOAT_EQ(holes[0].length, 10.0f);
        }
        CQRXReScan::DeleteHoleBorders(holes);
    }
}

TEST(CQRXReScanHoles, HoleWithoutAPlaneIsDropped)
{
    // Two neighbouring rim points of a level grid lifted above the bottom
    // height: the split makes them a hole of their own, long and high enough,
    // but two points fit no plane.
    DefaultPlanner setup;
    CQRXReScan& planner = setup.planner;
    planner.m_fHoleMinSize = 0.5f;
    CObjTriMesh grid = orvena::test::MakeGrid(12, 12);
    grid.m_vPoints[5].z = grid.m_vPoints[6].z = 20.0f;
    grid.ComputeTriangleNormals();
    SetFastMesh(planner, grid);
    std::vector<CQRXReScan::HoleElement> holes;
    planner.FindHoles(holes);
    EXPECT_TRUE(holes.empty());
    EXPECT_TRUE(setup.log.Contains("Number of holes after split bottom border: 1\n"));
    EXPECT_TRUE(setup.log.Contains("Number of holes large enough: 1\n"));
    EXPECT_TRUE(setup.log.Contains("Number of holes after normal-tilt-filter: 0\n"));
}

TEST(CQRXReScanHoles, NormalTiltFilter)
{
    struct Case {
        float tilt;
        bool kept;
        int keptTilt;
    };
    // TiltMin 10 less HitAngle 45: -35.
    const std::vector<Case> cases = {{-20, true, -20}, {-40, true, -35}, {-59, true, -35},
                                     {-60, false, 0},  {-75, false, 0},  {45, true, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        DefaultPlanner setup;
        CQRXReScan& planner = setup.planner;
        planner.m_fHoleMinHeight = -1000.0f;
        planner.m_fHoleMinSize = 1.0f;
        SetFastMesh(planner, TurnedGridWithHole(2, 2, c.tilt, 20.0f));
        std::vector<CQRXReScan::HoleElement> holes;
        planner.FindHoles(holes);
        ASSERT_EQ(holes.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(holes[0].tilt, c.keptTilt);
            EXPECT_EQ(holes[0].rotation, 0);
        }
        CQRXReScan::DeleteHoleBorders(holes);
    }
}

TEST(CQRXReScanHoles, BottomBorderSplitsIntoRunsAboveTheHeight)
{
    // A loop of 12 points: z 20 at points 0-1, 5-6 and 10-11, else 0. The
    // runs at both ends are one on the closed loop.
    CObjPtCloud* loop = new CObjPtCloud();
    for (int i = 0; i < 12; ++i) {
        CORVAPt p;
        const float a = 2.0f * Pi * static_cast<float>(i) / 12.0f;
        p.x = 10.0f * std::cos(a);
        p.y = 10.0f * std::sin(a);
        p.z = (i <= 1 || i == 5 || i == 6 || i >= 10) ? 20.0f : 0.0f;
        p.tag = i;
        loop->AddPoint(p);
    }
    std::vector<CQRXReScan::HoleElement> holes(1);
    holes[0].border = loop;
    CQRXReScan planner;
    planner.SplitBottomBorder(holes, 15.0f);
    ASSERT_EQ(holes.size(), 3u);
    auto tagsOf = [](const CObjPtCloud& cloud) {
        std::vector<int32_t> tags;
        for (const CORVAPt& p : cloud.m_vPoints)
            tags.push_back(p.tag);
        return tags;
    };
    EXPECT_EQ(tagsOf(*holes[0].border), (std::vector<int32_t>{2, 3, 4, 7, 8, 9}));
    EXPECT_EQ(tagsOf(*holes[1].border), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(tagsOf(*holes[2].border), (std::vector<int32_t>{10, 11, 0, 1}));
    EXPECT_EQ(holes[1].tilt, -1);
    EXPECT_GT(holes[2].length, 0.0f);
    CQRXReScan::DeleteHoleBorders(holes);
}

TEST(CQRXReScanHoles, TopHoleFilterAfterTheThirdTopScan)
{
    for (int topScans : {2, 3}) {
        SCOPED_TRACE(topScans);
        DomePlanner dome(75.0f, 5.0f);
        dome.planner.m_nTopHoleScans = topScans;
        std::vector<CQRXReScan::HoleElement> holes;
        dome.planner.FindHoles(holes);
        EXPECT_EQ(holes.size(), topScans < 3 ? 1u : 0u);
        EXPECT_EQ(dome.log.Contains("Number of holes after top-hole-filter: 0\n"), topScans >= 3);
        CQRXReScan::DeleteHoleBorders(holes);
    }
}

TEST(CQRXReScanHoles, UniqueFilterDropsAHoleRecordedThreeTimes)
{
    for (int records : {2, 3}) {
        SCOPED_TRACE(records);
        DomePlanner dome;
        std::vector<CQRXReScan::HoleElement> holes;
        dome.planner.FindHoles(holes);
        ASSERT_EQ(holes.size(), 1u);
        for (int i = 0; i < records; ++i)
            dome.planner.RecordProcessedHole(holes[0]);
        ASSERT_EQ(dome.planner.GetProcessedHoles().size(), 1u);
        EXPECT_EQ(dome.planner.GetProcessedHoles()[0].count, records - 1);
        EXPECT_EQ(dome.planner.GetProcessedHoles()[0].border, nullptr);
        CQRXReScan::DeleteHoleBorders(holes);
        dome.planner.FindHoles(holes);
        EXPECT_EQ(holes.size(), records < 3 ? 1u : 0u);
        CQRXReScan::DeleteHoleBorders(holes);
    }
}

TEST(CQRXReScanHoles, ProcessedHolesMatchByNormalCentreAndLength)
{
    CQRXReScan planner;
    CQRXReScan::HoleElement recorded;
    recorded.length = 10.0f;
    recorded.normal[2] = 1.0f;
    planner.RecordProcessedHole(recorded);
    struct Case {
        const char* what;
        float angleDeg, shift, length;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"the same", 0, 0, 10, true},
        {"normal 19 degrees off", 19, 0, 10, true},
        {"normal 21 degrees off", 21, 0, 10, false},
        {"centre 1.99 away", 0, 1.99f, 10, true},
        {"centre 2.01 away", 0, 2.01f, 10, false},
        {"length 12", 0, 0, 12, true},
        {"length 12.1", 0, 0, 12.1f, false},
        {"length 8", 0, 0, 8, true},
        {"length 7.9", 0, 0, 7.9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQRXReScan::HoleElement probe;
        probe.length = c.length;
        const float a = c.angleDeg * Pi / 180.0f;
        probe.normal[0] = std::sin(a);
        probe.normal[2] = std::cos(a);
        probe.centre[1] = c.shift;
        EXPECT_EQ(planner.FindProcessedHole(probe), c.matches ? 0 : -1);
    }
}

TEST(CQRXReScanHoles, TopHoleIsInTheTopQuarterOfTheFastMesh)
{
    CQRXReScan planner;
    SetFastMesh(planner, orvena::test::Transformed(orvena::test::MakeBox(0, 0, 0, 1, 1, 8), 1.0f, 0, 0, 0));
    struct Case {
        float lowest;
        bool top;
    };
    for (const Case& c : std::vector<Case>{{6.0f, true}, {5.99f, false}, {7.5f, true}}) {
        SCOPED_TRACE(c.lowest);
        CObjPtCloud cloud = OnePoint(0, 0, c.lowest);
        cloud.AddPoint(cloud.m_vPoints[0]);
        cloud.m_vPoints[1].z = 8.0f;
        CQRXReScan::HoleElement hole;
        hole.border = &cloud;
        EXPECT_EQ(planner.IsTopHole(hole), c.top);
    }
    CQRXReScan::HoleElement none;
    EXPECT_FALSE(planner.IsTopHole(none));
}

// ---- the whole planner on synthetic scans ---------------------------------------------------

TEST(CQRXReScanStart, PlansOnScansOfTheJawAndTakesTheNextScan)
{
    MonitorCapture log;
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.jawTriangles = 8000;
    setup.width = 160;
    setup.height = 120;
    orvena::test::ReScanScans scanner(setup);
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    std::vector<CObjPtCloud*> scans;
    for (const auto& [t, r] : std::vector<std::pair<int, int>>{{60, 0}, {60, 90}, {60, 180}, {60, 270}}) {
        owned.push_back(scanner.PreparedScan(t, r));
        scans.push_back(owned.back().get());
    }
    CQRXReScan planner;
    SetDefaults(planner);
    planner.m_fHoleMinHeight = 12.5f;
    planner.m_fHoleMinSize = 2.0f;
    int tilt = -1, rotation = -1;
    const int rc = planner.Start(scans, tilt, rotation);
    ASSERT_EQ(rc, 0) << log.Text();
    EXPECT_GT(planner.GetFastMesh().GetNumTriangles(), 100);
    EXPECT_EQ(planner.GetUsedPositions().size(), 4u);
    EXPECT_TRUE(log.Contains("BuildFastMesh: "));
    EXPECT_TRUE(log.Contains("\n***** Calculate Angles\n"));
    EXPECT_TRUE(log.Contains("\nRed: Failed height filter\nLight Blue: Failed size filter\n"));
    EXPECT_TRUE(log.Contains("White: OK\n\n"));
    EXPECT_GE(tilt, 10);
    EXPECT_LE(tilt, 65);
    EXPECT_EQ(planner.IsPositionUsed(tilt, rotation), 0);

    // The scan taken there joins the scans; the next proposal differs.
    const int proposedTilt = tilt, proposedRotation = rotation;
    CObjPtCloud* next = scanner.PreparedScan(tilt, rotation).release();
    const int added = planner.AddScan(next, tilt, rotation);
    EXPECT_TRUE(added == 0 || added == CQRXReScan::NoPosition);
    EXPECT_EQ(scans.size(), 5u);
    EXPECT_EQ(scans.back(), next);
    EXPECT_EQ(planner.IsPositionUsed(proposedTilt, proposedRotation), -1);
    if (added == 0) {
        EXPECT_NE(std::make_pair(tilt, rotation), std::make_pair(proposedTilt, proposedRotation));
    }
    delete next;
}

}   // namespace
