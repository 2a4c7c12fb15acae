// The object forms of the line fits: the clouds' own points handed to the
// container forms. A CObjPtCloud's centre is its own (GetCenter, the mean of
// its points); a CObjPointCloud's is the plain mean the container forms take.

#include "core/CCalcFitLine.h"

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

int CCalcFitLine::FitLine(CObjPtCloud& cloud, float* centre, float* direction)
{
    float cloudCentre[3];
    cloud.GetCenter(cloudCentre);
    return FitLine(cloud.m_vPoints, cloudCentre, centre, direction);
}

int CCalcFitLine::FitLineSegment(CObjPtCloud& cloud, float* first, float* second)
{
    float cloudCentre[3];
    cloud.GetCenter(cloudCentre);
    return FitLineSegment(cloud.m_vPoints, cloudCentre, first, second);
}

int CCalcFitLine::GetPrincipalAxes(CObjPtCloud& cloud, float* centre, float* axes)
{
    float cloudCentre[3];
    cloud.GetCenter(cloudCentre);
    return GetPrincipalAxes(cloud.m_vPoints, cloudCentre, centre, axes);
}

void CCalcFitLine::TrimLineToPtCloud(CObjPtCloud& cloud, float* first, float* second) const
{
    TrimLineToPtCloud(cloud.m_vPoints, first, second);
}

int CCalcFitLine::FitLineToObjPointCloud(const CObjPointCloud& cloud, float* centre, float* direction)
{
    return FitLineToObjPointCloud(cloud.m_vPoints, centre, direction);
}

int CCalcFitLine::FitLineSegmentToObjPointCloud(const CObjPointCloud& cloud, float* first, float* second)
{
    return FitLineSegmentToObjPointCloud(cloud.m_vPoints, first, second);
}

int CCalcFitLine::GetPrincipalAxesOfObjPointCloud(const CObjPointCloud& cloud, float* centre, float* axes)
{
    return GetPrincipalAxesOfObjPointCloud(cloud.m_vPoints, centre, axes);
}

void CCalcFitLine::TrimLineToObjPointCloud(const CObjPointCloud& cloud, float* first, float* second) const
{
    TrimLineToObjPointCloud(cloud.m_vPoints, first, second);
}
