#include "mesh/topology/CORVAMeshFunc.h"

// Members declared in this order are destroyed in the reverse one: integer
// list, scratch mesh, triangle list, then the base.
CORVAMeshFunc::CORVAMeshFunc()
{
    m_vScratchTriangles.reserve(ScratchReserve);
    m_vScratchInts.reserve(ScratchReserve);
}

CORVAMeshFunc::~CORVAMeshFunc() {}
