#pragma once
// The part tracking the two-pass trackers share (the stump preparation
// line's and the stump equator's): runs from m_nStartCount slices spread
// over the ring (and first from a chosen slice), forward and, on the
// reversed ring, backward, each keeping the best path it reaches as a part;
// the joining of parts and the closing of a part's gap from the slice
// profiles.

#include <cstdint>
#include <memory>
#include <vector>

#include "prepline/detection/CPLGraphSearch.h"
#include "prepline/detection/PLTrackParts.h"

class CPLPartTracker : public CPLGraphSearch {
public:
    CPLPartTracker();
    ~CPLPartTracker() override;

    // Joins forward parts to the backward parts that end where they start.
    void ConnectParts(std::vector<std::unique_ptr<TrackPart>>& parts) const;
    // Appends the slices the part misses, their heights running linearly
    // from its last point back to its first, x from the slice profiles.
    void FillGap(TrackPart& part);
    // x and z of the profile where it passes down through height e.
    static void ProfileXAtHeight(const CObjPtCloud* profile, float e, float& x, float& z);

    int32_t m_nStartCount = 4;
    // The height window of a path's bonus; none while both are equal.
    float m_fUpperHeight = 0.0f;
    float m_fLowerHeight = 0.0f;

protected:
    // The profile FillGap reads x from in slice `index` of the ring (modulo
    // its size); null when the slice has none.
    virtual const CObjPtCloud* SliceProfile(int index) const;
    // startSlice >= 0: the slice of a point the user chose; it is tracked
    // first and its parts' weights are negated.
    void TrackParts(std::vector<std::unique_ptr<TrackPart>>& parts, int startSlice);

private:
    bool TrackFromPoint(int start, CORVAPt* point, float weight, std::vector<CORVAPt*>& path, float& total);
    bool FindBestPL(int lastLevel, std::vector<CORVAPt*>& path, float& total);
    // The candidates of kind 5 and more of slice `index`, weighted by kind.
    void CollectStartPoints(int index, std::vector<CORVAPt*>& points, std::vector<float>& weights);
};
