#pragma once
// The matching library's triangle cloud: triangles over shared point objects,
// each point listing the triangles that use it, with a bounding box, a centre
// and the minimal and maximal side lengths.
//
// The polygoniser writes it as a soup (every triangle with three points of its
// own, each referring to its creating triangle through m_pCreator);
// MergeClosePoints welds coincident points into listed points, and from then
// on topology comes from the per-point triangle lists. RemoveDeletedTriangles
// compacts both lists after passes that mark triangles deleted (state 1).
//
// The copy into the program's triangle cloud (CObjTriangCloud::
// BuildFromKPTriangCloud) is defined beside this class, in
// CObjTriangCloud_KP.cpp. The triangle tests of CKP_MathCore live in
// CKP_MathCore_Triangles.cpp. One thread per cloud.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects/CKP_Point.h"
#include "objects/CKP_Triangle.h"
#include "registration/matchlib/CKP_MathCore.h"

class CKP_TriangCloudGrid;

class CKP_TriangCloud {
public:
    // Triangle states the cloud itself reads.
    static constexpr int32_t kStateDeleted = 1;

    // ownsObjects nonzero: the destructor deletes every triangle and point.
    explicit CKP_TriangCloud(int ownsObjects);
    virtual ~CKP_TriangCloud();
    CKP_TriangCloud(const CKP_TriangCloud&) = delete;
    CKP_TriangCloud& operator=(const CKP_TriangCloud&) = delete;

    bool OwnsObjects() const { return m_bOwnsObjects != 0; }

    // 0-based; no range check (callers stay below the counts).
    CKP_Triangle* GetTriangle(int i) const { return m_vTriangles[static_cast<size_t>(i)]; }
    CKP_Point* GetPoint(int i) const { return m_vPoints[static_cast<size_t>(i)]; }
    void GetPointCoordinates(int i, float* x, float* y, float* z) const;
    int GetNumTriangles() const { return static_cast<int>(m_vTriangles.size()); }
    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }

    // Append; the cloud takes the object into its list (and deletes it when
    // owning). Neither touches a point's triangle list.
    void AddTriangle(CKP_Triangle* triangle) { m_vTriangles.push_back(triangle); }
    void AddPoint(CKP_Point* point) { m_vPoints.push_back(point); }
    // Empties the triangle list without deleting the triangles (result lists).
    void ClearTriangles() { m_vTriangles.clear(); }

    float GetMinSideLength() const { return m_fMinSideLength; }
    void SetMinSideLength(float length) { m_fMinSideLength = length; }
    // The cached value, or (when 0) the largest side over all triangles,
    // cached; 0 for a cloud without triangles.
    float GetMaxSideLength();

    void GetBoundingBox(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax) const;
    // Stores the box; an axis shorter than 1e-6 (compared in double) becomes
    // min - 0.0001 … max + 0.0001.
    void SetBoundingBox(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    // The cached centre; computed first (mean of the triangle centroids) while
    // all three cached values are 0.
    void GetCentre(CKP_Point& centre);

    // The triangle grid, built on the first call.
    CKP_TriangCloudGrid* GetGrid();
    void DeleteGrid();

    // Welds the soup: the points strictly within 0.9 × the minimal side length
    // of each point still in the list (in list order) become one new point at
    // their mean, listing their creating triangles in the order found; the
    // new list keeps the order of each group's first point. Tags end as 2.
    void MergeClosePoints();
    // Drops the triangles in state 1 and the points left without triangles;
    // both lists keep their relative order, every object is replaced by a new
    // one (old ones deleted whatever the ownership) and each triangle's index
    // becomes its list position.
    void RemoveDeletedTriangles();

    // Convenience for building clouds in code: a listed point, and a triangle
    // entered into its corners' lists.
    CKP_Point* AddNewPoint(float x, float y, float z);
    CKP_Triangle* AddNewTriangle(CKP_Point* a, CKP_Point* b, CKP_Point* c, float nx, float ny, float nz);

    std::vector<CKP_Triangle*> m_vTriangles;
    std::vector<CKP_Point*> m_vPoints;

private:
    float m_fMinSideLength = 0.0f;
    float m_fMaxSideLength = 0.0f;
    uint8_t m_bOwnsObjects = 0;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    CKP_TriangCloudGrid* m_pGrid = nullptr;
    CKP_MathCore m_MathCore;
};
