#pragma once
// Uniform grid of the triangles of one triangle cloud, with radius queries.
// Cells are sized by the mean triangle extent (at most 1 000 000 cells, at
// least one per axis: a cloud without triangles, or with triangles flat along
// an axis, gets one cell on that axis). A triangle is entered into every cell
// of its box's cell range that its plane and its three edge planes do not
// separate from the cell. Cell (ix, iy, iz) has the number nz·(ny·ix + iy) +
// iz; every lookup clamps the indices into the grid, so positions outside
// fall into the nearest border cell. A cell outside every triangle's range is
// null; one inside a range that no triangle passed holds an empty list.
//
// The grid refers to the cloud and its triangles (not owned); nothing in the
// program's commands reaches it. One thread.

#include <vector>

#include "registration/matchlib/CKP_MathCore.h"

class CKP_Point;
class CKP_Triangle;
class CKP_TriangCloud;

class CKP_TriangCloudGrid {
public:
    static constexpr long long kMaxCells = 1000000;

    explicit CKP_TriangCloudGrid(CKP_TriangCloud* cloud);
    virtual ~CKP_TriangCloudGrid();
    CKP_TriangCloudGrid(const CKP_TriangCloudGrid&) = delete;
    CKP_TriangCloudGrid& operator=(const CKP_TriangCloudGrid&) = delete;

    // Lays out the cells over the cloud's stored box and inserts every triangle.
    void Build();

    int GetNumCells() const { return m_nNumCells; }
    int GetNumTriangles() const;
    CKP_TriangCloud* GetCloud() const { return m_pCloud; }
    // One millionth of the mean triangle extent (set by Build).
    float GetTolerance() const { return m_fTolerance; }
    void GetLayout(int* nx, int* ny, int* nz, float* sx, float* sy, float* sz) const;
    void GetCellSize(float* sx, float* sy, float* sz) const;

    // floor((coordinate - axis minimum) / cell size) of the low and the high
    // corner per axis, each clamped into 0 … n - 1.
    void GetCellRange(const CKP_Point* low, const CKP_Point* high, int* ix0, int* ix1, int* iy0, int* iy1, int* iz0,
                      int* iz1) const;
    void GetCellRange(float xLow, float yLow, float zLow, float xHigh, float yHigh, float zHigh, int* ix0, int* ix1,
                      int* iy0, int* iy1, int* iz0, int* iz1) const;
    void GetTriangleCellRange(const CKP_Triangle* triangle, int* ix0, int* ix1, int* iy0, int* iy1, int* iz0,
                              int* iz1) const;

    // Cell lookups (indices clamped); a cell may be null.
    std::vector<CKP_Triangle*>* GetCell(int ix, int iy, int iz) const;
    std::vector<CKP_Triangle*>* GetCellAt(const float* position, int* ix, int* iy, int* iz) const;
    std::vector<CKP_Triangle*>* GetCellByNumber(int number) const;
    int GetCellNumber(int ix, int iy, int iz) const;

    // Appends every corner (tag 0, squared distance below radius²) of the
    // triangles in the cells overlapping the cube of half-width radius around
    // (x, y, z), and tags each appended corner 2 so that it comes once.
    void FindCornersNear(float x, float y, float z, float radius, std::vector<CKP_Point*>& out) const;
    // Appends to `result` (AddTriangle) every triangle of the overlapped cells
    // whose centroid lies at a squared distance below radius² and that
    // `result` does not hold yet; the given triangle itself is skipped.
    void FindTrianglesNear(const CKP_Triangle* triangle, CKP_TriangCloud* result, float radius) const;
    void FindTrianglesNear(const CKP_Point* point, CKP_TriangCloud* result, float radius) const;
    void FindTrianglesNear(float x, float y, float z, CKP_TriangCloud* result, float radius) const;

    // +1, -1 or 0 by the sign of (point - origin) · normal.
    int SideOfPlane(const float* point, const float* normal, const float* origin) const;
    // Whether the triangle meets cell (ix, iy, iz): its plane and its three
    // edge planes each leave a cell corner on the triangle's side.
    bool TriangleMeetsCell(const CKP_Triangle* triangle, int ix, int iy, int iz) const;
    // The same with the three edge tests only.
    bool TriangleMeetsCellByEdges(const CKP_Triangle* triangle, int ix, int iy, int iz) const;

private:
    int ClampIndex(double cell, int n) const;
    void CellCorners(int ix, int iy, int iz, float corners[8][3]) const;
    bool EdgesMeetCell(const CKP_Triangle* triangle, const float corners[8][3]) const;
    void FindTrianglesNear(float x, float y, float z, const CKP_Triangle* skip, CKP_TriangCloud* result,
                           float radius) const;
    void FreeCells();

    float m_fTolerance = 0.0f;
    CKP_MathCore m_MathCore;
    CKP_TriangCloud* m_pCloud = nullptr;
    int m_nX = 0, m_nY = 0, m_nZ = 0, m_nNumCells = 0;
    float m_fCellX = 0.0f, m_fCellY = 0.0f, m_fCellZ = 0.0f;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    std::vector<CKP_Triangle*>** m_pCells = nullptr;
};
