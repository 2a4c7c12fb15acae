#pragma once
// The ball-end milling cutter as the needle grid sees it: the solid (a lower
// half ball of radius r round the origin, a cylinder of radius r from z = 0 up
// to the length L, closed by the disc z = L; tool axis +Z) scanned once into
// three rasters of parallel rays, one per axis of the raster frame. Each ray
// keeps the ray parameters where it enters and leaves the solid, so that a
// tool move only adds shifted intervals to the needles.
//
// Raster frame turned about X by `m_fAngle` (radians): X' = (1, 0, 0),
// Y' = (0, cos a, sin a), Z' = (0, -sin a, cos a). Lengths in mm.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CORVACAMCutter : public CORVABase {
public:
    // Largest number of rays per raster: a radius-to-resolution ratio beyond
    // it is refused instead of allocating gigabytes.
    static constexpr int64_t MaxRays = int64_t{1} << 26;
    // Added round the cutter's box by the turned scan (mm).
    static constexpr float TurnedMargin = 0.001893f;

    CORVACAMCutter();
    ~CORVACAMCutter() override;

    // Upright scan (angle 0): columns at -k t .. k t across (k = int(r / t))
    // and from -k t upwards along the axis; values relative to the ball
    // centre. 0, or -1 (rasters emptied) for a non-positive or non-finite
    // input or a raster above MaxRays.
    int ScanConvert(float radius, float length, float resolution);
    // Scan in the raster frame turned by `angle` (radians) over the cutter's
    // box plus TurnedMargin; values are distances from each column's start.
    int ScanConvertRotated(float angle, float radius, float length, float resolution);
    // 0 when the ray (unit direction) passes through the solid, with its
    // first and last ray parameters; else -1.
    int IntersectRay(const float start[3], const float direction[3], float& entry, float& exit) const;

    float m_fAngle = 0.0f;
    float m_fRadius = 0.0f;
    float m_fLength = 0.0f;
    float m_fResolution = 0.0f;
    // X rays: index (y column) + (z column) * m_nY.
    std::vector<float> m_vXEntry, m_vXExit;
    // Y rays: index (x column) + (z column) * m_nX.
    std::vector<float> m_vYEntry, m_vYExit;
    // Z rays: index (x column) + (y column) * m_nX.
    std::vector<float> m_vZEntry, m_vZExit;
    int32_t m_nX = 0, m_nY = 0, m_nZ = 0;
    // Start of column (0, 0) in the cutter's own frame (turned scan only).
    float m_fOX = 0.0f, m_fOY = 0.0f, m_fOZ = 0.0f;
    // A ray whose entry lies below this value missed the solid.
    float m_fEmpty = 0.0f;

private:
    void ClearRasters();
    int SizeRasters(int64_t nx, int64_t ny, int64_t nz, float fill);
    // Rays along `dir` from base + i t u + j t v, column (i, j) at i + j nu.
    void ScanRaster(const float base[3], const float u[3], const float v[3], const float dir[3], int32_t nu, int32_t nv,
                    std::vector<float>& entries, std::vector<float>& exits) const;
};
