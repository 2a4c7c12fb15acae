/*
 * Both band-meshing calls return -1 at once and leave the clouds and the output mesh untouched,
 * whatever they are given.
 */
#include "mesh/CORVAMeshingStructured.h"

CORVAMeshingStructured::CORVAMeshingStructured() = default;
CORVAMeshingStructured::~CORVAMeshingStructured() = default;

int CORVAMeshingStructured::MeshBetweenPolylines(CObjPtCloud&, CObjPtCloud&, CObjTriMesh&, uint8_t, uint8_t)
{
    return -1;
}

int CORVAMeshingStructured::MeshThreePolylines(CObjPtCloud&, CObjPtCloud&, CObjPtCloud&, CObjTriMesh&, uint8_t)
{
    return -1;
}
