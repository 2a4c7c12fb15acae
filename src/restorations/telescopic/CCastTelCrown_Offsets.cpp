#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::ComputeReductionOffsets(CObjTriMesh&, float, float, float, float, float, std::vector<float>&)
{
    return -1;
}
int CCastTelCrown::ComputeMinWallOffsets(CObjTriMesh&, CObjTriMesh&, float, std::vector<float>&) { return -1; }
int CCastTelCrown::OffsetAndStitch(CObjTriMesh&, CObjTriMesh&, std::vector<float>&) { return -1; }
float CCastTelCrown::SurfaceBitOffset(int, const float*) { return 0.0f; }
