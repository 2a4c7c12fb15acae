// The occlusal rim's curve, outline, lowered ends, meshes and finishing.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Vec3.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"
#include "volume/grids/CORVADualContour.h"

using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

// p + s·d into out.
void AddScaled(const float* p, const float* d, float s, float* out)
{
    // Each component is read before it is written, so out may be the same array as p.
    // FindSurfaceBelow's callers and the end lowering rely on that to shift a point in place.
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] + s * d[k];
}

float Distance(const float* a, const float* b)
{
    float d[3];
    Sub3(a, b, d);
    return std::sqrt(Dot3(d, d));
}

// The points a + (b - a)·k / 9 for k = 1 to 8: the inner points of ten
// evenly spaced ones from a to b.
void AddCapPoints(const float* a, const float* b, CObjPtCloud& outline)
{
    for (int k = 1; k <= 8; ++k) {
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = a[c] + (b[c] - a[c]) * static_cast<float>(k) / 9.0f;
        outline.AddPoint(CORVAPt::At(p));
    }
}

}   // namespace

// Without a tool window a box counts as unchecked, so the outline can still be built and its ends
// stay level.
bool CKerbixBiteRimDlg::IsChecked(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->GetCheck(id) == 1;
}

int CKerbixBiteRimDlg::GetNotchType() const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetCurrentItem(IdNotchType) : 0;
}

// The base point is the mesh vertex with the smallest signed height over the rim plane. Without a
// mesh, or with an empty one, the former base point stays.
void CKerbixBiteRimDlg::FindBasePoint()
{
    if (!m_pBaseMesh)
        return;
    bool found = false;
    float lowest = 0.0f;
    for (const CORVAPt& v : m_pBaseMesh->m_vPoints) {
        const float d = m_pMathCore->SignedDistancePointPlane(&v.x, m_fRimPlanePoint, m_fOcclusalNormal);
        if (!found || d < lowest) {
            lowest = d;
            Copy3(&v.x, m_fBasePoint);
            found = true;
        }
    }
}

// Resamples the curve, flattens it onto the rim plane and gives it fresh control points before the
// editor receives it. The mesh is cleared here because BuildRimMesh appends to it.
int CKerbixBiteRimDlg::InitRim()
{
    if (!m_pRimCurve)
        return 0;
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleOpenPolylineByCount(*m_pRimCurve, resampled, Samples, true);
    m_pRimCurve->Clear();
    for (const CORVAPt& p : resampled.m_vPoints) {
        float foot[3];
        m_pMathCore->ProjectPointOnPlane(&p.x, m_fRimPlanePoint, m_fOcclusalNormal, foot);
        CORVAPt point = CORVAPt::At(foot, -1);
        point.colour = CurveColour;
        m_pRimCurve->AddPoint(point);
    }
    m_pRimCurve->ComputeBoundingBox();
    MarkControlPoints(*m_pRimCurve);
    m_ControlPointEditor.SetCurve(m_pRimCurve, m_fOcclusalNormal, 0);
    m_ControlPointEditor.Attach(m_pRimCurve, m_fOcclusalNormal);
    BuildRimOutline(false);
    m_RimMesh.Clear();
    BuildRimMesh(false);
    return 0;
}

// A tag of 0 or more makes a curve point a control point, and -1 an ordinary one. With a length of
// 25 and a spacing of 10, n is 2 and the spacing is stretched to 25 / 3 = 8.33. Tags 0, 1 and 2 go
// to the first points past 0, 8.33 and 16.67, and the last point gets 3. Tag 0 therefore sits just
// after the start, not on point 0.
void CKerbixBiteRimDlg::MarkControlPoints(CObjPtCloud& curve)
{
    std::vector<CORVAPt>& p = curve.m_vPoints;
    for (CORVAPt& point : p)
        point.tag = -1;
    if (p.empty())
        return;
    CORVAPtCloudFunc func;
    const float length = func.GetPolylineLength(curve, false);
    const int n = static_cast<int>(length / ControlPointSpacing);
    const float spacing = length / static_cast<float>(n + 1);
    float s = 0.0f;
    int i = 0;
    for (size_t k = 0; k + 1 < p.size() && i <= n; ++k) {
        s += Distance(&p[k].x, &p[k + 1].x);
        if (s > static_cast<float>(i) * spacing)
            p[k + 1].tag = i++;
    }
    p.back().tag = i;
}

// Shifts the rim plane from the occlusal plane, then slides each curve point along the normal,
// which keeps the curve's shape as seen along it. A point without an intersection stays where it
// is. Outline and mesh are not touched; they follow with RebuildRim.
void CKerbixBiteRimDlg::MoveCurveToRimPlane()
{
    AddScaled(m_fOcclusalPlanePoint, m_fOcclusalNormal, m_fOcclusalDistance, m_fRimPlanePoint);
    if (!m_pRimCurve)
        return;
    for (CORVAPt& p : m_pRimCurve->m_vPoints) {
        float hit[3];
        if (m_pMathCore->IntersectLinePlane(&p.x, m_fOcclusalNormal, m_fRimPlanePoint, m_fOcclusalNormal, hit))
            Copy3(hit, &p.x);
    }
    m_pRimCurve->ComputeBoundingBox();
    m_ControlPointEditor.Attach(m_pRimCurve, m_fOcclusalNormal);
}

int CKerbixBiteRimDlg::RebuildRim()
{
    // The outline sets these lengths only for a ticked side. Without the reset, an unticked side
    // would keep its old length and GetNotchSamples would go on holding notches back from that
    // end.
    m_fLeftDecreaseLength = -1.0f;
    m_fRightDecreaseLength = -1.0f;
    BuildRimOutline(false);
    m_RimMesh.Clear();
    BuildRimMesh(false);
    return 0;
}

// Tells whether the curve runs from left to right, seen with its bulge forward. With the normal
// (0,0,1), ends at (-1,0,0) and (1,0,0) and the middle sample at (0,1,0), y is (0,1,0) and d is
// (1,0,0). The last point lies at 1 and the first at -1, so the order is right.
bool CKerbixBiteRimDlg::IsCurveInOrder(const CObjPtCloud& curve)
{
    const int count = curve.GetNumPoints();
    if (count < 1)
        return true;
    const float* first = &curve.m_vPoints[0].x;
    const float* last = &curve.m_vPoints[static_cast<size_t>(count - 1)].x;
    float middle[3], y[3], d[3];
    for (int k = 0; k < 3; ++k)
        middle[k] = (first[k] + last[k]) / 2.0f;
    Sub3(&curve.m_vPoints[static_cast<size_t>(count / 2)].x, middle, y);
    m_pMathCore->Normalize(y[0], y[1], y[2]);
    Cross3(y, m_fOcclusalNormal, d);
    m_pMathCore->Normalize(d[0], d[1], d[2]);
    // Equal distances reverse as well.
    return m_pMathCore->SignedDistancePointPlane(last, middle, d) >
           m_pMathCore->SignedDistancePointPlane(first, middle, d);
}

// Spreads n section indices over the samples. For 200 samples and n = 5 the step is 50, which
// gives 0, 50, 100, 150 and then 199. The last index is added by itself because another full step
// would land on count, one past the end.
std::vector<int> CKerbixBiteRimDlg::GetSectionSamples(int count, float length)
{
    const int n = static_cast<int>(std::max(static_cast<float>(MinSections), length / SectionSpacing));
    std::vector<int> samples;
    const float step = static_cast<float>(count) / static_cast<float>(n - 1);
    for (int j = 0; j <= n - 2; ++j)
        samples.push_back(static_cast<int>(std::lround(static_cast<float>(j) * step)));
    samples.push_back(count - 1);
    return samples;
}

// Blends the width linearly from left through front to right. With 200 samples, i = 50 gives t =
// 0.5, the mean of left and front, and i = 150 gives the mean of front and right. The index refers
// to m_WorkCurve, whose start is the left end once it has been put in order.
float CKerbixBiteRimDlg::WidthAtSample(int i) const
{
    const int count = std::max(1, m_WorkCurve.GetNumPoints());
    const float t = std::min(2.0f, 2.0f * static_cast<float>(i) / static_cast<float>(count));
    if (t < 1.0f)
        return (1.0f - t) * m_fLeftWidth + t * m_fFrontWidth;
    return (t - 1.0f) * m_fRightWidth + (2.0f - t) * m_fFrontWidth;
}

// Returns 0 in every case. If the curve is missing or too short, the former outline, floor and
// notches stay as they were.
int CKerbixBiteRimDlg::BuildRimOutline(bool final)
{
    if (!m_pRimCurve || m_pRimCurve->GetNumPoints() < 2)
        return 0;
    CORVAPtCloudFunc func;
    m_WorkCurve.Clear();
    func.ResampleOpenPolylineByCount(*m_pRimCurve, m_WorkCurve, Samples, true);
    const int count = m_WorkCurve.GetNumPoints();
    if (count < 2)
        return 0;
    m_fCurveLength = func.GetPolylineLength(m_WorkCurve, false);

    // Only the working copy is turned round. m_pRimCurve keeps its own direction, so whatever
    // reads that curve later, the handles and the decrease lengths, has to take m_bReversed into
    // account.
    m_bReversed = !IsCurveInOrder(m_WorkCurve);
    if (m_bReversed)
        std::reverse(m_WorkCurve.m_vPoints.begin(), m_WorkCurve.m_vPoints.end());
    const std::vector<CORVAPt>& q = m_WorkCurve.m_vPoints;

    CObjPtCloud inner, outer;
    for (int i : GetSectionSamples(count, m_fCurveLength)) {
        // Rounding can reach count when there are many sections for few samples: 2 samples and 9
        // sections give 7 · 0.25 = 1.75, rounded to 2.
        i = std::clamp(i, 0, count - 1);
        float tangent[3], lateral[3];
        Sub3(&q[static_cast<size_t>(std::min(i + 2, count - 1))].x, &q[static_cast<size_t>(std::max(i - 2, 0))].x,
             tangent);
        m_pMathCore->Normalize(tangent[0], tangent[1], tangent[2]);
        // For a curve in order this points away from the bulge, into the arch, so the positive
        // offset is the inner side. A curve running the other way would swap inner and outer.
        Cross3(tangent, m_fOcclusalNormal, lateral);
        m_pMathCore->Normalize(lateral[0], lateral[1], lateral[2]);
        const float w = WidthAtSample(i);
        float p[3];
        AddScaled(&q[static_cast<size_t>(i)].x, lateral, w / 2.0f, p);
        inner.AddPoint(CORVAPt::At(p));
        AddScaled(&q[static_cast<size_t>(i)].x, lateral, -w / 2.0f, p);
        outer.AddPoint(CORVAPt::At(p));
    }

    CORVASmoother smoother;
    // The spline rounds off the coarse sections at a fixed spacing, so its point count varies with
    // the length. The second resampling brings each side to the same fixed count, which the index
    // arithmetic further down depends on.
    auto side = [&smoother, &func](CObjPtCloud& sectionPoints, CObjPtCloud& result) {
        CObjPtCloud smooth;
        smoother.ResamplePolylineBySplineSpacing(sectionPoints, nullptr, nullptr, SideSpacing, smooth);
        func.ResampleOpenPolylineByCount(smooth, result, SidePoints, true);
    };
    CObjPtCloud outerSide, innerSide;
    side(outer, outerSide);
    side(inner, innerSide);

    // The outline is one closed ring: inner side 0 to 99, right cap 100 to 107, outer side run
    // backwards 108 to 207, left cap 208 to 215. Lowering, meshing and notch placing all address
    // it by these numbers.
    m_RimOutline.Clear();
    for (const CORVAPt& p : innerSide.m_vPoints)
        m_RimOutline.AddPoint(CORVAPt::At(&p.x));
    AddCapPoints(&inner.m_vPoints.back().x, &outer.m_vPoints.back().x, m_RimOutline);
    for (auto it = outerSide.m_vPoints.rbegin(); it != outerSide.m_vPoints.rend(); ++it)
        m_RimOutline.AddPoint(CORVAPt::At(&it->x));
    AddCapPoints(&outer.m_vPoints.front().x, &inner.m_vPoints.front().x, m_RimOutline);
    m_RimOutline.ComputeBoundingBox();

    m_FloorOutline.Clear();
    // Final mode: the height of the tray surface under each outline point
    // (before the ends are lowered), or NaN where there is none.
    std::vector<float> surface;
    for (const CORVAPt& p : m_RimOutline.m_vPoints) {
        float floor[3];
        const bool over = FindSurfaceBelow(&p.x, floor);
        if (final)
            surface.push_back(over ? Dot3(floor, m_fOcclusalNormal) : std::nanf(""));
        // The preview floor follows the tray surface, sunk by FloorOffset. In final mode each
        // point first goes to the base plane, and RaiseFloorOntoTray then sets the common level.
        if (!final && over)
            AddScaled(floor, m_fOcclusalNormal, -FloorOffset, floor);
        else
            ProjectOntoBasePlane(&p.x, floor);
        m_FloorOutline.AddPoint(CORVAPt::At(floor));
    }
    m_FloorOutline.ComputeBoundingBox();

    Copy3(&q[static_cast<size_t>(count / 2)].x, m_fMiddleHandle);
    Copy3(&m_pRimCurve->m_vPoints.front().x, m_fLeftHandle);
    Copy3(&m_pRimCurve->m_vPoints.back().x, m_fRightHandle);
    if (m_bReversed)
        for (int k = 0; k < 3; ++k)
            std::swap(m_fLeftHandle[k], m_fRightHandle[k]);

    // The fixed indices need a full ring. Lowering comes after the floor search, since a ray cast
    // down from a lowered point could start beneath the tray surface and miss it.
    if (m_RimOutline.GetNumPoints() == OutlinePoints) {
        if (IsChecked(IdLeftDecrease))
            ApplyLeftDecrease(m_bReversed);
        if (IsChecked(IdRightDecrease))
            ApplyRightDecrease(m_bReversed);
    }

    // Has to follow the lowering, because it compares the surface with the rim's final heights.
    if (final)
        RaiseFloorOntoTray(surface);

    // The list is emptied for a preview too. Placing comes last because it uses the decrease
    // lengths and the finished outline.
    m_NotchList.Clear();
    if (final && m_fNotchDistance > 0.0f)
        PlaceNotches();
    return 0;
}

// Gives the final solid one flat floor, FinalFloorDepth under the lowest relevant height but not
// below the base point. Heights are dot products with the occlusal normal. Surface heights 4 and 3
// under rim points at 10 and 2 count as 4 and 2, so the floor starts from 2.
void CKerbixBiteRimDlg::RaiseFloorOntoTray(const std::vector<float>& surface)
{
    const size_t n = m_RimOutline.m_vPoints.size();
    if (surface.size() != n || m_FloorOutline.m_vPoints.size() != n)
        return;
    bool over = false;
    float lowest = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(surface[i]))
            continue;
        // A lowered end may dip under the tray surface, and then the rim's own height is the one
        // the floor must stay beneath.
        const float lower = std::min(surface[i], Dot3(&m_RimOutline.m_vPoints[i].x, m_fOcclusalNormal));
        lowest = over ? std::min(lowest, lower) : lower;
        over = true;
    }
    // No tray under the rim at all: the base plane stays.
    if (!over)
        return;
    const float level = std::max(lowest - FinalFloorDepth, Dot3(m_fBasePoint, m_fOcclusalNormal));
    for (size_t i = 0; i < n; ++i) {
        const float* p = &m_RimOutline.m_vPoints[i].x;
        AddScaled(p, m_fOcclusalNormal, level - Dot3(p, m_fOcclusalNormal), &m_FloorOutline.m_vPoints[i].x);
    }
    m_FloorOutline.ComputeBoundingBox();
}

// Casts a ray against the occlusal normal. The result in hit counts only when this returns true;
// without a mesh or its grid there is no hit.
bool CKerbixBiteRimDlg::FindSurfaceBelow(const float* point, float* hit)
{
    if (!m_pBaseMesh)
        return false;
    const CORVAMeshGrid* grid = m_pBaseMesh->m_pMeshGrid.get();
    if (!grid)
        return false;
    const float down[3] = {-m_fOcclusalNormal[0], -m_fOcclusalNormal[1], -m_fOcclusalNormal[2]};
    int triangle = -1;
    grid->IntersectRay(point, down, triangle, hit, nullptr);
    return triangle >= 0;
}

// Falls back to the point itself when there is no intersection, so foot is filled either way.
void CKerbixBiteRimDlg::ProjectOntoBasePlane(const float* point, float* foot)
{
    if (!m_pMathCore->IntersectLinePlane(point, m_fOcclusalNormal, m_fBasePoint, m_fOcclusalNormal, foot))
        Copy3(point, foot);
}

// Measures from one end of m_pRimCurve to the second control point met, including the step that
// leaves it. With tags on points 1 and 9, the length from the start runs from point 0 to point 10.
// A result of -1 means no lowering: fewer than three control points, or a stretch that is too
// short.
float CKerbixBiteRimDlg::GetDecreaseLength(bool fromStart)
{
    if (!m_pRimCurve)
        return -1.0f;
    const std::vector<CORVAPt>& p = m_pRimCurve->m_vPoints;
    const int count = static_cast<int>(p.size());
    const auto controls = std::count_if(p.begin(), p.end(), [](const CORVAPt& point) { return point.tag >= 0; });
    if (controls < 3 || count < 2)
        return -1.0f;
    float s = 0.0f;
    int counted = 0;
    const int step = fromStart ? 1 : -1;
    for (int k = fromStart ? 0 : count - 1; fromStart ? k + 1 < count : k > 0; k += step) {
        s += Distance(&p[static_cast<size_t>(k)].x, &p[static_cast<size_t>(k + step)].x);
        if (p[static_cast<size_t>(k)].tag >= 0 && ++counted == 2)
            return s < MinDecreaseLength ? -1.0f : s;
    }
    return -1.0f;
}

// Examines the ten points across one end, the eight cap points and the side ends next to them.
// From 207 they wrap round to (207 + 9) % 216 = 0. The smallest distance wins, so no point drops
// farther than its own target distance.
float CKerbixBiteRimDlg::DecreaseHeight(int first, float depth)
{
    float height = 1000.0f;
    for (int k = 0; k < 10; ++k) {
        const float* p = &m_RimOutline.m_vPoints[static_cast<size_t>((first + k) % OutlinePoints)].x;
        float target[3];
        if (FindSurfaceBelow(p, target))
            AddScaled(target, m_fOcclusalNormal, -depth, target);
        else
            ProjectOntoBasePlane(p, target);
        height = std::min(height, Distance(p, target));
    }
    return height;
}

// Tapers the drop from full height at the end to nothing after length, which must be positive.
// With height 6 and length 12 the first point drops 6, one 3 further on drops 4.5. At most 99
// points move, so reading the next one stays within the side's 100.
void CKerbixBiteRimDlg::LowerSide(int from, int step, float height, float length)
{
    std::vector<CORVAPt>& p = m_RimOutline.m_vPoints;
    float s = 0.0f;
    for (int i = 0, k = from; i < 99; ++i, k += step) {
        float old[3];
        // The spacing is measured between unmoved positions. Taking it from the shifted point
        // would add the drop to the travelled length.
        Copy3(&p[static_cast<size_t>(k)].x, old);
        AddScaled(old, m_fOcclusalNormal, -height * (length - s) / length, &p[static_cast<size_t>(k)].x);
        s += Distance(old, &p[static_cast<size_t>(k + step)].x);
        if (s > length)
            break;
    }
}

// The height is measured before any point moves. The left end is the start of m_pRimCurve unless
// the curve was reversed, hence !reversed. The length is stored even when it is -1, which tells
// GetNotchSamples that this end is level.
void CKerbixBiteRimDlg::ApplyLeftDecrease(bool reversed)
{
    const float height = DecreaseHeight(207, m_fLeftDecreaseDepth);
    const float length = GetDecreaseLength(!reversed);
    m_fLeftDecreaseLength = length;
    if (length < 0.0f)
        return;
    LowerSide(0, 1, height, length);
    LowerSide(207, -1, height, length);
    for (int k = 208; k <= 215; ++k)
        AddScaled(&m_RimOutline.m_vPoints[static_cast<size_t>(k)].x, m_fOcclusalNormal, -height,
                  &m_RimOutline.m_vPoints[static_cast<size_t>(k)].x);
    AddScaled(m_fLeftHandle, m_fOcclusalNormal, -height, m_fLeftLowered);
}

void CKerbixBiteRimDlg::ApplyRightDecrease(bool reversed)
{
    const float height = DecreaseHeight(99, m_fRightDecreaseDepth);
    const float length = GetDecreaseLength(reversed);
    m_fRightDecreaseLength = length;
    if (length < 0.0f)
        return;
    // Points 99 and 108 are the right ends of the inner and outer sides, so the two tapers run in
    // opposite index directions. The cap between them drops by the full height.
    LowerSide(99, -1, height, length);
    LowerSide(108, 1, height, length);
    for (int k = 100; k <= 107; ++k)
        AddScaled(&m_RimOutline.m_vPoints[static_cast<size_t>(k)].x, m_fOcclusalNormal, -height,
                  &m_RimOutline.m_vPoints[static_cast<size_t>(k)].x);
    AddScaled(m_fRightHandle, m_fOcclusalNormal, -height, m_fRightLowered);
}

// Appends to m_RimMesh, so callers clear it first. Rim point i becomes vertex i and the floor
// point beneath it vertex 216 + i. The preview is left open at the bottom; the final mesh is
// closed for the notch subtraction.
void CKerbixBiteRimDlg::BuildRimMesh(bool final)
{
    if (m_RimOutline.GetNumPoints() != OutlinePoints || m_FloorOutline.GetNumPoints() != OutlinePoints)
        return;
    CObjTriMesh& mesh = m_RimMesh;
    for (const CORVAPt& p : m_RimOutline.m_vPoints)
        mesh.AddVertex(CORVAPt::At(&p.x));
    for (const CORVAPt& p : m_FloorOutline.m_vPoints)
        mesh.AddVertex(CORVAPt::At(&p.x));

    // The top between the sides, each band point carrying its vertex number.
    CObjPtCloud a, b;
    for (int i = 1; i <= 98; ++i)
        a.AddPoint(CORVAPt::At(&m_RimOutline.m_vPoints[static_cast<size_t>(i)].x, i));
    // Runs backwards so that both polylines go from left to right.
    for (int i = 206; i >= 109; --i)
        b.AddPoint(CORVAPt::At(&m_RimOutline.m_vPoints[static_cast<size_t>(i)].x, i));
    CORVAMeshingStructured meshing;
    CObjTriMesh band;
    if (meshing.MeshBetweenPolylines(a, b, band, 0, 0) == 0 && band.GetNumTriangles() > 0) {
        // The first triangle decides for the whole band, which is flipped if it faces away from
        // the occlusal normal.
        const CORVAMeshTri& t = band.m_vTriangles[0];
        float e1[3], e2[3], normal[3];
        Sub3(&band.m_vPoints[static_cast<size_t>(t.i1)].x, &band.m_vPoints[static_cast<size_t>(t.i0)].x, e1);
        Sub3(&band.m_vPoints[static_cast<size_t>(t.i2)].x, &band.m_vPoints[static_cast<size_t>(t.i0)].x, e2);
        Cross3(e1, e2, normal);
        if (Dot3(normal, m_fOcclusalNormal) < 0.0f) {
            CORVAMeshFunc meshFunc;
            meshFunc.InvertOrientation(band);
        }
        auto vertex = [&band](int32_t i) { return band.m_vPoints[static_cast<size_t>(i)].tag; };
        for (const CORVAMeshTri& tri : band.m_vTriangles)
            mesh.m_vTriangles.emplace_back(vertex(tri.i0), vertex(tri.i1), vertex(tri.i2));
    }
    // Two fans close the top over the caps, round vertex 206 on the left and 98 on the right,
    // joining the band's end edges 1-206 and 98-109.
    for (int d = 208; d <= 215; ++d)
        mesh.m_vTriangles.emplace_back(206, d - 1, d);
    mesh.m_vTriangles.emplace_back(206, 215, 0);
    mesh.m_vTriangles.emplace_back(206, 0, 1);
    for (int e = 100; e <= 109; ++e)
        mesh.m_vTriangles.emplace_back(98, e - 1, e);

    // Each pair of neighbouring rim points and the floor points beneath them form a wall quad. The
    // step from 215 back to 0 is added separately.
    for (int i = 1; i <= 215; ++i) {
        mesh.m_vTriangles.emplace_back(i, i - 1, 216 + i - 1);
        mesh.m_vTriangles.emplace_back(i, 216 + i - 1, 216 + i);
    }
    mesh.m_vTriangles.emplace_back(0, 215, 431);
    mesh.m_vTriangles.emplace_back(0, 431, 216);

    if (final) {
        // The floor mirrors the top with opposite winding: inner vertices 217 to 314 pair with
        // outer 422 down to 325, and fans round 422 and 314 fill the ends.
        for (int k = 0; k <= 96; ++k) {
            mesh.m_vTriangles.emplace_back(218 + k, 217 + k, 422 - k);
            mesh.m_vTriangles.emplace_back(218 + k, 422 - k, 421 - k);
        }
        for (int v = 424; v <= 431; ++v)
            mesh.m_vTriangles.emplace_back(v - 1, 422, v);
        mesh.m_vTriangles.emplace_back(431, 422, 216);
        mesh.m_vTriangles.emplace_back(216, 422, 217);
        for (int v = 316; v <= 325; ++v)
            mesh.m_vTriangles.emplace_back(v - 1, 314, v);
    }
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals();
}

// Works in m_RimMesh and puts the preview back if cutting or finishing fails. On success m_RimMesh
// holds the notched solid and target the finished one.
int CKerbixBiteRimDlg::BuildRimSolid(CObjTriMesh& target)
{
    const CObjTriMesh preview = m_RimMesh;
    auto fail = [this, &preview]() {
        m_RimMesh = preview;
        return -1;
    };
    m_RimMesh.Clear();
    // The final outline must come first, as it also fills the notch list that CutNotches reads.
    BuildRimOutline(true);
    BuildRimMesh(true);
    if (CutNotches() != 0)
        return fail();
    if (FinishRimSolid(m_RimMesh, target) != 0)
        return fail();
    return 0;
}

// Remeshes into target, smooths that into scratch, then decimates scratch back into target. Target
// thus serves as an intermediate too, and its contents count only when 0 is returned.
int CKerbixBiteRimDlg::FinishRimSolid(CObjTriMesh& notched, CObjTriMesh& target)
{
    target.Clear();
    CORVADualContour remesher;
    if (remesher.RemeshClosedMeshMCForSmoothing(notched, RemeshCell, target) != 0)
        return -1;
    CORVASmoother smoother;
    CObjTriMesh scratch;
    smoother.SmoothMeshLaplacian(target, scratch, SmoothingPasses);
    target.Clear();
    CORVAMeshDecimation reduction;
    return reduction.Decimate(scratch, ReductionTolerance, 0, 0, ReductionMaxEdge, 0, target) != 0 ? -1 : 0;
}
