// The axis and base searches of an inlay cavity in a cloud or a mesh.

#include "prepline/detection/CORVAPLInlayTools.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CORVADetectPlane.h"
#include "fitting/RegionGrowth.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Compared with the absolute z of a unit normal, so the sign of the normal does not matter. A
// surface tilted by 20 degrees from horizontal gives 0.94 and passes, one tilted by 40 degrees
// gives 0.77 and is refused.
constexpr float Cos30 = 0.8660254f;
constexpr float AxisPlaneAngle = 0.34906587f;    // 20 degrees
constexpr float BaseRegionAngle = 0.43633232f;   // 25 degrees
constexpr float BorderAngle = 2.0943952f;        // 120 degrees
// SeedX divides by 6, one less than this count, so that the last seed lands on the far edge of the
// seed area. The two have to change together.
constexpr int SeedsPerSide = 7;
constexpr int MinAxisRegion = 10;
// Counts the points of whatever is searched. FindBaseOfCloud searches thinned samples, so there it
// means 100 samples, not 100 points of the input.
constexpr int MinBaseRegion = 100;
// Applies to the point a seed hits and to every point of its region, which keeps flat surfaces
// near the highest z from being taken for the base.
constexpr float MinDepthBelowTop = 1.0f;
constexpr float ReplaceDistanceFactor = 1.1f;

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// A direction with a negative z negated whole.
void Upward(float* direction)
{
    // A plane fit does not settle which way its normal points. Negating all three components keeps
    // the same line and changes only its sense: (0.6, 0, -0.8) becomes (-0.6, 0, 0.8). A direction
    // with z exactly 0 stays as it is.
    if (direction[2] < 0.0f) {
        direction[0] = -direction[0];
        direction[1] = -direction[1];
        direction[2] = -direction[2];
    }
}

bool IsCloud(const CORVAObject* object)
{
    // Kind and C++ type must both match. The type test is what makes the static_cast in
    // FindAxisOfCloud valid.
    return object && object->GetKind() == kindPtCloud && dynamic_cast<const CObjPtCloud*>(object);
}

float AverageDistance(CObjPtCloud& cloud)
{
    // A negative value marks the distance as not yet computed, and the result is kept in the
    // cloud. Code that replaces a cloud's points has to set it back to -1, or the old spacing is
    // returned. The result can still fail to be positive, which is why the callers test it before
    // using it as a radius.
    if (cloud.m_fAvgPointDistance < 0.0f) {
        cloud.ComputeBoundingBox();
        cloud.ComputeAveragePointDistance();
    }
    return cloud.m_fAvgPointDistance;
}

// The point tags of a cloud or mesh, put back when the scope ends: the
// searches mark points of their input as they go.
class SavedTags {
public:
    explicit SavedTags(std::vector<CORVAPt>& points) : m_Points(points)
    {
        m_Tags.reserve(points.size());
        for (const CORVAPt& p : points)
            m_Tags.push_back(p.tag);
    }
    ~SavedTags()
    {
        // Tags are put back by index. Once the number of points has changed, an index no longer
        // stands for the same point, so nothing is written.
        if (m_Points.size() != m_Tags.size())
            return;
        for (size_t i = 0; i < m_Tags.size(); ++i)
            m_Points[i].tag = m_Tags[i];
    }
    SavedTags(const SavedTags&) = delete;
    SavedTags& operator=(const SavedTags&) = delete;

private:
    // A reference, not a copy: the vector has to outlive this object, and its points must keep
    // their order in the meantime.
    std::vector<CORVAPt>& m_Points;
    std::vector<int32_t> m_Tags;
};

// The same for the triangles of a mesh.
class SavedTriangleTags {
public:
    explicit SavedTriangleTags(std::vector<CORVAMeshTri>& triangles) : m_Triangles(triangles)
    {
        m_Tags.reserve(triangles.size());
        for (const CORVAMeshTri& t : triangles)
            m_Tags.push_back(t.tag);
    }
    ~SavedTriangleTags()
    {
        if (m_Triangles.size() != m_Tags.size())
            return;
        for (size_t i = 0; i < m_Tags.size(); ++i)
            m_Triangles[i].tag = m_Tags[i];
    }
    SavedTriangleTags(const SavedTriangleTags&) = delete;
    SavedTriangleTags& operator=(const SavedTriangleTags&) = delete;

private:
    // Has to outlive this object as well, with its triangles in unchanged order.
    std::vector<CORVAMeshTri>& m_Triangles;
    std::vector<int32_t> m_Tags;
};

// Fewest points of a normal estimate, as CObjPtCloud::EstimateNormalAtPoint.
constexpr size_t MinNormalPoints = 5;
// Normal estimates from which a second thread pays for itself.
constexpr size_t NormalGrain = 2048;

// The normals CObjPtCloud::EstimateNormalAtPoint gives at the listed points
// with the grid (the cloud's current one): the same query and plane fit, on
// several threads above a size; ok[k] is 0 where the estimate fails. Each
// estimate depends on its point alone, so any thread count gives the same.
void EstimateNormalsAt(const CObjPtCloud& cloud, const CORVACloudGrid& grid, const std::vector<int>& indices,
                       float radius, std::vector<float>& normals, std::vector<uint8_t>& ok)
{
    const int n = static_cast<int>(indices.size());
    // Results are stored by position in the list, not by point index: entry k occupies the floats
    // 3k to 3k + 2. Both arrays get their full size before the threads start, so each iteration
    // writes its own elements and no lock is needed.
    normals.assign(3 * indices.size(), 0.0f);
    // One byte per entry instead of vector<bool>, whose packed bits would make neighbouring
    // entries share memory between threads.
    ok.assign(indices.size(), 0);
    const int threads = orvena::objects::MeshLoopThreads(indices.size(), NormalGrain);
#pragma omp parallel num_threads(threads)
    {
        // The fitter and the neighbour list are declared inside the parallel region, so every
        // thread has its own pair and reuses it over its iterations.
        CCalcFitPlane fit;
        std::vector<CORVAPt*> around;
        around.reserve(256);
#pragma omp for schedule(dynamic, 256)
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(indices[static_cast<size_t>(k)])];
            around.clear();
            grid.GetPointsInRadius(p.x, p.y, p.z, around, radius);
            float centre[3];
            // With fewer than five neighbours the fit is not tried at all. The normal of entry k
            // has a meaning only where ok is 1.
            ok[static_cast<size_t>(k)] = around.size() >= MinNormalPoints &&
                                         fit.FitPlaneToPointList(around, centre,
                                                                 &normals[3 * static_cast<size_t>(k)]) == 0;
        }
    }
}

// The seed grid of the base searches: 7 x 7 positions over the middle 30 %
// of the box around the cavity centre, x in the outer loop.
float SeedX(float cx, float xmin, float xmax, int o)
{
    // Serves for y as well, with cy and the y range. With cx 10 and a box 20 wide, the seeds cover
    // 6 units and lie at 7, 8, 9 and so on up to 13.
    return cx - 0.15f * (xmax - xmin) + static_cast<float>(o) * 0.3f * (xmax - xmin) / 6.0f;
}

// The smallest distance in x and y from (cx, cy) to a point of the list.
float PlanarDistance(const std::vector<CORVAPt>& points, float cx, float cy)
{
    // Stays 1e30 for an empty list. A region that covers the centre gives nearly 0 however far it
    // extends, so this measures whether the region reaches the centre, not where its middle lies.
    float best = 1e30f;
    for (const CORVAPt& p : points) {
        const float dx = p.x - cx, dy = p.y - cy;
        best = std::fmin(best, std::sqrt(dx * dx + dy * dy));
    }
    return best;
}

// Whether a newly grown region (count points at planar distance t) takes
// the place of the best one so far.
bool Replaces(int bestCount, float bestDistance, int count, float t)
{
    // A count of 0 stands for no best region yet. After that a region must be larger and not much
    // farther out: against 400 points at distance 2, a region of 500 at 2.1 wins, one of 500 at
    // 2.5 loses, and one of 300 loses even at distance 0. The outcome depends on the order in
    // which regions are offered, so that order has to stay fixed.
    if (bestCount == 0)
        return true;
    return t <= ReplaceDistanceFactor * bestDistance && count > bestCount;
}

bool AnyAbove(const std::vector<CORVAPt>& points, float limit)
{
    // A point exactly at the limit still counts as not above it.
    for (const CORVAPt& p : points)
        if (p.z > limit)
            return true;
    return false;
}

// Clouds of at least this many points grow their seeds' regions in parallel.
constexpr int ParallelSeedsFromPoints = 10000;

// The plane growth of CORVADetectPlane::DetectFromPointWithBox (quiet) on
// one cloud, step for step, for many seeds in turn: the normal a point's
// neighbourhood gives is the same in every growth, so the estimates are
// kept from one growth to the next (a kept one marks its point 1 before a
// growth starts, as the growth marks a point whose normal it knows). The
// region's copies carry only the estimates of their own growth, as a growth
// of its own would give them.
class BaseRegionGrower {
public:
    // The cloud's grid of 3 x its average point distance must exist.
    explicit BaseRegionGrower(CObjPtCloud& cloud) : m_Cloud(cloud)
    {
        m_Normals.Reset(cloud);
        m_InGrowth.assign(cloud.m_vPoints.size(), 0);
    }
    BaseRegionGrower(const BaseRegionGrower&) = delete;
    BaseRegionGrower& operator=(const BaseRegionGrower&) = delete;

    CObjPtCloud& Cloud() { return m_Cloud; }

    // Estimates the normals of the listed points ahead of the growths (on
    // several threads above a size): each is the estimate a growth would
    // make when it first looks at the point.
    void EstimateAhead(const std::vector<int>& indices, float growRadius)
    {
        // growRadius must equal the one later passed to Grow: the store takes the normals without
        // their radius, so an estimate made with another radius would be reused unnoticed. Without
        // a grid nothing is prepared, and Grow refuses to run as well.
        const CORVACloudGrid* grid = m_Cloud.GetCachedCloudGrid();
        if (!grid)
            return;
        std::vector<float> normals;
        std::vector<uint8_t> ok;
        EstimateNormalsAt(m_Cloud, *grid, indices, growRadius, normals, ok);
        // Failed estimates are left out, so the store never holds the meaningless normal of such
        // an entry.
        for (size_t k = 0; k < indices.size(); ++k)
            if (ok[k])
                m_Normals.Set(&m_Cloud.m_vPoints[static_cast<size_t>(indices[k])], &normals[3 * k]);
    }

    // 0 with the region's points and the plane's centre and normal, or -1.
    int Grow(int seed, float growRadius, float initialRadius, float maxDistance, float maxAngle,
             std::vector<CORVAPt>& points, float* centre, float* normal)
    {
        // Cleared before the first test, so that every failing exit leaves the list empty.
        points.clear();
        if (seed < 0 || seed >= m_Cloud.GetNumPoints() || !m_Cloud.GetCachedCloudGrid())
            return -1;
        // This overwrites the tag of every point in the cloud. A caller whose tags matter has to
        // save them first, as RefineAxisByPlane does.
        for (CORVAPt& p : m_Cloud.m_vPoints)
            p.tag = m_Normals.Has(&p) ? 1 : 0;
        CORVADetectPlane::COneRegion region;
        region.m_pNormals = &m_Normals;
        std::vector<CORVAPt*> initial;
        // The starting set around the seed is gathered before GrowFrom, which needs it to define a
        // first plane.
        orvena::fitting::CollectInitialRegion(m_Cloud, seed, growRadius, initialRadius, m_Normals, initial);
        m_Touched.clear();
        const int result = GrowFrom(initial, region, growRadius, maxDistance, maxAngle);
        if (result == 0) {
            // The region is collected a second time under a tighter limit, half of the largest
            // distance measured in the region as grown. The limit therefore has to be read before
            // CollectFinalRegion gets the region.
            const float limit = m_Detector.MaxRegionDistance(region) * 0.5f;
            // The growth used the tags as its marks; the second collection has to start from a
            // cloud without any.
            for (CORVAPt& p : m_Cloud.m_vPoints)
                p.tag = 0;
            m_Detector.CollectFinalRegion(m_Cloud, growRadius, limit, region);
            CObjPtCloud regionCloud;
            regionCloud.ReservePoints(static_cast<int>(region.m_vPoints.size()));
            for (const CORVAPt* p : region.m_vPoints)
                regionCloud.AddPoint(m_InGrowth[Index(p)] ? m_Normals.Copy(p) : *p);
            regionCloud.ComputeBoundingBox();
            // Centre and normal come from a new fit to the final points, not from the plane the
            // growth carried along, so they match exactly the points handed back. If this fit
            // fails, the empty list turns the call into -1.
            if (m_Fit.FitPlane(regionCloud, centre, normal) == 0) {
                points = std::move(regionCloud.m_vPoints);
            } else {
                points.clear();
            }
        }
        // Runs after failed growths as well, so that every flag is 0 again when the next seed
        // starts. m_Touched lists exactly the flags that were set, which avoids another pass over
        // the whole cloud.
        for (const CORVAPt* p : m_Touched)
            m_InGrowth[Index(p)] = 0;
        if (result != 0 || points.empty())
            return -1;
        return 0;
    }

private:
    // Plain pointer arithmetic: p has to point into the cloud's own vector. A pointer to a copied
    // point gives a wrong index, and resizing the vector during the life of the grower would break
    // the stored pointers.
    size_t Index(const CORVAPt* p) const { return static_cast<size_t>(p - m_Cloud.m_vPoints.data()); }
    void Touch(const CORVAPt* p)
    {
        // The flag keeps a point from entering m_Touched twice when the growth meets it again from
        // another neighbour.
        uint8_t& flag = m_InGrowth[Index(p)];
        if (flag == 0) {
            flag = 1;
            m_Touched.push_back(p);
        }
    }

    int GrowFrom(const std::vector<CORVAPt*>& initial, CORVADetectPlane::COneRegion& region, float growRadius,
                 float maxDistance, float maxAngle)
    {
        // Fewer than three points define no plane.
        if (initial.size() < 3)
            return -1;
        for (CORVAPt* p : initial) {
            region.AddPoint(p);
            Touch(p);
        }
        // Has to come before the growth, since both tests below measure against the region's
        // plane.
        region.ComputeNormal();
        // The smallest accepted absolute dot product of two unit normals. For 25 degrees it is
        // 0.906, so 0.95 and -0.95 both pass and 0.85 does not.
        const float c = std::fabs(std::cos(maxAngle));
        return orvena::fitting::GrowCloudRegion(
            m_Cloud, growRadius, region.m_vPoints, m_Normals,
            [&](const CORVAPt& q) {
                // The negated form also refuses a NaN distance. A point turned away here is not
                // marked as touched, so its copy in the result does not receive an estimate that
                // another growth made for it.
                if (!(region.Distance(q) < maxDistance))
                    return false;
                Touch(&q);
                return true;
            },
            [&](const CORVAPt&, const float* n) {
                const float* N = region.m_fNormal;
                // The absolute value is needed because two neighbouring estimates on the same
                // surface may point to opposite sides.
                return std::fabs(n[0] * N[0] + n[1] * N[1] + n[2] * N[2]) > c;
            },
            [&](CORVAPt* q, const float*) { region.AddPointAndUpdate(q); });
    }

    // Held by reference: the cloud and its grid must live at least as long as the grower.
    CObjPtCloud& m_Cloud;
    orvena::fitting::RegionNormals m_Normals;
    // Points whose estimate this growth asked for (as far as it exists).
    std::vector<uint8_t> m_InGrowth;
    std::vector<const CORVAPt*> m_Touched;
    CORVADetectPlane m_Detector;
    CCalcFitPlane m_Fit;
};

// One seed's region, when it passed the tests.
struct SeedRegion {
    bool found = false;
    std::vector<CORVAPt> points;
    // The region's planar distance from the cavity centre; like the other results it counts only
    // when found is true.
    float t = 0.0f;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
};

// The seeds of a cloud's base search and the tests of one seed's region.
struct SeedSearch {
    std::vector<std::array<float, 3>> seeds;
    float top = 0.0f;   // no region point may lie higher
    float a = 0.0f;     // the cloud's average point distance

    // Changes nothing in the search itself; all marks and estimates go to the grower and its
    // cloud. Several threads can therefore share one SeedSearch as long as each brings its own
    // grower.
    SeedRegion Run(BaseRegionGrower& grower, int k, float cx, float cy) const
    {
        SeedRegion out;
        CObjPtCloud& cloud = grower.Cloud();
        CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
        const float down[3] = {0.0f, 0.0f, -1.0f};
        float toStart2 = 0.0f, toLine2 = 0.0f;
        const CORVAPt* hit = grid ? grid->FindNearestPointToLine(seeds[static_cast<size_t>(k)].data(), down,
                                                                 9.0f * a * a, &toStart2, &toLine2)
                                  : nullptr;
        // The tests run from cheap to costly: the height of the hit, then a single normal
        // estimate, and only then the growth, so most unsuitable seeds need not pay for a region.
        if (!hit || hit->z > top)
            return out;
        // The hit points into the vector of the grower's own cloud, so the difference is its index
        // there. A grid built over another copy of the cloud would not do.
        const int index = static_cast<int>(hit - cloud.m_vPoints.data());
        float n[3];
        if (cloud.EstimateNormalAtPoint(index, 3.5f * a, n) != 0 || std::fabs(n[2]) < Cos30)
            return out;
        // All lengths scale with the point spacing: with a at 0.1 the neighbourhood radius is
        // 0.35, the initial radius 0.4 and the distance limit 1. The region must then have enough
        // points, stay below the top and lie within 30 degrees of horizontal; the plane of the
        // whole region is tested again because the seed's normal describes only one spot.
        if (grower.Grow(index, 3.5f * a, 4.0f * a, 10.0f * a, BaseRegionAngle, out.points, out.centre, out.normal) !=
                0 ||
            static_cast<int>(out.points.size()) < MinBaseRegion || AnyAbove(out.points, top) ||
            std::fabs(out.normal[2]) < Cos30) {
            // Refused points are dropped at once, as the results of all seeds are kept until the
            // choice is made.
            out.points.clear();
            return out;
        }
        out.t = PlanarDistance(out.points, cx, cy);
        out.found = true;
        return out;
    }
};

}   // namespace

CORVAPLInlayTools::CORVAPLInlayTools() = default;

CORVAPLInlayTools::~CORVAPLInlayTools() = default;

// ---- axis ----------------------------------------------------------------------------------

int CORVAPLInlayTools::FindAxisOfCloud(CObjPtCloud& cloud, float radius, float* point, float* direction)
{
    SetStatus(m_pApp, "Finding axis...");
    // A cloud in the document with exactly one point serves as the given axis point. The first one
    // in the list wins; without one, the axis is searched for and radius is not used.
    const CObjPtCloud* placed = nullptr;
    if (m_pDoc) {
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o && !placed; o = o->GetNext())
            if (IsCloud(o) && static_cast<CObjPtCloud*>(o)->GetNumPoints() == 1)
                placed = static_cast<CObjPtCloud*>(o);
    }
    int result;
    if (placed) {
        const CORVAPt& p = placed->m_vPoints[0];
        // The position is written before the fit, so point holds it even when the result is -1.
        point[0] = p.x;
        point[1] = p.y;
        point[2] = p.z;
        result = AxisFromPoint(cloud, radius, point, direction);
    } else {
        result = FindAxisAutomatically(cloud, point, direction);
    }
    SetStatus(m_pApp, "Ready");
    return result;
}

int CORVAPLInlayTools::AxisFromPoint(CObjPtCloud& cloud, float radius, const float* point, float* direction)
{
    // Tests every point against a sphere with squared distances, so no grid is needed and the
    // given position need not be a point of the cloud. A point exactly at the radius is left out.
    const float r2 = radius * radius;
    std::vector<CORVAPt*> near;
    for (CORVAPt& p : cloud.m_vPoints) {
        const float dx = p.x - point[0], dy = p.y - point[1], dz = p.z - point[2];
        if (dx * dx + dy * dy + dz * dz < r2)
            near.push_back(&p);
    }
    CCalcFitPlane fit;
    float centre[3], normal[3];
    // The direction is written only after a successful fit and keeps its old value otherwise.
    if (near.size() < 3 || fit.FitPlaneToPointList(near, centre, normal) != 0)
        return -1;
    direction[0] = normal[0];
    direction[1] = normal[1];
    direction[2] = normal[2];
    Upward(direction);
    return 0;
}

int CORVAPLInlayTools::FindAxisAutomatically(CObjPtCloud& cloud, float* point, float* direction)
{
    if (cloud.GetNumPoints() == 0)
        return -1;
    const float a = AverageDistance(cloud);
    if (!(a > 0.0f))
        return -1;
    // The copy keeps the order of the points, which is what lets an index found in the flattened
    // cloud be used in the original further down. With every z at 0, the search for the middle
    // ignores height.
    CObjPtCloud flat;
    flat.m_vPoints = cloud.m_vPoints;
    for (CORVAPt& p : flat.m_vPoints)
        p.z = 0.0f;
    flat.ComputeBoundingBox();
    CObjPtCloud samples;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // Averaging evenly spaced samples instead of all points keeps densely scanned areas from
    // pulling the middle towards them.
    cloudFunc.SpaceSample(flat, samples, 1.0f, 0, 0);
    if (samples.GetNumPoints() == 0)
        return -1;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : samples.m_vPoints) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const double n = static_cast<double>(samples.GetNumPoints());
    // The mean itself need not lie on the cloud, so the nearest flattened point stands in for it.
    const CORVAPt* nearest = flat.FindNearestPoint(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                                                   static_cast<float>(sum[2] / n));
    if (!nearest)
        return -1;
    const size_t k = static_cast<size_t>(nearest - flat.m_vPoints.data());
    // Back to the original point with its real z, because the neighbourhood search below works in
    // three dimensions.
    const CORVAPt centre = cloud.m_vPoints[k];

    CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * a);
    if (!grid)
        return -1;
    std::vector<CORVAPt*> around;
    // The axis goes through the flattest spot within 2 units of the middle, the one whose normal
    // has the largest absolute z, rather than through the middle itself.
    grid->GetPointsInRadius(centre.x, centre.y, centre.z, around, 2.0f);
    std::vector<int> indices;
    indices.reserve(around.size());
    // Turns the grid's pointers into indices and keeps their order, so that normals[3 * k] and
    // ok[k] belong to around[k].
    for (const CORVAPt* p : around)
        indices.push_back(static_cast<int>(p - cloud.m_vPoints.data()));
    std::vector<float> normals;
    std::vector<uint8_t> ok;
    EstimateNormalsAt(cloud, *grid, indices, 3.5f * a, normals, ok);
    // The first of equally steep normals in the grid's order wins.
    const CORVAPt* best = nullptr;
    float bestNormal[3] = {0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < around.size(); ++k) {
        if (!ok[k])
            continue;
        const float* normal = &normals[3 * k];
        if (!best || std::fabs(normal[2]) > std::fabs(bestNormal[2])) {
            best = around[k];
            bestNormal[0] = normal[0];
            bestNormal[1] = normal[1];
            bestNormal[2] = normal[2];
        }
    }
    if (!best)
        return -1;
    direction[0] = bestNormal[0];
    direction[1] = bestNormal[1];
    direction[2] = bestNormal[2];
    Upward(direction);
    // Only a first guess: RefineAxisByPlane reads this point and direction and replaces both. If
    // it fails, the guess stays in the caller's arrays along with the -1.
    point[0] = best->x;
    point[1] = best->y;
    point[2] = best->z;
    return RefineAxisByPlane(cloud, point, direction);
}

int CORVAPLInlayTools::RefineAxisByPlane(CObjPtCloud& cloud, float* point, float* direction)
{
    // point and direction are inputs as well as outputs here: they choose the seed and the slab of
    // estimates made ahead. The seed has to be a real point of the cloud, hence the nearest one.
    const CORVAPt* nearest = cloud.FindNearestPoint(point[0], point[1], point[2]);
    if (!nearest)
        return -1;
    const float a = AverageDistance(cloud);
    if (!(a > 0.0f))
        return -1;
    const int seed = static_cast<int>(nearest - cloud.m_vPoints.data());
    // Called for its effect: the grower works with the cloud's current grid and fails without one.
    if (!cloud.GetCloudGrid(3.0f * a))
        return -1;
    // Grow overwrites the tags of all points, and this is the caller's cloud; the destructor puts
    // them back on every exit.
    SavedTags tags(cloud.m_vPoints);
    // The quiet plane growth of CORVADetectPlane::DetectFromPointWithBox
    // (grow radius, initial radius and distance limit 5 a). Its normal
    // estimates, most of its time, are made ahead on several threads for the
    // points within twice the distance limit of the plane through the point:
    // those the growth may look at while its plane stays near that one; any
    // other it estimates itself as it goes.
    const float reach = 5.0f * a;
    // With a at 0.1, reach is 0.5 and the slab 1: a point 0.8 off the plane is estimated ahead,
    // one 1.3 off is left to the growth.
    const float slab = 2.0f * reach;
    std::vector<int> ahead;
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        // The signed distance from the plane through point, which holds for a direction of unit
        // length.
        const float h = (p.x - point[0]) * direction[0] + (p.y - point[1]) * direction[1] +
                        (p.z - point[2]) * direction[2];
        if (std::fabs(h) <= slab)
            ahead.push_back(static_cast<int>(i));
    }
    BaseRegionGrower grower(cloud);
    // The same reach has to go to EstimateAhead and to Grow as its grow radius, because the stored
    // normals are reused as they are.
    grower.EstimateAhead(ahead, reach);
    std::vector<CORVAPt> region;
    float centre[3], normal[3];
    if (grower.Grow(seed, reach, reach, reach, AxisPlaneAngle, region, centre, normal) != 0 ||
        static_cast<int>(region.size()) < MinAxisRegion)
        return -1;
    direction[0] = normal[0];
    direction[1] = normal[1];
    direction[2] = normal[2];
    Upward(direction);
    // The new axis point is the mean of the region's points. Summing in double keeps the rounding
    // error small for large regions.
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : region) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const double n = static_cast<double>(region.size());
    for (int c = 0; c < 3; ++c)
        point[c] = static_cast<float>(sum[c] / n);
    return 0;
}

// ---- base ----------------------------------------------------------------------------------

int CORVAPLInlayTools::FindCavityCentre(CORVAObject& object, float& x, float& y)
{
    // Reads the stored box, so the caller has to compute it first, as both base searches do.
    float xmin, xmax, ymin, ymax, zmin, zmax;
    object.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // The section plane is horizontal at 60 percent of the height: for z from 0 to 10 it lies at
    // 6.
    const float P[3] = {0.5f * (xmin + xmax), 0.5f * (ymin + ymax), 0.6f * zmax + 0.4f * zmin};
    const float N[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud section;
    if (auto* cloud = dynamic_cast<CObjPtCloud*>(&object); cloud && object.GetKind() == kindPtCloud) {
        CORVAEditFunc editFunc;
        static_cast<CORVABase&>(editFunc) = *this;
        // A cloud has no surface to cut, so the section takes its width from the point spacing,
        // twice the average distance. The mesh branch cuts the triangles themselves.
        editFunc.SectionCloudByPlane(*cloud, section, P, N, 2.0f * AverageDistance(*cloud));
    } else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object); mesh && object.GetKind() == kindTriMesh) {
        CORVAMeshFunc meshFunc;
        static_cast<CORVABase&>(meshFunc) = *this;
        meshFunc.GetPlaneSectionCurveNearPoint(*mesh, P, N, section, 0.0f, false);
    } else {
        return -1;
    }
    if (section.GetNumPoints() == 0)
        return -1;
    section.ComputeBoundingBox();
    float sx0, sx1, sy0, sy1, sz0, sz1;
    section.GetBoundingBox(sx0, sx1, sy0, sy1, sz0, sz1);
    // The middle of the section's box, not the mean of its points, so uneven density along the
    // section does not shift the centre. x and y are unchanged when the call fails.
    x = 0.5f * (sx0 + sx1);
    y = 0.5f * (sy0 + sy1);
    return 0;
}

int CORVAPLInlayTools::FindBaseRegionInCloud(CObjPtCloud& cloud, CObjPtCloud& region, float* point, float* direction)
{
    if (cloud.GetNumPoints() == 0)
        return -1;
    // FindCavityCentre and the seed positions both rely on this box, so it is brought up to date
    // first.
    cloud.ComputeBoundingBox();
    const float a = AverageDistance(cloud);
    if (!(a > 0.0f))
        return -1;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    if (!cloud.GetCloudGrid(3.0f * a))
        return -1;
    float cx = 0.0f, cy = 0.0f;
    if (FindCavityCentre(cloud, cx, cy) != 0)
        return -1;
    SeedSearch search;
    search.top = zmax - MinDepthBelowTop;
    search.a = a;
    for (int o = 0; o < SeedsPerSide; ++o)
        for (int i = 0; i < SeedsPerSide; ++i) {
            // Every seed starts at the highest z and looks straight down. Seed k is 7 * o + i, so
            // k 10 means o 1 and i 3; the choice of the best region runs in this order.
            std::array<float, 3> seed = {SeedX(cx, xmin, xmax, o), SeedX(cy, ymin, ymax, i), zmax};
            search.seeds.push_back(seed);
        }
    // One slot per seed, sized in advance, so that threads never write to the same element and the
    // seed order survives whatever order the threads finish in.
    std::vector<SeedRegion> found(search.seeds.size());
    const int seedCount = static_cast<int>(search.seeds.size());
    if (cloud.GetNumPoints() < ParallelSeedsFromPoints) {
        // One grower for all seeds lets later growths reuse the normals of earlier ones. It marks
        // the tags of the cloud passed in and does not put them back.
        BaseRegionGrower grower(cloud);
        for (int k = 0; k < seedCount; ++k)
            found[static_cast<size_t>(k)] = search.Run(grower, k, cx, cy);
    } else {
        // Every thread grows its seeds' regions on its own copy of the cloud
        // (the growth marks the points); each seed's region is the same on
        // any copy, and the choice below runs in seed order.
        bool failed = false;
#pragma omp parallel num_threads(std::min(omp_get_max_threads(), seedCount))
        {
            std::unique_ptr<CObjPtCloud> copy;
            std::unique_ptr<BaseRegionGrower> grower;
            // An exception may not leave an OpenMP parallel region, so it is caught here and again
            // inside the loop and passed on through failed.
            try {
                copy = std::make_unique<CObjPtCloud>(cloud);
                // The grid has to refer to the copy's own points, since the grower turns grid
                // pointers into indices of the copy. The spacing is set to a so that every copy
                // works with the same radii.
                copy->DeleteSearchGrids();
                copy->m_fAvgPointDistance = a;
                if (copy->GetCloudGrid(3.0f * a))
                    grower = std::make_unique<BaseRegionGrower>(*copy);
            } catch (...) {
                grower.reset();
            }
            // A thread without a grower must still reach the loop below, because all threads of a
            // team have to meet the same omp for. It skips the seeds it is given.
            if (!grower) {
#pragma omp critical
                failed = true;
            }
#pragma omp for schedule(dynamic, 1)
            for (int k = 0; k < seedCount; ++k) {
                if (!grower)
                    continue;
                try {
                    found[static_cast<size_t>(k)] = search.Run(*grower, k, cx, cy);
                } catch (...) {
#pragma omp critical
                    failed = true;
                }
            }
        }
        // One failed thread or seed discards the whole search: a skipped seed might have held the
        // best region, and the result would then depend on how the seeds were shared out.
        if (failed)
            return -1;
    }
    const SeedRegion* best = nullptr;
    // Runs on one thread in seed order, as Replaces needs. best points into found, which is not
    // resized any more.
    for (const SeedRegion& r : found) {
        if (!r.found)
            continue;
        if (!Replaces(best ? static_cast<int>(best->points.size()) : 0, best ? best->t : 0.0f,
                      static_cast<int>(r.points.size()), r.t))
            continue;
        best = &r;
    }
    if (!best)
        return -1;
    for (int c = 0; c < 3; ++c) {
        point[c] = best->centre[c];
        direction[c] = best->normal[c];
    }
    CObjPtCloud bestCloud;
    bestCloud.m_vPoints = best->points;
    bestCloud.ComputeBoundingBox();
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    CObjPtCloud smoothed;
    smoother.SmoothCloudAlongNormals(bestCloud, smoothed, 3.0f * a, 1, true);
    // The points are matched by index below, which works only if smoothing kept their number.
    if (smoothed.GetNumPoints() != bestCloud.GetNumPoints())
        return -1;
    // Restoring x and y leaves smoothing to act on the height alone: a point (2, 3, 1) smoothed to
    // (2.1, 3, 1.2) ends as (2, 3, 1.2). The outline of the region thus stays where it was found.
    for (size_t k = 0; k < bestCloud.m_vPoints.size(); ++k) {
        smoothed.m_vPoints[k].x = bestCloud.m_vPoints[k].x;
        smoothed.m_vPoints[k].y = bestCloud.m_vPoints[k].y;
    }
    region.m_vPoints = std::move(smoothed.m_vPoints);
    region.m_bHasNormals = smoothed.m_bHasNormals;
    // Grids and spacing may stem from earlier contents of region. Dropping the grids and setting
    // -1 makes both be computed anew for the new points.
    region.DeleteSearchGrids();
    region.m_fAvgPointDistance = -1.0f;
    region.ComputeBoundingBox();
    return 0;
}

int CORVAPLInlayTools::FindBaseRegionInMesh(CObjTriMesh& mesh, CObjTriMesh& region, float* point, float* direction)
{
    if (mesh.GetNumTriangles() == 0)
        return -1;
    mesh.ComputeBoundingBox();
    // The average edge length takes the part that the point spacing has in the cloud search; the
    // factors 3.5, 4 and 10 below are the same.
    const float a = mesh.GetAverageEdgeLength();
    if (!(a > 0.0f))
        return -1;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    mesh.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // Points and triangles are both marked during the search, so both sets of tags are saved
    // before the first section is cut.
    SavedTags tags(mesh.m_vPoints);
    SavedTriangleTags triangleTags(mesh.m_vTriangles);
    float cx = 0.0f, cy = 0.0f;
    if (FindCavityCentre(mesh, cx, cy) != 0)
        return -1;
    const float top = zmax - MinDepthBelowTop;
    const float down[3] = {0.0f, 0.0f, -1.0f};
    CORVADetectPlane detector;
    static_cast<CORVABase&>(detector) = *this;
    std::unique_ptr<CObjTriMesh> best;
    float bestDistance = 0.0f;
    for (int o = 0; o < SeedsPerSide; ++o) {
        for (int i = 0; i < SeedsPerSide; ++i) {
            const float seed[3] = {SeedX(cx, xmin, xmax, o), SeedX(cy, ymin, ymax, i), zmax};
            CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * a);
            if (!grid)
                break;
            int triangle = -1;
            float hit[3];
            grid->IntersectRay(seed, down, triangle, hit, nullptr);
            // triangle is set to -1 before each ray, so a miss is recognised here and hit is not
            // read in that case.
            if (triangle < 0 || triangle >= mesh.GetNumTriangles() || hit[2] > top)
                continue;
            if (std::fabs(mesh.m_vTriangles[static_cast<size_t>(triangle)].nz) < Cos30)
                continue;
            auto scratch = std::make_unique<CObjTriMesh>();
            CObjPlane plane(0);
            if (detector.DetectInMesh(mesh, triangle, 3.5f * a, 4.0f * a, 10.0f * a, BaseRegionAngle, *scratch,
                                      plane) != 0)
                continue;
            if (scratch->GetNumPoints() < MinBaseRegion || AnyAbove(scratch->m_vPoints, top))
                continue;
            float pn[3];
            plane.GetNormal(pn[0], pn[1], pn[2]);
            if (std::fabs(pn[2]) < Cos30)
                continue;
            const float t = PlanarDistance(scratch->m_vPoints, cx, cy);
            // Same rule and same seed order as in the cloud search, but applied at once, so no
            // more than the best region and the current one are held in memory.
            if (!Replaces(best ? best->GetNumPoints() : 0, bestDistance, scratch->GetNumPoints(), t))
                continue;
            best = std::move(scratch);
            bestDistance = t;
            // Written together with best, so point and direction belong to the winning region and
            // stay unchanged when no seed succeeds.
            plane.GetCenter(point[0], point[1], point[2]);
            direction[0] = pn[0];
            direction[1] = pn[1];
            direction[2] = pn[2];
        }
    }
    if (!best)
        return -1;
    // Hands the geometry over without copying it; whatever region held before goes to best and is
    // freed on return.
    region.SwapGeometry(*best);
    region.ComputeBoundingBox();
    return 0;
}

int CORVAPLInlayTools::FindBaseOfCloud(CObjPtCloud& cloud, CObjPtCloud& curve, float* point, float* direction,
                                       float factor)
{
    SetStatus(m_pApp, "Finding Base...");
    ScopedStopwatch stopwatch(m_pMonitor, "Find base");
    // A negative factor asks for the default. With an average distance of 0.1 the samples then lie
    // about 0.25 apart.
    if (factor < 0.0f)
        factor = 2.5f;
    const float a = AverageDistance(cloud);
    if (!(a > 0.0f)) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud samples;
    {
        // The braces end the life of tags right after sampling, the one step here that works on
        // the caller's cloud and may mark it.
        SavedTags tags(cloud.m_vPoints);
        cloudFunc.SpaceSample(cloud, samples, a * factor, CORVAPtCloudFunc::PositionMean, 0);
    }
    samples.ComputeBoundingBox();
    CObjPtCloud region;
    // Searching the samples instead of the full cloud shortens the growth and evens out the
    // density, and the tags the search changes are those of a temporary.
    const int found = FindBaseRegionInCloud(samples, region, point, direction);
    if (found != 0) {
        SetStatus(m_pApp, "Ready");
        return found;
    }
    region.ComputeBoundingBox();
    const float regionDistance = AverageDistance(region);
    CORVAFindBorder borderFinder;
    static_cast<CORVABase&>(borderFinder) = *this;
    CObjPtCloud border;
    // Tested in this order because the border search needs a positive spacing for its radius, and
    // fewer than three border points enclose no area.
    if (!(regionDistance > 0.0f) ||
        borderFinder.FindBorder(&region, 4.0f * regionDistance, BorderAngle, border, 1) != 0 ||
        border.GetNumPoints() < 3) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    CObjPtCloud smoothed;
    smoother.SmoothPolyline(border, 1, 1, 1, smoothed, 1, -1.0f);
    // If smoothing changed the number of points, the unsmoothed border is used instead, so the
    // call still delivers a curve.
    if (smoothed.GetNumPoints() != border.GetNumPoints())
        smoothed = border;
    // Appended, so points already in curve are kept; the caller has to empty it if only the new
    // line is wanted.
    curve.AppendCloud(smoothed);
    curve.ComputeBoundingBox();
    // The region search gives the normal as fitted, pointing either way; it is turned upwards only
    // here, on success.
    Upward(direction);
    SetStatus(m_pApp, "Ready");
    return 0;
}

int CORVAPLInlayTools::FindBaseOfMesh(CObjTriMesh& mesh, CObjPtCloud& curve, float* point, float* direction,
                                      float factor)
{
    SetStatus(m_pApp, "Finding Base...");
    ScopedStopwatch stopwatch(m_pMonitor, "Find base");
    if (factor < 0.0f)
        factor = 0.5f;
    CObjTriMesh region;
    const int found = FindBaseRegionInMesh(mesh, region, point, direction);
    if (found != 0) {
        SetStatus(m_pApp, "Ready");
        return found;
    }
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    region.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(region, loops, 0);
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    // The loops arrive as raw pointers that this method has to free. Reserving first means that
    // emplace_back does not allocate while some of them are still without an owner.
    owned.reserve(loops.size());
    for (CObjPtCloud* loop : loops)
        owned.emplace_back(loop);
    const CObjPtCloud* longest = nullptr;
    // Starts below 0 so that even a loop of length 0 can be chosen. Of loops with lengths 3, 25
    // and 4 the second is taken: the longest is treated as the outline, the others as holes in the
    // region.
    float longestLength = -1.0f;
    for (const auto& loop : owned) {
        const float length = cloudFunc.GetPolylineLength(*loop, true);
        if (length > longestLength) {
            longestLength = length;
            longest = loop.get();
        }
    }
    if (!longest || longest->GetNumPoints() == 0) {
        SetStatus(m_pApp, "Ready");
        return -1;
    }
    CObjPtCloud thinned;
    // The spacing follows the edge length of the whole mesh, not of the region: an average edge of
    // 0.2 with the default factor gives points 0.1 apart.
    cloudFunc.SamplePolylineByDistance(*longest, thinned, mesh.GetAverageEdgeLength() * factor, 1);
    curve.AppendCloud(thinned);
    curve.ComputeBoundingBox();
    Upward(direction);
    SetStatus(m_pApp, "Ready");
    return 0;
}

// ---- developer aid ----------------------------------------------------------------------------

void CORVAPLInlayTools::ShowDebugBreak(CObjPtCloud& cloud, const float* first, const CORVAPt& second,
                                       const float* third)
{
    // View and document are optional and tested separately; the message appears in any case.
    if (m_pView) {
        m_pView->ClearTemporaryObjects();
        m_pView->AddTemporaryCloud(cloud, 2, -1, 0);
        const float middle[3] = {second.x, second.y, second.z};
        m_pView->AddMarkerPoint(first, 4.0f, 15);
        m_pView->AddMarkerPoint(middle, 4.0f, 1);
        m_pView->AddMarkerPoint(third, 4.0f, 2);
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    orvena::platform::Ui().Message("Break");
    // The markers stay in the view until Message returns and are then removed, together with any
    // other temporary objects.
    if (m_pView) {
        m_pView->ClearTemporaryObjects();
        m_pView->Redraw();
    }
}
