/*
 * Tests the search for the best direction stage by stage: the symmetry axis that the search starts
 * from, the steepness type that sets the score weight, the grid of tilt angles that is scored, and
 * the choice of the best record. Full searches on an empty mesh, a sphere and a tilted jaw then
 * cover the stages together. Each analyser writes to a log capture, so intermediate figures are
 * checked through the logged text as well as through results.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

// Radians per degree; the tables are written in degrees while the analyser takes and returns
// radians.
constexpr float Deg = 0.01745329252f;

struct Analyser : CORVAUndercuts {
    // Sends the analyser's messages to the capture, which must outlive the analyser because only a
    // pointer is kept.
    explicit Analyser(LogCapture& log) { m_pMonitor = log.Monitor(); }
};

// All samples sit at the origin, since the tests that use them depend on the normals alone.
CORVAPt PointWithNormal(float nx, float ny, float nz)
{
    const float p[3] = {0.0f, 0.0f, 0.0f};
    const float n[3] = {nx, ny, nz};
    return CORVAPt::At(p, 0, n);
}

// A flat plate facing +z with its grid built, and its vertices as samples.
struct Plate {
    CObjTriMesh mesh = MakeGrid(4, 4);
    CObjPtCloud samples;
    Plate()
    {
        mesh.UpdateNormals();
        mesh.ComputeBoundingBox();
        // Comes after the normals and the bounding box are up to date. The vertices are copied
        // into the samples last, so that they carry the computed normals.
        mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
        for (const CORVAPt& p : mesh.m_vPoints)
            samples.AddPoint(p);
    }
};

TEST(UndercutDirectionGrid, WalksEachAngleFromTheRoundedStartToHalfAStepBeyondTheEnd)
{
    struct Case {
        const char* name;
        float lower, centre, upper, step;   // degrees
        float first, last;                  // degrees
        int count;
    };
    // In the first case -35 / 4 = -8.75 rounds to -9, so the walk starts at -36. It may run to 35
    // + 2 = 37, so 36 is the last value, which makes 19. In the second, 32 to 35.5 in steps of 1
    // gives 4 values, and the centre 36 itself is not reached.
    const Case cases[] = {
        {"raw grid reaches one step beyond +-35", -35, 0, 35, 4, -36, 36, 19},
        {"fine grid at the raw corner 36", 32, 36, 35, 1, 32, 35, 4},
        {"fine grid at -32", -35, -32, -28, 1, -35, -28, 8},
        {"fine grid at 0", -4, 0, 4, 1, -4, 4, 9},
        {"zero length", 10, 10, 10, 1, 10, 10, 1},
    };
    LogCapture log;
    Plate plate;
    const float S[3] = {0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyser analyser(log);
        std::vector<CORVAUndercuts::CDirectionRecord> records;
        // The second angle has the range 0 to 0 and so contributes a single value; the record
        // count is then that of the first angle alone.
        analyser.ScoreDirectionGrid(plate.mesh, plate.samples, c.lower * Deg, c.centre * Deg, c.upper * Deg, 0.0f, 0.0f,
                                    0.0f, c.step * Deg, S, 0, records);
        ASSERT_EQ(static_cast<int>(records.size()), c.count);
        EXPECT_NEAR(records.front().a / Deg, c.first, 1e-3);
        EXPECT_NEAR(records.back().a / Deg, c.last, 1e-3);
        for (const auto& r : records)
            EXPECT_EQ(r.b, 0.0f);
    }
}

TEST(UndercutDirectionGrid, ScoresTheRawGridInOrderWithTheWeightOfTheSteepnessType)
{
    LogCapture log;
    Plate plate;
    const float S[3] = {0.0f, 0.0f, 1.0f};
    Analyser analyser(log);
    std::vector<CORVAUndercuts::CDirectionRecord> records;
    // The limits are 35° and the step is 4° in radians, so each angle takes the 19 values from
    // -36° to 36° and the grid has 19 x 19 = 361 records.
    analyser.ScoreDirectionGrid(plate.mesh, plate.samples, -0.6108653f, 0.0f, 0.6108653f, -0.6108653f, 0.0f, 0.6108653f,
                                0.06981317f, S, 2, records);
    ASSERT_EQ(records.size(), 361u);
    EXPECT_TRUE(log.Contains("DirWeight: 0.100000\n"));
    EXPECT_TRUE(log.Contains("Check 361 directions: "));
    // The second angle runs inside the first.
    EXPECT_NEAR(records[1].a, records[0].a, 1e-6);
    EXPECT_NEAR(records[1].b - records[0].b, 4 * Deg, 1e-5);
    // Index 19 is the first record of the next row, after the 19 values of the second angle.
    EXPECT_NEAR(records[19].a - records[0].a, 4 * Deg, 1e-5);
    for (const auto& r : records) {
        // Nothing of a plate tilted by at most 51° lies in undercut.
        EXPECT_EQ(r.share, 0.0f);
        // With weight 0.1 the share counts for 0.9 and the angle for 0.1. As the share is 0 here,
        // the score comes down to a tenth of the angle.
        EXPECT_NEAR(r.score, 0.9f * r.share + 0.1f * r.angle, 1e-6);
    }
}

TEST(UndercutDirectionGrid, OfEqualScoresTheFirstEvaluatedWins)
{
    using Record = CORVAUndercuts::CDirectionRecord;
    auto record = [](float a, float b, float score) {
        Record r;
        r.a = a;
        r.b = b;
        r.score = score;
        return r;
    };
    // The lowest score 0.1 occurs at indices 1, 3 and 4, so neither the first nor the last record
    // can win by position alone.
    const std::vector<Record> records = {record(-4, -4, 0.3f), record(-4, 0, 0.1f), record(0, -4, 0.2f),
                                         record(0, 0, 0.1f), record(4, 4, 0.1f)};
    const Record* best = CORVAUndercuts::BestDirectionRecord(records);
    ASSERT_NE(best, nullptr);
    // Compares addresses, because equal scores would not show which record was chosen. The result
    // points into the caller's vector and is valid only as long as that is.
    EXPECT_EQ(best, &records[1]);
    EXPECT_EQ(CORVAUndercuts::BestDirectionRecord({}), nullptr);
}

TEST(UndercutSteepness, ShareOfVerySteepAmongSteepSamplesSelectsTheType)
{
    struct Case {
        const char* name;
        int vertical;   // normals at 90° to +z
        int tilted;     // normals at 60° to +z
        int flat;       // normals along +z
        int type;
        const char* line;
    };
    // Only samples steeper than 45° enter the ratio, and of these the 90° ones count as very steep
    // while the 60° ones do not. One of four is 25% and gives type 2, one of three and exactly
    // half give type 0, and all of them give type 1. With no steep sample the share is reported as
    // 0% instead of dividing by zero.
    const Case cases[] = {
        {"no sample steeper than 45°", 0, 0, 5, 2, "Steepness: 0.00% (0 of 0)\n"},
        {"all very steep", 2, 0, 1, 1, "Steepness: 100.00% (2 of 2)\n"},
        {"exactly half", 1, 1, 0, 0, "Steepness: 50.00% (1 of 2)\n"},
        {"a third", 1, 2, 0, 0, "Steepness: 33.33% (1 of 3)\n"},
        {"a quarter", 1, 3, 0, 2, "Steepness: 25.00% (1 of 4)\n"},
    };
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Analyser analyser(log);
        CObjPtCloud cloud;
        for (int i = 0; i < c.vertical; ++i)
            cloud.AddPoint(PointWithNormal(1.0f, 0.0f, 0.0f));
        for (int i = 0; i < c.tilted; ++i)
            cloud.AddPoint(PointWithNormal(std::sin(60 * Deg), 0.0f, std::cos(60 * Deg)));
        for (int i = 0; i < c.flat; ++i)
            cloud.AddPoint(PointWithNormal(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(analyser.ClassifySteepness(cloud, up), c.type);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
    }
}

TEST(UndercutSymmetry, PlaneThroughTheSteepNormalsGivesTheAxisElsePlusZ)
{
    LogCapture log;
    // Wall normals all round an axis tilted 12° about x, plus flat ones that
    // the 60° test leaves out.
    const float axis[3] = {0.0f, -std::sin(12 * Deg), std::cos(12 * Deg)};
    const float u[3] = {1.0f, 0.0f, 0.0f};
    // The cross product of axis and u. Together u and v span the plane at right angles to the
    // axis, so every wall normal built from them below lies in that plane.
    const float v[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
                        axis[0] * u[1] - axis[1] * u[0]};
    CObjPtCloud samples;
    for (int k = 0; k < 36; ++k) {
        const float c = std::cos(10 * k * Deg), s = std::sin(10 * k * Deg);
        // Normals every 10° round the axis. Their z component is at most sin 12° = 0.21, which
        // keeps them at least 78° from +z, so all 36 pass the 60° test.
        samples.AddPoint(PointWithNormal(c * u[0] + s * v[0], c * u[1] + s * v[1], c * u[2] + s * v[2]));
        samples.AddPoint(PointWithNormal(0.0f, 0.0f, 1.0f));
    }
    Analyser analyser(log);
    float S[3];
    analyser.FindSymmetryDirection(samples, S);
    EXPECT_NEAR(S[0], axis[0], 1e-4);
    EXPECT_NEAR(S[1], axis[1], 1e-4);
    EXPECT_NEAR(S[2], axis[2], 1e-4);
    EXPECT_TRUE(log.Contains("Nrv-Cloud contains 36 points\n"));

    // Only two of these normals are steep enough to be used, too few for a plane fit. S still
    // holds the tilted axis from the first call, so the exact (0, 0, 1) shows that the fallback
    // overwrites it.
    CObjPtCloud few;
    few.AddPoint(PointWithNormal(1.0f, 0.0f, 0.0f));
    few.AddPoint(PointWithNormal(0.0f, 1.0f, 0.0f));
    few.AddPoint(PointWithNormal(0.0f, 0.0f, 1.0f));
    analyser.FindSymmetryDirection(few, S);
    EXPECT_EQ(S[0], 0.0f);
    EXPECT_EQ(S[1], 0.0f);
    EXPECT_EQ(S[2], 1.0f);
}

TEST(UndercutOptimalDirection, EmptyMeshFindsNothingAndClosedMeshIsSearchedUnturned)
{
    LogCapture log;
    Analyser analyser(log);
    // No unit direction has a component of 7, so an unchanged 7 proves that a failed search leaves
    // the caller's array alone.
    float d[3] = {7.0f, 7.0f, 7.0f};
    CObjTriMesh empty;
    EXPECT_EQ(analyser.FindOptimalDirection(empty, 1.5f, 0, d), -1);
    EXPECT_EQ(d[0], 7.0f);
    EXPECT_EQ(d[2], 7.0f);
    EXPECT_EQ(analyser.FindOptimalDirection(empty, 1.5f, 1, d), -1);
    EXPECT_EQ(d[0], 7.0f);

    // A closed sphere: its sample normals cancel, so there is no mean normal;
    // the search still yields a finite unit direction.
    CObjTriMesh sphere = MakeSphere(24, 48, 10.0f);
    sphere.UpdateNormals();
    sphere.ComputeBoundingBox();
    Analyser closed(log);
    // A resolution that is not a positive length samples nothing.
    for (int mode : {0, 1}) {
        // Both modes must refuse before writing to d, even though the mesh itself can be searched.
        EXPECT_EQ(closed.FindOptimalDirection(sphere, 0.0f, mode, d), -1);
        EXPECT_EQ(d[0], 7.0f);
    }
    ASSERT_EQ(closed.FindOptimalDirection(sphere, 1.5f, 0, d), 0);
    EXPECT_TRUE(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]));
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-4);
    EXPECT_EQ(closed.m_bProgress, 1);
}

TEST(UndercutOptimalDirection, TiltedJawDirectionLiesNearTheArchAxis)
{
    LogCapture log;
    CObjTriMesh jaw = MakeTiltedDentateJaw();
    Analyser analyser(log);
    float d[3];
    ASSERT_EQ(analyser.FindOptimalDirection(jaw, 1.5f, 0, d), 0);
    const std::array<float, 3> axis = TiltedJawAxis();
    const float dot = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    // For unit vectors the dot product is the cosine of the angle between them, so the result must
    // lie within 3° of the axis. The opposite direction would give about -1 and fail.
    EXPECT_GT(dot, std::cos(3 * Deg)) << d[0] << " " << d[1] << " " << d[2];
    EXPECT_TRUE(log.Contains("Best raw direction: "));
    // 361 is the size of the raw 19 x 19 grid; the figure after the slash is left open.
    EXPECT_TRUE(log.Contains("Direction checked: 361 / "));
}

}   // namespace
