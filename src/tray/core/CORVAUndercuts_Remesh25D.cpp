// 2.5-D remeshing of any mesh seen along a direction, and the height field
// over a mesh's longest border.

#include "core/CORVAMathCore.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAUndercuts.h"

// Uses the longest border as the field's rim; when the border search fails the call returns -1 and
// out stays as it was.
int CORVAUndercuts::RemeshFromLongestBorder(CObjTriMesh& mesh, CObjTriMesh& out, float pitch, const float* rayDirection)
{
    CObjPtCloud border;
    if (GetLongestBorder(mesh, border) != 0)
        return -1;
    return BuildHeightField(mesh, out, pitch, rayDirection, &border, false);
}

void CORVAUndercuts::Remesh25D(CObjTriMesh& object, CObjTriMesh& out, float pitch, const float* viewDirection, int mode)
{
    float centre[3];
    object.GetCenter(centre);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // The centre maps to itself, so this turns the object about its own centre until viewDirection
    // points along +z; the rays below can then run straight down -z.
    m_pMathCore->ComputeAlignmentTransform(centre, centre, viewDirection, up, R, t, false);
    CObjTriMesh turned;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(object, turned, R, t);
    turned.SetName(object.GetName());
    const float down[3] = {0.0f, 0.0f, -1.0f};
    if (mode == 1) {
        BuildCompleteHeightField(turned, out, pitch, down, 1);
    } else {
        CObjPtCloud border;
        if (GetLongestBorder(turned, border) == 0)
            BuildHeightField(turned, out, pitch, down, &border, false);
    }
    // The field was built in the turned frame, so R and t are undone in place to lay it back over
    // the object.
    meshFunc.TransformInverse(out, out, R, t);
}
