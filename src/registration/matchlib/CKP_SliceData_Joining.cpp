// Connection and closing of the preparation line's parts: the slice distances
// on the ring of slices, the plain and steep connection passes and joins, the
// closings of a part on itself and the seam test.

#include "registration/matchlib/CKP_SliceData.h"

int32_t CKP_SliceData::SliceDistance(int32_t, int32_t) const { return 0; }                 // not built yet
int32_t CKP_SliceData::SignedSliceDistance(int32_t, int32_t) const { return 0; }           // not built yet
int32_t CKP_SliceData::ForwardSliceDistance(int32_t, int32_t) const { return 0; }          // not built yet
bool CKP_SliceData::IsSliceInRange(int32_t, int32_t, int32_t) const { return false; }      // not built yet
int32_t CKP_SliceData::MinForwardDistance(int32_t, int32_t, int32_t) const { return 0; }   // not built yet

PrepLinePart* CKP_SliceData::ConnectParts(std::vector<PrepLinePart*>&, float, int32_t, float, int32_t)
{
    return nullptr;   // not built yet
}

void CKP_SliceData::ConnectPartsPass(std::vector<PrepLinePart*>&, int32_t, float, int32_t) {}        // not built yet
void CKP_SliceData::ConnectPartsSteepPass(std::vector<PrepLinePart*>&, int32_t, float, int32_t) {}   // not built yet
void CKP_SliceData::ConnectPair(PrepLinePart*, PrepLinePart*, int32_t, float, int32_t) {}            // not built yet
void CKP_SliceData::ConnectPairSteep(PrepLinePart*, PrepLinePart*, int32_t, float, int32_t) {}       // not built yet

bool CKP_SliceData::ConnectOverlapping(PrepLinePart*, PrepLinePart*, float, int32_t, int32_t, int32_t& dropped)
{
    dropped = 0;   // not built yet
    return false;
}

bool CKP_SliceData::ConnectSteepOverlapping(PrepLinePart*, PrepLinePart*, float, int32_t, int32_t, int32_t& dropped)
{
    dropped = 0;   // not built yet
    return false;
}

bool CKP_SliceData::ConnectNonOverlapping(PrepLinePart*, PrepLinePart*, int32_t, float, int32_t)
{
    return false;   // not built yet
}

bool CKP_SliceData::ConnectSteepNonOverlapping(PrepLinePart*, PrepLinePart*, int32_t, int32_t)
{
    return false;   // not built yet
}

void CKP_SliceData::CloseOverlongPart(PrepLinePart*, int32_t, float, int32_t) {}   // not built yet
void CKP_SliceData::CloseShortPart(PrepLinePart*, int32_t, float, int32_t) {}      // not built yet
void CKP_SliceData::CloseSeam(PrepLinePart*, int32_t, float, int32_t) {}           // not built yet

int32_t CKP_SliceData::FindClosedPart(const std::vector<PrepLinePart*>&)
{
    return -1;   // not built yet
}

bool CKP_SliceData::IsClosureGapAcceptable(const PrepLinePart*, float) const
{
    return false;   // not built yet
}

void CKP_SliceData::FillGap(std::deque<CKP_Point*>&, std::deque<int32_t>&, const CKP_Point*, const CKP_Point*, int32_t,
                            int32_t)
{
    // not built yet
}

void CKP_SliceData::SortPairs(std::vector<PartPair>&) const {}   // not built yet

int32_t CKP_SliceData::PartitionPairs(std::vector<PartPair>&, int32_t lo, int32_t) const
{
    return lo;   // not built yet
}

bool CKP_SliceData::PairKeyNotGreater(const PartPair&, const PartPair&) const
{
    return true;   // not built yet
}

void CKP_SliceData::DestroyPart(PrepLinePart*) const {}   // not built yet
