// The prep-line trackers of the slice data: seeds, the tracking of parts
// through the slices, the candidate choice and the publication of the line.

#include "registration/matchlib/CKP_SliceData.h"

#include "registration/matchlib/CKP_PointCloud.h"

CKP_SliceData::TrackerConstants CKP_SliceData::GetTrackerConstants(int, int32_t)
{
    return {};   // not built yet
}

int CKP_SliceData::TrackPrepLine1(CKP_PointCloud* output) { return RunTracker(1, output); }

int CKP_SliceData::TrackPrepLine2(CKP_PointCloud* output) { return RunTracker(2, output); }

int CKP_SliceData::TrackPrepLine3(CKP_PointCloud* output) { return RunTracker(3, output); }

int CKP_SliceData::RunTracker(int, CKP_PointCloud*)
{
    return -1;   // not built yet
}

void CKP_SliceData::ResetProfileTags()
{
    // not built yet
}

bool CKP_SliceData::FindSeed(float, int32_t&, int32_t&, int32_t&, int32_t&)
{
    return false;   // not built yet
}

int32_t CKP_SliceData::CountCandidatesNear(int32_t, float, float, int32_t&)
{
    return 0;   // not built yet
}

void CKP_SliceData::TrackPart(PrepLinePart*, int32_t, float, int32_t)
{
    // not built yet
}

CKP_Point* CKP_SliceData::ChooseCandidate(int32_t, float, float, float, float, float, int32_t&, int32_t)
{
    return nullptr;   // not built yet
}

void CKP_SliceData::PublishPrepLine(const PrepLinePart*)
{
    // not built yet
}

void CKP_SliceData::ShowParts(CKP_PointCloud*, std::vector<PrepLinePart*>&)
{
    // not built yet
}

PrepLinePart* CKP_SliceData::SelectLongestPart(std::vector<PrepLinePart*>&, int32_t& count)
{
    count = 0;   // not built yet
    return nullptr;
}

float CKP_SliceData::SliceArc(const CKP_Point*) const
{
    return 0.0f;   // not built yet
}

void CKP_SliceData::ReflectPoint(const CKP_Point*, const CKP_Point*, float& x, float& y) const
{
    x = 0.0f;   // not built yet
    y = 0.0f;
}

float CKP_SliceData::NearestCandidateValue(const std::vector<CKP_Point*>&, const std::vector<float>&, float,
                                           float) const
{
    return 0.0f;   // not built yet
}

float CKP_SliceData::NearestCandidateValueByX(const std::vector<CKP_Point*>&, const std::vector<float>&, float) const
{
    return 0.0f;   // not built yet
}

CKP_Point* CKP_SliceData::TrackedProfilePoint(int32_t, int32_t) const
{
    return nullptr;   // not built yet
}
