// The curve-aligned sections: vertical planes across the base curve at
// equally spaced stations, the kept side of every section in its slice
// frame; and the sections along an open curve at the curve's own stations.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/PLPlaneSections.h"

namespace {

using orvena::prepline::CutPlaneSection;
using orvena::prepline::SectionScratch;

// Below this many sections the planes are cut serially.
constexpr int ParallelSectionCount = 16;
// Half-width of the direction smoothing windows.
constexpr unsigned DirectionWindowHalf = 10;
// Only a starting capacity that saves reallocations; longer sections still grow past it.
constexpr size_t SectionReserve = 1000;

// Averaging unit vectors shortens them: the mean of (1, 0, 0) and (0, 1, 0) has length 0.707. The
// smoothed directions are therefore brought back to unit length in place.
void NormalizeAll(const CORVAMathCore& math, CObjPtCloud& directions)
{
    for (CORVAPt& d : directions.m_vPoints)
        math.Normalize(d.x, d.y, d.z);
}

// The station's tangent without its z part, as a unit vector; -1 when it is
// vertical (no vertical plane runs across the curve there).
int HorizontalTangent(const CORVAPt& tangent, float* h)
{
    h[0] = tangent.x;
    h[1] = tangent.y;
    h[2] = 0.0f;
    // A tangent (3, 4, 12) has horizontal length 5 and gives (0.6, 0.8, 0). The negated test below
    // also turns away NaN, and in that case h is not a unit vector and must not be used.
    const float length = std::sqrt(h[0] * h[0] + h[1] * h[1]);
    if (!(length > 0.0f))
        return -1;
    h[0] /= length;
    h[1] /= length;
    return 0;
}

}   // namespace

// Delegates to a temporary CORVAPLDetectionInlay that shares this object's base state. Nothing is
// returned, so the callers compare the number of stations with the requested count to notice a
// failure.
void CORVAPLDetectionInlay3::ResampleGuideCurve(CObjPtCloud& baseCurve, int sliceCount, CObjPtCloud& stations,
                                                CObjPtCloud& tangents)
{
    // The guide-curve detector's resampling, step for step.
    CORVAPLDetectionInlay guide;
    static_cast<CORVABase&>(guide) = *this;
    CObjPtCloud unused;
    guide.ResampleGuideCurve(unused, baseCurve, sliceCount, stations, tangents);
}

// Takes +z as up, so it fits only sections cut in the aligned frame; sections along an open curve
// pass an up vector of their own.
void CORVAPLDetectionInlay3::KeepSectionSide(const CObjPtCloud& section, CObjPtCloud& output, const float* point,
                                             const float* tangent, float margin)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    KeepSectionSideOfNormal(section, output, point, tangent, up, margin);
}

// Keeps the points on the side of tangent x up. For tangent (1, 0, 0) and up (0, 0, 1) the normal
// is (0, -1, 0), so points whose y is at most point.y + margin stay. This normal is also the x
// axis of SetSliceFrame, so kept points have a local x of at least -margin. Points are appended to
// output, and the caller has to pass an empty cloud if it wants only this section.
void CORVAPLDetectionInlay3::KeepSectionSideOfNormal(const CObjPtCloud& section, CObjPtCloud& output,
                                                     const float* point, const float* tangent, const float* up,
                                                     float margin)
{
    output.ReservePoints(output.GetNumPoints() + section.GetNumPoints());
    float normal[3];
    m_MathCore.CrossProduct(tangent, up, normal);
    m_MathCore.Normalize(normal[0], normal[1], normal[2]);
    for (const CORVAPt& q : section.m_vPoints) {
        const float position[3] = {q.x, q.y, q.z};
        if (m_MathCore.SignedDistancePointPlane(position, point, normal) >= -margin)
            output.m_vPoints.push_back(q);
    }
    output.ComputeBoundingBox();
}

// Builds the frame of one section: x points to the kept side, y is up and z runs against the
// tangent. The rows form a rotation only if tangent and up are perpendicular unit vectors.
void CORVAPLDetectionInlay3::SetSliceFrame(const float* point, const float* tangent, const float* up, float* rotation,
                                           float* translation)
{
    const float z[3] = {-tangent[0], -tangent[1], -tangent[2]};
    const float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    for (int k = 0; k < 3; ++k) {
        rotation[k] = x[k];
        rotation[3 + k] = up[k];
        rotation[6 + k] = z[k];
    }
    // The translation is -R * point, which puts the station at the origin. With point (2, 3, 5),
    // tangent (1, 0, 0) and up +z it is (3, -5, 2). The point (2, 1, 7) then maps to (2, 2, 0):
    // two to the kept side, two up, and in the plane.
    for (int r = 0; r < 3; ++r)
        translation[r] =
            -(rotation[3 * r] * point[0] + rotation[3 * r + 1] * point[1] + rotation[3 * r + 2] * point[2]);
}

// All or nothing: one station whose section keeps fewer than three points fails the whole slicing.
// On success each slice owns its section, already moved into its slice frame. The cloud must be in
// the aligned frame, since the planes are vertical along z.
int CORVAPLDetectionInlay3::SliceCloudAlongCurve(CObjPtCloud& cloud, CObjPtCloud& baseCurve, int sliceCount,
                                                 float bandWidth, std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Slicing cloud...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    const auto fail = [&] {
        stopwatch.Cancel();
        SetProgress(0);
        SetStatus("Ready");
        return -1;
    };
    // SliceAlongOpenCurve reads both members later, as it is given neither an object nor a band
    // width.
    CurrentObject = &cloud;
    BandWidth = bandWidth;
    // Records of an earlier run must not lend their profiles or candidates.
    slices.clear();
    // The clamp matters because the count is checked only further down; a negative value cast to
    // size_t would ask for a huge vector.
    slices.resize(static_cast<size_t>(std::max(sliceCount, 0)));
    const float d = cloud.GetAveragePointDistance();
    if (d > 0.0f)
        cloud.GetCloudGrid(GridFactor * d);
    CObjPtCloud stations, tangents;
    ResampleGuideCurve(baseCurve, sliceCount, stations, tangents);
    // Stations, tangents and slices are matched by index, so a resampling that gives another
    // number of stations cannot be used.
    if (sliceCount < 1 || stations.GetNumPoints() != sliceCount)
        return fail();
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;

    // The sections are cut at once (each thread with marks of its own), then
    // checked and filed in slice order.
    std::vector<std::unique_ptr<CObjPtCloud>> kept(static_cast<size_t>(sliceCount));
    // The grid is fetched before the threads start, and they only read it through a const pointer.
    // If there is none, all sections stay empty and the check for three points below reports the
    // failure.
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
#pragma omp parallel if (sliceCount >= ParallelSectionCount)
    {
        // Declared inside the parallel region, so each thread has its own scratch and section
        // buffer and reuses them from station to station.
        SectionScratch scratch;
        CObjPtCloud section;
        section.ReservePoints(SectionReserve);
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < sliceCount; ++i) {
            const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
            const float p[3] = {station.x, station.y, station.z};
            float h[3];
            auto side = std::make_unique<CObjPtCloud>();
            side->ReservePoints(SectionReserve);
            // A vertical tangent simply leaves the side empty, because a parallel loop cannot be
            // left with a return. The serial loop afterwards turns the empty side into a failure.
            if (grid && HorizontalTangent(tangents.m_vPoints[static_cast<size_t>(i)], h) == 0) {
                section.m_vPoints.clear();
                CutPlaneSection(m_MathCore, cloud, *grid, p, h, bandWidth, SectionRadius, scratch, section);
                KeepSectionSide(section, *side, p, h, SideMargin);
            }
            // Each iteration writes only its own element of a vector that was sized beforehand, so
            // no lock is needed.
            kept[static_cast<size_t>(i)] = std::move(side);
        }
    }
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < sliceCount; ++i) {
        // Progress runs on a scale of 1000: slice 50 of 200 reports 250. It is reported here, in
        // the serial loop, and not by the threads.
        SetProgress(1000 * i / sliceCount);
        std::unique_ptr<CObjPtCloud> side = std::move(kept[static_cast<size_t>(i)]);
        if (side->GetNumPoints() < 3)
            return fail();
        const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
        const float p[3] = {station.x, station.y, station.z};
        float h[3];
        // The result needs no check: a vertical tangent left an empty side, which has already
        // failed above.
        HorizontalTangent(tangents.m_vPoints[static_cast<size_t>(i)], h);
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        SetSliceFrame(p, h, up, slice.Rotation, slice.Translation);
        cloudFunc.TransformCloud(*side, *side, slice.Rotation, slice.Translation);
        slice.Section = std::move(side);
    }
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return 0;
}

// Counterpart of the cloud slicing for triangles. It runs serially, because the section function
// marks vertices of the shared mesh while it cuts.
int CORVAPLDetectionInlay3::SliceMeshAlongCurve(CObjTriMesh& mesh, CObjPtCloud& baseCurve, int sliceCount,
                                                std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Slicing cloud...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    const auto fail = [&] {
        stopwatch.Cancel();
        SetProgress(0);
        return -1;
    };
    CurrentObject = &mesh;
    slices.clear();
    slices.resize(static_cast<size_t>(std::max(sliceCount, 0)));
    const float e = mesh.GetAverageEdgeLength();
    if (e > 0.0f)
        mesh.GetMeshGrid(GridFactor * e);
    CObjPtCloud stations, tangents;
    ResampleGuideCurve(baseCurve, sliceCount, stations, tangents);
    if (sliceCount < 1 || stations.GetNumPoints() != sliceCount)
        return fail();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud section;
    section.ReservePoints(SectionReserve);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // A failure is recorded and the loop left with break, so that the vertex tags are cleared
    // before the function returns.
    int result = 0;
    for (int i = 0; i < sliceCount; ++i) {
        SetProgress(1000 * i / sliceCount);
        const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
        const float p[3] = {station.x, station.y, station.z};
        float h[3];
        auto side = std::make_unique<CObjPtCloud>();
        side->ReservePoints(SectionReserve);
        if (HorizontalTangent(tangents.m_vPoints[static_cast<size_t>(i)], h) == 0) {
            // The buffer is shared by all stations, so points of the previous section have to go
            // first.
            section.m_vPoints.clear();
            meshFunc.GetPlaneSectionCurveNearPoint(mesh, p, h, section, SectionRadius, false);
            KeepSectionSide(section, *side, p, h, SideMargin);
        }
        if (side->GetNumPoints() < 3) {
            result = -1;
            break;
        }
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        SetSliceFrame(p, h, up, slice.Rotation, slice.Translation);
        cloudFunc.TransformCloud(*side, *side, slice.Rotation, slice.Translation);
        slice.Section = std::move(side);
    }
    // The near-point sections mark the vertices they classify.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    if (result != 0)
        return fail();
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}

// Cuts the object of the last slicing again, now across an open curve. Stations and directions
// come first, then the sections, then their profiles. CurrentObject decides between the cloud and
// the mesh path; any other kind gives -1.
int CORVAPLDetectionInlay3::SliceAlongOpenCurve(CObjPtCloud& openCurve, std::vector<CORVAPLInlaySlice>& slices)
{
    // Before any slicing there is no object to cut.
    if (CurrentObject == nullptr || openCurve.GetNumPoints() == 0)
        return -1;
    CObjPtCloud stations, directions;
    ResampleOpenGuideCurve(openCurve, stations, directions);
    if (auto* cloud = dynamic_cast<CObjPtCloud*>(CurrentObject); cloud && CurrentObject->GetKind() == kindPtCloud) {
        if (SliceCloudAlongStations(*cloud, stations, directions, BandWidth, slices) != 0)
            return -1;
        return PrepareCloudStationSlices(*cloud, stations, slices) == 0 ? 0 : -1;
    }
    if (auto* mesh = dynamic_cast<CObjTriMesh*>(CurrentObject); mesh && CurrentObject->GetKind() == kindTriMesh) {
        if (SliceMeshAlongStations(*mesh, stations, directions, slices) != 0)
            return -1;
        return PrepareMeshStationSlices(*mesh, stations, slices) == 0 ? 0 : -1;
    }
    return -1;
}

// Gives as many stations as the curve has points, and one smoothed unit direction per station.
// Each direction is the difference to the next station: stations at x = 0, 1 and 3 give (1, 0, 0)
// twice, and the last station repeats its predecessor's.
int CORVAPLDetectionInlay3::ResampleOpenGuideCurve(CObjPtCloud& openCurve, CObjPtCloud& stations,
                                                   CObjPtCloud& directions)
{
    const int m = openCurve.GetNumPoints();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // A single point has no length to resample, so it becomes the only station.
    if (m == 1)
        stations.AddPoint(openCurve.m_vPoints.front());
    else
        cloudFunc.ResampleOpenPolylineByCount(openCurve, stations, m, true);
    stations.ComputeBoundingBox();
    const std::vector<CORVAPt>& s = stations.m_vPoints;
    directions.ReservePoints(static_cast<int>(s.size()));
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        CORVAPt direction;
        direction.x = s[i + 1].x - s[i].x;
        direction.y = s[i + 1].y - s[i].y;
        direction.z = s[i + 1].z - s[i].z;
        m_MathCore.Normalize(direction.x, direction.y, direction.z);
        direction.nx = direction.ny = direction.nz = 0.0f;
        directions.AddPoint(direction);
    }
    if (!s.empty()) {
        CORVAPt last;
        if (!directions.m_vPoints.empty())
            last = directions.m_vPoints.back();
        last.nx = last.ny = last.nz = 0.0f;
        // A lone station has no neighbour to take a direction from and gets the zero vector, which
        // the station slicers treat as having no plane.
        if (directions.m_vPoints.empty())
            last.x = last.y = last.z = 0.0f;
        directions.AddPoint(last);
    }
    directions.ComputeBoundingBox();
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    // Two smoothing passes follow, the first from directions into median, the second from median
    // into mean. Each output starts as a copy of its input and is normalised before it is used
    // further.
    CObjPtCloud median = directions;
    smoother.SmoothPolyline(directions, 0, DirectionWindowHalf, 0, median, 1, -1.0f);
    NormalizeAll(m_MathCore, median);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, DirectionWindowHalf, 0, mean, 3, -1.0f);
    NormalizeAll(m_MathCore, mean);
    directions.m_vPoints = std::move(mean.m_vPoints);
    directions.ComputeBoundingBox();
    return 0;
}

// Differs from SliceCloudAlongCurve in three ways: the planes follow the full direction instead of
// its horizontal part, each station brings its own up vector, and the sections stay in the cloud's
// frame. With no stations it succeeds and returns an empty list.
int CORVAPLDetectionInlay3::SliceCloudAlongStations(CObjPtCloud& cloud, CObjPtCloud& stations, CObjPtCloud& directions,
                                                    float bandWidth, std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Slicing cloud...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    const auto fail = [&] {
        stopwatch.Cancel();
        SetProgress(0);
        SetStatus("Ready");
        return -1;
    };
    const int k = std::min(stations.GetNumPoints(), directions.GetNumPoints());
    slices.clear();
    slices.resize(static_cast<size_t>(k));
    const float d = cloud.GetAveragePointDistance();
    if (d > 0.0f)
        cloud.GetCloudGrid(GridFactor * d);
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    std::vector<std::unique_ptr<CObjPtCloud>> kept(static_cast<size_t>(k));
#pragma omp parallel if (k >= ParallelSectionCount)
    {
        SectionScratch scratch;
        CObjPtCloud section;
        section.ReservePoints(SectionReserve);
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < k; ++i) {
            const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& direction = directions.m_vPoints[static_cast<size_t>(i)];
            const float p[3] = {station.x, station.y, station.z};
            // The up vector of a station is stored in its normal, so the stations must carry
            // normals for the side and the slice frame to be defined.
            const float u[3] = {station.nx, station.ny, station.nz};
            const float t[3] = {direction.x, direction.y, direction.z};
            auto side = std::make_unique<CObjPtCloud>();
            side->ReservePoints(SectionReserve);
            // A station without a direction has no plane across the curve.
            if (grid && (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f)) {
                section.m_vPoints.clear();
                CutPlaneSection(m_MathCore, cloud, *grid, p, t, bandWidth, StationSectionRadius, scratch, section);
                // With a margin of 0 only points on the plane through the station or beyond it are
                // kept.
                KeepSectionSideOfNormal(section, *side, p, t, u, 0.0f);
            }
            kept[static_cast<size_t>(i)] = std::move(side);
        }
    }
    for (int i = 0; i < k; ++i) {
        SetProgress(1000 * i / k);
        std::unique_ptr<CObjPtCloud> side = std::move(kept[static_cast<size_t>(i)]);
        if (side->GetNumPoints() < 3)
            return fail();
        const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& direction = directions.m_vPoints[static_cast<size_t>(i)];
        const float p[3] = {station.x, station.y, station.z};
        const float u[3] = {station.nx, station.ny, station.nz};
        const float t[3] = {direction.x, direction.y, direction.z};
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        // The frame is stored but not applied to the section. PrepareStationSlices compares the
        // profile with the station, which works only while both are in the same frame.
        SetSliceFrame(p, t, u, slice.Rotation, slice.Translation);
        slice.Section = std::move(side);
    }
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return 0;
}

// Mesh counterpart of SliceCloudAlongStations, with the same frames and the same limit of three
// points. It runs serially because the cuts use the tags of the mesh vertices.
int CORVAPLDetectionInlay3::SliceMeshAlongStations(CObjTriMesh& mesh, CObjPtCloud& stations, CObjPtCloud& directions,
                                                   std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Slicing cloud...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    const int k = std::min(stations.GetNumPoints(), directions.GetNumPoints());
    slices.clear();
    slices.resize(static_cast<size_t>(k));
    const float e = mesh.GetAverageEdgeLength();
    if (e > 0.0f)
        mesh.GetMeshGrid(GridFactor * e);
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud section;
    section.ReservePoints(SectionReserve);
    int result = 0;
    for (int i = 0; i < k; ++i) {
        SetProgress(1000 * i / k);
        const CORVAPt& station = stations.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& direction = directions.m_vPoints[static_cast<size_t>(i)];
        const float p[3] = {station.x, station.y, station.z};
        const float u[3] = {station.nx, station.ny, station.nz};
        const float t[3] = {direction.x, direction.y, direction.z};
        auto side = std::make_unique<CObjPtCloud>();
        side->ReservePoints(SectionReserve);
        section.m_vPoints.clear();
        if (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f) {
            meshFunc.GetPlaneSectionCurveNearPoint(mesh, p, t, section, StationSectionRadius, false);
            KeepSectionSideOfNormal(section, *side, p, t, u, 0.0f);
        }
        if (side->GetNumPoints() < 3) {
            result = -1;
            break;
        }
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        SetSliceFrame(p, t, u, slice.Rotation, slice.Translation);
        slice.Section = std::move(side);
    }
    // Reached after a failed station too, so the mesh never keeps marks from the cuts.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    if (result != 0) {
        stopwatch.Cancel();
        SetProgress(0);
        SetStatus("Ready");
        return -1;
    }
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return 0;
}

// Shared by clouds and meshes; only the step that builds the profile differs and comes in as
// prepareProfile. That function must set slice.Polyline, which is dereferenced straight after the
// call. Slices without a section are passed over.
int CORVAPLDetectionInlay3::PrepareStationSlices(CObjPtCloud& stations, std::vector<CORVAPLInlaySlice>& slices,
                                                 const std::function<void(CORVAPLInlaySlice&)>& prepareProfile)
{
    SetStatus("Analysing slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analysing slices");
    const int count = static_cast<int>(slices.size());
    for (int i = 0; i < count; ++i) {
        SetProgress(1000 * i / count);
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        if (!slice.Section)
            continue;
        prepareProfile(slice);
        if (i < stations.GetNumPoints())
            OrientProfileToPoint(*slice.Polyline, stations.m_vPoints[static_cast<size_t>(i)]);
        // The search grids served only the profile step, so they are dropped here instead of being
        // kept for every slice.
        slice.Polyline->DeleteSearchGrids();
        slice.Section->DeleteSearchGrids();
    }
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}

// The average point distance is computed once and serves as the length scale for all slices.
// Sampling has to come before sorting, which works on the sampled profile.
int CORVAPLDetectionInlay3::PrepareCloudStationSlices(CObjPtCloud& cloud, CObjPtCloud& stations,
                                                      std::vector<CORVAPLInlaySlice>& slices)
{
    const float d = cloud.GetAveragePointDistance();
    return PrepareStationSlices(stations, slices, [&](CORVAPLInlaySlice& slice) {
        SampleSliceProfile(slice, d);
        SortSliceProfile(slice, d);
    });
}

// For a mesh the profile comes from one thinning step, scaled by the average edge length, with no
// sorting step.
int CORVAPLDetectionInlay3::PrepareMeshStationSlices(CObjTriMesh& mesh, CObjPtCloud& stations,
                                                     std::vector<CORVAPLInlaySlice>& slices)
{
    const float e = mesh.GetAverageEdgeLength();
    return PrepareStationSlices(stations, slices, [&](CORVAPLInlaySlice& slice) { ThinSliceProfile(slice, e); });
}

// Makes the profile start at the end nearer to the reference, so that profiles along the curve run
// the same way. Squared distances are enough for the comparison: with ends 5 and 2 away, 25 > 4
// reverses the order. A tie leaves it unchanged, and fewer than two points have no direction to
// turn.
void CORVAPLDetectionInlay3::OrientProfileToPoint(CObjPtCloud& profile, const CORVAPt& reference)
{
    const int k = profile.GetNumPoints();
    if (k < 2)
        return;
    const auto d2 = [&](const CORVAPt& p) {
        const float dx = p.x - reference.x, dy = p.y - reference.y, dz = p.z - reference.z;
        return dx * dx + dy * dy + dz * dz;
    };
    if (d2(profile.m_vPoints.front()) > d2(profile.m_vPoints.back()))
        profile.ReverseOrder();
}
