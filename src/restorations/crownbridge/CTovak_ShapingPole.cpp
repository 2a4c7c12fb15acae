// The pole, the mesh border with the meridian count, and the step lengths
// that let all points of a ring reach the border together.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// Below this dot product of two normals the surface is taken to bend (about
// 75.5 degrees).
constexpr float FlatDot = 0.25f;
// Neighbours a pole candidate needs within 2 x.
constexpr int MinPoleNeighbours = 5;

}   // namespace

// Works on triangle centroids carrying the triangle normals: takes the centroid nearest to p, and
// if the surface bends around it, the flattest spot nearby. On success p is that centroid and
// triangle its index. On -1 triangle is unset, but p may already have been moved to a line hit.
int CTovak_Shaping::FindPole(CObjTriMesh* mesh, float* p, float x, const float* q, int& triangle)
{
    if (!mesh || mesh->GetNumTriangles() == 0)
        return -1;
    const int nt = mesh->GetNumTriangles();
    CObjPtCloud centroids;
    centroids.ReservePoints(nt);
    for (int t = 0; t < nt; ++t) {
        float c[3];
        mesh->GetTriangleCenter(t, c);
        const CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(t)];
        CORVAPt point = CORVAPt::At(c, 0);
        SetNormal(point, tri.nx, tri.ny, tri.nz);
        // One centroid per triangle in mesh order, so a centroid's index is also its triangle's
        // index. The result below relies on this.
        centroids.m_vPoints.push_back(point);
    }
    centroids.ComputeBoundingBox();
    const float spacing = centroids.GetAveragePointDistance();
    // The grid hands out pointers to the centroids, so the vector must not change from here on.
    const CORVACloudGrid* grid = centroids.GetCloudGrid(3.0f * spacing);

    if (q) {
        mesh->ComputeBoundingBox();
        CORVAMeshGrid* meshGrid = mesh->GetMeshGrid(0.5f * mesh->GetAverageEdgeLength());
        std::vector<CORVAMeshTri*> tris;
        std::vector<int32_t> codes;
        std::vector<float> points;
        meshGrid->IntersectLineParallel(p, q, tris, codes, points);
        mesh->RemoveDuplicateHits(tris, codes, points);
        // Only with exactly two hits is p moved, to the nearer one. The hits are stored as x, y, z
        // triples, so the second starts at points[3]. With any other number p keeps its place.
        if (tris.size() == 2) {
            const float d0 = (points[0] - p[0]) * (points[0] - p[0]) + (points[1] - p[1]) * (points[1] - p[1]) +
                             (points[2] - p[2]) * (points[2] - p[2]);
            const float d1 = (points[3] - p[0]) * (points[3] - p[0]) + (points[4] - p[1]) * (points[4] - p[1]) +
                             (points[5] - p[2]) * (points[5] - p[2]);
            const float* nearer = d0 < d1 ? &points[0] : &points[3];
            Copy3(nearer, p);
        }
    }

    float box[6];
    centroids.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float diagonal[3] = {box[1] - box[0], box[3] - box[2], box[5] - box[4]};
    float toFirst[3];
    Sub3(p, &centroids.m_vPoints[0].x, toFirst);
    // Reaches past the first centroid wherever p lies, so a start point far from the mesh still
    // finds a nearest centroid.
    const float radius = Length(toFirst) + Length(diagonal);
    const CORVAPt* c = grid->FindNearestPoint(p[0], p[1], p[2], radius);
    if (!c)
        return -1;
    std::vector<CORVAPt*> near;
    grid->GetPointsInRadius(c->x, c->y, c->z, near, 2.0f * x);
    if (near.empty())
        return -1;
    const float nc[3] = {c->nx, c->ny, c->nz};
    // A single normal more than about 75.5 degrees from that of c is enough to reject c as the
    // pole and start the wider search.
    const bool flat = std::all_of(near.begin(), near.end(), [&](const CORVAPt* k) {
        const float nk[3] = {k->nx, k->ny, k->nz};
        return Dot3(nk, nc) >= FlatDot;
    });
    const CORVAPt* pole = c;
    if (!flat) {
        std::vector<CORVAPt*> candidates;
        // Candidates come from twice the radius of the flatness test. Each is rated by the mean
        // angle between its normal and those within 2 x of it, and the lowest mean wins; on a tie
        // the first one found stays.
        grid->GetPointsInRadius(c->x, c->y, c->z, candidates, 4.0f * x);
        pole = nullptr;
        double bestMean = 0.0;
        for (const CORVAPt* k : candidates) {
            near.clear();
            grid->GetPointsInRadius(k->x, k->y, k->z, near, 2.0f * x);
            // A mean over very few normals says little and could win by chance. If every candidate
            // is this sparse, the search fails instead of falling back to c.
            if (static_cast<int>(near.size()) < MinPoleNeighbours)
                continue;
            const float nk[3] = {k->nx, k->ny, k->nz};
            double sum = 0.0;
            for (const CORVAPt* o : near) {
                const float no[3] = {o->nx, o->ny, o->nz};
                sum += m_pMathCore->AngleBetweenVectors(no, nk);
            }
            const double mean = sum / static_cast<double>(near.size());
            if (!pole || mean < bestMean) {
                pole = k;
                bestMean = mean;
            }
        }
        if (!pole)
            return -1;
    }
    p[0] = pole->x;
    p[1] = pole->y;
    p[2] = pole->z;
    // Pointer difference to the start of the vector, valid because the grid's points are the
    // elements of centroids.m_vPoints.
    triangle = static_cast<int>(pole - centroids.m_vPoints.data());
    return 0;
}

// Centre of the upper face of the bounding box, at the largest z. The point need not lie on the
// object.
void CTovak_Shaping::GetTopCentre(CORVAObject* object, float* point)
{
    float b[6];
    object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    point[0] = 0.5f * (b[0] + b[1]);
    point[1] = 0.5f * (b[2] + b[3]);
    point[2] = b[5];
}

// Same as GetTopCentre, but at the smallest z.
void CTovak_Shaping::GetBottomCentre(CORVAObject* object, float* point)
{
    float b[6];
    object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    point[0] = 0.5f * (b[0] + b[1]);
    point[1] = 0.5f * (b[2] + b[3]);
    point[2] = b[4];
}

// Copies the mesh's main boundary to meshBorder and sets one border point per meridian, either
// resampled from that boundary or taken from the given points. Returns -1 for a mesh without a
// boundary, before any output is written.
int CTovak_Shaping::GetBorderAndMeridianCount(CObjTriMesh* mesh, const CObjPtCloud& given, int poleSeed,
                                              CObjPtCloud& borderPoints, CObjPtCloud& meshBorder, float x,
                                              int& meridians)
{
    mesh->EnsureMeshEdges();
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    {
        const ScopedLoggingOff quiet(m_pMonitor);
        meshFunc.GetMeshBoundaries(*mesh, loops, 0);
    }
    // Takes ownership of the raw loops at once, so they are freed on every return. The longest
    // pointer below only borrows from it, which is why the points are copied out.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
    if (owned.empty())
        return -1;
    const CObjPtCloud* longest = owned.front().get();
    // Longest means most points, not greatest length; on a tie the first loop stays.
    for (const auto& loop : owned)
        if (loop->GetNumPoints() > longest->GetNumPoints())
            longest = loop.get();
    meshBorder.Clear();
    meshBorder.m_vPoints = longest->m_vPoints;
    meshBorder.ComputeBoundingBox();
    borderPoints.Clear();
    CORVAPtCloudFunc func;
    if (given.GetNumPoints() < 2) {
        const double length = func.GetPolylineLength(meshBorder, true);
        const double count = length / static_cast<double>(x);
        // The limits are applied in double, before the cast, since a very small x could give a
        // count beyond the range of int. The cast truncates: length 31.4 with x = 0.5 gives 62.8
        // and so 62, within the limits, which makes the real spacing slightly larger than x.
        meridians = count < MinMeridians ? MinMeridians
                                         : (count > MaxMeridians ? MaxMeridians : static_cast<int>(count));
        func.ResampleClosedPolylineByCount(meshBorder, borderPoints, meridians);
    } else {
        // With poleSeed set, the first given point is not a border point and is skipped: 33 given
        // points make 32 meridians. The meridian limits are not applied to given points.
        const size_t first = poleSeed ? 1 : 0;
        borderPoints.m_vPoints.assign(given.m_vPoints.begin() + static_cast<std::ptrdiff_t>(first),
                                      given.m_vPoints.end());
        meridians = borderPoints.GetNumPoints();
    }
    borderPoints.ComputeBoundingBox();
    return 0;
}

// Divides each point's distance to the border by one common number of rings, so near points take
// shorter steps and all arrive together. Distances 3 and 4.5 with x = 1 need 5 rings and give
// steps of 0.6 and 0.9. No step exceeds x apart from rounding, and dmin and dmax are the full
// distances, not steps.
void CTovak_Shaping::ComputeStepLengths(const CRing& ring, const CObjPtCloud& meshBorder, float x,
                                        std::vector<float>& steps, float& dmin, float& dmax)
{
    const int n = ring.GetNumPoints();
    steps.assign(static_cast<size_t>(n), 0.0f);
    CORVAPtCloudFunc func;
    dmin = 0.0f;
    dmax = 0.0f;
    for (int i = 0; i < n; ++i) {
        float p[3];
        Pos(ring.Point(i), p);
        const float d = func.GetDistanceToPolyline(p, meshBorder, true);
        steps[static_cast<size_t>(i)] = d;
        if (i == 0 || d < dmin)
            dmin = d;
        if (i == 0 || d > dmax)
            dmax = d;
    }
    // In double: a tiny x must not overflow the ring count.
    const double rings = std::max(1.0, std::ceil(static_cast<double>(dmax) / static_cast<double>(x)));
    for (float& s : steps)
        s = static_cast<float>(s / rings);
}

// Cuts the closed ring with the plane given by p and q and returns the distance from p to the
// nearest cut, or -1 if no link meets the plane. Callers must test the sign before using it as a
// length.
float CTovak_Shaping::DistanceToRingCrossing(const float* p, const float* q, const CObjPtCloud& ring, int draw)
{
    const int n = ring.GetNumPoints();
    float best = -1.0f;
    float bestPoint[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        float a[3], b[3], hit[3];
        Pos(ring.m_vPoints[static_cast<size_t>(i)], a);
        Pos(ring.m_vPoints[static_cast<size_t>((i + 1) % n)], b);
        if (!m_pMathCore->IntersectSegmentPlane(a, b, p, q, hit))
            continue;
        float d[3];
        Sub3(hit, p, d);
        const float dist = Length(d);
        // A negative best means no cut so far, so the first one is taken whatever its distance.
        if (best < 0.0f || dist < best) {
            best = dist;
            Copy3(hit, bestPoint);
        }
    }
    // Drawing needs draw to be exactly 1, a cut and a view; it has no effect on the result.
    if (draw == 1 && best >= 0.0f && m_pView) {
        m_pView->AddMarkerPoint(p, 5.0f, 0);
        m_pView->AddMarkerLine(p, bestPoint, 2.0f, 15);
        m_pView->AddMarkerPoint(bestPoint, 5.0f, 2);
    }
    return best;
}
