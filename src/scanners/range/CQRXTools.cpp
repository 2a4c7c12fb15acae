#include "scanners/range/CQRXTools.h"

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPixelArray.h"

CQRXTools::CQRXTools() = default;
CQRXTools::~CQRXTools() = default;

int CQRXTools::FilterCloudBorder(CObjPtCloud&, CObjPtCloud&, int) { return -1; }
int CQRXTools::PrepareCloud(CObjPtCloud&, CObjPtCloud&) { return -1; }
int CQRXTools::SegmentCloud(CObjPtCloud&, CObjPtCloud&, float, float) { return -1; }
int CQRXTools::MergeClouds(const std::vector<CObjPtCloud*>&, CObjPtCloud&, float) { return -1; }
int CQRXTools::SampleByRadius(CObjPtCloud&, CObjPtCloud&, float) { return -1; }
int CQRXTools::SmoothCloudLimited(CObjPtCloud&, CObjPtCloud&, float, int, float) { return -1; }
int CQRXTools::FakeScan(CObjPtCloud&, CObjPtCloud&, float, const float*) { return -1; }
int CQRXTools::ClipMeshAtPlane(CObjTriMesh&, CObjTriMesh&, const float*, const float*) { return -1; }
int CQRXTools::ComputeAndSmoothNormals(CORVAPixelArray&, float) { return 0; }
int CQRXTools::SetConfidenceFromNormal(CORVAPt&) { return 0; }
int CQRXTools::AveragePointsWeighted(const std::vector<CORVAPt*>&, CORVAPt&) { return -1; }
int CQRXTools::AveragePoints(const std::vector<CORVAPt*>&, CORVAPt&) { return -1; }
