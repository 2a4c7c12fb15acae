// The object forms of the frame helpers: a CObjPointCloud's point list handed
// to the container forms.

#include "core/CFitMath.h"

#include <vector>

#include "objects/CObjPointCloud.h"

int CFitMath::GetPlaneCoordinates(const CObjPointCloud& cloud, CMathFloatVector* coords, float* normal,
                                  float* centre) const
{
    return GetPlaneCoordinates(cloud.m_vPoints, coords, normal, centre);
}

void CFitMath::GetPlaneCoordinatesInFrame(const CObjPointCloud& cloud, const float* normal, const float* centre,
                                          CMathFloatVector* coords) const
{
    GetPlaneCoordinatesInFrame(cloud.m_vPoints, normal, centre, coords);
}

void CFitMath::CopyPointsEvenly(const CObjPointCloud& source, int k, CObjPointCloud& target) const
{
    auto append = [&target](float x, float y, float z) { target.AddNewPoint(x, y, z); };
    if (&source == &target) {
        // Appending grows the list being read: read a snapshot of it.
        const std::vector<CORVAPoint*> points = source.m_vPoints;
        CopyPointsEvenly(points, k, append);
        return;
    }
    CopyPointsEvenly(source.m_vPoints, k, append);
}
