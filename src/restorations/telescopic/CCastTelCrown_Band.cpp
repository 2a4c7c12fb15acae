#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::BuildLingualBand(CObjTriMesh&, const CObjPtCloud&, float, float, float, CObjPtCloud&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::RebuildLingualBand(CObjTriMesh&, const CObjPtCloud&, float, float, float, CObjPtCloud&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::ReshapeLingualBand(const CObjPtCloud&, float, float, CObjTriMesh&, bool) { return -1; }

void CCastTelCrown::AdjustBandWidthAndAngle(const float*, float, float, CObjTriMesh&) {}

void CCastTelCrown::AdjustBandSegment(const float*, float, CObjTriMesh&) {}

int CCastTelCrown::BuildCrownWithBand(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&, const CObjTriMesh&, CObjTriMesh&)
{
    return -1;
}
