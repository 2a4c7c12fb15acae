#include "restorations/telescopic/CCastTelCrown.h"

void CCastTelCrown::TrimAtCurve(CObjTriMesh&, const CObjPtCloud&) {}

void CCastTelCrown::CollectVerticesNearCloud(CObjTriMesh&, CObjPtCloud&, float, std::vector<CORVAPt*>&) {}

void CCastTelCrown::CollectRegionAlongCurve(CObjTriMesh&, const CObjPtCloud&, CObjPtCloud&, float,
                                            std::vector<CORVAPt*>& vertices)
{
    vertices.clear();
}

int CCastTelCrown::ClassifyZone(const float*, CObjTriMesh&, CObjTriMesh&, CObjTriMesh&) { return 2; }

int CCastTelCrown::IsNearerToSecond(const float*, CObjTriMesh&, CObjTriMesh&) { return 0; }

void CCastTelCrown::SnapAlongNormals(CObjTriMesh&, CObjTriMesh&) {}

void CCastTelCrown::CopyNearestVertexTags(CObjTriMesh&, CObjTriMesh&) {}

int CCastTelCrown::CopyPointsRaised(const CObjPtCloud&, float, CObjPtCloud& out)
{
    out.Clear();
    return 0;
}
