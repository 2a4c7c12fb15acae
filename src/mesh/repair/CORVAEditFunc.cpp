/*
 * Mirrors point clouds and meshes by negating chosen coordinates, and tests whether a cloud lies
 * in one plane. Both mirrors read their three axis flags through one helper, which also tells
 * whether the number of mirrored axes is odd. The mesh form needs that answer, because an odd
 * mirror turns every triangle inside out and the corner order has to be reversed afterwards. Each
 * mirror works in place when source and target are the same object.
 */
#include "pointcloud/CORVAEditFunc.h"

#include <cmath>
#include <utility>

#include "core/CORVAPoint.h"
#include "fitting/CRegMathCore.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Points within this distance of their fitted plane count as on it.
constexpr float kCoplanarTolerance = 1e-4f;

struct Flips {
    bool x, y, z;

    // Only the value 1 selects an axis; any other number leaves it alone.
    Flips(int32_t fx, int32_t fy, int32_t fz) : x(fx == 1), y(fy == 1), z(fz == 1) {}
    bool Odd() const { return (static_cast<int>(x) + static_cast<int>(y) + static_cast<int>(z)) % 2 == 1; }
    void Apply(float& a, float& b, float& c) const
    {
        if (x)
            a = -a;
        if (y)
            b = -b;
        if (z)
            c = -c;
    }
};

}   // namespace

void CORVAEditFunc::FlipCoordinates(CObjPtCloud& source, CObjPtCloud& target, int32_t flipX, int32_t flipY,
                                    int32_t flipZ)
{
    const Flips flips(flipX, flipY, flipZ);
    if (&target == &source) {
        for (CORVAPt& p : target.m_vPoints)
            flips.Apply(p.x, p.y, p.z);
    } else {
        // A separate target is extended, not replaced: points it already holds stay in front and
        // are not mirrored.
        target.m_vPoints.reserve(target.m_vPoints.size() + source.m_vPoints.size());
        for (CORVAPt p : source.m_vPoints) {
            flips.Apply(p.x, p.y, p.z);
            target.m_vPoints.push_back(p);
        }
    }
    target.m_bCenterValid = 0;
    target.ComputeBoundingBox();
}

void CORVAEditFunc::FlipMeshCoordinates(CObjTriMesh& source, CObjTriMesh& target, int32_t flipX, int32_t flipY,
                                        int32_t flipZ)
{
    const Flips flips(flipX, flipY, flipZ);
    if (&target != &source) {
        target.Clear();
        target.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
        target.m_vPoints = source.m_vPoints;
        target.m_vTriangles = source.m_vTriangles;
    } else {
        // Edges and grid belong to the old coordinates, so an in-place flip drops them first.
        target.DeleteMeshEdges();
        target.DeleteMeshGrid();
        target.m_bCenterValid = 0;
    }
    for (CORVAPt& p : target.m_vPoints) {
        flips.Apply(p.x, p.y, p.z);
        flips.Apply(p.nx, p.ny, p.nz);
    }
    for (CORVAMeshTri& t : target.m_vTriangles)
        flips.Apply(t.nx, t.ny, t.nz);
    target.ComputeBoundingBox();
    // An even number of mirrors is a rotation and keeps the winding: negating x and y is a half
    // turn about z.
    if (!flips.Odd())
        return;
    if (orvena::mesh::HasValidCorners(target)) {
        orvena::objects::InvertOrientation(target);
    } else {
        // No adjacency or normals can be built over a corner outside the points.
        for (CORVAMeshTri& t : target.m_vTriangles)
            std::swap(t.i1, t.i2);
    }
}

int CORVAEditFunc::ArePointsCoplanar(const CObjPointCloud& cloud, float normal[3])
{
    float centroid[3], fitted[3];
    if (CRegMathCore().FitPlaneToPoints(cloud, centroid, fitted) != 0)
        return 0;
    const float length = std::sqrt(fitted[0] * fitted[0] + fitted[1] * fitted[1] + fitted[2] * fitted[2]);
    // Also catches a length that is not a number. From here on normal is written, even if a point
    // then fails the test and the result is 0.
    if (!(length > 0.0f))
        return 0;
    for (int k = 0; k < 3; ++k)
        normal[k] = fitted[k] / length;
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        const float d = (p->x - centroid[0]) * normal[0] + (p->y - centroid[1]) * normal[1] +
                        (p->z - centroid[2]) * normal[2];
        if (!(std::fabs(d) <= kCoplanarTolerance))
            return 0;
    }
    return 1;
}
