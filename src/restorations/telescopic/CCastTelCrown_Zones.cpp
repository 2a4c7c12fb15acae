#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::GenerateAreas(CObjTriMesh&, CObjPtCloud&, CObjTriMesh&, CObjTriMesh&, CObjPtCloud&, CObjPtCloud&,
                                 float&)
{
    return -1;
}

int CCastTelCrown::CutPreparation(CObjTriMesh&, const CObjPtCloud&, CObjTriMesh&, CObjTriMesh&, CObjPtCloud&)
{
    return -1;
}

int CCastTelCrown::FindOcclusalLine(CObjTriMesh&, CObjPtCloud&) { return -1; }

int CCastTelCrown::OffsetLineOnMesh(CObjTriMesh&, const CObjPtCloud&, float, CObjPtCloud&) { return -1; }

int CCastTelCrown::BuildLimitLine(CObjTriMesh&, const CObjPtCloud&, float, CObjPtCloud&) { return -1; }

int CCastTelCrown::RebuildLimitLine(const CObjPtCloud&, CObjTriMesh&, float, CObjPtCloud&) { return -1; }
