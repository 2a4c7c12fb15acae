#pragma once
// Triangle of the matching library's triangle cloud: three corner points
// (not owned; their order gives the orientation), a stored normal and a free
// integer that conversions overwrite with the triangle's list position
// (CObjTriangCloud::BuildFromKPTriangCloud).

#include <cstdint>

class CKP_Point;

class CKP_Triangle {
public:
    CKP_Triangle() = default;
    CKP_Triangle(CKP_Point* a, CKP_Point* b, CKP_Point* c) : m_pPoints{a, b, c} {}
    virtual ~CKP_Triangle() {}
    CKP_Triangle(const CKP_Triangle&) = delete;
    CKP_Triangle& operator=(const CKP_Triangle&) = delete;

    void GetNormal(float& nx, float& ny, float& nz) const
    {
        nx = m_fNormal[0];
        ny = m_fNormal[1];
        nz = m_fNormal[2];
    }
    void SetNormal(float nx, float ny, float nz)
    {
        m_fNormal[0] = nx;
        m_fNormal[1] = ny;
        m_fNormal[2] = nz;
    }
    void GetPoints(CKP_Point*& a, CKP_Point*& b, CKP_Point*& c) const
    {
        a = m_pPoints[0];
        b = m_pPoints[1];
        c = m_pPoints[2];
    }

    int32_t m_nIndex = 0;
    CKP_Point* m_pPoints[3] = {nullptr, nullptr, nullptr};
    float m_fNormal[3] = {0.0f, 0.0f, 0.0f};
};
