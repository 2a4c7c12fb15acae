#pragma once
// The plane loop every radial slicing of a stump or a preparation shares:
// M planes through the z axis, plane i at angle a = i pi / M with normal
// (-sin a, cos a, 0); each plane's section is split into the half with
// c x + s y < 0 ("minus", slice i + M) and the rest ("plus", slice i).
// "Slicing cloud..." shows while it runs, the stopwatch logs "Slicing
// cloud", progress is 1000 i / M per plane, and "Ready" and progress 0
// follow at the end. A plane that leaves fewer than 3 points on a side ends
// the loop with -1 (no stopwatch line); the planes filed so far stay filed.

#include <functional>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"

class CORVABase;

namespace orvena::prepline {

// 3.1415927 in single precision, the angle step's pi.
constexpr float RadialPi = 3.1415927f;

// Fills the two halves of the plane with the given normal.
using PlaneSection = std::function<void(const float* normal, CObjPtCloud& minus, CObjPtCloud& plus)>;
// Files the halves of plane i of M.
using HalfStore = std::function<void(int plane, int planes, const float* normal, std::unique_ptr<CObjPtCloud> minus,
                                     std::unique_ptr<CObjPtCloud> plus)>;

int RunRadialPlanes(const CORVABase& owner, int planes, const PlaneSection& section, const HalfStore& store);

// Both halves of plane i of m moved into their slice frames (the plane's
// and its negated normal's) and stored as the sections of slices i and
// i + m; with boundingBoxes the moved halves get their bounding boxes.
void StoreRadialHalves(const CORVABase& owner, std::vector<CORVAPLInlaySlice>& slices, int i, int m,
                       const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus,
                       bool boundingBoxes);

// The cloud's points within bandWidth of the planes (tags set to 0 first)
// as the sections of 2 ceil(sliceCount / 2) slices, through RunRadialPlanes
// and StoreRadialHalves. No slices and 0 for a count of 0 or less.
int SliceCloudIntoHalves(const CORVABase& owner, CObjPtCloud& cloud, int sliceCount, float bandWidth,
                         std::vector<CORVAPLInlaySlice>& slices, bool boundingBoxes);

// Every slice's SmoothPoint from the ring of TrackPoints smoothed by
// SmoothTrackRing (x kept from TrackPoint with keepRadius; z 0).
void SmoothSliceTrack(const CORVABase& owner, std::vector<CORVAPLInlaySlice>& slices, unsigned medianHalf,
                      unsigned meanHalf, int iterations, float maxStep, bool keepRadius);

// The slices' SmoothPoints moved back from their slice frames, appended to out.
void AppendSmoothTrack(const CORVABase& owner, const std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& out);

// The largest and smallest heights (y) of the bounding boxes of the slices'
// non-empty sections; both 0 when there is none.
void SectionHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top, float& bottom);

}   // namespace orvena::prepline

namespace orvena::prepline {

// The ring of tracked points smoothed as one closed polyline: the median of
// 2 medianHalf + 1 points (one iteration), then the mean of 2 meanHalf + 1
// points over `iterations` with at most `maxStep` of movement. A ring too
// short for a window comes back as it went in.
CObjPtCloud SmoothTrackRing(const CORVABase& owner, const CObjPtCloud& ring, unsigned medianHalf, unsigned meanHalf,
                            int iterations, float maxStep);

}   // namespace orvena::prepline
