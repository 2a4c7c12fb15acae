#include "tray/core/CORVACalcEquator.h"

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

CORVACalcEquator::CORVACalcEquator() = default;
CORVACalcEquator::~CORVACalcEquator() = default;

void CORVACalcEquator::CalcEquator(const std::vector<CORVAObject*>& /*selection*/, int /*debug*/) {}

int CORVACalcEquator::CalcEquatorOfCloud(CObjPtCloud& /*cloud*/, CObjPtCloud& /*line*/, float* /*point*/,
                                         float* /*direction*/, int /*debug*/)
{
    return -1;
}

int CORVACalcEquator::CalcEquatorOfMesh(CObjTriMesh& /*mesh*/, CObjPtCloud& /*line*/, float* /*point*/,
                                        float* /*direction*/, int /*debug*/)
{
    return -1;
}
