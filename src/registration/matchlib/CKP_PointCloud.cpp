#include "registration/matchlib/CKP_PointCloud.h"

CKP_PointCloud::CKP_PointCloud(bool ownsPoints) : m_bOwnsPoints(ownsPoints) {}

CKP_PointCloud::~CKP_PointCloud() = default;

CKP_Point* CKP_PointCloud::AddPoint(float x, float y, float z)
{
    m_vOwned.push_back(std::make_unique<CKP_Point>(x, y, z));
    m_vPoints.push_back(m_vOwned.back().get());
    return m_vPoints.back();
}

CKP_Point* CKP_PointCloud::AddPoint(CKP_Point* point)
{
    if (!point)
        return nullptr;
    if (m_bOwnsPoints)
        m_vOwned.emplace_back(point);
    m_vPoints.push_back(point);
    return point;
}

bool CKP_PointCloud::GetPoint(int index, float& x, float& y, float& z) const
{
    const CKP_Point* p = GetPoint(index);
    if (!p)
        return false;
    x = p->x;
    y = p->y;
    z = p->z;
    return true;
}

CKP_Point* CKP_PointCloud::GetPoint(int index) const
{
    if (index < 0 || index >= GetNumPoints())
        return nullptr;
    return m_vPoints[static_cast<size_t>(index)];
}

void CKP_PointCloud::SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    m_fBox[0] = xmin;
    m_fBox[1] = xmax;
    m_fBox[2] = ymin;
    m_fBox[3] = ymax;
    m_fBox[4] = zmin;
    m_fBox[5] = zmax;
}

void CKP_PointCloud::GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const
{
    xmin = m_fBox[0];
    xmax = m_fBox[1];
    ymin = m_fBox[2];
    ymax = m_fBox[3];
    zmin = m_fBox[4];
    zmax = m_fBox[5];
}
