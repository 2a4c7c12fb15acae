// The occlusal rim's notches: stations along Q, cone and T cutters, and their
// subtraction from the final solid.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/grids/CORVAExtMCGrid.h"

using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

constexpr float kZero[3] = {0.0f, 0.0f, 0.0f};
constexpr float kUp[3] = {0.0f, 0.0f, 1.0f};
constexpr float kDown[3] = {0.0f, 0.0f, -1.0f};
constexpr float kCrossbarChamfer = 0.5f;

void AddVertex(CObjTriMesh& mesh, float x, float y, float z)
{
    const float p[3] = {x, y, z};
    mesh.AddVertex(CORVAPt::At(p));
}

// A ring over the circle: radius r at height z.
void AddRing(CObjTriMesh& mesh, const std::vector<CORVAPt>& circle, float r, float z)
{
    for (const CORVAPt& c : circle)
        AddVertex(mesh, r * c.x, r * c.y, z);
}

// Triangles between two rings of n vertices from `lower` and `upper`, the
// ring vertices running counter-clockwise seen from +z with the upper ring
// above: outward.
void AddBand(CObjTriMesh& mesh, int lower, int upper, int n)
{
    for (int j = 0; j < n; ++j) {
        const int k = (j + 1) % n;
        mesh.m_vTriangles.emplace_back(lower + j, lower + k, upper + j);
        mesh.m_vTriangles.emplace_back(upper + j, lower + k, upper + k);
    }
}

// The bottom fan under a ring that starts at `first`; wound so that it faces
// -z like the band above it faces outward (the band's edges along the ring
// run the other way round).
void AddBottomFan(CObjTriMesh& mesh, int centre, int first, int n)
{
    for (int j = 0; j < n; ++j)
        mesh.m_vTriangles.emplace_back(centre, first + (j + 1) % n, first + j);
}

void AddTopFan(CObjTriMesh& mesh, int centre, int first, int n)
{
    for (int j = 0; j < n; ++j)
        mesh.m_vTriangles.emplace_back(centre, first + j, first + (j + 1) % n);
}

// The rounded tip: the pole at the origin and rings 1 to 10 of a unit
// hemisphere whose equator lies at z = 1 (vertices 0 to 480).
void AddTip(CObjTriMesh& mesh, const std::vector<CORVAPt>& circle, int rings)
{
    const int n = static_cast<int>(circle.size());
    AddVertex(mesh, 0.0f, 0.0f, 0.0f);
    for (int r = 1; r <= rings; ++r) {
        const double f = static_cast<double>(r) / rings * std::numbers::pi / 2.0;
        for (const CORVAPt& c : circle)
            AddVertex(mesh, static_cast<float>(std::sin(f)) * c.x, static_cast<float>(std::sin(f)) * c.y,
                      static_cast<float>(1.0 - std::cos(f)));
    }
    AddBottomFan(mesh, 0, 1, n);
    for (int r = 1; r < rings; ++r)
        AddBand(mesh, 1 + n * (r - 1), 1 + n * r, n);
}

// Moves the mesh so that `from` goes to `to` and direction a turns into b.
void Align(CObjTriMesh& mesh, const float* from, const float* to, const float* a, const float* b)
{
    CORVAMeshFunc func;
    float R[9], t[3];
    func.m_pMathCore->ComputeAlignmentTransform(from, to, a, b, R, t, false);
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    func.TransformCopyParallel(mesh, mesh, R, t);
    mesh.ComputeBoundingBox();
}

// The stem's or the cone's far ring and cap over the tip; `widen` follows the
// tip's last step outward, otherwise the ring stands straight above.
void AddShaft(const CORVAMathCore& math, CObjTriMesh& mesh, int rings, int n, float h, bool widen)
{
    const int last = 1 + n * (rings - 1);
    const int before = 1 + n * (rings - 2);
    const int far = static_cast<int>(mesh.m_vPoints.size());
    float uz = 1.0f;
    for (int j = 0; j < n; ++j) {
        const float* p = &mesh.m_vPoints[static_cast<size_t>(last + j)].x;
        float u[3] = {0.0f, 0.0f, 1.0f};
        if (widen) {
            Sub3(p, &mesh.m_vPoints[static_cast<size_t>(before + j)].x, u);
            math.Normalize(u[0], u[1], u[2]);
        }
        uz = u[2];
        AddVertex(mesh, p[0] + h * u[0], p[1] + h * u[1], p[2] + h * u[2]);
    }
    AddBand(mesh, last, far, n);
    AddVertex(mesh, 0.0f, 0.0f, 1.0f + uz * h);
    AddTopFan(mesh, far + n, far, n);
}

// The direction of the rim's sides beside the point c, across the occlusal
// normal n: the tangents of the inner side (outline points 0 to 99, running
// along the curve) and of the outer side (points 108 to 207, running back)
// at their points nearest c, averaged. False when the outline has no such
// direction there.
bool SideDirectionNear(const std::vector<CORVAPt>& outline, const float* c, const float* n, float* direction)
{
    if (outline.size() < 208)
        return false;
    const auto nearest = [&outline, c](int first, int last) {
        int best = first;
        float bestDistance = -1.0f;
        for (int k = first; k <= last; ++k) {
            float d[3];
            Sub3(&outline[static_cast<size_t>(k)].x, c, d);
            const float distance = Dot3(d, d);
            if (bestDistance < 0.0f || distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        return best;
    };
    const auto add = [&outline, n, direction](int from, int to) {
        float d[3];
        Sub3(&outline[static_cast<size_t>(to)].x, &outline[static_cast<size_t>(from)].x, d);
        const float along = Dot3(d, n);
        for (int k = 0; k < 3; ++k)
            d[k] -= along * n[k];
        const float length = std::sqrt(Dot3(d, d));
        if (length <= 0.0f)
            return;
        for (int k = 0; k < 3; ++k)
            direction[k] += d[k] / length;
    };
    for (int k = 0; k < 3; ++k)
        direction[k] = 0.0f;
    const int i = nearest(0, 99);
    add(std::max(i - 1, 0), std::min(i + 1, 99));
    const int o = nearest(108, 207);
    add(std::min(o + 1, 207), std::max(o - 1, 108));
    const float length = std::sqrt(Dot3(direction, direction));
    if (!(length > 0.0f))
        return false;
    for (int k = 0; k < 3; ++k)
        direction[k] /= length;
    return true;
}

}   // namespace

std::vector<CORVAPt> CKerbixBiteRimDlg::MakeCircle()
{
    std::vector<CORVAPt> circle;
    for (int j = 0; j < CircleSteps; ++j) {
        const double a = static_cast<double>(j) / CircleSteps * 2.0 * std::numbers::pi;
        const float p[3] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
        circle.push_back(CORVAPt::At(p));
    }
    return circle;
}

std::vector<int> CKerbixBiteRimDlg::GetNotchSamples() const
{
    std::vector<int> samples;
    const int count = m_WorkCurve.GetNumPoints();
    if (count < 2 || m_fCurveLength <= 0.0f || !(m_fNotchDistance > 0.0f))
        return samples;
    const float length = m_fCurveLength;
    const int step = static_cast<int>(static_cast<float>(count) * m_fNotchDistance / length);
    int start = NotchEndMargin;
    if (m_fLeftDecreaseLength >= 0.0f)
        start += static_cast<int>(static_cast<float>(count) * m_fLeftDecreaseLength / length);
    int end = count - NotchEndMargin;
    if (m_fRightDecreaseLength >= 0.0f)
        end -= static_cast<int>(static_cast<float>(count) * m_fRightDecreaseLength / length);
    const int middle = count / 2;
    samples.push_back(middle);
    // A distance shorter than one sample step would never leave the middle.
    if (step < 1)
        return samples;
    for (int i = middle + step; i < end; i += step)
        samples.push_back(i);
    for (int i = middle - step; i > start; i -= step)
        samples.push_back(i);
    return samples;
}

void CKerbixBiteRimDlg::PlaceNotches()
{
    const int count = m_WorkCurve.GetNumPoints();
    if (count < 2 || m_RimOutline.GetNumPoints() < 3)
        return;
    CORVAPtCloudFunc func;
    float R[9];
    m_pMathCore->ComputeRotationBetweenVectors(m_fOcclusalNormal, kUp, R);
    CObjPtCloud turned;
    func.TransformCloud(m_RimOutline, turned, R, kZero);
    const std::vector<CORVAPt>& q = m_WorkCurve.m_vPoints;
    for (int i : GetNotchSamples()) {
        const float* c = &q[static_cast<size_t>(i)].x;
        float tangent[3], outward[3];
        Sub3(&q[static_cast<size_t>(std::min(i + 1, count - 1))].x, &q[static_cast<size_t>(std::max(i - 1, 0))].x,
             tangent);
        m_pMathCore->Normalize(tangent[0], tangent[1], tangent[2]);
        // Where the curve doubles back on itself between its neighbouring
        // samples (a curve drawn up a steep front and seen along the
        // occlusal normal), their chord runs askew to the rim: a groove
        // along it would cut obliquely through the outer side and leave a
        // sliver of wall beside it. The notch then runs across the rim's
        // sides instead.
        float side[3];
        if (SideDirectionNear(m_RimOutline.m_vPoints, c, m_fOcclusalNormal, side) &&
            Dot3(side, tangent) < MaxNotchSkewCosine)
            Copy3(side, tangent);
        Cross3(m_fOcclusalNormal, tangent, outward);
        m_pMathCore->Normalize(outward[0], outward[1], outward[2]);
        const float w = WidthAtSample(i);
        float centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = c[k] - outward[k] * w / 4.0f;
        float origin[3], direction[3], hit[3], exitPoint[3];
        m_pMathCore->TransformPoint(c, origin, R, kZero);
        m_pMathCore->TransformPoint(outward, direction, R, kZero);
        // The ray starts inside the closed outline and always leaves it; a
        // degenerate outline that it misses gets no notch there.
        if (func.IntersectRayWithPolyline(origin, direction, turned, true, hit) < 0.0f)
            continue;
        m_pMathCore->InverseTransformPoint(hit, exitPoint, R, kZero);
        CORVAPt record = CORVAPt::At(centre, 0, exitPoint);
        record.colour = CurveColour;
        m_NotchList.AddPoint(record);
    }
    m_NotchList.ComputeBoundingBox();
}

void CKerbixBiteRimDlg::BuildConeNotchTool(const float* centre, const float* exitPoint, CObjTriMesh& mesh)
{
    float d[3];
    Sub3(exitPoint, centre, d);
    const float h = std::sqrt(Dot3(d, d));
    m_pMathCore->Normalize(d[0], d[1], d[2]);
    const std::vector<CORVAPt> circle = MakeCircle();
    AddTip(mesh, circle, TipRings);
    AddShaft(*m_pMathCore, mesh, TipRings, CircleSteps, h + NotchOvershoot, true);
    Align(mesh, kZero, centre, kUp, d);
}

void CKerbixBiteRimDlg::BuildNotchStem(const float* centre, const float* exitPoint, const std::vector<CORVAPt>& circle,
                                       CObjTriMesh& mesh)
{
    float d[3];
    Sub3(exitPoint, centre, d);
    const float h = std::sqrt(Dot3(d, d));
    m_pMathCore->Normalize(d[0], d[1], d[2]);
    AddTip(mesh, circle, TipRings);
    AddShaft(*m_pMathCore, mesh, TipRings, static_cast<int>(circle.size()), h, false);
    Align(mesh, kZero, centre, kUp, d);
}

void CKerbixBiteRimDlg::BuildNotchPost(const float* exitPoint, const std::vector<CORVAPt>& circle, CObjTriMesh& mesh)
{
    const int n = static_cast<int>(circle.size());
    AddVertex(mesh, 0.0f, 0.0f, 0.0f);
    AddRing(mesh, circle, PostRadius, 0.0f);
    AddRing(mesh, circle, PostRadius, PostLength);
    AddVertex(mesh, 0.0f, 0.0f, PostLength);
    AddBottomFan(mesh, 0, 1, n);
    AddBand(mesh, 1, 1 + n, n);
    AddTopFan(mesh, 1 + 2 * n, 1 + n, n);
    Align(mesh, kZero, exitPoint, kDown, m_fOcclusalNormal);
}

void CKerbixBiteRimDlg::BuildNotchCrossbar(const float* centre, const float* exitPoint,
                                           const std::vector<CORVAPt>& circle, CObjTriMesh& mesh)
{
    const int n = static_cast<int>(circle.size());
    const float b = std::min(CrossbarMaxLength, 0.75f * std::fabs(m_fNotchDistance));
    AddVertex(mesh, 0.0f, 0.0f, 0.0f);
    AddRing(mesh, circle, 0.5f, 0.0f);
    AddRing(mesh, circle, 1.0f, kCrossbarChamfer);
    AddRing(mesh, circle, 1.0f, b - kCrossbarChamfer);
    AddRing(mesh, circle, 0.5f, b);
    AddVertex(mesh, 0.0f, 0.0f, b);
    AddBottomFan(mesh, 0, 1, n);
    for (int r = 0; r < 3; ++r)
        AddBand(mesh, 1 + r * n, 1 + (r + 1) * n, n);
    AddTopFan(mesh, 1 + 4 * n, 1 + 3 * n, n);

    float d[3], axis[3], to[3];
    Sub3(exitPoint, centre, d);
    m_pMathCore->Normalize(d[0], d[1], d[2]);
    Cross3(d, m_fOcclusalNormal, axis);
    m_pMathCore->Normalize(axis[0], axis[1], axis[2]);
    for (int k = 0; k < 3; ++k)
        to[k] = exitPoint[k] - CrossbarDepth * m_fOcclusalNormal[k];
    const float middle[3] = {0.0f, 0.0f, b / 2.0f};
    Align(mesh, middle, to, kUp, axis);
}

int CKerbixBiteRimDlg::BuildTNotchTool(const float* centre, const float* exitPoint, CObjTriMesh& mesh)
{
    const std::vector<CORVAPt> circle = MakeCircle();
    CObjTriMesh stem, post, crossbar;
    BuildNotchStem(centre, exitPoint, circle, stem);
    BuildNotchPost(exitPoint, circle, post);
    BuildNotchCrossbar(centre, exitPoint, circle, crossbar);
    CORVAExtMCGrid grid, part;
    grid.ScanConvertObject(&stem, TCell);
    part.ScanConvertObject(&crossbar, TCell);
    if (grid.UniteGrid(0, 0, 0, part) != 0)
        return -1;
    CORVAExtMCGrid postGrid;
    postGrid.ScanConvertObject(&post, TCell);
    if (grid.UniteGrid(0, 0, 0, postGrid) != 0)
        return -1;
    mesh.Clear();
    if (grid.MeshDualMarchingCubes(mesh, true) != 0)
        return -1;
    CORVASmoother smoother;
    smoother.SmoothMeshLaplacian(mesh, mesh, SmoothingPasses);
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return 0;
}

int CKerbixBiteRimDlg::CutNotches()
{
    const int number = m_NotchList.GetNumPoints();
    if (number == 0)
        return 0;
    const int type = GetNotchType();
    std::vector<CObjTriMesh> cutters(static_cast<size_t>(number));
    for (int i = 0; i < number; ++i) {
        const CORVAPt& record = m_NotchList.m_vPoints[static_cast<size_t>(i)];
        CObjTriMesh& cutter = cutters[static_cast<size_t>(i)];
        if (type == NotchCone) {
            BuildConeNotchTool(&record.x, &record.nx, cutter);
        } else if (type == NotchT && BuildTNotchTool(&record.x, &record.nx, cutter) != 0) {
            cutter.Clear();
            BuildConeNotchTool(&record.x, &record.nx, cutter);
        }
    }

    CORVAMonitor* monitor = m_pMonitor;
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    auto log = [monitor](auto... arguments) {
        if (!monitor)
            return;
        monitor->m_bLogging = true;
        monitor->LogFormat(arguments...);
        monitor->m_bLogging = false;
    };
    if (monitor)
        monitor->m_bLogging = false;

    // Cutters left empty (an unknown notch type) cut nothing.
    CObjTriMesh united;
    int i = 0;
    while (i < number && cutters[static_cast<size_t>(i)].GetNumTriangles() == 0)
        ++i;
    if (i < number)
        united = cutters[static_cast<size_t>(i)];
    for (++i; i < number; ++i) {
        CObjTriMesh& cutter = cutters[static_cast<size_t>(i)];
        log("\n\n***Adding %d/%d\n", i, number);
        if (cutter.GetNumTriangles() == 0)
            continue;
        CORVABoole boole;
        boole.m_nTries = BooleAttempts;
        CObjTriMesh result;
        if (boole.Unite(united, cutter, result) == 0)
            united = std::move(result);
    }

    int code = 0;
    if (united.GetNumTriangles() > 0) {
        log("Start Minus...\n");
        CORVABoole boole;
        boole.m_nTries = BooleAttempts;
        CObjTriMesh result;
        if (boole.Subtract(m_RimMesh, united, result) == 0) {
            log("...End Minus...\n");
            m_RimMesh = std::move(result);
        } else {
            code = -1;
        }
    }
    if (monitor)
        monitor->m_bLogging = logging;
    return code;
}
