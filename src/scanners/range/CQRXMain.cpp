#include "scanners/range/CQRXMain.h"

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

CQRXMain::CQRXMain() = default;
CQRXMain::~CQRXMain() = default;

int CQRXMain::ReadAndPrepareScan(const std::string&, const std::string&, CObjPtCloud&, int) { return Failed; }
void CQRXMain::ImportScan(const std::string&, const std::string&, int) {}
void CQRXMain::ImportScans() {}
void CQRXMain::Matching(const std::vector<CORVAObject*>&) {}
int CQRXMain::ExecuteMatching(const std::vector<CObjPtCloud*>&, CObjPtCloud&, int, float, int, unsigned int&)
{
    return Failed;
}
void CQRXMain::Meshing(const std::vector<CORVAObject*>&) {}
int CQRXMain::ExecuteMeshing(CObjPtCloud&, CObjTriMesh&, int) { return Failed; }
int CQRXMain::ExecuteInterpolatedMeshing(CObjPtCloud&, CObjTriMesh&) { return Failed; }
void CQRXMain::TransformScans(const std::vector<CObjPtCloud*>&, const float*) {}
void CQRXMain::LogGlobalValues() {}
