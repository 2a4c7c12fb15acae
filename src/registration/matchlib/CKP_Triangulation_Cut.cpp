// Cut of a welded triangle cloud along a closed polyline, deletion of the
// region the cut bounds, and point-normals under a prep line.

#include "registration/matchlib/CKP_Triangulation.h"

#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"

int CKP_Triangulation::CutAlongPolyline(CKP_TriangCloud*, CKP_PointCloud*, float)
{
    return 0;   // not built yet
}

bool CKP_Triangulation::CutSegment(CKP_TriangCloud*, CKP_Point*, CKP_Point*, CKP_TriQueue*, float)
{
    return false;   // not built yet
}

void CKP_Triangulation::CollectSlabNeighbours(CKP_Triangle*, const float*, const float*, const float*,
                                              CKP_TriangCloud* result)
{
    result->ClearTriangles();   // not built yet
}

void CKP_Triangulation::DeleteMarkedRegion(CKP_TriangCloud*, CKP_TriQueue* queue)
{
    while (queue->Pop()) {   // not built yet
    }
}

bool CKP_Triangulation::HasFreeEdge(CKP_Triangle* triangle) { return HasOneFreeEdge(triangle); }

void CKP_Triangulation::InsertPrepLinePoints(CKP_PointNormalCloud*, CKP_PointCloud*, float)
{
    // not built yet
}
