#include "prepline/detection/CORVAPLDetection.h"

CORVAPLDetection::CORVAPLDetection() = default;

CORVAPLDetection::~CORVAPLDetection() = default;

// The detection arrives with the preparation-line detection; until then no line is found.
int CORVAPLDetection::DetectPrepLineCurve(CObjTriMesh*, int, CObjPtCloud&) { return -1; }

// The split arrives with the preparation-line detection; until then it fails and nothing is cut.
int CORVAPLDetection::ClipMeshAtPrepLine(CObjTriMesh*, CObjPtCloud&, CObjTriMesh&, CObjTriMesh&, CObjPtCloud&)
{
    return -1;
}
