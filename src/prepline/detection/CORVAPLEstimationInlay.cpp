#include "prepline/detection/CORVAPLEstimationInlay.h"

#include <memory>
#include <utility>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/RadialPlanes.h"

CORVAPLEstimationInlay::CORVAPLEstimationInlay() = default;
CORVAPLEstimationInlay::~CORVAPLEstimationInlay() = default;

int CORVAPLEstimationInlay::SliceCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                       std::vector<CORVAPLInlaySlice>& slices)
{
    const int n = sliceCount + (sliceCount % 2);
    slices.clear();
    slices.resize(static_cast<size_t>(n));
    if (n == 0)
        return 0;
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud section;
    section.ReservePoints(1000);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    return orvena::prepline::RunRadialPlanes(
        *this, n / 2,
        [&](const float* normal, CObjPtCloud& minus, CObjPtCloud& plus) {
            const float c = normal[1], s = -normal[0];
            section.m_vPoints.clear();
            cloudFunc.ComputePlaneSection(cloud, section, origin, normal, bandWidth, -1.0f);
            for (const CORVAPt& p : section.m_vPoints)
                (c * p.x + s * p.y < 0.0f ? minus : plus).m_vPoints.push_back(p);
        },
        [&](int i, int m, const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus) {
            const float negated[3] = {-normal[0], -normal[1], 0.0f};
            CORVAPLInlaySlice& front = slices[static_cast<size_t>(i)];
            CORVAPLInlaySlice& back = slices[static_cast<size_t>(i + m)];
            CORVAPLDetection::SetRadialSliceFrame(normal, front.Rotation, front.Translation);
            CORVAPLDetection::SetRadialSliceFrame(negated, back.Rotation, back.Translation);
            cloudFunc.TransformCloud(*plus, *plus, front.Rotation, front.Translation);
            cloudFunc.TransformCloud(*minus, *minus, back.Rotation, back.Translation);
            front.Section = std::move(plus);
            back.Section = std::move(minus);
        });
}

void CORVAPLEstimationInlay::SmoothTrack(std::vector<CORVAPLInlaySlice>& slices, bool keepRadius)
{
    CObjPtCloud ring;
    for (const CORVAPLInlaySlice& slice : slices)
        ring.AddPoint(slice.TrackPoint);
    const CObjPtCloud smoothed = orvena::prepline::SmoothTrackRing(*this, ring, 1, 1, 1, MaxStep);
    for (size_t j = 0; j < slices.size() && j < smoothed.m_vPoints.size(); ++j) {
        CORVAPLInlaySlice& slice = slices[j];
        const CORVAPt& s = smoothed.m_vPoints[j];
        slice.SmoothPoint = s;
        if (keepRadius)
            slice.SmoothPoint.x = slice.TrackPoint.x;
        slice.SmoothPoint.z = 0.0f;
    }
}

int CORVAPLEstimationInlay::CollectTrack(std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out)
{
    SmoothTrack(slices, KeepRadius);
    out.ReservePoints(out.GetNumPoints() + static_cast<int>(slices.size()));
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    for (const CORVAPLInlaySlice& slice : slices) {
        CORVAPt p;
        cloudFunc.TransformPointInverse(slice.SmoothPoint, p, slice.Rotation, slice.Translation);
        out.AddPoint(p);
    }
    return 0;
}
