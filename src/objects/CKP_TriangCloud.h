#pragma once
// The matching library's triangle cloud, as far as the program's own triangle
// cloud reads it (CObjTriangCloud::BuildFromKPTriangCloud): its triangles and
// points by index, and its minimum side length. It owns its elements.

#include <cstddef>
#include <vector>

#include "objects/CKP_Point.h"
#include "objects/CKP_Triangle.h"

class CKP_TriangCloud {
public:
    CKP_TriangCloud() = default;
    virtual ~CKP_TriangCloud();
    CKP_TriangCloud(const CKP_TriangCloud&) = delete;
    CKP_TriangCloud& operator=(const CKP_TriangCloud&) = delete;

    float GetMinSideLength() const { return m_fMinSideLength; }
    void SetMinSideLength(float length) { m_fMinSideLength = length; }
    int GetNumTriangles() const { return static_cast<int>(m_vTriangles.size()); }
    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    // 0-based; the index must be valid.
    CKP_Triangle* GetTriangle(int i) const { return m_vTriangles[static_cast<size_t>(i)]; }
    CKP_Point* GetPoint(int i) const { return m_vPoints[static_cast<size_t>(i)]; }

    CKP_Point* AddNewPoint(float x, float y, float z);
    // A new triangle on three of this cloud's points, entered into their
    // triangle lists.
    CKP_Triangle* AddNewTriangle(CKP_Point* a, CKP_Point* b, CKP_Point* c, float nx, float ny, float nz);

    std::vector<CKP_Triangle*> m_vTriangles;
    std::vector<CKP_Point*> m_vPoints;
    float m_fMinSideLength = -1.0f;
};
