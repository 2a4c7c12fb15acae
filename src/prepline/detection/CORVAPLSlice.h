#pragma once
// One radial slice of a stump: the section of one half-plane through the
// stump axis in its own frame (local x the distance from the axis, local y
// the height, local z the distance from the slicing plane), the ordered
// profile made from it with its bend angles and labels, the candidate points
// for the preparation line, and the point the tracking chose.
//
// A point p of the axis frame has the slice coordinates
// SliceRotation · p + SliceTranslation (rows of SliceRotation: the local x,
// y and z axes in the axis frame). Copies are deep copies of every member.

#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CORVAPLSlice {
public:
    CORVAPLSlice();
    ~CORVAPLSlice();
    CORVAPLSlice(const CORVAPLSlice& other);
    CORVAPLSlice& operator=(const CORVAPLSlice& other);
    CORVAPLSlice(CORVAPLSlice&&) noexcept;
    CORVAPLSlice& operator=(CORVAPLSlice&&) noexcept;

    // The section points of the half-plane, in the slice frame (null until sliced).
    std::unique_ptr<CObjPtCloud> SliceCloud;
    // The ordered profile polyline made from the section (null until analysed).
    std::unique_ptr<CObjPtCloud> ProfileCloud;
    float SliceRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Always zero for radial slices.
    float SliceTranslation[3] = {0, 0, 0};
    // Bend angle in degrees per profile point; -1 where none was computed.
    std::vector<float> ProfileAngles;
    // 1 where the profile point is the outermost within 0.4 of arc length.
    std::vector<int> ProfileMaxima;
    // 0 none, 1 outermost, 2, 3 or 4 member of a bend run.
    std::vector<int> ProfileLabels;
    // The candidate the tracking chose and the slice's point of the smoothed
    // line (slice frame).
    CORVAPt TrackedPoint;
    CORVAPt SmoothedPoint;
    // The candidate points (slice frame) and their labels, in parallel.
    std::unique_ptr<CObjPtCloud> CandidateCloud;
    std::vector<int> CandidateLabels;
    // Points the undercut analysis fills and the debug view draws.
    CObjPtCloud UndercutCloud;
    // Positions in CandidateLabels of the candidates made at section-piece
    // ends (meshes only).
    std::vector<int> BorderCandidates;
};
