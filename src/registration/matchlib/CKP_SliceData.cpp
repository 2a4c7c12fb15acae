// Slice data: the radial slicing of a centred stump cloud, the slice frame,
// the orientation of the slices, the three candidate analyses, the slice
// files and the helpers on prep-line parts.

#include "registration/matchlib/CKP_SliceData.h"

#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudGrid.h"

CKP_SliceData::OneSlice::~OneSlice()
{
    if (m_pRawPoints)
        m_pRawPoints->DeleteAllPoints();
    delete m_pRawPoints;
    if (m_pProfile)
        m_pProfile->DeleteAllPoints();
    delete m_pProfile;
    delete[] m_pTurnValues;
}

CKP_SliceData::CKP_SliceData() : m_pWorkCloud(new CKP_PointCloud(false)) {}

CKP_SliceData::~CKP_SliceData()
{
    for (OneSlice* slice : m_Slices)
        delete slice;
    delete m_pWorkCloud;
}

int32_t CKP_SliceData::SliceCloud(CKP_PointCloud*, int32_t, float) { return 0; }   // not built yet

void CKP_SliceData::CutCloudWithPlane(CKP_PointCloud*, CKP_PointCloud*, const float*, const float*, float)
{
    // not built yet
}

void CKP_SliceData::WorldToSlice(CKP_PointCloud*, const float*) {}   // not built yet
void CKP_SliceData::SliceToWorld(CKP_PointCloud*, const float*) {}   // not built yet
void CKP_SliceData::OrientSlices() {}                                // not built yet
void CKP_SliceData::AnalyseSlices(float) {}                          // not built yet
void CKP_SliceData::AnalyseSlices2() {}                              // not built yet
void CKP_SliceData::AnalyseSlices3() {}                              // not built yet
void CKP_SliceData::FindCandidates3(OneSlice*) {}                    // not built yet
void CKP_SliceData::WriteSlices(const char*) {}                      // not built yet

int32_t CKP_SliceData::GetNumSlices() const { return static_cast<int32_t>(m_Slices.size()); }

CKP_PointCloud* CKP_SliceData::GetProfile(int32_t i, int32_t& index)
{
    OneSlice* slice = m_Slices.at(static_cast<size_t>(i));
    index = slice->m_iPrepLineIndex;
    return slice->m_pProfile;
}

CKP_Point* CKP_SliceData::FindNearestProfilePoint(int32_t, float, float, int32_t& index)
{
    index = -1;   // not built yet
    return nullptr;
}

void CKP_SliceData::CopyPart(const PrepLinePart*, PrepLinePart*) {}   // not built yet
void CKP_SliceData::SmoothPart(PrepLinePart*) {}                      // not built yet

void CKP_SliceData::IntersectSegmentWithPlane(const CKP_Point*, const float*, const float*, CKP_Point*)
{
    // not built yet
}

uint8_t CKP_SliceData::FindOppositeNeighbour(CKP_PointCloud*, CKP_PointCloudGrid*, int32_t, float, CKP_Point*& partner)
{
    partner = nullptr;   // not built yet
    return 255;
}

CKP_PointCloud* CKP_SliceData::CopyWorkCloud() { return new CKP_PointCloud(true); }   // not built yet
void CKP_SliceData::ResampleProfile(CKP_PointCloud*, float) {}                        // not built yet
float* CKP_SliceData::ComputeSegmentLengths(CKP_PointCloud*) { return nullptr; }      // not built yet
float* CKP_SliceData::ComputeTurnValues(CKP_PointCloud*) { return nullptr; }          // not built yet
float CKP_SliceData::AverageShortSegment(CKP_PointCloud*, float) { return 0.0f; }     // not built yet
void CKP_SliceData::FindShoulderCandidates(OneSlice*) {}                              // not built yet
void CKP_SliceData::FindTurnCandidates(OneSlice*) {}                                  // not built yet

CKP_PointCloud* CKP_SliceData::GetRawPoints(int32_t i) { return m_Slices.at(static_cast<size_t>(i))->m_pRawPoints; }

void CKP_SliceData::MedianOfThree(const CKP_Point*, const CKP_Point*, const CKP_Point*, float& x, float& y) const
{
    x = 0.0f;   // not built yet
    y = 0.0f;
}
