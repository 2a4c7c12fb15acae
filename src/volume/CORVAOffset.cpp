// Offset surface of a mesh on a sparse distance grid.

#include "volume/CORVAOffset.h"

#include "objects/CObjTriMesh.h"
#include "volume/CMCGrid.h"

float InterpolateBarycentric(float u, float v, float c0, float c1, float c2)
{
    // The weights are 1 - u - v for c0, u for c1 and v for c2. With c0 = 0, c1 = 4, c2 = 8, u =
    // 0.25 and v = 0.5 the result is 0 + 1 + 4 = 5. Nothing is clamped, so u and v outside the
    // triangle extrapolate.
    return c0 + (c1 - c0) * u + (c2 - c0) * v;
}

CORVAOffset::CORVAOffset() = default;

// The list is written by hand and does not name m_pGrid, so a copy starts with that member's
// default instead of the other object's grid. A member added to the class has to be added here
// too, or copies silently get its default.
CORVAOffset::CORVAOffset(const CORVAOffset& other)
    : CORVABase(other),
      m_pOffsets(other.m_pOffsets),
      m_fLargestOffset(other.m_fLargestOffset),
      m_fCellSize(other.m_fCellSize),
      m_nEstimatedTriangles(other.m_nEstimatedTriangles),
      m_fProgressEnd(other.m_fProgressEnd),
      m_nEstimatedTotal(other.m_nEstimatedTotal),
      m_pSharedCellCounter(other.m_pSharedCellCounter),
      m_bSampleMode(other.m_bSampleMode)
{
}

CORVAOffset::~CORVAOffset() = default;

int CORVAOffset::OffsetMesh(CObjTriMesh&, CObjTriMesh&, float, const std::vector<float>&, float, float, uint8_t)
{
    return -1;
}
int CORVAOffset::ComputeSlab(CObjTriMesh&, const CORVAPoint&, int32_t, int32_t, int32_t, float,
                             const std::vector<float>&, float, int32_t, int32_t*, bool, const std::vector<int32_t>*)
{
    return -1;
}
int CORVAOffset::GrowFromSeeds(float, const std::vector<int32_t>*) { return -1; }
int CORVAOffset::MarchFromSeeds(float) { return -1; }
int CORVAOffset::FindSeedCube(std::vector<int32_t>&) { return -1; }
int32_t CORVAOffset::TestSeedCube(int32_t, int32_t, int32_t) { return -1; }
bool CORVAOffset::CubeHasCrossingFace(int32_t, int32_t, int32_t) { return false; }
int CORVAOffset::GetCornerValues(int32_t, int32_t, int32_t, bool*, float*) { return 0; }
int CORVAOffset::GetStoredCornerValues(int32_t, int32_t, int32_t, float*) { return -1; }
bool CORVAOffset::FaceHasCrossing(const float*, const bool*) const { return false; }
// Null is the answer for a node that could not be supplied, so callers must test the pointer
// before writing to the cell.
CMCGridCell* CORVAOffset::FindOrAddNode(int32_t, int32_t, int32_t) { return nullptr; }
int CORVAOffset::EvaluateAtPoint(const CORVAPoint&, float&) { return -1; }
int CORVAOffset::EvaluateSamples(const CORVAPoint&, float&) { return -1; }
int CORVAOffset::AddCubeToMesh(int32_t, int32_t, int32_t, const std::vector<CORVAPt>&, const std::vector<CORVAMeshTri>&)
{
    return 0;
}
int32_t CORVAOffset::AddCubeVertex(int32_t, int32_t, int32_t, const CORVAPt&) { return -1; }
void CORVAOffset::MarkBorderVertices() {}
void CORVAOffset::ReserveOutput() {}
void CORVAOffset::SetProgressFraction(float) {}
void CORVAOffset::ReportTriangleProgress() {}
void CORVAOffset::ReportSharedProgress() {}
// Drops this object's hold on the grid. A second call finds the pointer already empty and does
// nothing.
void CORVAOffset::DeleteGrid() { m_pGrid.reset(); }
bool CORVAOffset::IsBorderElement(const CORVAMeshTri&, int) const { return false; }
int CORVAOffset::SetSampleMode(const CObjTriMesh&, const std::vector<float>&) { return -1; }
// 0 is a plain value here and not a failure code, unlike the -1 of the int members.
float CORVAOffset::ComputeLargestOffset(const std::vector<float>&, bool) { return 0.0f; }
void CORVAOffset::SetProgress(int) {}
