// The automated cylinder detection: its steps on small record clouds, whole
// runs on sampled cylinders and flawed clouds, and the command with its
// dialog scripted.

#include "fitting/CDetectCylinder.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "FitCommandTest.h"
#include "core/CORVAPoint.h"
#include "fitting/CFitDetectCylinderDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"

namespace {

using Rec = CDetectCylinder::CylDetPoint;
using Cloud = CDetectCylinder::Cloud;
using orvena::platform::DialogModel;

constexpr double kPi = std::numbers::pi;

// Points of a cylinder around the z axis through (cx, cy): radius R, heights
// 0 .. L, spacing h along both directions, over the angles 0 .. sweep, with
// radial noise of amplitude `noise`.
std::vector<CORVAPoint> CylinderPoints(double R, double L, double h, double sweep = 2 * kPi, double cx = 0,
                                       double cy = 0, double noise = 0.0)
{
    // The fixed seed gives the same noise on each call, so a failing case can be repeated with the
    // same points.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<CORVAPoint> out;
    // For R = 5, h = 0.25 and a full turn this is round(125.66) = 126 steps; with L = 20 there are
    // 81 rings, 10206 points in all.
    const int around = static_cast<int>(std::round(sweep * R / h));
    const int along = static_cast<int>(std::round(L / h)) + 1;
    // On a full turn the point at the angle sweep would fall on the one at 0, so it is left out.
    // An open arc gets one more point per ring to cover both ends: half a turn at R = 5, h = 0.25
    // has 63 steps and 64 points. The small margin keeps a rounded 2 * pi on the closed side.
    const bool closed = sweep >= 2 * kPi - 1e-9;
    for (int j = 0; j < along; ++j)
        for (int i = 0; i < around + (closed ? 0 : 1); ++i) {
            const double a = sweep * i / around, r = R + noise * jitter(rng);
            out.emplace_back(static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)),
                             static_cast<float>(h * j));
        }
    return out;
}

void Fill(CObjPointCloud& cloud, const std::vector<CORVAPoint>& points)
{
    for (const CORVAPoint& p : points)
        cloud.AddNewPoint(p.x, p.y, p.z);
    // Computed after the last point, so that the box covers the whole cloud.
    cloud.ComputeBoundingBox();
}

// Owns what a run produced, because the source cloud and the log capture are locals of Detect and
// are gone by the time a test looks at the result.
struct RunResult {
    CDetectCylinder::Statistics stats;
    std::vector<std::unique_ptr<CObjCylinder>> cylinders;
    std::vector<std::unique_ptr<CObjPointCloud>> clouds;
    std::string log;
};

// Runs the whole detection on a temporary cloud. The factor counts in average point distances: d
// is measured once the cloud is filled, and d * factor goes into the run beside d itself, so the
// same 3.5 serves clouds of different spacing.
RunResult Detect(const std::vector<CORVAPoint>& points, float factor = 3.5f)
{
    orvena::test::LogCapture capture;
    CObjPointCloud cloud(0, 1);
    Fill(cloud, points);
    const float d = cloud.GetAveragePointDistance();
    CDetectCylinder detect;
    detect.m_pMonitor = capture.Monitor();
    RunResult run;
    run.stats = detect.DetectCylindersInCloud(cloud, d * factor, d, run.cylinders, run.clouds);
    run.log = capture.Text();
    return run;
}

// Taking the absolute value of dz makes it irrelevant which end is the base, so the angle lies
// between 0 and 90 degrees. A cylinder of no length gives 0 / 0, a NaN, which fails every
// EXPECT_LT.
double AxisAngleToZDegrees(const CObjCylinder& c)
{
    float b[3], t[3];
    c.GetBaseCenter(b[0], b[1], b[2]);
    c.GetTopCenter(t[0], t[1], t[2]);
    const double dx = t[0] - b[0], dy = t[1] - b[1], dz = t[2] - b[2];
    return std::acos(std::fabs(dz) / std::sqrt(dx * dx + dy * dy + dz * dz)) * 180.0 / kPi;
}

// Distance of the axis line from the line x = cx, y = cy at the height of
// the base.
double AxisOffset(const CObjCylinder& c, double cx, double cy)
{
    // Only the base centre is measured, so this describes the whole axis only together with
    // AxisAngleToZDegrees: a tilt of 0.5 degrees alone moves the far end of an axis of length 20
    // by about 0.17.
    float b[3];
    c.GetBaseCenter(b[0], b[1], b[2]);
    return std::hypot(b[0] - cx, b[1] - cy);
}

TEST(CDetectCylinder, RunsOnSampledSurfaces)
{
    struct Case {
        const char* name;
        std::vector<CORVAPoint> points;
        int found;
        std::function<void(const RunResult&)> check;
    };
    // The second cylinder stands 20 away along x. With radii 5 and 2.5 a gap of 12.5 stays between
    // the surfaces, far more than 3.5 point distances of about 0.25.
    std::vector<CORVAPoint> two = CylinderPoints(5.0, 20.0, 0.25);
    for (const CORVAPoint& p : CylinderPoints(2.5, 20.0, 0.25, 2 * kPi, 20.0, 0.0))
        two.push_back(p);
    const Case cases[] = {
        {"full cylinder", CylinderPoints(5.0, 20.0, 0.25, 2 * kPi, 1.0, -2.0, 0.01), 1,
         [](const RunResult& r) {
             EXPECT_LT(AxisAngleToZDegrees(*r.cylinders[0]), 0.5);
             EXPECT_LT(AxisOffset(*r.cylinders[0], 1.0, -2.0), 0.01);
             EXPECT_NEAR(r.cylinders[0]->GetRadius(), 5.0f, 0.01f);
             EXPECT_NE(r.log.find("fitting succeeded\n"), std::string::npos);
         }},
        {"half cylinder fails the first coverage", CylinderPoints(5.0, 20.0, 0.25, kPi), 0,
         [](const RunResult& r) {
             // Half a turn spans 180 degrees. MinCoverage lies above 216 degrees, as the test of
             // the radial coverage pins down, so such a region has to end at the first coverage
             // check.
             EXPECT_GE(r.stats.radial1, 1);
             EXPECT_NE(r.log.find("1st radial check failed\n"), std::string::npos);
         }},
        {"two cylinders", two, 2,
         [](const RunResult& r) {
             std::vector<float> radii;
             for (const auto& c : r.cylinders)
                 radii.push_back(c->GetRadius());
             // Sorted because the order in which the two cylinders are found is not part of what
             // this case checks.
             std::sort(radii.begin(), radii.end());
             EXPECT_NEAR(radii[0], 2.5f, 0.01f);
             EXPECT_NEAR(radii[1], 5.0f, 0.01f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Detect(c.points);
        // A wrong count has to end the test here, as the check of the row goes on to index the
        // cylinders or their radii.
        ASSERT_EQ(static_cast<int>(run.cylinders.size()), c.found) << run.log;
        EXPECT_EQ(run.stats.found, c.found);
        c.check(run);
        // One hidden band cloud per peak, then a "FitCloud" per cylinder.
        int bands = 0, fits = 0;
        for (const auto& cloud : run.clouds) {
            // With position 0, rfind can match only at the start of the status, so this is a
            // prefix test that adds 0 or 1. As the two counts must add up to the size of the list
            // below, a cloud with any other status fails the test.
            bands += cloud->GetStatus().rfind("Maximum ", 0) == 0;
            fits += cloud->GetStatus().rfind("FitCloud ", 0) == 0;
        }
        EXPECT_EQ(fits, c.found);
        EXPECT_GE(bands, 1);
        EXPECT_EQ(bands + fits, static_cast<int>(run.clouds.size()));
        const CDetectCylinder::Statistics& s = run.stats;
        EXPECT_EQ(s.regions, s.greatCircle + s.fit1 + s.radius + s.tolerance + s.radial1 + s.fit2 + s.radial2 + s.found)
            << "every examined region ends in one counter";
        EXPECT_NE(run.log.find("  # succesfull fittings: " + std::to_string(c.found) + "\n"), std::string::npos);
    }
}

// The top of a block, 40 x 40 mm at z = 0, with two drilled holes (radius
// 3 at (12, 20), radius 4 at (28, 20), 8 mm deep, flat bottoms) and a
// spherical cap (sphere radius 6, base radius 4 at (20, 33)), sampled at
// 0.25 mm with 0.005 mm of noise.
std::vector<CORVAPoint> BlockWithHolesAndCap()
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> jitter(-0.005, 0.005);
    const double h = 0.25;
    struct Hole {
        double x, y, r;
    };
    const Hole holes[] = {{12, 20, 3}, {28, 20, 4}};
    const double capX = 20, capY = 33, capBase = 4, sphere = 6, depth = 8;
    // Puts the rim of the cap at z = 0, flush with the plane: the centre lies at -sqrt(36 - 16) =
    // -4.47, and the top of the cap reaches 6 - 4.47 = 1.53.
    const double capCentreZ = -std::sqrt(sphere * sphere - capBase * capBase);
    std::vector<CORVAPoint> out;
    // The noise goes into z alone. The walls of the holes therefore keep their exact radius, which
    // is what lets the test ask for the radius and the axis to within 0.01.
    const auto add = [&](double x, double y, double z) {
        out.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z + jitter(rng)));
    };
    for (int i = 0; i <= 160; ++i)
        for (int j = 0; j <= 160; ++j) {
            const double x = i * h, y = j * h;
            // Grid points inside a hole or on its rim are dropped. The wall rings begin one
            // spacing lower, at z = -0.25, so the rim itself carries no points.
            bool open = false;
            for (const Hole& o : holes)
                open = open || std::hypot(x - o.x, y - o.y) <= o.r;
            const double rc = std::hypot(x - capX, y - capY);
            if (open)
                continue;
            add(x, y, rc < capBase ? capCentreZ + std::sqrt(sphere * sphere - rc * rc) : 0.0);
        }
    for (const Hole& o : holes) {
        // 75 points around for radius 3 and 101 for radius 4, which keeps the spacing on the wall
        // close to h. The 32 rings of each hole reach down to z = -8.
        const int around = static_cast<int>(std::round(2 * kPi * o.r / h));
        for (int k = 1; k <= static_cast<int>(depth / h); ++k)
            for (int i = 0; i < around; ++i) {
                // Every second ring is turned by half a step, so the points of neighbouring rings
                // do not stand straight below each other.
                const double a = 2 * kPi * (i + 0.5 * (k % 2)) / around;
                add(o.x + o.r * std::cos(a), o.y + o.r * std::sin(a), -k * h);
            }
        // 16 steps of 0.25 reach 4, enough for the larger hole. The floor lies one spacing below
        // the last ring and ends half a spacing short of the wall, so no floor point comes closer
        // to a wall point than h.
        for (int i = -16; i <= 16; ++i)
            for (int j = -16; j <= 16; ++j)
                if (std::hypot(i * h, j * h) < o.r - 0.5 * h)
                    add(o.x + i * h, o.y + j * h, -depth - h);
    }
    return out;
}

TEST(CDetectCylinder, FindsBothHolesOfTheBlock)
{
    const RunResult run = Detect(BlockWithHolesAndCap());
    struct Hole {
        double x, y, r;
    };
    for (const Hole& hole : {Hole{12, 20, 3}, Hole{28, 20, 4}}) {
        SCOPED_TRACE(hole.r);
        int matched = 0;
        for (const auto& c : run.cylinders)
            if (std::fabs(c->GetRadius() - hole.r) < 0.01 && AxisAngleToZDegrees(*c) < 0.5 &&
                AxisOffset(*c, hole.x, hole.y) < 0.01)
                ++matched;
        // At least one, not exactly one: the scene may give further cylinders, and this test does
        // not rule them out.
        EXPECT_GE(matched, 1) << run.log;
    }
    // The short rings along the holes' edges give radii outside their bands.
    EXPECT_GT(run.stats.radius, 0);
    EXPECT_NE(run.log.find("Cylinder radius check failed\n"), std::string::npos);
}

// Everything a run hands on, bit for bit: the counters, the cylinders, the
// result clouds (status and points, in list order) and the log but for its
// times.
void ExpectSameRun(const RunResult& x, const RunResult& y)
{
    const CDetectCylinder::Statistics &s = x.stats, &t = y.stats;
    // Compared as vectors, so that a mismatch prints all nine counters of both runs at once.
    EXPECT_EQ(std::vector<int>(
                  {s.regions, s.greatCircle, s.fit1, s.radius, s.tolerance, s.radial1, s.fit2, s.radial2, s.found}),
              std::vector<int>(
                  {t.regions, t.greatCircle, t.fit1, t.radius, t.tolerance, t.radial1, t.fit2, t.radial2, t.found}));
    const auto shape = [](const CObjCylinder& c) {
        std::vector<float> v(7);
        c.GetBaseCenter(v[0], v[1], v[2]);
        c.GetTopCenter(v[3], v[4], v[5]);
        v[6] = c.GetRadius();
        return v;
    };
    // Different counts would let the loop below index past the shorter list. The assertion leaves
    // only this function; the calling test goes on with its next case.
    ASSERT_EQ(x.cylinders.size(), y.cylinders.size());
    for (size_t i = 0; i < x.cylinders.size(); ++i)
        EXPECT_EQ(shape(*x.cylinders[i]), shape(*y.cylinders[i])) << "cylinder " << i;
    const auto points = [](const CObjPointCloud& c) {
        std::vector<float> v;
        for (const CORVAPoint* p : c.m_vPoints)
            v.insert(v.end(), {p->x, p->y, p->z});
        return v;
    };
    ASSERT_EQ(x.clouds.size(), y.clouds.size());
    for (size_t i = 0; i < x.clouds.size(); ++i) {
        EXPECT_EQ(x.clouds[i]->GetStatus(), y.clouds[i]->GetStatus()) << "cloud " << i;
        EXPECT_EQ(points(*x.clouds[i]), points(*y.clouds[i])) << "cloud " << i;
    }
    // The stopwatch lines aside.
    const auto untimed = [](const std::string& log) {
        std::string out;
        for (size_t at = 0; at < log.size();) {
            // Gives the position after the line end. A last line without a line feed makes find
            // return npos, and the minimum turns that into the size of the log: for "ab" it is
            // min(npos, 1) + 1 = 2, which ends the loop. Plain npos + 1 would wrap to 0 and start
            // over without end. An empty log does not enter the loop, so size() - 1 cannot wrap.
            const size_t end = std::min(log.find('\n', at), log.size() - 1) + 1;
            const std::string line = log.substr(at, end - at);
            if (line.find(" sec.") == std::string::npos)
                out += line;
            at = end;
        }
        return out;
    };
    EXPECT_EQ(untimed(x.log), untimed(y.log));
}

TEST(CDetectCylinder, PeaksSideBySideGiveTheRunOfOnePeakAfterTheOther)
{
    std::vector<CORVAPoint> two = CylinderPoints(5.0, 20.0, 0.25);
    for (const CORVAPoint& p : CylinderPoints(2.5, 20.0, 0.25, 2 * kPi, 20.0, 0.0))
        two.push_back(p);
    struct Case {
        const char* name;
        std::vector<CORVAPoint> points;
    };
    const Case cases[] = {{"two cylinders", two}, {"block with two holes and a cap", BlockWithHolesAndCap()}};
    // Both settings are global to the process, so they are kept here and put back after the second
    // run, ahead of the assertions. A failed ASSERT would otherwise leave four threads set for the
    // tests that follow.
    const int threads = omp_get_max_threads(), rule = orvena::objects::GetMeshLoopThreadOverride();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One thread analyses the peaks one after the other; four side by
        // side.
        omp_set_num_threads(1);
        orvena::objects::SetMeshLoopThreadOverride(1);
        const RunResult serial = Detect(c.points);
        omp_set_num_threads(4);
        orvena::objects::SetMeshLoopThreadOverride(4);
        const RunResult beside = Detect(c.points);
        omp_set_num_threads(threads);
        orvena::objects::SetMeshLoopThreadOverride(rule);
        // Each peak's band cloud, then its fit clouds, numbered on over the
        // peaks.
        int bands = 0, fits = 0;
        // The counters run on over the whole list, so a valid order is Maximum 1, FitCloud 1,
        // FitCloud 2, Maximum 2, FitCloud 3. Peaks that finished out of turn and were listed that
        // way would break the numbering here, before the comparison with the serial run.
        for (const auto& cloud : beside.clouds) {
            const std::string status = cloud->GetStatus();
            if (status.rfind("Maximum ", 0) == 0)
                EXPECT_EQ(status, "Maximum " + std::to_string(++bands));
            else
                EXPECT_EQ(status, "FitCloud " + std::to_string(++fits));
        }
        ASSERT_GE(bands, 2) << "a scene of one peak runs no peaks side by side";
        EXPECT_EQ(fits, beside.stats.found);
        // Two runs that both found nothing would also compare equal, so the scene has to yield
        // cylinders for the comparison to mean something.
        ASSERT_GE(serial.stats.found, 2);
        ExpectSameRun(serial, beside);
    }
}

// Input from which no region can be examined must neither throw nor cut the run short: the
// statistics still have to appear in the log, with zero regions and zero fittings.
TEST(CDetectCylinder, CloudsWithoutACurvatureRangeGiveOnlyTheStatistics)
{
    std::vector<CORVAPoint> line, flat, single, coincident;
    for (int i = 0; i < 200; ++i) {
        line.emplace_back(0.1f * float(i), 0.0f, 0.0f);
        coincident.emplace_back(1.0f, 2.0f, 3.0f);
    }
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            flat.emplace_back(float(i), float(j), 0.0f);
    single.emplace_back(1.0f, 1.0f, 1.0f);
    struct Case {
        const char* name;
        std::vector<CORVAPoint> points;
        float factor;
    };
    const Case cases[] = {
        {"collinear: no face diagonal", line, 3.5f},
        {"empty", {}, 3.5f},
        {"one point: no point distance", single, 3.5f},
        {"coincident points", coincident, 3.5f},
        {"flat patch with a huge radius: empty range", flat, 3.5f},
        {"factor 0", flat, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the macro, since ASSERT_NO_THROW puts its statement into a block of its
        // own and the result is needed after it.
        RunResult run;
        ASSERT_NO_THROW(run = Detect(c.points, c.factor));
        EXPECT_TRUE(run.cylinders.empty());
        EXPECT_EQ(run.stats.regions, 0);
        EXPECT_NE(run.log.find("\nStatistics:\n"), std::string::npos);
        EXPECT_NE(run.log.find("  # succesfull fittings: 0\n"), std::string::npos);
    }
}

// Records at (x, y, z) with y = rho cos(theta), x = rho sin(theta), the angle
// of the middle of sector k (sectors of 36 degrees from -90 degrees on).
void AddInSector(Cloud& cloud, int k, float z, float rho = 2.0f)
{
    // Sector 0 gives 18 - 90 = -72 degrees, hence x = -1.90 and y = 0.62 for rho = 2. The middle
    // of the sector keeps rounding from moving a record across a border.
    const double theta = (k + 0.5) * 2 * kPi / 10 - kPi / 2;
    cloud.CreatePoint(static_cast<float>(rho * std::sin(theta)), static_cast<float>(rho * std::cos(theta)), z);
}

TEST(CDetectCylinder, RadialCoverageCountsNeighbouringSectors)
{
    // Axis along z from 0 to 10, slices of 5.
    const float base[3] = {0, 0, 0}, top[3] = {0, 0, 10};
    const float sector = static_cast<float>(2 * kPi / 10);
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> marks;   // sector, height
        float expected;                             // in sector widths
    };
    // Marks count sectors from the given one on, wrapping after 9: run(7, 8, z) covers 7, 8, 9, 0,
    // 1, 2, 3 and 4.
    const auto run = [](int from, int count, float z) {
        std::vector<std::pair<int, float>> m;
        for (int i = 0; i < count; ++i)
            m.emplace_back((from + i) % 10, z);
        return m;
    };
    // Heights 1 and 6 fall into different slices of length 5. Sectors 0 to 7 are all marked, but
    // each slice holds only four of them, so the expected 3 is the best single slice and not a
    // sum.
    std::vector<std::pair<int, float>> split = run(0, 4, 1.0f);
    for (const auto& m : run(4, 4, 6.0f))
        split.push_back(m);
    // Coverage counts pairs of adjacent marked sectors, so a run of n gives n - 1 widths: eight
    // give 7 and a single one gives 0. With all ten marked the ring closes, the pair 9 and 0
    // counts as well, and the result is 10.
    const Case cases[] = {
        {"eight neighbouring sectors", run(0, 8, 1.0f), 7},
        {"seven", run(0, 7, 1.0f), 6},
        {"eight across the wrap", run(7, 8, 2.0f), 7},
        {"all ten", run(0, 10, 1.0f), 10},
        {"a single sector", run(3, 1, 1.0f), 0},
        {"the run split over two slices", split, 3},
        {"at the top end: the last slice", run(0, 8, 10.0f), 7},
        {"below the base counts by its distance", run(0, 8, -1.0f), 7},
    };
    CDetectCylinder detect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud cloud(true);
        for (const auto& [k, z] : c.marks)
            AddInSector(cloud, k, z);
        // On the axis: no angle, ignored.
        cloud.CreatePoint(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(detect.ComputeRadialCoverage(cloud, base, top, 2.0f, 5.0f), c.expected * sector, 1e-5f);
    }
    // Ties the table to the limit used by the detection: eight neighbouring sectors, 252 degrees,
    // are enough, and seven, 216 degrees, are not. A change of MinCoverage beyond these bounds
    // shows up here.
    EXPECT_GE(7 * sector, CDetectCylinder::MinCoverage);
    EXPECT_LT(6 * sector, CDetectCylinder::MinCoverage);

    Cloud cloud(true);
    for (int k = 0; k < 10; ++k)
        AddInSector(cloud, k, 1.0f);
    EXPECT_EQ(detect.ComputeRadialCoverage(cloud, base, base, 2.0f, 5.0f), 0.0f) << "an axis of no length";
    EXPECT_EQ(detect.ComputeRadialCoverage(cloud, base, top, 2.0f, 0.0f), 0.0f) << "slices of no length";
}

// A chain of records, each listing itself and its neighbours in the chain.
void Chain(Cloud& cloud, int n, int state)
{
    // All records are created before any are linked, because each one also points to its
    // successor.
    for (int i = 0; i < n; ++i)
        cloud.CreatePoint(float(i), 0.0f, 0.0f)->state = state;
    std::vector<Rec*>& p = cloud.m_vPoints;
    for (int i = 0; i < n; ++i) {
        p[i]->neighbours.push_back(p[i]);
        if (i > 0)
            p[i]->neighbours.push_back(p[i - 1]);
        if (i + 1 < n)
            p[i]->neighbours.push_back(p[i + 1]);
    }
}

TEST(CDetectCylinder, RegionsAreConnectedSetsOfTheBand)
{
    struct Case {
        const char* name;
        int records;
        int taken;   // records in state 3 before the run
        std::vector<int> regions;
    };
    // Taking record 10 out of 40 leaves 0 to 9 and 11 to 39, hence 10 and 29. Both count as
    // regions although a whole band of 29 gives none, so the limit of 30 does not apply to the
    // size of a single region.
    const Case cases[] = {
        {"a band of 29 records gives no region", 29, 0, {}},
        {"30 records, one region", 30, 0, {30}},
        {"a taken record splits the chain", 40, 1, {10, 29}},
    };
    CDetectCylinder detect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The band only borrows the pointers of records, which creates the points. Being declared
        // first, records is destroyed last and outlives the clouds that refer to it.
        Cloud records(true), band(false), region(false);
        Chain(records, c.records, 2);
        if (c.taken)
            records.m_vPoints[10]->state = 3;
        band.m_vPoints = records.m_vPoints;
        std::vector<int> sizes;
        // Each call has to fill the region anew. If it kept the earlier records, the split chain
        // would report 10 and 39.
        while (detect.ExtractNextRegion(band, region, 1.0f))
            sizes.push_back(region.GetNumPoints());
        EXPECT_EQ(sizes, c.regions);
        // Extraction marks what it takes with state 3, which is what keeps the next call from
        // returning the same records. The band of 29 is left out, as nothing is taken from it.
        if (!c.regions.empty()) {
            for (const Rec* p : records.m_vPoints)
                EXPECT_EQ(p->state, 3);
        }
    }
}

TEST(CDetectCylinder, GrowthFollowsTheSurfaceAndTakesWhatItVisits)
{
    // Records on a circle of radius 2 around the z axis, in steps of 10
    // degrees, chained; the fifth lies off the surface and cuts the chain.
    Cloud records(true), seeds(false), grown(false);
    for (int i = 0; i < 12; ++i) {
        const double a = i * kPi / 18, r = i == 5 ? 2.5 : 2.0;
        records.CreatePoint(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f)->state = 1;
    }
    std::vector<Rec*>& p = records.m_vPoints;
    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            p[i]->neighbours.push_back(p[i - 1]);
        if (i + 1 < 12)
            p[i]->neighbours.push_back(p[i + 1]);
    }
    // The second seed is the record off the surface, at radius 2.5 against 2.0 with a tolerance of
    // 0.1. Being a seed must not let it into the region, nor let growth pass through it to p[6].
    seeds.m_vPoints = {p[0], p[5]};
    const float base[3] = {0, 0, 0}, top[3] = {0, 0, 1};
    CDetectCylinder detect;
    EXPECT_EQ(detect.CountPointsInBand(records, base, top, 2.0f, 0.1f), 11);
    detect.GrowRegionOnCylinder(records, grown, 1.0f, base, top, 2.0f, 0.1f, seeds);
    // Compares pointers in order, so it also fixes that growth moves outwards from the seed p[0]
    // and adds each record once.
    EXPECT_EQ(grown.m_vPoints, (std::vector<Rec*>{p[0], p[1], p[2], p[3], p[4]}));
    EXPECT_EQ(p[5]->state, 3) << "visited off the surface: taken";
    EXPECT_EQ(p[6]->state, 1) << "beyond it: not reached";
}

TEST(CDetectCylinder, GreatCircleFilterKeepsNormalsOnOneGreatCircle)
{
    // Normals around the axis (1, 1, 0) / sqrt 2, as a cylinder along it has
    // them; spread over the sphere; or too few.
    struct Case {
        const char* name;
        int records;
        bool spread;
        int result;
        // Size expected of the filtered cloud; -1 where the case leaves it unchecked.
        int kept;
    };
    const Case cases[] = {
        {"a great circle", 100, false, 0, 100},
        {"normals all over the sphere", 400, true, 1, -1},
        {"two records", 2, false, 1, 0},
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud region(true), greatCircle(false);
        // Two unit vectors at right angles to each other and to (1, 1, 0), so that cos(a) * e1 +
        // sin(a) * e2 runs around the great circle whose normal is that axis.
        const double e1[3] = {1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0}, e2[3] = {0, 0, 1};
        for (int i = 0; i < c.records; ++i) {
            // All records share one position, so the filter can tell them apart only by their
            // normals.
            Rec* p = region.CreatePoint(0.0f, 0.0f, 0.0f);
            double n[3];
            if (c.spread) {
                // Drawing from the cube and rejecting what lies outside the unit ball spreads the
                // directions evenly; the corners of the cube would otherwise be favoured. Very
                // short vectors are rejected too, as they are divided by their length below.
                do {
                    n[0] = u(rng), n[1] = u(rng), n[2] = u(rng);
                } while (std::hypot(n[0], n[1], n[2]) > 1.0 || std::hypot(n[0], n[1], n[2]) < 0.1);
            } else {
                const double a = 2 * kPi * i / c.records;
                for (int k = 0; k < 3; ++k)
                    n[k] = std::cos(a) * e1[k] + std::sin(a) * e2[k];
            }
            const double l = std::hypot(n[0], n[1], n[2]);
            p->nx = static_cast<float>(n[0] / l);
            p->ny = static_cast<float>(n[1] / l);
            p->nz = static_cast<float>(n[2] / l);
        }
        CDetectCylinder detect;
        float axis[3] = {0, 0, 0};
        EXPECT_EQ(detect.GreatCircleFilter(region, greatCircle, 0.6f, 0.2f, axis), c.result);
        if (c.kept >= 0) {
            EXPECT_EQ(greatCircle.GetNumPoints(), c.kept);
        }
        if (c.result == 0) {
            // The size of the dot product with (1, 1, 0) / sqrt 2. The sign is dropped because an
            // axis and its opposite describe the same circle.
            const float along = std::fabs(axis[0] + axis[1]) / std::sqrt(2.0f);
            EXPECT_NEAR(along, 1.0f, 1e-4f) << "the axis is the circle's normal";
        }
    }
}

TEST(CDetectCylinder, FitCylinderObjectNeedsSixPoints)
{
    CDetectCylinder detect;
    // The five points of the small cloud are the first ones of the bottom ring, one short of the
    // minimum of six.
    CObjPointCloud few(0, 1), full(0, 1);
    const std::vector<CORVAPoint> points = CylinderPoints(3.0, 6.0, 0.5);
    Fill(few, {points.begin(), points.begin() + 5});
    Fill(full, points);
    CObjCylinder cylinder(0);
    // A radius no fit can produce, so the check below shows that a refused fit leaves the cylinder
    // as it was.
    cylinder.SetRadius(-1.0f);
    EXPECT_NE(detect.FitCylinderObject(few, cylinder), 0);
    EXPECT_EQ(cylinder.GetRadius(), -1.0f);
    ASSERT_EQ(detect.FitCylinderToCloud(full, cylinder), 0);
    EXPECT_NEAR(cylinder.GetRadius(), 3.0f, 1e-3f);
    EXPECT_LT(AxisAngleToZDegrees(cylinder), 0.1);
}

using DetectCylindersCommand = orvena::test::FitCommandTest;

TEST_F(DetectCylindersCommand, ResultCloudsTakeTheKindOfTheirSource)
{
    const std::vector<CORVAPoint> points = CylinderPoints(4.0, 12.0, 0.25);
    auto* pointers = new CObjPointCloud(0, 1);
    Fill(*pointers, points);
    auto* records = new CObjPtCloud;
    for (const CORVAPoint& p : points) {
        CORVAPt q;
        q.x = p.x;
        q.y = p.y;
        q.z = p.z;
        records->m_vPoints.push_back(q);
    }
    struct Case {
        const char* name;
        CORVAObject* source;
        int cloudKind;
    };
    const Case cases[] = {
        {"indexed cloud", Place(pointers, "Pointers"), kindPointCloud},
        {"record cloud", Place(records, "Records"), kindPtCloud},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken for each case, because the document still holds the results of the case before;
        // Added then gives only what this command put in.
        const int before = doc.GetObjects().GetCount();
        // The answer has to be in place before the command opens its dialog. Returning true
        // accepts the dialog with its preset of 3.5, the same factor that Detect uses by default.
        services.ui.ExpectDialog(CFitDetectCylinderDlg::IDD, [](DialogModel& m) {
            EXPECT_EQ(m.GetFloat(CFitDetectCylinderDlg::IDC_SEARCH_RADIUS), 3.5);
            return true;
        });
        CDetectCylinder().DetectCylinders({c.source});
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Detect Cylinder");
        EXPECT_EQ(c.source->GetVisible(), 1);
        const std::vector<CORVAObject*> added = Added(before);
        // A cylinder, a band cloud and a fit cloud are the least a successful run adds. The
        // indexing and the cast below rely on this and on the kind checked next.
        ASSERT_GE(added.size(), 3u);
        ASSERT_EQ(added[0]->GetKind(), kindCylinder);
        EXPECT_EQ(added[0]->GetStatus(), "Detected cylinder 1");
        EXPECT_EQ(added[0]->GetColor(), 255u);
        EXPECT_NEAR(static_cast<CObjCylinder*>(added[0])->GetRadius(), 4.0f, 0.01f);
        // The cylinder comes first and the clouds after it. Requiring the cloud kind for all the
        // rest also means that exactly one cylinder was added.
        for (size_t k = 1; k < added.size(); ++k) {
            EXPECT_EQ(added[k]->GetKind(), c.cloudKind);
            EXPECT_EQ(added[k]->GetVisible(), 0);
        }
        EXPECT_EQ(added[1]->GetStatus(), "Maximum 1");
        EXPECT_EQ(added.back()->GetStatus(), "FitCloud 1");
    }

    // Cancel: nothing changes, no undo step.
    doc.BeginUndoStep("Earlier");
    const int before = doc.GetObjects().GetCount();
    services.ui.ExpectDialog(CFitDetectCylinderDlg::IDD, [](DialogModel&) { return false; });
    CDetectCylinder().DetectCylinders({pointers});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), before);
    // A step opened by the cancelled command would have replaced this label.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
}

}   // namespace
