/*
 * Polylines stored as point clouds are smoothed, resampled and given normals perpendicular to
 * their course. The smoothing methods share one scheme: copy the input to a work cloud, run a
 * WindowPass per iteration over positions or normals, and assign the work cloud to the output at
 * the end. Each pass gathers a window around every point and replaces the point by the window's
 * mean (mode 1) or median (other modes). The spline methods instead fit curves into the member
 * splineCurve, which they clear before each fit, and sample them. Input and output may be the same
 * cloud.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fitting/CORVASplineFunc.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshTri.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

enum class Field { Position, Normal };

void ReadField(const CObjPtCloud& cloud, Field field, std::vector<float>& xs, std::vector<float>& ys,
               std::vector<float>& zs)
{
    const size_t n = cloud.m_vPoints.size();
    xs.resize(n);
    ys.resize(n);
    zs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        xs[i] = field == Field::Position ? p.x : p.nx;
        ys[i] = field == Field::Position ? p.y : p.ny;
        zs[i] = field == Field::Position ? p.z : p.nz;
    }
}

// A single normal outside the tolerance makes the whole cloud fail, so that normals are smoothed
// together or not at all. Squared lengths are compared, which saves the square root.
bool NormalsHaveUnitLength(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float l2 = p.nx * p.nx + p.ny * p.ny + p.nz * p.nz;
        if (l2 < CORVASmoother::UnitNormalMin2 || l2 > CORVASmoother::UnitNormalMax2)
            return false;
    }
    return true;
}

// A half width of k needs 2k + 1 points, so k = 2 needs five. Widening k before doubling keeps a
// huge value from wrapping around. Callers return at once in this case and leave the output as it
// was.
bool TooShortForWindow(const CObjPtCloud& cloud, unsigned k)
{
    return cloud.m_vPoints.size() < 2 * static_cast<uint64_t>(k) + 1;
}

}   // namespace

// Collects the coordinates around point j with j in the middle, which WindowMean relies on. The
// number of values is odd unless the polyline is empty or j is out of range, when the window stays
// empty.
void CORVASmoother::GatherWindow(int j, int closed, unsigned k, const std::vector<float>& xs,
                                 const std::vector<float>& ys, const std::vector<float>& zs, std::vector<float>& wx,
                                 std::vector<float>& wy, std::vector<float>& wz) const
{
    wx.clear();
    wy.clear();
    wz.clear();
    const int64_t n = static_cast<int64_t>(xs.size());
    if (n == 0 || j < 0 || j >= n)
        return;
    // A closed polyline wraps around its ends: with n = 5, j = 0 and k = 1 the indices are 4, 0
    // and 1.
    if (closed) {
        const int64_t kk = static_cast<int64_t>(k);
        for (int64_t i = 0; i <= 2 * kk; ++i) {
            // Reduced twice so that windows wider than the polyline still wrap.
            const int64_t idx = ((j + i - kk) % n + n) % n;
            wx.push_back(xs[idx]);
            wy.push_back(ys[idx]);
            wz.push_back(zs[idx]);
        }
        return;
    }
    // An open polyline shrinks the window evenly on both sides near an end. With n = 5 and k = 2,
    // point 1 gets e = 1 and the indices 0 to 2, while point 0 gets only itself, so the end
    // positions stay put.
    const int64_t e = std::min({static_cast<int64_t>(j), static_cast<int64_t>(k), n - 1 - j});
    for (int64_t idx = j - e; idx <= j + e; ++idx) {
        wx.push_back(xs[idx]);
        wy.push_back(ys[idx]);
        wz.push_back(zs[idx]);
    }
}

// Averages the window and limits how far the result may lie from the window's middle value. A
// negative maxStep switches the limit off.
void CORVASmoother::WindowMean(const std::vector<float>& wx, const std::vector<float>& wy, const std::vector<float>& wz,
                               float maxStep, float* out) const
{
    const size_t n = wx.size();
    if (n == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < n; ++i) {
        s[0] += wx[i];
        s[1] += wy[i];
        s[2] += wz[i];
    }
    const float c = static_cast<float>(n);
    out[0] = s[0] / c;
    out[1] = s[1] / c;
    out[2] = s[2] / c;
    if (maxStep < 0.0f)
        return;
    // The middle entry is the point being smoothed. If the mean lies 0.5 away and maxStep is 0.1,
    // the result is pulled back along the same direction to a distance of 0.1. Because len exceeds
    // a non-negative maxStep in that branch, the division is never by zero.
    const size_t mid = n / 2;
    const float d[3] = {out[0] - wx[mid], out[1] - wy[mid], out[2] - wz[mid]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > maxStep) {
        out[0] = wx[mid] + d[0] / len * maxStep;
        out[1] = wy[mid] + d[1] / len * maxStep;
        out[2] = wz[mid] + d[2] / len * maxStep;
    }
}

// Takes the median of each axis separately, so the result can combine coordinates of different
// points. The sort destroys the window order, which is harmless because the window is gathered
// anew for the next point.
void CORVASmoother::WindowMedian(std::vector<float>& wx, std::vector<float>& wy, std::vector<float>& wz,
                                 float* out) const
{
    if (wx.empty()) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    std::sort(wx.begin(), wx.end());
    std::sort(wy.begin(), wy.end());
    std::sort(wz.begin(), wz.end());
    out[0] = wx[wx.size() / 2];
    out[1] = wy[wy.size() / 2];
    out[2] = wz[wz.size() / 2];
}

namespace {

// One window pass over a field of the work copy: every value computed from
// the buffers (the values before the pass), written into the work copy.
// Returns false, writing nothing, when the normal field is not all unit.
struct WindowPass {
    const CORVASmoother& smoother;
    int mode;
    unsigned k;
    int closed;
    std::vector<float> xs, ys, zs, wx, wy, wz;

    // The field is read into buffers before anything is written, so later windows do not see
    // values already smoothed in this pass. Run does not test the normals itself; callers that
    // need unit normals check them first. The step limit applies to the mean only, as the median
    // takes no maxStep.
    void Run(CObjPtCloud& work, Field field, float maxStep, bool normalise, const CORVAMathCore& math)
    {
        ReadField(work, field, xs, ys, zs);
        const int n = static_cast<int>(xs.size());
        for (int j = 0; j < n; ++j) {
            smoother.GatherWindow(j, closed, k, xs, ys, zs, wx, wy, wz);
            float r[3];
            if (mode == 1)
                smoother.WindowMean(wx, wy, wz, maxStep, r);
            else
                smoother.WindowMedian(wx, wy, wz, r);
            // Averaging unit vectors shortens them, so the length has to be restored or the next
            // unit-length check would fail.
            if (normalise)
                math.Normalize(r[0], r[1], r[2]);
            CORVAPt& p = work.m_vPoints[j];
            if (field == Field::Position) {
                p.x = r[0];
                p.y = r[1];
                p.z = r[2];
            } else {
                p.nx = r[0];
                p.ny = r[1];
                p.nz = r[2];
            }
        }
    }
};

WindowPass MakePass(const CORVASmoother& smoother, int mode, unsigned k, int closed)
{
    WindowPass pass{smoother, mode, k, closed, {}, {}, {}, {}, {}, {}};
    // The cap bounds only the memory reserved in advance; push_back still grows the buffers for a
    // wider window.
    const size_t window = 2 * static_cast<size_t>(std::min<unsigned>(k, 1u << 20)) + 1;
    pass.wx.reserve(window);
    pass.wy.reserve(window);
    pass.wz.reserve(window);
    return pass;
}

}   // namespace

// Smooths positions, then the normals as long as all of them have unit length. With zero
// iterations the output is a copy of the input with a new bounding box.
void CORVASmoother::SmoothPolyline(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output,
                                   int iterations, float maxDisplacement)
{
    if (TooShortForWindow(input, k))
        return;
    // Each pass gets an equal share, so in mean mode the passes together cannot move a point
    // further than maxDisplacement: 3.0 over 100 iterations gives 0.03 each. A negative limit
    // stays negative and means no limit.
    const float step = iterations > 0 ? maxDisplacement / static_cast<float>(iterations) : maxDisplacement;
    CObjPtCloud work;
    work = input;
    WindowPass pass = MakePass(*this, mode, k, closed);
    for (int it = 0; it < iterations; ++it) {
        pass.Run(work, Field::Position, step, false, *m_pMathCore);
        if (NormalsHaveUnitLength(work))
            pass.Run(work, Field::Normal, step, true, *m_pMathCore);
    }
    output = work;
    output.DeleteSearchGrids();
    output.ComputeBoundingBox();
}

// Works like SmoothPolyline but takes back any move that brings a point closer to the mesh. It
// uses the grid the mesh already has and builds none; without a grid every position stays, while
// unit normals are still smoothed.
void CORVASmoother::SmoothPolylineNearMesh(CObjPtCloud& input, CObjTriMesh& mesh, int mode, unsigned k, int closed,
                                           CObjPtCloud& output, int iterations, float maxDisplacement)
{
    if (TooShortForWindow(input, k))
        return;
    const float step = iterations > 0 ? maxDisplacement / static_cast<float>(iterations) : maxDisplacement;
    const CORVAMeshGrid* grid = mesh.m_pMeshGrid.get();
    CObjPtCloud work;
    work = input;
    WindowPass pass = MakePass(*this, mode, k, closed);
    std::vector<CORVAPt> before;
    for (int it = 0; it < iterations; ++it) {
        // The snapshot holds the positions at the start of this pass, so each move is judged
        // against the last accepted position and not against the input.
        before = work.m_vPoints;
        pass.Run(work, Field::Position, step, false, *m_pMathCore);
        for (size_t j = 0; j < before.size(); ++j) {
            CORVAPt& p = work.m_vPoints[j];
            const float smoothed[3] = {p.x, p.y, p.z};
            const float previous[3] = {before[j].x, before[j].y, before[j].z};
            bool accept = false;
            if (grid) {
                float s, t, dNew = 0.0f, dOld = 0.0f;
                int location;
                const CORVAMeshTri* nearNew = grid->FindNearestTriangle(smoothed, NearMeshSearchDistance, s, t, dNew,
                                                                        location, true);
                const CORVAMeshTri* nearOld = grid->FindNearestTriangle(previous, NearMeshSearchDistance, s, t, dOld,
                                                                        location, true);
                // Without a triangle near either position no side is known:
                // the point stays.
                accept = nearNew && nearOld && dNew >= dOld;
            }
            // A move from distance 0.20 to 0.15 is undone, while an equal or larger distance is
            // kept. The undo comes after the whole pass, so neighbours were smoothed from the
            // common old positions.
            if (!accept) {
                p.x = previous[0];
                p.y = previous[1];
                p.z = previous[2];
            }
        }
        if (NormalsHaveUnitLength(work))
            pass.Run(work, Field::Normal, step, true, *m_pMathCore);
    }
    output = work;
    output.DeleteSearchGrids();
    output.ComputeBoundingBox();
}

// Changes normals only, so the bounding box and the search grids need no refresh here. The step
// limit acts on the normal vector before it is normalised.
void CORVASmoother::SmoothPolylineNormals(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output,
                                          int iterations, float maxDisplacement)
{
    if (TooShortForWindow(input, k))
        return;
    const float step = iterations > 0 ? maxDisplacement / static_cast<float>(iterations) : maxDisplacement;
    CObjPtCloud work;
    work = input;
    WindowPass pass = MakePass(*this, mode, k, closed);
    for (int it = 0; it < iterations; ++it)
        if (NormalsHaveUnitLength(work))
            pass.Run(work, Field::Normal, step, true, *m_pMathCore);
    output = work;
}

// Treats the normal fields as free vectors: no unit check, no step limit (-1) and no normalising,
// so lengths are averaged as well. In mean mode, z values 2, 0 and 4 with x and y zero give (0, 0,
// 2).
void CORVASmoother::SmoothPolylineVectors(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output,
                                          int iterations)
{
    if (TooShortForWindow(input, k))
        return;
    CObjPtCloud work;
    work = input;
    WindowPass pass = MakePass(*this, mode, k, closed);
    for (int it = 0; it < iterations; ++it)
        pass.Run(work, Field::Normal, -1.0f, false, *m_pMathCore);
    output = work;
}

// Removes from each normal its part along the local tangent and normalises the rest. Only normals
// are written and only neighbour positions are read, so working in place does not depend on the
// order of points. Fewer than two points leave the output untouched.
void CORVASmoother::OrthogonalizePolylineNormals(CObjPtCloud& input, int closed, CObjPtCloud& output)
{
    const int n = input.GetNumPoints();
    if (n < 2)
        return;
    if (&output != &input)
        output = input;
    std::vector<CORVAPt>& pts = output.m_vPoints;
    for (int j = 0; j < n; ++j) {
        const CORVAPt* a;
        const CORVAPt* b;
        // The closed case subtracts next from previous, the open one previous from next. The sign
        // does not matter, since the tangent enters the projection twice.
        if (closed == 1) {
            a = &pts[(j + n - 1) % n];
            b = &pts[(j + 1) % n];
        } else if (j == 0) {
            a = &pts[1];
            b = &pts[0];
        } else if (j == n - 1) {
            a = &pts[n - 1];
            b = &pts[n - 2];
        } else {
            a = &pts[j + 1];
            b = &pts[j - 1];
        }
        float t[3] = {a->x - b->x, a->y - b->y, a->z - b->z};
        m_pMathCore->Normalize(t[0], t[1], t[2]);
        CORVAPt& p = pts[j];
        const float d = p.nx * t[0] + p.ny * t[1] + p.nz * t[2];
        // With tangent (1, 0, 0) and normal (0.6, 0, 0.8), d is 0.6 and the remainder (0, 0, 0.8)
        // becomes (0, 0, 1).
        float nx = p.nx - d * t[0], ny = p.ny - d * t[1], nz = p.nz - d * t[2];
        m_pMathCore->Normalize(nx, ny, nz);
        p.nx = nx;
        p.ny = ny;
        p.nz = nz;
    }
}

void CORVASmoother::ResamplePolylineBySplineSpacing(CObjPtCloud& input, const float* startTangent,
                                                    const float* endTangent, float spacing, CObjPtCloud& output)
{
    splineCurve.Clear();
    CORVASplineFunc spline;
    spline.CreateInterpolatingSpline(input, splineCurve, startTangent, endTangent);
    // A shared cloud may be emptied only now, after the spline has been built from its points.
    if (&output == &input)
        input.Clear();
    splineCurve.SampleBySpacing(output, spacing);
    output.ComputeBoundingBox();
}

void CORVASmoother::ResamplePolylineBySplineCount(CObjPtCloud& input, const float* startTangent,
                                                  const float* endTangent, int count, CObjPtCloud& output)
{
    splineCurve.Clear();
    CORVASplineFunc spline;
    spline.CreateInterpolatingSpline(input, splineCurve, startTangent, endTangent);
    if (&output == &input)
        input.Clear();
    splineCurve.SampleToCloud(output, count);
    output.ComputeBoundingBox();
}

// Fits a separate spline to each pair of neighbouring points and joins the samples. The normal
// fields of the input serve as tangents, and the tags say which of them apply. A shared input is
// copied first because clearing the output would erase it.
void CORVASmoother::InterpolatePolylineWithTangents(CObjPtCloud& input, float spacing, CObjPtCloud& output,
                                                    uint8_t closed)
{
    CObjPtCloud copy;
    const CObjPtCloud* source = &input;
    if (&output == &input) {
        copy = input;
        source = &copy;
    }
    output.Clear();
    const int n = source->GetNumPoints();
    // Four points give three pieces when open and four when closed, the last running from point 3
    // back to point 0.
    const int pieces = closed == 1 ? n : n - 1;
    CObjPtCloud pair, samples;
    CORVASplineFunc spline;
    for (int i = 0; i < pieces; ++i) {
        const int e = closed == 1 ? (i + 1) % pieces : i + 1;
        const CORVAPt& a = source->m_vPoints[i];
        const CORVAPt& b = source->m_vPoints[e];
        pair.Clear();
        pair.AddPoint(a);
        pair.AddPoint(b);
        const float startTangent[3] = {a.nx, a.ny, a.nz};
        const float endTangent[3] = {b.nx, b.ny, b.nz};
        // For tags 0 and 1 each end decides for itself: 1 passes its tangent, 0 passes a null
        // pointer. A pair tagged 0 and 1 therefore constrains only the end.
        const bool noTangents = a.tag == 0 && b.tag == 0;
        const bool onlyEnd = a.tag == 0 && b.tag == 1;
        const bool onlyStart = a.tag == 1 && b.tag == 0;
        const float* st = noTangents || onlyEnd ? nullptr : startTangent;
        const float* et = noTangents || onlyStart ? nullptr : endTangent;
        splineCurve.Clear();
        spline.CreateInterpolatingSpline(pair, splineCurve, st, et);
        splineCurve.SampleBySpacing(samples, spacing);
        // Later pieces skip their first sample, because the joint was already added as the end of
        // the piece before.
        for (size_t s = i == 0 ? 0 : 1; s < samples.m_vPoints.size(); ++s)
            output.AddPoint(samples.m_vPoints[s]);
    }
    output.ComputeBoundingBox();
}
