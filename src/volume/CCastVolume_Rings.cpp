/*
 * Ring and tube steps that return no status and leave their cloud and mesh arguments unchanged.
 */
#include "volume/CCastVolume.h"

void CCastVolume::MeshRings(CObjPtCloud&, int, CObjTriMesh&) {}

void CCastVolume::InterpolateLongitudinalLine(CObjPtCloud&, int, const std::vector<int>&) {}

void CCastVolume::CapTubeEnds(CObjTriMesh&, CObjPtCloud&) {}

void CCastVolume::ResampleTriangleOutline(CObjPtCloud&) {}
