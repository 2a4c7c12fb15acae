#include "analysis/curves/CORVATrackEquator.h"

#include "prepline/detection/PLTrackerSupport.h"

CORVATrackEquator::CORVATrackEquator() = default;
CORVATrackEquator::~CORVATrackEquator() = default;

CORVAPLInlaySlice& CORVATrackEquator::EquatorSlice(int index) const { return RingElement(*m_pEquatorSlices, index); }

int CORVATrackEquator::SliceCount() const { return m_pEquatorSlices ? static_cast<int>(m_pEquatorSlices->size()) : 0; }

CObjPtCloud* CORVATrackEquator::SliceCandidates(int index) const { return EquatorSlice(index).Candidates.get(); }

const std::vector<int32_t>* CORVATrackEquator::SliceCandidateKinds(int index) const
{
    return &EquatorSlice(index).CandidateKinds;
}

void CORVATrackEquator::ReverseSliceOrder()
{
    const int n = NumSlices();
    for (int i = 0; i < n / 2; ++i) {
        CORVAPLInlaySlice& a = (*m_pEquatorSlices)[static_cast<size_t>(i)];
        CORVAPLInlaySlice& b = (*m_pEquatorSlices)[static_cast<size_t>(n - 1 - i)];
        std::swap(a.Candidates, b.Candidates);
        std::swap(a.CandidateKinds, b.CandidateKinds);
    }
}

int CORVATrackEquator::TrackEquator(std::vector<CORVAPLInlaySlice>& slices)
{
    m_pEquatorSlices = &slices;
    return -1;
}
