// The object forms of the plane fits: the clouds' own points handed to the
// container forms. A CObjPtCloud's centre is its own (GetCenter, the mean of
// its points); a CObjPointCloud's is the plain mean the container forms take.

#include "core/CCalcFitPlane.h"

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

int CCalcFitPlane::FitPlane(CObjPtCloud& cloud, float* centre, float* normal)
{
    float cloudCentre[3];
    cloud.GetCenter(cloudCentre);
    return FitPlane(cloud.m_vPoints, cloudCentre, centre, normal);
}

int CCalcFitPlane::FitPlaneWithRectangle(CObjPtCloud& cloud, float* centre, float* normal, float* angle, float* length1,
                                         float* length2)
{
    float cloudCentre[3];
    cloud.GetCenter(cloudCentre);
    return FitPlaneWithRectangle(cloud.m_vPoints, cloudCentre, centre, normal, angle, length1, length2);
}

int CCalcFitPlane::FitPlaneThroughOrigin(CObjPtCloud& cloud, float* centre, float* normal, float* angle, float* length1,
                                         float* length2)
{
    // The cached box, as it stands: the lengths describe the cloud the caller
    // last measured.
    float boxMin[3], boxMax[3];
    cloud.GetBoundingBox(boxMin[0], boxMax[0], boxMin[1], boxMax[1], boxMin[2], boxMax[2]);
    return FitPlaneThroughOrigin(cloud.m_vPoints, boxMin, boxMax, centre, normal, angle, length1, length2);
}

void CCalcFitPlane::GetMinimumAreaRectangle(CObjPtCloud& cloud, float* centre, const float* normal, float* angle,
                                            float* length1, float* length2)
{
    GetMinimumAreaRectangle(cloud.m_vPoints, centre, normal, angle, length1, length2);
}

int CCalcFitPlane::FitPlaneWithRectangleToMesh(const CObjTriMesh& mesh, float* centre, float* normal, float* angle,
                                               float* length1, float* length2)
{
    // The temporary cloud's box anchors its centre (a box-shifted mean).
    CObjPtCloud vertices;
    vertices.m_vPoints = mesh.m_vPoints;
    vertices.ComputeBoundingBox();
    return FitPlaneWithRectangle(vertices, centre, normal, angle, length1, length2);
}

int CCalcFitPlane::FitPlaneToObjPointCloud(const CObjPointCloud& cloud, float* centre, float* normal)
{
    return FitPlaneToObjPointCloud(cloud.m_vPoints, centre, normal);
}

int CCalcFitPlane::FitPlaneToObjPointCloudDouble(const CObjPointCloud& cloud, float* centre, float* normal)
{
    return FitPlaneToObjPointCloudDouble(cloud.m_vPoints, centre, normal);
}

int CCalcFitPlane::FitPlaneWithAlignedRectangle(const CObjPointCloud& cloud, float* centre, float* normal, float* angle,
                                                float* length1, float* length2)
{
    return FitPlaneWithAlignedRectangle(cloud.m_vPoints, centre, normal, angle, length1, length2);
}

int CCalcFitPlane::CountPointsNearPlane(const CObjPointCloud& cloud, float tolerance)
{
    return CountPointsNearPlane(cloud.m_vPoints, tolerance);
}
