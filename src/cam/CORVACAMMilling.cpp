#include "cam/CORVACAMMilling.h"

CORVACAMMilling::CORVACAMMilling() = default;
CORVACAMMilling::~CORVACAMMilling() = default;

void CORVACAMMilling::SimulateToolMeshCommand(CObjTriMesh*, CObjTriMesh*, CObjPtCloud*) {}
void CORVACAMMilling::SimulateBallToolCommand(CObjTriMesh*, CObjPtCloud*) {}
int CORVACAMMilling::SimulateToolMesh(CObjTriMesh&, CObjTriMesh&, const float*, const CObjPtCloud&, CObjTriMesh&,
                                      CObjTriMesh&)
{
    return -1;
}
int CORVACAMMilling::SimulateBallTool(CObjTriMesh&, const CObjPtCloud&, CObjTriMesh&, CObjTriMesh&) { return -1; }
int CORVACAMMilling::ComputeToolVolume(CObjTriMesh*, const CObjPtCloud&, CObjTriMesh&) { return -1; }
int CORVACAMMilling::ComputeOrientedToolVolume(const CObjPtCloud&, CObjTriMesh&) { return -1; }
int CORVACAMMilling::ComputeWorkVolume(CObjTriMesh*, CObjTriMesh*, CObjTriMesh&, const float*) { return -1; }
int CORVACAMMilling::AddPartialVolumes() { return -1; }
int CORVACAMMilling::CalculateMeshTool(CObjTriMesh&) { return -1; }
int CORVACAMMilling::CalculateOrientedTools(CObjTriMesh&) { return -1; }
int CORVACAMMilling::CalculateBallTools() { return -1; }
void CORVACAMMilling::DiscretizeRadii() {}
int CORVACAMMilling::DensifyPath(const CObjPtCloud&) { return -1; }
int CORVACAMMilling::SubtractToolVolume(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&) { return -1; }
int CORVACAMMilling::Difference(CObjTriMesh&, CObjTriMesh&, CObjTriMesh&) { return -1; }
int CORVACAMMilling::ClassifyToolParts() { return -1; }
int CORVACAMMilling::ChooseSegment(bool, float, float, bool, float, float) { return 0; }
void CORVACAMMilling::AddPartsToDocument() {}
void CORVACAMMilling::LogVoxelStatistics(CORVAMCGrid&, CObjTriMesh&) {}
void CORVACAMMilling::StampToolRasters() {}
void CORVACAMMilling::InitToolOrientations() {}
void CORVACAMMilling::ToolBox(const float*, const float*, float*, float*) const {}
int CORVACAMMilling::ScanConvertTools(std::vector<CORVAObject*>&) { return -1; }
void CORVACAMMilling::TagOrientations() {}
int CORVACAMMilling::AddToDocument(CObjTriMesh*, CObjTriMesh*, CObjTriMesh*, bool) { return -1; }
