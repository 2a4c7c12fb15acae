/*
 * Cuts a cloud with planes that contain the z axis and turns each cut into two opposite slices,
 * each with its own frame and its section in that frame. One driver runs the planes and leaves
 * cutting and storing to callbacks. Later steps smooth the slices' track points as a ring and
 * carry the result back to model coordinates. That last step needs the frames set by the slicing
 * and the smooth points set by SmoothSliceTrack, in that order.
 */
#include "prepline/detection/RadialPlanes.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"

namespace orvena::prepline {

// Stops with -1 at the first plane that has fewer than 3 points on either half; planes stored
// before it stay stored. Both exits reset the progress and the status text.
int RunRadialPlanes(const CORVABase& owner, int planes, const PlaneSection& section, const HalfStore& store)
{
    CORVAApp* app = owner.m_pApp;
    const auto finish = [app] {
        if (app) {
            app->SetProgress(0);
            app->SetStatusText("Ready", 0);
        }
    };
    if (app)
        app->SetStatusText("Slicing cloud...", 0);
    ScopedStopwatch stopwatch(owner.m_pMonitor, "Slicing cloud");
    for (int i = 0; i < planes; ++i) {
        // Progress is scaled to 1000: plane 90 of 180 reports 500.
        if (app)
            app->SetProgress(i * 1000 / planes);
        // The angle stays below RadialPi, as each plane also supplies the half on the opposite
        // side of the axis.
        const float a = (RadialPi / static_cast<float>(planes)) * static_cast<float>(i);
        const float normal[3] = {-std::sin(a), std::cos(a), 0.0f};
        auto minus = std::make_unique<CObjPtCloud>();
        auto plus = std::make_unique<CObjPtCloud>();
        section(normal, *minus, *plus);
        if (minus->GetNumPoints() < 3 || plus->GetNumPoints() < 3) {
            stopwatch.Cancel();
            finish();
            return -1;
        }
        store(i, planes, normal, std::move(minus), std::move(plus));
    }
    stopwatch.Stop();
    finish();
    return 0;
}

// Plane i of m fills slices i and i + m, so the list needs 2 * m entries; with m = 4, plane 1
// fills slices 1 and 5. The back half gets the negated normal, which gives it a frame of its own.
void StoreRadialHalves(const CORVABase& owner, std::vector<CORVAPLInlaySlice>& slices, int i, int m,
                       const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus,
                       bool boundingBoxes)
{
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = owner;
    const float negated[3] = {-normal[0], -normal[1], 0.0f};
    CORVAPLInlaySlice& front = slices[static_cast<size_t>(i)];
    CORVAPLInlaySlice& back = slices[static_cast<size_t>(i + m)];
    CORVAPLDetection::SetRadialSliceFrame(normal, front.Rotation, front.Translation);
    CORVAPLDetection::SetRadialSliceFrame(negated, back.Rotation, back.Translation);
    cloudFunc.TransformCloud(*plus, *plus, front.Rotation, front.Translation);
    cloudFunc.TransformCloud(*minus, *minus, back.Rotation, back.Translation);
    // The boxes are taken after the transforms, so they are in slice coordinates.
    if (boundingBoxes) {
        plus->ComputeBoundingBox();
        minus->ComputeBoundingBox();
    }
    front.Section = std::move(plus);
    back.Section = std::move(minus);
}

int SliceCloudIntoHalves(const CORVABase& owner, CObjPtCloud& cloud, int sliceCount, float bandWidth,
                         std::vector<CORVAPLInlaySlice>& slices, bool boundingBoxes)
{
    // An odd count is rounded up, since slices come in pairs: 7 becomes 8 slices from 4 planes. A
    // count of zero or less leaves the list empty and returns 0.
    const int n = sliceCount + (sliceCount % 2);
    slices.clear();
    slices.resize(static_cast<size_t>(std::max(n, 0)));
    if (n <= 0)
        return 0;
    // The plane section keeps its marks in the points' tags, where 0 means unmarked, so values
    // left from other uses must go first.
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = owner;
    CObjPtCloud section;
    section.ReservePoints(1000);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    return RunRadialPlanes(
        owner, n / 2,
        [&](const float* normal, CObjPtCloud& minus, CObjPtCloud& plus) {
            // (c, s) is the direction within the plane at right angles to its normal, and the sign
            // of the product tells the halves apart. For normal (0, 1, 0) it is (1, 0), so a point
            // at x = -2 goes to minus; points on the axis go to plus.
            const float c = normal[1], s = -normal[0];
            // One section cloud serves all planes, so the previous plane's points are removed
            // first.
            section.m_vPoints.clear();
            cloudFunc.ComputePlaneSection(cloud, section, origin, normal, bandWidth, -1.0f);
            for (const CORVAPt& p : section.m_vPoints)
                (c * p.x + s * p.y < 0.0f ? minus : plus).m_vPoints.push_back(p);
        },
        [&](int i, int m, const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus) {
            StoreRadialHalves(owner, slices, i, m, normal, std::move(minus), std::move(plus), boundingBoxes);
        });
}

void SmoothSliceTrack(const CORVABase& owner, std::vector<CORVAPLInlaySlice>& slices, unsigned medianHalf,
                      unsigned meanHalf, int iterations, float maxStep, bool keepRadius)
{
    CObjPtCloud ring;
    ring.ReservePoints(static_cast<int>(slices.size()));
    // Points are added in slice order, so smoothed point j belongs to slice j.
    for (const CORVAPLInlaySlice& slice : slices)
        ring.AddPoint(slice.TrackPoint);
    const CObjPtCloud smoothed = SmoothTrackRing(owner, ring, medianHalf, meanHalf, iterations, maxStep);
    for (size_t j = 0; j < slices.size() && j < smoothed.m_vPoints.size(); ++j) {
        CORVAPLInlaySlice& slice = slices[j];
        slice.SmoothPoint = smoothed.m_vPoints[j];
        // With keepRadius just y is smoothed; x is taken back from the track point.
        if (keepRadius)
            slice.SmoothPoint.x = slice.TrackPoint.x;
        // Zero z puts the smoothed point back into its slice's plane.
        slice.SmoothPoint.z = 0.0f;
    }
}

void AppendSmoothTrack(const CORVABase& owner, const std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out)
{
    out.ReservePoints(out.GetNumPoints() + static_cast<int>(slices.size()));
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = owner;
    for (const CORVAPLInlaySlice& slice : slices) {
        CORVAPt p;
        // Each point goes back through its own slice's frame, the same one its section was
        // transformed with.
        cloudFunc.TransformPointInverse(slice.SmoothPoint, p, slice.Rotation, slice.Translation);
        out.AddPoint(p);
    }
}

// Both results are 0 when no slice has a filled section. The flag makes the first filled section
// set both values, so sections from -5 to -2 give a top of -2 rather than 0.
void SectionHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top, float& bottom)
{
    bool any = false;
    top = bottom = 0.0f;
    for (const CORVAPLInlaySlice& slice : slices) {
        if (!slice.Section || slice.Section->GetNumPoints() == 0)
            continue;
        float x0, x1, y0, y1, z0, z1;
        slice.Section->GetBoundingBox(x0, x1, y0, y1, z0, z1);
        if (!any || y1 > top)
            top = y1;
        if (!any || y0 < bottom)
            bottom = y0;
        any = true;
    }
}

// Smooths in two stages, the second working on the first one's result. The iteration count and
// step limit given by the caller apply to the second stage alone, and the input ring stays
// unchanged.
CObjPtCloud SmoothTrackRing(const CORVABase& owner, const CObjPtCloud& ring, unsigned medianHalf, unsigned meanHalf,
                            int iterations, float maxStep)
{
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = owner;
    CObjPtCloud input = ring;
    CObjPtCloud median = ring;
    smoother.SmoothPolyline(input, 0, medianHalf, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, meanHalf, 1, mean, iterations, maxStep);
    return mean;
}

}   // namespace orvena::prepline
