#pragma once
// Triangle cloud (scene object of kind 15): triangles that point to shared
// CSTLDuplexPoint corners, each point listing the triangles that use it. STL
// import fills one as a soup (three points per facet) and welds it into a
// second cloud (CORVASTLStuff::MergeCoincidentPoints); workspaces store it
// with the record of Save.
//
// Invariants the operations expect: every corner of a listed triangle is a
// listed point and every point lists each triangle that uses it.
//
// Ownership: an owning cloud that is the sole owner deletes all its elements;
// after welding the soup is no longer sole owner and frees only the points
// merged away (state -1), because the triangles and the surviving points now
// belong to the welded cloud; a non-owning cloud frees nothing.
//
// User-interface thread only. Pick and Save overwrite the point states and
// CopyTo the triangle indices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CORVAObject.h"

class CKP_TriangCloud;
class CObjTriangCloudGrid;
class CSTLDuplexPoint;
class CSTLDuplexTriangle;

class CObjTriangCloud : public CORVAObject {
public:
    // Kind 15; display mode 4 (wireframe) when the "STLVMode" setting is not
    // 0, else 6 (shaded).
    CObjTriangCloud(int id, bool owning);
    ~CObjTriangCloud() override;
    CObjTriangCloud(const CObjTriangCloud&) = delete;
    CObjTriangCloud& operator=(const CObjTriangCloud&) = delete;

    int GetNumTriangles() const { return static_cast<int>(m_pTriangles->size()); }
    int GetNumPoints() const { return static_cast<int>(m_pPoints->size()); }
    CSTLDuplexTriangle* GetTriangle(int i) const { return (*m_pTriangles)[static_cast<size_t>(i)]; }
    CSTLDuplexPoint* GetPoint(int i) const { return (*m_pPoints)[static_cast<size_t>(i)]; }
    bool IsOwning() const { return m_bOwning; }

    void AddTriangle(CSTLDuplexTriangle* triangle) { m_pTriangles->push_back(triangle); }
    void AddPoint(CSTLDuplexPoint* point) { m_pPoints->push_back(point); }
    // A new point at (x, y, z) with state 1.
    void AddNewPoint(float x, float y, float z);
    void Reserve(int numTriangles, int numPoints);
    // Empty the lists without deleting any element.
    void RemoveAllTriangles();
    void RemoveAllPoints();

    // Shortest triangle side in millimetres; negative while not set.
    float GetMinSideLength() const { return m_fMinSideLength; }
    // Stores the larger of the length and 1e-4.
    void SetMinSideLength(float length);
    // Shortest side over all triangles (0 allowed), -1 without triangles.
    void ComputeMinSideLength();
    // Average nearest-neighbour distance of the points (an indexed point
    // cloud over copies of them); -1 below two points.
    float GetAveragePointDistance();

    // Built over the current triangles on the first call and kept as a
    // snapshot: changing the triangles does not drop it, DeleteTriangleGrid does.
    CObjTriangCloudGrid* GetTriangleGrid();
    void DeleteTriangleGrid();
    CObjTriangCloudGrid* GetCachedTriangleGrid() const { return m_pTriangleGrid; }

    // Appends a deep copy of the elements (same list orders, shared corners
    // kept shared) and the minimum side length. Writes each source triangle's
    // list position into its index field.
    void CopyTo(CObjTriangCloud& target);
    // The same from the matching library's cloud; its minimum side length is
    // taken unchanged and its triangles' index fields get their positions.
    // Defined with the library (registration/matchlib/CObjTriangCloud_KP.cpp),
    // which lives above the scene objects.
    void BuildFromKPTriangCloud(CKP_TriangCloud& source);

    // Delete the matching elements and keep the others in order. Neither
    // touches the other kind: the caller takes deleted triangles out of their
    // corners' lists and makes sure no kept triangle uses a deleted point.
    void DeletePointsWithState(int32_t state);
    void DeleteTrianglesWithIndex(int32_t index);
    // Removes everything marked -1: triangles (index) from the points' lists,
    // then the points (state) and the triangles themselves.
    void PurgeDeleted();
    // Removes and deletes one listed triangle; corners left without
    // triangles are removed and deleted too. A triangle that is not listed
    // is left alone.
    void RemoveTriangle(CSTLDuplexTriangle* triangle);
    // State of the corner nearest to the point (A before B before C at equal
    // distances).
    int32_t GetNearestCornerState(const CSTLDuplexTriangle* triangle, const float* point) const;
    // Every triangle as a line loop A, B, C, lines as wide as the point size.
    void DrawWire();

    // ---- virtual operations -----------------------------------------------------

    // Nearest crossing of the line S + t·D (t of any sign) with a triangle,
    // tested in the plane of its stored normal. Outputs: the list position of
    // the triangle's corner nearest to the hit, the triangle's position and
    // the hit point; returns the distance from S, or -1 (outputs untouched).
    // The tolerance is not used. Leaves every point's state at its position.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Pass 1 by display mode (3 points, 4 wireframe, 6/11/12/14 shaded), pass
    // 2 the bounding box and every tenth point, pass 7 the bounding box. The
    // label argument is not read. Colours are the caller's.
    void Draw(int pass, int label) override;
    // "Points: n\nTriangles: m\n".
    void GetInfo(std::string& text) override;
    // Record: int32 N, N x (x, y, z float32), int32 M, M x (int32 A, B, C
    // point positions, float32 nx, ny, nz). Load appends the elements, unit
    // normals (a zero normal is computed from the corners) and sets the
    // minimum side length from the loaded triangles. A short record or a
    // corner position outside the record's points makes it return false with
    // nothing appended and the file position unchanged.
    bool Load(CORVAFile& file) override;
    // Leaves each point's state at its list position. Returns false, writing
    // nothing, when a triangle's corner is not in the point list.
    bool Save(CORVAFile& file) override;
    // Box of the points; unchanged when there are none.
    void ComputeBoundingBox() override;

    // ---- data -------------------------------------------------------------------

    uint8_t m_bSoleOwner = 1;
    uint8_t m_bOwning = 1;
    std::unique_ptr<std::vector<CSTLDuplexTriangle*>> m_pTriangles;
    std::unique_ptr<std::vector<CSTLDuplexPoint*>> m_pPoints;
    CObjTriangCloudGrid* m_pTriangleGrid = nullptr;
    float m_fMinSideLength = -1.0f;

private:
    void DrawPoints(size_t stride);
    void DrawShaded();
};
