#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::DefineReductionArea(const CObjTriMesh&, CObjPtCloud&, CObjTriMesh&, CObjTriMesh&) { return -1; }

int CCastTelCrown::ReduceByDepth(const CObjTriMesh&, CObjTriMesh&, const CObjTriMesh&, float) { return -1; }

int CCastTelCrown::ReduceByDirections(const CObjTriMesh&, CObjTriMesh&, float, float, float, float, float)
{
    return -1;
}

int CCastTelCrown::ShrinkAndClose(CObjTriMesh&, const CObjTriMesh&, CObjTriMesh&) { return 0; }

void CCastTelCrown::GenerateAnatomicReduction() {}
