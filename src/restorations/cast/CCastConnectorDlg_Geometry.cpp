// The connector's surface: contact curves on the two crowns, the middle ring
// between them, the loft through all three, and the return of a corrected
// contact curve onto its crown.

#include <algorithm>
#include <cmath>

#include "core/CORVAMathCore.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CCastConnectorDlg.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

float Distance(const CORVAPt& p, const CORVAPt& q)
{
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Diagonal(const CObjTriMesh& mesh)
{
    // The box is stored as min and max pairs per axis: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    // ProjectRing takes its ray run-up from this, so the crown's box has to be current.
    const float* b = mesh.m_fBBox;
    const float dx = b[1] - b[0], dy = b[3] - b[2], dz = b[5] - b[4];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The crown's triangle grid at its average edge length (built once).
CORVAMeshGrid* CrownGrid(CObjTriMesh& crown)
{
    if (CORVAMeshGrid* grid = crown.GetMeshGrid(crown.GetAverageEdgeLength()))
        return grid;
    return nullptr;
}

// The local frame of the connector: origin M, axis d, up u, across e = u x d
// (the image of the local x axis under the frame transform). False when d or
// u cannot be normalised (coincident points, or a vertical P0-P1).
bool ConnectorFrame(const CORVAPt& p0, const CORVAPt& p1, float m[3], float d[3], float u[3], float R[9], float t[3])
{
    CORVAMathCore math;
    m[0] = 0.5f * (p0.x + p1.x);
    m[1] = 0.5f * (p0.y + p1.y);
    m[2] = 0.5f * (p0.z + p1.z);
    d[0] = p1.x - p0.x;
    d[1] = p1.y - p0.y;
    d[2] = p1.z - p0.z;
    if (math.Normalize(d[0], d[1], d[2]) != 0)
        return false;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float foot[3];
    // Removes from z its part along d. For d = (0.6, 0, 0.8) the foot is (-0.48, 0, 0.36), of
    // length 0.6, and normalising gives u = (-0.8, 0, 0.6). The length before normalising is the
    // sine of the angle between d and the vertical, which is what the test below measures.
    math.ProjectPointOnPlane(z, origin, d, foot);
    u[0] = foot[0];
    u[1] = foot[1];
    u[2] = foot[2];
    // A P0-P1 within about half a degree of the vertical leaves the up vector
    // to rounding: no frame.
    if (std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) < 1e-2f || math.Normalize(u[0], u[1], u[2]) != 0)
        return false;
    const float localY[3] = {0.0f, 1.0f, 0.0f};
    math.ComputeTransformBetweenAxisPairs(origin, m, z, d, localY, u, R, t);
    return true;
}

}   // namespace

bool CCastConnectorDlg::IsAspectRatioValid(float a, float b)
{
    // Written as negated comparisons so that a NaN is rejected along with zero and negative
    // values, before the divisions. The limit itself is excluded: 0.5 and 1.9 give 3.8 and pass,
    // 0.5 and 2.0 give 4 and fail.
    if (!(a > 0.0f) || !(b > 0.0f))
        return false;
    return std::max(a / b, b / a) < MaxAspect;
}

int CCastConnectorDlg::RebuildConnector()
{
    if (!m_pElement)
        return -1;
    // LoftConnector appends and numbers its triangles from vertex 0, so the mesh must be empty
    // first. When the build then fails the element stays empty; a caller that wants the former
    // surface back has to keep its own copy.
    m_pElement->Clear();
    return BuildConnector(m_fA, m_fB, *m_pElement);
}

// Only a and b come from the arguments; the transition and the picked points are read from the
// members. The contact curves and the middle ring are stored as members on success.
int CCastConnectorDlg::BuildConnector(float a, float b, CObjTriMesh& mesh)
{
    if (m_Points.GetNumPoints() != 2)
        return -1;
    CObjTriMesh* crown0 = CrownOfPoint(0);
    CObjTriMesh* crown1 = CrownOfPoint(1);
    if (!crown0 || !crown1 || crown0 == crown1)
        return -1;
    float m[3], d[3], u[3], R[9], t[3];
    if (!ConnectorFrame(m_Points.m_vPoints[0], m_Points.m_vPoints[1], m, d, u, R, t))
        return -1;

    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud local, ring;
    for (int i = 0; i < RingPoints; ++i) {
        const double w = static_cast<double>(i) / RingPoints * TwoPi;
        // The widened ring lies in the local plane z = 0, hence through M after the transform. At
        // the lower limits of 0.2 for a semi-axis and -0.1 for the transition its semi-axes are
        // still 0.1, so it does not collapse to a point.
        const float p[3] = {static_cast<float>((m_fTransition + a) * std::cos(w)),
                            static_cast<float>((m_fTransition + b) * std::sin(w)), 0.0f};
        local.AddPoint(CORVAPt::At(p));
    }
    cloudFunc.TransformCloud(local, ring, R, t);

    CObjPtCloud c1, c2;
    const float back[3] = {-d[0], -d[1], -d[2]};
    // P1 lies ahead along d and P0 behind, so the crowns are paired with the directions this way
    // round. Both casts start from the same ring, which makes point i of c1 and point i of c2 ends
    // of the same generator.
    if (ProjectRing(ring, d, *crown1, c1) != 0 || ProjectRing(ring, back, *crown0, c2) != 0)
        return -1;

    CORVAMathCore math;
    CObjPtCloud middleLocal, middle;
    for (int i = 0; i < RingPoints; ++i) {
        const CORVAPt& p = c1.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = c2.m_vPoints[static_cast<size_t>(i)];
        const float mid[3] = {0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)};
        float s = 0.0f, foot[3];
        // Only the position s along the axis is taken from the midpoint; its sideways offset is
        // replaced by the exact ellipse below. With contact points at 2 and -1 along d, s is 0.5.
        // The ring may therefore wave along the axis, but seen along d it is the ellipse (a, b)
        // without the transition.
        math.ProjectPointOnLine(mid, m, d, &s, foot);
        const double w = static_cast<double>(i) / RingPoints * TwoPi;
        const float lp[3] = {static_cast<float>(a * std::cos(w)), static_cast<float>(b * std::sin(w)), s};
        middleLocal.AddPoint(CORVAPt::At(lp));
    }
    cloudFunc.TransformCloud(middleLocal, middle, R, t);

    // Stored only after both projections have succeeded, so a failed build leaves the previous
    // curves and ring in place.
    m_C1 = c1;
    m_C2 = c2;
    m_Middle = middle;
    LoftConnector(m_C1, m_C2, m_Middle, mesh);
    return 0;
}

// The direction must have unit length, since the run-up D is measured along it. The curve is
// meaningful only when 0 is returned: a missed ray leaves the points found so far in it.
int CCastConnectorDlg::ProjectRing(const CObjPtCloud& ring, const float direction[3], CObjTriMesh& crown,
                                   CObjPtCloud& curve)
{
    curve.Clear();
    CORVAMeshGrid* grid = CrownGrid(crown);
    if (!grid)
        return -1;
    const float D = Diagonal(crown);
    const int n = ring.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        const CORVAPt& r = ring.m_vPoints[static_cast<size_t>(i)];
        // Starting one box diagonal back puts the start at or beyond the boundary of the crown's
        // box even for a ring point that already lies within it, so the ray approaches the surface
        // from outside.
        const float start[3] = {r.x - D * direction[0], r.y - D * direction[1], r.z - D * direction[2]};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, direction, triangle, hit, nullptr);
        if (triangle < 0)
            return -1;
        const CORVAMeshTri& tri = crown.m_vTriangles[static_cast<size_t>(triangle)];
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        const float p[3] = {hit[0] - ContactInset * normal[0], hit[1] - ContactInset * normal[1],
                            hit[2] - ContactInset * normal[2]};
        // The triangle's normal is carried along as the surface normal that SetContactNormals
        // needs below.
        curve.AddPoint(CORVAPt::At(p, -1, normal));
    }
    // Neighbouring rays that land on different parts of the crown, such as either side of an edge,
    // show up as a long step. For semi-axes 0.918 and 1.33 the ring spacing near angle 0 is about
    // 0.084, so a step above about 0.67 fails. The modulo includes the closing step from the last
    // point to the first.
    for (int i = 0; i < n; ++i) {
        const size_t j = static_cast<size_t>((i + 1) % n);
        const size_t k = static_cast<size_t>(i);
        if (Distance(curve.m_vPoints[k], curve.m_vPoints[j]) >
            MaxJumpFactor * Distance(ring.m_vPoints[k], ring.m_vPoints[j])) {
            curve.Clear();
            return -1;
        }
    }
    MarkControlPoints(curve, ControlPointCount);
    SetContactNormals(curve);
    curve.ComputeBoundingBox();
    return 0;
}

// Spreads the tags by arc length, not by index, and clears earlier tags first so that none survive
// from a previous marking.
void CCastConnectorDlg::MarkControlPoints(CObjPtCloud& curve, int count)
{
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    const int n = curve.GetNumPoints();
    if (n == 0 || count <= 0)
        return;
    CORVAPtCloudFunc cloudFunc;
    const float step = cloudFunc.GetPolylineLength(curve, true) / static_cast<float>(count);
    curve.m_vPoints[0].tag = 0;
    int next = 1;
    float length = 0.0f;
    for (int k = 0; k + 1 < n && next < count; ++k) {
        length += Distance(curve.m_vPoints[static_cast<size_t>(k)], curve.m_vPoints[static_cast<size_t>(k) + 1]);
        // Tags the last point before the mark is passed. With 100 evenly spaced points and 8 tags
        // the step is 12.5 spacings: tag 1 goes to point 12, because 13 spacings are the first to
        // exceed 12.5, and tag 3 to point 37.
        if (length > static_cast<float>(next) * step)
            curve.m_vPoints[static_cast<size_t>(k)].tag = next++;
    }
}

// Replaces each surface normal by a direction that lies in the crown's surface across the curve;
// LoftConnector uses it as the spline's end tangent. The surface normals are consumed, so they
// must be set afresh before another call. Fewer than three points are left unchanged.
void CCastConnectorDlg::SetContactNormals(CObjPtCloud& curve)
{
    const int n = curve.GetNumPoints();
    if (n < 3)
        return;
    CORVAMathCore math;
    std::vector<CORVAPt>& pts = curve.m_vPoints;
    std::vector<float> normals(static_cast<size_t>(3 * n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& prev = pts[static_cast<size_t>((i + n - 1) % n)];
        const CORVAPt& next = pts[static_cast<size_t>((i + 1) % n)];
        const CORVAPt& p = pts[static_cast<size_t>(i)];
        const float tangent[3] = {next.x - prev.x, next.y - prev.y, next.z - prev.z};
        const float surface[3] = {p.nx, p.ny, p.nz};
        float* out = &normals[static_cast<size_t>(3 * i)];
        // The same formula serves both ends. Points run counter-clockwise about d, so at angle 0
        // the tangent is local +y. On the crown of P1 the outward normal faces -d and the result
        // points towards the axis; on the crown of P0 it faces +d and the result points away from
        // it. A spline from C1 to C2 thus narrows first and flares at the end.
        math.CrossProduct(tangent, surface, out);
        math.Normalize(out[0], out[1], out[2]);
    }
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = pts[static_cast<size_t>(i)];
        p.nx = normals[static_cast<size_t>(3 * i)];
        p.ny = normals[static_cast<size_t>(3 * i) + 1];
        p.nz = normals[static_cast<size_t>(3 * i) + 2];
    }
    CORVASmoother smoother;
    // Neighbouring generators leave the crown along these directions, so abrupt changes between
    // facets would carry over into the bar.
    smoother.SmoothPolylineNormals(curve, 1, 5, 1, curve, 3, -1.0f);
}

void CCastConnectorDlg::ReprojectContactCurve(const CObjPtCloud& corrected, CObjTriMesh& crown, CObjPtCloud& adjusted)
{
    if (corrected.GetNumPoints() < 3)
        return;
    CORVAPt first;
    const bool hasFirst = adjusted.GetNumPoints() > 0;
    // Copied now because adjusted is cleared before it is refilled.
    if (hasFirst)
        first = adjusted.m_vPoints[0];
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineByCount(corrected, resampled, RingPoints);
    const int n = resampled.GetNumPoints();
    if (n == 0)
        return;
    // Generators join points of equal index, so a shifted start would twist the bar. If sample 37
    // is nearest to the old first point it becomes point 0, and sample 36 becomes point 99. The
    // direction of travel is kept as it comes from the corrected curve.
    int start = 0;
    if (hasFirst) {
        float best = Distance(resampled.m_vPoints[0], first);
        for (int i = 1; i < n; ++i) {
            const float dist = Distance(resampled.m_vPoints[static_cast<size_t>(i)], first);
            if (dist < best) {
                best = dist;
                start = i;
            }
        }
    }
    adjusted.Clear();
    for (int i = 0; i < n; ++i)
        adjusted.AddPoint(resampled.m_vPoints[static_cast<size_t>((start + i) % n)]);

    CORVAMeshGrid* grid = CrownGrid(crown);
    for (CORVAPt& p : adjusted.m_vPoints) {
        if (!grid)
            break;
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(q, ReprojectDistance, s, t, distance, location, false);
        if (!tri)
            continue;
        p.nx = tri->nx;
        p.ny = tri->ny;
        p.nz = tri->nz;
        p.x -= ContactInset * tri->nx;
        p.y -= ContactInset * tri->ny;
        p.z -= ContactInset * tri->nz;
    }
    SetContactNormals(adjusted);
    adjusted.ComputeBoundingBox();
}

int CCastConnectorDlg::SamplesPerGenerator(const CObjPtCloud& curve, const CObjPtCloud& other)
{
    const int n = std::min(curve.GetNumPoints(), other.GetNumPoints());
    if (n == 0)
        return MinSamples;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += Distance(curve.m_vPoints[static_cast<size_t>(i)], other.m_vPoints[static_cast<size_t>(i)]);
    const double g = sum / n;
    // One count serves all generators, which keeps the vertices a regular grid. A mean distance of
    // 1.01 gives 40 samples; 0.09 would give 3 and is raised to 5.
    return std::max(MinSamples, static_cast<int>(g / SampleSpacing));
}

void CCastConnectorDlg::LoftConnector(const CObjPtCloud& curve, const CObjPtCloud& other, const CObjPtCloud& middle,
                                      CObjTriMesh& mesh)
{
    const int n = curve.GetNumPoints();
    // The three curves must match point for point; otherwise nothing is added to the mesh.
    if (n < 3 || other.GetNumPoints() != n || middle.GetNumPoints() != n)
        return;
    const int k = SamplesPerGenerator(curve, other);
    CORVASmoother smoother;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud three, samples, exact;
    mesh.m_vPoints.reserve(static_cast<size_t>(n) * static_cast<size_t>(k));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& c = curve.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = middle.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& o = other.m_vPoints[static_cast<size_t>(i)];
        three.Clear();
        three.AddPoint(c);
        three.AddPoint(q);
        three.AddPoint(o);
        // The normals of the contact curves are tangents by now, set by SetContactNormals, and not
        // surface normals.
        const float startTangent[3] = {c.nx, c.ny, c.nz};
        const float endTangent[3] = {o.nx, o.ny, o.nz};
        smoother.ResamplePolylineBySplineCount(three, startTangent, endTangent, k, samples);
        // The spline shares its samples among its spans by rounding: a count
        // off by one is evened out along the sampled curve, so that every
        // generator has exactly k vertices for the band's triangles.
        const CObjPtCloud* generator = &samples;
        if (samples.GetNumPoints() != k) {
            if (samples.GetNumPoints() < 2)
                samples = three;
            cloudFunc.ResampleOpenPolylineByCount(samples, exact, k, true);
            generator = &exact;
        }
        for (int j = 0; j < k; ++j) {
            // The clamp repeats the last sample if the generator is still short, so the vertex
            // numbering i * k + j holds.
            const CORVAPt& s = generator->m_vPoints[static_cast<size_t>(std::min(j, generator->GetNumPoints() - 1))];
            const float p[3] = {s.x, s.y, s.z};
            mesh.m_vPoints.push_back(CORVAPt::At(p));
        }
    }
    mesh.m_vTriangles.reserve(static_cast<size_t>(2 * n) * static_cast<size_t>(k - 1));
    for (int i = 0; i < n; ++i) {
        const int ni = (i + 1) % n;
        for (int j = 1; j < k; ++j) {
            // Vertex i * k + j is sample j of generator i, counted from the first curve. This
            // order makes the normals point outwards when the first curve is the one ahead along
            // d, as C1 is; swapping the two curves would turn the surface inside out. For n = 100
            // and k = 40 there are 4000 vertices and 7800 triangles, and both ends stay open.
            mesh.m_vTriangles.emplace_back(i * k + j - 1, i * k + j, ni * k + j - 1);
            mesh.m_vTriangles.emplace_back(i * k + j, ni * k + j, ni * k + j - 1);
        }
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

bool CCastConnectorDlg::FillAllHoles(CObjTriMesh& mesh)
{
    CORVAFillHole2 filler;
    filler.UseLocalFairing = 1;
    const int holes = filler.FindHoles(mesh);
    bool ok = true;
    // A failed hole does not stop the loop: the remaining ones are still tried, and the box and
    // normals are refreshed in either case. On false the mesh may therefore be partly filled.
    for (int i = 0; i < holes; ++i)
        if (filler.FillOneHole(i, 0, 1) != 0)
            ok = false;
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    return ok;
}
