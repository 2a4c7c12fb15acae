// The two-level range-scan matcher (CQRXMatching::MatchClouds with the
// command's defaults for eight clouds: factor 5, 300 samples, precision 6,
// overlap minimum 5) on eight range scans of the synthetic jaw, taken from
// the scanner's eight standard positions (tilt 60 at rotations 0, 90, 180,
// 270, tilt 40 at 45, 135, 225, 315), against Open3D's multiway
// registration (ScanMatchBench.h). "--triangles N" sets the jaw's size (1.3
// M without it: about 150 k points per scan); "--voxel F" Open3D's voxel in
// average spacings (3 without it, its fastest setting; at 1.5 and 1 it is
// slower and still less accurate).

#include "ScanMatchBench.h"
#include "scanners/range/CQRXMatching.h"

int main(int argc, char** argv)
{
    using namespace orvena::bench::scanmatch;
    return Run(argc, argv, kEightPositions,
               [](const std::vector<CORVAObject*>& objects, float* transforms, uint32_t& quality) {
                   CQRXMatching matching;
                   matching.m_cLog = 0;
                   return matching.MatchClouds(objects, 5.0f,
                                               CQRXMatching::SampleSizeForCloudCount(
                                                   static_cast<int32_t>(objects.size())),
                                               6, 5, 0, transforms, quality);
               });
}
