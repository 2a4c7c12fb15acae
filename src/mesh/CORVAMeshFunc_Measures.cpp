// Volume, surface area and Euler characteristic of a mesh: the shared mesh
// utilities, behind the guard for corner indices outside the points.

#include "mesh/CORVAMeshFunc.h"
#include "mesh/MeshAdjacency.h"
#include "objects/MeshObjectUtils.h"

float CORVAMeshFunc::ComputeVolume(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeVolume(mesh) : 0.0f;
}

float CORVAMeshFunc::ComputeSurfaceArea(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeSurfaceArea(mesh) : 0.0f;
}

int CORVAMeshFunc::ComputeEulerCharacteristic(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeEulerCharacteristic(mesh) : 0;
}
