// Cutting an offset surface back at the source's border loops and collapsing
// its short edges.

#include "volume/CORVAOffset.h"

#include "mesh/CORVAOffsetLoops.h"

int CORVAOffset::CutAndCollapse(float /*tiltAngle*/, CObjTriMesh* /*output*/, uint8_t /*singleLoop*/) { return -1; }

int CORVAOffset::ClipAtBoundary(CObjTriMesh& /*source*/, CObjTriMesh& /*offsetSurface*/, float /*cellSize*/,
                                CObjTriMesh& /*result*/, CObjPtCloud& /*loop*/, float /*tiltAngle*/)
{
    return -1;
}

int CORVAOffset::ClipBetweenBoundaries(CObjTriMesh& /*source*/, CObjTriMesh& /*offsetSurface*/, float /*cellSize*/,
                                       CObjTriMesh& /*result*/, std::vector<CObjPtCloud*>& /*loops*/,
                                       float /*tiltAngle*/)
{
    return -1;
}

int CORVAOffset::FindFootPoints(CObjPtCloud& /*loop*/, CObjTriMesh& /*offsetSurface*/, CObjPtCloud& /*footPoints*/)
{
    return -1;
}

void CORVAOffset::LimitNormalTilt(CObjPtCloud& /*polyline*/, float /*angle*/) {}

int CORVAOffset::ResampleClosedPolylineLoop(CObjPtCloud& polyline, float spacing)
{
    return CORVAOffsetLoops::ResampleClosedPolylineLoop(polyline, spacing);
}

int CORVAOffset::GetMeshBoundaryLoop(CObjTriMesh& mesh, CObjPtCloud& loop)
{
    return CORVAOffsetLoops::GetMeshBoundaryLoop(mesh, loop);
}

int CORVAOffset::GetBoundaryLoopsLargestFirst(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& loops)
{
    return CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(mesh, loops);
}

float CORVAOffset::GetXYBoxArea(const CObjPtCloud& cloud) { return CORVAOffsetLoops::GetXYBoxArea(cloud); }

void CORVAOffset::SortBoundaryPoints(CObjPtCloud& /*points*/, CObjPtCloud& /*polyline*/) {}
