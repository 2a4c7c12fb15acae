/*
 * Prepares closed polylines and builds a band of triangles along one of them. The point fields
 * carry the data between the steps: resampling stores the band width in the tags and the
 * inclination in m_vBandAngle, the direction step turns the latter into point normals, and
 * BuildBandMesh reads tags and normals to place the outer edge before closing the gap to
 * m_BandLine. They have to run in that order. Separately, AlignPolylineStart chooses a line's
 * first point and has the sections numbered from there.
 */
#include <cmath>
#include <vector>

#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"

namespace {

constexpr float ProfileSpacing = 0.2f;
constexpr int LineSections = 10;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float SquaredDistance(const float* foot, const CORVAPt& p)
{
    const float dx = p.x - foot[0];
    const float dy = p.y - foot[1];
    const float dz = p.z - foot[2];
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

void CCastTelCrown::MarkPolylineSections(CObjPtCloud& line, int count)
{
    const int n = line.GetNumPoints();
    if (n < 2)
        return;
    for (CORVAPt& p : line.m_vPoints)
        p.tag = -1;
    CORVAPtCloudFunc func;
    // The length includes the closing segment, though the walk below stops at the last point.
    const float step = func.GetPolylineLength(line, true) / static_cast<float>(count);
    float s = 0.0f;
    int i = 0;
    for (int k = 0; k + 1 < n && i < count; ++k) {
        s += Distance(line.m_vPoints[static_cast<size_t>(k)], line.m_vPoints[static_cast<size_t>(k + 1)]);
        // The mark goes on the point before the section boundary. With step 1 and edges of 0.4, s
        // is 1.2 at k = 2, so the point at 0.8 gets tag 1. The k == 0 test still marks the first
        // point when the second coincides with it.
        if (s > static_cast<float>(i) * step || k == 0)
            line.m_vPoints[static_cast<size_t>(k)].tag = i++;
    }
}

void CCastTelCrown::AlignPolylineStart(const CObjPtCloud& reference, CObjPtCloud& line)
{
    const int n = line.GetNumPoints();
    if (n == 0)
        return;
    if (reference.GetNumPoints() > 0) {
        const CORVAPt& first = reference.m_vPoints.front();
        const float point[3] = {first.x, first.y, first.z};
        float foot[3] = {first.x, first.y, first.z};
        float arcLength = 0.0f;
        int segment = -1;
        CORVAPtCloudFunc func;
        func.ProjectPointOntoPolyline(point, line, foot, &arcLength, &segment, true);
        if (segment >= 0) {
            // The modulo lets the closing segment, from the last point back to the first, wrap
            // round to point 0.
            const int j = segment % n;
            const int next = (j + 1) % n;
            const int start = SquaredDistance(foot, line.m_vPoints[static_cast<size_t>(next)]) >
                                      SquaredDistance(foot, line.m_vPoints[static_cast<size_t>(j)])
                                  ? j
                                  : next;
            std::vector<CORVAPt> turned;
            turned.reserve(static_cast<size_t>(n));
            // The direction of travel is kept: five points with start = 3 become 3, 4, 0, 1, 2.
            for (int k = 0; k < n; ++k)
                turned.push_back(line.m_vPoints[static_cast<size_t>((start + k) % n)]);
            line.m_vPoints.swap(turned);
        }
    }
    MarkPolylineSections(line, LineSections);
    line.ComputeBoundingBox();
}

int CCastTelCrown::ResampleBandProfile(const CObjPtCloud& source, float width, float angle, CObjPtCloud& profile)
{
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleClosedPolylineBySpacing(source, resampled, ProfileSpacing, -1);
    // The integer tag holds thousandths, so 1.5 is stored as 1500 and anything finer is cut off;
    // BuildBandMesh divides by 1000 again.
    const auto micrometres = static_cast<int32_t>(width * 1000.0f);
    for (CORVAPt& p : resampled.m_vPoints)
        p.tag = micrometres;
    resampled.ComputeBoundingBox();
    profile = resampled;
    m_vBandAngle.assign(static_cast<size_t>(profile.GetNumPoints()), angle);
    m_nDragIndex = -1;
    return 0;
}

int CCastTelCrown::ComputeBandDirections(CObjPtCloud& profile)
{
    const int n = profile.GetNumPoints();
    if (n == 0)
        return 0;
    std::vector<CORVAPt>& points = profile.m_vPoints;
    std::vector<float> directions(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& before = points[static_cast<size_t>((i + n - 1) % n)];
        const CORVAPt& after = points[static_cast<size_t>((i + 1) % n)];
        float tx = after.x - before.x;
        float ty = after.y - before.y;
        float tz = after.z - before.z;
        m_pMathCore->Normalize(tx, ty, tz);
        // (0, 0, 1) x t: horizontal and across the line.
        float hx = -ty;
        // A tangent of (1, 0, 0) gives (0, 1, 0), the left of the direction of travel seen from
        // +z. Reversing the line's point order therefore moves the band to its other side.
        float hy = tx;
        float hz = 0.0f;
        m_pMathCore->Normalize(hx, hy, hz);
        const size_t at = static_cast<size_t>(i);
        // A profile without an inclination of its own leans nowhere.
        hz = at < m_vBandAngle.size() ? std::atan(m_vBandAngle[at]) : 0.0f;
        // The added z made the vector longer than one; at unit length the band width is measured
        // along the leaning direction.
        m_pMathCore->Normalize(hx, hy, hz);
        directions[3 * at] = hx;
        directions[3 * at + 1] = hy;
        directions[3 * at + 2] = hz;
    }
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        points[i].nx = directions[3 * i];
        points[i].ny = directions[3 * i + 1];
        points[i].nz = directions[3 * i + 2];
    }
    CORVASmoother smoother;
    CObjPtCloud median = profile;
    smoother.SmoothPolylineNormals(profile, 2, 2, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolylineNormals(median, 1, 5, 1, mean, 10, -1.0f);
    // Only the smoothed normals come back, so the profile keeps its positions and width tags.
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        points[i].nx = mean.m_vPoints[i].nx;
        points[i].ny = mean.m_vPoints[i].ny;
        points[i].nz = mean.m_vPoints[i].nz;
    }
    return 0;
}

int CCastTelCrown::BuildBandMesh(const CObjPtCloud& profile, CObjTriMesh& bandMesh)
{
    bandMesh.Clear();
    const int n = profile.GetNumPoints();
    CObjPtCloud outer;
    for (const CORVAPt& p : profile.m_vPoints)
        bandMesh.AddVertex(p);
    for (const CORVAPt& p : profile.m_vPoints) {
        const float width = static_cast<float>(p.tag) / 1000.0f;
        CORVAPt q;
        q.x = p.x + width * p.nx;
        q.y = p.y + width * p.ny;
        q.z = p.z + width * p.nz;
        bandMesh.AddVertex(q);
        outer.AddPoint(q);
    }
    for (int i = 0; i < n; ++i) {
        // Vertices 0 to n - 1 are the profile, n to 2n - 1 the outer edge. With n = 4 the last
        // step has j = 0 and closes the ring with (3, 4, 7) and (3, 0, 4).
        const int j = (i + 1) % n;
        bandMesh.m_vTriangles.emplace_back(i, n + j, n + i);
        bandMesh.m_vTriangles.emplace_back(i, j, n + j);
    }
    bandMesh.ComputeBoundingBox();

    CORVAMeshingStructured meshing;
    CObjPtCloud base = m_BandLine;
    CObjTriMesh closing;
    // On this failure bandMesh already holds the ring without its closing strip.
    if (meshing.MeshBetweenPolylines(outer, base, closing, 1, 0) != 0)
        return -1;
    CORVAMeshFunc meshFunc;
    meshFunc.InvertOrientation(closing);
    bandMesh.AppendMesh(closing);
    bandMesh.UpdateNormals(false);
    bandMesh.ComputeBoundingBox();
    return 0;
}

double CCastTelCrown::RoundedProfileValue(double sum, int count, double height)
{
    if (count <= 0)
        return -1.0;
    if (sum == 0.0)
        return 0.0;
    // With c as mean over height, the result follows a half circle of radius 0.5 around c = 1,
    // raised by 0.5: c = 0.5 gives half the height, c = 1 all of it, c = 0.8 about 0.958. The
    // negated tests also send NaN to 0, as when a zero height makes c infinite.
    const double c = sum / count / height;
    if (!(c >= 0.5))
        return 0.0;
    // Beyond 1.5 times the height the mean lies outside the profile.
    const double root = 2.0 * c - c * c - 0.75;
    if (!(root >= 0.0))
        return 0.0;
    return height * (0.5 + std::sqrt(root));
}
