/*
 * Grows a planar region from a seed and fits a plane to its members, over a cloud or a mesh. For
 * clouds, both public entries lead to DetectCloud, which grows the seed region, measures its
 * largest deviation, clears the marks, appends the final ring and fits a copy of the points. For
 * meshes, DetectInMesh grows across edge neighbours, fits the members and then cuts out the
 * sub-mesh. The region holds pointers into the source's point array, so that array must not be
 * resized meanwhile. The point marks are shared scratch state, which makes the order of the stages
 * matter.
 */
#include "fitting/CORVADetectPlane.h"

#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "fitting/RegionGrowth.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"

using orvena::fitting::RegionNormals;

CORVADetectPlane::COneRegion::COneRegion() { m_vPoints.reserve(1000); }

CORVADetectPlane::COneRegion::~COneRegion() = default;

void CORVADetectPlane::COneRegion::AddPoint(CORVAPt* point)
{
    // The count is taken before the append, because the running update needs the number of points
    // already in the mean; appending first would weight the new point wrongly.
    orvena::fitting::AddToRunningScatter(m_fScatter, m_fMean, m_vPoints.size(), *point);
    m_vPoints.push_back(point);
}

void CORVADetectPlane::COneRegion::ComputeNormal()
{
    float U[9], sigma[3];
    orvena::fitting::SymmetricSvd3(m_fScatter, U, sigma);
    // U holds the singular vectors one after another, largest value first, so entries 6 to 8 are
    // the direction in which the members spread least.
    m_fNormal[0] = U[6];
    m_fNormal[1] = U[7];
    m_fNormal[2] = U[8];
}

void CORVADetectPlane::COneRegion::AddPointAndUpdate(CORVAPt* point)
{
    AddPoint(point);
    ComputeNormal();
}

void CORVADetectPlane::COneRegion::AddPoints(const std::vector<CORVAPt*>& points)
{
    for (CORVAPt* p : points)
        AddPoint(p);
    // One decomposition is enough, since no point is tested against the plane between the
    // additions.
    ComputeNormal();
}

void CORVADetectPlane::COneRegion::CopyToCloud(CObjPtCloud& cloud) const
{
    orvena::fitting::CopyPointsToCloud(m_vPoints, m_pNormals, cloud);
}

// Uses the marks as a lookup from source vertex to region index, overwriting those of the source.
// If the members are source vertices 7 and 4, in that order, vertex 7 gets mark 0 and vertex 4
// mark 1, and a corner i0 = 4 is rewritten to 1.
void CORVADetectPlane::COneRegion::ExtractSubMesh(CObjTriMesh& source, CObjTriMesh& regionMesh) const
{
    for (CORVAPt& v : source.m_vPoints)
        v.tag = -1;
    regionMesh.ReserveTrianglesAndPoints(static_cast<int>(m_vPoints.size()), static_cast<int>(m_vPoints.size()));
    int32_t index = 0;
    for (CORVAPt* p : m_vPoints) {
        p->tag = index++;
        regionMesh.m_vPoints.push_back(*p);
    }
    for (const CORVAMeshTri& t : source.m_vTriangles) {
        const int32_t a = source.m_vPoints[static_cast<size_t>(t.i0)].tag;
        const int32_t b = source.m_vPoints[static_cast<size_t>(t.i1)].tag;
        const int32_t c = source.m_vPoints[static_cast<size_t>(t.i2)].tag;
        // Corner marks 4, -1, 7 drop the triangle, while three member corners keep it even if the
        // growth never stepped on it.
        if (a >= 0 && b >= 0 && c >= 0) {
            CORVAMeshTri copy = t;
            copy.i0 = a;
            copy.i1 = b;
            copy.i2 = c;
            regionMesh.m_vTriangles.push_back(copy);
        }
    }
    regionMesh.ComputeBoundingBox();
    regionMesh.RebuildMeshEdges();
    regionMesh.UpdateNormals(false);
}

void CORVADetectPlane::COneRegion::Clear()
{
    m_vPoints.clear();
    for (float& v : m_fScatter)
        v = 0.0f;
    for (int a = 0; a < 3; ++a)
        m_fNormal[a] = m_fMean[a] = 0.0f;
}

// Measures a true distance only while m_fNormal has unit length; after Clear the normal is zero
// and finite points give 0.
float CORVADetectPlane::COneRegion::Distance(const CORVAPt& q) const
{
    return std::fabs((q.x - m_fMean[0]) * m_fNormal[0] + (q.y - m_fMean[1]) * m_fNormal[1] +
                     (q.z - m_fMean[2]) * m_fNormal[2]);
}

CORVADetectPlane::CORVADetectPlane() = default;

CORVADetectPlane::~CORVADetectPlane() = default;

int CORVADetectPlane::DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius,
                                      float maxDistance, float maxAngle, CObjPtCloud& regionCloud, CObjPlane& plane,
                                      uint8_t quiet)
{
    return DetectCloud(cloud, seed, growRadius, initialRadius, maxDistance, maxAngle, regionCloud, plane, quiet, false);
}

int CORVADetectPlane::DetectFromPointWithBox(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius,
                                             float maxDistance, float maxAngle, CObjPtCloud& regionCloud,
                                             CObjPlane& plane, uint8_t quiet)
{
    return DetectCloud(cloud, seed, growRadius, initialRadius, maxDistance, maxAngle, regionCloud, plane, quiet, true);
}

int CORVADetectPlane::DetectCloud(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius,
                                  float maxDistance, float maxAngle, CObjPtCloud& regionCloud, CObjPlane& plane,
                                  uint8_t quiet, bool withBox)
{
    orvena::platform::WaitCursor wait;
    RegionNormals normals;
    COneRegion region;
    CCalcFitPlane fit;
    std::vector<uint8_t> inner;
    // The first callback gives the seed region the normal that the tests in GrowRegion read. It
    // reports success whatever the shape of the region.
    const int grown = orvena::fitting::GrowRegionFromSeed(
        cloud, seed, growRadius, initialRadius, region, normals, quiet != 0,
        [&] {
            region.ComputeNormal();
            return 0;
        },
        [&] { return GrowRegion(cloud, growRadius, maxDistance, maxAngle, region, normals, &inner); });
    if (grown != 0)
        return -1;

    // The plane moves as members join, so an early member may by now lie farther away than
    // maxDistance. A largest deviation of 0.4 admits ring points closer than 0.2.
    const float d = MaxRegionDistance(region);
    // CollectFinalRegion skips points marked above 1, so clearing the marks lets points the growth
    // refused be considered again.
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    CollectFinalRegion(cloud, growRadius, d * 0.5f, region, &inner);
    region.CopyToCloud(regionCloud);

    float centre[3], normal[3];
    if (!withBox) {
        float angle, length1, length2;
        // When the fit fails its own code is returned; regionCloud is already filled by then, but
        // plane has not been touched.
        const int result = fit.FitPlaneWithRectangle(regionCloud, centre, normal, &angle, &length1, &length2);
        if (result != 0)
            return result;
        if (!quiet)
            GetMonitor()->LogFormat("Points in final region: %d\n", regionCloud.GetNumPoints());
        plane.SetCenter(centre[0], centre[1], centre[2]);
        plane.SetNormal(normal[0], normal[1], normal[2]);
        plane.SetRotationAngle(angle);
        plane.SetDir1Length(length1);
        plane.SetDir2Length(length2);
        plane.ComputeBoundingBox();
        return 0;
    }
    const int result = fit.FitPlane(regionCloud, centre, normal);
    if (result != 0)
        return result;
    if (!quiet)
        GetMonitor()->LogFormat("Points in final region: %d\n", regionCloud.GetNumPoints());
    plane.SetCenter(centre[0], centre[1], centre[2]);
    plane.SetNormal(normal[0], normal[1], normal[2]);
    float box[6];
    regionCloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    plane.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    return 0;
}

int CORVADetectPlane::GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDistance, float maxAngle,
                                 COneRegion& region, RegionNormals& normals, std::vector<uint8_t>* inner)
{
    // The angle is in radians: 0.1745, about 10 degrees, gives c = 0.985. With the absolute values
    // a normal counts the same whichever way it points, and angles beyond a right angle fold back,
    // so 2.0 acts like 1.14.
    const float c = std::fabs(std::cos(maxAngle));
    // The tests read the current mean and normal, which AddPointAndUpdate renews with each joining
    // point, so the outcome depends on the order of visits.
    return orvena::fitting::GrowCloudRegion(
        cloud, growRadius, region.m_vPoints, normals,
        [&](const CORVAPt& q) { return region.Distance(q) < maxDistance; },
        [&](const CORVAPt&, const float* n) {
            const float* N = region.m_fNormal;
            return std::fabs(n[0] * N[0] + n[1] * N[1] + n[2] * N[2]) > c;
        },
        [&](CORVAPt* q, const float*) { region.AddPointAndUpdate(q); }, inner);
}

float CORVADetectPlane::MaxRegionDistance(const COneRegion& region) const
{
    float largest = 0.0f;
    for (const CORVAPt* p : region.m_vPoints)
        largest = std::max(largest, region.Distance(*p));
    return largest;
}

void CORVADetectPlane::CollectFinalRegion(CObjPtCloud& cloud, float growRadius, float limit, COneRegion& region,
                                          const std::vector<uint8_t>* inner)
{
    // The copy limits the search to one ring and keeps the loop valid while push_back may
    // reallocate the member list.
    const std::vector<CORVAPt*> snapshot = region.m_vPoints;
    // Any mark above 1 means dealt with, and oddness is carried over: 1 or 5 becomes 3, while 0, 4
    // or -1 becomes 2.
    for (CORVAPt* p : snapshot)
        p->tag = (p->tag > 0 && p->tag % 2 == 1) ? 3 : 2;
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
    std::vector<CORVAPt*> neighbours;
    // The flags are indexed by position in cloud.m_vPoints, found by pointer difference, so
    // members must point into this cloud's array.
    const CORVAPt* first = cloud.m_vPoints.data();
    for (const CORVAPt* p : snapshot) {
        // Its points within the radius are members, all marked above 1 now.
        if (inner && (*inner)[static_cast<size_t>(p - first)] != 0)
            continue;
        neighbours.clear();
        grid->GetPointsInRadius(p->x, p->y, p->z, neighbours, growRadius);
        for (CORVAPt* q : neighbours) {
            if (q->tag > 1)
                continue;
            q->tag = q->tag == 1 ? 3 : 2;
            // Appending without AddPoint keeps the plane fixed, so candidates are judged alike in
            // any order. The statistics then no longer match the member count, so AddPoint must
            // not follow without a Clear.
            if (region.Distance(*q) < limit)
                region.m_vPoints.push_back(q);
        }
    }
}

int CORVADetectPlane::DetectInMesh(CObjTriMesh& mesh, int seedTriangle, float /*growRadius*/, float initialRadius,
                                   float maxDistance, float maxAngle, CObjTriMesh& regionMesh, CObjPlane& plane)
{
    orvena::platform::WaitCursor wait;
    if (seedTriangle < 0 || seedTriangle >= mesh.GetNumTriangles())
        return -1;
    CCalcFitPlane fit;
    CObjPtCloud scratch;
    mesh.EnsureMeshEdges();
    for (CORVAPt& v : mesh.m_vPoints)
        v.tag = 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 1;
    COneRegion region;
    std::vector<CORVAPt*> vertices;
    std::vector<CORVAMeshTri*> triangles;
    mesh.CollectRegionAroundTriangle(&mesh.m_vTriangles[static_cast<size_t>(seedTriangle)], vertices, triangles,
                                     initialRadius);
    if (vertices.size() < 3)
        return -1;
    for (CORVAPt* v : vertices)
        region.AddPoint(v);
    region.ComputeNormal();
    GetMonitor()->LogFormat("Points in initial region: %d\n", static_cast<int>(vertices.size()));
    GetMonitor()->LogFormat("Triangles in initial region: %d\n", static_cast<int>(triangles.size()));
    if (GrowRegionInMesh(mesh, maxDistance, maxAngle, triangles, region) != 0)
        return -1;
    GetMonitor()->LogFormat("Points after growing: %d\n", static_cast<int>(region.m_vPoints.size()));
    for (CORVAPt& v : mesh.m_vPoints)
        v.tag = 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 1;

    // The fit works on a scratch copy, and regionMesh and plane are written only once it has
    // succeeded.
    region.CopyToCloud(scratch);
    float centre[3], normal[3], angle, length1, length2;
    const int result = fit.FitPlaneWithRectangle(scratch, centre, normal, &angle, &length1, &length2);
    if (result != 0)
        return result;
    plane.SetCenter(centre[0], centre[1], centre[2]);
    plane.SetNormal(normal[0], normal[1], normal[2]);
    plane.SetRotationAngle(angle);
    plane.SetDir1Length(length1);
    plane.SetDir2Length(length2);
    plane.ComputeBoundingBox();
    region.ExtractSubMesh(mesh, regionMesh);
    regionMesh.SetDisplayMode(4);
    GetMonitor()->LogFormat("Points in final region: %d\n", static_cast<int>(regionMesh.m_vPoints.size()));
    GetMonitor()->LogFormat("Triangles in final region: %d\n", regionMesh.GetNumTriangles());
    return 0;
}

// Vertex mark 3 means member or already tested, triangle mark 2 already searched from. A vertex is
// tested once, so one refused early stays out even if the plane later tilts towards it.
int CORVADetectPlane::GrowRegionInMesh(CObjTriMesh& mesh, float maxDistance, float maxAngle,
                                       const std::vector<CORVAMeshTri*>& initialTriangles, COneRegion& region)
{
    std::vector<CORVAMeshTri*> stack(initialTriangles.begin(), initialTriangles.end());
    for (CORVAPt* p : region.m_vPoints)
        p->tag = 3;
    if (stack.empty())
        return -1;
    const float c = std::fabs(std::cos(maxAngle));
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    std::vector<CORVAMeshTri*> neighbours;
    while (!stack.empty()) {
        CORVAMeshTri* tri = stack.back();
        stack.pop_back();
        tri->tag = 2;
        neighbours.clear();
        edges->GetAdjacentTriangles(mesh.GetTriangleIndex(tri), neighbours);
        for (CORVAMeshTri* other : neighbours) {
            if (!other || other->tag == 2)
                continue;
            bool joined = false;
            for (int k = 0; k < 3; ++k) {
                CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(other->Corner(k))];
                if (v.tag == 3)
                    continue;
                v.tag = 3;
                const float* N = region.m_fNormal;
                if (region.Distance(v) < maxDistance && std::fabs(v.nx * N[0] + v.ny * N[1] + v.nz * N[2]) > c) {
                    region.AddPoint(&v);
                    region.ComputeNormal();
                    joined = true;
                }
            }
            // One joining corner is enough to continue through a triangle. Each push uses up at
            // least one untested vertex, so the loop ends, and a triangle met again has all
            // corners marked 3 and is not pushed twice.
            if (joined)
                stack.push_back(other);
        }
    }
    return 0;
}
