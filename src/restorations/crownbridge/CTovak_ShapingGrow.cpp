// Growing a shape from a pole: ring after ring walked over the mesh, repaired,
// and with a border curve turned towards the curve's points before the gap to
// the curve is filled with interpolated rings.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// Rings over which the section planes turn from the ring tangents to the
// target planes.
constexpr int BlendRings = 10;
// Below this many meridians the walks of a ring run on one thread.
constexpr int ParallelMeridians = 32;

// The angle of two directions of any length, in [0, pi].
float AngleBetween(const float* a, const float* b)
{
    // Copies are normalised, so the callers' vectors keep their length.
    float ua[3] = {a[0], a[1], a[2]}, ub[3] = {b[0], b[1], b[2]};
    Normalise(ua);
    Normalise(ub);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float c = std::clamp(Dot3(ua, ub), -1.0f, 1.0f);
    return std::acos(c);
}

}   // namespace

void CTovak_Shaping::ComputeTargetPlaneNormal(const CORVAPt& point, const CORVAPt& border, const CORVAPt& nextBorder,
                                              float* normal)
{
    // The aim lies one percent of the way to the next border point. A point already sitting on its
    // border point then still gets a direction along the curve instead of a zero vector.
    float d[3] = {0.99f * border.x + 0.01f * nextBorder.x - point.x, 0.99f * border.y + 0.01f * nextBorder.y - point.y,
                  0.99f * border.z + 0.01f * nextBorder.z - point.z};
    Normalise(d);
    const float n[3] = {point.nx, point.ny, point.nz};
    // Perpendicular to both the surface normal and d, so the section plane contains both and a
    // walk in it heads for the border point.
    Cross3(n, d, normal);
    Normalise(normal);
}

void CTovak_Shaping::RotateTowards(const float* axisPoint, const float* axis, float* vector, float angle,
                                   float* reference)
{
    // The projected tangent turned by +-angle about the axis; the turn nearer
    // the reference (the negative turn on a tie) replaces the reference.
    float R[9], t[3], plus[3], minus[3];
    // The translation t is discarded: vector is a direction, so both turns are applied with a zero
    // offset.
    m_pMathCore->ComputeRotationAboutAxis(axisPoint, axis, angle, R, t);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    m_pMathCore->TransformPoint(vector, plus, R, zero);
    m_pMathCore->ComputeRotationAboutAxis(axisPoint, axis, -angle, R, t);
    m_pMathCore->TransformPoint(vector, minus, R, zero);
    // Both angles must be taken before the copy below, since reference is input and output at
    // once.
    const float aPlus = AngleBetween(plus, reference);
    const float aMinus = AngleBetween(minus, reference);
    Copy3(aPlus < aMinus ? plus : minus, reference);
}

int CTovak_Shaping::BuildShapeFromPole(CObjTriMesh* mesh, CObjPtCloud& given, int mode, CObjPtCloud& shape, float x)
{
    if (!mesh || mesh->GetNumTriangles() == 0)
        return -1;
    // Ring spacing, meridian count and fill-up all divide by x.
    if (!(x > 0.0f) || !std::isfinite(x)) {
        m_pMonitor->LogFormat("Maximum distance %f is not positive\n", static_cast<double>(x));
        return -1;
    }
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;

    // A negative average marks a length not computed yet; the grid's cell size below depends on
    // it.
    if (mesh->GetAverageEdgeLength() < 0.0f)
        mesh->ComputeAverageEdgeLength();
    mesh->ComputeBoundingBox();
    mesh->GetMeshGrid(0.5f * mesh->GetAverageEdgeLength());
    mesh->EnsureMeshEdges();

    CORVAPt pole;
    if (mode == 2) {
        if (given.GetNumPoints() < 1)
            return -1;
        pole = given.m_vPoints[0];
        if (ProjectOntoMesh(pole, mesh) < 0)
            return -1;
    } else {
        // Mode 1 with an empty cloud falls back to the top centre, whereas mode 2 fails without a
        // point.
        float p[3];
        if (mode == 1 && given.GetNumPoints() > 0)
            Pos(given.m_vPoints[0], p);
        else
            GetTopCentre(mesh, p);
        int triangle = -1;
        if (FindPole(mesh, p, x, nullptr, triangle) != 0) {
            m_pMonitor->LogFormat("Error calculating north pole\n");
            return -1;
        }
        // The pole needs the index and normal of its triangle, because walks start from the tag
        // and tangents are turned about the normal.
        const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(triangle)];
        pole = CORVAPt::At(p, triangle);
        SetNormal(pole, t.nx, t.ny, t.nz);
    }
    m_pMonitor->LogFormat("Projected pole = %f  %f  %f\n", static_cast<double>(pole.x), static_cast<double>(pole.y),
                          static_cast<double>(pole.z));

    CObjPtCloud borderPoints, meshBorder;
    int m = 0;
    if (GetBorderAndMeridianCount(mesh, given, mode != 0 ? 1 : 0, borderPoints, meshBorder, x, m) != 0 || m <= 0)
        return -1;
    // M is the low 16 bits of the raster word.
    if (m > MaxGridCount) {
        m_pMonitor->LogFormat("Too many meridians: %d\n", m);
        return -1;
    }
    // A single given point can seed the pole but is no curve; growth then runs to the mesh border.
    const bool curve = given.GetNumPoints() >= 2;

    // Must be set before the first walk; the parallel walks below do not change it.
    m_nWalkLimit = m + 50;
    std::vector<CRing> rings;
    rings.reserve(MaxRings);

    // Ring 0 is the pole repeated once per meridian, so each meridian has a start point and ring
    // indices stay uniform.
    CRing apex(m, mesh);
    for (int i = 0; i < m; ++i)
        apex.Point(i) = pole;
    rings.push_back(std::move(apex));

    CRing work(m, mesh);
    CRing border(m, mesh);
    if (curve) {
        for (int k = 0; k < m && k < borderPoints.GetNumPoints(); ++k) {
            const CORVAPt& b = borderPoints.m_vPoints[static_cast<size_t>(k)];
            CORVAPt& p = border.Point(k);
            p.x = b.x;
            p.y = b.y;
            p.z = b.z;
            SetNormal(p, b.nx, b.ny, b.nz);
            p.colour = b.colour;
            p.tag = 0;
        }
    }
    // Stays empty without a curve. The reads further down are guarded by idx1, which is set in the
    // curve branch alone.
    std::vector<float> targets(curve ? 3 * static_cast<size_t>(m) : 0, 0.0f);
    std::vector<float> planes(3 * static_cast<size_t>(m), 0.0f);
    std::vector<float> steps;
    std::vector<int> results(static_cast<size_t>(m), 0);
    std::vector<std::string> logs(static_cast<size_t>(m));

    // First ring of the blend and first ring that follows the targets fully; -1 means the planes
    // still come from the tangents.
    int idx1 = -1, idx2 = -1;
    // K is the index of the ring being made, grown from ring K - 1.
    for (int K = 1;; ++K) {
        // Resampling happens on a copy, so the stored ring keeps the positions its own walks and
        // repairs gave it.
        work = rings.back();
        // The pole ring is skipped: its points coincide, so it has no length to divide evenly.
        if (K > 1) {
            CORVAPtCloudFunc func;
            CObjPtCloud resampled;
            // Evens out the spacing before the next walk. Exactly m points must come back, since
            // index i stands for the same meridian in the arrays used below.
            func.ResampleClosedPolylineByCount(work.m_Points, resampled, m);
            bool sampled = resampled.GetNumPoints() == m;
            if (sampled) {
                work.m_Points.m_vPoints = std::move(resampled.m_vPoints);
                // Resampled points lie on chords between old ones, so each must return to the
                // surface and get a valid triangle before it can be walked from.
                for (int i = 0; i < m && sampled; ++i) {
                    const int r = work.ProjectPointOntoMesh(work.Point(i));
                    sampled = r >= 0;
                    if (r == 1)
                        work.m_vFlags[static_cast<size_t>(i)] = FlagBorder;
                }
            }
            if (!sampled) {
                m_pMonitor->LogFormat("Sampling ring1 failed!\n");
                return -1;
            }
        }
        CRing& R = work;
        if (std::all_of(R.m_vFlags.begin(), R.m_vFlags.end(), [](int32_t f) { return f == FlagBorder; }))
            break;
        // Ring 1 starts from coincident points and needs the fan of directions about the pole
        // normal; later rings take differences over up to three neighbours on either side.
        R.ComputeTangents(K == 1 ? 1 : 0, 3);

        float dmin = 0.0f, dmax = 0.0f;
        ComputeStepLengths(R, meshBorder, x, steps, dmin, dmax);
        m_pMonitor->LogFormat("Dist to Border: min = %f, max = %f, dist = %f\n", static_cast<double>(dmin),
                              static_cast<double>(dmax), static_cast<double>(x));
        // Checked before a ring is added, so no unfinished ring stays behind. With a curve and x =
        // 0.5, growth stops once the farthest point is nearer than 1.0 or the nearest one closer
        // than 0.1; FillUpRings then closes the gap. Without a curve the farthest point must be
        // nearer than 0.5.
        if (curve ? (dmax < 2.0f * x || dmin < 0.2f * x) : dmax < x)
            break;

        // The new ring begins as a copy of the stored one. R refers to work and not into the
        // vector, so adding a ring cannot invalidate it.
        rings.push_back(rings.back());
        CRing& next = rings.back();

        int invalid = 0;
        if (K > 1 && curve) {
            // Repeated for every ring, because the pairing of border points with meridians depends
            // on where the ring lies now.
            MatchBorderRing(R, border);
            for (int i = 0; i < m; ++i) {
                const CORVAPt& p = R.Point(i);
                float* target = &targets[3 * static_cast<size_t>(i)];
                ComputeTargetPlaneNormal(p, border.Point(i), border.Point((i + 1) % m), target);
                const float n[3] = {p.nx, p.ny, p.nz};
                float txn[3], q[3];
                // The double cross product removes the tangent's part along the surface normal,
                // leaving q in the surface plane where it can be compared with target.
                Cross3(R.Tangent(i), n, txn);
                Cross3(n, txn, q);
                Normalise(q);
                // Beyond a right angle the target would send the walk backwards. It is replaced by
                // q turned a quarter turn to the target's side: with q at 0 and target at 120
                // degrees, the turns give 90 and -90, and 90 wins at a distance of 30 against 150.
                if (AngleBetween(q, target) > static_cast<float>(M_PI / 2.0)) {
                    ++invalid;
                    float axis[3] = {n[0], n[1], n[2]};
                    Normalise(axis);
                    const float origin[3] = {0.0f, 0.0f, 0.0f};
                    RotateTowards(origin, axis, q, static_cast<float>(M_PI / 2.0), target);
                } else if (m_pView) {
                    const float position[3] = {p.x, p.y, p.z};
                    m_pView->AddMarkerPoint(position, 3.0f, 2);
                }
            }
            // Turning starts once, at the first ring near enough to the curve with no invalid
            // target; later invalid targets do not cancel it. A start at K = 12 gives idx2 = 22.
            if (idx1 == -1 && dmax < 20.0f * x && invalid == 0) {
                idx1 = K;
                idx2 = K + BlendRings;
            }
        }
        m_pMonitor->LogFormat("Invalid tangents: %d, idx1 = %d\n", invalid, idx1);

        // Section plane normals first, on this thread (they draw markers);
        // then the walks, each writing only its own point and log buffer.
        for (int i = 0; i < m; ++i) {
            float* q = &planes[3 * static_cast<size_t>(i)];
            const float* t = R.Tangent(i);
            if (idx1 == -1) {
                Copy3(t, q);
            } else if (K < idx2) {
                const float* target = &targets[3 * static_cast<size_t>(i)];
                // The target's share grows linearly: with idx1 = 12 and idx2 = 22 it is 1/11 at
                // ring 12, 10/11 at ring 21, and ring 22 uses the target alone.
                const float a = static_cast<float>(K - idx1 + 1) / static_cast<float>(idx2 - idx1 + 1);
                for (int c = 0; c < 3; ++c)
                    q[c] = (1.0f - a) * t[c] + a * target[c];
                // A weighted sum of two unit vectors is shorter than 1 unless they agree, and the
                // walk expects a plane normal.
                Normalise(q);
                if (m_pView && R.m_vFlags[static_cast<size_t>(i)] != FlagBorder) {
                    const float position[3] = {R.Point(i).x, R.Point(i).y, R.Point(i).z};
                    m_pView->AddMarkerPoint(position, 3.0f, 11);
                }
            } else {
                Copy3(&targets[3 * static_cast<size_t>(i)], q);
            }
        }
#pragma omp parallel for schedule(static) if (m >= ParallelMeridians)
        for (int i = 0; i < m; ++i) {
            std::string& log = logs[static_cast<size_t>(i)];
            log.clear();
            // A point on the mesh border is not walked: next keeps the position copied from the
            // previous stored ring.
            if (R.m_vFlags[static_cast<size_t>(i)] == FlagBorder) {
                results[static_cast<size_t>(i)] = 2;
                continue;
            }
            results[static_cast<size_t>(i)] = WalkAlongSection(mesh, R.Point(i), &planes[3 * static_cast<size_t>(i)],
                                                               steps[static_cast<size_t>(i)], next.Point(i), &log);
        }
        int borderCount = 0, innerCount = 0;
        for (int i = 0; i < m; ++i) {
            const std::string& log = logs[static_cast<size_t>(i)];
            if (!log.empty() && m_pMonitor)
                m_pMonitor->Log(log);
            const int r = results[static_cast<size_t>(i)];
            // One failed walk abandons the whole build; the output cloud has not been touched yet.
            if (r == -1) {
                m_pMonitor->LogFormat("Error moving point %d of ring %d\n", i, K);
                return -1;
            }
            // Results 1 (walk ended on the border) and 2 (not walked) both count as border.
            if (r == 0) {
                next.m_vFlags[static_cast<size_t>(i)] = FlagInner;
                ++innerCount;
            } else {
                ++borderCount;
            }
        }
        // The points have just moved, so search grids built for earlier positions would give wrong
        // neighbours.
        next.m_Points.DeleteSearchGrids();
        m_pMonitor->LogFormat("ring %d: %d border, %d inner\n", K, borderCount, innerCount);
        // A ring wholly on the border is kept as the last one, without repair.
        if (innerCount == 0)
            break;
        if (K != 1) {
            // The repair runs only if points were flagged. Cusps go first, so the crossing search
            // sees the ring without them.
            if (next.MarkCusps() > 0 && next.RepairMarkedRuns() != 0)
                return -1;
            if (next.MarkSelfIntersections() > 0 && next.RepairMarkedRuns() != 0)
                return -1;
            next.FixSharpestFold();
        }
        // K + 1 is the number of rings so far, so growth ends at 300 and stays within the reserved
        // capacity.
        if (K + 1 >= MaxRings)
            break;
    }
    const int ringCount = static_cast<int>(rings.size());
    m_pMonitor->LogFormat("#rings = %d, #meridians = %d\n", ringCount, m);
    // The pole ring alone spans no surface.
    if (ringCount < 2)
        return -1;
    for (CRing& ring : rings)
        std::fill(ring.m_vFlags.begin(), ring.m_vFlags.end(), FlagInner);
    if (curve) {
        // The last ring was added or repaired after the previous matching, so the border is paired
        // again before the gap is filled meridian by meridian.
        MatchBorderRing(rings.back(), border);
        if (FillUpRings(rings, border, x) < 0)
            return -1;
    }

    shape.ReservePoints(shape.GetNumPoints() + static_cast<int>(rings.size()) * m);
    for (const CRing& ring : rings)
        shape.m_vPoints.insert(shape.m_vPoints.end(), ring.m_Points.m_vPoints.begin(), ring.m_Points.m_vPoints.end());
    // For 120 meridians and 40 rings the word is 120 + 65536 x 40 = 2621560. The sum is unsigned
    // because 32768 rings or more would overflow a signed 32-bit product.
    shape.m_nScanGridSize =
        static_cast<int32_t>(static_cast<uint32_t>(m) + 65536u * static_cast<uint32_t>(rings.size()));
    shape.DeleteSearchGrids();
    shape.ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Shaping");
    return 0;
}

int CTovak_Shaping::FillUpRings(std::vector<CRing>& rings, const CRing& border, float x)
{
    if (rings.empty() || !(x > 0.0f))
        return -1;
    // A copy, not a reference: the additions below may reallocate the vector.
    const CRing last = rings.back();
    const int m = std::min(last.GetNumPoints(), border.GetNumPoints());
    // The widest gap between paired points sets the ring count, so the straight spacing exceeds x
    // on no meridian.
    float D = 0.0f;
    for (int j = 0; j < m; ++j)
        D = std::max(D, std::sqrt(Distance2(last.Point(j), border.Point(j))));
    // The shape's ring count is a 16-bit field of its raster word: a fill-up
    // past it (a tiny x) cannot make a shape and would only exhaust memory.
    const double steps = std::ceil(static_cast<double>(D) / static_cast<double>(x));
    if (steps + static_cast<double>(rings.size()) > MaxGridCount) {
        m_pMonitor->LogFormat("Too many rings to fill up: %.0f\n", steps);
        return -1;
    }
    // With D = 1.3 and x = 0.5 this gives 3: two intermediate rings at 1/3 and 2/3, then the
    // border. For 0 or 1 the loop makes none.
    const int n = static_cast<int>(steps);
    int made = 0;
    for (int i = 1; i < n; ++i) {
        rings.push_back(border);
        CRing& ring = rings.back();
        const float f = static_cast<float>(i) / static_cast<float>(n);
        for (int j = 0; j < m; ++j) {
            CORVAPt& p = ring.Point(j);
            // Interpolation runs from the last grown ring, not from the ring before, so projection
            // shifts do not add up.
            const CORVAPt& a = last.Point(j);
            const CORVAPt& b = border.Point(j);
            p.x = (1.0f - f) * a.x + f * b.x;
            p.y = (1.0f - f) * a.y + f * b.y;
            p.z = (1.0f - f) * a.z + f * b.z;
            // The interpolated point lies on a straight chord and has to be brought back to the
            // mesh.
            if (ring.ProjectPointOntoMesh(p) < 0)
                return -1;
        }
        ++made;
    }
    m_pMonitor->LogFormat("Filled up with %d intermediate rings\n", made);
    // The border goes in as matched, without projection, so the shape ends on the curve's own
    // points.
    rings.push_back(border);
    return n;
}

void CTovak_Shaping::DrawRings(const std::vector<CRing>& rings)
{
    if (!m_pView)
        return;
    // Starts at 1 because each ring is joined to the one before it.
    for (size_t r = 1; r < rings.size(); ++r) {
        const CRing& ring = rings[r];
        const int colour = (r % 2 == 1) ? 0 : 2;
        ring.DrawRing(colour);
        const CRing& before = rings[r - 1];
        const int n = std::min(ring.GetNumPoints(), before.GetNumPoints());
        // Meridian 0 gets a wider line in another colour, which shows where the point index
        // starts.
        for (int j = 0; j < n; ++j)
            m_pView->AddMarkerLineAt(before.Point(j), ring.Point(j), j == 0 ? 2.0f : 1.0f, j == 0 ? 1 : 3);
    }
}
