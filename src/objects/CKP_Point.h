#pragma once
// Point object of the matching library: a position, a working tag and key,
// and the list of the triangles that use the point (not owned).
//
// Clouds, grids, slices and triangle clouds hold points by pointer; a point
// belongs to the owning cloud or triangle cloud that holds it. The tag
// (m_nTag) is a working mark (0 after construction) whose meaning each pass
// sets for its own duration; the key (m_fKey) is a working sort value.
//
// A point made with the no-list flag has no triangle list (GetTriangleList
// gives null; the polygoniser's soup points). Such a point refers instead to
// the one triangle that created it (m_pCreator) until the triangle
// cloud's weld gives the welded point a list. The destructor frees the list
// storage only, never a triangle.

#include <cstdint>
#include <vector>

class CKP_Triangle;

class CKP_Point {
public:
    CKP_Point() = default;
    CKP_Point(float px, float py, float pz) : x(px), y(py), z(pz) {}
    // noList nonzero: the point gets no triangle list.
    CKP_Point(float px, float py, float pz, unsigned char noList) : x(px), y(py), z(pz), m_bHasList(noList == 0) {}
    virtual ~CKP_Point() {}
    CKP_Point(const CKP_Point&) = delete;
    CKP_Point& operator=(const CKP_Point&) = delete;

    void SetXYZ(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void GetXYZ(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }
    void GetPosition(float* p) const
    {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }

    // The triangles using the point in the order they were attached, or null
    // for a point made without a list.
    std::vector<CKP_Triangle*>* GetTriangleList() { return m_bHasList ? &m_vTriangles : nullptr; }
    const std::vector<CKP_Triangle*>* GetTriangleList() const { return m_bHasList ? &m_vTriangles : nullptr; }
    bool HasTriangleList() const { return m_bHasList; }
    // Gives a point made without a list an empty one (a listed point keeps its
    // list as it is).
    void CreateTriangleList() { m_bHasList = true; }

    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t m_nTag = 0;
    float m_fKey = 0.0f;

private:
    // Placed here, in the padding before the list, so that a point takes 64
    // bytes: the polygoniser makes three per triangle.
    bool m_bHasList = true;

public:
    // The list's storage: empty for a point made without a list; read it
    // through GetTriangleList where a point may have none.
    std::vector<CKP_Triangle*> m_vTriangles;
    // A soup point's creating triangle (null otherwise); the weld clears it.
    CKP_Triangle* m_pCreator = nullptr;
};
