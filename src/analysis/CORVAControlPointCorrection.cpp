/*
 * Keeps a curve, a mesh and a closed flag, with two anchors that start out zeroed. Attach sets the
 * first three together and clears the detached flag. The other operations give fixed answers and
 * touch no member: the int ones return -1 and the bool ones false.
 */
#include "analysis/CORVAControlPointCorrection.h"

CORVAControlPointCorrection::CORVAControlPointCorrection()
{
    m_PrevAnchor.x = m_PrevAnchor.y = m_PrevAnchor.z = 0.0f;
    m_PrevAnchor.tag = 0;
    // Copied from m_PrevAnchor, so this line has to follow the assignments that fill it.
    m_NextAnchor = m_PrevAnchor;
}

CORVAControlPointCorrection::~CORVAControlPointCorrection() = default;

// Stores both pointers as given, without a null test.
void CORVAControlPointCorrection::Attach(CObjPtCloud* curve, CObjTriMesh* mesh, uint8_t closed)
{
    m_pCurve = curve;
    m_pMesh = mesh;
    m_cClosed = closed;
    m_cDetached = 0;
}

// Replaces the curve alone: mesh, closed flag and detached flag keep the values Attach gave them,
// and the second argument is ignored.
void CORVAControlPointCorrection::SetCurve(CObjPtCloud* curve, uint8_t) { m_pCurve = curve; }
void CORVAControlPointCorrection::RebuildControlPoints() {}
int CORVAControlPointCorrection::PickPoint(int, int, uint8_t) { return -1; }
void CORVAControlPointCorrection::ClearSelection() {}
int CORVAControlPointCorrection::AddSelectedControlPoint() { return -1; }
bool CORVAControlPointCorrection::DeleteSelectedControlPoint() { return false; }
void CORVAControlPointCorrection::BeginDrag() {}
int CORVAControlPointCorrection::DragControlPoint(int, int, int) { return -1; }
int CORVAControlPointCorrection::EndDrag() { return -1; }
void CORVAControlPointCorrection::DrawControlPoints() {}
// Returns false without writing to either output, so a caller must test the result before reading
// them.
bool CORVAControlPointCorrection::PickMeshPoint(int, int, float&, float*) { return false; }
int CORVAControlPointCorrection::FindNearestCurvePoint(const float*, float&) const { return -1; }
int CORVAControlPointCorrection::PrepareDrag() { return -1; }
int CORVAControlPointCorrection::FindPreviousAnchor(int) { return -1; }
int CORVAControlPointCorrection::FindNextAnchor(int) { return -1; }
bool CORVAControlPointCorrection::GetScreenTangent(int, float*) { return false; }
int CORVAControlPointCorrection::BuildDragPiece(const float*, CObjPtCloud&) { return -1; }
void CORVAControlPointCorrection::ProjectPieceOntoMesh(const CObjPtCloud&, CObjPtCloud&) {}
void CORVAControlPointCorrection::RepairZJump(CObjPtCloud&) {}
void CORVAControlPointCorrection::SplicePiece(const CObjPtCloud&, const float*) {}
bool CORVAControlPointCorrection::IsPointVisible(const float*) { return false; }
bool CORVAControlPointCorrection::HasZJump(const CObjPtCloud&) { return false; }
bool CORVAControlPointCorrection::ProjectPointToMesh(CObjTriMesh*, const float*, float, float*, float*)
{
    return false;
}
