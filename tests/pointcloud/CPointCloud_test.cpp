/*
 * Exercises the hash grid of a point cloud and the normal, curvature and smoothing passes built on
 * it, using a minimal record type. Fill puts records into a cloud and computes the bounding box,
 * which has to exist before BuildHashGrid divides it into cells. The radius search is compared
 * with a plain loop over the records, and that same loop later supplies the neighbour counts
 * expected of the normal calculation. CalculateNormalsAndCurvature fills each record's neighbour
 * list, and SmoothCurvature then works from those lists. Some tests write the lists by hand to
 * look at one pass alone.
 */
#include "pointcloud/CPointCloud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "objects/MeshObjectUtils.h"
#include "pointcloud/CTemplatePointCloudFunc.h"
#include "support/LogCapture.h"

namespace {

// The least record the templates ask for.
struct Rec {
    // The normal starts at zero, which differs from the -10 that the normal calculation writes
    // into nx when it finds none, so a test can tell an untouched record from a rejected one.
    Rec(float px, float py, float pz) : x(px), y(py), z(pz) { neighbours.reserve(25); }
    float x, y, z;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    // A negative value means that the record has no curvature; the tests count a record as valid
    // from 0 upwards.
    float curvature = -1.0f;
    // Pointers to records of the same cloud, not owned. A list filled by the radius search
    // includes the record itself, so its size is one more than the number of other records in
    // reach.
    std::vector<Rec*> neighbours;
};
using Cloud = CPointCloud<Rec>;
using Func = CTemplatePointCloudFunc<Rec>;

struct P3 {
    float x, y, z;
};

// Records are created in the order of the list, so m_vPoints[i] belongs to points[i]; the tests
// rely on this when they pick records by index.
void Fill(Cloud& cloud, const std::vector<P3>& points)
{
    for (const P3& p : points)
        cloud.CreatePoint(p.x, p.y, p.z);
    cloud.ComputeBoundingBox();
}

// Evenly spread points on a sphere of radius R around the origin (golden
// angle spiral), optionally with radial noise of amplitude `noise`.
std::vector<P3> Sphere(int n, float R, float noise = 0.0f, uint32_t seed = 3)
{
    // The engine is seeded anew on each call, so equal arguments give equal points. The comparison
    // of thread counts needs this, since each run builds its own cloud.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    std::vector<P3> out;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cut a sphere into bands of equal area, which keeps the density even.
        // The half step keeps points off the poles: for n = 4000, z runs from 0.99975 down to
        // -0.99975.
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double rho = std::sqrt(1.0 - z * z), phi = golden * i;
        const double radius = R + noise * jitter(rng);
        out.push_back({static_cast<float>(radius * rho * std::cos(phi)),
                       static_cast<float>(radius * rho * std::sin(phi)), static_cast<float>(radius * z)});
    }
    return out;
}

// Needs a grid built beforehand. The result is a set so that the order in which cells are visited
// doesn't matter; a set would also hide a record delivered twice, hence the comparison of sizes
// first.
std::set<const Rec*> Query(const Cloud& cloud, float x, float y, float z, float r)
{
    std::vector<Rec*> out;
    cloud.GetHashGrid()->CollectPointsInBox(x, y, z, out, r);
    EXPECT_EQ(std::set<const Rec*>(out.begin(), out.end()).size(), out.size()) << "a record returned twice";
    return {out.begin(), out.end()};
}

// Reference for the grid search, independent of any cells. The comparison is strict: at distance 1
// a radius of 1 gives 1 > 1 and leaves the record out, while 1.001 takes it in.
std::set<const Rec*> BruteForce(const Cloud& cloud, float x, float y, float z, float r)
{
    std::set<const Rec*> out;
    for (const Rec* p : cloud.m_vPoints) {
        const float dx = p->x - x, dy = p->y - y, dz = p->z - z;
        if (r * r > dx * dx + dy * dy + dz * dz)
            out.insert(p);
    }
    return out;
}

TEST(CPointCloudHashGrid, QueriesReturnTheRecordsStrictlyWithinTheRadius)
{
    // Box 0 .. 4 in x with cells of 2: x = 4 lies on the upper face, exactly
    // at the start of a third cell that the grid does not have.
    Cloud cloud(true);
    Fill(cloud, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2.5f, 1, 0}});
    Cloud::HashGrid* grid = cloud.BuildHashGrid(2.0f);
    EXPECT_EQ(grid->GetCellsX(), 2);
    EXPECT_EQ(grid->GetCellsY(), 2);
    EXPECT_EQ(grid->GetCellsZ(), 1) << "a cloud flat in z has one cell layer";
    EXPECT_EQ(grid->GetPointCount(), 6);
    const std::vector<Rec*>& p = cloud.m_vPoints;
    struct Case {
        const char* name;
        P3 at;
        float r;
        std::set<const Rec*> expected;
    };
    // The expected sets follow from the distances. From (5, 0, 0), for example, p[3] at x = 4 is 1
    // away and inside 1.5, while p[5] at x = 2.5 is already 2.5 away in x alone.
    const Case cases[] = {
        {"at a record", {0, 0, 0}, 0.5f, {p[0]}},
        {"a record exactly at r is left out", {0, 0, 0}, 1.0f, {p[0]}},
        {"just beyond r", {0, 0, 0}, 1.001f, {p[0], p[1]}},
        {"upper face in x", {4, 0, 0}, 0.5f, {p[3]}},
        {"upper corner", {4, 4, 0}, 0.5f, {p[4]}},
        {"query outside the box", {5, 0, 0}, 1.5f, {p[3]}},
        {"radius over the whole box", {2, 2, 0}, 10.0f, {p.begin(), p.end()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked against the sets worked out by hand and then against the loop, which confirms
        // the loop as well before other tests take it as their reference.
        EXPECT_EQ(Query(cloud, c.at.x, c.at.y, c.at.z, c.r), c.expected);
        EXPECT_EQ(Query(cloud, c.at.x, c.at.y, c.at.z, c.r), BruteForce(cloud, c.at.x, c.at.y, c.at.z, c.r));
    }
}

TEST(CPointCloudHashGrid, CellsSharingABucketStayApart)
{
    // 129 cells along x: cells 0, 64 and 128 share one bucket; the last
    // record lies on the upper face and joins cell 128.
    Cloud cloud(true);
    // The box is 129 long, from 0.5 to 129.5. Measured from its lower end the records lie at 0,
    // 64, 128 and 129, so the last two share a cell and four records occupy three cells.
    Fill(cloud, {{0.5f, 0, 0}, {64.5f, 0, 0}, {128.5f, 0, 0}, {129.5f, 0, 0}});
    const Cloud::HashGrid* grid = cloud.BuildHashGrid(1.0f);
    EXPECT_EQ(grid->GetCellsX(), 129);
    EXPECT_EQ(grid->GetOccupiedCells(), 3);
    for (const Rec* r : cloud.m_vPoints)
        EXPECT_EQ(Query(cloud, r->x, r->y, r->z, 0.4f), std::set<const Rec*>{r});

    // A random cloud against a brute-force search, radii around the cell size.
    Cloud random(true);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3.0f, 7.0f);
    std::vector<P3> points;
    for (int i = 0; i < 400; ++i)
        points.push_back({u(rng), u(rng), 0.1f * u(rng)});
    Fill(random, points);
    // The cell is slightly wider than the query's diameter, 1.608 against 1.6, so a query reaches
    // into at most two cells along each axis.
    random.BuildHashGrid(2.01f * 0.8f);
    for (int i = 0; i < 60; ++i) {
        // Braced initialisers are evaluated from left to right, so the three draws go to x, y and
        // z in a fixed order.
        const P3 q{u(rng), u(rng), u(rng) * 0.1f};
        EXPECT_EQ(Query(random, q.x, q.y, q.z, 0.8f), BruteForce(random, q.x, q.y, q.z, 0.8f));
    }
}

TEST(CPointCloudHashGrid, UnusableCellSizesGiveOneCell)
{
    // Comparisons with NaN are false, so a test for s <= 0 alone would let it through; that makes
    // it a case of its own.
    for (float s : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Cloud cloud(true);
        Fill(cloud, {{0, 0, 0}, {3, 0, 0}});
        const Cloud::HashGrid* grid = cloud.BuildHashGrid(s);
        EXPECT_EQ(grid->GetCellTotal(), 1);
        EXPECT_EQ(grid->GetOccupiedCells(), 1);
    }
}

TEST(CPointCloud, BoxClearAndSearchStructures)
{
    Cloud cloud(true);
    cloud.ComputeBoundingBox();
    EXPECT_EQ(cloud.m_fXMax, 0.0f) << "an empty cloud keeps the stored box";
    Fill(cloud, {{1, -2, 3}, {-1, 5, 0}, {0, 0, 7}});
    EXPECT_EQ(std::vector<float>(
                  {cloud.m_fXMin, cloud.m_fXMax, cloud.m_fYMin, cloud.m_fYMax, cloud.m_fZMin, cloud.m_fZMax}),
              std::vector<float>({-1, 1, -2, 5, 0, 7}));
    cloud.BuildHashGrid(1.0f);
    // Set to something other than -1 so that the reset by Clear becomes visible.
    cloud.m_fCachedValue0 = 3.0f;
    // Built with false, the cloud only refers to records that belong to another one. Clearing it
    // must empty its list without deleting them, as the read through the owner's pointer below
    // depends on the record still being there.
    Cloud band(false);
    band.m_vPoints = {cloud.m_vPoints[1]};
    band.Clear();
    EXPECT_TRUE(band.m_vPoints.empty());
    EXPECT_EQ(cloud.m_vPoints[1]->y, 5.0f) << "clearing a band leaves the records";
    // The owner is cleared last, since its records are still read above. The grid has to go along
    // with them because it refers to the records by pointer.
    cloud.Clear();
    EXPECT_EQ(cloud.GetHashGrid(), nullptr);
    EXPECT_EQ(cloud.m_fCachedValue0, -1.0f);
}

// A 7 x 7 grid of spacing 1 in the plane z = 0 with one record lifted: its
// neighbourhood (radius 1.5) is 9 records, the corners' are 4.
TEST(CTemplatePointCloudFunc, NormalsNeedSixNeighboursOffOnePlane)
{
    struct Case {
        const char* name;
        float lift;   // of the centre record
        float r;
        bool centreHasNormal;
    };
    // Diagonal neighbours are 1.414 away, and 1.4151 from a centre lifted by 0.05, so 1.42 still
    // reaches all 9 while 1.1 reaches only 5. For r = 1.5 the planar limit r / 500 is 0.003: a
    // lift of 0.0025 stays below it and 0.05 is well above.
    const Case cases[] = {
        {"flat patch: planar", 0.0f, 1.5f, false},
        {"lifted centre", 0.05f, 1.5f, true},
        {"lift within r / 500 stays planar", 0.0025f, 1.5f, false},
        {"radius 1.1: 5 neighbours", 0.05f, 1.1f, false},
        {"radius 1.42: 9 neighbours", 0.05f, 1.42f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::LogCapture log;
        Cloud cloud(true);
        std::vector<P3> points;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                points.push_back({float(i), float(j), i == 3 && j == 3 ? c.lift : 0.0f});
        Fill(cloud, points);
        Func func;
        // The capture is declared before the object that reports to it and so outlives it.
        func.m_pMonitor = log.Monitor();
        float lo = 0, hi = 0;
        func.CalculateNormalsAndCurvature(cloud, c.r, lo, hi);
        // The inner loop runs over j, so the record at (i, j) has index 7 i + j; the centre is
        // number 24.
        const Rec& centre = *cloud.m_vPoints[3 * 7 + 3];
        EXPECT_EQ(Func::HasNormal(centre), c.centreHasNormal);
        // The sign of a fitted normal is arbitrary, so only its size along z is checked. Without a
        // normal, nx must hold the mark -10 and not the initial 0, which shows that the record was
        // visited and rejected.
        if (c.centreHasNormal)
            EXPECT_NEAR(std::fabs(centre.nz), 1.0f, 1e-3f);
        else
            EXPECT_EQ(centre.nx, -10.0f);
        // Every count of the log against a brute-force neighbour count.
        int few = 0, planar = 0, withNormal = 0;
        for (const Rec* p : cloud.m_vPoints) {
            const size_t k = BruteForce(cloud, p->x, p->y, p->z, c.r).size();
            EXPECT_EQ(p->neighbours.size(), k);
            few += k < 6;
            withNormal += Func::HasNormal(*p);
        }
        // What is neither short of neighbours nor given a normal must have been planar. On the
        // flat patch with r = 1.5 the 4 corners have too few neighbours, edge records just reach
        // 6, and 45 records remain as planar.
        planar = 49 - few - withNormal;
        EXPECT_TRUE(
            log.Contains("Points having not enough neigbours for nrv-calculation: " + std::to_string(few) + "\n"))
            << log.Text();
        EXPECT_TRUE(
            log.Contains("Points having all neigbours on one plane (Scanline): " + std::to_string(planar) + "\n"));
        EXPECT_EQ(cloud.GetHashGrid(), nullptr) << "the grid goes once the lists are filled";
        // With no valid curvature at all the range comes back as -1 to 0, and the average is
        // logged as zero instead of being divided by a count of zero.
        if (withNormal == 0) {
            EXPECT_EQ(lo, -1.0f);
            EXPECT_EQ(hi, 0.0f);
            EXPECT_TRUE(log.Contains("Average curvature (just valid points): 0.000000\n"));
        }
    }
}

TEST(CTemplatePointCloudFunc, FitNormalSvdOfATiltedPlane)
{
    // z = 0.5 x sampled on a 4 x 4 grid.
    std::vector<Rec> store;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            store.emplace_back(float(i), float(j), 0.5f * float(i));
    // Pointers are taken only once the store is full, because emplace_back may move the records
    // while it grows.
    std::vector<Rec*> list;
    for (Rec& r : store)
        list.push_back(&r);
    Func func;
    float c[3] = {9, 9, 9}, n[3] = {9, 9, 9};
    ASSERT_EQ(func.FitNormalSVD(list, c, n), 0);
    EXPECT_FLOAT_EQ(c[0], 1.5f);
    EXPECT_FLOAT_EQ(c[1], 1.5f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
    // The plane z = 0.5 x has the normal (-0.5, 0, 1) with length sqrt(1.25), so k scales it to
    // unit length. The fit may return either direction; s turns it towards +z before comparing.
    const float s = n[2] > 0 ? 1.0f : -1.0f, k = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(s * n[0], -0.5f * k, 1e-5f);
    EXPECT_NEAR(s * n[1], 0.0f, 1e-5f);
    EXPECT_NEAR(s * n[2], k, 1e-5f);

    store[3].x = std::numeric_limits<float>::quiet_NaN();
    // Set back to 9 so that a failed fit can be seen to leave the output alone.
    c[0] = 9;
    EXPECT_EQ(func.FitNormalSVD(list, c, n), -1) << "a coordinate that is no number";
    EXPECT_EQ(c[0], 9.0f);
    EXPECT_EQ(func.FitNormalSVD({}, c, n), -1);
}

TEST(CTemplatePointCloudFunc, CurvatureOfNeighboursWithOppositeNormals)
{
    // p at the origin with normal +z; q at distance 2 with its normal turned
    // by 0.2 rad from -z: it counts as |n_p + n_q| / d.
    const float a = 0.2f, d = 2.0f;
    struct Case {
        const char* name;
        float qnx, qny, qnz;
        float expected;
    };
    // Unit vectors 0.2 rad apart differ by 2 sin(0.1) = 0.1997, which over the distance 2 gives
    // 0.0998. Turning q's normal to the other side must give the same value, because the sign of a
    // fitted normal carries no meaning.
    const Case cases[] = {
        {"opposite side", std::sin(a), 0.0f, -std::cos(a), 2.0f * std::sin(a / 2) / d},
        {"same side", std::sin(a), 0.0f, std::cos(a), 2.0f * std::sin(a / 2) / d},
        {"q without a normal", -10.0f, 0.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud cloud(true);
        Rec* p = cloud.CreatePoint(0.0f, 0.0f, 0.0f);
        Rec* q = cloud.CreatePoint(d, 0.0f, 0.0f);
        Rec* twin = cloud.CreatePoint(0.0f, 0.0f, 0.001f);   // within r / 100 of p: skipped
        p->nz = 1.0f;
        twin->nz = -1.0f;
        q->nx = c.qnx;
        q->ny = c.qny;
        q->nz = c.qnz;
        // The list is written by hand, so no grid is involved. p is in its own list, as after a
        // search, and at distance 0 it must be skipped to avoid a division by zero. The twin at
        // 0.001 lies within 2.5 / 100 = 0.025 and is skipped too, leaving q as the only
        // contributor.
        p->neighbours = {p, twin, q};
        Func func;
        func.ComputeCurvatureValues(cloud, 2.5f);
        EXPECT_NEAR(p->curvature, c.expected, 1e-6f);
    }
}

TEST(CTemplatePointCloudFunc, SphereCurvatureIsTheInverseRadius)
{
    // Normals of a sampled sphere come out of the decomposition with either
    // sign; with the turn of opposite normals every value is near 1 / R.
    Cloud cloud(true);
    const float R = 10.0f;
    // Each point stands for about 0.314 of the surface, so a radius of 1.5 finds roughly 22
    // records. The surface bends away by about 0.11 over that radius, far more than r / 500 =
    // 0.003, so no neighbourhood passes for planar.
    Fill(cloud, Sphere(4000, R));
    Func func;
    float lo = 0, hi = 0;
    func.CalculateNormalsAndCurvature(cloud, 1.5f, lo, hi);
    int valid = 0;
    for (const Rec* p : cloud.m_vPoints) {
        ASSERT_TRUE(Func::HasNormal(*p));
        // The cosine of the angle between the normal and the direction from the centre; it is near
        // 1 or -1 depending on the sign the fit happened to give.
        const float radial = (p->x * p->nx + p->y * p->ny + p->z * p->nz) / R;
        EXPECT_NEAR(std::fabs(radial), 1.0f, 1e-3f);
        valid += p->curvature >= 0.0f;
    }
    EXPECT_EQ(valid, 4000);
    // On a sphere the normal is position / R, so the difference of two normals divided by the
    // distance of their points is exactly 1 / R. The ten percent either way covers the error of
    // the fitted normals.
    EXPECT_GT(lo, 0.9f / R);
    EXPECT_LT(hi, 1.1f / R);
}

TEST(CTemplatePointCloudFunc, SmoothingNeedsSixValidNeighbours)
{
    struct Case {
        const char* name;
        int validNeighbours;   // among the six others
        float expected;        // for the record without a value
    };
    // The valid neighbours carry 1 to 6, whose mean is 3.5. The record's own -1 must not enter, as
    // it would pull the mean down to 20 / 7. With five valid ones the record stays without a
    // value.
    const Case cases[] = {
        {"six valid", 6, 3.5f},
        {"five valid", 5, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cloud cloud(true);
        for (int i = 0; i < 7; ++i)
            cloud.CreatePoint(float(i), 0.0f, 0.0f);
        std::vector<Rec*>& p = cloud.m_vPoints;
        for (int i = 1; i < 7; ++i)
            p[i]->curvature = i <= c.validNeighbours ? float(i) : -1.0f;
        p[0]->neighbours = p;   // the others have too short lists and keep their values
        Func func;
        float lo = 0, hi = 0;
        func.SmoothCurvature(cloud, 2, 0.0f, lo, hi);
        EXPECT_FLOAT_EQ(p[0]->curvature, c.expected);
        EXPECT_FLOAT_EQ(p[1]->curvature, 1.0f);
        // The reported range covers valid values only; a -1 among the records must not become the
        // minimum.
        EXPECT_FLOAT_EQ(lo, 1.0f);
        EXPECT_FLOAT_EQ(hi, float(c.validNeighbours));
    }
}

TEST(CTemplatePointCloudFunc, OneAndSixteenThreadsAgree)
{
    struct Result {
        std::vector<float> values;
        std::vector<size_t> sizes;
        std::string log;
    };
    const auto run = [](int threads) {
        // The override is shared state outside the cloud, so it is set before any work and put
        // back to 0 before the run returns, keeping later tests free of it.
        orvena::objects::SetMeshLoopThreadOverride(threads);
        orvena::test::LogCapture log;
        Cloud cloud(true);
        Fill(cloud, Sphere(6000, 10.0f, 0.05f));
        Func func;
        func.m_pMonitor = log.Monitor();
        float lo = 0, hi = 0, slo = 0, shi = 0;
        func.CalculateNormalsAndCurvature(cloud, 1.2f, lo, hi);
        func.SmoothCurvature(cloud, 5, 1.2f, slo, shi);
        Result r;
        for (const Rec* p : cloud.m_vPoints) {
            // Four values per record, followed by the four range limits: value i of the first
            // 24000 belongs to record i / 4, and i % 4 selects nx, ny, nz or curvature.
            r.values.insert(r.values.end(), {p->nx, p->ny, p->nz, p->curvature});
            r.sizes.push_back(p->neighbours.size());
        }
        r.values.insert(r.values.end(), {lo, hi, slo, shi});
        // The stopwatch lines differ from run to run.
        std::string text = log.Text();
        // Removes the text from each marker through the end of its line, until no marker is left.
        for (size_t at; (at = text.find("*** ")) != std::string::npos;)
            text.erase(at, text.find('\n', at) - at + 1);
        r.log = text;
        // A second computation appends every neighbour again.
        func.CalculateNormalsAndCurvature(cloud, 1.2f, lo, hi);
        // The lists are not emptied between calculations, so a caller that repeats one without
        // clearing them counts each neighbour twice. The values and the log were copied before
        // this second call, which therefore doesn't affect the comparison.
        EXPECT_EQ(cloud.m_vPoints[5]->neighbours.size(), 2 * r.sizes[5]);
        orvena::objects::SetMeshLoopThreadOverride(0);
        return r;
    };
    const Result one = run(1), many = run(16);
    ASSERT_EQ(one.values.size(), many.values.size());
    // Compared bit by bit, which is stricter than ==: even 0 and -0 would differ. Sums taken in an
    // order that depends on the thread count would show up here.
    for (size_t i = 0; i < one.values.size(); ++i)
        ASSERT_EQ(std::memcmp(&one.values[i], &many.values[i], sizeof(float)), 0) << "value " << i;
    EXPECT_EQ(one.sizes, many.sizes);
    EXPECT_EQ(one.log, many.log);
    // Two empty logs would also be equal, so one expected line is looked for.
    EXPECT_NE(one.log.find("Average neighbours per point: "), std::string::npos);
}

TEST(CTemplatePointCloudFunc, RadiusMustBePositive)
{
    for (float r : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
        Cloud cloud(true);
        Fill(cloud, {{0, 0, 0}, {1, 0, 0}});
        Func func;
        float lo = 5, hi = 5;
        // The radius has to be rejected before anything is written: the neighbour list is still
        // empty and nx still has its initial 0, not the mark -10.
        EXPECT_THROW(func.CalculateNormalsAndCurvature(cloud, r, lo, hi), std::invalid_argument);
        EXPECT_TRUE(cloud.m_vPoints[0]->neighbours.empty());
        EXPECT_EQ(cloud.m_vPoints[0]->nx, 0.0f);
    }
}

}   // namespace
