#pragma once
// Closed-form least-squares line and principal axes: one pass over the points
// for the scatter sums about the centre, then one singular value
// decomposition (LAPACK sgesvd) of the inertia matrix
//   J = [[Syy+Szz, −Sxy, −Sxz], [−Sxy, Sxx+Szz, −Syz], [−Sxz, −Syz, Sxx+Syy]].
// The line direction is the axis of least inertia, along which the points
// spread most: unit length, its sign as the decomposition returns it.
//
// Created on the stack; no state of its own. Points, centres and directions
// are float triples. Status: 0 success, -1 failure (fewer than 2 points, a
// failed decomposition, or coordinates that are not finite); on failure the
// direction or axes are not written.
//
// Input forms: the point list (pointers to CORVAPoint, as grid queries return
// them and as a CObjPointCloud holds them; entries not null) and the records
// of a CObjPtCloud (a vector of CORVAPt) together with the cloud's own centre;
// the object forms take the clouds themselves.
//
// Members live in two libraries: core/CCalcFitLine.cpp holds the point-list
// and record forms; objects/CCalcFitLine_Objects.cpp (objects library) holds
// the object forms, which need the cloud classes.

#include <vector>

#include "core/CORVABase.h"

class CORVAPoint;
class CORVAPt;
class CObjPointCloud;
class CObjPtCloud;

class CCalcFitLine : public CORVABase {
public:
    CCalcFitLine();
    ~CCalcFitLine() override;

    // ---- point lists ------------------------------------------------------
    // Centre = box-shifted mean (ComputeCentroid).
    int FitLineToPointList(const std::vector<CORVAPoint*>& points, float* centre, float* direction);
    // Box-shifted mean: the middle of the points' axis-aligned box plus the
    // mean offset from it. (0, 0, 0) without points.
    void ComputeCentroid(const std::vector<CORVAPoint*>& points, float* centre) const;

    // ---- forms of CObjPointCloud, on its point list ----------------------
    // Centre = plain float mean.
    int FitLineToObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* direction);
    // The fitted line cut to the feet of the points with the smallest and the
    // largest parameter along the direction.
    int FitLineSegmentToObjPointCloud(const std::vector<CORVAPoint*>& points, float* first, float* second);
    // All three left singular vectors of J, column by column in order of
    // decreasing singular value: first the direction of least spread (a plane
    // normal), last the line direction.
    int GetPrincipalAxesOfObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* axes);
    // Moves the two given points of a line to the feet of the points with the
    // smallest and the largest parameter from `first` towards `second` (the
    // earliest point wins ties). Nothing changes without points.
    void TrimLineToObjPointCloud(const std::vector<CORVAPoint*>& points, float* first, float* second) const;

    // ---- forms of CObjPtCloud, on its records -----------------------------
    // `cloudCentre` is the cloud's centre (CORVAObject::GetCenter). FitLine
    // also rejects a direction whose squared length is below 0.5.
    int FitLine(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre, float* direction);
    int FitLineSegment(const std::vector<CORVAPt>& points, const float* cloudCentre, float* first, float* second);
    int GetPrincipalAxes(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre, float* axes);
    void TrimLineToPtCloud(const std::vector<CORVAPt>& points, float* first, float* second) const;

    // ---- object forms (objects/CCalcFitLine_Objects.cpp) ---------------------
    // The same fits on the clouds' own points. A CObjPtCloud is taken by
    // non-const reference: its centre comes from GetCenter, which fills the
    // cloud's centre cache.
    int FitLine(CObjPtCloud& cloud, float* centre, float* direction);
    int FitLineSegment(CObjPtCloud& cloud, float* first, float* second);
    int GetPrincipalAxes(CObjPtCloud& cloud, float* centre, float* axes);
    void TrimLineToPtCloud(CObjPtCloud& cloud, float* first, float* second) const;
    int FitLineToObjPointCloud(const CObjPointCloud& cloud, float* centre, float* direction);
    int FitLineSegmentToObjPointCloud(const CObjPointCloud& cloud, float* first, float* second);
    int GetPrincipalAxesOfObjPointCloud(const CObjPointCloud& cloud, float* centre, float* axes);
    void TrimLineToObjPointCloud(const CObjPointCloud& cloud, float* first, float* second) const;
};
