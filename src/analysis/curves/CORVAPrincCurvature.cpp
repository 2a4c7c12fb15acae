/*
 * Answers principal-curvature queries at one picked point, working on a private copy of the
 * object. Compute dispatches on the object's kind to one of two queries, which check the index and
 * radius, renew the copy when it no longer matches its source, collect the neighbours and hand
 * them to Evaluate. The copies and the records of where they came from are members, so repeated
 * picks on one object pay only for the neighbour search and the tensor. Record i of a copy has to
 * be point i of the source, because the picked index is used on both.
 */
#include "analysis/curves/CORVAPrincCurvature.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAPoint.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "platform/Services.h"

namespace {

constexpr int kTensorMethod = 3;

// NaN already fails r > 0; the finite test is there for infinity, which would otherwise become a
// grid cell size.
bool UsableRadius(float r) { return std::isfinite(r) && r > 0.0f; }

// Record i of a copy is point i of its source: a picked point that moved
// since the copy was made means the source's points changed.
bool SamePosition(const CORVAPrincCurvature::CCrvPoint& copy, const CORVAPrincCurvature::CCrvPoint& picked)
{
    // Compared exactly, without a tolerance, so the smallest change of a coordinate counts as a
    // move.
    return copy.x == picked.x && copy.y == picked.y && copy.z == picked.z;
}

}   // namespace

void CORVAPrincCurvature::CCrvTriangle::GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin,
                                                       float& zmax) const
{
    xmin = std::min({p0->x, p1->x, p2->x});
    xmax = std::max({p0->x, p1->x, p2->x});
    ymin = std::min({p0->y, p1->y, p2->y});
    ymax = std::max({p0->y, p1->y, p2->y});
    zmin = std::min({p0->z, p1->z, p2->z});
    zmax = std::max({p0->z, p1->z, p2->z});
}

// The corner order decides the side: A (0,0,0), B (2,0,0), C (0,2,0) give the cross product
// (0,0,4) and the normal (0,0,1), while swapping B and C gives (0,0,-1).
void CORVAPrincCurvature::CCrvTriangle::ComputeNormal()
{
    const float ux = p1->x - p0->x, uy = p1->y - p0->y, uz = p1->z - p0->z;
    const float vx = p2->x - p0->x, vy = p2->y - p0->y, vz = p2->z - p0->z;
    nx = uy * vz - uz * vy;
    ny = uz * vx - ux * vz;
    nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Coinciding or collinear corners have length 0; dividing by it would turn the normal into
    // NaN.
    if (length > 0.0f) {
        nx /= length;
        ny /= length;
        nz /= length;
    }
}

// Both copies exist from the start because the getters dereference them unchecked. The source
// records start with a null object, so the first query cannot match and loads a copy before it
// reads a point of it.
CORVAPrincCurvature::CORVAPrincCurvature()
    : m_pPointCloud(std::make_unique<PointCloud>(true)), m_pTriangCloud(std::make_unique<TriangCloud>())
{
}

CORVAPrincCurvature::~CORVAPrincCurvature() = default;

// The common end of both queries. The neighbourhood is filled before the tensor is computed, so
// the caller can show the points used whatever the result is.
int CORVAPrincCurvature::Evaluate(std::vector<CCrvPoint*>& neighbours, CCrvPoint& point, float r,
                                  CObjPointCloud& neighbourhood, float& k1, float& k2, float& kmean, float* direction1,
                                  float* direction2, float* normal) const
{
    neighbourhood.ClearPoints();
    for (const CCrvPoint* q : neighbours)
        neighbourhood.AddNewPoint(q->x, q->y, q->z);
    return m_CloudFunc.ComputePrincipalCurvatures(kTensorMethod, neighbours, point, r, k1, k2, kmean, direction1,
                                                  direction2, normal);
}

int CORVAPrincCurvature::ComputeAtCloudPoint(CObjPointCloud& cloud, int index, float r, CObjPointCloud& neighbourhood,
                                             float& k1, float& k2, float& kmean, float direction1[3],
                                             float direction2[3], float normal[3])
{
    std::vector<CCrvPoint*> neighbours;
    if (index < 0 || index >= cloud.GetNumPoints() || !UsableRadius(r)) {
        neighbourhood.ClearPoints();
        return -1;
    }
    // Another object than the copy's, another count or a moved point: a
    // fresh copy, never the stale one.
    CCrvPoint point;
    cloud.GetPoint(index)->GetCoords(point.x, point.y, point.z);
    // The order of the two tests matters: only a matching point count makes the index valid in the
    // copy, which SamePosition then reads. A cloud has no triangles, hence the -1.
    if (!m_CloudSource.Matches(&cloud, cloud.GetId(), cloud.GetNumPoints(), -1) ||
        !SamePosition(*m_pPointCloud->m_vPoints[static_cast<size_t>(index)], point)) {
        m_pPointCloud = std::make_unique<PointCloud>(true);
        m_CloudFunc.LoadCloud(cloud, *m_pPointCloud);
        m_CloudSource = {&cloud, cloud.GetId(), cloud.GetNumPoints(), -1};
    }
    // The grid is asked for only after the copy may have been replaced, so it belongs to the
    // current one. It is reused while its cell is within about 1 % of the wanted size: for a
    // wanted 2.0 a cell of 1.99 stays, one of 1.5 is rebuilt.
    const float cell = CTemplatePointCloudFunc<CCrvPoint>::CellFactor * r;
    const PointCloud::HashGrid* grid = m_pPointCloud->GetHashGrid();
    if (!grid || grid->GetCellSize() * 0.99f > cell || cell > grid->GetCellSize() * 1.01f)
        grid = m_pPointCloud->BuildHashGrid(cell);
    grid->CollectPointsInBox(point.x, point.y, point.z, neighbours, r);
    return Evaluate(neighbours, point, r, neighbourhood, k1, k2, kmean, direction1, direction2, normal);
}

int CORVAPrincCurvature::ComputeAtMeshVertex(CObjTriangCloud& mesh, int index, float r, CObjPointCloud& neighbourhood,
                                             float& k1, float& k2, float& kmean, float direction1[3],
                                             float direction2[3], float normal[3])
{
    orvena::platform::WaitCursor wait;
    std::vector<CCrvPoint*> neighbours;
    if (index < 0 || index >= mesh.GetNumPoints() || !UsableRadius(r)) {
        neighbourhood.ClearPoints();
        return -1;
    }
    CCrvPoint point;
    const CSTLDuplexPoint* picked = mesh.GetPoint(index);
    point.SetPosition(picked->x, picked->y, picked->z);
    if (!m_MeshSource.Matches(&mesh, mesh.GetId(), mesh.GetNumPoints(), mesh.GetNumTriangles()) ||
        !SamePosition(*m_pTriangCloud->m_vPoints[static_cast<size_t>(index)], point)) {
        m_pTriangCloud = std::make_unique<TriangCloud>();
        // Cleared before loading, so that after a failed load the next call does not match the
        // incomplete copy but tries again.
        m_MeshSource = {};
        if (m_TriangFunc.LoadTriangCloud(mesh, *m_pTriangCloud) != 0) {
            neighbourhood.ClearPoints();
            return -1;
        }
        m_MeshSource = {&mesh, mesh.GetId(), mesh.GetNumPoints(), mesh.GetNumTriangles()};
    }
    m_TriangFunc.CollectVertexNeighbours(*m_pTriangCloud, index, r, neighbours);
    return Evaluate(neighbours, point, r, neighbourhood, k1, k2, kmean, direction1, direction2, normal);
}

int CORVAPrincCurvature::Compute(CORVAObject& object, int index, float r, CObjPointCloud& neighbourhood,
                                 float values[3], float directions[9])
{
    float k1 = 0.0f, k2 = 0.0f, kmean = 0.0f;
    // Stays -1 for a kind that neither branch handles.
    int result = -1;
    if (object.GetKind() == kindPointCloud)
        result = ComputeAtCloudPoint(static_cast<CObjPointCloud&>(object), index, r, neighbourhood, k1, k2, kmean,
                                     directions, directions + 3, directions + 6);
    else if (object.GetKind() == kindTriangCloud)
        result = ComputeAtMeshVertex(static_cast<CObjTriangCloud&>(object), index, r, neighbourhood, k1, k2, kmean,
                                     directions, directions + 3, directions + 6);
    if (result != 0)
        return result;
    // Reached on success only, so a failed call leaves values as they were; directions goes
    // straight to the query and has no such guarantee.
    values[0] = k1;
    values[1] = k2;
    values[2] = kmean;
    return 0;
}
