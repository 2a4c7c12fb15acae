/*
 * Finds the point at a given length back from a polyline's last point, by adding up segment
 * lengths from the end.
 */
#include "analysis/curves/PolylineWalk.h"

#include <cmath>
#include <cstddef>

// With points at x = 0, 10 and 14 and length 6, the last segment adds 4, the next needs 2 of its
// 10, so f is 0.2, the point is x = 8 and segmentStart is 0. Returns -1, leaving point untouched,
// when the polyline is no longer than length or has fewer than two points.
int PointBeforePolylineEnd(const CObjPtCloud& polyline, float length, float point[3], int& segmentStart)
{
    segmentStart = -1;
    float walked = 0.0f;
    for (int j = polyline.GetNumPoints() - 1; j >= 1; --j) {
        const CORVAPt& b = polyline.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& a = polyline.m_vPoints[static_cast<size_t>(j - 1)];
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float piece = std::sqrt(dx * dx + dy * dy + dz * dz);
        // For a length of 0 or more, walked never exceeds length here, so a zero-length segment
        // fails this test and is never divided by.
        if (walked + piece > length) {
            const float f = (length - walked) / piece;
            point[0] = b.x + f * dx;
            point[1] = b.y + f * dy;
            point[2] = b.z + f * dz;
            segmentStart = j - 1;
            return 0;
        }
        walked += piece;
    }
    return -1;
}
