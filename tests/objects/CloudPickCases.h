#pragma once
// Rows of the point pick that CObjPtCloud and CObjPointCloud share: a few
// points, a ray (origin, unit direction), a squared tolerance and the point
// that must win with its along-ray distance. All coordinates are exact in
// float so the window and tie rules are tested at their edges.

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace orvena::test {

struct CloudPickCase {
    std::string name;
    std::vector<std::array<float, 3>> points;
    float S[3];
    float D[3];
    float tolerance2;
    int expectedIndex;   // -1: no hit
    float expectedDistance;
};

inline void PrintTo(const CloudPickCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<CloudPickCase> CloudPickCases()
{
    // Rays come down the z axis from z = 10 unless a row says otherwise.
    const float down[3] = {0.0f, 0.0f, -1.0f};
    auto row = [&](std::string name, std::vector<std::array<float, 3>> points, float sx, float sy, float sz,
                   float tolerance2, int index, float distance) {
        CloudPickCase c{std::move(name), std::move(points), {sx, sy, sz}, {down[0], down[1], down[2]}, tolerance2,
                        index,           distance};
        return c;
    };
    std::vector<CloudPickCase> rows;
    rows.push_back(row("Hit", {{0, 0, 0}}, 0, 0, 10, 0.25f, 0, 10));
    rows.push_back(row("Miss", {{0.6f, 0, 0}}, 0, 0, 10, 0.25f, -1, 0));
    // Exactly on the tolerance: still a candidate.
    rows.push_back(row("Grazing", {{0.5f, 0, 0}}, 0, 0, 10, 0.25f, 0, 10));
    rows.push_back(row("JustOutside", {{0.5001f, 0, 0}}, 0, 0, 10, 0.25f, -1, 0));
    rows.push_back(row("NearerOfTwoAlongTheRay", {{0, 0, 0}, {0, 0, 5}}, 0, 0, 10, 0.25f, 1, 5));
    // The nearer point lies 0.4 off the ray; the one 0.3 farther lies 0.1
    // off and inside the window of sqrt(0.25) = 0.5: it wins.
    rows.push_back(row("DepthWindowPrefersTheLineNearer", {{0.4f, 0, 5}, {0.1f, 0, 4.7f}}, 0, 0, 10, 0.25f, 1, 5.3f));
    rows.push_back(row("BeyondTheDepthWindow", {{0.4f, 0, 5}, {0.1f, 0, 4.4f}}, 0, 0, 10, 0.25f, 0, 5));
    // The window is open at its far end: 5 + 0.5 is outside.
    rows.push_back(row("WindowEndIsExcluded", {{0.4f, 0, 5}, {0.1f, 0, 4.5f}}, 0, 0, 10, 0.25f, 0, 5));
    rows.push_back(row("EqualOffsetsTheFirstWins", {{0.3f, 0, 5}, {-0.3f, 0, 4.8f}}, 0, 0, 10, 0.25f, 0, 5));
    rows.push_back(row("EqualOffsetsTheFirstWinsReversed", {{-0.3f, 0, 4.8f}, {0.3f, 0, 5}}, 0, 0, 10, 0.25f, 0, 5.2f));
    // Along-ray distances are absolute: a point 2 behind the origin is
    // nearer than one 3 in front.
    rows.push_back(row("BehindTheOriginCounts", {{0, 0, 7}, {0, 0, 12}}, 0, 0, 10, 0.25f, 1, 2));
    rows.push_back(row("ZeroToleranceFindsNothing", {{0, 0, 0}}, 0, 0, 10, 0.0f, -1, 0));
    rows.push_back(row("Empty", {}, 0, 0, 10, 0.25f, -1, 0));
    // Far out the float sum of distance and window would round the window
    // away; the nearest candidate must still be found.
    rows.push_back(row("FarAlongTheRay", {{0.05f, 0, 0}}, 0, 0, 4.0e6f, 0.01f, 0, 4.0e6f));
    return rows;
}

}   // namespace orvena::test
