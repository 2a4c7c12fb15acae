#pragma once
// The point pick that both point-cloud classes share: the nearest point to a
// pick ray, where "nearest" first looks along the ray and then across it.

#include <cmath>
#include <cstddef>
#include <vector>

namespace orvena::objects {

// Foot F = S + ((P - S)·D)·D of P on the ray line (D unit). Writes the
// squared perpendicular distance |P - F|² and the squared distance |S - F|².
inline void RayFoot(const float* P, const float* S, const float* D, float& perpendicular2, float& along2)
{
    const float t = (P[0] - S[0]) * D[0] + (P[1] - S[1]) * D[1] + (P[2] - S[2]) * D[2];
    const float F[3] = {S[0] + t * D[0], S[1] + t * D[1], S[2] + t * D[2]};
    const float e[3] = {P[0] - F[0], P[1] - F[1], P[2] - F[2]};
    const float a[3] = {S[0] - F[0], S[1] - F[1], S[2] - F[2]};
    perpendicular2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    along2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
}

// Among the points within sqrt(tolerance2) of the ray line (points behind the
// origin count too), those whose along-ray distance is less than the
// smallest one plus sqrt(tolerance2) compete; the smallest perpendicular
// distance wins, the earlier point on ties. `positionOf(i)` gives the
// position of point i (null skips it). Returns the winner's along-ray
// distance, or -1; the element index is -1 on a hit.
template <class PositionOf>
float PickNearestCloudPoint(size_t count, PositionOf positionOf, const float* S, const float* D, float tolerance2,
                            int* pnIndex, int* pnElement, float* pHitPoint)
{
    struct Candidate {
        float perpendicular2;
        float along;
        size_t index;
    };
    std::vector<Candidate> candidates;
    float nearestAlong = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        const float* P = positionOf(i);
        if (!P)
            continue;
        float e, along2;
        RayFoot(P, S, D, e, along2);
        if (!(e <= tolerance2))
            continue;
        const float along = std::sqrt(along2);
        if (candidates.empty() || along < nearestAlong)
            nearestAlong = along;
        candidates.push_back({e, along, i});
    }
    // The depth window in double: far from the origin a float sum would round
    // the window away and reject even the nearest candidate.
    const double windowEnd = static_cast<double>(nearestAlong) + std::sqrt(static_cast<double>(tolerance2));
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates)
        if (static_cast<double>(c.along) < windowEnd && (!best || c.perpendicular2 < best->perpendicular2))
            best = &c;
    if (!best)
        return -1.0f;
    const float* P = positionOf(best->index);
    if (pnIndex)
        *pnIndex = static_cast<int>(best->index);
    if (pnElement)
        *pnElement = -1;
    if (pHitPoint) {
        pHitPoint[0] = P[0];
        pHitPoint[1] = P[1];
        pHitPoint[2] = P[2];
    }
    return best->along;
}

}   // namespace orvena::objects
