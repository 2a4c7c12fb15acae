#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::SmoothDistances(std::vector<float>&, CObjTriMesh&, int, float) { return -1; }
int CCastTelCrown::SmoothOffsets(std::vector<float>&, CObjTriMesh&, int, float, float) { return -1; }
int CCastTelCrown::BlurDistances(std::vector<float>&, CObjTriMesh&, int, float) { return -1; }
int CCastTelCrown::ComputeNormalDistances(CObjTriMesh&, CObjTriMesh&, std::vector<float>&) { return -1; }
float CCastTelCrown::DistanceAlongNormal(const CORVAPt&, CObjTriMesh&) { return -1.0f; }
float CCastTelCrown::MeanOfRange(const std::vector<float>&, const std::vector<int>&, int, int) { return 0.0f; }
float CCastTelCrown::MeanOfRangeOrMinusOne(const std::vector<float>&, const std::vector<int>&, int, int)
{
    return -1.0f;
}
float CCastTelCrown::MeanOfNonPositive(const std::vector<float>&, const std::vector<int>&, int, int) { return 1.0f; }
float CCastTelCrown::RoundedProfileOfRange(const std::vector<float>&, const std::vector<int>&, int, int, float)
{
    return -1.0f;
}
