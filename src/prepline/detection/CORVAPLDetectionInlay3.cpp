#include "prepline/detection/CORVAPLDetectionInlay3.h"

CORVAPLDetectionInlay3::CORVAPLDetectionInlay3() = default;

CORVAPLDetectionInlay3::~CORVAPLDetectionInlay3() = default;

// The detection arrives with the preparation-line detection; until then no line is found.
int CORVAPLDetectionInlay3::DetectPrepLineCurve(CObjTriMesh*, int, CObjPtCloud&) { return -1; }
