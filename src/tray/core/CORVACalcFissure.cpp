// The fissure search on clouds and meshes, the medial construction, the
// filtering of fissures and the two fissure commands.

#include "tray/core/CORVACalcFissure.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "analysis/curves/CORVACurvatures.h"
#include "core/CCalcFitLine.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Hooks.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAFindBorder.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVANbCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVACalcEquator.h"

namespace {

constexpr uint32_t FissureColour = 0xFF2020;
constexpr float FissurePointSize = 4.0f;
// Draw flags are single bits OR-ed into m_cDrawFlags, so an equator gets 2 | 4 = 6 while a fissure
// gets only the spheres bit.
constexpr uint8_t DrawClosed = 2;
constexpr uint8_t DrawSpheres = 4;
constexpr uint32_t AxisColour = 0x80FF80;
constexpr uint32_t EquatorColour = 0x0000FF;
// The axis line runs from 20 behind the axis point to 10 ahead of it, measured in multiples of the
// direction vector.
constexpr float AxisBack = 20.0f;
constexpr float AxisAhead = 10.0f;

// Cloud search: neighbour radius, cell and split radius in average point
// distances; border angle limit (120°); fissure sampling radius.
constexpr float NeighbourRadiusFactor = 6.0f;
constexpr float GridFactor = 3.0f;
constexpr float NormalFraction = 0.25f;
constexpr float BorderAngleLimit = 2.0943952f;
constexpr float CloudFissureSampleFactor = 1.5f;

// Outline smoothing: window mean, half-width 3, closed, one iteration.
constexpr int SmoothMeanMode = 1;
constexpr unsigned SmoothHalfWidth = 3;

// Medial construction (all in the xy plane).
constexpr float Tiny = 1e-6f;
constexpr int MinIndexGap = 4;
constexpr int FitHalfWindow = 3;
constexpr float NormalCosLimit = -0.5f;    // -cos 60°
constexpr float InsideFactor2 = 0.9025f;   // (0.95)²

float Clamp01(float t) { return std::min(1.0f, std::max(0.0f, t)); }

// Removes entry i by moving the last entry into its place.
template <typename T>
void SwapRemove(std::vector<T*>& list, size_t i)
{
    // The order of the list is lost. The caller deletes entry i first and then looks at index i
    // again, because another entry now sits there; i must be a valid index.
    list[i] = list.back();
    list.pop_back();
}

// For lists that own their clouds. Clearing afterwards leaves no dangling pointers, so a second
// call on the same list does nothing.
void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* c : clouds)
        delete c;
    clouds.clear();
}

}   // namespace

CORVACalcFissure::CORVACalcFissure() = default;
CORVACalcFissure::~CORVACalcFissure() = default;

void CORVACalcFissure::Log(const char* format, ...)
{
    if (m_pMonitor == nullptr)
        return;
    // vsnprintf never writes past the buffer: a longer message is cut to 511 characters plus the
    // terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_pMonitor->Log(buffer);
}

// ---- cloud search -----------------------------------------------------------

int CORVACalcFissure::SelectByCurvature(CORVANbCloud& neighbours, const std::vector<float>& values, float threshold,
                                        CObjPtCloud& output)
{
    CObjPtCloud* cloud = neighbours.GetCloud();
    if (cloud == nullptr)
        return -1;
    // Values and points are paired by index; points beyond the end of a shorter value list are not
    // selected.
    const size_t n = std::min(values.size(), cloud->m_vPoints.size());
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = cloud->m_vPoints[i];
        // FindCloudFissures sets every tag to -1 before the estimation, so a point must have had
        // its tag raised since then as well as reach the threshold.
        if (p.tag >= 0 && values[i] >= threshold)
            output.AddPoint(p);
    }
    output.ComputeBoundingBox();
    return output.GetNumPoints() > 0 ? 0 : -1;
}

// Smooths the border into an outline, traces the medial points between its sides and thins them by
// averaging within sampleRadius. The caller owns the returned cloud; null means that no medial
// point was found.
CObjPtCloud* CORVACalcFissure::TraceFissure(CObjPtCloud& region, CObjPtCloud& border, float sampleRadius)
{
    CObjPtCloud outline;
    CORVASmoother().SmoothPolyline(border, SmoothMeanMode, SmoothHalfWidth, 1, outline, 1, -1.0f);
    // The medial construction finds the circles inside the region only on a
    // counter-clockwise outline; a cloud border comes in either orientation.
    CORVAPtCloudFunc().MakeCounterClockwise(outline);
    CObjPtCloud medial;
    TraceMedialLine(region, outline, medial);
    if (medial.GetNumPoints() == 0)
        return nullptr;
    auto fissure = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc().SpaceSample(medial, *fissure, sampleRadius, CORVAPtCloudFunc::PositionMean, 0);
    fissure->ComputeBoundingBox();
    return fissure.release();
}

// Returns 1 for a part with too few points (SmallRegionLimit itself still counts as too few), -1
// when no border or no medial line is found, and 0 after appending one fissure that the caller of
// the search owns.
int CORVACalcFissure::AnalyseCloudPart(CObjPtCloud& part, float spacing, std::vector<CObjPtCloud*>& fissures)
{
    if (part.GetNumPoints() <= SmallRegionLimit)
        return 1;
    part.ComputeBoundingBox();
    CObjPtCloud border;
    if (CORVAFindBorder().FindBorder(&part, GridFactor * spacing, BorderAngleLimit, border, 1) != 0)
        return -1;
    CObjPtCloud* fissure = TraceFissure(part, border, CloudFissureSampleFactor * spacing);
    if (fissure == nullptr)
        return -1;
    fissures.push_back(fissure);
    return 0;
}

// Keeps the strongly curved points, splits them into connected parts and traces one fissure per
// part. Results are appended to the list, and 0 means at least one was added; parts that fail do
// not stop the others.
int CORVACalcFissure::FindCloudFissures(CObjPtCloud& source, std::vector<CObjPtCloud*>& fissures)
{
    if (source.GetNumPoints() < 2)
        return -1;
    // The estimation writes normals and tags: work on a copy.
    CObjPtCloud cloud(source);
    cloud.ComputeBoundingBox();
    const float a = cloud.GetAveragePointDistance();
    // Written as a negation so that a NaN distance is rejected along with zero.
    if (!(a > 0.0f))
        return -1;
    cloud.GetCloudGrid(GridFactor * a);
    // The threshold falls linearly as the cloud gets coarser: 0.013 up to a distance of 0.04,
    // 0.009 from 0.1 upwards. A distance of 0.07 gives t = 0.5 and a threshold of 0.011.
    const float t = Clamp01((a - 0.04f) / 0.06f);
    const float threshold = 0.013f - 0.004f * t;
    Log("AvgPtDist: %f, CurvThres: %f\n", static_cast<double>(a), static_cast<double>(threshold));

    // Starting at -1, below any threshold used here, keeps points that the estimation does not
    // fill out of the selection.
    std::vector<float> values(cloud.m_vPoints.size(), -1.0f);
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = -1;
    orvena::platform::Status().SetText(0, "Calculating neighbors...");
    CORVANbCloud neighbours(cloud, NeighbourRadiusFactor * a, -1.0f);
    orvena::platform::Status().SetText(0, "Calculating normals...");
    neighbours.EstimateNormals(NormalFraction, 1);
    orvena::platform::Status().SetText(0, "Calculating curvature values...");
    neighbours.EstimateCurvatures(values);

    CObjPtCloud selected;
    if (SelectByCurvature(neighbours, values, threshold, selected) != 0)
        return -1;

    orvena::platform::Status().SetText(0, "Splitting...");
    // The spacing is measured again on the selected points alone; this g, not a, sets the split
    // radius, the border search and the sampling of the fissures.
    const float g = selected.GetAveragePointDistance();
    if (!(g > 0.0f))
        return -1;
    selected.GetCloudGrid(GridFactor * g);
    std::vector<CObjPtCloud*> parts;
    CORVAPtCloudFunc().SplitIntoParts(selected, parts, GridFactor * g);

    // The list may already hold entries from the caller, so success is judged by growth and not by
    // the list being non-empty.
    const size_t before = fissures.size();
    int small = 0;
    const int count = static_cast<int>(parts.size());
    for (int i = 0; i < count; ++i) {
        orvena::platform::Status().SetText(0, StrPrintf("Analyze border %d/%d...", i + 1, count));
        // Only the result 1 is counted; a part whose border or medial line fails shows up neither
        // in this count nor as an error.
        if (AnalyseCloudPart(*parts[static_cast<size_t>(i)], g, fissures) == 1)
            ++small;
    }
    Log("%d/%d parts too small\n", small, count);
    DeleteAll(parts);
    return fissures.size() > before ? 0 : -1;
}

// ---- mesh search ------------------------------------------------------------

int CORVACalcFissure::AnalyseMeshPart(CObjTriMesh& part, std::vector<CObjPtCloud*>& fissures)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud samples;
    // The medial construction needs a point region with a grid, so the part is sampled to points;
    // the size limit applies to these samples and not to the triangles.
    meshFunc.SampleMeshToCloud(part, MeshSampleResolution, samples);
    if (samples.GetNumPoints() <= SmallRegionLimit)
        return 1;
    part.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(part, loops, 0);
    // The loop with the most points stands for the outline, whatever its length, and the first one
    // wins a tie. The other loops, such as those around holes, take no part.
    CObjPtCloud* longest = nullptr;
    for (CObjPtCloud* loop : loops)
        if (longest == nullptr || loop->GetNumPoints() > longest->GetNumPoints())
            longest = loop;
    CObjPtCloud border;
    // Copied because the loops are deleted before the border is used.
    if (longest != nullptr)
        border = *longest;
    DeleteAll(loops);
    if (border.GetNumPoints() == 0)
        return -1;
    CObjPtCloud* fissure = TraceFissure(samples, border, MeshFissureSampleRadius);
    if (fissure == nullptr)
        return -1;
    fissures.push_back(fissure);
    return 0;
}

// The mesh counterpart of FindCloudFissures with the same result rule. It works on the caller's
// mesh directly and overwrites the tags of all its triangles.
int CORVACalcFissure::FindMeshFissures(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& fissures)
{
    if (mesh.GetNumTriangles() == 0)
        return -1;
    orvena::platform::Status().SetText(0, "Calculating curvature...");
    std::vector<CSectionCurvature> records;
    CORVACurvatures().ComputeAllSectionCurvatures(mesh, MeshSections, MeshSectionLength, records);
    orvena::platform::Status().SetText(0, "Ready");

    // A negative index turns into a huge size_t and fails the range check, so it selects nothing.
    // Strong negative curvature, below the limit, marks a valley.
    const auto selects = [&records](int32_t v) {
        const auto k = static_cast<size_t>(v);
        return k < records.size() && records[k].valid != 0 && records[k].minNegative < MeshCurvatureLimit;
    };
    // One selected corner is enough to keep a triangle, which widens the region by the triangles
    // around each selected vertex. The tag -1 marks the others as deleted for the copy below.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = (selects(tri.i0) || selects(tri.i1) || selects(tri.i2)) ? 0 : -1;
    CObjTriMesh selected;
    mesh.CopyWithoutDeletedTriangles(selected);
    if (selected.GetNumTriangles() == 0)
        return -1;
    selected.ComputeBoundingBox();

    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> parts;
    meshFunc.GetConnectedParts(selected, parts);
    const size_t before = fissures.size();
    int small = 0;
    const int count = static_cast<int>(parts.size());
    for (int i = 0; i < count; ++i) {
        orvena::platform::Status().SetText(0, StrPrintf("Analyze border %d/%d...", i + 1, count));
        if (AnalyseMeshPart(*parts[static_cast<size_t>(i)], fissures) == 1)
            ++small;
    }
    Log("%d/%d parts too small\n", small, count);
    for (CObjTriMesh* part : parts)
        delete part;
    return fissures.size() > before ? 0 : -1;
}

// ---- medial construction ----------------------------------------------------

void CORVACalcFissure::TraceMedialLine(CObjPtCloud& region, const CObjPtCloud& outline, CObjPtCloud& output)
{
    // For each outline point P the code looks for the smallest circle that touches the outline at
    // P and meets an opposite stretch of it. The centre of that circle is a medial point if no
    // outline point lies well inside it, and it takes its height from the region. The box computed
    // here supplies the starting height for that last step.
    region.ComputeBoundingBox();
    const float a = region.GetAveragePointDistance();
    CORVACloudGrid* grid = a > 0.0f ? region.GetCloudGrid(GridFactor * a) : nullptr;
    const int n = outline.GetNumPoints();
    // Without a usable spacing or with fewer than three outline points nothing is added;
    // TraceFissure takes an empty output as failure.
    if (grid == nullptr || n < 3) {
        output.ComputeBoundingBox();
        return;
    }
    const std::vector<CORVAPt>& B = outline.m_vPoints;
    // Wraps indices around the closed outline, negative ones too: with n = 10, at(-1) gives (-1 +
    // 10) % 10 = 9.
    const auto at = [&B, n](int i) -> const CORVAPt& { return B[static_cast<size_t>(((i % n) + n) % n)]; };

    // Inward normals (for a counter-clockwise outline) in the xy plane.
    std::vector<float> nx(static_cast<size_t>(n), 0.0f), ny(static_cast<size_t>(n), 0.0f);
    std::vector<uint8_t> valid(static_cast<size_t>(n), 0);
    CCalcFitLine fitter;
    std::vector<CORVAPt> window(2 * FitHalfWindow + 1);
    for (int i = 0; i < n; ++i) {
        // The chord from the previous to the next point gives the direction of travel. If the two
        // coincide there is no such direction, and the point stays invalid and is left out as P
        // and as Q.
        const float cx = at(i + 1).x - at(i - 1).x;
        const float cy = at(i + 1).y - at(i - 1).y;
        if (std::sqrt(cx * cx + cy * cy) < Tiny)
            continue;
        float centre[3] = {0.0f, 0.0f, 0.0f};
        for (int k = -FitHalfWindow; k <= FitHalfWindow; ++k) {
            window[static_cast<size_t>(k + FitHalfWindow)] = at(i + k);
            centre[0] += at(i + k).x / (2 * FitHalfWindow + 1);
            centre[1] += at(i + k).y / (2 * FitHalfWindow + 1);
            centre[2] += at(i + k).z / (2 * FitHalfWindow + 1);
        }
        float lineCentre[3], d[3];
        if (fitter.FitLine(window, centre, lineCentre, d) != 0)
            continue;
        // A fitted line has no preferred sense, so it is turned to agree with the chord; otherwise
        // the normal could point out of the region.
        if (d[0] * cx + d[1] * cy < 0.0f) {
            d[0] = -d[0];
            d[1] = -d[1];
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        if (length <= Tiny)
            continue;
        // A quarter turn to the left: travel along (1, 0) gives the normal (0, 1). The left side
        // is the inside only on a counter-clockwise outline, which TraceFissure ensures.
        nx[static_cast<size_t>(i)] = -d[1] / length;
        ny[static_cast<size_t>(i)] = d[0] / length;
        valid[static_cast<size_t>(i)] = 1;
    }

    float box[6];
    region.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    for (int i = 0; i < n; ++i) {
        const auto iu = static_cast<size_t>(i);
        if (!valid[iu])
            continue;
        const CORVAPt& P = B[iu];
        float best = 0.0f;
        bool found = false;
        for (int j = 0; j < n; ++j) {
            const auto ju = static_cast<size_t>(j);
            // Points close to P in index lie on the same stretch of outline and would give a
            // circle set by local bending or noise instead of the width of the region.
            if (!valid[ju] || std::abs(i - j) < MinIndexGap)
                continue;
            const CORVAPt& Q = B[ju];
            const float qx = Q.x - P.x, qy = Q.y - P.y;
            // C is how far Q lies from P along the inward normal. A circle through P with its
            // centre at P + r * n passes through Q when |q|² = 2 * r * C. With n = (0, 1) and q =
            // (3, 3), C = 3 and r = 18 / 6 = 3, so the centre is (0, 3) from P.
            const float C = qx * nx[iu] + qy * ny[iu];
            // Q lies on the tangent at P, where the radius would grow without bound.
            if (std::fabs(2.0f * C) < Tiny)
                continue;
            const float r = (qx * qx + qy * qy) / (2.0f * C);
            // A negative radius means that Q is on the outer side of the tangent.
            if (r < 0.0f)
                continue;
            const float mx = P.x + r * nx[iu], my = P.y + r * ny[iu];
            const float ux = Q.x - mx, uy = Q.y - my;
            const float ul = std::sqrt(ux * ux + uy * uy);
            if (ul < Tiny)
                continue;
            // The direction from the centre to Q should run against the inward normal at Q.
            // Exactly opposite gives -1; above -0.5 the two are more than 60° away from that, so
            // the circle would cut the outline at Q instead of touching it.
            if ((ux * nx[ju] + uy * ny[ju]) / ul > NormalCosLimit)
                continue;
            // Circles touching the same tangent at P from the same side are nested, so the
            // smallest one is the first to meet the outline.
            if (!found || r < best) {
                best = r;
                found = true;
            }
        }
        if (!found)
            continue;
        const float mx = P.x + best * nx[iu], my = P.y + best * ny[iu];
        // Allows outline points to reach 5% into the circle, so that noise does not discard it.
        // For a radius of 2 the limit is 3.61, a distance of 1.9; P and Q themselves lie at the
        // full radius and pass.
        const float limit2 = InsideFactor2 * best * best;
        bool inside = true;
        // Runs over the whole outline, including points skipped above for their index, normal or
        // angle, since these may still lie inside the circle.
        for (const CORVAPt& O : B) {
            const float dx = O.x - mx, dy = O.y - my;
            if (dx * dx + dy * dy < limit2) {
                inside = false;
                break;
            }
        }
        if (!inside)
            continue;
        // Searches downwards from the top of the region's box. A centre with no region point found
        // along the line, for example over a gap, is dropped.
        const float start[3] = {mx, my, box[5]};
        const CORVAPt* top = grid->FindNearestPointAlongLine(start, down, a * a);
        if (top == nullptr)
            continue;
        // Only the height comes from the point found; x and y stay at the circle's centre, so the
        // line is not snapped to the cloud points.
        const float position[3] = {mx, my, top->z};
        output.AddPoint(CORVAPt::At(position, 0));
    }
    output.ComputeBoundingBox();
}

// ---- filtering --------------------------------------------------------------

void CORVACalcFissure::RemoveLowFissures(std::vector<CObjPtCloud*>& fissures, CORVAObject& reference)
{
    float centre[3];
    reference.GetCenter(centre);
    const int before = static_cast<int>(fissures.size());
    int removed = 0;
    for (size_t i = 0; i < fissures.size();) {
        float box[6];
        fissures[i]->ComputeBoundingBox();
        fissures[i]->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // Compares the highest point of the fissure with the centre of the reference, so a fissure
        // that only partly lies below it is kept. For stumps the reference is the equator.
        if (box[5] < centre[2]) {
            delete fissures[i];
            // The index stays put, because the entry moved here has not been checked yet.
            SwapRemove(fissures, i);
            ++removed;
        } else {
            ++i;
        }
    }
    Log("%d of %d Fissures too low\n", removed, before);
}

int CORVACalcFissure::FilterAndMergeFissures(std::vector<CObjPtCloud*>& fissures, CORVAObject& reference,
                                             CObjPtCloud& merged)
{
    // Takes over the clouds in the list and leaves it empty. It returns 0 even if no fissure
    // survives the two filters; merged is then left as it was passed in.
    const int before = static_cast<int>(fissures.size());
    int removed = 0;
    for (size_t i = 0; i < fissures.size();) {
        if (fissures[i]->GetNumPoints() < MinFissurePoints) {
            delete fissures[i];
            SwapRemove(fissures, i);
            ++removed;
        } else {
            ++i;
        }
    }
    Log("%d of %d Fissures too small\n", removed, before);
    // Runs after the size filter, so the count in its log message covers only the fissures that
    // were large enough.
    RemoveLowFissures(fissures, reference);
    if (!fissures.empty())
        CORVAEditFunc().MergeClouds(fissures, merged);
    DeleteAll(fissures);
    return 0;
}

namespace {

// One view shared by all CORVACalcFissure objects. As a local static it is constructed on first
// use, whatever the initialisation order of other globals.
CORVACalcFissure::PointValueView& PointValueViewSlot()
{
    static CORVACalcFissure::PointValueView view;
    return view;
}

// The tag of one value: value x 1000, truncated, never negative.
int32_t PointValueTag(float value)
{
    const double scaled = static_cast<double>(value) * 1000.0;
    // Catches zero, negative values and NaN alike. A value of 0.0125 gives 12.5 and becomes the
    // tag 12.
    if (!(scaled > 0.0))
        return 0;
    // Converting a double beyond the int32_t range is undefined behaviour, so large values and
    // infinity are capped first.
    if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(scaled);
}

}   // namespace

// Hands back the previous view so that a caller can restore it later; an empty function removes
// the view.
CORVACalcFissure::PointValueView CORVACalcFissure::SetPointValueView(PointValueView view)
{
    return std::exchange(PointValueViewSlot(), std::move(view));
}

// Works on a copy, so the tags of the given cloud stay unchanged. Points without a value get the
// tag 0. Without a document nothing happens and null is returned.
CObjPtCloud* CORVACalcFissure::ShowPointValues(CObjPtCloud& cloud, const std::vector<float>& values)
{
    if (m_pDoc == nullptr)
        return nullptr;
    auto copy = std::make_unique<CObjPtCloud>();
    *copy = cloud;
    for (size_t i = 0; i < copy->m_vPoints.size(); ++i)
        copy->m_vPoints[i].tag = i < values.size() ? PointValueTag(values[i]) : 0;
    copy->ComputeBoundingBox();
    // Must come before AddObject, or the new cloud would be hidden together with the others.
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
        o->SetVisible(0);
    CObjPtCloud* shown = copy.release();
    m_pDoc->AddObject(nullptr, shown, 1);
    shown->SetName(cloud.GetName());
    shown->SetStatus(cloud.GetStatus());
    if (PointValueViewSlot())
        PointValueViewSlot()(*shown);
    else
        orvena::hooks::ReportNotInstalled("Point-value view");
    m_pDoc->UpdateAllViews(0);
    return shown;
}

// ---- stump fissures ---------------------------------------------------------

int CORVACalcFissure::FindCloudStumpFissure(CObjPtCloud& cloud, float point[3], float direction[3],
                                            CObjPtCloud& equator, CObjPtCloud& fissure)
{
    // The equator comes first because its centre is the height reference for the filter below. Its
    // error code is passed on unchanged, and point, direction and equator may already be filled
    // when the fissure search then fails.
    const int code = CORVACalcEquator().CalcEquatorOfCloud(cloud, equator, point, direction, 0);
    if (code != 0)
        return code;
    std::vector<CObjPtCloud*> found;
    if (FindCloudFissures(cloud, found) != 0) {
        DeleteAll(found);
        return -1;
    }
    return FilterAndMergeFissures(found, equator, fissure);
}

int CORVACalcFissure::FindMeshStumpFissure(CObjTriMesh& mesh, float point[3], float direction[3], CObjPtCloud& equator,
                                           CObjPtCloud& fissure)
{
    const int code = CORVACalcEquator().CalcEquatorOfMesh(mesh, equator, point, direction, 0);
    if (code != 0)
        return code;
    std::vector<CObjPtCloud*> found;
    if (FindMeshFissures(mesh, found) != 0) {
        DeleteAll(found);
        return -1;
    }
    return FilterAndMergeFissures(found, equator, fissure);
}

// ---- commands ---------------------------------------------------------------

void CORVACalcFissure::CalcFissures(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc == nullptr)
        return;
    // Opened once before the loop, so the additions for the whole selection belong to one undo
    // step.
    m_pDoc->BeginUndoStep("Calc Fissures");
    orvena::platform::Status().SetText(0, "Calculating fissures...");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        for (CORVAObject* object : selection) {
            if (object == nullptr)
                continue;
            std::vector<CObjPtCloud*> fissures;
            // An object that is neither cloud nor mesh keeps this value and is reported like a
            // failed search; a null entry is skipped silently.
            int result = -1;
            if (object->GetKind() == kindPtCloud)
                result = FindCloudFissures(static_cast<CObjPtCloud&>(*object), fissures);
            else if (object->GetKind() == kindTriMesh)
                result = FindMeshFissures(static_cast<CObjTriMesh&>(*object), fissures);
            if (result != 0) {
                orvena::platform::Ui().Message(
                    StrPrintf("Could not find fissures in object %s", object->GetName().c_str()));
                DeleteAll(fissures);
                continue;
            }
            for (size_t i = 0; i < fissures.size(); ++i) {
                CObjPtCloud* fissure = fissures[i];
                m_pDoc->AddObject(object, fissure, 1);
                // The name counts from 1 within each object, while the mosaic index below counts
                // from 0.
                fissure->SetStatus(StrPrintf("Fissure %d", static_cast<int>(i) + 1));
                fissure->SetColor(FissureColour);
                fissure->SetPointSize(FissurePointSize);
                fissure->m_cDrawFlags |= DrawSpheres;
                fissure->SetMosaicIndex(static_cast<int>(i));
            }
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
}

// Unlike CalcFissures, which adds every fissure found, this adds one merged and filtered fissure
// per object, together with the axis and the equator that the filtering relied on.
void CORVACalcFissure::CalcFissure(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc == nullptr)
        return;
    m_pDoc->BeginUndoStep("Calc Fissure");
    orvena::platform::Status().SetText(0, "Calculating fissure...");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        for (CORVAObject* object : selection) {
            if (object == nullptr)
                continue;
            // Held by smart pointers until added, so a failed object frees all three and leaves
            // nothing in the document.
            auto line = std::make_unique<CObjLine>(0);
            auto equator = std::make_unique<CObjPtCloud>();
            auto fissure = std::make_unique<CObjPtCloud>();
            float P[3] = {0.0f, 0.0f, 0.0f}, d[3] = {0.0f, 0.0f, 1.0f};
            int result = -1;
            if (object->GetKind() == kindPtCloud)
                result = FindCloudStumpFissure(static_cast<CObjPtCloud&>(*object), P, d, *equator, *fissure);
            else if (object->GetKind() == kindTriMesh)
                result = FindMeshStumpFissure(static_cast<CObjTriMesh&>(*object), P, d, *equator, *fissure);
            if (result != 0) {
                orvena::platform::Ui().Message(
                    StrPrintf("Could not find fissure in object %s", object->GetName().c_str()));
                continue;
            }
            // With P at the origin and d = (0, 0, 1) the line runs from z = -20 to z = 10.
            line->SetStartPoint(P[0] - AxisBack * d[0], P[1] - AxisBack * d[1], P[2] - AxisBack * d[2]);
            line->SetEndPoint(P[0] + AxisAhead * d[0], P[1] + AxisAhead * d[1], P[2] + AxisAhead * d[2]);
            CObjLine* addedLine = line.release();
            m_pDoc->AddObject(object, addedLine, 1);
            addedLine->ComputeBoundingBox();
            addedLine->SetStatus("Axis");
            addedLine->SetColor(AxisColour);
            addedLine->SetPointSize(2.0f);
            CObjPtCloud* addedEquator = equator.release();
            m_pDoc->AddObject(object, addedEquator, 1);
            addedEquator->SetStatus("Equator");
            addedEquator->SetColor(EquatorColour);
            addedEquator->SetDisplayMode(dispPolyline);
            addedEquator->SetPointSize(2.0f);
            addedEquator->m_cDrawFlags |= DrawClosed | DrawSpheres;
            // Reached whenever the search returned 0, so the cloud added here can be empty if the
            // filters removed every fissure.
            CObjPtCloud* addedFissure = fissure.release();
            m_pDoc->AddObject(object, addedFissure, 1);
            addedFissure->SetStatus("Fissure");
            addedFissure->SetColor(FissureColour);
            addedFissure->SetPointSize(FissurePointSize);
            addedFissure->m_cDrawFlags |= DrawSpheres;
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
}
