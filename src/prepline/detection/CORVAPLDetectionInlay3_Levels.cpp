// Level contours of the curve-aligned inlay detection: the aligned object cut
// by horizontal planes every 0.2 between the lowest and the highest candidate
// of the curve slices, each level's contour split into connected parts that
// are ordered and turned clockwise (seen from +z), and the bends of the
// contour where the surface is steep taken as candidates (label 7). The
// parts of one level are joined into one level slice in the base frame.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVASortPoints.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"

namespace {

// Room reserved in each cloud section before it is filled; the mesh path gets its curves
// ready-made and does not use it.
constexpr int LevelReserve = 1000;
// Passed to the split of a thinned section into parts. It is an absolute length, unlike the
// sorting and normal radii below, which grow with the spacing of the scan or mesh.
constexpr float PartLinkRadius = 0.2f;
// Shorter parts are dropped in both paths: the cloud path deletes them after the split, the mesh
// path skips the thinned curve.
constexpr int FewestPartPoints = 5;
constexpr float SortRadiusFactor = 5.0f;
constexpr float SortStepFactor = 7.5f;
constexpr float NormalRadiusFactor = 5.0f;
// cos 30 degrees: surfaces steeper than this carry contour angles.
constexpr float SteepCosine = 0.8660254f;
// Arc length followed to each side of a contour point to find the ends of its two arms.
constexpr float ContourArm = 0.3f;
// Angles are kept in degrees and -1 stands for a point without one, so the lower limit also shuts
// out every point that got no angle.
constexpr float BandLow = 10.0f;
constexpr float BandHigh = 160.0f;
// Wider upper limit used only while an open run is carried on past the contour's start. A value of
// 170 ends a run in the main scan but still belongs to the run in that continuation.
constexpr float WrapBandHigh = 177.0f;
constexpr float Degrees = 57.295776f;
constexpr float MeshThinningDivisor = 30.0f;
constexpr int ContourLabel = 7;
constexpr int RunPointLabel = 1;

bool InBand(float value, float high) { return value > BandLow && value < high; }

}   // namespace

// Takes the z range over the candidates of all slices and skips slices that have none. Returns -1
// and leaves both outputs untouched when no candidate exists at all, so a caller must check the
// result before using them.
int CORVAPLDetectionInlay3::GetCandidateHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& lowest,
                                                    float& highest)
{
    bool found = false;
    float lo = 0.0f, hi = 0.0f;
    for (const CORVAPLInlaySlice& slice : slices) {
        if (!slice.Candidates)
            continue;
        for (const CORVAPt& p : slice.Candidates->m_vPoints) {
            // The first point sets both bounds. Starting from the zeros instead would give
            // candidates between 5 and 7 the range 0 to 7.
            if (!found) {
                lo = hi = p.z;
                found = true;
                continue;
            }
            lo = std::min(lo, p.z);
            hi = std::max(hi, p.z);
        }
    }
    if (!found)
        return -1;
    lowest = lo;
    highest = hi;
    return 0;
}

// Cuts first and analyses second; the sections live only for this call. When the cut fails, levels
// keeps whatever it held before, since it is only rewritten at the end of the analysis.
int CORVAPLDetectionInlay3::AddLevelSlicesCloud(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& levels,
                                                float bandWidth, float lowest, float highest)
{
    std::vector<LevelSection> sections;
    if (CutCloudLevels(cloud, sections, bandWidth, lowest, highest) < 0)
        return -1;
    return AnalyzeCloudLevels(cloud, sections, levels) == 0 ? 0 : -1;
}

// Same two steps as for a cloud, but without a band width, because a mesh is intersected exactly
// along each plane instead of collecting points near it.
int CORVAPLDetectionInlay3::AddLevelSlicesMesh(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& levels, float lowest,
                                               float highest)
{
    std::vector<LevelSection> sections;
    if (CutMeshLevels(mesh, sections, lowest, highest) < 0)
        return -1;
    return AnalyzeMeshLevels(mesh, sections, levels) == 0 ? 0 : -1;
}

int CORVAPLDetectionInlay3::CutCloudLevels(CObjPtCloud& cloud, std::vector<LevelSection>& sections, float bandWidth,
                                           float lowest, float highest)
{
    SetStatus("Adding slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    // The cast drops the fraction, so the last plane lies at or below the highest candidate. With
    // heights 1.0 to 2.1 and a spacing of 0.2 the quotient is 5.5, m is 5, and the planes run from
    // 1.0 to 2.0, six in all.
    const int m = static_cast<int>((highest - lowest) / CORVAPLDetectionInlay3::LevelSpacing);
    const float d = cloud.GetAveragePointDistance();
    // Checks the range and the spacing before the grid is asked for, since the cell size is
    // derived from d. Writing the test as !(d > 0) also rejects a NaN spacing.
    if (m < 0 || !(d > 0.0f) || cloud.GetCloudGrid(CORVAPLDetectionInlay3::GridFactor * d) == nullptr) {
        stopwatch.Cancel();
        SetProgress(0);
        SetStatus("Ready");
        return -1;
    }
    CORVAPtCloudFunc cloudFunc;
    // Copies just the CORVABase part of the detector into the helper, so that the helper works
    // with the same base state. The same assignment precedes the use of the other helpers here.
    static_cast<CORVABase&>(cloudFunc) = *this;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i <= m; ++i) {
        // Progress runs on a scale of 1000; the max avoids a division by zero when the range holds
        // a single level and m is 0.
        SetProgress(1000 * i / std::max(m, 1));
        const float point[3] = {0.0f, 0.0f, lowest + static_cast<float>(i) * CORVAPLDetectionInlay3::LevelSpacing};
        auto section = std::make_unique<CObjPtCloud>();
        section->ReservePoints(LevelReserve);
        cloudFunc.ComputePlaneSection(cloud, *section, point, normal, bandWidth, -1.0f);
        // Sections with fewer than three points are left out. The level number i is therefore
        // stored with the section, because its place in the list no longer tells its height.
        if (section->GetNumPoints() > 2) {
            section->ComputeBoundingBox();
            sections.push_back(LevelSection{std::move(section), i});
        }
    }
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return sections.empty() ? -1 : 0;
}

// Works like the cut of a cloud, but one plane can yield several curves and each becomes a section
// of its own with the same level number. Curves of one level stay next to each other in the list,
// which the later merge depends on.
int CORVAPLDetectionInlay3::CutMeshLevels(CObjTriMesh& mesh, std::vector<LevelSection>& sections, float lowest,
                                          float highest)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    const int m = static_cast<int>((highest - lowest) / CORVAPLDetectionInlay3::LevelSpacing);
    const float e = mesh.GetAverageEdgeLength();
    if (m < 0 || !(e > 0.0f) || mesh.GetMeshGrid(CORVAPLDetectionInlay3::GridFactor * e) == nullptr) {
        stopwatch.Cancel();
        SetProgress(0);
        return -1;
    }
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i <= m; ++i) {
        SetProgress(1000 * i / std::max(m, 1));
        const float point[3] = {0.0f, 0.0f, lowest + static_cast<float>(i) * CORVAPLDetectionInlay3::LevelSpacing};
        std::vector<CObjPtCloud*> curves;
        meshFunc.IntersectWithPlaneByGrid(mesh, point, normal, curves, false);
        // The curves arrive as raw pointers and are wrapped at once, so from here on the section
        // list owns and frees them.
        for (CObjPtCloud* curve : curves)
            sections.push_back(LevelSection{std::unique_ptr<CObjPtCloud>(curve), i});
    }
    stopwatch.Stop();
    SetProgress(0);
    return sections.empty() ? -1 : 0;
}

// Works in two passes. The first thins each section and splits it into parts, the second orders
// every kept part into a contour and looks for its bends. kept, partLevels and parts share one
// index, so an entry added to one needs its partner in the others.
int CORVAPLDetectionInlay3::AnalyzeCloudLevels(CObjPtCloud& cloud, std::vector<LevelSection>& sections,
                                               std::vector<CORVAPLInlaySlice>& levels)
{
    SetStatus("Analysing new slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analysing slices");
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    std::vector<CObjPtCloud*> kept;
    std::vector<int32_t> partLevels;
    const size_t count = sections.size();
    for (size_t i = 0; i < count; ++i) {
        SetProgress(static_cast<int>(1000 * i / count));
        CObjPtCloud& section = *sections[i].Cloud;
        CObjPtCloud sampled;
        section.ComputeBoundingBox();
        cloudFunc.SpaceSample(section, sampled, SamplingFactor * section.GetAveragePointDistance(),
                              CORVAPtCloudFunc::PositionMean, 0);
        sampled.ComputeBoundingBox();
        std::vector<CObjPtCloud*> parts;
        // The parts come back as raw pointers that this method must release: each one is either
        // put into kept, and later owned by a slice, or deleted on the spot.
        cloudFunc.SplitIntoParts(sampled, parts, PartLinkRadius);
        for (CObjPtCloud* part : parts) {
            if (part->GetNumPoints() >= FewestPartPoints) {
                part->ComputeBoundingBox();
                // The field is used here to carry the level number along with the part's points.
                part->m_nScanGridSize = sections[i].Level;
                kept.push_back(part);
                partLevels.push_back(sections[i].Level);
            } else {
                delete part;
            }
        }
    }
    const float d = cloud.GetAveragePointDistance();
    std::vector<CORVAPLInlaySlice> parts(kept.size());
    CORVASortPoints sorter;
    static_cast<CORVABase&>(sorter) = *this;
    for (size_t k = 0; k < kept.size(); ++k) {
        SetProgress(static_cast<int>(1000 * k / kept.size()));
        CORVAPLInlaySlice& part = parts[k];
        // Hands the raw pointer over to the slice. Section keeps the points as they were split
        // off, while Polyline receives the sorted copy that all index-based steps work on.
        part.Section.reset(kept[k]);
        part.Polyline = std::make_unique<CObjPtCloud>();
        sorter.SortCloud(*part.Section, *part.Polyline, SortStepFactor * d, SortRadiusFactor * d);
        // Only the source of the surface normals differs between cloud and mesh, so the angle step
        // is passed in as a function and the rest of the part analysis is shared.
        AnalyzeContourPart(part, [&](CORVAPLInlaySlice& contour) { ComputeContourAngles(contour, cloud); });
    }
    MergeLevelParts(parts, partLevels, levels);
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}

// One pass is enough here, since each curve is already a connected, ordered part. It is thinned
// along its length to a thirtieth of the average edge length, so an edge length of 0.3 gives
// points about 0.01 apart.
int CORVAPLDetectionInlay3::AnalyzeMeshLevels(CObjTriMesh& mesh, std::vector<LevelSection>& sections,
                                              std::vector<CORVAPLInlaySlice>& levels)
{
    SetStatus("Analysing new slices...");
    ScopedStopwatch stopwatch(m_pMonitor, "Analysing slices");
    const float x = mesh.GetAverageEdgeLength() / MeshThinningDivisor;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    std::vector<CORVAPLInlaySlice> parts;
    std::vector<int32_t> partLevels;
    const size_t count = sections.size();
    for (size_t i = 0; i < count; ++i) {
        SetProgress(static_cast<int>(1000 * i / count));
        auto thinned = std::make_unique<CObjPtCloud>();
        cloudFunc.SamplePolylineByDistance(*sections[i].Cloud, *thinned, x, CORVAPtCloudFunc::PositionMean);
        thinned->m_nScanGridSize = sections[i].Level;
        thinned->ComputeBoundingBox();
        thinned->m_fAvgPointDistance = x;
        // Leaves before parts and partLevels grow, which keeps the two lists in step.
        if (thinned->GetNumPoints() < FewestPartPoints)
            continue;
        // The reference holds only until the next emplace_back may move the elements, so it is
        // used within this pass of the loop and not kept.
        CORVAPLInlaySlice& part = parts.emplace_back();
        partLevels.push_back(sections[i].Level);
        // The copy has to be made before the move below empties thinned. Two clouds are needed
        // because the polyline may be reversed and given new normals, while the section stays as
        // it was thinned.
        part.Polyline = std::make_unique<CObjPtCloud>(*thinned);
        part.Section = std::move(thinned);
        AnalyzeContourPart(part, [&](CORVAPLInlaySlice& contour) { ComputeContourAnglesOnMesh(contour, mesh); });
    }
    MergeLevelParts(parts, partLevels, levels);
    stopwatch.Stop();
    SetProgress(0);
    return 0;
}

// The order is fixed: the angle's side depends on the direction of travel, so the contour is
// turned first, and the candidate search reads the angles just stored. The search grids are
// dropped at the end, as the part is only merged afterwards.
void CORVAPLDetectionInlay3::AnalyzeContourPart(CORVAPLInlaySlice& part,
                                                const std::function<void(CORVAPLInlaySlice&)>& computeAngles)
{
    OrientContourClockwise(*part.Polyline);
    computeAngles(part);
    FindContourCandidates(part);
    part.Polyline->DeleteSearchGrids();
    part.Section->DeleteSearchGrids();
}

// Adds up the signed turning angle at every point of the closed contour in the x-y plane. A
// counter-clockwise square has four left turns of 1.571, a sum of 6.283, and is reversed; a
// clockwise one sums to -6.283 and stays. Fewer than three points enclose nothing and are left
// alone.
void CORVAPLDetectionInlay3::OrientContourClockwise(CObjPtCloud& contour)
{
    const std::vector<CORVAPt>& p = contour.m_vPoints;
    const size_t k = p.size();
    if (k < 3)
        return;
    double sum = 0.0;
    for (size_t i = 0; i < k; ++i) {
        const CORVAPt& prev = p[(i + k - 1) % k];
        const CORVAPt& next = p[(i + 1) % k];
        float in[3] = {0, 0, 0}, out[3] = {0, 0, 0};
        const float a[3] = {prev.x, prev.y, 0.0f}, b[3] = {p[i].x, p[i].y, 0.0f}, c[3] = {next.x, next.y, 0.0f};
        PlanarDirection(a, b, in);
        PlanarDirection(b, c, out);
        const float cross = in[0] * out[1] - in[1] * out[0];
        const float dot = in[0] * out[0] + in[1] * out[1];
        float turn;
        // acos loses precision when its argument is near 1 or -1, so nearly straight and nearly
        // reversed turns are taken from the sine. With cross 0.5 and dot -0.866 the turn is 3.142
        // - 0.524 = 2.618, or 150 degrees.
        if (dot > 0.7f)
            turn = std::fabs(std::asin(std::clamp(cross, -1.0f, 1.0f)));
        else if (dot < -0.7f)
            turn = 3.14159265f - std::fabs(std::asin(std::clamp(cross, -1.0f, 1.0f)));
        else
            turn = std::acos(std::clamp(dot, -1.0f, 1.0f));
        // The turn itself is unsigned; the cross product decides its sign, positive for a left
        // turn.
        sum += cross > 0.0f ? turn : -turn;
    }
    if (sum > 0.0)
        contour.ReverseOrder();
}

// Gives an angle only to points on steep surface and leaves -1 everywhere else, so flat ground
// cannot produce candidates. The normals come from the full cloud, not from the contour, whose
// points all lie near one plane.
int CORVAPLDetectionInlay3::ComputeContourAngles(CORVAPLInlaySlice& part, CObjPtCloud& cloud)
{
    CObjPtCloud& contour = *part.Polyline;
    const int k = contour.GetNumPoints();
    part.PointValues.assign(static_cast<size_t>(k), -1.0f);
    if (k <= 2)
        return 0;
    const float radius = NormalRadiusFactor * cloud.GetAveragePointDistance();
    for (int i = 0; i < k; ++i) {
        const CORVAPt& p = contour.m_vPoints[static_cast<size_t>(i)];
        const float position[3] = {p.x, p.y, p.z};
        float n[3];
        // The normal is read only after the estimate has succeeded. Its z part is compared without
        // sign, as a normal may point to either side: (0.6, 0, 0.8) passes with 0.8, a level
        // surface with 1.0 does not.
        if (cloud.EstimateNormalAtPosition(position, radius, n) == 0 && std::fabs(n[2]) <= SteepCosine)
            part.PointValues[static_cast<size_t>(i)] = ContourAngleAt(contour, i);
    }
    return 0;
}

// Takes the normals from WorkCloud; the mesh itself supplies only the edge length for the radius.
// WorkCloud has to be filled before this step, otherwise every value stays -1 and the contour
// yields no candidates.
int CORVAPLDetectionInlay3::ComputeContourAnglesOnMesh(CORVAPLInlaySlice& part, CObjTriMesh& mesh)
{
    CObjPtCloud& contour = *part.Polyline;
    const int k = contour.GetNumPoints();
    part.PointValues.assign(static_cast<size_t>(k), -1.0f);
    if (k <= 2)
        return 0;
    const float e = mesh.GetAverageEdgeLength();
    const float radius = NormalRadiusFactor * e;
    if (WorkCloud.GetNumPoints() == 0 ||
        WorkCloud.GetCloudGrid(CORVAPLDetectionInlay3::GridFactor * WorkCloud.GetAveragePointDistance()) == nullptr)
        return 0;
    for (int i = 0; i < k; ++i) {
        const CORVAPt& p = contour.m_vPoints[static_cast<size_t>(i)];
        const float position[3] = {p.x, p.y, p.z};
        float n[3];
        if (WorkCloud.EstimateNormalAtPosition(position, radius, n) == 0 && std::fabs(n[2]) <= SteepCosine)
            part.PointValues[static_cast<size_t>(i)] = ContourAngleAt(contour, i);
    }
    return 0;
}

// Measures the angle between the two arms that reach along the contour to either side of the
// point. Besides returning it, the method overwrites the point's normal with the bisector of the
// arms, so it changes the contour it measures.
float CORVAPLDetectionInlay3::ContourAngleAt(CObjPtCloud& contour, int index)
{
    std::vector<CORVAPt>& p = contour.m_vPoints;
    const int f = LastIndexWithinArcForwardClosed(contour, index, ContourArm);
    const int b = LastIndexWithinArcBackwardClosed(contour, index, ContourArm);
    CORVAPt& q = p[static_cast<size_t>(index)];
    const float at[3] = {q.x, q.y, q.z};
    const float back[3] = {p[static_cast<size_t>(b)].x, p[static_cast<size_t>(b)].y, p[static_cast<size_t>(b)].z};
    const float front[3] = {p[static_cast<size_t>(f)].x, p[static_cast<size_t>(f)].y, p[static_cast<size_t>(f)].z};
    float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    PlanarDirection(at, back, u);
    PlanarDirection(at, front, v);
    float mx = 0.5f * (u[0] + v[0]), my = 0.5f * (u[1] + v[1]);
    const float length = std::hypot(mx, my);
    // On a straight stretch the two unit arms cancel out and there is no bisector; the normal is
    // then set to zero instead of dividing by zero.
    if (length > 0.0f) {
        mx /= length;
        my /= length;
    } else {
        mx = my = 0.0f;
    }
    q.nx = mx;
    q.ny = my;
    q.nz = 0.0f;
    const float a = std::acos(std::clamp(u[0] * v[0] + u[1] * v[1], -1.0f, 1.0f)) * Degrees;
    // The cross product tells the side of the bend. On a clockwise contour going up and then
    // right, u is (0, -1) and v is (1, 0), the cross product is 1 and the result 90. The mirrored
    // inward corner gives 90 + 180 = 270, which is above both band limits and so is no candidate.
    return u[0] * v[1] - u[1] * v[0] > 0.0f ? a : a + 180.0f;
}

namespace {

float SegmentLength(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

// Walks forward over the closed contour, from the last point on to the first, while the summed
// length stays within arc. With points 0.12 apart and an arc of 0.3 the sums are 0.12, 0.24 and
// 0.36, so the result is index + 2.
int CORVAPLDetectionInlay3::LastIndexWithinArcForwardClosed(const CObjPtCloud& contour, int index, float arc)
{
    const std::vector<CORVAPt>& p = contour.m_vPoints;
    const int k = static_cast<int>(p.size());
    if (k < 2)
        return index;
    float sum = 0.0f;
    int at = index;
    for (int step = 1; step < k; ++step) {
        const int next = (at + 1) % k;
        sum += SegmentLength(p[static_cast<size_t>(at)], p[static_cast<size_t>(next)]);
        // If the very first segment is already longer than the arc, its far end is still returned,
        // so that the arm does not shrink to the point itself.
        if (sum > arc)
            return step == 1 ? next : at;
        at = next;
    }
    return (index + k - 1) % k;
}

int CORVAPLDetectionInlay3::LastIndexWithinArcBackwardClosed(const CObjPtCloud& contour, int index, float arc)
{
    const std::vector<CORVAPt>& p = contour.m_vPoints;
    const int k = static_cast<int>(p.size());
    if (k < 2)
        return index;
    float sum = 0.0f;
    int at = index;
    for (int step = 1; step < k; ++step) {
        const int previous = (at + k - 1) % k;
        sum += SegmentLength(p[static_cast<size_t>(at)], p[static_cast<size_t>(previous)]);
        if (sum > arc)
            return step == 1 ? previous : at;
        at = previous;
    }
    return (index + k - 1) % k;
}

// Looks for runs of neighbouring points whose angle lies in the band and takes one candidate from
// each run it hands on. With two points or fewer it returns before Candidates is created, so the
// pointer stays as it was.
int CORVAPLDetectionInlay3::FindContourCandidates(CORVAPLInlaySlice& part)
{
    const std::vector<float>& v = part.PointValues;
    const int k = static_cast<int>(v.size());
    if (k <= 2)
        return 0;
    part.Candidates = std::make_unique<CObjPtCloud>();
    part.Candidates->ReservePoints(k);
    part.CandidateKinds.clear();
    part.CandidateKinds.reserve(static_cast<size_t>(k));
    part.PointLabels.assign(static_cast<size_t>(k), 0);
    bool leading = true, open = false;
    int start = 0;
    for (int i = 0; i < k; ++i) {
        const bool in = InBand(v[static_cast<size_t>(i)], BandHigh);
        // A run that already covers index 0 may have begun before it, at the end of the list, so
        // its points are passed over until the first one outside the band.
        if (leading) {
            if (!in)
                leading = false;
            continue;
        }
        if (!in) {
            if (open)
                AddContourRunMinimum(part, start, i - 1);
            open = false;
        } else if (!open) {
            open = true;
            start = i;
        }
    }
    // A run open at the last point goes on at index 0. With k = 8 and points 5, 6, 7, 0 and 1 in
    // the band, start is 5 and j stops at 2, so the run 5 to 1 is added as one. If point 0 is
    // outside, j is 0 and the run ends at k - 1.
    if (open) {
        int j = 0;
        while (j < k && InBand(v[static_cast<size_t>(j)], WrapBandHigh))
            ++j;
        if (j < k)
            AddContourRunMinimum(part, start, j == 0 ? k - 1 : j - 1);
    }
    // The flag is still set only if no point fell outside the band; the whole contour is then a
    // single run.
    if (leading)
        AddContourRunMinimum(part, 0, k - 1);
    part.Candidates->ComputeBoundingBox();
    return 0;
}

// Labels all points of a run and adds the one with the smallest angle as candidate. Both ends are
// included and end may be smaller than start when the run passes index 0. Of equal angles the
// first along the run wins.
void CORVAPLDetectionInlay3::AddContourRunMinimum(CORVAPLInlaySlice& part, int start, int end)
{
    const int k = static_cast<int>(part.PointValues.size());
    if (k == 0 || !part.Polyline || part.Polyline->GetNumPoints() != k)
        return;
    if (!part.Candidates)
        part.Candidates = std::make_unique<CObjPtCloud>();
    if (part.PointLabels.size() != static_cast<size_t>(k))
        part.PointLabels.resize(static_cast<size_t>(k), 0);
    // Number of steps from start to end around the contour. For k = 8, start 5 and end 1 it is (8
    // + 1 - 5) % 8 = 4, so five points are visited.
    const int further = ((k + end - start) % k + k) % k;
    int best = start;
    for (int c = 0; c <= further; ++c) {
        const int i = (start + c) % k;
        part.PointLabels[static_cast<size_t>(i)] = RunPointLabel;
        if (part.PointValues[static_cast<size_t>(i)] < part.PointValues[static_cast<size_t>(best)])
            best = i;
    }
    part.Candidates->AddPoint(part.Polyline->m_vPoints[static_cast<size_t>(best)]);
    part.CandidateKinds.push_back(ContourLabel);
}

// Joins neighbouring parts of equal level. Levels 0, 0, 1, 3, 3 give the groups [0, 2), [2, 3) and
// [3, 5), hence three slices: an index in levels is not the level number. Equal levels that are
// not adjacent would end up in separate slices.
void CORVAPLDetectionInlay3::MergeLevelParts(std::vector<CORVAPLInlaySlice>& parts,
                                             const std::vector<int32_t>& partLevels,
                                             std::vector<CORVAPLInlaySlice>& levels)
{
    // A part without a level of its own counts as level -1.
    auto levelOf = [&](size_t i) { return i < partLevels.size() ? partLevels[i] : -1; };
    std::vector<std::pair<size_t, size_t>> groups;   // [first, last)
    for (size_t i = 0; i < parts.size();) {
        const int level = levelOf(i);
        size_t j = i + 1;
        while (j < parts.size() && levelOf(j) == level)
            ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    // Without any parts one empty group remains, so the result still holds one slice whose three
    // clouds exist but have no points.
    if (groups.empty())
        groups.emplace_back(0, 0);
    levels.clear();
    levels.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        CORVAPLInlaySlice& level = levels[g];
        // The contours were cut in the coordinates of the object itself, so the slice gets no
        // placement of its own.
        std::fill(std::begin(level.Rotation), std::end(level.Rotation), 0.0f);
        std::fill(std::begin(level.Translation), std::end(level.Translation), 0.0f);
        level.Section = std::make_unique<CObjPtCloud>();
        level.Polyline = std::make_unique<CObjPtCloud>();
        level.Candidates = std::make_unique<CObjPtCloud>();
        for (size_t i = groups[g].first; i < groups[g].second; ++i) {
            CORVAPLInlaySlice& part = parts[i];
            if (part.Section)
                level.Section->AppendCloud(*part.Section);
            if (part.Polyline)
                level.Polyline->AppendCloud(*part.Polyline);
            if (part.Candidates)
                level.Candidates->AppendCloud(*part.Candidates);
            // Appended in the same order as the points above, so that values keep matching the
            // polyline and kinds keep matching the candidates.
            level.PointValues.insert(level.PointValues.end(), part.PointValues.begin(), part.PointValues.end());
            level.PointLabels.insert(level.PointLabels.end(), part.PointLabels.begin(), part.PointLabels.end());
            level.CandidateKinds.insert(level.CandidateKinds.end(), part.CandidateKinds.begin(),
                                        part.CandidateKinds.end());
        }
        level.Section->ComputeBoundingBox();
        level.Polyline->ComputeBoundingBox();
        level.Candidates->ComputeBoundingBox();
    }
}

// Writes the unit direction from a to b with z ignored and returns the planar distance. From (0,
// 0) to (3, 4) that is (0.6, 0.8, 0) and 5. Coinciding points give a zero vector and 0, not a
// division by zero.
float CORVAPLDetectionInlay3::PlanarDirection(const float* a, const float* b, float* direction)
{
    direction[0] = b[0] - a[0];
    direction[1] = b[1] - a[1];
    direction[2] = 0.0f;
    const float length = std::hypot(direction[0], direction[1]);
    if (length > 0.0f) {
        direction[0] /= length;
        direction[1] /= length;
    }
    return length;
}
