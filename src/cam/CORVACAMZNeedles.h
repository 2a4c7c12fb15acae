#pragma once
// 2.5-D height raster of the milling simulation: a square grid of vertical
// needles, each holding one height, the lowest material surface seen from
// +Z. A height above the top height means the needle holds no material.
// A mesh can be scanned into it, a tool raster stamped into it (heights only
// go down), and it can be turned into a closed mesh or drawn as marker lines.
// One thread at a time.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVACAMZNeedles : public CORVABase {
public:
    // Rasters above this many needles are refused: the heights of one needle
    // per cell would outgrow what the indexing and the meshing can hold.
    static constexpr int64_t MaxNeedles = int64_t(1) << 28;

    CORVACAMZNeedles();
    ~CORVACAMZNeedles() override;

    // A square raster with odd counts, symmetric about the box centre, every
    // height top + 1. 0, or -1 (raster left empty) for a spacing that is not
    // positive and finite, a box that is not finite or more than MaxNeedles
    // needles.
    int Init(float spacing, float xmin, float xmax, float ymin, float ymax, float top);
    // Rays from above the top down onto the mesh; a hit sets the needle's
    // height, a miss keeps it. The number of hit needles, or -1 for a mesh
    // without triangles.
    int ScanConvertMesh(CObjTriMesh& mesh);
    // Lowers the heights under the tool raster centred on needle (i, j) to
    // the tool's lower surface raised by z.
    void StampRaster(const CORVACAMZNeedles& tool, int32_t i, int32_t j, float z);
    // A closed mesh of the material: the height surface, a lid at top + 1 and
    // the side walls between them; edges longer than limit (> 0) are split,
    // and with smooth set five Laplacian passes follow. 0, or -1 on failure
    // (no material included).
    int CreateMesh(CObjTriMesh& mesh, float limit, bool smooth);
    // One marker line per needle with material, from the top to its height.
    void DrawNeedles();

    // The needle nearest to the point, not clamped to the raster.
    void NearestNeedle(float x, float y, int32_t& i, int32_t& j) const;
    bool HasMaterial(int32_t i, int32_t j) const { return Height(i, j) <= m_fTop; }
    float Height(int32_t i, int32_t j) const
    {
        return m_vHeights[static_cast<size_t>(i) + static_cast<size_t>(j) * m_nX];
    }
    float NeedleX(int32_t i) const { return m_fX0 + static_cast<float>(i) * m_fSpacing; }
    float NeedleY(int32_t j) const { return m_fY0 + static_cast<float>(j) * m_fSpacing; }

    float m_fSpacing = 0.0f;
    float m_fX0 = 0.0f;
    float m_fY0 = 0.0f;
    float m_fTop = 0.0f;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    std::vector<float> m_vHeights;
};
