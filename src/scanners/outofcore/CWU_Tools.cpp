#include "scanners/outofcore/CWU_Tools.h"

CWU_Tools::CWU_Tools() = default;
CWU_Tools::~CWU_Tools() = default;

int CWU_Tools::DoMergeScansEx(const std::vector<CObjPtCloud*>&, CObjPtCloud&, float, float) { return 0; }
int CWU_Tools::MergeClouds(const std::vector<CObjPtCloud*>&, CObjPtCloud&, float) { return 0; }
int CWU_Tools::SampleByRadius(CObjPtCloud&, CObjPtCloud&, float) { return 0; }
int CWU_Tools::SmoothCloudLimited(CObjPtCloud&, CObjPtCloud&, float, int, float) { return 0; }
void CWU_Tools::MergeScans(const std::vector<CORVAObject*>&) {}
void CWU_Tools::SampleCloud(const std::vector<CORVAObject*>&) {}
void CWU_Tools::SmoothCloud(const std::vector<CORVAObject*>&) {}
