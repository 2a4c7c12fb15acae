#include "restorations/telescopic/CCastTelCrown.h"

void CCastTelCrown::MarkPolylineSections(CObjPtCloud&, int) {}

void CCastTelCrown::AlignPolylineStart(const CObjPtCloud&, CObjPtCloud&) {}

int CCastTelCrown::ResampleBandProfile(const CObjPtCloud&, float, float, CObjPtCloud&) { return -1; }

int CCastTelCrown::ComputeBandDirections(CObjPtCloud&) { return -1; }

int CCastTelCrown::BuildBandMesh(const CObjPtCloud&, CObjTriMesh&) { return -1; }

double CCastTelCrown::RoundedProfileValue(double, int, double) { return -1.0; }
