/*
 * Estimates a normal by gathering the points near a pick in a linear scan, fitting a plane to them
 * and choosing the sign from the view direction. The two cloud variants give up when the
 * neighbourhood is too thin, while the mesh variant has a triangle normal or a fixed axis to fall
 * back on. Neighbour lists hold pointers to the object's own points, so the object must not change
 * during a call.
 */
#include "registration/tools/PickNormals.h"

#include <vector>

#include "core/CCalcFitPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::registration {
namespace {

float SquaredDistance(float x, float y, float z, const float p[3])
{
    const float dx = x - p[0], dy = y - p[1], dz = z - p[2];
    return dx * dx + dy * dy + dz * dz;
}

// A plane has two opposite normals, so the sign is settled here. Normal (0, 0, -1) with direction
// (0, 0, 1) gives -1 and becomes (0, 0, 1); a dot product of exactly 0 changes nothing.
void TurnTowardViewer(const float* viewDirection, float normal[3])
{
    if (!viewDirection)
        return;
    if (normal[0] * viewDirection[0] + normal[1] * viewDirection[1] + normal[2] * viewDirection[2] < 0.0f)
        for (int k = 0; k < 3; ++k)
            normal[k] = -normal[k];
}

// Squared so that the scans need no square root: a spacing of 0.2 gives r = 2 and a limit of 4, so
// a point 1.9 away (3.61) counts.
float RadiusSquared(float spacing)
{
    const float r = kPickNeighbourSpacings * spacing;
    return r * r;
}

}   // namespace

int EstimateIndexedCloudPickNormal(CObjPointCloud& cloud, const float position[3], const float* viewDirection,
                                   float normal[3])
{
    const float spacing = cloud.GetAveragePointDistance();
    // The negated comparison rejects a NaN spacing along with zero and negative ones.
    if (!(spacing > 0.0f))
        return -1;
    const float limit = RadiusSquared(spacing);
    std::vector<CORVAPoint*> near;
    for (CORVAPoint* p : cloud.m_vPoints) {
        float x, y, z;
        p->GetCoords(x, y, z);
        if (SquaredDistance(x, y, z, position) < limit)
            near.push_back(p);
    }
    if (near.size() < static_cast<size_t>(kMinimumPickNeighbours))
        return -1;
    float centre[3];
    float n[3];
    if (CCalcFitPlane().FitPlaneToObjPointCloud(near, centre, n) != 0)
        return -1;
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k];
    TurnTowardViewer(viewDirection, normal);
    return 0;
}

int EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], const float* viewDirection, float normal[3])
{
    const float spacing = cloud.GetAveragePointDistance();
    if (!(spacing > 0.0f))
        return -1;
    const float limit = RadiusSquared(spacing);
    std::vector<CORVAPt*> near;
    for (CORVAPt& p : cloud.m_vPoints)
        if (SquaredDistance(p.x, p.y, p.z, position) < limit)
            near.push_back(&p);
    if (near.size() < static_cast<size_t>(kMinimumPickNeighbours))
        return -1;
    float centre[3];
    // The fit writes to a local, so a failed fit cannot leave a half-written normal with the
    // caller.
    float n[3];
    if (CCalcFitPlane().FitPlaneToPointList(near, centre, n) != 0)
        return -1;
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k];
    TurnTowardViewer(viewDirection, normal);
    return 0;
}

int EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3], const float* viewDirection,
                           float normal[3])
{
    // Stands in for a triangle index outside the mesh, such as -1. If the plane fit gives nothing
    // either, this axis is the result, apart from its sign.
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
    if (triangle >= 0 && static_cast<size_t>(triangle) < mesh.m_vTriangles.size()) {
        const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
        normal[0] = t.nx;
        normal[1] = t.ny;
        normal[2] = t.nz;
    }
    const float spacing = mesh.GetAverageEdgeLength();
    if (spacing > 0.0f) {
        const float limit = RadiusSquared(spacing);
        std::vector<CORVAPt*> near;
        for (CORVAPt& p : mesh.m_vPoints)
            if (SquaredDistance(p.x, p.y, p.z, position) < limit)
                near.push_back(&p);
        float centre[3];
        float n[3];
        // The count is tested first, so no fit is tried on a short list; if either condition
        // fails, the normal set above stays.
        if (near.size() >= static_cast<size_t>(kMinimumPickNeighbours) &&
            CCalcFitPlane().FitPlaneToPointList(near, centre, n) == 0)
            for (int k = 0; k < 3; ++k)
                normal[k] = n[k];
    }
    TurnTowardViewer(viewDirection, normal);
    return 0;
}

}   // namespace orvena::registration
