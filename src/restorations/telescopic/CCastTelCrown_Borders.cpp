#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::ExtendToOffsetCurve(const CObjTriMesh&, const CObjPtCloud&, CObjTriMesh&) { return -1; }

int CCastTelCrown::AddBandTowardsBorder(CObjTriMesh&, CObjTriMesh&) { return -1; }

int CCastTelCrown::AddBorderSkirt(const CObjTriMesh&, CObjTriMesh&) { return -1; }

void CCastTelCrown::AddBaseExtension(const CObjTriMesh& source, CObjTriMesh& result) { result = source; }
