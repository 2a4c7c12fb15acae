#pragma once
// The axis-aligned box of a list of point records (members x, y, z), as the
// record clouds keep it: six floats x min, x max, y min, y max, z min, z max.

#include <algorithm>
#include <vector>

namespace orvena::pointcloud {

// The first record sets all six values, every record then widens them. An
// empty list leaves them as they are.
template <class P>
void ComputeRecordBox(const std::vector<P*>& records, float& xMin, float& xMax, float& yMin, float& yMax, float& zMin,
                      float& zMax)
{
    if (records.empty())
        return;
    const P* first = records.front();
    xMin = xMax = first->x;
    yMin = yMax = first->y;
    zMin = zMax = first->z;
    for (const P* p : records) {
        xMin = std::min(xMin, p->x);
        xMax = std::max(xMax, p->x);
        yMin = std::min(yMin, p->y);
        yMax = std::max(yMax, p->y);
        zMin = std::min(zMin, p->z);
        zMax = std::max(zMax, p->z);
    }
}

}   // namespace orvena::pointcloud
