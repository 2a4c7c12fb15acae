// The intraoral scan simulation: a default scan of the synthetic jaw in
// scan-line order with its marks, grades and log line; the grades of flat
// surfaces head-on and at 100 degrees; the mean normal at an edge hit;
// scan lines without hits; hits below 90 degrees; the same cloud on 1 and 16
// threads and on a repeated run; the noise directions; refused fields. Then
// the positioning error: equal point counts move alike, the frame follows,
// and command 33591 through the dispatcher (OK, Cancel, unusable limits).

#include "scanners/intraoral/CIOScanSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/intraoral/CIOAddPosErrorDlg.h"
#include "scanners/intraoral/ScanSimCommands.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/SyntheticJaw.h"

namespace {

using Sim = CIOScanSimulation;
using orvena::test::MakeGrid;

constexpr float kRight[3] = {1.0f, 0.0f, 0.0f};
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
constexpr double kPi = 3.14159265358979;

int Quality(const CORVAPt& p) { return p.tag >= Sim::LineStartMark ? p.tag - Sim::LineStartMark : p.tag; }

// MakeGrid(nx, ny) (unit squares in z = 0 from the origin) with every vertex
// moved by f(x, y) -> (x', y', z'); normals and box recomputed.
template <class F>
CObjTriMesh WarpedGrid(int nx, int ny, F f)
{
    CObjTriMesh mesh = MakeGrid(nx, ny);
    for (CORVAPt& p : mesh.m_vPoints) {
        float q[3];
        f(p.x, p.y, q);
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// A plane through the origin turned by `tiltDeg` about the y axis: normal
// (sin tilt, 0, cos tilt), so a ray down -z meets it at 180 - tilt degrees.
CObjTriMesh TiltedPlane(float tiltDeg)
{
    const float a = static_cast<float>(tiltDeg * kPi / 180.0);
    return WarpedGrid(8, 8, [a](float x, float y, float* q) {
        const float s = x - 4.0f;
        q[0] = s * std::cos(a);
        q[1] = y - 4.0f;
        q[2] = -s * std::sin(a);
    });
}

class IOScanSimulationTest : public ::testing::Test {
protected:
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }

    // The simulation on one mesh, without noise unless asked.
    void Prepare(CObjTriMesh& mesh, bool noise = false)
    {
        sim.SetMeshes({&mesh});
        if (!noise)
            sim.m_fNoiseX = sim.m_fNoiseY = sim.m_fNoiseZ = 0.0f;
    }
    int Scan(const float* P, CObjPtCloud& cloud) { return sim.SimulateScan(P, kRight, kUp, cloud); }

    orvena::test::MonitorCapture log;
    Sim sim;
};

TEST_F(IOScanSimulationTest, DefaultScanOfTheJawRunsLineByLineWithMarksAndGrades)
{
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    Prepare(jaw);
    float lo[3], hi[3];
    jaw.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    // Over the front teeth, where the arch runs along x.
    const float P[3] = {(lo[0] + hi[0]) / 2, hi[1] - 6.0f, hi[2]};
    CObjPtCloud cloud;
    ASSERT_EQ(Scan(P, cloud), 0);
    const int n = cloud.GetNumPoints();
    ASSERT_GT(n, 10000);
    EXPECT_LE(n, 66633);
    EXPECT_EQ(cloud.m_bHasNormals, 1);

    int marks = 0;
    for (int k = 0; k < n; ++k) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(k)];
        EXPECT_GE(Quality(p), 111) << k;
        EXPECT_LE(Quality(p), 1000) << k;
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 1.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        const bool marked = p.tag >= Sim::LineStartMark;
        marks += marked;
        if (k == 0) {
            EXPECT_TRUE(marked);
            continue;
        }
        // Lines from the bottom up, each from +x to -x; a mark exactly where
        // a new line begins.
        const CORVAPt& q = cloud.m_vPoints[static_cast<size_t>(k - 1)];
        const bool newLine = p.y > q.y + 1e-4f;
        EXPECT_EQ(marked, newLine) << k;
        EXPECT_GT(p.y, q.y - 1e-4f) << k;
        if (!newLine) {
            EXPECT_LT(p.x, q.x) << k;
        }
    }
    EXPECT_EQ(cloud.m_nScanGridSize, marks);
    EXPECT_LE(marks, 133);
    EXPECT_TRUE(
        log.Contains("Intersection " + std::to_string(n) + "/66633 rays, " + std::to_string(marks) + " scanlines: "))
        << log.Text();
}

TEST_F(IOScanSimulationTest, FlatSurfacesAreGradedByTheirAngle)
{
    struct Case {
        float tiltDeg;
        float hitAngle;
        int lowest, highest;
    };
    // Head-on 1000; at 100 degrees (2a - pi) / pi * 1000 = 111.1; at 99
    // degrees with the default limit no hit is kept.
    const Case cases[] = {{0.0f, 100.0f, 1000, 1000}, {80.0f, 95.0f, 110, 111}, {81.0f, 100.0f, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiltDeg);
        CObjTriMesh plane = TiltedPlane(c.tiltDeg);
        Prepare(plane);
        sim.m_fHitAngle = c.hitAngle;
        sim.m_fWidth = sim.m_fHeight = 1.0f;
        const float P[3] = {0.1f, 0.1f, 0.0f};
        CObjPtCloud cloud;
        ASSERT_EQ(Scan(P, cloud), 0);
        if (c.lowest < 0) {
            EXPECT_EQ(cloud.GetNumPoints(), 0);
            EXPECT_EQ(cloud.m_nScanGridSize, 0);
            continue;
        }
        ASSERT_EQ(cloud.GetNumPoints(), 51 * 7);
        for (const CORVAPt& p : cloud.m_vPoints) {
            EXPECT_GE(Quality(p), c.lowest);
            EXPECT_LE(Quality(p), c.highest);
        }
    }
}

TEST_F(IOScanSimulationTest, EdgeHitsTakeTheMeanOfTheTwoFaceNormals)
{
    // A roof with its ridge along x = 2: faces tilted 10 degrees either way,
    // graded (1 - 2·10/180)·1000 = 888; on the ridge the mean normal faces
    // the scanner head-on.
    const float slope = static_cast<float>(std::tan(10.0 * kPi / 180.0));
    CObjTriMesh roof = WarpedGrid(4, 4, [slope](float x, float y, float* q) {
        q[0] = x;
        q[1] = y;
        q[2] = -std::fabs(x - 2.0f) * slope;
    });
    Prepare(roof);
    sim.m_fWidth = 2.0f;
    sim.m_fHeight = 2.0f;
    sim.m_fPointResolution = 0.5f;
    sim.m_fLineResolution = 0.5f;
    // Scan lines at y = 1.3 + 0.5 k, clear of the grid lines.
    const float P[3] = {2.0f, 2.3f, 0.0f};
    CObjPtCloud cloud;
    ASSERT_EQ(Scan(P, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 25);
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(Quality(p), std::fabs(p.x - 2.0f) < 1e-6f ? 1000 : 888) << p.x;

    // The location codes one by one on the roof's first two triangles.
    const CORVAMeshTri& t = sim.GetMesh().m_vTriangles[0];
    int shared = -1;
    for (int k = 0; k < 3; ++k) {
        int slot = 0;
        if (sim.GetMesh().GetEdgeNeighbour(&t, k, slot))
            shared = k;
    }
    ASSERT_GE(shared, 0);
    float n[3];
    sim.GetHitNormal(0, CORVAMathCore::LocInside, n);
    EXPECT_FLOAT_EQ(n[2], t.nz);
    for (int k = 0; k < 3; ++k) {
        sim.GetHitNormal(0, CORVAMathCore::LocEdgeAB + k, n);
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
    }
    const CORVAPt& corner = sim.GetMesh().m_vPoints[static_cast<size_t>(t.Corner(1))];
    sim.GetHitNormal(0, CORVAMathCore::LocCornerB, n);
    EXPECT_EQ(n[0], corner.nx);
    EXPECT_EQ(n[2], corner.nz);
    float untouched[3] = {7.0f, 8.0f, 9.0f};
    sim.GetHitNormal(0, 7, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(untouched[2], 9.0f);
}

TEST_F(IOScanSimulationTest, LinesWithoutHitsAreNotCountedAndPassTheirMarkOn)
{
    // A strip covering x in [0, 1] and y in [0, 1]; the field's lines run at
    // y = -1 .. 1 in steps of 0.25, so only the lines from y = 0.125 up hit.
    CObjTriMesh strip = MakeGrid(1, 1);
    Prepare(strip);
    sim.m_fWidth = 4.0f;
    sim.m_fHeight = 2.0f;
    sim.m_fPointResolution = 0.25f;
    sim.m_fLineResolution = 0.25f;
    const float P[3] = {0.125f, -0.125f, 0.0f};
    CObjPtCloud cloud;
    ASSERT_EQ(Scan(P, cloud), 0);
    // Lines at y = 0.125 .. 0.875 (4 lines), each with 4 rays on the strip.
    ASSERT_EQ(cloud.GetNumPoints(), 16);
    EXPECT_EQ(cloud.m_nScanGridSize, 4);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(cloud.m_vPoints[static_cast<size_t>(k)].tag, k % 4 == 0 ? 2024 : 1000) << k;
    EXPECT_TRUE(log.Contains("Intersection 16/153 rays, 4 scanlines")) << log.Text();
}

TEST_F(IOScanSimulationTest, HitsBelowNinetyDegreesAreKeptAsGradeZeroWhenTheLimitAllowsThem)
{
    // A surface facing away from the scanner: the ray meets its normal at 0 degrees.
    CObjTriMesh plane = TiltedPlane(180.0f);
    Prepare(plane);
    sim.m_fWidth = sim.m_fHeight = 1.0f;
    const float P[3] = {0.1f, 0.1f, 0.0f};
    CObjPtCloud none;
    ASSERT_EQ(Scan(P, none), 0);
    EXPECT_EQ(none.GetNumPoints(), 0);
    sim.m_fHitAngle = 0.0f;
    log.Clear();
    CObjPtCloud cloud;
    ASSERT_EQ(Scan(P, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 51 * 7);
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(Quality(p), 0);
    // Every counted hit is in the cloud.
    EXPECT_TRUE(log.Contains("Intersection 357/357 rays, 7 scanlines")) << log.Text();
}

TEST_F(IOScanSimulationTest, TheCloudIsTheSameOnOneAndSixteenThreadsAndOnARepeatedRun)
{
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    Prepare(jaw, true);
    float lo[3], hi[3];
    jaw.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float P[3] = {lo[0] + 10.0f, (lo[1] + hi[1]) / 2, hi[2]};
    CObjPtCloud clouds[3];
    const int threads[3] = {1, 16, 16};
    // The echo to the output window, off during the loop, comes back as it was.
    const bool echo[3] = {true, false, true};
    for (int k = 0; k < 3; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        GetMonitor()->SetEcho(echo[k]);
        ASSERT_EQ(Scan(P, clouds[k]), 0);
        EXPECT_EQ(GetMonitor()->GetEcho(), echo[k]);
    }
    GetMonitor()->SetEcho(true);
    ASSERT_GT(clouds[0].GetNumPoints(), 1000);
    for (int k = 1; k < 3; ++k) {
        ASSERT_EQ(clouds[k].GetNumPoints(), clouds[0].GetNumPoints());
        EXPECT_EQ(clouds[k].m_nScanGridSize, clouds[0].m_nScanGridSize);
        for (size_t i = 0; i < clouds[0].m_vPoints.size(); ++i) {
            const CORVAPt& a = clouds[0].m_vPoints[i];
            const CORVAPt& b = clouds[k].m_vPoints[i];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << k << " " << i;
        }
    }
}

TEST_F(IOScanSimulationTest, DefaultNoiseMovesAlongTheRightVectorAndTheViewOnly)
{
    CObjTriMesh plane = TiltedPlane(0.0f);
    Prepare(plane);
    sim.m_fWidth = sim.m_fHeight = 1.0f;
    const float P[3] = {0.1f, 0.1f, 0.0f};
    CObjPtCloud exact;
    ASSERT_EQ(Scan(P, exact), 0);
    Sim noisy;
    noisy.SetMeshes({&plane});
    noisy.m_fWidth = noisy.m_fHeight = 1.0f;
    CObjPtCloud cloud;
    ASSERT_EQ(noisy.SimulateScan(P, kRight, kUp, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), exact.GetNumPoints());
    float spreadX = 0.0f, spreadZ = 0.0f;
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& a = exact.m_vPoints[i];
        const CORVAPt& b = cloud.m_vPoints[i];
        EXPECT_EQ(b.y, a.y);
        EXPECT_LE(std::fabs(b.x - a.x), 0.01f + 1e-6f);
        EXPECT_LE(std::fabs(b.z - a.z), 0.01f + 1e-6f);
        spreadX = std::max(spreadX, std::fabs(b.x - a.x));
        spreadZ = std::max(spreadZ, std::fabs(b.z - a.z));
    }
    EXPECT_GT(spreadX, 0.009f);
    EXPECT_GT(spreadZ, 0.009f);
}

TEST_F(IOScanSimulationTest, FieldsThatCannotBeLaidOutAreRefused)
{
    CObjTriMesh plane = TiltedPlane(0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float Sim::*member;
        float value;
    };
    const Case cases[] = {{&Sim::m_fPointResolution, 0.0f}, {&Sim::m_fLineResolution, -0.1f},
                          {&Sim::m_fPointResolution, nan},  {&Sim::m_fWidth, -1.0f},
                          {&Sim::m_fHeight, nan},           {&Sim::m_fWidth, 1e9f},
                          {&Sim::m_fPointResolution, 1e-7f}};
    for (const Case& c : cases) {
        Sim s;
        s.SetMeshes({&plane});
        s.*c.member = c.value;
        CObjPtCloud cloud;
        cloud.AddPoint(CORVAPt());
        const float P[3] = {0.0f, 0.0f, 0.0f};
        EXPECT_EQ(s.SimulateScan(P, kRight, kUp, cloud), -1) << c.value;
        EXPECT_EQ(cloud.GetNumPoints(), 1);
    }
    // Parallel right and up vectors give no viewing direction.
    Sim s;
    s.SetMeshes({&plane});
    CObjPtCloud cloud;
    const float P[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(s.SimulateScan(P, kRight, kRight, cloud), -1);
    // A pick or view vector that is no number.
    const float nowhere[3] = {nan, 0.0f, 0.0f};
    EXPECT_EQ(s.SimulateScan(nowhere, kRight, kUp, cloud), -1);
    // Without a mesh every ray misses: an empty scan.
    Sim empty;
    empty.SetMeshes({});
    EXPECT_EQ(empty.SimulateScan(P, kRight, kUp, cloud), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
}

// ---- positioning error ------------------------------------------------------------------

CObjPtCloud Cloud(int n, float scale, float offset)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        p.x = offset + scale * std::sin(0.7f * i);
        p.y = offset - scale * std::cos(1.3f * i);
        p.z = 0.5f * offset + 0.1f * static_cast<float>(i);
        p.nz = 1.0f;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

void Apply(const float* R, const float* t, const CORVAPt& p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * p.x + R[3 * r + 1] * p.y + R[3 * r + 2] * p.z + t[r];
}

TEST(IOPositioningError, CloudsOfEqualCountMoveAlikeAboutTheirOwnCentres)
{
    orvena::test::MonitorCapture log;
    Sim sim;
    const float maxAngle = 20.0f * Sim::DegreeToRadian, maxShift = 10.0f;
    CObjPtCloud a = Cloud(40, 3.0f, 0.0f), b = Cloud(40, 7.0f, 25.0f), c = Cloud(41, 3.0f, 0.0f);
    CObjPtCloud movedA, movedB, movedC;
    ASSERT_EQ(sim.ApplyPositioningError(a, maxAngle, maxShift, movedA), 0);
    ASSERT_EQ(sim.ApplyPositioningError(b, maxAngle, maxShift, movedB), 0);
    ASSERT_EQ(sim.ApplyPositioningError(c, maxAngle, maxShift, movedC), 0);
    EXPECT_TRUE(log.Contains("Rotation axis = ")) << log.Text();
    EXPECT_TRUE(log.Contains("\xC2\xB0\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Shift dir = ")) << log.Text();
    EXPECT_TRUE(log.Contains("Shift len = ")) << log.Text();

    // The sources' frames are the identity, so the outputs' frames are the motions.
    float Ra[9], ta[3], Rb[9], tb[3], Rc[9], tc[3];
    movedA.GetFrameRotation(Ra);
    movedA.GetFrameTranslation(ta);
    movedB.GetFrameRotation(Rb);
    movedB.GetFrameTranslation(tb);
    movedC.GetFrameRotation(Rc);
    movedC.GetFrameTranslation(tc);
    EXPECT_EQ(std::memcmp(Ra, Rb, sizeof Ra), 0);
    EXPECT_NE(std::memcmp(Ra, Rc, sizeof Ra), 0);
    const float angle = std::acos(std::min(1.0f, (Ra[0] + Ra[4] + Ra[8] - 1.0f) / 2.0f));
    EXPECT_GT(angle, 0.0f);
    EXPECT_LE(angle, maxAngle + 1e-5f);

    // The points moved by the frame; the shift (t minus the part that keeps
    // the centre fixed) is the same for both.
    float shifts[2][3];
    CObjPtCloud* sources[2] = {&a, &b};
    CObjPtCloud* moved[2] = {&movedA, &movedB};
    const float* t[2] = {ta, tb};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(moved[k]->GetNumPoints(), 40);
        for (size_t i = 0; i < 40; ++i) {
            float q[3];
            Apply(Ra, t[k], sources[k]->m_vPoints[i], q);
            EXPECT_NEAR(moved[k]->m_vPoints[i].x, q[0], 1e-4f);
            EXPECT_NEAR(moved[k]->m_vPoints[i].y, q[1], 1e-4f);
            EXPECT_NEAR(moved[k]->m_vPoints[i].z, q[2], 1e-4f);
        }
        float centre[3];
        sources[k]->GetCenter(centre);
        CORVAPt cp;
        cp.x = centre[0];
        cp.y = centre[1];
        cp.z = centre[2];
        float turned[3];
        const float zero[3] = {0, 0, 0};
        Apply(Ra, zero, cp, turned);
        for (int r = 0; r < 3; ++r)
            shifts[k][r] = t[k][r] - (centre[r] - turned[r]);
    }
    float length = 0.0f;
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(shifts[0][r], shifts[1][r], 1e-4f);
        length += shifts[0][r] * shifts[0][r];
    }
    EXPECT_LE(std::sqrt(length), maxShift + 1e-4f);
}

TEST(IOPositioningError, TheOutputFrameIsTheSourceFrameFollowedByTheMotion)
{
    orvena::test::MonitorCapture log;
    Sim sim;
    CObjPtCloud plain = Cloud(12, 2.0f, 1.0f), framed = Cloud(12, 2.0f, 1.0f);
    const float Rs[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const float ts[3] = {3.0f, -2.0f, 5.0f};
    framed.SetFrameRotation(Rs);
    framed.SetFrameTranslation(ts);
    CObjPtCloud motion, out;
    ASSERT_EQ(sim.ApplyPositioningError(plain, 0.3f, 2.0f, motion), 0);
    ASSERT_EQ(sim.ApplyPositioningError(framed, 0.3f, 2.0f, out), 0);
    float Rm[9], tm[3], Ro[9], to[3];
    motion.GetFrameRotation(Rm);
    motion.GetFrameTranslation(tm);
    out.GetFrameRotation(Ro);
    out.GetFrameTranslation(to);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += Rm[3 * r + k] * Rs[3 * k + c];
            EXPECT_NEAR(Ro[3 * r + c], sum, 1e-6f);
        }
        const float moved = Rm[3 * r] * ts[0] + Rm[3 * r + 1] * ts[1] + Rm[3 * r + 2] * ts[2] + tm[r];
        EXPECT_NEAR(to[r], moved, 1e-5f);
    }
    // Limits that are no numbers move nothing.
    CObjPtCloud untouched;
    EXPECT_EQ(sim.ApplyPositioningError(plain, std::numeric_limits<float>::quiet_NaN(), 1.0f, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 0);
}

class AddPositioningErrorCommand : public orvena::test::ScannerCommandTest {
protected:
    void SetUp() override
    {
        orvena::scanners::RegisterScanSimCommands();
        first = Add(Cloud(30, 2.0f, 0.0f), "ScanA");
        second = Add(Cloud(30, 2.0f, 9.0f), "ScanB");
        mesh = Add(MakeGrid(2, 2), "Model");
        doc.m_Undo.BeginStep("Earlier");
        doc.m_Undo.AddCreatedObjectId(mesh->GetId());
    }
    void Answer(bool ok, float rotation, float shift)
    {
        log.services.ui.ExpectDialog(CIOAddPosErrorDlg::IDD, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Add Positioning Error");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CIOAddPosErrorDlg::IDC_ROTATION)), 20.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CIOAddPosErrorDlg::IDC_SHIFT)), 10.0f);
            m.SetFloat(CIOAddPosErrorDlg::IDC_ROTATION, rotation);
            m.SetFloat(CIOAddPosErrorDlg::IDC_SHIFT, shift);
            return ok;
        });
    }
    std::string UndoLabel() const
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }

    CObjPtCloud* first = nullptr;
    CObjPtCloud* second = nullptr;
    CObjTriMesh* mesh = nullptr;
};

TEST_F(AddPositioningErrorCommand, ReplacesEverySelectedCloudInOneUndoStep)
{
    Answer(true, 15.0f, 4.0f);
    Run(orvena::scanners::cmd::AddPositioningError, {first, mesh, second});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> moved = WithStatus("Positioned");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0]->GetName(), "ScanA");
    EXPECT_EQ(moved[1]->GetName(), "ScanB");
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(UndoLabel(), "Add Positioning Error");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects().size(), 2u);
    const std::vector<std::string> status = log.services.status.Texts(0);
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[status.size() - 2], "Adding positioning error...");
    EXPECT_EQ(status.back(), "Ready");
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(log.services.status.MaxWaitCursorDepth(), 1);
    // Equal point counts: the same rotation for both.
    float Ra[9], Rb[9];
    moved[0]->GetFrameRotation(Ra);
    moved[1]->GetFrameRotation(Rb);
    EXPECT_EQ(std::memcmp(Ra, Rb, sizeof Ra), 0);
    EXPECT_NE(Ra[0], 1.0f);
}

TEST_F(AddPositioningErrorCommand, CancelAndUnusableLimitsChangeNothing)
{
    Answer(false, 15.0f, 4.0f);
    Run(orvena::scanners::cmd::AddPositioningError, {first, second});
    EXPECT_TRUE(WithStatus("Positioned").empty());
    EXPECT_EQ(UndoLabel(), "Earlier");

    Answer(true, std::numeric_limits<float>::infinity(), 4.0f);
    log.services.ui.ExpectMessage("Adding positioning error for cloud 0 failed!");
    log.services.ui.ExpectMessage("Adding positioning error for cloud 1 failed!");
    Run(orvena::scanners::cmd::AddPositioningError, {first, second});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(WithStatus("Positioned").empty());
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(UndoLabel(), "Earlier");
}

}   // namespace
