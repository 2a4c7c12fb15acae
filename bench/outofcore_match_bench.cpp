// The out-of-core module's two-level matcher (CWU_Matching::MatchClouds with
// the module's own parameters: factor 10, 200 samples, precision 4, overlap
// minimum 5) on six range scans of the synthetic jaw, taken from tilt 60 at
// rotations 0, 120, 240 and tilt 40 at 60, 180, 300, against Open3D's
// multiway registration (ScanMatchBench.h). "--triangles N" sets the jaw's
// size (1.3 M without it); "--voxel F" Open3D's voxel in average spacings
// (3 without it).

#include "ScanMatchBench.h"
#include "scanners/outofcore/CWU_Matching.h"

int main(int argc, char** argv)
{
    using namespace orvena::bench::scanmatch;
    const std::vector<Position> six = {{60, 0}, {40, 60}, {60, 120}, {40, 180}, {60, 240}, {40, 300}};
    return Run(argc, argv, six, [](const std::vector<CORVAObject*>& objects, float* transforms, uint32_t& quality) {
        CWU_Matching matching;
        matching.m_cLog = 0;
        return matching.MatchClouds(objects, CWU_Matching::DefaultSearchFactor, CWU_Matching::DefaultSampleSize,
                                    CWU_Matching::DefaultPrecision, CWU_Matching::DefaultOverlap, 0, transforms,
                                    quality);
    });
}
