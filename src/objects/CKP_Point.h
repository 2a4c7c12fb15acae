#pragma once
// Point of the matching library's triangle cloud: a position and the
// triangles that use it (not owned). The cloud (CKP_TriangCloud) owns it.

#include <vector>

class CKP_Triangle;

class CKP_Point {
public:
    CKP_Point() = default;
    CKP_Point(float px, float py, float pz) : x(px), y(py), z(pz) {}
    virtual ~CKP_Point() {}
    CKP_Point(const CKP_Point&) = delete;
    CKP_Point& operator=(const CKP_Point&) = delete;

    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::vector<CKP_Triangle*> m_vTriangles;
};
