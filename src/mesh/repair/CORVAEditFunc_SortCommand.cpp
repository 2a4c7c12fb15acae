// "Sort By Nearest": indexed clouds ordered into polylines.

#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Both presets are multiplied by the spacing of each cloud: at an average distance of 0.2 they
// become 3.0 and 1.0.
constexpr float DefaultMaxDistance = 15.0f;   // average point distances
constexpr float DefaultGridSize = 5.0f;       // average point distances
constexpr int PolylineDisplayMode = 5;

}   // namespace

// Chooses one of three ways for each cloud: a plain copy when the spacing gives no usable length,
// a sort within the plane for flat clouds, and a sort in space for the rest. The source points are
// only read here, and the ordered points go into a new cloud.
void CORVAEditFunc::OnSortByNearest(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SortObjRequest request;
    request.maxDistance = DefaultMaxDistance;
    request.useAllPoints = 1;
    request.gridSize = DefaultGridSize;
    if (!orvena::platform::AskSortObj(request))
        return;
    const orvena::document::ObjectCommand command{.undoLabel = "Sort",
                                                  .showsStatus = false,
                                                  .resultStatus = "Sorted",
                                                  .finishResult = [](CORVAObject& result) {
                                                      // Applied to each finished result, so the three ways
                                                      // share one display mode.
                                                      result.SetDisplayMode(PolylineDisplayMode);
                                                  }};
    // Only this kind gets through, which the static_cast below depends on.
    const auto isIndexedCloud = [](const CORVAObject& object) { return object.GetKind() == kindPointCloud; };
    const auto sort = [&](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
        auto& source = static_cast<CObjPointCloud&>(object);
        const float spacing = source.GetAveragePointDistance();
        const float maxDistance = request.maxDistance * spacing;
        const float gridSize = request.gridSize * spacing;
        auto result = std::make_unique<CObjPointCloud>(0, 1);
        // Starts as the z axis and is handed to the coplanarity test. The same vector then drives
        // both rotations.
        float normal[3] = {0.0f, 0.0f, 1.0f};
        // Written as a negation so that a spacing that is not a number also takes this branch.
        if (!(spacing > 0.0f)) {
            // A single point, or points all at one place, are in order as
            // they are; distances of no length would lose them.
            for (const CORVAPoint* p : source.m_vPoints)
                result->AddNewPoint(p->x, p->y, p->z);
            result->ComputeBoundingBox();
        } else if (ArePointsCoplanar(source, normal) == 1) {
            // Sorted in the plane on a turned copy: the source's points stay
            // where they are.
            CObjPointCloud turned(0, 1);
            for (const CORVAPoint* p : source.m_vPoints)
                turned.AddNewPoint(p->x, p->y, p->z);
            // Turning there and back must use the same normal, or the sorted points would no
            // longer lie where the source has them. The copy is turned before sorting and the
            // result is turned back after it.
            RotateCloudToDirection(turned, normal);
            SortPlanarCloudByNearest(turned, *result, maxDistance, gridSize, request.useAllPoints);
            RotateCloudFromDirection(*result, normal);
        } else {
            // The sort in space needs no turned copy and takes the source itself. The option to
            // use all points goes only to the planar sort.
            SortCloudByNearest(source, *result, maxDistance, gridSize);
        }
        return result;
    };
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));
    orvena::document::RunObjectCommand(*this, command, selection, isIndexedCloud, sort);
}
