#include "restorations/telescopic/CCastTelCrown.h"

int CCastTelCrown::LoadLibraryCrown(const std::string&, int, CORVAObject&, CObjTriMesh& crown)
{
    crown.ClearAndFree();
    return -1;
}

void CCastTelCrown::ScaleLibraryCrown(CObjTriMesh&, float, int) {}

void CCastTelCrown::RotateLibraryCrown(CObjTriMesh&, int, int, int, int, int) {}

void CCastTelCrown::MoveLibraryCrown(CObjTriMesh&, const float*, const float*, int) {}

void CCastTelCrown::ComputeDragRotation(int, int, int, int, const float*, CORVAQTrafo& trafo) const
{
    trafo = CORVAQTrafo();
}

void CCastTelCrown::TransformLibraryCrown(CObjTriMesh&, const CORVAQTrafo&, bool) {}
