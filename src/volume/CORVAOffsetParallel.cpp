// Slab-parallel offset surface.

#include "volume/CORVAOffsetParallel.h"

#include "objects/CObjTriMesh.h"
#include "volume/CORVAOffset.h"

CORVAOffsetParallel::CORVAOffsetParallel() = default;
CORVAOffsetParallel::~CORVAOffsetParallel() = default;

// The answer is -1 and the output mesh stays as the caller passed it, so the return code has to be
// checked first.
int CORVAOffsetParallel::OffsetMesh(CObjTriMesh&, CObjTriMesh&, float, const std::vector<float>&, float, float, uint8_t,
                                    uint8_t)
{
    return -1;
}
void CORVAOffsetParallel::SplitIntoSlabs(CObjTriMesh&, const std::vector<float>&, float, int32_t, float, int32_t,
                                         std::vector<float>&, std::vector<int32_t>&, int32_t&)
{
}
int CORVAOffsetParallel::MergePartialGrids(std::vector<CORVAOffset>&, CObjTriMesh&) { return -1; }
// On false the four cell pointers are not written. A caller must not read them unless it set them
// beforehand.
bool CORVAOffsetParallel::GetXFaceCells(CORVAOffset&, int32_t, int32_t, int32_t, CMCGridCell* [4]) { return false; }
void CORVAOffsetParallel::RemoveSeamTriangles(CObjTriMesh&, float, int32_t) {}
