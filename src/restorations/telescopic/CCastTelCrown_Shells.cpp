#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::BuildInnerCrown(CObjTriMesh&, const CObjPtCloud&, const CObjPtCloud&, float, float, float, float,
                                   CObjTriMesh&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::BuildMinWallThickness(CObjTriMesh&, const CObjPtCloud&, float, float, std::vector<float>&,
                                         CObjPtCloud&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::BuildOffsetCrown(CObjTriMesh&, const CObjPtCloud&, float, float, const std::vector<float>&,
                                    CObjPtCloud&, CObjTriMesh&, CObjTriMesh&)
{
    return -1;
}

int CCastTelCrown::SubtractBase(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&) { return -1; }
