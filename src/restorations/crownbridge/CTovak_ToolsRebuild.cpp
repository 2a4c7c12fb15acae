// Rebuilding shape clouds from shape meshes: the axis search of a stump,
// meridians as plane sections, resampling to one common point count.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr double TwoPi = 6.28318530717958647692;
// Tilt steps of the axis search (6.67 degrees) and turn steps (3.6 degrees).
constexpr float TiltStep = 0.116355285f;
constexpr float TurnStep = 0.06283186f;
// Levels 0 to 3, so the axis tilts by at most 3 * 6.67 = 20 degrees.
constexpr int TiltLevels = 4;
// 100 turns of 3.6 degrees make one full circle.
constexpr int Turns = 100;
constexpr int AxisSamples = 2000;
// The offset of a top point and of a line crossing off the surface, so that
// rays and sections do not start exactly on an edge.
constexpr float TopShift[3] = {0.001893f, -0.001899f, -0.001893f};
// A squared distance: samples closer than 0.3 to the top point are left out of the rating, because
// the surface near the top always lies close to the axis.
constexpr float MinSampleDistance2 = 0.09f;
constexpr float CandidateRadius = 1.0f;
constexpr float MinPoleDistance = 0.01f;
constexpr float PlaneShift = 0.001893f;

// The meridian lists own their clouds through plain pointers. Emptying the list afterwards makes a
// second call harmless.
void DeleteClouds(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* c : clouds)
        delete c;
    clouds.clear();
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

CORVAPt PointAt(const float* p)
{
    CORVAPt point;
    point.x = p[0];
    point.y = p[1];
    point.z = p[2];
    return point;
}

// Called for its side effect: the grid with this cell size has to exist before the searches on the
// mesh.
void EnsureGrid(CObjTriMesh& mesh) { mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength()); }

// Orders a meridian from its higher end down, then puts the first and last
// point around it.
void OrderDownward(CTovak_Tools& tools, CObjPtCloud& meridian, const CORVAPt& first, const CORVAPt& last)
{
    // The end points go in after the turning, otherwise they would be swapped as well.
    if (!tools.IsFirstPointHigher(meridian))
        meridian.ReverseOrder();
    meridian.m_vPoints.insert(meridian.m_vPoints.begin(), first);
    meridian.AddPoint(last);
}

}   // namespace

// The inverse of MeshShape: the raster word of the border tells which of the two ways the mesh was
// built, and another value is refused.
int CTovak_Tools::BuildShapeFromMesh(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing)
{
    if (border.m_nScanGridSize == 0)
        return BuildStumpShape(mesh, border, output, spacing);
    if (border.m_nScanGridSize == 1)
        return BuildPonticShape(mesh, border, output, spacing);
    return -1;
}

// Finds the axis first, then cuts the mesh with one plane per margin point and resamples the
// curves to a common count. The border must hold the apex first and the margin points after it, as
// GetStumpBorder writes them; their order becomes the order of the meridians. One failed meridian
// fails the whole shape, since a gap would break the raster.
int CTovak_Tools::BuildStumpShape(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing)
{
    if (border.GetNumPoints() < 2 || mesh.GetNumTriangles() == 0)
        return -1;
    ScopedStopwatch timer(m_pMonitor, "Building shape");
    EnsureGrid(mesh);
    const CORVAPt& first = border.m_vPoints.front();
    // A copy, because FindStumpAxis moves the apex and the border must stay as it is.
    float apex[3] = {first.x, first.y, first.z};
    float axis[3] = {0.0f, 0.0f, 1.0f};
    if (FindStumpAxis(mesh, apex, axis) != 0) {
        timer.Cancel();
        return -1;
    }
    std::vector<CObjPtCloud*> meridians;
    for (int i = 1; i < border.GetNumPoints(); ++i) {
        const CORVAPt& q = border.m_vPoints[static_cast<size_t>(i)];
        const float margin[3] = {q.x, q.y, q.z};
        const float toMargin[3] = {q.x - apex[0], q.y - apex[1], q.z - apex[2]};
        float normal[3];
        // The cross product is the normal of the plane through the axis and the margin point. It
        // is zero when the margin point lies on the axis itself; Normalize then fails and no plane
        // can be chosen.
        m_MathCore.CrossProduct(axis, toMargin, normal);
        if (m_MathCore.Normalize(normal[0], normal[1], normal[2]) != 0 ||
            GetStumpMeridian(mesh, apex, normal, margin, meridians) != 0) {
            DeleteClouds(meridians);
            timer.Cancel();
            return -1;
        }
    }
    // The list is not deleted here on failure, because ResampleToShape frees the clouds on each of
    // its return paths.
    if (ResampleToShape(meridians, spacing, output) != 0) {
        timer.Cancel();
        return -1;
    }
    output.ComputeBoundingBox();
    return 0;
}

// Looks for a direction along which a line from the top runs down through the stump without
// meeting its surface. The given axis is tried first and taken at once if it is usable; otherwise
// tilted directions around it are rated. Apex and axis are both input and output, and on success
// the apex becomes the shifted top point of the chosen direction.
int CTovak_Tools::FindStumpAxis(CObjTriMesh& mesh, float* apex, float* axis)
{
    if (mesh.GetNumPoints() == 0)
        return -1;
    const CORVAPt* nearest = &mesh.m_vPoints.front();
    float best = std::numeric_limits<float>::max();
    for (const CORVAPt& v : mesh.m_vPoints) {
        const float d[3] = {v.x - apex[0], v.y - apex[1], v.z - apex[2]};
        if (Dot(d, d) < best) {
            best = Dot(d, d);
            nearest = &v;
        }
    }
    // The apex jumps to the nearest vertex, so that the radius for the candidates is measured from
    // a point of the mesh. This change remains even if the search fails.
    nearest->GetCoords(apex[0], apex[1], apex[2]);
    EnsureGrid(mesh);
    CObjPtCloud candidates;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const float centroid[3] = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        const float dx = centroid[0] - apex[0], dy = centroid[1] - apex[1], dz = centroid[2] - apex[2];
        // Triangle centres within this radius may serve as the top. If there are none,
        // RateAxisDirection refuses the directions and the search returns -1.
        if (dx * dx + dy * dy + dz * dz <= CandidateRadius * CandidateRadius)
            candidates.AddPoint(PointAt(centroid));
    }
    CObjPtCloud samples;
    CORVAMeshFunc meshFunc;
    meshFunc.SampleSurfaceRandom(mesh, samples, AxisSamples);

    // Kept as a copy because axis is overwritten during the search while the later turns must
    // still go around the original direction.
    float d0[3] = {axis[0], axis[1], axis[2]};
    float p[3];
    if (m_MathCore.ComputePerpendicularVector(d0, p) != 0)
        return -1;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    bool found = false;
    float bestRating = -1.0f;
    for (int h = 0; h < TiltLevels; ++h) {
        float R[9], t[3], tilted[3];
        const float tilt = static_cast<float>(h) * TiltStep;
        m_MathCore.ComputeRotationAboutAxis(origin, p, tilt, R, t);
        // The direction is first tilted about a perpendicular vector, then turned about the
        // original axis, which runs over a cone. The zero origin is passed as translation, so both
        // steps are pure rotations and t and u go unused.
        m_MathCore.TransformPoint(d0, tilted, R, origin);
        // Without a tilt, turning about the axis changes nothing, so one try is enough.
        const int turns = h == 0 ? 1 : Turns;
        for (int j = 0; j < turns; ++j) {
            float T[9], u[3], direction[3], top[3];
            const float turn = static_cast<float>(j) * TurnStep;
            m_MathCore.ComputeRotationAboutAxis(origin, d0, turn, T, u);
            m_MathCore.TransformPoint(tilted, direction, T, origin);
            const float rating = RateAxisDirection(mesh, candidates, direction, top, samples);
            // A negative rating marks an unusable direction, not a poor one.
            if (rating < 0.0f)
                continue;
            if (m_pMonitor)
                m_pMonitor->LogFormat("tilt = %3.2f°, rot = %3.2f°, d = %f\n",
                                      static_cast<double>(tilt) * 180.0 / 3.14159265358979,
                                      static_cast<double>(turn) * 180.0 / 3.14159265358979,
                                      static_cast<double>(rating));
            if (j == 0 || rating > bestRating) {
                bestRating = rating;
                found = true;
                for (int k = 0; k < 3; ++k) {
                    apex[k] = top[k];
                    axis[k] = direction[k];
                }
            }
            if (h == 0)
                return 0;
        }
    }
    return found ? 0 : -1;
}

// Rates a direction by the room around the axis: the smallest distance from the axis line to a
// surface sample, so larger is better. The result is -1 without candidates, if the axis meets the
// surface on its way down, or if no sample is far enough from the top. The direction must have
// unit length for the distances to be right.
float CTovak_Tools::RateAxisDirection(CObjTriMesh& mesh, const CObjPtCloud& candidates, const float* direction,
                                      float* top, const CObjPtCloud& samples)
{
    if (candidates.GetNumPoints() == 0)
        return -1.0f;
    const CORVAPt* highest = nullptr;
    float best = 0.0f;
    for (const CORVAPt& c : candidates.m_vPoints) {
        const float along = c.x * direction[0] + c.y * direction[1] + c.z * direction[2];
        // The test for the first candidate is needed because the projections can be negative,
        // while best starts at 0.
        if (!highest || along > best) {
            best = along;
            highest = &c;
        }
    }
    top[0] = highest->x + TopShift[0];
    top[1] = highest->y + TopShift[1];
    top[2] = highest->z + TopShift[2];
    // The ray starts slightly below the top, so that it does not hit the very triangles the top
    // was taken from.
    const float start[3] = {top[0] - 0.01f * direction[0], top[1] - 0.01f * direction[1],
                            top[2] - 0.01f * direction[2]};
    const float down[3] = {-direction[0], -direction[1], -direction[2]};
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    if (!grid || grid->IntersectRayAny(start, down))
        return -1.0f;
    float rating = -1.0f;
    for (const CORVAPt& s : samples.m_vPoints) {
        const float v[3] = {s.x - top[0], s.y - top[1], s.z - top[2]};
        const float d2 = Dot(v, v);
        if (d2 < MinSampleDistance2)
            continue;
        const float along = Dot(v, direction);
        // Pythagoras: for v = (3, 0, -4) and an upright direction d2 is 25 and along is -4, which
        // leaves sqrt(25 - 16) = 3. Rounding can push the difference slightly below zero, hence
        // the max.
        const float off = std::sqrt(std::max(0.0f, d2 - along * along));
        if (rating < 0.0f || off < rating)
            rating = off;
    }
    return rating;
}

// Cuts the mesh with a plane and keeps the part of the curve between apex and margin, starting at
// the apex. The finished cloud joins the list, whose owner must delete it; on -1 nothing is added.
int CTovak_Tools::GetStumpMeridian(CObjTriMesh& mesh, const float* apex, const float* normal, const float* margin,
                                   std::vector<CObjPtCloud*>& meridians)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud section;
    meshFunc.GetPlaneSectionCurveNearPoint(mesh, apex, normal, section, 0.0f, true);
    if (section.GetNumPoints() < 3)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    float foot[3], arc = 0.0f;
    int apexSegment = -1, marginSegment = -1;
    // Only the segment numbers of the two projections are used; foot and arc are overwritten by
    // the second call and not read.
    cloudFunc.ProjectPointOntoPolyline(apex, section, foot, &arc, &apexSegment, false);
    cloudFunc.ProjectPointOntoPolyline(margin, section, foot, &arc, &marginSegment, false);
    // With both points on one segment there is no section point between them.
    if (apexSegment == marginSegment)
        return -1;
    auto meridian = std::make_unique<CObjPtCloud>();
    meridian->AddPoint(PointAt(apex));
    // The section may run either way, so the walk follows the direction from apex to margin. Apex
    // segment 10 and margin segment 14 take the points 11, 12 and 13; the reverse case, 14 and 10,
    // takes 13, 12 and 11.
    const int step = apexSegment < marginSegment ? 1 : -1;
    for (int i = apexSegment + step; i != marginSegment; i += step)
        meridian->AddPoint(section.m_vPoints[static_cast<size_t>(i)]);
    meridian->AddPoint(PointAt(margin));
    // Apex and margin alone are two points, so at least one point must come from the section.
    if (meridian->GetNumPoints() <= 2)
        return -1;
    meridian->ComputeBoundingBox();
    meridians.push_back(meridian.release());
    return 0;
}

// Moves the mesh into a frame where the line between the poles is the z axis, builds the shape
// there and moves it back. The border must carry the top pole first, with the meridian count in
// its tag, and the bottom pole second. The input mesh itself is not moved.
int CTovak_Tools::BuildPonticShape(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing)
{
    if (border.GetNumPoints() < 2)
        return -1;
    ScopedStopwatch timer(m_pMonitor, "Building pontic");
    const int M = border.m_vPoints[0].tag;
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d meridians\n", M);
    const CORVAPt& a = border.m_vPoints[0];
    const CORVAPt& b = border.m_vPoints[1];
    float axis[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
    const float centre[3] = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    // Normalize fails when both poles coincide, as no axis can be drawn then.
    if (M < 1 || m_MathCore.Normalize(axis[0], axis[1], axis[2]) != 0) {
        timer.Cancel();
        return -1;
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(centre, origin, axis, up, R, t, false);
    CObjTriMesh frame;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(mesh, frame, R, t);
    std::vector<CObjPtCloud*> meridians;
    if (GetPonticMeridians(frame, M, meridians) != 0) {
        DeleteClouds(meridians);
        timer.Cancel();
        return -1;
    }
    CObjPtCloud shape;
    if (ResampleToShape(meridians, spacing, shape) != 0) {
        timer.Cancel();
        return -1;
    }
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud placed;
    // The same R and t go into the inverse, so the shape returns exactly to the place of the mesh
    // apart from rounding.
    cloudFunc.TransformCloudInverse(shape, placed, R, t);
    for (const CORVAPt& p : placed.m_vPoints)
        output.AddPoint(p);
    // The points are added one by one, which does not carry the raster over.
    output.m_nScanGridSize = shape.m_nScanGridSize;
    output.ComputeBoundingBox();
    return 0;
}

// Takes the highest and lowest crossing of the z axis with the mesh, so the mesh must already be
// in the pontic frame. Inner crossings are ignored.
int CTovak_Tools::FindPonticPoles(CObjTriMesh& mesh, float* top, float* bottom)
{
    EnsureGrid(mesh);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud crossings;
    mesh.IntersectLine(origin, up, crossings);
    if (crossings.GetNumPoints() < 2)
        return -1;
    const CORVAPt* high = &crossings.m_vPoints.front();
    const CORVAPt* low = high;
    for (const CORVAPt& c : crossings.m_vPoints) {
        if (c.z > high->z)
            high = &c;
        if (c.z < low->z)
            low = &c;
    }
    // A line through an edge can report the same spot twice; two crossings this close together are
    // not two poles.
    if (static_cast<double>(high->z) - static_cast<double>(low->z) < static_cast<double>(MinPoleDistance))
        return -1;
    high->GetCoords(top[0], top[1], top[2]);
    low->GetCoords(bottom[0], bottom[1], bottom[2]);
    return 0;
}

// Builds one meridian per angle from the half of an upright section that lies on the side of that
// angle. On failure the meridians made so far stay in the list for the caller to delete.
int CTovak_Tools::GetPonticMeridians(CObjTriMesh& mesh, int meridianCount, std::vector<CObjPtCloud*>& meridians)
{
    EnsureGrid(mesh);
    float top[3], bottom[3];
    if (FindPonticPoles(mesh, top, bottom) != 0)
        return -1;
    const CORVAPt topPole = PointAt(top);
    const CORVAPt bottomPole = PointAt(bottom);
    CORVAMeshFunc meshFunc;
    for (int o = 0; o < meridianCount; ++o) {
        const double angle = static_cast<double>(o) * TwoPi / meridianCount;
        const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
        // The plane contains the z axis and the direction (c, s). Of 4 meridians, number 1 lies at
        // 90 degrees: c = 0, s = 1, the normal is (-1, 0, 0) and the wanted half is the one with
        // positive y.
        const float normal[3] = {-s, c, 0.0f};
        // A mesh made from a shape has whole meridians of vertices on these
        // planes, where the section falls apart into pieces and the longest
        // keeps only part of the meridian; just off the plane it stays whole.
        const float through[3] = {-s * PlaneShift, c * PlaneShift, 0.0f};
        CObjPtCloud section;
        meshFunc.GetPlaneSectionCurveNearPoint(mesh, through, normal, section, 0.0f, true);
        const int n = section.GetNumPoints();
        std::vector<int> side(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = section.m_vPoints[static_cast<size_t>(i)];
            side[static_cast<size_t>(i)] = p.x * c + p.y * s >= 0.0f ? 1 : -1;
        }
        // The section is treated as a closed loop whose first point may lie anywhere. Collecting
        // from the point where the loop enters the wanted side keeps that half in one run. For the
        // sides 1, 1, -1, -1, 1 the start is 4 and the points follow as 4, 0, 1.
        int start = -1;
        for (int i = 0; i < n && start < 0; ++i)
            if (side[static_cast<size_t>((i + n - 1) % n)] == -1 && side[static_cast<size_t>(i)] == 1)
                start = i;
        // No such change of side means an empty section or one that stays on one side of the axis,
        // from which no meridian can be made.
        if (start < 0)
            return -1;
        auto meridian = std::make_unique<CObjPtCloud>();
        for (int k = 0; k < n; ++k) {
            const int i = (start + k) % n;
            if (side[static_cast<size_t>(i)] == 1)
                meridian->AddPoint(section.m_vPoints[static_cast<size_t>(i)]);
        }
        OrderDownward(*this, *meridian, topPole, bottomPole);
        if (meridian->GetNumPoints() < 3)
            return -1;
        meridian->ComputeBoundingBox();
        meridians.push_back(meridian.release());
    }
    return 0;
}

// Takes the meridians over: the clouds are deleted and the list is emptied on success and failure
// alike. The longest meridian sets the point count for the rest, so shorter ones get the same
// number of points at a closer spacing. A length of 12.5 with a spacing of 0.25 gives 50 points.
int CTovak_Tools::ResampleToShape(std::vector<CObjPtCloud*>& meridians, float spacing, CObjPtCloud& output)
{
    const float longest = GetMaxPolylineLength(meridians);
    // The negated test also catches a spacing that is not a number, and zero before it is used as
    // a divisor.
    if (meridians.empty() || !(spacing > 0.0f)) {
        DeleteClouds(meridians);
        return -1;
    }
    const double ratio = static_cast<double>(longest) / static_cast<double>(spacing);
    // A very large ratio would not fit an int. It is replaced by 65536, which the range check
    // below refuses.
    const int n = ratio < 65536.0 ? static_cast<int>(longest / spacing) : 65536;
    if (m_pMonitor)
        m_pMonitor->LogFormat("%.5f mm max length --> %d points on meridian\n", static_cast<double>(longest), n);
    // Fewer than two points make no meridian; more than the raster word holds
    // make no shape.
    if (n < 2 || n > 65535) {
        DeleteClouds(meridians);
        return -1;
    }
    ResampleMeridians(meridians, n);
    const int status = AssembleShape(meridians, output);
    DeleteClouds(meridians);
    return status;
}

// Turns the list of meridians into the ring by ring order of a shape cloud: point j of meridian k
// lands at j * M + k. With 72 meridians, point 2 of meridian 6 becomes index 150. The output
// should arrive empty, since the raster describes just the points added here.
int CTovak_Tools::AssembleShape(const std::vector<CObjPtCloud*>& meridians, CObjPtCloud& output)
{
    if (meridians.empty() || meridians.size() > 65535)
        return -1;
    const int n = meridians.front()->GetNumPoints();
    // One meridian of a different length would shift the points after it, so the counts must be
    // equal.
    for (const CObjPtCloud* m : meridians)
        if (m->GetNumPoints() != n)
            return -1;
    if (n > 65535)
        return -1;
    const int M = static_cast<int>(meridians.size());
    output.ReservePoints(output.GetNumPoints() + n * M);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < M; ++k)
            output.AddPoint(meridians[static_cast<size_t>(k)]->m_vPoints[static_cast<size_t>(j)]);
    SetShapeRaster(output, M, n);
    return 0;
}

// Returns -1 for an empty list, which tells it apart from clouds without length.
float CTovak_Tools::GetMaxPolylineLength(const std::vector<CObjPtCloud*>& clouds)
{
    if (clouds.empty())
        return -1.0f;
    CORVAPtCloudFunc cloudFunc;
    float longest = 0.0f;
    for (const CObjPtCloud* c : clouds)
        longest = std::max(longest, cloudFunc.GetPolylineLength(*c, false));
    return longest;
}

// Replaces the points inside the clouds, so the pointers in the list stay valid. The equal count
// afterwards is what AssembleShape asks for.
int CTovak_Tools::ResampleMeridians(std::vector<CObjPtCloud*>& clouds, int count)
{
    CORVAPtCloudFunc cloudFunc;
    for (CObjPtCloud* c : clouds) {
        // Resampled into a separate cloud because the old points are still being read; they are
        // cleared only afterwards.
        CObjPtCloud resampled;
        cloudFunc.ResampleOpenPolylineByCount(*c, resampled, count, true);
        c->Clear();
        for (const CORVAPt& p : resampled.m_vPoints)
            c->AddPoint(p);
        c->ComputeBoundingBox();
    }
    return 0;
}

// Another way to a stump meridian: it picks the section points on the margin's side of the apex
// instead of walking between two projections. It also shows the section in the active view. The
// caller owns the cloud added to the list.
int CTovak_Tools::GetHalfSectionMeridian(CObjTriMesh& mesh, const float* apex, const float* normal, const float* margin,
                                         std::vector<CObjPtCloud*>& meridians)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud section;
    meshFunc.GetPlaneSectionCurveNearPoint(mesh, apex, normal, section, 0.0f, true);
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->AddTemporaryCloud(section, 3, 1, 1);
    // For a normal without a z part this vector is horizontal and lies in the section plane, so
    // its sign tells the two halves apart. The normal (1, 0, 0) gives (0, -1, 0).
    const float side[3] = {normal[1], -normal[0], normal[2]};
    const auto sideOf = [&](const float* p) {
        return (p[0] - apex[0]) * side[0] + (p[1] - apex[1]) * side[1] + (p[2] - apex[2]) * side[2];
    };
    const float marginSide = sideOf(margin);
    auto meridian = std::make_unique<CObjPtCloud>();
    for (const CORVAPt& p : section.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        const float s = sideOf(q);
        // Points exactly level with the apex belong to neither half. If the margin itself is
        // level, nothing is kept and the call ends with -1.
        if ((s > 0.0f && marginSide > 0.0f) || (s < 0.0f && marginSide < 0.0f))
            meridian->AddPoint(p);
    }
    OrderDownward(*this, *meridian, PointAt(apex), PointAt(margin));
    if (meridian->GetNumPoints() <= 2)
        return -1;
    meridian->ComputeBoundingBox();
    meridians.push_back(meridian.release());
    return 0;
}

// Finds the crossing nearest to a on the line through a and b, and returns it moved slightly in x
// and y. It gives -1 if a and b coincide or the line misses the mesh.
int CTovak_Tools::FindNearestLineHit(CObjTriMesh& mesh, const float* a, const float* b, float* hit)
{
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    float direction[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    if (!grid || m_MathCore.Normalize(direction[0], direction[1], direction[2]) != 0)
        return -1;
    std::vector<CORVAMeshTri*> triangles;
    std::vector<int32_t> locations;
    std::vector<float> points;
    grid->IntersectLineParallel(a, direction, triangles, locations, points);
    if (points.size() < 3)
        return -1;
    size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    // The hits come as a flat list with three numbers per point, so the index moves in steps of
    // three. Squared distances are enough for the comparison.
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const float d[3] = {points[i] - a[0], points[i + 1] - a[1], points[i + 2] - a[2]};
        if (Dot(d, d) < best) {
            best = Dot(d, d);
            nearest = i;
        }
    }
    hit[0] = points[nearest] + TopShift[0];
    hit[1] = points[nearest + 1] - 0.001893f;
    hit[2] = points[nearest + 2];
    return 0;
}

// Pairs the meshes with the borders by position, so both lists must be in the same order. A mesh
// without a matching border cloud counts as failed.
void CTovak_Tools::BuildShapes(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& borders)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::platform::SingleParamRequest request{.title = "Build Shapes",
                                                 .labelText = "Maximum Distance: ",
                                                 .unitText = "mm",
                                                 .value = app ? app->m_Settings.m_Tovak.m_fMaxDist : 0.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float spacing = request.value;
    const bool keep = request.keepOldData != 0;
    std::vector<CORVAObject*> used;
    size_t index = 0;
    const orvena::document::ObjectCommand command{
        .undoLabel = "Build Shapes",
        .statusText = "Building shapes...",
        .resultStatus = "Shaped",
        .keepOldData = keep,
        .failureMessage = "Error shaping object %s",
        .finishResult =
            [&](CORVAObject&) {
                // The builder has just appended the border of this mesh, so the last entry is the
                // one to take out of the document.
                if (!keep && m_pDoc)
                    orvena::document::TakeOutIntoUndo(*m_pDoc, used.back());
            },
    };
    orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, meshes,
                                                    [&](CObjTriMesh& mesh) -> std::unique_ptr<CORVAObject> {
                                                        // The index advances before anything can fail, so a
                                                        // failed mesh does not shift the borders of those
                                                        // after it.
                                                        const size_t i = index++;
                                                        auto* border = i < borders.size()
                                                                           ? dynamic_cast<CObjPtCloud*>(borders[i])
                                                                           : nullptr;
                                                        auto cloud = std::make_unique<CObjPtCloud>();
                                                        if (!border ||
                                                            BuildShapeFromMesh(mesh, *border, *cloud, spacing) != 0)
                                                            return nullptr;
                                                        // Noted only after success, so the border of a
                                                        // failed mesh stays in the document.
                                                        used.push_back(border);
                                                        return cloud;
                                                    });
}
