/*
 * Reports failure with -1 for every call and leaves its arguments untouched.
 */
#include "mesh/CORVAClipMesh.h"

int CORVAClipMesh::ProjectPolylineOntoMesh(const CObjPtCloud&, bool, CObjTriMesh&, CObjPtCloud&, float) { return -1; }
