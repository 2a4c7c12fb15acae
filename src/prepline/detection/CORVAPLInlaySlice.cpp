/*
 * Copies and moves one slice record: a copy clones the three owned clouds, which unique_ptr does
 * not do by itself, while a move only hands the pointers over.
 */
#include "prepline/detection/CORVAPLInlaySlice.h"

#include <algorithm>
#include <utility>

namespace {

std::unique_ptr<CObjPtCloud> DeepCopy(const std::unique_ptr<CObjPtCloud>& cloud)
{
    // A null cloud stays null, so a slice without a section still tests as such.
    return cloud ? std::make_unique<CObjPtCloud>(*cloud) : nullptr;
}

}   // namespace

CORVAPLInlaySlice::CORVAPLInlaySlice() = default;
CORVAPLInlaySlice::~CORVAPLInlaySlice() = default;
CORVAPLInlaySlice::CORVAPLInlaySlice(CORVAPLInlaySlice&&) noexcept = default;
CORVAPLInlaySlice& CORVAPLInlaySlice::operator=(CORVAPLInlaySlice&&) noexcept = default;

// A new member has to be added here by hand, or copies keep its default.
CORVAPLInlaySlice::CORVAPLInlaySlice(const CORVAPLInlaySlice& other)
    : Section(DeepCopy(other.Section)),
      Polyline(DeepCopy(other.Polyline)),
      PointValues(other.PointValues),
      PointLabels(other.PointLabels),
      TrackPoint(other.TrackPoint),
      SmoothPoint(other.SmoothPoint),
      Candidates(DeepCopy(other.Candidates)),
      CandidateKinds(other.CandidateKinds),
      State(other.State),
      StateValue(other.StateValue),
      StateIndex(other.StateIndex)
{
    std::copy(std::begin(other.Rotation), std::end(other.Rotation), Rotation);
    std::copy(std::begin(other.Translation), std::end(other.Translation), Translation);
}

CORVAPLInlaySlice& CORVAPLInlaySlice::operator=(const CORVAPLInlaySlice& other)
{
    if (this != &other) {
        // Cloning finishes before anything is replaced, so an exception leaves this slice
        // unchanged.
        CORVAPLInlaySlice copy(other);
        *this = std::move(copy);
    }
    return *this;
}
