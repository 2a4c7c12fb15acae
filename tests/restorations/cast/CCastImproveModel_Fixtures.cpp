/*
 * Builds the inputs for crown matching tests out of synthetic jaws. FindCrownSites locates the
 * crowns in an upright, untilted frame, and the resulting sites steer the cutting functions, which
 * tag triangles, purge them and then refresh normals and bounds. MatchScene ties this together:
 * the working model is one jaw with crown tops removed, and the scan is crown patches from a
 * second jaw, moved by a known rotation and shift. Sites must exist before cutting or picking,
 * because crown numbers index into them unchecked.
 */
#include "restorations/cast/CCastImproveModel_Fixtures.h"

#include <algorithm>
#include <cmath>

#include "objects/grids/CORVAMeshGrid.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The jaw's tilt about x and its arch's half axes (x = A sin phi, y = B cos phi).
constexpr double Tilt = 12.0 * Pi / 180.0;
constexpr double ArchA = 25.0;
constexpr double ArchB = 38.0;
// Crowns stand above this upright height.
constexpr float CrownFloor = 23.5f;
// Lower than CrownFloor, so a scan patch also keeps a band of surface below the height at which
// crowns are detected.
constexpr float ScanFloor = 20.0f;

// Dividing by the half axes turns the ellipse into a circle, so atan2 returns phi itself: upright
// (0, 38) gives 0 and (25, 0) gives pi/2.
double ArchAngle(const std::array<float, 3>& u) { return std::atan2(u[0] / ArchA, u[1] / ArchB); }

}   // namespace

// Rotates about x by minus Tilt; x is unchanged. The jaw direction (0, -sin 12°, cos 12°) becomes
// (0, 0, 1), so element 2 of the result is the height used by the floor tests.
std::array<float, 3> ToUpright(const CORVAPt& p)
{
    const double ct = std::cos(Tilt), st = std::sin(Tilt);
    return {p.x, static_cast<float>(ct * p.y + st * p.z), static_cast<float>(-st * p.y + ct * p.z)};
}

// Inverse of ToUpright: the same rotation with the sign of the sine terms swapped. Only the
// coordinates are assigned.
CORVAPt FromUpright(const std::array<float, 3>& q)
{
    const double ct = std::cos(Tilt), st = std::sin(Tilt);
    CORVAPt p;
    p.x = q[0];
    p.y = static_cast<float>(ct * q[1] - st * q[2]);
    p.z = static_cast<float>(st * q[1] + ct * q[2]);
    return p;
}

// Returns 14 sites ordered by rising arch angle, or an empty vector, so callers need only test for
// empty.
std::vector<CrownSite> FindCrownSites(const CObjTriMesh& jaw)
{
    struct Raised {
        double angle;
        int vertex;
    };
    std::vector<Raised> raised;
    for (int i = 0; i < jaw.GetNumPoints(); ++i) {
        const std::array<float, 3> u = ToUpright(jaw.m_vPoints[static_cast<size_t>(i)]);
        if (u[2] > CrownFloor)
            raised.push_back({ArchAngle(u), i});
    }
    std::sort(raised.begin(), raised.end(), [](const Raised& a, const Raised& b) { return a.angle < b.angle; });
    // The 13 widest gaps between raised vertices along the arch part the 14
    // crowns.
    if (raised.size() < 14)
        return {};
    // Each entry is the index of the raised vertex just after a gap. At least 14 vertices give at
    // least 13 entries, which the partial sort below needs.
    std::vector<size_t> gaps(raised.size() - 1);
    for (size_t i = 0; i + 1 < raised.size(); ++i)
        gaps[i] = i + 1;
    std::partial_sort(gaps.begin(), gaps.begin() + 13, gaps.end(), [&raised](size_t a, size_t b) {
        return raised[a].angle - raised[a - 1].angle > raised[b].angle - raised[b - 1].angle;
    });
    // Sorted back into arch order, these indices act as exclusive ends of the crown runs, with the
    // vertex count closing the last. They are distinct and start at 1 or more, so no run is empty.
    std::vector<size_t> starts(gaps.begin(), gaps.begin() + 13);
    starts.push_back(raised.size());
    std::sort(starts.begin(), starts.end());
    std::vector<CrownSite> sites;
    size_t begin = 0;
    for (const size_t end : starts) {
        const double lo = raised[begin].angle, hi = raised[end - 1].angle;
        // The centre is the middle of the angular extent, not the mean of the vertices, so uneven
        // density does not shift it. A run from 0.10 to 0.30 gives angle 0.20 and halfAngle 0.10.
        const double mid = 0.5 * (lo + hi);
        CrownSite site;
        site.uprightX = static_cast<float>(ArchA * std::sin(mid));
        site.uprightY = static_cast<float>(ArchB * std::cos(mid));
        site.angle = static_cast<float>(mid);
        site.halfAngle = static_cast<float>(0.5 * (hi - lo));
        float best = -1.0f;
        for (size_t k = begin; k < end; ++k) {
            const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(raised[k].vertex)];
            const std::array<float, 3> u = ToUpright(p);
            // The top is the highest vertex within 1.5 of the axis, which keeps a high point near
            // the crown's rim from being chosen.
            if (DistanceFromCrownAxis(p, site) <= 1.5f && u[2] > best) {
                best = u[2];
                site.top = {p.x, p.y, p.z};
            }
        }
        // Still -1 if no vertex lay near the axis. That crown is then skipped, and the count check
        // below rejects the whole result.
        if (best > 0.0f)
            sites.push_back(site);
        begin = end;
    }
    if (sites.size() != 14)
        sites.clear();
    return sites;
}

float ArchAngleOf(const CORVAPt& p) { return static_cast<float>(ArchAngle(ToUpright(p))); }

// Tests height and angular sector only; distance from the arch curve plays no part.
bool IsOnCrown(const CORVAPt& p, const CrownSite& site)
{
    return ToUpright(p)[2] > CrownFloor && std::fabs(ArchAngleOf(p) - site.angle) <= site.halfAngle;
}

// Measured in the upright horizontal plane, so height is ignored and a radius limit describes a
// cylinder along the untilted vertical.
float DistanceFromCrownAxis(const CORVAPt& p, const CrownSite& site)
{
    const std::array<float, 3> u = ToUpright(p);
    return std::hypot(u[0] - site.uprightX, u[1] - site.uprightY);
}

// Removes what lies within radius of a listed crown's axis and strictly higher than above. The
// input jaw is left untouched.
CObjTriMesh RemoveCrownTops(const CObjTriMesh& jaw, const std::vector<CrownSite>& sites, const std::vector<int>& crowns,
                            float radius, float above)
{
    CObjTriMesh model(jaw);
    std::vector<char> gone(static_cast<size_t>(model.GetNumPoints()), 0);
    for (int i = 0; i < model.GetNumPoints(); ++i) {
        const CORVAPt& p = model.m_vPoints[static_cast<size_t>(i)];
        if (ToUpright(p)[2] <= above)
            continue;
        for (int c : crowns)
            if (DistanceFromCrownAxis(p, sites[static_cast<size_t>(c)]) < radius)
                gone[static_cast<size_t>(i)] = 1;
    }
    // One removed corner is enough to drop a triangle, so the opening reaches slightly past the
    // radius.
    for (CORVAMeshTri& tri : model.m_vTriangles)
        tri.tag = (gone[static_cast<size_t>(tri.i0)] || gone[static_cast<size_t>(tri.i1)] ||
                   gone[static_cast<size_t>(tri.i2)])
                      ? -1
                      : 0;
    model.PurgeDeletedTriangles();
    model.UpdateNormals(false);
    model.ComputeBoundingBox();
    return model;
}

// R is a row-major 3x3 matrix and t a translation. The patch is selected in jaw coordinates, where
// the sites are valid, and moved only afterwards.
CObjTriMesh CutCrownScan(const CObjTriMesh& jaw, const std::vector<CrownSite>& sites, const std::vector<int>& crowns,
                         const float* R, const float* t, float radius, float hole)
{
    CObjTriMesh scan(jaw);
    std::vector<char> kept(static_cast<size_t>(scan.GetNumPoints()), 0);
    for (int i = 0; i < scan.GetNumPoints(); ++i) {
        CORVAPt& p = scan.m_vPoints[static_cast<size_t>(i)];
        // Records the vertex's index in the source jaw before the purge.
        p.tag = i;
        if (ToUpright(p)[2] <= ScanFloor)
            continue;
        for (int c : crowns) {
            const CrownSite& site = sites[static_cast<size_t>(c)];
            // Straight distance to the crown top, so hole cuts a ball out of the patch; a hole of
            // 0 removes nothing.
            const float d = std::hypot(std::hypot(p.x - site.top[0], p.y - site.top[1]), p.z - site.top[2]);
            if (DistanceFromCrownAxis(p, site) < radius && d >= hole)
                kept[static_cast<size_t>(i)] = 1;
        }
    }
    // Unlike in RemoveCrownTops, all three corners must qualify, so the patch stays inside the
    // radius.
    for (CORVAMeshTri& tri : scan.m_vTriangles)
        tri.tag = (kept[static_cast<size_t>(tri.i0)] && kept[static_cast<size_t>(tri.i1)] &&
                   kept[static_cast<size_t>(tri.i2)])
                      ? 0
                      : -1;
    scan.PurgeDeletedTriangles();
    for (CORVAPt& p : scan.m_vPoints) {
        // Copies are needed because each new coordinate depends on all three old ones.
        const float x = p.x, y = p.y, z = p.z;
        p.x = R[0] * x + R[1] * y + R[2] * z + t[0];
        p.y = R[3] * x + R[4] * y + R[5] * z + t[1];
        p.z = R[6] * x + R[7] * y + R[8] * z + t[2];
    }
    scan.UpdateNormals(false);
    scan.ComputeBoundingBox();
    return scan;
}

// Axis-angle rotation in row-major order; axis must have unit length. Axis (0, 0, 1) with 90
// degrees gives rows (0, -1, 0), (1, 0, 0), (0, 0, 1), turning x towards y.
std::array<float, 9> AxisRotation(const float* axis, float degrees)
{
    const double a = degrees * Pi / 180.0, c = std::cos(a), s = std::sin(a), C = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {static_cast<float>(c + x * x * C),     static_cast<float>(x * y * C - z * s),
            static_cast<float>(x * z * C + y * s), static_cast<float>(y * x * C + z * s),
            static_cast<float>(c + y * y * C),     static_cast<float>(y * z * C - x * s),
            static_cast<float>(z * x * C - y * s), static_cast<float>(z * y * C + x * s),
            static_cast<float>(c + z * z * C)};
}

// Cuts a band between two radii around a crown axis, above an upright height, and offsets it by
// lift along the vertex normals.
CObjTriMesh CutGingivaRing(const CObjTriMesh& jaw, const CrownSite& site, float inner, float outer, float floor,
                           float lift)
{
    CObjTriMesh ring(jaw);
    // Done on the whole jaw before cutting, so vertices on the ring's border are lifted along
    // normals that still reflect their removed neighbours.
    ring.UpdateNormals(false);
    std::vector<char> kept(static_cast<size_t>(ring.GetNumPoints()), 0);
    for (int i = 0; i < ring.GetNumPoints(); ++i) {
        const CORVAPt& p = ring.m_vPoints[static_cast<size_t>(i)];
        const float d = DistanceFromCrownAxis(p, site);
        kept[static_cast<size_t>(i)] = d > inner && d < outer && ToUpright(p)[2] > floor;
    }
    for (CORVAMeshTri& tri : ring.m_vTriangles)
        tri.tag = (kept[static_cast<size_t>(tri.i0)] && kept[static_cast<size_t>(tri.i1)] &&
                   kept[static_cast<size_t>(tri.i2)])
                      ? 0
                      : -1;
    ring.PurgeDeletedTriangles();
    for (CORVAPt& p : ring.m_vPoints) {
        p.x += lift * p.nx;
        p.y += lift * p.ny;
        p.z += lift * p.nz;
        p.tag = 0;
    }
    ring.m_bVertexColors = 0;
    ring.UpdateNormals(false);
    ring.ComputeBoundingBox();
    return ring;
}

MatchScene::MatchScene(int triangles) : MatchScene(triangles, SceneMotion{}) {}

// The sites are computed from jaw, so jaw must stay declared before sites in the class. They are
// also applied to second, which relies on both jaws having their crowns in the same places.
MatchScene::MatchScene(int triangles, const SceneMotion& m)
    : motion(m),
      jaw(MakeSyntheticJaw(triangles, 1u)),
      second(MakeSyntheticJaw(triangles, 2u)),
      sites(FindCrownSites(jaw))
{
    rotation = AxisRotation(motion.axis.data(), motion.angle);
    // Without sites the model and scan stay as default constructed, so a test should check sites
    // first.
    if (sites.empty())
        return;
    workModel = RemoveCrownTops(jaw, sites, motion.crowns);
    scan = CutCrownScan(second, sites, motion.crowns, rotation.data(), motion.shift.data(), 5.5f, 0.0f);
    scan.SetName("PrimCrowns");
    scan.SetColor(0x123456);
}

// Applies the same transform as CutCrownScan, taking a point of the second jaw to its place in the
// scan. The two arrays must not overlap, since out is written while p is still being read.
void MatchScene::Move(const float* p, float* out) const
{
    for (int r = 0; r < 3; ++r)
        out[r] = rotation[3 * r] * p[0] + rotation[3 * r + 1] * p[1] + rotation[3 * r + 2] * p[2] + motion.shift[r];
}

// Appends up to count matching pairs, limited by the number of moved crowns. Each pick is the
// highest jaw vertex between 3.3 and 4.0 from the crown axis, off the top itself.
void MatchScene::MakePicks(int count, CObjPtCloud& crownPicks, CObjPtCloud& modelPicks) const
{
    for (int k = 0; k < count && k < static_cast<int>(motion.crowns.size()); ++k) {
        const CrownSite& site = sites[static_cast<size_t>(motion.crowns[static_cast<size_t>(k)])];
        int best = -1;
        float height = -1.0f;
        for (int i = 0; i < jaw.GetNumPoints(); ++i) {
            const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(i)];
            const float d = DistanceFromCrownAxis(p, site);
            const float z = ToUpright(p)[2];
            if (d > 3.3f && d < 4.0f && z > height) {
                height = z;
                best = i;
            }
        }
        const CORVAPt& m = jaw.m_vPoints[static_cast<size_t>(best)];
        // The same index is used in both jaws, so the pairing depends on their vertices being
        // numbered alike.
        const CORVAPt& c = second.m_vPoints[static_cast<size_t>(best)];
        const float model[3] = {m.x, m.y, m.z}, scanned[3] = {c.x, c.y, c.z};
        float crown[3];
        // Only the crown pick is moved, because the scan was moved while the model stayed in jaw
        // coordinates.
        Move(scanned, crown);
        CORVAPt a = CORVAPt::At(model, 0), b = CORVAPt::At(crown, 0);
        a.nz = b.nz = 1.0f;
        modelPicks.m_vPoints.push_back(a);
        crownPicks.m_vPoints.push_back(b);
    }
}

// Returns reach + 1 when the mesh is empty or nothing is found within reach: with reach 2 a miss
// gives 3, which fails a test against reach.
float DistanceToMesh(CObjTriMesh& mesh, const float* p, float reach)
{
    if (mesh.GetNumTriangles() == 0)
        return reach + 1.0f;
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    if (!grid->FindNearestTriangle(p, reach, s, t, distance, location, false))
        return reach + 1.0f;
    return distance;
}

}   // namespace orvena::test
