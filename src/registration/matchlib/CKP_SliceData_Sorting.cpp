// Profile order of the slices' raw points: cell-mean chains, their joining
// and the re-sorting of every raw point along the chain.

#include "core/CORVAMonitor.h"
#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "registration/matchlib/CKP_SliceData.h"

void CKP_SliceData::SortSlices(float, float)
{
    // not built yet
}

void CKP_SliceData::SortCloud(CKP_PointCloud*, float, float)
{
    // not built yet
}

bool CKP_SliceData::SortOnePointCloud(CKP_PointCloud*, float, float, CKP_PointCloud*)
{
    return false;   // not built yet
}

CKP_PointCloud* CKP_SliceData::JoinChainPieces(std::vector<CKP_PointCloud*>& pieces)
{
    return pieces.empty() ? nullptr : pieces.front();   // not built yet
}

void CKP_SliceData::ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius)
{
    ResortAlongChain(chain, points, radius, m_pWorkCloud);
}

void CKP_SliceData::ResortAlongChain(CKP_PointCloud*, CKP_PointCloud*, float, CKP_PointCloud*)
{
    // not built yet
}

CKP_Point* CKP_SliceData::FindNearestChainSegment(const CKP_PointCloud*, const CKP_Point*, CKP_Point* q) const
{
    return q;   // not built yet
}

int CKP_SliceData::AssignAtCorner(CKP_Point*, const CKP_Point*, const CKP_Point*, const CKP_Point*) const
{
    return -1;   // not built yet
}

int CKP_SliceData::AssignBeyondLast(CKP_Point*, const CKP_Point*, const CKP_Point* c) const
{
    return c->m_nTag;   // not built yet
}

void CKP_SliceData::ProjectOnSegment(CKP_Point*, const CKP_Point*, const CKP_Point*) const
{
    // not built yet
}

void CKP_SliceData::GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments,
                                  std::vector<std::vector<CKP_Point*>>& corners, CKP_PointCloud* points)
{
    GatherBuckets(segments, corners, points, m_pWorkCloud);
}

void CKP_SliceData::GatherBuckets(std::vector<std::vector<CKP_Point*>>&, std::vector<std::vector<CKP_Point*>>&,
                                  CKP_PointCloud*, CKP_PointCloud*)
{
    // not built yet
}

int CKP_SliceData::CompareKey(const CKP_Point* a, const CKP_Point* b)
{
    if (a->m_fKey < b->m_fKey)
        return -1;
    if (b->m_fKey < a->m_fKey)
        return 1;
    return 0;
}
