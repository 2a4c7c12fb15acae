/*
 * Thins and smooths a noisy point cloud in up to four stages: points far from a rough mesh are
 * dropped, the rest is clustered along its normals, clustered again by radius, and finally
 * smoothed. ReduceNoise hands each stage's result to the next through two local clouds. Both
 * clusterings share one greedy grouping and differ in how a group is gathered and its mean
 * weighted. A point's integer tag is its confidence: the filter may set it, the first clustering
 * weights with it, and mean points carry the average on. Filter and clusterings append to their
 * output, so a reused cloud must be emptied first.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Room the group queries reserve for their found points.
constexpr size_t GroupCapacity = 100;
// The rough mesh of the artifact filter: search radius in average point
// distances of the sample cloud, largest base angle (120 degrees, rad),
// largest hole area filled (mm²) and the cell size of its grid in maximum
// distances.
constexpr float RoughMeshSearchFactor = 2.5f;
constexpr float RoughMeshMaxAngle = 2.0943952f;
constexpr float RoughMeshHoleArea = 10.0f;
// With a maximum distance of 0.5 the cells measure 0.55, so the search radius stays just below one
// cell.
constexpr float DistanceGridFactor = 1.1f;
// The confidence the artifact filter gives every kept point unless the
// points keep their own.
constexpr int32_t FilteredConfidence = 1000;

// Normalises v in place; a zero vector stays zero.
void NormaliseOrKeepZero(double* v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0)
        for (int c = 0; c < 3; ++c)
            v[c] /= l;
}

// Writes the mean point of a group from its sums; weight is the divisor of
// the position sum, count the group size for the tag mean.
void WriteMeanPoint(const double* position, double* normal, double weight, int64_t tagSum, size_t count,
                    CORVAPt& result)
{
    // The normal sum needs no division by the weight, since only its direction survives. Normals
    // that cancel out leave a zero normal.
    NormaliseOrKeepZero(normal);
    result = CORVAPt();
    result.x = static_cast<float>(position[0] / weight);
    result.y = static_cast<float>(position[1] / weight);
    result.z = static_cast<float>(position[2] / weight);
    result.nx = static_cast<float>(normal[0]);
    result.ny = static_cast<float>(normal[1]);
    result.nz = static_cast<float>(normal[2]);
    // Integer division drops the fraction: tags 1 and 2 give 3 / 2 = 1.
    result.tag = static_cast<int32_t>(tagSum / static_cast<int64_t>(count));
}

// The greedy grouping of both clusterings: every point not absorbed yet
// seeds a group (gather fills it), all its members are marked absorbed, and
// the group's mean point (mean returns 0) is appended to the output.
template <class Gather, class Mean>
void ClusterGroups(CObjPtCloud& input, CObjPtCloud& output, Gather&& gather, Mean&& mean)
{
    const int n = input.GetNumPoints();
    // Each input point seeds at most one group, so n more places are enough.
    output.ReservePoints(output.GetNumPoints() + n);
    // The spacing's own search grid is not the one the groups use: it is
    // not kept.
    const float spacing = input.GetAveragePointDistanceKeepingGrids();
    CORVACloudGrid* grid = input.GetCloudGrid(CORVASmoother::CloudGridCellFactor * spacing);
    std::vector<uint8_t> absorbed(static_cast<size_t>(n), 0);
    std::vector<CORVAPt*> found;
    found.reserve(GroupCapacity);
    const CORVAPt* base = input.m_vPoints.data();
    for (int i = 0; i < n; ++i) {
        if (absorbed[i])
            continue;
        found.clear();
        if (grid)
            gather(*grid, input.m_vPoints[i], found);
        // The marks only stop a point from seeding; a later group can still gather it. With points
        // at x = 0, 1 and 2, equal normals and a radius of 1.5, the first seed takes 0 and 1, then
        // 2 seeds and takes 1 and 2, so the means are 0.5 and 1.5. The result therefore depends on
        // the input order. The index is the offset from base, so gather must return pointers into
        // input.m_vPoints.
        for (const CORVAPt* q : found)
            absorbed[static_cast<size_t>(q - base)] = 1;
        CORVAPt point;
        // An empty group, as when there is no grid, yields no point. The members of a group whose
        // mean fails stay absorbed.
        if (mean(found, point) == 0)
            output.AddPoint(point);
    }
    output.ComputeBoundingBox();
}

}   // namespace

// Mean with the tags as weights, for position and normal alike. Tags 1 and 3 at x = 0 and 4 give x
// = 12 / 4 = 3, while the resulting tag is the plain mean 4 / 2 = 2.
int CORVASmoother::WeightedMeanPoint(const std::vector<CORVAPt*>& group, CORVAPt& result) const
{
    if (group.empty())
        return -1;
    int64_t tagSum = 0;
    double position[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* p : group) {
        const double w = p->tag;
        tagSum += p->tag;
        position[0] += w * p->x;
        position[1] += w * p->y;
        position[2] += w * p->z;
        normal[0] += w * p->nx;
        normal[1] += w * p->ny;
        normal[2] += w * p->nz;
    }
    // The tag sum is the divisor of the position, so a group without positive total confidence has
    // no mean.
    if (tagSum <= 0)
        return -1;
    WriteMeanPoint(position, normal, static_cast<double>(tagSum), tagSum, group.size(), result);
    return 0;
}

// Every member counts the same here; the tags go only into the tag mean, so a tag sum of zero is
// no failure.
int CORVASmoother::MeanPoint(const std::vector<CORVAPt*>& group, CORVAPt& result) const
{
    if (group.empty())
        return -1;
    int64_t tagSum = 0;
    double position[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* p : group) {
        tagSum += p->tag;
        position[0] += p->x;
        position[1] += p->y;
        position[2] += p->z;
        normal[0] += p->nx;
        normal[1] += p->ny;
        normal[2] += p->nz;
    }
    WriteMeanPoint(position, normal, static_cast<double>(group.size()), tagSum, group.size(), result);
    return 0;
}

int CORVASmoother::ClusterCloudPoints(CObjPtCloud& input, float radius, float halfLength, float minNormalDot,
                                      CObjPtCloud& output)
{
    ClusterGroups(
        input, output,
        [&](const CORVACloudGrid& grid, const CORVAPt& seed, std::vector<CORVAPt*>& found) {
            grid.GetPointsInCylinder(seed.x, seed.y, seed.z, seed.nx, seed.ny, seed.nz, found, radius, halfLength,
                                     minNormalDot);
        },
        [this](const std::vector<CORVAPt*>& group, CORVAPt& point) { return WeightedMeanPoint(group, point); });
    return 0;
}

int CORVASmoother::SmoothSampleCloud(CObjPtCloud& input, float radius, float minNormalDot, CObjPtCloud& output)
{
    ClusterGroups(
        input, output,
        [&](const CORVACloudGrid& grid, const CORVAPt& seed, std::vector<CORVAPt*>& found) {
            grid.GetPointsInRadiusWithNormal(seed.x, seed.y, seed.z, seed.nx, seed.ny, seed.nz, found, radius,
                                             minNormalDot);
        },
        [this](const std::vector<CORVAPt*>& group, CORVAPt& point) { return MeanPoint(group, point); });
    return 0;
}

// Keeps the input points within maxDistance of a hole-filled mesh built from a thinned sample of
// the same cloud. Returns -1 with output untouched if that mesh or its grid cannot be made.
int CORVASmoother::FilterArtifacts(CObjPtCloud& input, float sampleRadius, float maxDistance, int32_t keepConfidence,
                                   int32_t keepNormals, CObjPtCloud& output)
{
    // The monitor's logging is on afterwards, whatever it was before.
    struct LoggingOnAtEnd {
        CORVAMonitor* monitor;
        ~LoggingOnAtEnd()
        {
            if (monitor)
                monitor->m_bLogging = true;
        }
    } loggingOn{m_pMonitor};

    CObjTriMesh filled;
    {
        ScopedStopwatch roughWatch(m_pMonitor, "Rough mesh");
        if (m_pMonitor)
            m_pMonitor->m_bLogging = false;
        CObjPtCloud sample;
        CORVAPtCloudFunc().SpaceSample(input, sample, sampleRadius, CORVAPtCloudFunc::PositionMean, 0);
        sample.ComputeBoundingBox();
        const float spacing = sample.GetAveragePointDistance();
        CObjTriMesh rough;
        // Below two sample points there is no spacing to mesh with.
        bool built = spacing > 0.0f && std::isfinite(spacing);
        // Each step needs the result of the one before, so the first failure skips all that
        // follow.
        built = built && CORVAMeshing().MeshCloud(sample, RoughMeshSearchFactor * spacing, RoughMeshMaxAngle, -1.0f, 0,
                                                  rough, 0, 0) == 0;
        built = built && CORVAMeshFunc().ClearSingleVertexConnections(rough, rough) == 0;
        built = built && CORVAFillHole2().FillHoles(rough, filled, RoughMeshHoleArea) == 0;
        if (m_pMonitor)
            m_pMonitor->m_bLogging = true;
        if (!built || filled.GetNumTriangles() == 0) {
            roughWatch.Cancel();
            return -1;
        }
    }

    ScopedStopwatch distanceWatch(m_pMonitor, "Distance Filter");
    if (m_pMonitor)
        m_pMonitor->m_bLogging = false;
    filled.EnsureMeshEdges();
    filled.ComputeBoundingBox();
    CORVAMeshGrid* grid = filled.GetMeshGrid(DistanceGridFactor * maxDistance);
    if (!grid)
        return -1;
    for (const CORVAPt& p : input.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(position, maxDistance, s, t, distance, location, false);
        // Written as a negated comparison so that a NaN distance is rejected too.
        if (!tri || !(distance <= maxDistance))
            continue;
        CORVAPt kept = p;
        // The replaced normals matter later: the cylinder clustering uses them as its axis and for
        // its normal test.
        if (!keepNormals) {
            kept.nx = tri->nx;
            kept.ny = tri->ny;
            kept.nz = tri->nz;
        }
        // With one tag for all points, the weighted mean of the cylinder clustering becomes a
        // plain mean.
        if (!keepConfidence)
            kept.tag = FilteredConfidence;
        output.AddPoint(kept);
    }
    output.ComputeBoundingBox();
    // Logging must be on before distanceWatch is destroyed at the return; loggingOn was declared
    // earlier, so its destructor runs only after that.
    if (m_pMonitor)
        m_pMonitor->m_bLogging = true;
    return 0;
}

int CORVASmoother::ReduceNoise(CObjPtCloud& input, float sampleRadius, float maxDistance, int32_t keepConfidence,
                               int32_t keepNormals, float cylinderRadius, float cylinderLength, float smoothFactor,
                               float searchFactor, int32_t iterations, float limit, float minNormalDot,
                               CObjPtCloud& output)
{
    const auto log = [this](const char* format, int count) {
        if (m_pMonitor)
            m_pMonitor->LogFormat(format, count);
    };
    const auto logLine = [this](const char* line) {
        if (m_pMonitor)
            m_pMonitor->Log(line);
    };
    log("Input cloud: %d points\n", input.GetNumPoints());
    ScopedStopwatch total(m_pMonitor, "Reduce Noise");
    CObjPtCloud a, b;

    // Only a negative radius skips this stage; zero still runs the filter, unlike the later
    // stages, which zero switches off.
    if (sampleRadius < 0.0f) {
        a = input;
        logLine("Filter Artifacts: ignored\n");
    } else {
        ScopedStopwatch watch(m_pMonitor, "Filter Artifacts");
        const int result = FilterArtifacts(input, sampleRadius, maxDistance, keepConfidence, keepNormals, a);
        watch.Stop();
        // A failed filter ends the whole run with its code, before output has been written.
        if (result < 0) {
            total.Cancel();
            return result;
        }
        log("Filter Artifacts: %d points\n", a.GetNumPoints());
    }

    if (cylinderRadius <= 0.0f || cylinderLength <= 0.0f) {
        b = a;
        logLine("Cylinder Sampling: ignored\n");
    } else {
        ScopedStopwatch watch(m_pMonitor, "Cylinder Sampling");
        ClusterCloudPoints(a, cylinderRadius, cylinderLength, minNormalDot, b);
        watch.Stop();
        log("Cylinder Sampling: %d points\n", b.GetNumPoints());
    }
    // The smooth sampling appends to a, so without this the filtered points would remain among the
    // new means.
    a.Clear();

    if (smoothFactor <= 0.0f) {
        a = b;
        logLine("Smooth Sampling: ignored\n");
    } else {
        ScopedStopwatch watch(m_pMonitor, "Smooth Sampling");
        // The factor is relative to the spacing after the cylinder clustering: a spacing of 0.2
        // and a factor of 1.5 give a radius of 0.3.
        const float radius = b.GetAveragePointDistance() * smoothFactor;
        SmoothSampleCloud(b, radius, minNormalDot, a);
        watch.Stop();
        log("Smooth Sampling: %d points\n", a.GetNumPoints());
    }

    if (iterations < 1 || searchFactor <= 0.0f || limit <= 0.0f) {
        output = a;
        logLine("Smoothing: ignored\n");
    } else {
        ScopedStopwatch watch(m_pMonitor, "Smoothing");
        // Measured afresh, because the clustering before may have changed the spacing.
        const float radius = a.GetAveragePointDistance() * searchFactor;
        SmoothCloudAndNormals(a, radius, iterations, limit, minNormalDot, output);
        watch.Stop();
        log("Smoothing: %d points\n", output.GetNumPoints());
    }
    return 0;
}
