/*
 * Makes slices copyable by value: the clouds held by pointer are duplicated, so changing a copy
 * leaves its source alone.
 */
#include "prepline/detection/CORVAPLSlice.h"

#include <algorithm>
#include <utility>

namespace {

std::unique_ptr<CObjPtCloud> DeepCopy(const std::unique_ptr<CObjPtCloud>& cloud)
{
    return cloud ? std::make_unique<CObjPtCloud>(*cloud) : nullptr;
}

}   // namespace

CORVAPLSlice::CORVAPLSlice() = default;
CORVAPLSlice::~CORVAPLSlice() = default;
CORVAPLSlice::CORVAPLSlice(CORVAPLSlice&&) noexcept = default;
CORVAPLSlice& CORVAPLSlice::operator=(CORVAPLSlice&&) noexcept = default;

// Written out because unique_ptr members cannot be copied by default; a new member has to be added
// here too, or copies would lose it.
CORVAPLSlice::CORVAPLSlice(const CORVAPLSlice& other)
    : SliceCloud(DeepCopy(other.SliceCloud)),
      ProfileCloud(DeepCopy(other.ProfileCloud)),
      ProfileAngles(other.ProfileAngles),
      ProfileMaxima(other.ProfileMaxima),
      ProfileLabels(other.ProfileLabels),
      TrackedPoint(other.TrackedPoint),
      SmoothedPoint(other.SmoothedPoint),
      CandidateCloud(DeepCopy(other.CandidateCloud)),
      CandidateLabels(other.CandidateLabels),
      UndercutCloud(other.UndercutCloud),
      BorderCandidates(other.BorderCandidates)
{
    std::copy(std::begin(other.SliceRotation), std::end(other.SliceRotation), SliceRotation);
    std::copy(std::begin(other.SliceTranslation), std::end(other.SliceTranslation), SliceTranslation);
}

CORVAPLSlice& CORVAPLSlice::operator=(const CORVAPLSlice& other)
{
    if (this != &other) {
        // The copy is made first, so if it throws this slice is still unchanged; the noexcept move
        // then replaces the old clouds.
        CORVAPLSlice copy(other);
        *this = std::move(copy);
    }
    return *this;
}
