#include "mesh/CORVAClipMesh.h"

int CORVAClipMesh::ClipMeshWithCurve(CObjTriMesh&, const CObjPtCloud&, bool, CObjTriMesh&, CObjTriMesh&, CObjPtCloud&,
                                     int, int, float)
{
    return -1;
}
