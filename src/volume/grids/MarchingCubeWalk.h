#pragma once
// The cube tables of the marching walks that follow a surface from cube to
// cube over a sparse node grid (CMCGrid): the corners of a cube as offsets
// from its lowest node in marching-cubes order (CMarchingCubes33), and its
// six faces in the order the walks examine them, each with its four corners
// and the step to the cube behind it.

#include <cstdint>

namespace orvena::volume {

constexpr float Sqrt3 = 1.7320508f;

constexpr int32_t CubeCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

struct CubeFace {
    int corners[4];
    int32_t step[3];
};
// x - 1, x + 1, y - 1, y + 1, z - 1, z + 1.
constexpr CubeFace CubeFaces[6] = {
    {{0, 3, 4, 7}, {-1, 0, 0}}, {{1, 2, 5, 6}, {1, 0, 0}},  {{0, 1, 4, 5}, {0, -1, 0}},
    {{2, 3, 6, 7}, {0, 1, 0}},  {{0, 1, 2, 3}, {0, 0, -1}}, {{4, 5, 6, 7}, {0, 0, 1}},
};

}   // namespace orvena::volume
