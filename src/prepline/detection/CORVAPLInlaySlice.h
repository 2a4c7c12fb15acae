#pragma once
// One slice of a tooth preparation for the inlay detections, the estimated
// inlay line and the stump equator: a half-plane from an axis outwards with
// the object's section points in its local frame (x the distance from the
// axis, y the height along it, z the distance from the section plane), the
// ordered polyline, the values and classes of its points, the candidates for
// the line and the point the tracking chose.
//
// A point p of the axis frame has the local coordinates Rotation · p +
// Translation (rows: radial direction, axis direction, plane normal). The
// record owns its three clouds; copies are deep, and a record moved within
// its vector takes its clouds along.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

class CORVAPLInlaySlice {
public:
    CORVAPLInlaySlice();
    virtual ~CORVAPLInlaySlice();
    CORVAPLInlaySlice(const CORVAPLInlaySlice& other);
    CORVAPLInlaySlice& operator=(const CORVAPLInlaySlice& other);
    CORVAPLInlaySlice(CORVAPLInlaySlice&&) noexcept;
    CORVAPLInlaySlice& operator=(CORVAPLInlaySlice&&) noexcept;

    // Section points of the object in this half-plane (local frame).
    std::unique_ptr<CObjPtCloud> Section;
    // The section thinned and ordered into a polyline.
    std::unique_ptr<CObjPtCloud> Polyline;
    // Set by the slicing or a detection before they are read.
    float Rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float Translation[3] = {0, 0, 0};
    // One value per point of Polyline (-1: none).
    std::vector<float> PointValues;
    // One class per point of the analysed cloud; 0 = no candidate.
    std::vector<int32_t> PointLabels;
    CORVAPt TrackPoint;
    CORVAPt SmoothPoint;
    // The slice's candidate points and their classes, in parallel.
    std::unique_ptr<CObjPtCloud> Candidates;
    std::vector<int32_t> CandidateKinds;
    // 0 new; -1 excluded from analysis and drawing; 1 or 2 set by the inlay
    // detections, with the measure and the polyline index they derived it from.
    int32_t State = 0;
    float StateValue = 0.0f;
    int32_t StateIndex = 0;
};
