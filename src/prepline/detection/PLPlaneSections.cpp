/*
 * Cuts a point cloud with a plane by joining points from its two sides. Points in a thin band
 * around the plane are marked by side, optionally thinned to a neighbourhood, then paired with the
 * nearest marked point opposite; where the joining line meets the plane, a point is appended to
 * the output. The marks in the scratch record steer all these steps and are zero again on return,
 * so the record can serve the next cut.
 */
#include "prepline/detection/PLPlaneSections.h"

#include <cmath>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace orvena::prepline {

void CutPlaneSection(const CORVAMathCore& math, const CObjPtCloud& cloud, const CORVACloudGrid& grid,
                     const float* planePoint, const float* normal, float bandWidth, float radius,
                     SectionScratch& scratch, CObjPtCloud& output)
{
    using orvena::pointcloud::SquaredDistance;
    const std::vector<int32_t>& indices = grid.GetPointIndices();
    if (cloud.m_vPoints.size() < indices.size())
        return;
    if (scratch.marks.size() != cloud.m_vPoints.size())
        scratch.marks.assign(cloud.m_vPoints.size(), 0);
    const CORVAPt* base = cloud.m_vPoints.data();
    // The mark is found from the point's address, so the grid must hand out pointers into this
    // very cloud.
    const auto mark = [&](const CORVAPt* p) -> int8_t& { return scratch.marks[static_cast<size_t>(p - base)]; };
    std::vector<CORVAPt*>& band = scratch.band;
    band.clear();
    float box[6];
    grid.GetBounds(box);
    const float size = grid.GetCellSize();
    // No point of a cell lies more than about 0.87 cell sizes from its centre, so this reach drops
    // no cell that touches the band.
    const float reach = bandWidth + 1.74f * size;
    for (const CORVACloudGrid::Cell& cell : grid.GetCells()) {
        const float centre[3] = {box[0] + (static_cast<float>(cell.i) + 0.5f) * size,
                                 box[2] + (static_cast<float>(cell.j) + 0.5f) * size,
                                 box[4] + (static_cast<float>(cell.k) + 0.5f) * size};
        if (!(math.DistancePointPlane(centre, planePoint, normal) < reach))
            continue;
        for (int e = 0; e < cell.count; ++e) {
            const CORVAPt* p = &cloud.m_vPoints[static_cast<size_t>(indices[static_cast<size_t>(cell.first + e)])];
            if (p->tag != 0 || mark(p) != 0)
                continue;
            const float d = (planePoint[0] - p->x) * normal[0] + (planePoint[1] - p->y) * normal[1] +
                            (planePoint[2] - p->z) * normal[2];
            if (std::fabs(d) < bandWidth) {
                band.push_back(const_cast<CORVAPt*>(p));
                // A positive d means the point lies against the normal's direction; a point
                // exactly on the plane counts as -1.
                mark(p) = d > 0.0f ? 1 : -1;
            }
        }
    }
    // The radius is measured from the band point nearest to planePoint, not from planePoint
    // itself. Points outside it stay in the list with mark 0, which bars them from both roles in
    // the pairing. A radius of 0 keeps the whole band.
    if (radius > 0.0f) {
        const CORVAPt target = orvena::pointcloud::MakePoint(planePoint[0], planePoint[1], planePoint[2]);
        const CORVAPt* nearest = nullptr;
        float best = 0.0f;
        for (const CORVAPt* q : band) {
            const float d2 = SquaredDistance(*q, target);
            if (!nearest || d2 < best) {
                nearest = q;
                best = d2;
            }
        }
        if (nearest) {
            const float r2 = radius * radius;
            for (const CORVAPt* q : band)
                if (SquaredDistance(*q, *nearest) > r2)
                    mark(q) = 0;
        }
    }
    const int before = output.GetNumPoints();
    for (const CORVAPt* q : band) {
        const int8_t side = mark(q);
        // A mark of 2 or -2 means the point has already been a partner, so it starts no pair of
        // its own, which could yield the same section point twice.
        if (side != 1 && side != -1)
            continue;
        scratch.near.clear();
        grid.GetPointsInRadius(q->x, q->y, q->z, scratch.near, 2.0f * bandWidth);
        const CORVAPt* partner = nullptr;
        float best = 0.0f;
        for (const CORVAPt* c : scratch.near) {
            const int8_t other = mark(c);
            if (!(side == 1 ? other < 0 : other > 0))
                continue;
            const float d2 = SquaredDistance(*c, *q);
            if (!partner || d2 < best) {
                partner = c;
                best = d2;
            }
        }
        if (!partner)
            continue;
        // The sign survives, so the point can still be chosen as partner by others.
        mark(partner) = mark(partner) < 0 ? -2 : 2;
        const float qp[3] = {q->x - partner->x, q->y - partner->y, q->z - partner->z};
        const float denominator = qp[0] * normal[0] + qp[1] * normal[1] + qp[2] * normal[2];
        if (denominator == 0.0f)
            continue;
        const float toPlane[3] = {planePoint[0] - partner->x, planePoint[1] - partner->y, planePoint[2] - partner->z};
        // With the plane at z = 0 and normal (0, 0, 1), a partner at 0.3 and q at -0.1 give m =
        // -0.3 / -0.4 = 0.75, which lands on z = 0.
        const float m = (toPlane[0] * normal[0] + toPlane[1] * normal[1] + toPlane[2] * normal[2]) / denominator;
        output.AddPoint(
            orvena::pointcloud::MakePoint(partner->x + m * qp[0], partner->y + m * qp[1], partner->z + m * qp[2]));
    }
    // Marks are reallocated only when the cloud size changes, so one left set here would hide its
    // point from the next cut.
    for (const CORVAPt* q : band)
        mark(q) = 0;
    if (output.GetNumPoints() == before)
        return;
    output.ComputeBoundingBox();
    output.DeleteSearchGrids();
    output.m_bCenterValid = 0;
}

}   // namespace orvena::prepline
