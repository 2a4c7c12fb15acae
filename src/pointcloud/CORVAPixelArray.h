#pragma once
// The points of a structured (ordered) scan laid back onto the scanner's
// pixel raster: width x height cells of pointers, row-major (the cell of
// column c and row r is entry r·width + c; null = empty pixel), so that the
// grid neighbours of a point, a row, a column or a window are reached in
// constant time. On the raster: normals from grid neighbours, and smoothing
// of normals and heights within windows.
//
// Packed grid positions: a point's tag holds its pixel column in the low 16
// bits and its row in the high 16 bits; the cloud's or mesh's raster size
// (CORVAObject::m_nScanGridSize) holds the width in the low and the height
// in the high 16 bits. The normal computations overwrite the point tags
// with validity flags (0 has a normal, -1 has none); from then on the cells
// are the only record of where a point sits. Smoothing treats a point as
// valid when its tag is 0 or more.
//
// The array owns only its cells; the cloud or mesh it was built from must
// outlive it and keep its points in place. One thread; two arrays over one
// cloud must not compute normals at the same time.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVAPixelArray : public CORVABase {
public:
    // Rasters with more cells than this are refused (a raster size that
    // cannot come from a camera, such as the "no raster" value -1).
    static constexpr int64_t MaxCells = int64_t(1) << 28;

    // Gives every point of an unordered cloud a packed position, stores the
    // raster size in the cloud and writes its spacing (average point
    // distance); 0, or -1 on failure (spacing not written). The meshing
    // library, which owns the assignment, installs it.
    using GridIndexAssigner = std::function<int(CObjPtCloud& cloud, float& spacing)>;
    // Returns the previous assigner; an empty function removes it.
    static GridIndexAssigner SetGridIndexAssigner(GridIndexAssigner assigner);

    CORVAPixelArray();
    ~CORVAPixelArray() override;
    CORVAPixelArray(const CORVAPixelArray&) = delete;
    CORVAPixelArray& operator=(const CORVAPixelArray&) = delete;

    // Fills the raster from the cloud's points; a later point with the same
    // pixel replaces an earlier one, and points outside the raster are not
    // placed (all count in the point count). `indexed` false first assigns
    // the packed positions. False, with the array unchanged, when that
    // assignment fails or the raster is too large.
    bool BuildFromCloud(CObjPtCloud& cloud, bool indexed);
    // The same from the mesh's vertices; the spacing is its average edge
    // length. False (array unchanged) only for a raster that is too large.
    bool BuildFromMesh(CObjTriMesh& mesh);
    // Back to the empty array.
    void Clear();

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetPointCount() const { return m_nPointCount; }
    int GetNormalCount() const { return m_nNormalCount; }
    float GetSpacing() const { return m_fSpacing; }
    // The cell of a pixel; null when empty or outside the raster.
    CORVAPt* GetCell(int column, int row) const;
    const std::vector<CORVAPt*>& GetCells() const { return m_vCells; }

    // Writes the row's cells into entries 0 .. width-1 of `out` (a vector
    // shorter than the width is a caller error: std::out_of_range). A row
    // outside the raster gives empty cells.
    void GetRow(std::vector<CORVAPt*>& out, int row) const;
    // Writes the column's cells, row 0 first, into `out` (height entries).
    void GetColumn(CORVAPt** out, int column) const;
    // Appends the non-empty cells of the (2k+1)² window around the pixel,
    // clipped to the raster, row by row.
    void GetPointsInWindow(std::vector<CORVAPt*>& out, int column, int row, int k) const;
    // The same within the pixel's row.
    void GetPointsInRowWindow(std::vector<CORVAPt*>& out, int column, int row, int k) const;
    // Appends the window points strictly within the radius (mm) of the
    // pixel's point; returns the size of `out`. An empty pixel adds nothing.
    int GetPointsInRadius(int column, int row, std::vector<CORVAPt*>& out, float radius) const;

    // Normal of every placed point from its row and column neighbours
    // (tag 0), or tag -1 where a direction has no neighbour; returns the
    // number of normals set.
    int ComputeNormals();
    // The same, skipping points whose tag is already negative and keeping
    // the tags of the points that get a normal.
    int ComputeNormalsOfValidPoints();
    // Every valid normal replaced by the normalised sum of the valid normals
    // strictly within the radius (mm), all from the unsmoothed normals.
    void SmoothNormals(float radius);
    // v × u normalised, with u and v the column and row tangents (central
    // differences where both neighbours exist); 0, or -1 (normal untouched)
    // when both neighbours of one direction are missing.
    int ComputePointNormal(const CORVAPt* point, const CORVAPt* previousColumn, const CORVAPt* nextColumn,
                           const CORVAPt* nextRow, const CORVAPt* previousRow, float* normal) const;
    // Normalised sum of the normals of the valid listed points; 0, or -1
    // with a zero normal for a zero sum.
    int GetMeanNormal(const std::vector<CORVAPt*>& points, float* normal) const;
    // Mean z of the listed points; 0 for an empty list.
    float GetMeanHeight(const std::vector<CORVAPt*>& points) const;
    // Every point's z replaced by the mean z of the occupied (2k+1)² window
    // around its packed position (read from its tag, so before any normal
    // computation); points outside the raster keep their z.
    void SmoothHeights(std::vector<CORVAPt>& points, int k);

private:
    // Resets the raster for the packed size; false (nothing changed) when it
    // is too large.
    bool PrepareRaster(int32_t packedSize);
    void PlacePoints(std::vector<CORVAPt>& points);
    // Half window size in cells for a radius, bounded by the raster.
    int WindowHalfSize(float radius) const;
    int ComputeNormalsImpl(bool onlyValid);

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nPointCount = 0;
    int32_t m_nNormalCount = 0;
    float m_fSpacing = 0.0f;
    std::vector<CORVAPt*> m_vCells;
};
