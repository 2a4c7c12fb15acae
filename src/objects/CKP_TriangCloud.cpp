/*
 * Frees the cloud's triangles and points, and builds new ones, linking each triangle into its
 * corners' lists as well as the cloud's own.
 */
#include "objects/CKP_TriangCloud.h"

CKP_TriangCloud::~CKP_TriangCloud()
{
    for (CKP_Triangle* t : m_vTriangles)
        delete t;
    for (CKP_Point* p : m_vPoints)
        delete p;
}

CKP_Point* CKP_TriangCloud::AddNewPoint(float x, float y, float z)
{
    m_vPoints.push_back(new CKP_Point(x, y, z));
    return m_vPoints.back();
}

CKP_Triangle* CKP_TriangCloud::AddNewTriangle(CKP_Point* a, CKP_Point* b, CKP_Point* c, float nx, float ny, float nz)
{
    CKP_Triangle* t = new CKP_Triangle(a, b, c);
    t->SetNormal(nx, ny, nz);
    // A point passed for two corners gets the triangle in its list twice.
    a->m_vTriangles.push_back(t);
    b->m_vTriangles.push_back(t);
    c->m_vTriangles.push_back(t);
    m_vTriangles.push_back(t);
    return t;
}
