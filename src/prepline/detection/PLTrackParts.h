#pragma once
// The partial lines ("parts") of the two-pass trackers (the stump
// preparation line's and the stump equator's) and what both do with them:
// coverage of a slice, joining forward to backward parts, the distinct part
// points of a slice, publishing them as curve records.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"

class CORVAApp;

// A partial line: point k belongs to slice (startSlice + k) mod N.
struct TrackPart {
    int32_t startSlice = 0;
    int32_t endSlice = 0;
    int32_t length = 0;
    float weight = 0.0f;
    bool reverse = false;
    std::vector<CORVAPt> points;
};

using TrackPartList = std::vector<std::unique_ptr<TrackPart>>;

// True when the part of a ring of n slices covers slice s.
bool TrackPartCovers(const TrackPart& part, int s, int n);

// The part of a path of one run from `slice` over a ring of n slices. A
// forward path starts in `slice`; a backward path (tracked on the reversed
// ring) ends there and its points are turned into ring order.
std::unique_ptr<TrackPart> MakeTrackPart(const std::vector<CORVAPt*>& path, float weight, bool reverse, int slice,
                                         int n);

// Joins forward parts to the backward parts that end where they start (the
// joint points at most 0.00001 apart, squared, and the join at most n
// slices long). The list holds the forward parts first.
void ConnectTrackParts(TrackPartList& parts, int n);

// The points the parts covering slice i have there, distinct and ascending
// by x, then y, then z.
std::vector<CORVAPt> CollectPartPoints(const TrackPartList& parts, int i, int n);

// Largest minus smallest y of the points; -1 for none.
float HeightExtent(const std::vector<CORVAPt>& points);

// Replaces the curve records of the application's shared data by one record
// per part (id the start slice, kind 1, value the weight) with its points in
// model coordinates; frameOf(slice, rotation, translation) gives a slice's
// frame. Nothing without an application.
void PublishTrackParts(
    CORVAApp* app, const TrackPartList& parts, int n,
    const std::function<void(int slice, const float*& rotation, const float*& translation)>& frameOf);
