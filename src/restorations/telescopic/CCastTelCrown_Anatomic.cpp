#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::BuildAnatomicCrown(CObjTriMesh&, const CObjTriMesh&, const CObjPtCloud&, CObjTriMesh&) { return -1; }

int CCastTelCrown::CutLibraryCrown(CObjTriMesh&, const CObjTriMesh&, int, const CObjPtCloud&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::JoinLibraryCrown(CObjTriMesh&, const CObjTriMesh&, const CObjPtCloud&, CObjTriMesh&) { return -1; }

int CCastTelCrown::EnsureWallThickness(CObjTriMesh&, const CObjTriMesh&) { return -1; }

int CCastTelCrown::TransferRegionTags(CObjTriMesh&, const CObjPtCloud&, const CObjPtCloud&, const CObjTriMesh&)
{
    return 0;
}

void CCastTelCrown::GenerateAnatomicCrown(bool) {}
