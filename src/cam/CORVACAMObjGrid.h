#pragma once
// The work piece of the milling simulation as needles (a tri-dexel model):
// three families of parallel lines through a regular grid, one along each
// axis, each needle holding the intervals of material it passes through. A
// ball-end cutter (CORVACAMCutter) moves along the tool path point by point
// and cuts its pre-scanned ray intervals out of the needles; the needles are
// turned into a closed stock surface by marching cubes on a sparse voxel grid,
// rebuilt only where the last moves changed it.
//
// Families (node coordinates x_i = m_fXMin + i * m_fResolution, likewise y, z):
//   XY: needles along Z at (x_i, y_j), index i + j * nx
//   YZ: needles along X at (y_j, z_k), index j + k * ny
//   ZX: needles along Y at (z_k, x_i), index k + i * nz
// Lengths in mm, angles in degrees at the interface. One thread at a time:
// the user-interface thread that drives the simulation and draws the views.
// Snapshots and the path objects read and write the public members directly.

#include <cstdint>
#include <vector>

#include "cam/CORVACAMCutter.h"
#include "core/CORVABase.h"
#include "volume/grids/CORVAMCGrid.h"

class CObjTriMesh;

// One interval of material on a needle.
struct CORVACAMSegment {
    static constexpr uint8_t LowerCut = 1;   // the tool cut the lower end
    static constexpr uint8_t UpperCut = 2;   // the tool cut the upper end
    float lo = 0.0f;
    float hi = 0.0f;
    uint8_t marks = 0;
};

struct CORVACAMNeedle {
    // Disjoint, in no particular order (a removal swaps the last one in).
    std::vector<CORVACAMSegment> segments;
    // 1 once a tool move changed a segment; cleared by CollectCutPoints.
    uint8_t changed = 0;
};

// One sample of the current move.
struct CORVACAMSample {
    int32_t cell[3] = {0, 0, 0};   // floor((coordinate - grid minimum) / resolution)
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float angle = 0.0f;   // rotary axis, degrees
};

class CORVACAMObjGrid : public CORVABase {
public:
    enum StockShape : int32_t { StockBox = 0, StockCylinder = 1, StockDisc = 2 };
    // More needles than this (all three families together) are refused: the
    // arrays alone would take gigabytes.
    static constexpr int64_t MaxNeedles = int64_t{1} << 28;
    static constexpr int RotatedCutterCount = 360;

    CORVACAMObjGrid();
    ~CORVACAMObjGrid() override;

    // ---- set-up and moves ----------------------------------------------------
    // Sets up the grid round the work-piece box and resets the stock. 0, or -1
    // (grid left as it was) for a non-finite or non-positive resolution or
    // sample distance, an inverted box, or more than MaxNeedles needles.
    int InitGrid(float x0, float x1, float y0, float y1, float z0, float z1, float resolution, float sampleDistance,
                 int32_t stockShape, float stockDiameter, float secondDimension, float cutterLength);
    void ResetStock();
    void SetCylinderStock(float r);
    void SetDiscStock(float r);
    void SetTool3Axis(const float position[3], float toolRadius);
    void SetTool4Axis(const float position[3], float toolRadius);
    // Figures: S the largest cut cross-section of the move (mm²), L and U the
    // lower-part and upper-part removal rates.
    void MoveTo3Axis(const float position[3], float toolRadius, int cutFlag, float feed, float& crossSection,
                     float& lowerRate, float& upperRate);
    void MoveTo4Axis(const float position[3], float angle, float toolRadius, int cutFlag, float feed,
                     float& crossSection, float& lowerRate, float& upperRate);
    void ScanConvertRotatedCutters(float toolRadius);
    // Index into m_vRotatedCutters for an angle in radians.
    int GetRotatedCutter(float angle) const;
    void SamplePath3Axis(const float position[3]);
    void SamplePath4Axis(const float position[3], float angle);
    // Number of samples of a 4-axis move: max(ceil(d / sample distance),
    // ceil(|angle change| / 2), 1), 0 when neither position nor angle changes.
    int CountSteps4Axis(float distance, float angleChange) const;
    void RemoveMaterial3Axis(float feed, float& crossSection, float& lowerRate, float& upperRate);
    void RemoveMaterial4Axis(float feed, float& crossSection, float& lowerRate, float& upperRate);
    // Cuts [lo, hi] out of the needle whose axis starts at grid minimum g;
    // returns the removed length (mm).
    float UpdateNeedle(CORVACAMNeedle& needle, float lo, float hi, float g) const;
    void TurnStock();
    // -1 when no corner is stored, else 0.
    int GetChangedBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;
    void AddChangedCorner(float x, float y, float z);
    void CollectCutPoints(std::vector<float>& points);
    void DrawCutPoints();

    // ---- stock surface (CORVACAMObjGrid_Surface.cpp) -------------------------
    void UpdateSurface();
    // 0, or -1 when there is no grid.
    int CreateStockMesh(CObjTriMesh& mesh);
    int GetTriangleCount() const;
    // Needle ranges [i0, i1) x [j0, j1) x [k0, k1); appends the voxels of
    // crossing edges per axis.
    void SetEdgeValues(int i0, int i1, int j0, int j1, int k0, int k1, std::vector<int32_t> crossing[3]);
    // Voxel store positions, 8 per cube, each cube once; only cubes whose
    // first corner lies in the voxel box [a0, a1] x [b0, b1] x [c0, c1].
    void CollectCubes(const std::vector<int32_t> crossing[3], std::vector<int32_t>& cubes, int a0, int a1, int b0,
                      int b1, int c0, int c1);
    bool AddCube(int32_t a, int32_t b, int32_t c, std::vector<int32_t>& cubes);
    // Store position of the node's voxel, added with a neighbour's values
    // when missing; -1 when no neighbour exists.
    int32_t GetCornerVoxel(int32_t i, int32_t j, int32_t k);
    // Triangulates the cubes whose first corner lies in the voxel box
    // [a0, a1] x [b0, b1] x [c0, c1] (inclusive) into the slabs.
    void TriangulateCubes(const std::vector<int32_t>& cubes, int a0, int a1, int b0, int b1, int c0, int c1);
    void GetHeightColour(float z, float rgb[3]) const;

    // ---- drawing (CORVACAMObjGrid_Draw.cpp), in the current GL context -------
    void DrawNeedlesXY(int colourMode);
    void DrawNeedlesYZ(int colourMode);
    void DrawNeedlesZX(int colourMode);
    void DrawStockSurface(int colourMode);
    void DrawTool(float length);
    void DrawToolOutline(float length);
    void DrawCutter();
    void DrawRotatedCutter();
    // A needle segment along `axis` as a box of 0.6 * resolution square
    // cross-section round (u, v), the other two coordinates in axis order.
    void DrawNeedleBox(int axis, float u, float v, float lo, float hi, int colourMode);
    void DrawSphere(const float centre[3], float radius);
    void DrawCylinder(const float base[3], float radius, float height);
    void DrawDisk(const float centre[3], float radius);

    // ---- state -----------------------------------------------------------------
    std::vector<CORVACAMNeedle> m_vXY, m_vYZ, m_vZX;
    std::vector<CORVACAMSample> m_vSamples;
    CORVACAMCutter m_Cutter;
    std::vector<CORVACAMCutter> m_vRotatedCutters;
    float m_fResolution = 0.0f;
    float m_fSampleDistance = 0.0f;
    float m_fXMin = 0.0f, m_fXMax = 0.0f, m_fYMin = 0.0f, m_fYMax = 0.0f, m_fZMin = 0.0f, m_fZMax = 0.0f;
    int32_t m_nX = 0, m_nY = 0, m_nZ = 0;
    float m_fX0 = 0.0f, m_fX1 = 0.0f, m_fY0 = 0.0f, m_fY1 = 0.0f, m_fZ0 = 0.0f, m_fZ1 = 0.0f;
    int32_t m_nPrevPos = 0;
    float m_fToolRadius = -1.0f;
    float m_fToolLift = 0.0f;
    float m_fCutterLength = 0.0f;
    int32_t m_nStockShape = 0;
    float m_fStockDiameter = 0.0f;
    float m_fSecondDimension = 0.0f;
    float m_fPos[3] = {0.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    CORVAMCGrid m_VoxelGrid;
    // x y z per corner; each path sample appends the two corners of the box
    // the cutter can touch there.
    std::vector<float> m_vChangedCorners;
    // One list per voxel index along X; 12 floats per triangle: three
    // vertices, then the unit normal.
    std::vector<std::vector<float>> m_vSlabs;

private:
    // Cuts one sample's rays into the three families and sums the removed
    // lengths per family (lower and upper part per family).
    void CutSample3Axis(const CORVACAMSample& sample, double sums[3], double lower[3], double upper[3]);
    void CutSample4Axis(const CORVACAMSample& sample, double& sum, double& lower, double& upper);
    // Cuts every ray of the cutter that lies on a needle, the cutter's column
    // 0 snapped to `snapped`; account(family 0 XY / 1 YZ / 2 ZX, removed
    // length, the ray's column indices x y z, its entry) per needle.
    template <class Account>
    void CutRays(const CORVACAMCutter& c, const float snapped[3], const int64_t first[3], const int64_t needle0[3],
                 Account&& account);
    void ScaleFigures(float feed, float& crossSection, float& lowerRate, float& upperRate) const;
    // Every segment of the family along `axis` (0 YZ, 1 ZX, 2 XY).
    void DrawNeedleFamily(int axis, int colourMode);
    void ResetVoxelGrid();
    void RebuildSurface();
    void UpdateSurfaceLocally();
    void ClearSlabRegion(int s0, int s1, int b0, int b1, int c0, int c1);
    void DeleteVoxelBox(int a0, int a1, int b0, int b1, int c0, int c1);
};
