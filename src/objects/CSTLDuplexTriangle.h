#pragma once
// Triangle of the triangle cloud's duplex form: three corner points (not
// owned; their order gives the orientation), a free integer and a stored
// normal.
//
// The index field: -1 marks the triangle for deletion; CObjTriangCloud::CopyTo
// writes the triangle's list position into it; GetNeighbourTriangles and
// CObjTriangCloudGrid::CollectTrianglesSharingCells use 1 and 3 as visit marks
// and restore the old values. Otherwise it belongs to the algorithm that runs.

#include <cstdint>
#include <vector>

class CORVAPoint;
class CSTLDuplexPoint;

class CSTLDuplexTriangle {
public:
    CSTLDuplexTriangle() = default;
    CSTLDuplexTriangle(CSTLDuplexPoint* a, CSTLDuplexPoint* b, CSTLDuplexPoint* c) : pA(a), pB(b), pC(c) {}
    virtual ~CSTLDuplexTriangle() {}
    CSTLDuplexTriangle(const CSTLDuplexTriangle&) = delete;
    CSTLDuplexTriangle& operator=(const CSTLDuplexTriangle&) = delete;

    void GetPoints(CSTLDuplexPoint*& a, CSTLDuplexPoint*& b, CSTLDuplexPoint*& c) const
    {
        a = pA;
        b = pB;
        c = pC;
    }
    CSTLDuplexPoint* GetPointA() const { return pA; }
    CSTLDuplexPoint* GetPointB() const { return pB; }
    CSTLDuplexPoint* GetPointC() const { return pC; }
    void SetPoints(CSTLDuplexPoint* a, CSTLDuplexPoint* b, CSTLDuplexPoint* c)
    {
        pA = a;
        pB = b;
        pC = c;
    }
    void SetPointA(CSTLDuplexPoint* a) { pA = a; }
    void SetPointB(CSTLDuplexPoint* b) { pB = b; }
    void SetPointC(CSTLDuplexPoint* c) { pC = c; }
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t value) { index = value; }

    void GetNormal(float& x, float& y, float& z) const
    {
        x = nx;
        y = ny;
        z = nz;
    }
    void GetNormalAsPoint(CORVAPoint& normal) const;
    // Stores the values as given (no normalisation).
    void SetNormal(float x, float y, float z)
    {
        nx = x;
        ny = y;
        nz = z;
    }
    // Unit normal of (B - A) x (C - A); (0, 0, 0) for a degenerate triangle.
    void ComputeNormal();
    // Centroid (A + B + C) / 3.
    void GetCenter(float& x, float& y, float& z) const;
    void GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;
    void GetBoundingBoxPoints(CORVAPoint& minimum, CORVAPoint& maximum) const;

    // The other triangle on an edge: the first triangle of the first corner's
    // list that the second corner also lists and that is not this one; null
    // on a border edge. On a non-manifold edge the first corner's order wins.
    CSTLDuplexTriangle* GetNeighbourAB() const;
    CSTLDuplexTriangle* GetNeighbourBC() const;
    CSTLDuplexTriangle* GetNeighbourCA() const;
    // The distinct triangles that use any corner of this one, itself
    // included, in pointer order of the merged corner lists. Uses the index
    // fields as visit marks and restores them.
    void GetNeighbourTriangles(std::vector<CSTLDuplexTriangle*>& neighbours);

    CSTLDuplexPoint* pA = nullptr;
    CSTLDuplexPoint* pB = nullptr;
    CSTLDuplexPoint* pC = nullptr;
    int32_t index = 1;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
};
