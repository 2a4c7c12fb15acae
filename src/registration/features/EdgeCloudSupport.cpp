/*
 * Builds a point cloud from a list of positions, adds it to the document beside the source and
 * returns it for further use.
 */
#include "registration/features/EdgeCloudSupport.h"

#include <algorithm>
#include <limits>

#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"

namespace orvena::registration {

CObjPointCloud* AddEdgeCloud(CORVADoc& doc, CORVAObject* source, const std::vector<std::array<float, 3>>& points,
                             const std::string& status, uint32_t colour)
{
    auto* cloud = new CObjPointCloud(0, 1);
    doc.AddObject(source, cloud, 1);
    cloud->SetStatus(status);
    cloud->SetDisplayMode(5);
    cloud->SetColor(colour);
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inverted, so the first point sets both ends of each axis: x = 3 gives 3 and 3.
    float box[6] = {big, -big, big, -big, big, -big};
    for (const auto& q : points) {
        cloud->AddNewPoint(q[0], q[1], q[2]);
        for (int k = 0; k < 3; ++k) {
            box[2 * k] = std::min(box[2 * k], q[k]);
            box[2 * k + 1] = std::max(box[2 * k + 1], q[k]);
        }
    }
    // Without points the box would still be inverted, so it is not set.
    if (!points.empty())
        cloud->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    return cloud;
}

}   // namespace orvena::registration
