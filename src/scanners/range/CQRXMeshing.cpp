#include "scanners/range/CQRXMeshing.h"

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CMCGrid.h"

CQRXMeshing::CQRXMeshing() = default;
CQRXMeshing::~CQRXMeshing() = default;

int CQRXMeshing::Mesh(CObjPtCloud&, CObjTriMesh&, float, float, float, std::unique_ptr<CMCGrid>*, bool)
{
    return Failure;
}
int CQRXMeshing::MeshWithDialog(const std::vector<CORVAObject*>&) { return Failure; }
void CQRXMeshing::GrowMarchingCubes(CObjTriMesh&, float, float) {}
int CQRXMeshing::FindSeedCells(int, std::vector<int32_t>&) { return Failure; }
CMCGridCell* CQRXMeshing::GetOrCreateNode(int32_t, int32_t, int32_t) { return nullptr; }
int CQRXMeshing::GetCornerValues(int32_t, int32_t, int32_t, bool[8], float[8]) { return 0; }
bool CQRXMeshing::FaceHasCrossing(const float[4], const bool[4]) const { return false; }
bool CQRXMeshing::CellHasCrossing(int32_t, int32_t, int32_t) { return false; }
void CQRXMeshing::AddCubeTriangles(CObjTriMesh&, int32_t, int32_t, int32_t, const std::vector<CORVAPt>&,
                                   const std::vector<CORVAMeshTri>&)
{
}
int32_t CQRXMeshing::AddSharedVertex(CObjTriMesh&, int32_t, int32_t, int32_t, const CORVAPt&) { return -1; }
int CQRXMeshing::GetSignedDistance(const CORVAPoint&, float&) { return Failure; }
int CQRXMeshing::CleanBorders(CObjTriMesh&, float, bool, CObjTriMesh&) { return Failure; }
int CQRXMeshing::KeepLargestPart(CObjTriMesh&, CObjTriMesh&) { return Failure; }
int CQRXMeshing::ClearSingleVertexConnections(CObjTriMesh&, CObjTriMesh&) { return Failure; }
int CQRXMeshing::SplitVertexFans(CObjTriMesh&, int32_t) { return 0; }
void CQRXMeshing::RemapGridVertices(const CObjTriMesh&, const CObjTriMesh&) {}
int CQRXMeshing::CleanMesh(CObjTriMesh&, float, bool, CObjTriMesh&) { return Failure; }
bool CQRXMeshing::EvaluateNode(const CORVAPoint&, float&) const { return false; }
int CQRXMeshing::FinishMesh(CObjTriMesh&, CObjTriMesh&, float, bool, CObjTriMesh&) { return Failure; }
