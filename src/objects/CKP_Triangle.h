#pragma once
// Triangle of the matching library's triangle cloud: three corner points
// (not owned; their order gives the orientation), a stored normal, a state
// word and an index.
//
// States (each pass sets or resets the word as it needs): 0 ordinary (also
// not yet visited by a border walk), 1 deleted (the cloud's compaction drops
// it), 2 border-side triangle kept for the border smoothing (also the strip
// mark of the polyline cut), 3 a mark counted like 2 and 5 (set by nothing),
// 4 reached by a flood fill, 5 under the ends of a cut segment, 6 visited by a
// border walk.
//
// The index is the triangle's position in its cloud's list where an operation
// writes it (stale in between); the copy into the program's triangle cloud
// (CObjTriangCloud::BuildFromKPTriangCloud) writes and reads it.

#include <cstdint>

class CKP_Point;

class CKP_Triangle {
public:
    CKP_Triangle() = default;
    CKP_Triangle(CKP_Point* a, CKP_Point* b, CKP_Point* c) : m_pPoints{a, b, c} {}
    virtual ~CKP_Triangle() {}
    CKP_Triangle(const CKP_Triangle&) = delete;
    CKP_Triangle& operator=(const CKP_Triangle&) = delete;

    void GetPoints(CKP_Point*& a, CKP_Point*& b, CKP_Point*& c) const
    {
        a = m_pPoints[0];
        b = m_pPoints[1];
        c = m_pPoints[2];
    }
    void GetPoints(CKP_Point** a, CKP_Point** b, CKP_Point** c) const { GetPoints(*a, *b, *c); }
    void SetPoints(CKP_Point* a, CKP_Point* b, CKP_Point* c)
    {
        m_pPoints[0] = a;
        m_pPoints[1] = b;
        m_pPoints[2] = c;
    }

    void GetNormal(float& nx, float& ny, float& nz) const
    {
        nx = m_fNormal[0];
        ny = m_fNormal[1];
        nz = m_fNormal[2];
    }
    void GetNormal(float* nx, float* ny, float* nz) const { GetNormal(*nx, *ny, *nz); }
    // The normal into the record's x, y, z.
    void GetNormal(CKP_Point& n) const;
    void SetNormal(float nx, float ny, float nz)
    {
        m_fNormal[0] = nx;
        m_fNormal[1] = ny;
        m_fNormal[2] = nz;
    }
    // normal := (p1 - p0) x (p2 - p0) divided by its length; the zero vector
    // when the length is 0.
    void ComputeNormal();

    // The shortest of the three sides.
    float GetMinSideLength() const;
    // Mean of the three corners.
    void GetCentroid(float* x, float* y, float* z) const;
    void GetCentroid(CKP_Point& c) const;
    // Box of the three corners.
    void GetBoundingBox(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax) const;

    int32_t GetState() const { return m_nState; }
    void SetState(int32_t state) { m_nState = state; }

    CKP_Point* m_pPoints[3] = {nullptr, nullptr, nullptr};
    float m_fNormal[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nState = 0;
    int32_t m_nIndex = 0;
};
