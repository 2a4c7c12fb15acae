// The implant axis detection of the locate implant tool: a flat patch grown
// around the pick, its outline split into parts of a few millimetres, the
// part whose circle is supported by most outline points, and the final circle
// through that support, whose normal is the axis.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CORVAMathCore.h"
#include "fitting/CCalcFitCircle.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixLocateImplantDlg.h"

namespace {

// Log texts are cut at 255 characters, because snprintf stops at the buffer's end. A %f in the
// format expects a double, which is why callers cast their floats.
std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float SquaredDistance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot(d, d);
}

// The patch: the marked triangles and the vertices they use, both in the
// model's order, triangle tags 0.
void CopyMarkedTriangles(const CObjTriMesh& model, const std::vector<int8_t>& marks, CObjTriMesh& patch)
{
    // Clearing first lets the caller pass the same patch for several growths in a row, as
    // FindImplantAxis does.
    patch.Clear();
    std::vector<int32_t> newIndex(model.m_vPoints.size(), -1);
    for (size_t t = 0; t < model.m_vTriangles.size(); ++t)
        if (marks[t] == 0) {
            const CORVAMeshTri& tri = model.m_vTriangles[t];
            // The 0 is just a "used" mark here; the real index follows in the next pass, once all
            // used vertices are known.
            newIndex[static_cast<size_t>(tri.i0)] = newIndex[static_cast<size_t>(tri.i1)] =
                newIndex[static_cast<size_t>(tri.i2)] = 0;
        }
    // Walking the vertices in ascending order gives the patch dense indices in the model's order:
    // if vertices 2, 5 and 9 are used, they become 0, 1 and 2.
    int32_t next = 0;
    for (size_t v = 0; v < newIndex.size(); ++v)
        if (newIndex[v] == 0) {
            newIndex[v] = next++;
            patch.AddVertex(model.m_vPoints[v]);
        }
    for (size_t t = 0; t < model.m_vTriangles.size(); ++t)
        if (marks[t] == 0) {
            // The triangle is copied whole, so its normal comes along and is not computed again;
            // the indices and the tag alone change.
            CORVAMeshTri tri = model.m_vTriangles[t];
            tri.i0 = newIndex[static_cast<size_t>(tri.i0)];
            tri.i1 = newIndex[static_cast<size_t>(tri.i1)];
            tri.i2 = newIndex[static_cast<size_t>(tri.i2)];
            tri.tag = 0;
            patch.m_vTriangles.push_back(tri);
        }
    patch.ComputeBoundingBox();
}

// The first model hit of the ray from `start` along `dir`; false on a miss.
bool CastRay(CObjTriMesh& model, const float start[3], const float dir[3], float hit[3])
{
    CORVAMeshGrid* grid = model.GetMeshGrid(model.GetAverageEdgeLength());
    if (!grid)
        return false;
    // The index stays at -1 unless the grid reports a triangle, so it tells a hit from a miss. On
    // false, `hit` must not be read.
    int triangle = -1;
    grid->IntersectRay(start, dir, triangle, hit, nullptr);
    return triangle >= 0;
}

}   // namespace

// Flood fill over shared edges from the seed. The seed enters without the angle and radius tests,
// so the patch holds at least that one triangle. Neighbours are compared with the fixed N and not
// with the triangle they were reached from, so small bends cannot add up to a large one. The seed
// must be a valid triangle index.
void CKerbixLocateImplantDlg::GrowSurfacePatch(CObjTriMesh& model, const float H[3], int seed, const float N[3],
                                               float angleLimit, float radius, CObjTriMesh& patch)
{
    // The visit marks live here, not in the model's triangle tags, which
    // belong to the document's object.
    const size_t count = model.m_vTriangles.size();
    // One mark per triangle: -1 is outside the patch, 0 inside. CopyMarkedTriangles reads the same
    // values.
    m_PatchMarks.assign(count, -1);
    const float radius2 = radius * radius;
    model.EnsureMeshEdges();
    const CORVAMeshEdges* edges = model.GetMeshEdges();
    std::vector<int32_t> stack = {seed};
    while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        // Marks are set on leaving the stack, so a triangle may be waiting there twice; marking it
        // again changes nothing.
        m_PatchMarks[static_cast<size_t>(t)] = 0;
        for (int s = 0; s < 3; ++s) {
            const int32_t u = edges->GetNeighbourIndex(t, s);
            // A negative index means there is no neighbour across that side, as on an open edge of
            // the model.
            if (u < 0 || m_PatchMarks[static_cast<size_t>(u)] == 0)
                continue;
            const CORVAMeshTri& tri = model.m_vTriangles[static_cast<size_t>(u)];
            if (m_pMathCore->AngleBetweenVectors(&tri.nx, N) > angleLimit)
                continue;
            float point[3];
            m_pMathCore->PointFromBarycentric(&model.m_vPoints[static_cast<size_t>(tri.i0)].x,
                                              &model.m_vPoints[static_cast<size_t>(tri.i1)].x,
                                              &model.m_vPoints[static_cast<size_t>(tri.i2)].x, BarycentricWeight,
                                              BarycentricWeight, point);
            // One point stands for the whole triangle, so corners of an accepted triangle may lie
            // beyond the radius.
            if (SquaredDistance(point, H) > radius2)
                continue;
            stack.push_back(u);
        }
    }
    CopyMarkedTriangles(model, m_PatchMarks, patch);
}

// Takes the median of x, y and z separately, so a few stray triangles hardly move the result, as
// they would a mean. The three medians may come from different triangles and need not form a unit
// vector, hence the scaling at the end. An empty mesh gives (0, 0, 1).
void CKerbixLocateImplantDlg::MedianTriangleNormal(const CObjTriMesh& mesh, float normal[3])
{
    const size_t n = mesh.m_vTriangles.size();
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    if (n == 0)
        return;
    std::vector<float> component(n);
    for (int k = 0; k < 3; ++k) {
        // Indexing from nx relies on nx, ny and nz lying one after another in CORVAMeshTri.
        for (size_t t = 0; t < n; ++t)
            component[t] = (&mesh.m_vTriangles[t].nx)[k];
        // A full sort is not needed, as nth_element puts the right value at n / 2. For an even
        // count that is the upper of the two middle values: with 4 triangles, the third smallest.
        std::nth_element(component.begin(), component.begin() + static_cast<std::ptrdiff_t>(n / 2), component.end());
        normal[k] = component[n / 2];
    }
    const float length = std::sqrt(Dot(normal, normal));
    if (length > 0.0f)
        for (int k = 0; k < 3; ++k)
            normal[k] /= length;
}

// C is both input and output: it enters as the picked point and leaves as the circle's centre. C,
// radius and normal are written only when the result is 0, so after a failure the caller still has
// its own values. The normal comes from the last fit as it is, with no fixed side.
int CKerbixLocateImplantDlg::FindTopCircle(CObjTriMesh& model, CObjPtCloud& boundary, float C[3], float& radius,
                                           float normal[3])
{
    KerbixLogSwitch log(m_pMonitor);
    CORVAPtCloudFunc cloudFunc;
    const int count = boundary.GetNumPoints();
    log.Line(Format("\nSegmenting cloud with %d points, len = %f\n", count,
                    static_cast<double>(cloudFunc.GetPolylineLength(boundary, true))));
    // The pick is kept apart because C may be overwritten below.
    const float H[3] = {C[0], C[1], C[2]};
    const float* I = m_fInsertionDirection;

    // Consecutive parts of at least 3 points and more than 5 mm each; the
    // last one takes what is left.
    std::vector<std::pair<int, int>> parts;
    for (int first = 0; first < count;) {
        int last = first;
        float length = 0.0f;
        // With points 2 mm apart, three points span 4 mm and a fourth is added, giving 6 mm, where
        // the part ends. The next part starts at the following point, so parts share no points.
        while (last + 1 < count && (last - first + 1 < PartPoints || length <= PartLength)) {
            length += std::sqrt(SquaredDistance(&boundary.m_vPoints[static_cast<size_t>(last)].x,
                                                &boundary.m_vPoints[static_cast<size_t>(last + 1)].x));
            ++last;
        }
        parts.emplace_back(first, last);
        first = last + 1;
    }

    CCalcFitCircle fit;
    std::vector<int> bestSupport;
    const int m = static_cast<int>(parts.size());
    for (int k = 0; k < m; ++k) {
        const auto [first, last] = parts[static_cast<size_t>(k)];
        log.Line(Format("Part %d / %d: %d points\n", k, m, last - first + 1));
        CObjPtCloud part;
        // The circle is fitted to this part alone, but its support is counted over the whole
        // outline below.
        for (int i = first; i <= last; ++i)
            part.AddPoint(boundary.m_vPoints[static_cast<size_t>(i)]);
        float c[3], r = 0.0f, n[3];
        if (fit.FitCircle(part, c, &r, n) != 0) {
            log.Line("Fitting failed!\n");
            continue;
        }
        log.Line(Format("r = %f, rMin = %f\n", static_cast<double>(r), static_cast<double>(MinCircleRadius)));
        if (r < MinCircleRadius) {
            log.Line("r < rMin!\n");
            continue;
        }
        // A circle's normal may point to either side. It is turned to the insertion direction's
        // side so that lifting the start along it and casting back goes the intended way.
        if (Dot(n, I) < 0.0f)
            for (float& v : n)
                v = -v;
        const float start[3] = {c[0] + RayLift * n[0], c[1] + RayLift * n[1], c[2] + RayLift * n[2]};
        const float down[3] = {-n[0], -n[1], -n[2]};
        // The fitted centre can float above or below the mesh; the ray moves it along the normal
        // onto the surface. A part whose ray misses is dropped.
        float projected[3];
        if (!CastRay(model, start, down, projected))
            continue;
        if (SquaredDistance(projected, H) > CentreDistance * CentreDistance) {
            log.Line(Format("dist(c, fCtr) > %f!\n", static_cast<double>(std::sqrt(SquaredDistance(projected, H))),
                            static_cast<double>(CentreDistance)));
            continue;
        }
        std::vector<int> support;
        // Counts outline points whose distance from the projected centre is close to r. With r = 2
        // and a tolerance of 0.1, points between 1.9 and 2.1 away count, both ends excluded.
        for (int i = 0; i < count; ++i)
            if (std::fabs(std::sqrt(SquaredDistance(&boundary.m_vPoints[static_cast<size_t>(i)].x, projected)) - r) <
                SupportTolerance)
                support.push_back(i);
        log.Line(Format("%d points within tol = %f\n", static_cast<int>(support.size()),
                        static_cast<double>(SupportTolerance)));
        // Strictly more points are needed to replace the best part, so on a tie the earlier part
        // stays.
        if (support.size() > bestSupport.size()) {
            log.Line(Format("Best part = %d\n", k));
            bestSupport = std::move(support);
        }
    }

    CObjPtCloud best;
    for (const int i : bestSupport)
        best.AddPoint(boundary.m_vPoints[static_cast<size_t>(i)]);
    float centre[3] = {C[0], C[1], C[2]}, r = 0.0f, n[3] = {0.0f, 0.0f, 0.0f};
    // If no part passed the tests there is no support, and -1 reports the failure without a fit.
    const int result = best.GetNumPoints() > 0 ? fit.FitCircle(best, centre, &r, n) : -1;
    if (result == 0) {
        std::copy(centre, centre + 3, C);
        radius = r;
        std::copy(n, n + 3, normal);
    }
    log.Line(Format("Final fit with %d points: fCtr = %f, %f, %f, fRad = %f\n", best.GetNumPoints(),
                    static_cast<double>(C[0]), static_cast<double>(C[1]), static_cast<double>(C[2]),
                    static_cast<double>(radius)));
    return result;
}

// A receives the axis and B a point on it. B is set to the pick first and replaced only at full
// success, so each early return leaves a usable pair: the pick with either the insertion direction
// or the patch's median normal.
void CKerbixLocateImplantDlg::FindImplantAxis(CObjTriMesh& model, int triangleIndex, const float H[3], float B[3],
                                              float A[3])
{
    KerbixLogSwitch log(m_pMonitor);
    log.Line(Format("triIdx = %d, hit = %f, %f, %f\n", triangleIndex, static_cast<double>(H[0]),
                    static_cast<double>(H[1]), static_cast<double>(H[2])));
    const float* I = m_fInsertionDirection;
    std::copy(H, H + 3, B);
    if (triangleIndex < 0 || triangleIndex >= model.GetNumTriangles()) {
        std::copy(I, I + 3, A);
        return;
    }
    model.EnsureMeshEdges();
    const CORVAMeshEdges* edges = model.GetMeshEdges();
    float N[3] = {0.0f, 0.0f, 0.0f};
    // The starting normal is the sum over the neighbours; the picked triangle's own normal is left
    // out.
    for (int s = 0; s < 3; ++s) {
        const int32_t u = edges->GetNeighbourIndex(triangleIndex, s);
        if (u < 0)
            continue;
        const CORVAMeshTri& tri = model.m_vTriangles[static_cast<size_t>(u)];
        N[0] += tri.nx;
        N[1] += tri.ny;
        N[2] += tri.nz;
    }
    m_pMathCore->Normalize(N[0], N[1], N[2]);

    CObjTriMesh patch;
    GrowSurfacePatch(model, H, triangleIndex, N, NormalAngleLimit, PatchRadius, patch);
    CORVAMeshBoundaries boundaries;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud boundary;
    boundaries.GetLongestPartBoundary(patch, boundary);
    const float length = cloudFunc.GetPolylineLength(boundary, true);
    log.Line(Format("Length boundary = %f\n", static_cast<double>(length)));
    // A short outline means the patch hardly grew. N is then tilted toward the insertion direction
    // and the patch grown again from the same seed.
    if (length < ShortOutline) {
        for (int k = 0; k < 3; ++k)
            N[k] += I[k];
        m_pMathCore->Normalize(N[0], N[1], N[2]);
        GrowSurfacePatch(model, H, triangleIndex, N, NormalAngleLimit, PatchRadius, patch);
    }
    // The patch is grown once more around its own median normal, which depends less on the few
    // triangles next to the pick. The second median, of that last patch, is the fallback axis.
    MedianTriangleNormal(patch, N);
    GrowSurfacePatch(model, H, triangleIndex, N, NormalAngleLimit, PatchRadius, patch);
    MedianTriangleNormal(patch, N);
    // The outline still belongs to the first patch and must be emptied before it is taken anew.
    boundary.Clear();
    boundaries.GetLongestPartBoundary(patch, boundary);

    float C[3] = {H[0], H[1], H[2]}, radius = 0.0f, n[3] = {0.0f, 0.0f, 1.0f};
    if (FindTopCircle(model, boundary, C, radius, n) != 0) {
        std::copy(N, N + 3, A);
        log.Line("Finding circle failed: fallback!\n");
        return;
    }
    // The final fit's normal has its own sign, so it is turned here again, as was done for the
    // parts.
    if (Dot(n, I) < 0.0f)
        for (float& v : n)
            v = -v;
    const float start[3] = {C[0] + RayLift * n[0], C[1] + RayLift * n[1], C[2] + RayLift * n[2]};
    const float down[3] = {-n[0], -n[1], -n[2]};
    float G[3];
    if (!CastRay(model, start, down, G)) {
        std::copy(N, N + 3, A);
        log.Line("Final ray intersection failed: fallback!\n");
        return;
    }
    // A circle far from the pick belongs to some other shape, so the median normal is used
    // instead.
    if (SquaredDistance(G, H) > CentreDistance * CentreDistance) {
        std::copy(N, N + 3, A);
        log.Line("Dist(cyl point, hit) too large: fallback!\n");
        return;
    }
    std::copy(n, n + 3, A);
    std::copy(G, G + 3, B);
}
