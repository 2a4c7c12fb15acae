// Splitting of in-ear scans into ordered rings, their smoothing and the band
// mesh of up to three rings.

#include "scanners/intraoral/CORVAInEarTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVASortPoints.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

// Ordering of a part: sample radius and largest step in average point
// distances of its flat copy.
constexpr float SortSampleRadiusFactor = 10.0f;
constexpr float SortMaxStepFactor = 3.0f;
// Ends closer than this many average point distances close the line.
constexpr float ClosedEndsFactor = 3.0f;
constexpr int SmoothMedian = 2;
constexpr int SmoothMean = 1;
constexpr int MeanIterations = 10;
// Ray step of the band: 2π / 400.
constexpr float RayStepRad = 0.015707964f;
// Matches the three layers of the band. CastRay stops looking at further rings once this many were
// hit.
constexpr int MaxHitsPerRay = 3;
// Tracking split: grid cell size in average point distances; tag of an
// unvisited point while it runs.
constexpr float TrackCellFactor = 3.0f;
// A visited point gets 0. Both values could also be genuine raster tags (1 is row 0, column 1), so
// the tags have to be saved before the marks are written.
constexpr int32_t Unvisited = 1;

int32_t ColumnOf(int32_t tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag) & 0xFFFFu); }
// The shift is done unsigned because a row of 32768 or more makes the tag negative, and a signed
// shift would then return a negative row. Tag 131172 gives row 2, column 100.
int32_t RowOf(int32_t tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag) >> 16); }

}   // namespace

CORVAInEarTools::CORVAInEarTools() = default;
CORVAInEarTools::~CORVAInEarTools() = default;

int CORVAInEarTools::SplitIntoPolylines(CObjPtCloud& cloud, std::vector<CObjPtCloud*>& polylines, float radius)
{
    CORVAPtCloudFunc cloudFunc;
    // Assigns only the CORVABase part, so the helper works with this object's base state. The same
    // pattern precedes each use of a helper here.
    static_cast<CORVABase&>(cloudFunc) = *this;
    std::vector<CObjPtCloud*> parts;
    cloudFunc.SplitIntoPartsKeepFlags(cloud, parts, radius);
    for (CObjPtCloud* part : parts) {
        // Takes over the unsorted part, which is deleted at the end of the pass; only the ordered
        // copy goes to the caller.
        std::unique_ptr<CObjPtCloud> owned(part);
        auto polyline = std::make_unique<CObjPtCloud>();
        SortIntoPolyline(*part, *polyline);
        // SortIntoPolyline copies points only, so the raster size has to be set here.
        // ComputeRingCentre later needs it to find the middle column and row.
        polyline->m_nScanGridSize = cloud.m_nScanGridSize;
        polylines.push_back(polyline.release());
    }
    return 0;
}

void CORVAInEarTools::SortIntoPolyline(CObjPtCloud& part, CObjPtCloud& polyline)
{
    // The flat copy carries each point's index in its tag, so the sorted
    // order finds the point's own height, colour, tag and normal again.
    CObjPtCloud flat;
    flat.ReservePoints(part.GetNumPoints());
    for (size_t i = 0; i < part.m_vPoints.size(); ++i) {
        CORVAPt p = part.m_vPoints[i];
        // With z at 0, distances and the sort see only the x-y course of the line, so depth
        // differences between neighbours cannot break the order.
        p.z = 0.0f;
        p.tag = static_cast<int32_t>(i);
        flat.AddPoint(p);
    }
    flat.ComputeBoundingBox();
    const float a = flat.GetAveragePointDistance();
    CObjPtCloud sorted;
    CORVASortPoints sorter;
    static_cast<CORVABase&>(sorter) = *this;
    // Both limits scale with the density of the flat copy: an average distance of 0.05 gives a
    // largest step of 0.15 and a sample radius of 0.5.
    sorter.SortCloud(flat, sorted, SortMaxStepFactor * a, SortSampleRadiusFactor * a);
    polyline.ReservePoints(sorted.GetNumPoints());
    for (const CORVAPt& p : sorted.m_vPoints)
        polyline.AddPoint(part.m_vPoints[static_cast<size_t>(p.tag)]);
    polyline.ComputeBoundingBox();
}

int CORVAInEarTools::FilterPolyline(CObjPtCloud& polyline, CObjPtCloud& result)
{
    // Must stay ahead of the smoothing, since callers rely on the result being untouched on -1. It
    // also guards front() and back() below against an empty polyline.
    if (polyline.GetNumPoints() <= 3)
        return -1;
    const float a = polyline.GetAveragePointDistance();
    const CORVAPt& first = polyline.m_vPoints.front();
    const CORVAPt& last = polyline.m_vPoints.back();
    const float dx = first.x - last.x, dy = first.y - last.y, dz = first.z - last.z;
    const float closedLimit = ClosedEndsFactor * a;
    // Compares squares, which saves the root. With an average distance of 0.1 the limit is 0.3, so
    // ends 0.25 apart (0.0625 < 0.09) count as closed.
    const int closed = dx * dx + dy * dy + dz * dz < closedLimit * closedLimit ? 1 : 0;
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    // The third argument is a half width: 1 here gives the median of 3, and 3 in the next call the
    // mean of 7. The median runs first so that single outliers are gone before the mean could
    // spread them.
    smoother.SmoothPolyline(polyline, SmoothMedian, 1, closed, result, 1, -1.0f);
    // Works in place on the median's output. The limit is the average distance of the unfiltered
    // input, measured before either pass.
    smoother.SmoothPolyline(result, SmoothMean, 3, closed, result, MeanIterations, a);
    return 0;
}

void CORVAInEarTools::ComputeRingCentre(const std::vector<CObjPtCloud>& rings, float* centre)
{
    // The origin remains the centre when no ring holds a point.
    centre[0] = centre[1] = 0.0f;
    const CORVAPt* firstPoint = nullptr;
    for (const CObjPtCloud& ring : rings)
        if (!ring.m_vPoints.empty()) {
            firstPoint = &ring.m_vPoints.front();
            break;
        }
    if (rings.empty() || !firstPoint)
        return;
    // The first ring's raster word stands for all rings, which are expected to come from the same
    // scan.
    const int32_t word = rings.front().m_nScanGridSize;
    const int32_t width = ColumnOf(word), height = RowOf(word);
    // The minima start at the raster size and the maxima at 0, so the first point normally
    // replaces them. The comparisons are strict: among points sharing an extreme column or row,
    // the first one met supplies the coordinate.
    int32_t minColumn = width, maxColumn = 0, minRow = height, maxRow = 0;
    float xMin = firstPoint->x, xMax = firstPoint->x, yMin = firstPoint->y, yMax = firstPoint->y;
    for (const CObjPtCloud& ring : rings) {
        for (const CORVAPt& p : ring.m_vPoints) {
            const int32_t column = ColumnOf(p.tag), row = RowOf(p.tag);
            if (column < minColumn) {
                minColumn = column;
                xMin = p.x;
            }
            if (column > maxColumn) {
                maxColumn = column;
                xMax = p.x;
            }
            if (row < minRow) {
                minRow = row;
                yMin = p.y;
            }
            if (row > maxRow) {
                maxRow = row;
                yMax = p.y;
            }
        }
    }
    // All points in one column (row) leave nothing to interpolate: the
    // first point's coordinate is the centre's.
    centre[0] = maxColumn > minColumn ? xMin + (xMax - xMin) * static_cast<float>(width / 2 - minColumn) /
                                                   static_cast<float>(maxColumn - minColumn)
                                      : firstPoint->x;
    // Example: height 480, row 100 at y = -4 and row 400 at y = 8 give -4 + 12 * 140 / 300 = 1.6
    // for the middle row 240. A middle row outside the covered rows is extrapolated by the same
    // formula.
    centre[1] = maxRow > minRow ? yMin + (yMax - yMin) * static_cast<float>(height / 2 - minRow) /
                                             static_cast<float>(maxRow - minRow)
                                : firstPoint->y;
}

int CORVAInEarTools::CastRay(const std::vector<CObjPtCloud>& rings, const float* origin, const float* direction,
                             std::vector<RingHit>& hits, std::vector<int>& order)
{
    hits.clear();
    order.clear();
    for (size_t r = 0; r < rings.size() && hits.size() < MaxHitsPerRay; ++r) {
        const std::vector<CORVAPt>& points = rings[r].m_vPoints;
        // Writing the bound as i + 1 < size keeps an empty ring from wrapping the unsigned count.
        // Only consecutive points form segments; the last point is not joined to the first.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const CORVAPt& a = points[i];
            const CORVAPt& b = points[i + 1];
            const float ex = b.x - a.x, ey = b.y - a.y;
            // A step of (0.1, 0.1) has the square 0.02 and is tested; (0.15, 0.15) has 0.045 and
            // is passed over as a gap.
            if (ex * ex + ey * ey > MaxSegmentLength2)
                continue;
            const float s0[2] = {a.x, a.y}, s1[2] = {b.x, b.y};
            float rayParam = 0.0f, segmentParam = 0.0f;
            if (m_pMathCore->IntersectRaySegment2D(origin, direction, s0, s1, &rayParam, &segmentParam) != 0)
                continue;
            // The projected ring keeps the unprojected position in its normal.
            RingHit hit;
            hit.polyline = static_cast<int>(r);
            // The segment parameter found in the plane is applied to the unprojected ends, which
            // restores the depth: nz of 2 and 4 with parameter 0.25 give 2.5.
            hit.position[0] = a.nx + segmentParam * (b.nx - a.nx);
            hit.position[1] = a.ny + segmentParam * (b.ny - a.ny);
            hit.position[2] = a.nz + segmentParam * (b.nz - a.nz);
            hits.push_back(hit);
            // One hit per ring: the first segment met along the line counts, even if a later one
            // would cross the ray nearer to the origin.
            break;
        }
    }
    // Depth order: 0 for the hit nearest the plane z = 0.
    std::vector<int> byDepth(hits.size());
    for (size_t k = 0; k < byDepth.size(); ++k)
        byDepth[k] = static_cast<int>(k);
    // The stable sort keeps ring order for hits of equal depth, so the numbering is repeatable.
    std::stable_sort(byDepth.begin(), byDepth.end(), [&](int l, int r) {
        return std::fabs(hits[static_cast<size_t>(l)].position[2]) <
               std::fabs(hits[static_cast<size_t>(r)].position[2]);
    });
    order.assign(hits.size(), 0);
    // Inverts the sorted list from "hit at this rank" to "rank of this hit". Depths 5, 1, 3 sort
    // to hits 1, 2, 0 and yield the order numbers 2, 0, 1.
    for (size_t k = 0; k < byDepth.size(); ++k)
        order[static_cast<size_t>(byDepth[k])] = static_cast<int>(k);
    return static_cast<int>(hits.size());
}

void CORVAInEarTools::RecordHitSequence(const std::vector<RingHit>& hits, const std::vector<int>& order,
                                        std::vector<HitSequence>& records)
{
    if (hits.empty())
        return;
    std::vector<int> sequence(hits.size());
    // CastRay visits the rings by ascending index, so rays that hit the same rings produce the
    // same sequence and fall into one record.
    for (size_t k = 0; k < hits.size(); ++k)
        sequence[k] = hits[k].polyline;
    for (HitSequence& record : records) {
        if (record.polylines != sequence)
            continue;
        // Equal sequences have equal length, so both tables match entry by entry. Orders 2, 0, 1
        // and then 2, 1, 0 add up to 4, 1, 1; summing lets the majority of rays outweigh a few
        // deviating ones.
        for (size_t k = 0; k < order.size(); ++k)
            record.orderSums[k] += order[k];
        return;
    }
    records.push_back({sequence, order});
}

void CORVAInEarTools::AssignLayers(const std::vector<HitSequence>& records, std::vector<int>& layers)
{
    const auto layerOf = [&](int polyline) -> int& { return layers[static_cast<size_t>(polyline)]; };
    // Three rings seen by one ray: the smallest sum (nearest the plane) is
    // the top layer 2, the largest the bottom layer 0.
    for (const HitSequence& record : records) {
        if (record.polylines.size() != 3)
            continue;
        const int p0 = record.polylines[0], p1 = record.polylines[1], p2 = record.polylines[2];
        const int x = record.orderSums[0], y = record.orderSums[1], z = record.orderSums[2];
        // The branches cover every ordering, ties included. Sums 800, 0, 400 reach the third
        // branch: p1 gets layer 2, p2 layer 1 and p0 layer 0. A later record of three rings
        // overwrites the layers set by an earlier one.
        if (x < y && x < z) {
            layerOf(p0) = 2;
            layerOf(y < z ? p1 : p2) = 1;
            layerOf(y < z ? p2 : p1) = 0;
        } else if (x < y) {
            layerOf(p2) = 2;
            layerOf(p0) = 1;
            layerOf(p1) = 0;
        } else if (y < z) {
            layerOf(p1) = 2;
            layerOf(x < z ? p0 : p2) = 1;
            layerOf(x < z ? p2 : p0) = 0;
        } else {
            layerOf(p2) = 2;
            layerOf(p1) = 1;
            layerOf(p0) = 0;
        }
    }
    // Two rings: one placed by its partner's layer, or both from scratch.
    for (const HitSequence& record : records) {
        // Pairs come after all triples because a layer fixed by three rings is the stronger
        // evidence; a pair whose rings both have a layer changes nothing.
        if (record.polylines.size() != 2)
            continue;
        int& first = layerOf(record.polylines[0]);
        int& second = layerOf(record.polylines[1]);
        const int s0 = record.orderSums[0], s1 = record.orderSums[1];
        // The ring with the smaller sum lies nearer the plane and belongs one layer higher. With
        // the first ring on layer 2 and sums 0 and 400, the second gets 1. The clamp keeps the
        // result within 0 to 2.
        if (first >= 0 && second < 0)
            second = s0 < s1 ? std::max(first - 1, 0) : std::min(first + 1, 2);
        else if (second >= 0 && first < 0)
            first = s0 < s1 ? std::min(second + 1, 2) : std::max(second - 1, 0);
        else if (first < 0 && second < 0) {
            first = s0 > s1 ? 1 : 2;
            second = s0 > s1 ? 2 : 1;
        }
    }
    // Rings that no ray hit, or that were only hit alone, are still at -1. They get the bottom
    // layer, because the layer becomes the row of a grid tag and must not be negative.
    for (int& layer : layers)
        if (layer < 0)
            layer = 0;
}

int CORVAInEarTools::BuildRingMesh(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& mesh)
{
    // A null polyline keeps an empty ring in its slot, so ring indices, hit indices and layer
    // entries stay the same numbers.
    std::vector<CObjPtCloud> rings(polylines.size());
    for (size_t r = 0; r < polylines.size(); ++r) {
        const CObjPtCloud* polyline = polylines[r];
        if (!polyline)
            continue;
        rings[r].ReservePoints(polyline->GetNumPoints());
        for (CORVAPt p : polyline->m_vPoints) {
            // Saves the true position in the normal before z is flattened; CastRay interpolates
            // the hit position from there.
            p.nx = p.x;
            p.ny = p.y;
            p.nz = p.z;
            p.z = 0.0f;
            rings[r].AddPoint(p);
        }
        rings[r].ComputeBoundingBox();
        rings[r].m_nScanGridSize = polyline->m_nScanGridSize;
    }
    std::vector<int> layers(polylines.size(), -1);
    float centre[2];
    ComputeRingCentre(rings, centre);

    CObjPtCloud grid;
    grid.ReservePoints(GridColumns * GridRows);
    std::vector<HitSequence> records;
    std::vector<RingHit> hits;
    std::vector<int> order;
    for (int s = 0; s < RayCount; ++s) {
        const float angle = static_cast<float>(s) * RayStepRad;
        // Ray 0 points along +y and ray 100, a quarter turn on, along +x.
        const float direction[2] = {std::sin(angle), std::cos(angle)};
        CastRay(rings, centre, direction, hits, order);
        RecordHitSequence(hits, order, records);
        for (const RingHit& hit : hits) {
            // Until the layers are known, the row half of the tag holds the polyline index:
            // polyline 2 on ray 100 gets 131172.
            grid.AddPoint(CORVAPt::At(hit.position, hit.polyline * 65536 + s));
            // The hits of ray 0 are entered again as column 400, which gives the triangulation a
            // last column lying exactly on the first.
            if (s == 0)
                grid.AddPoint(CORVAPt::At(hit.position, hit.polyline * 65536 + RayCount));
        }
    }
    AssignLayers(records, layers);
    // Can only run after the last ray, since the layers depend on the sums over all of them. It
    // swaps the polyline index for the layer and leaves the column alone.
    for (CORVAPt& p : grid.m_vPoints)
        p.tag = layers[static_cast<size_t>(RowOf(p.tag))] * 65536 + ColumnOf(p.tag);
    grid.ComputeBoundingBox();
    grid.m_nScanGridSize = GridRasterSize;
    if (grid.GetNumPoints() == 0)
        return -1;

    CORVAMeshPoints mesher;
    static_cast<CORVABase&>(mesher) = *this;
    mesher.LimitBySlope = 0;
    // A successful return without triangles also counts as failure, so the caller never receives
    // an empty band with 0.
    if (mesher.MeshGridCloud(grid, mesh, true, MaxBandEdge, false) != 0 || mesh.m_vTriangles.empty())
        return -1;
    // The band is an ordered scan of its own: its vertices keep their grid
    // positions in their tags.
    mesh.m_nScanGridSize = GridRasterSize;
    AppOf(*this).SetProgress(0);
    return 0;
}

int CORVAInEarTools::SplitPolylinesByTracking(CObjPtCloud& cloud, std::vector<CObjPtCloud*>& parts, float radius)
{
    if (cloud.GetNumPoints() < 2)
        return -1;
    const float d = cloud.GetAveragePointDistance();
    // Builds the grid that TrackPart fetches as the cached one, so this call has to come before
    // the first part is tracked.
    cloud.GetCloudGrid(TrackCellFactor * d);
    std::vector<int32_t> savedTags(cloud.m_vPoints.size());
    for (size_t i = 0; i < savedTags.size(); ++i) {
        savedTags[i] = cloud.m_vPoints[i].tag;
        cloud.m_vPoints[i].tag = Unvisited;
    }
    // A bound from the raster size that nothing documents further; only a
    // neighbour closer than it in raster steps continues a part.
    const int32_t bound = (RowOf(cloud.m_nScanGridSize) - 1) & ColumnOf(cloud.m_nScanGridSize);
    std::vector<CORVAPt*> stack;
    for (CORVAPt& p : cloud.m_vPoints) {
        if (p.tag != Unvisited)
            continue;
        // Marked before tracking starts, so the seed cannot turn up as its own neighbour.
        p.tag = 0;
        stack.push_back(&p);
        auto part = std::make_unique<CObjPtCloud>();
        // Returns with the stack empty, which lets the next seed reuse it.
        TrackPart(cloud, stack, savedTags, radius, bound, *part);
        parts.push_back(part.release());
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Result: %d parts\n", static_cast<int>(parts.size()));
    return 0;
}

void CORVAInEarTools::TrackPart(CObjPtCloud& cloud, std::vector<CORVAPt*>& stack, const std::vector<int32_t>& savedTags,
                                float radius, int32_t bound, CObjPtCloud& part)
{
    CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    const CORVAPt* base = cloud.m_vPoints.data();
    // The index comes from pointer distance, so the neighbours must point into the cloud's own
    // point array, and that array must not be resized while tracking runs.
    const auto savedTagOf = [&](const CORVAPt* p) { return savedTags[static_cast<size_t>(p - base)]; };
    while (!stack.empty()) {
        CORVAPt* current = stack.back();
        stack.pop_back();
        CORVAPt copy = *current;
        // The cloud's own tag is only a visit mark by now; the part receives the saved raster tag.
        copy.tag = savedTagOf(current);
        part.AddPoint(copy);
        m_vNeighbours.clear();
        if (grid)
            grid->GetPointsInRadius(current->x, current->y, current->z, m_vNeighbours, radius);
        const int32_t column = ColumnOf(copy.tag), row = RowOf(copy.tag);
        CORVAPt* best = nullptr;
        // Starting at the bound makes it exclusive. The strict comparison below keeps the first of
        // several equally near candidates.
        int32_t bestDistance = bound;
        for (CORVAPt* candidate : m_vNeighbours) {
            if (candidate->tag != Unvisited)
                continue;
            const int32_t tag = savedTagOf(candidate);
            // Raster distance is the sum of column and row steps: (100, 50) to (102, 53) is 5.
            const int32_t distance = std::abs(ColumnOf(tag) - column) + std::abs(RowOf(tag) - row);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        // At most one neighbour is pushed per point, so a part grows as a single chain in line
        // order and ends where no unvisited neighbour lies within both limits.
        if (best) {
            best->tag = 0;
            stack.push_back(best);
        }
    }
    part.ComputeBoundingBox();
    part.m_nScanGridSize = cloud.m_nScanGridSize;
}
