#pragma once
// The smoothing of a contour drawn on the model, in eight levels, shared by
// the tools that sweep a profile along such a contour (clasp, lower base,
// connector bar, finish line): a moving-window mean over 2k + 1 points, open
// curve, at most 1 mm per iteration, each point kept where its smoothed
// position would lie deeper in the model than before.
//
// User-interface thread only.

#include <array>

class CObjPtCloud;
class CObjTriMesh;

struct CastContourSmoothingLevel {
    unsigned halfWindow;   // k: a window of 2k + 1 points
    int iterations;
};

// Level 0 leaves the contour as drawn.
inline constexpr int CastContourSmoothingMaxLevel = 7;
inline constexpr std::array<CastContourSmoothingLevel, CastContourSmoothingMaxLevel + 1> CastContourSmoothingLevels = {{
    {0, 0},
    {5, 3},
    {6, 5},
    {8, 7},
    {10, 8},
    {10, 12},
    {12, 15},
    {12, 20},
}};

// Smooths `curve` in place near `model` at `level` (clamped to 0 .. 7;
// level 0 and curves below three points stay as they are). The model needs
// its mesh grid (without one only the normals are smoothed).
void SmoothContourByLevel(CObjPtCloud& curve, CObjTriMesh& model, int level);
